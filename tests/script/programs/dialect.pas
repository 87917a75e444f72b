program Dialect;
{ Where the script dialect differs on purpose from Free Pascal: its expected output is
  dialect.expected, not the compiled program's. }
uses SysUtils, Classes;
var
  V, W: Variant;
  L: TStringList;
  S: string;

function Greeting(const Name: string): string;
begin
  case Name of
    'Anna', 'Bert': Result := 'friend';
    'Zoe': Result := 'boss';
  else
    Result := 'stranger';
  end;
end;

begin
  // Variants follow the dialect's rules: a text meeting a number is read as a number.
  V := '1';
  W := V + 2;
  WriteLn(VarToStr(W));
  V := '1';
  W := V + '2';
  WriteLn(VarToStr(W));
  WriteLn(VarIsNull(Null), ' ', VarIsEmpty(Unassigned), ' ', VarToStr(Null), '|');
  // case on strings
  WriteLn(Greeting('Anna'), ' ', Greeting('Zoe'), ' ', Greeting('zoe'));
  // Values[] := '' removes the entry; Text ends lines with CR LF.
  L := TStringList.Create;
  try
    L.Add('A=1');
    L.Add('B=2');
    L.Values['A'] := '';
    S := L.Text;
    WriteLn(L.Count, ' ', Length(S), ' ', Ord(S[4]), ' ', Ord(S[5]));
  finally
    L.Free;
  end;
  // Error texts are those of the original dialect.
  try
    StrToInt('abc');
  except
    on E: Exception do WriteLn(E.Message);
  end;
  try
    StrToFloat('x');
  except
    on E: Exception do WriteLn(E.Message);
  end;
end.
