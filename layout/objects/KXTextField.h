#pragma once
// Free text on a page or in the page header: a text laid out in the object's bounds
// with its font and two alignments. The data field (KXDataField.h) derives from it.
//
// In the object string the text is field 6, each line break written as character
// 31 (an INI value holds no line break), and the alignments are fields 7 and 8.
#include "layout/objects/KXGraphObjects.h"

class TKXTextField : public TKXCustomObj
{
public:
    static const TKXObjClassInfo ClassInfo;
    static constexpr int DefaultFontSize = 12;

    explicit TKXTextField(TKXProject *project = nullptr);

    TKXCustomObjClass ClassType() const override { return &ClassInfo; }

    // The text shown; a data field shows a value instead of what is stored.
    virtual QString Text() const;
    void SetText(const QString &text) { m_text = text; }

    // Kept as read, so that a file round-trips; numbers other than 0, 1 and 2 draw
    // centred.
    TZelStringAlignment HTextAlign() const { return m_hTextAlign; }
    void SetHTextAlign(TZelStringAlignment align) { m_hTextAlign = align; }
    TZelStringAlignment VTextAlign() const { return m_vTextAlign; }
    void SetVTextAlign(TZelStringAlignment align) { m_vTextAlign = align; }

    QString GetFieldAsString(TObjField field) const override;
    void SetFieldAsString(TObjField field, const QString &value) override;
    bool IsCustomObj() const override { return true; }
    TObjType ObjType() const override { return otTextField; }

    // The text in the bounds, wrapped at their width, in the object's font.
    void DrawContent(TZelGraphics &g) override;

protected:
    const QString &StoredText() const { return m_text; }

private:
    QString m_text;
    TZelStringAlignment m_hTextAlign = zsaCenter;
    TZelStringAlignment m_vTextAlign = zsaCenter;
};

// What the objects that draw text or keep alignments share.
namespace KXTextField {

// The text of field 6: every line break (CR LF, or a lone CR or LF, which the
// editors of this system produce) becomes character 31, so the object string stays
// one line of its layout file.
QString TextToContentField(const QString &text);
// The text of field 6 with character 31 turned back into CR LF.
QString ContentFieldToText(const QString &field);

// An alignment field: a decimal number kept as read; a text that is no number
// reads as centre.
QString AlignmentToField(TZelStringAlignment align);
TZelStringAlignment FieldToAlignment(const QString &field);
// The alignment drawn: near, centre or far; any other number is centre.
TZelStringAlignment DrawnAlignment(TZelStringAlignment align);

// Makes `font` the surface's font and its colour the text colour (opaque). A size
// of 0 or less, as a damaged file may hold, draws at `defaultSize`; the surface
// caps large sizes.
void UseObjectFont(TZelGraphics &g, const TFontSpec &font, int defaultSize);

} // namespace KXTextField
