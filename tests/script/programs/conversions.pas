program Conversions;
{ Integer, float and string conversions, Format and FormatFloat. }
uses SysUtils;
var
  I: Integer;
  D: Double;
  S: string;
begin
  WriteLn(IntToStr(42), ' ', IntToStr(-17), ' ', IntToHex(255, 4), ' ', IntToHex(4096, 1));
  WriteLn(StrToInt('123') + 1, ' ', StrToInt('-5'), ' ', StrToInt('$1F'), ' ', StrToIntDef('x', 9), ' ', StrToIntDef('12', 9));
  WriteLn(FloatToStr(1.5), ' ', FloatToStr(0.1), ' ', FloatToStr(1 / 3), ' ', FloatToStr(100), ' ', FloatToStr(-2.25));
  WriteLn(FloatToStr(1e20), ' ', FloatToStr(1.5e-10), ' ', FloatToStr(0.0001), ' ', FloatToStr(0.00001), ' ', FloatToStr(1e-6));
  WriteLn(FloatToStr(123456789012345.0), ' ', FloatToStr(1234567890123456.0), ' ', FloatToStr(1e15), ' ', FloatToStr(0.1 + 0.2));
  D := StrToFloat('2.5');
  WriteLn(FloatToStr(D * 2), ' ', FloatToStr(StrToFloat('-1.25e2')), ' ', FloatToStr(StrToFloatDef('abc', 7.5)));
  WriteLn(Format('%d|%5d|%-5d|%s|%.2f|%x|%%|%8.3f|%3s|%-4s|', [42, 42, 42, 'abc', 3.14159, 255, 2.5, 'ab', 'ab']));
  WriteLn(Format('%.3d|%.0f|%.1f|%f|%n|%g', [7, 2.5, 0.05, 1.0, 1234567.25, 0.5]));
  WriteLn(Format('%s is %d years', ['Anna', 30]), ' ', Format('%1:s %0:s', ['a', 'b']));
  WriteLn(FormatFloat('0.00', 2.345), ' ', FormatFloat('#,##0.00', 1234567.891), ' ', FormatFloat('0.###', 1.5));
  WriteLn(FormatFloat('0', 2.5), ' ', FormatFloat('0', 3.5), ' ', FormatFloat('0.0', 0.05), ' ', FormatFloat('000.000', -3.14159));
  WriteLn(FormatFloat('#.##', 0), '|', FormatFloat('0.00;(0.00)', -1.5), '|', FormatFloat('#,##0', -1234), '|', FormatFloat('0.##', 2));
  WriteLn(FormatFloat('"Val: "0.0', 5), '|', FormatFloat('0.00E+00', 12345.678), '|', FormatFloat('#,##0.0', 999.96));
  try
    I := StrToInt('abc');
  except
    on E: EConvertError do WriteLn('EConvertError ', E.ClassName);
  end;
  try
    D := StrToFloat('1,5x');
  except
    on E: EConvertError do WriteLn('EConvertError ', E.ClassName);
  end;
  S := IntToStr(12) + FloatToStr(0.5);
  WriteLn(S, ' ', Length(S), ' ', BoolToStr(True, True), ' ', BoolToStr(False, True));
  WriteLn(Trunc(StrToFloat('9.99')), ' ', Round(StrToFloat('9.5')), ' ', Round(StrToFloat('10.5')));
end.
