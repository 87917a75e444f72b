program StringListTest;
{ The TStringList members scripts use. }
uses SysUtils, Classes;
var
  L, M: TStringList;
  I: Integer;
  S: string;

procedure Dump(const Caption: string; L: TStringList);
var I: Integer; S: string;
begin
  S := '';
  for I := 0 to L.Count - 1 do S := S + '<' + L[I] + '>';
  WriteLn(Caption, ': ', L.Count, ' ', S);
end;

begin
  L := TStringList.Create;
  try
    L.Add('banana');
    L.Add('Apple');
    L.Add('cherry');
    I := L.Add('date');
    WriteLn(I, ' ', L.IndexOf('APPLE'), ' ', L.IndexOf('fig'));
    L.Insert(1, 'fig');
    L.Delete(0);
    Dump('list', L);
    L.Sort;
    Dump('sorted', L);
    L.Exchange(0, 1);
    Dump('exchanged', L);
    L.Strings[0] := 'zeta';
    WriteLn(L.Strings[0], ' ', L[1]);
    WriteLn(L.CommaText);
    L.Clear;
    L.CommaText := 'a,"b c",d e,"x""y"';
    Dump('comma', L);
    WriteLn(L.CommaText);
    L.Clear;
    L.Delimiter := ';';
    L.StrictDelimiter := True;
    L.DelimitedText := 'one;two words;;three';
    Dump('delimited', L);
    WriteLn(L.DelimitedText);
    L.Clear;
    L.Add('Name=Anna');
    L.Add('Age=30');
    L.Add('City=Rome');
    WriteLn(L.Values['age'], ' ', L.Names[2], ' ', L.IndexOfName('CITY'), ' ', L.ValueFromIndex[0], ' [', L.Values['none'], ']');
    L.Values['Age'] := '31';
    L.Values['Zip'] := '123';
    Dump('values', L);
    L.Clear;
    L.Sorted := True;
    L.Add('pear');
    L.Add('apple');
    L.Add('Pear');
    L.Add('mango');
    Dump('sorted list', L);
    WriteLn(L.IndexOf('MANGO'));
    L.Sorted := False;
    L.Duplicates := dupAccept;
    M := TStringList.Create;
    try
      M.Add('x');
      M.AddStrings(L);
      Dump('added', M);
      M.Move(0, 2);
      Dump('moved', M);
    finally
      M.Free;
    end;
  finally
    L.Free;
  end;
end.
