#pragma once
// The base of the objects tied to a measuring point (feature tables, statistics
// tables, trend charts, profile charts): satellites of the feature's spot on the
// part picture, placed around it by the renderer, which also tells them where the
// spot lies (FeaturePos) and whether to hide the characteristics without a NOK
// value. The class has no type of its own and stores no fields of its own.
#include "layout/objects/KXGraphObjects.h"

class TKXFeatureObj : public TKXCustomObj
{
public:
    static const TKXObjClassInfo ClassInfo;

    explicit TKXFeatureObj(TKXProject *project = nullptr);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // Set by the renderer when only NOK characteristics are to be shown.
    bool HideOKChars() const { return m_hideOKChars; }
    void SetHideOKChars(bool hide) { m_hideOKChars = hide; }

    bool IsSatelliteObj() const override { return true; }

private:
    bool m_hideOKChars = false;
};
