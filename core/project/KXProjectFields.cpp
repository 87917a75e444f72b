// The header, footer and filter fields that pages, dashboards and filter panels show,
// and the message for a project load's results.
#include "core/project/KXProject.h"

#include "core/common/ZelLang.h"
#include "core/platform/KxDateTime.h"

namespace {

using ZelLang::LangText;

const QString CRLF = QStringLiteral("\r\n");

bool IsUserField(TKXField field) { return field >= phfUser1 && field <= phfUser10; }

} // namespace

namespace KXConst {

QString SEQResultsToText(TSEQResults Results, const QString &fileName)
{
    if (Results.IsEmpty())
        return QString();
    QString text = LangText(ZelLang::txtErrorsFound) + u':' + CRLF;
    const auto addLine = [&](const QString &line) { text += QStringLiteral("- ") + line + CRLF; };
    if (Results.Contains(seqReadError))
        addLine(fileName.isEmpty() ? LangText(ZelLang::txtUnableToReadFile)
                                   : LangText(ZelLang::txtUnableToReadFile) + QStringLiteral(" (") + fileName + u')');
    if (Results.Contains(seqAmbiguousPoints))
        addLine(LangText(ZelLang::txtFileHasAmbiguousPointNames));
    // A shared format file that cannot be read leaves the index without columns just
    // as the project's own does.
    if (Results.Contains(seqFMTError) || Results.Contains(seqFMSError))
        addLine(LangText(ZelLang::txtUnableToReadFormatFile));
    return text;
}

QString FieldCaption(TKXField AFieldID)
{
    if (IsUserField(AFieldID))
        return LangText(ZelLang::txtUserField) + u' ' + QString::number(AFieldID - phfUser1 + 1);
    switch (AFieldID) {
    case phfNone: return LangText(ZelLang::txtNone);
    case phfProject: return LangText(ZelLang::txtKXProject);
    case phfSEQName: return LangText(ZelLang::txtKXSEQName);
    case phfGroup: return LangText(ZelLang::txtKXGroup);
    case phfLayout: return LangText(ZelLang::txtLayout);
    case phfImage: return LangText(ZelLang::txtImage);
    case phfMeasDate: return LangText(ZelLang::txtMeasDate);
    case phfMeasDateTime: return LangText(ZelLang::txtMeasDateTime);
    case phfPageNo: return LangText(ZelLang::txtPage);
    case phfPageOfPages: return LangText(ZelLang::txtPage) + QStringLiteral(" / ") + LangText(ZelLang::txtPageCount);
    case phfFeature: return LangText(ZelLang::txtKXFeature);
    case phfTraceID: return LangText(ZelLang::txtKXTraceID);
    case phfCurrentDate: return LangText(ZelLang::txtCurrentDate);
    default: return LangText(ZelLang::txtUnknown);
    }
}

} // namespace KXConst

QString TKXProject::GetFieldLabel(TKXField AFieldID) const
{
    if (IsUserField(AFieldID))
        return GetUserFields(AFieldID - phfUser1 + 1).Caption;
    return KXConst::FieldCaption(AFieldID);
}

QString TKXProject::GetFieldValue(TKXField AFieldID, TFieldListOption AListType) const
{
    if (AFieldID == phfTraceID || IsUserField(AFieldID) || AFieldID == phfMeasDate || AFieldID == phfMeasDateTime)
        return MeasFieldValue(AFieldID, AListType);
    switch (AFieldID) {
    case phfProject: return m_name;
    case phfSEQName: return m_seqName;
    case phfGroup: {
        // The first group is the front page, which names no group.
        const TKXGroup *group = m_groupIndex > 0 ? m_groups.GetItem(m_groupIndex) : nullptr;
        return group ? group->Name() : QString();
    }
    case phfImage: return u'<' + LangText(ZelLang::txtImage) + u'>';
    case phfPageNo: return QString::number(m_groupIndex + 1);
    case phfPageOfPages:
        return QString::number(m_groupIndex + 1) + QStringLiteral(" / ") + QString::number(GroupCount());
    case phfCurrentDate: return kx::DateToStr(kx::Date());
    default: return QString();
    }
}

// Fields whose values come from the measurement files.
QString TKXProject::MeasFieldValue(TKXField AFieldID, TFieldListOption AListType) const
{
    switch (AListType) {
    case floCurrentRecord: return m_data->GetFieldValue(AFieldID, nullptr);
    case floAllSelectedRecords: return m_data->GetFieldValues(AFieldID, floAllSelectedRecords);
    case floFilterContent: return FilterContent(AFieldID);
    default: return QString();
    }
}

// What the index's filters let through for the field: the date window, or the value
// of the first field filter on it; "All" when nothing narrows it.
QString TKXProject::FilterContent(TKXField AFieldID) const
{
    if (AFieldID == phfMeasDate || AFieldID == phfMeasDateTime) {
        if (m_data->DateTimeFilter() == dtfOff)
            return LangText(ZelLang::txtAll);
        const auto text = AFieldID == phfMeasDate ? &kx::DateToStr : &kx::DateTimeToStr;
        return text(m_data->StartDate(), kx::FormatSettings()) + QStringLiteral(" - ")
               + text(m_data->EndDate(), kx::FormatSettings());
    }
    for (int i = 0; i < m_data->FilterCount(); ++i) {
        const TKXFilter *filter = m_data->GetFilter(i);
        if (filter && filter->Field() == AFieldID)
            return filter->Value().trimmed().isEmpty() ? LangText(ZelLang::txtAll) : filter->Value();
    }
    return LangText(ZelLang::txtAll);
}
