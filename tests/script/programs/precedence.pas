program Precedence;
{ Operator precedence and integer arithmetic of the dialect. }
uses SysUtils;
var
  A, B, C: Integer;
  X: Double;
  T, F: Boolean;
begin
  A := 7; B := 3; C := -2;
  WriteLn(2 + 3 * 4, ' ', (2 + 3) * 4, ' ', 10 - 4 - 3, ' ', 2 * 3 mod 4);
  WriteLn(A div B, ' ', A mod B, ' ', -A div B, ' ', -A mod B, ' ', A div -B, ' ', A mod -B, ' ', -A mod -B);
  WriteLn(-7 div 2, ' ', -7 mod 2, ' ', 7 mod -2, ' ', -8 div 4, ' ', 0 mod 5);
  WriteLn(1 shl 4, ' ', 256 shr 3, ' ', 5 and 3, ' ', 5 or 3, ' ', 5 xor 3, ' ', not 0);
  WriteLn(A + B * C, ' ', -A + B, ' ', -(A + B), ' ', A - -B);
  X := 7 / 2;
  WriteLn(FloatToStr(X), ' ', FloatToStr(1 / 4 + 1), ' ', FloatToStr(2 * 3 / 4));
  T := True; F := False;
  WriteLn(T and F, ' ', T or F, ' ', T xor T, ' ', not T, ' ', not F and T);
  WriteLn((A > B) and (B > C), ' ', (A < B) or (C < 0), ' ', A = 7, ' ', A <> 7);
  WriteLn(3 > 2, ' ', 'abc' < 'abd', ' ', 'B' < 'a', ' ', 'abc' = 'abc', ' ', '' < 'a');
  WriteLn(Abs(-5), ' ', Sqr(9), ' ', Odd(3), ' ', Odd(4), ' ', Succ(4), ' ', Pred(4));
  WriteLn(Ord('A'), ' ', Chr(66), ' ', Ord(True), ' ', Ord(False));
  WriteLn(Round(2.5), ' ', Round(3.5), ' ', Round(-2.5), ' ', Round(2.6), ' ', Trunc(-2.7), ' ', Trunc(2.7));
  WriteLn($FF, ' ', $10 + 1, ' ', 1000000 * 1000);
end.
