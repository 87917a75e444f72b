program Exceptions;
{ try/except/finally, raise and re-raise, exceptions passing finally blocks. }
uses SysUtils;
var
  Log: string;

procedure Inner;
begin
  try
    Log := Log + 'a';
    raise Exception.Create('inner failed');
    Log := Log + 'never';
  finally
    Log := Log + 'f';
  end;
end;

function Guarded(N: Integer): string;
begin
  Result := 'start';
  try
    if N = 0 then Exit;
    Result := 'body';
  finally
    Result := Result + '+finally';
  end;
end;

procedure Fail(Kind: Integer);
var Z: Integer;
begin
  Z := 0;
  case Kind of
    1: raise EConvertError.Create('bad text');
    2: Z := 10 div Z;
    3: Z := StrToInt('y1');
  else
    raise Exception.CreateFmt('kind %d', [Kind]);
  end;
end;

var
  K: Integer;
begin
  Log := '';
  try
    Inner;
  except
    on E: Exception do Log := Log + '[' + E.Message + ']';
  end;
  WriteLn(Log);
  WriteLn(Guarded(0), ' ', Guarded(1));
  for K := 1 to 4 do
    try
      Fail(K);
    except
      on E: EConvertError do WriteLn(K, ' convert: ', E.ClassName);
      on E: EDivByZero do WriteLn(K, ' div: ', E.Message);
      on E: Exception do WriteLn(K, ' other: ', E.Message, ' ', E.ClassName);
    end;
  try
    try
      raise Exception.Create('first');
    except
      on E: Exception do
      begin
        WriteLn('handling ', E.Message);
        raise;
      end;
    end;
  except
    on E: Exception do WriteLn('outer got ', E.Message);
  end;
  try
    try
      Fail(4);
    finally
      WriteLn('cleanup');
    end;
  except
    WriteLn('swallowed');
  end;
  Log := '';
  for K := 1 to 3 do
  begin
    try
      if K = 2 then Continue;
      Log := Log + IntToStr(K);
    finally
      Log := Log + 'f';
    end;
  end;
  WriteLn(Log);
end.
