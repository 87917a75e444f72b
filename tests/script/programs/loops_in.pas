program LoopsIn;
{ for ... in over arrays, strings and string lists; with on records; enumerations. }
uses SysUtils, Classes;
type
  TDay = (Mon, Tue, Wed, Thu, Fri);
  TItem = record
    Name: string;
    Count: Integer;
  end;
var
  Items: array[1..3] of TItem;
  D: TDay;
  C: Char;
  S, Line: string;
  L: TStringList;
  Total, I: Integer;
  Nums: array of Integer;
  N: Integer;
begin
  for I := 1 to 3 do
    with Items[I] do
    begin
      Name := 'item' + IntToStr(I);
      Count := I * 10;
    end;
  Total := 0;
  for I := Low(Items) to High(Items) do Total := Total + Items[I].Count;
  WriteLn(Items[2].Name, ' ', Total);
  S := '';
  for C in 'abc' do S := S + UpperCase(C) + '.';
  WriteLn(S);
  L := TStringList.Create;
  try
    L.Add('x=1');
    L.Add('y=2');
    Line := '';
    for S in L do Line := Line + S + ';';
    WriteLn(Line, ' ', L.Names[1], ' ', L.ValueFromIndex[1]);
  finally
    L.Free;
  end;
  SetLength(Nums, 4);
  for I := 0 to High(Nums) do Nums[I] := (I + 1) * (I + 1);
  Total := 0;
  for N in Nums do Total := Total + N;
  WriteLn(Total, ' ', Length(Nums));
  Total := 0;
  for D := Mon to Fri do Total := Total + Ord(D);
  WriteLn(Total, ' ', Ord(High(TDay)), ' ', Ord(Succ(Tue)));
  I := 10;
  Inc(I, 5);
  Dec(I, 3);
  Dec(I);
  WriteLn(I);
  WriteLn(Pos('b', 'abcabc'), ' ', LastDelimiter('/', 'a/b/c'), ' ', IntToStr(Length(IntToStr(-123))));
end.
