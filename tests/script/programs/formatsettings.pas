program FormatSettingsTest;
{ A script sets FormatSettings before it formats: numbers, dates and times are written
  and read with its separators and formats, also when passed as an argument. }
uses SysUtils;
var
  D: TDateTime;
  X: Double;
  Dots: TFormatSettings;
begin
  FormatSettings.DecimalSeparator := ',';
  FormatSettings.ThousandSeparator := '.';
  FormatSettings.DateSeparator := '.';
  FormatSettings.TimeSeparator := ':';
  FormatSettings.ShortDateFormat := 'dd/mm/yyyy';
  FormatSettings.LongTimeFormat := 'hh:nn:ss';
  FormatSettings.ShortTimeFormat := 'hh:nn';
  X := 1234567.891;
  WriteLn(FloatToStr(X), ' ', FloatToStr(-0.25), ' ', FloatToStr(1.5e-7));
  WriteLn(FormatFloat('#,##0.00', X), ' ', FormatFloat('0.000', 2.5), ' ', FormatFloat('0.00E+00', X));
  WriteLn(Format('%.2f %n %.3e %g', [X, X, 2.5, 0.5]));
  WriteLn(FloatToStr(StrToFloat('2,5') * 2), ' ', FloatToStr(StrToFloatDef('2.5', -1)));
  D := EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
  WriteLn(DateToStr(D), ' ', TimeToStr(D), ' ', DateTimeToStr(D));
  WriteLn(FormatDateTime('dd/mm/yyyy hh:nn', D), ' ', FormatDateTime('c', D), ' ', FormatDateTime('t', D));
  WriteLn(DateToStr(StrToDate('06.04.2025')), ' ', TimeToStr(StrToTime('08:30:15')));
  Dots := FormatSettings;
  Dots.DecimalSeparator := '.';
  Dots.DateSeparator := '-';
  WriteLn(FloatToStr(2.5, Dots), ' ', FloatToStr(2.5), ' ', DateToStr(D, Dots), ' ', DateToStr(D));
  WriteLn(FormatFloat('0.0', 7.25, Dots), ' ', Format('%.1f', [7.25], Dots), ' ', FloatToStr(StrToFloat('0.5', Dots)));
  FormatSettings.DecimalSeparator := '.';
  WriteLn(FloatToStr(2.5));
end.
