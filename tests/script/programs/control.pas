program Control;
{ case with ranges and strings, loops with break and continue, nested routines. }
uses SysUtils;
var
  I, J, N: Integer;
  S: string;

function Classify(N: Integer): string;
begin
  case N of
    0: Result := 'zero';
    1..9: Result := 'digit';
    10, 20, 30: Result := 'round';
    -5..-1: Result := 'negative';
  else
    Result := 'other';
  end;
end;

function SumTo(N: Integer): Integer;
var Total: Integer;
  procedure AddUp(K: Integer);
  begin
    Total := Total + K;
  end;
var K: Integer;
begin
  Total := 0;
  for K := 1 to N do AddUp(K);
  Result := Total;
end;

function FirstOver(Limit: Integer): Integer;
var K: Integer;
begin
  for K := 1 to 100 do
    if K * K > Limit then
    begin
      Result := K;
      Exit;
    end;
  Result := -1;
end;

begin
  WriteLn(Classify(0), ' ', Classify(5), ' ', Classify(20), ' ', Classify(-3), ' ', Classify(11));
  S := '';
  for I := 1 to 10 do
  begin
    if I mod 2 = 0 then Continue;
    if I > 7 then Break;
    S := S + IntToStr(I);
  end;
  WriteLn(S);
  S := '';
  for I := 5 downto 1 do S := S + IntToStr(I);
  WriteLn(S);
  N := 0;
  I := 0;
  while I < 100 do
  begin
    Inc(I);
    if I mod 3 <> 0 then Continue;
    Inc(N, I);
    if N > 50 then Break;
  end;
  WriteLn(I, ' ', N);
  I := 0;
  repeat
    Inc(I);
    if I = 2 then Continue;
  until I >= 5;
  WriteLn(I);
  N := 0;
  for I := 1 to 3 do
    for J := 1 to 3 do
    begin
      if J = 2 then Break;
      N := N + I * 10 + J;
    end;
  WriteLn(N);
  for I := 3 to 1 do WriteLn('never');
  WriteLn(SumTo(10), ' ', FirstOver(50), ' ', FirstOver(100000));
  I := 10;
  if I > 5 then
    if I > 20 then WriteLn('big') else WriteLn('medium')
  else
    WriteLn('small');
end.
