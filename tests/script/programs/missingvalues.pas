program MissingValues;
{ Missing measurements are NaN: a running statistics report skips them; infinities
  are recognised. }
uses SysUtils, Math;
var
  Values: array[0..6] of Double;
  I, Count, Missing: Integer;
  Sum, Low, High, X: Double;
begin
  Values[0] := 0.25;
  Values[1] := NaN;
  Values[2] := -0.5;
  Values[3] := 1.75;
  Values[4] := NaN;
  Values[5] := Infinity;
  Values[6] := 0.5;
  Count := 0;
  Missing := 0;
  Sum := 0;
  Low := 0;
  High := 0;
  for I := 0 to 6 do
  begin
    X := Values[I];
    if IsNan(X) or IsInfinite(X) then
    begin
      Inc(Missing);
      Continue;
    end;
    if (Count = 0) or (X < Low) then Low := X;
    if (Count = 0) or (X > High) then High := X;
    Sum := Sum + X;
    Inc(Count);
  end;
  WriteLn('n=', Count, ' missing=', Missing, ' mean=', FormatFloat('0.000', Sum / Count), ' range=', FloatToStr(Low), '..', FloatToStr(High));
  X := NaN;
  WriteLn(IsNan(X), ' ', IsNan(X + 1), ' ', IsNan(Infinity), ' ', IsInfinite(Infinity), ' ', IsInfinite(NegInfinity), ' ', IsInfinite(1e308));
  WriteLn(Infinity > 1e308, ' ', NegInfinity < -1e308, ' ', IsInfinite(Infinity + 1), ' ', IsInfinite(Infinity * 2));
end.
