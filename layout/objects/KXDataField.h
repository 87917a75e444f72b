#pragma once
// A data field: a text field that shows a value of the project or of the current
// measurement (project name, group, measurement date, trace id, user fields, page
// numbers, ...), taken from the records MeasDataView names. The page header is
// built of data fields.
//
// In the object string the field is field 5 and MeasDataView field 9; the shown
// text is not stored (field 6 is written empty; a text read from it is what the
// field shows without a project).
#include "core/common/KXConst.h"
#include "layout/objects/KXTextField.h"

class TKXDataField : public TKXTextField
{
public:
    static const TKXObjClassInfo ClassInfo;
    static constexpr int DefaultWidth = 50;
    static constexpr int DefaultHeight = 10;

    explicit TKXDataField(TKXProject *project = nullptr);
    // A field for `field` at (`left`, `top`), truncated toward zero, of the given size,
    // standing against no page side.
    TKXDataField(TKXProject *project, float left, float top, int width, int height, TKXField field);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // Which value is shown. Kept as read: a number that names no field shows
    // nothing with a project.
    TKXField Field() const { return m_field; }
    void SetField(TKXField field) { m_field = field; }
    // Which measurements the value is taken from.
    TFieldListOption MeasDataView() const { return m_measDataView; }
    void SetMeasDataView(TFieldListOption view) { m_measDataView = view; }
    // The layout of the page being drawn, set by the renderer before each drawing;
    // phfLayout shows its caption.
    TObjType CurrentLayout() const { return m_currentLayout; }
    void SetCurrentLayout(TObjType layout) { m_currentLayout = layout; }

    // phfLayout: the caption of CurrentLayout in the current language; otherwise the
    // project's value of Field for MeasDataView, or the stored text without a project.
    QString Text() const override;

    QString GetFieldAsString(TObjField field) const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    TObjType ObjType() const override { return otDataField; }

private:
    TKXField m_field = phfNone;
    TFieldListOption m_measDataView = floCurrentRecord;
    TObjType m_currentLayout = otUndef;
};
