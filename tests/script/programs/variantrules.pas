program VariantRules;
{ Values convert to the declared type on assignment by the Variant rules: texts that
  read as numbers become numbers, True is -1, fractions round half to even, and a
  text that is no number is a conversion error at run time. }
uses SysUtils, Variants;
var
  V, W: Variant;
  I: Integer;
  D: Double;
  S: string;
  B: Boolean;
begin
  V := '42';
  I := V;
  V := '2.5';
  D := V;
  WriteLn(I + 1, ' ', FloatToStr(D * 2));
  V := 2.5;
  I := V;
  S := V;
  W := 3.5;
  WriteLn(I, ' ', S, ' ', Integer(W));
  V := True;
  I := V;
  D := V;
  S := V;
  WriteLn(I, ' ', FloatToStr(D), ' ', S);
  V := 'True';
  B := V;
  W := '0';
  WriteLn(B, ' ', Boolean(W));
  V := '1';
  W := V + 2;
  WriteLn(VarToStr(W), ' ', VarToStr(V + '2'));
  V := 'a';
  try
    I := V;
    WriteLn('no error');
  except
    on E: Exception do WriteLn(E.ClassName);
  end;
  try
    W := V + 1;
    WriteLn('no error');
  except
    on E: Exception do WriteLn(E.ClassName);
  end;
end.
