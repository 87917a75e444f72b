program SetsRecords;
{ Sets as bit masks, records with value semantics, static, dynamic and constant arrays, with. }
uses SysUtils;
type
  TColor = (Red, Green, Blue, Yellow);
  TColors = set of TColor;
  TPoint2 = record
    X, Y: Integer;
  end;
  TShape = record
    Name: string;
    Origin: TPoint2;
    Tags: array of string;
  end;
const
  Primes: array[0..4] of Integer = (2, 3, 5, 7, 11);
  Names: array[1..3] of string = ('one', 'two', 'three');
var
  C: TColors;
  P, Q: TPoint2;
  S: TShape;
  A: array[1..5] of Integer;
  D: array of Integer;
  E: array of Integer;
  I, Sum: Integer;
  Digits: set of 0..31;

function Mirror(P: TPoint2): TPoint2;
begin
  Result.X := P.Y;
  Result.Y := P.X;
end;

procedure Shift(var P: TPoint2; DX: Integer);
begin
  P.X := P.X + DX;
end;

begin
  C := [Red, Blue];
  WriteLn(Red in C, ' ', Green in C, ' ', Ord(Blue));
  Include(C, Green);
  Exclude(C, Red);
  WriteLn(Red in C, ' ', Green in C, ' ', Blue in C);
  C := C + [Yellow] - [Blue];
  WriteLn(Blue in C, ' ', Yellow in C, ' ', C = [Green, Yellow], ' ', [Green] <= C, ' ', C * [Red] = []);
  Digits := [1, 3..5, 31];
  Sum := 0;
  for I := 0 to 31 do
    if I in Digits then Sum := Sum + I;
  WriteLn(Sum);
  P.X := 1; P.Y := 2;
  Q := P;
  Q.X := 10;
  WriteLn(P.X, ' ', Q.X, ' ', Mirror(P).X, ' ', Mirror(P).Y);
  Shift(P, 5);
  WriteLn(P.X);
  S.Name := 'box';
  S.Origin.X := 3;
  SetLength(S.Tags, 2);
  S.Tags[1] := 'red';
  WriteLn(S.Name, ' ', S.Origin.X, ' ', S.Origin.Y, ' ', Length(S.Tags), ' ', S.Tags[1]);
  with S.Origin do
  begin
    X := 7;
    Y := X * 2;
  end;
  WriteLn(S.Origin.X, ' ', S.Origin.Y);
  for I := 1 to 5 do A[I] := I * I;
  WriteLn(A[1], ' ', A[5], ' ', Low(A), ' ', High(A), ' ', Length(A));
  Sum := 0;
  for I := Low(Primes) to High(Primes) do Sum := Sum + Primes[I];
  WriteLn(Sum, ' ', Names[2], ' ', High(Names));
  SetLength(D, 3);
  D[0] := 5; D[2] := 7;
  WriteLn(Length(D), ' ', D[0], ' ', D[1], ' ', D[2], ' ', High(D));
  E := D;
  E[1] := 99;
  WriteLn(D[1]);
  SetLength(D, 5);
  WriteLn(Length(D), ' ', D[4]);
  Sum := 0;
  for I in Primes do Sum := Sum + I;
  WriteLn(Sum);
end.
