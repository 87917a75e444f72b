#pragma once
// A plain frame: only its border, over a transparent background, for grouping
// other objects of a page visually. A click in its middle does not hit it, so the
// objects inside it can still be reached.
#include "layout/objects/KXGraphObjects.h"

class TKXFrame : public TKXCustomObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXFrame(TKXProject *project = nullptr);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // A resize button widened by HitReach, or the border: the frame is hit when a
    // square of half side HitReach + ResizeBtnRadius around the point reaches across
    // its edge. A point deep inside or far outside hits nothing.
    int HitDetect(TPoint point) const override;
    // 1 mm in layout units.
    static int HitReach();

    bool IsCustomObj() const override { return true; }
    TObjType ObjType() const override { return otFrame; }
    bool UsesFont() const override { return false; }
};
