program Recursion;
{ Recursion, forward declarations, var/out/const parameters and defaults. }
uses SysUtils;

function IsOdd(N: Integer): Boolean; forward;

function IsEven(N: Integer): Boolean;
begin
  if N = 0 then Result := True else Result := IsOdd(N - 1);
end;

function IsOdd(N: Integer): Boolean;
begin
  if N = 0 then Result := False else Result := IsEven(N - 1);
end;

function Fib(N: Integer): Integer;
begin
  if N < 2 then Fib := N else Fib := Fib(N - 1) + Fib(N - 2);
end;

function Ack(M, N: Integer): Integer;
begin
  if M = 0 then Exit(N + 1);
  if N = 0 then Exit(Ack(M - 1, 1));
  Result := Ack(M - 1, Ack(M, N - 1));
end;

procedure Split(const S: string; out Left, Right: string);
var P: Integer;
begin
  P := Pos('=', S);
  Left := Copy(S, 1, P - 1);
  Right := Copy(S, P + 1, Length(S));
end;

function Join(const A: string; const B: string = 'b'; Sep: string = '-'): string;
begin
  Result := A + Sep + B;
end;

procedure Twice(var N: Integer);
begin
  N := N * 2;
end;

var
  L, R: string;
  K: Integer;
  Arr: array of Integer;
begin
  WriteLn(IsEven(10), ' ', IsOdd(7), ' ', Fib(20), ' ', Ack(2, 3));
  Split('key=value', L, R);
  WriteLn(L, ' ', R);
  WriteLn(Join('a'), ' ', Join('a', 'c'), ' ', Join('a', 'c', '+'));
  K := 3;
  Twice(K);
  Twice(K);
  WriteLn(K);
  SetLength(Arr, 2);
  Arr[1] := 5;
  Twice(Arr[1]);
  WriteLn(Arr[1]);
end.
