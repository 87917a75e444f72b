/*
 * Stores a text and two alignments in the object string and draws them. GetFieldAsString and
 * SetFieldAsString convert the content and the two alignment fields through the KXTextField
 * helpers, and every other field goes to TKXCustomObj. DrawContent reads the text through the
 * virtual Text() and sets the font and alignments with the same helpers the other text objects
 * use.
 */
#include "layout/objects/KXTextField.h"

#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"

namespace {

constexpr QChar LineBreakCode(31);

} // namespace

constinit const TKXObjClassInfo TKXTextField::ClassInfo{"TKXTextField", &TKXCustomObj::ClassInfo,
                                                        &KXGraphObjects::CreateObjOf<TKXTextField>};

static const KXGraphObjects::TKXObjTypeRegistrar registrar({otTextField, &TKXTextField::ClassInfo, u"Text Field",
                                                            ZelLang::txtTextField});

TKXTextField::TKXTextField(TKXProject *project) : TKXCustomObj(project)
{
    Font().Size = DefaultFontSize;
    SetScope(ScopeDefaultHeader);
}

QString TKXTextField::Text() const { return m_text; }

QString TKXTextField::GetFieldAsString(TObjField field) const
{
    switch (field) {
    case ofContent: return KXTextField::TextToContentField(m_text);
    case ofHAlign: return KXTextField::AlignmentToField(m_hTextAlign);
    case ofVAlign: return KXTextField::AlignmentToField(m_vTextAlign);
    default: return TKXCustomObj::GetFieldAsString(field);
    }
}

void TKXTextField::SetFieldAsString(TObjField field, const QString &value)
{
    // The base class sees every field first; this class then keeps its own copy of the three it
    // draws from.
    TKXCustomObj::SetFieldAsString(field, value);
    switch (field) {
    case ofContent: m_text = KXTextField::ContentFieldToText(value); break;
    case ofHAlign: m_hTextAlign = KXTextField::FieldToAlignment(value); break;
    case ofVAlign: m_vTextAlign = KXTextField::FieldToAlignment(value); break;
    default: break;
    }
}

void TKXTextField::DrawContent(TZelGraphics &g)
{
    KXTextField::UseObjectFont(g, Font(), DefaultFontSize);
    g.SetHTextAlign(KXTextField::DrawnAlignment(m_hTextAlign));
    g.SetVTextAlign(KXTextField::DrawnAlignment(m_vTextAlign));
    g.ResetClip();
    // Text() is virtual, so a derived object draws its own value here rather than the stored text.
    g.DrawString(TRectF(BoundsRect()), Text());
}

namespace KXTextField {

QString TextToContentField(const QString &text)
{
    QString field;
    field.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            // A CR LF pair makes one break: "a\r\nb\rc" becomes a, 31, b, 31, c.
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            field.append(LineBreakCode);
        } else if (c == u'\n') {
            field.append(LineBreakCode);
        } else {
            field.append(c);
        }
    }
    return field;
}

QString ContentFieldToText(const QString &field)
{
    QString text = field;
    // Every break comes back as CR LF, so a lone LF that TextToContentField wrote returns as CR
    // LF.
    return text.replace(LineBreakCode, QStringLiteral("\r\n"));
}

QString AlignmentToField(TZelStringAlignment align) { return QString::number(int(align)); }

TZelStringAlignment FieldToAlignment(const QString &field)
{
    // A number is kept as read, so "7" stays 7 and writes back as "7"; only DrawnAlignment turns
    // it into centre.
    return TZelStringAlignment(KXLib::StrToIntDef(field, int(zsaCenter)));
}

TZelStringAlignment DrawnAlignment(TZelStringAlignment align)
{
    switch (align) {
    case zsaNear:
    case zsaCenter:
    case zsaFar: return align;
    default: return zsaCenter;
    }
}

void UseObjectFont(TZelGraphics &g, const TFontSpec &font, int defaultSize)
{
    const int size = font.Size > 0 ? font.Size : defaultSize;
    g.SetFont(font.Name, float(size), font.Style);
    g.SetFontColor(font.Color, 255);
}

} // namespace KXTextField
