program TypedConsts;
{ Typed constants inside routines: a table of limits, texts, records and sets of
  named constants; a routine's typed constant keeps its value from call to call. }
uses SysUtils;
type
  TCheck = (ckGap, ckFlush, ckAngle, ckProfile);
  TChecks = set of TCheck;
  TPoint3 = record
    Name: string;
    X, Y: Double;
  end;
const
  Geometric: TChecks = [ckGap..ckFlush];
  Named = [ckAngle, ckProfile];

function Classify(Value: Double): string;
const
  Limits: array[0..2] of Double = (0.5, 1.0, 1.5);
  Names: array[0..2] of string = ('inner', 'middle', 'outer');
  Tag: string = 'P1';
var
  I: Integer;
begin
  Result := Tag + ': beyond';
  for I := 0 to High(Limits) do
    if Abs(Value) <= Limits[I] then
    begin
      Result := Tag + ': ' + Names[I];
      Exit;
    end;
end;

function NextTicket: Integer;
const
  Counter: Integer = 100;
begin
  Counter := Counter + 1;
  Result := Counter;
end;

procedure ShowPoints;
const
  Points: array[1..2] of TPoint3 = ((Name: 'A'; X: 1.5; Y: -2), (Name: 'B'; X: 0; Y: 3.25));
  All: TChecks = [ckGap..ckProfile];
  Some: TChecks = [ckGap, ckAngle..ckProfile];
var
  I: Integer;
  C: TCheck;
begin
  for I := Low(Points) to High(Points) do
    WriteLn(Points[I].Name, ' ', FloatToStr(Points[I].X), ' ', FloatToStr(Points[I].Y));
  for C := ckGap to ckProfile do
    Write(C in All, ' ', C in Some, ' ', C in Geometric, ' ', C in Named, ' | ');
  WriteLn;
end;

begin
  WriteLn(Classify(0.2), ', ', Classify(-1.2), ', ', Classify(7));
  WriteLn(NextTicket, ' ', NextTicket, ' ', NextTicket);
  ShowPoints;
end.
