program Strings;
{ 1-based strings, literal forms and the string routines. }
uses SysUtils, StrUtils;
var
  S, T: string;
  I, N: Integer;
  C: Char;
begin
  S := 'it''s';
  WriteLn(S, ' ', Length(S), ' ', S[1], S[3], ' ', S[Length(S)]);
  T := 'a'#65'b'#$42'c';
  WriteLn(T, ' ', Length(T), ' ', Ord(T[2]));
  S := 'Hello, World';
  WriteLn(Copy(S, 1, 5), '|', Copy(S, 8, 100), '|', Copy(S, 0, 2), '|', Copy(S, 20, 2), '|', Copy(S, 3, -1), '|');
  WriteLn(Pos('World', S), ' ', Pos('x', S), ' ', Pos('l', S), ' ', Pos('', S));
  T := S; Delete(T, 1, 7); WriteLn(T);
  T := S; Delete(T, 6, 100); WriteLn(T);
  T := 'ac'; Insert('b', T, 2); WriteLn(T);
  T := 'ac'; Insert('xy', T, 10); WriteLn(T);
  WriteLn(StringReplace('a-b-c', '-', '+', [rfReplaceAll]), ' ', StringReplace('a-b-c', '-', '+', []),
    ' ', StringReplace('ABab', 'a', 'x', [rfReplaceAll, rfIgnoreCase]));
  WriteLn('[', Trim('  x y  '), '][', TrimLeft('  x '), '][', TrimRight(' x  '), ']');
  WriteLn(UpperCase('abcXyz1'), ' ', LowerCase('ABCxYZ1'), ' ', QuotedStr('it''s'));
  WriteLn(CompareText('abc', 'ABC'), ' ', SameText('Abc', 'aBC'), ' ', CompareStr('a', 'b') < 0);
  S := 'abc';
  S[2] := 'X';
  WriteLn(S);
  N := 0;
  for I := 1 to Length(S) do
    if S[I] in ['a'..'z'] then Inc(N);
  WriteLn(N);
  T := '';
  for C := 'a' to 'e' do T := T + C;
  WriteLn(T, ' ', StringOfChar('*', 5), ' ', UpCase('q'));
  WriteLn(IntToStr(Length('')), ' ', 'x' + '' + 'y', ' ', Concat('a', 'b'));
  WriteLn(LeftStr('abcdef', 2), ' ', RightStr('abcdef', 2), ' ', MidStr('abcdef', 2, 3), ' ', ReverseString('abc'));
  WriteLn(DupeString('ab', 3), ' ', PosEx('a', 'banana', 3), ' ', ContainsText('Hello', 'ELL'));
end.
