/*
 * Registers TKXStamp as type 16, with a class record whose creator builds it, the caption "Stamp"
 * and the frame object's text.
 */
#include "layout/KXStamp.h"

#include "core/ZelLang.h"

constinit const TKXObjClassInfo TKXStamp::ClassInfo{"TKXStamp", &TKXCustomObj::ClassInfo,
                                                    &KXGraphObjects::CreateObjOf<TKXStamp>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({TKXStamp::Type, &TKXStamp::ClassInfo, u"Stamp",
                                                            ZelLang::txtFrameObj});
