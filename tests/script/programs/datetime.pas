program DateTimeTest;
{ FormatDateTime with fixed moments, encoding and decoding. }
uses SysUtils, DateUtils;
var
  D: TDateTime;
  Y, M, Dd, H, N, S, Ms: Word;
begin
  D := EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
  WriteLn(FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', D));
  WriteLn(FormatDateTime('d.m.yy h:n:s', D));
  WriteLn(FormatDateTime('dddd, mmmm d, yyyy', D));
  WriteLn(FormatDateTime('ddd mmm', D));
  WriteLn(FormatDateTime('hh:nn am/pm', D), ' ', FormatDateTime('h:nn AM/PM', EncodeTime(9, 5, 0, 0)));
  WriteLn(FormatDateTime('"Date: "yyyymmdd', D));
  DecodeDate(D, Y, M, Dd);
  DecodeTime(D, H, N, S, Ms);
  WriteLn(Y, ' ', M, ' ', Dd, ' ', H, ' ', N, ' ', S, ' ', Ms);
  WriteLn(DayOfWeek(D), ' ', FormatDateTime('yyyy-mm-dd', IncDay(D, 30)), ' ', FormatDateTime('yyyy-mm-dd', IncDay(D, -65)));
  WriteLn(Trunc(EncodeDate(2000, 1, 1)), ' ', Trunc(EncodeDate(1899, 12, 30)));
  WriteLn(FormatDateTime('yyyy-mm-dd', EncodeDate(2024, 2, 29) + 1), ' ', IsLeapYear(2024), ' ', IsLeapYear(1900));
  WriteLn(YearOf(D), ' ', MonthOf(D), ' ', DayOf(D), ' ', HourOf(D), ' ', MinuteOf(D), ' ', SecondOf(D));
  WriteLn(DaysBetween(EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31)));
end.
