program Int64Values;
{ Integers are 64-bit: literals, arithmetic, shifts, texts and the ranges of the
  integer types. }
uses SysUtils;
var
  J, K: Int64;
begin
  J := 9876543210;
  K := 1;
  WriteLn(J, ' ', J * 3, ' ', J div 7, ' ', J mod 1000, ' ', -J);
  WriteLn(K shl 40, ' ', (K shl 62) shr 61, ' ', 1 shl 40, ' ', J and $FFFF, ' ', J xor J);
  WriteLn(StrToInt64('9876543210') + 1, ' ', StrToInt64Def('x', -7), ' ', IntToStr(J * 1000));
  WriteLn(IntToHex(J, 12), ' ', IntToHex(Int64(-1), 16), ' ', Format('%d %x %.12d', [J, J, J]));
  WriteLn(High(Int64), ' ', Low(Int64), ' ', High(Integer), ' ', High(Byte), ' ', High(Word), ' ', Low(SmallInt), ' ', High(Cardinal));
  WriteLn(High(Int64) + Low(Int64), ' ', High(J), ' ', Low(K), ' ', J > 2147483647, ' ', Round(1e12), ' ', Trunc(-9.9e12));
end.
