#pragma once
// A plain box the user places on a page by hand.
#include "layout/KXGraphObjects.h"

class TKXStamp : public TKXCustomObj
{
public:
    static constexpr TObjType Type = TObjType(16);
    static const TKXObjClassInfo ClassInfo;

    using TKXCustomObj::TKXCustomObj;

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }
    TObjType ObjType() const override { return Type; }
    bool IsCustomObj() const override { return true; }
    bool UsesFont() const override { return false; }
};
