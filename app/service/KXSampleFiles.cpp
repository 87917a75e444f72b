/*
 * Reads and checks the answers to the sample-file questions, then hands them with the project's
 * data format to KXSampleData to write the files. AskRequest opens three input boxes in turn, and
 * each box's checker uses the same Read function that afterwards converts the accepted text.
 * StartTimeText and ReadStartTime share FourDigitYear, so the proposed start time reads back
 * exactly. WriteSampleFiles copies the file layout and options from the project, feeds a progress
 * bar through OnProgress, and closes the bar with a scope guard.
 */
#include "app/service/KXSampleFiles.h"

#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/ZelProgress.h"
#include "core/measurements/KXData.h"
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProject.h"
#include "core/samples/KXSampleData.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxFormatSettings.h"

#include <algorithm>

using KXDialogs::TKXDialogService;
using ZelLang::LangText;

namespace KXSampleFiles {

namespace {

// The process-wide formats with a four-digit year, so a date read back never lands in
// another century.
kx::TFormatSettings FourDigitYear()
{
    kx::TFormatSettings settings = kx::FormatSettings();
    QString &format = settings.ShortDateFormat;
    // Example: "dd.MM.yy" becomes "dd.MM.yyyy" because only the first "yy" is replaced; a format
    // that already has "yyyy", or has no "yy" at all, is left as it is.
    if (!format.contains(QStringLiteral("yyyy"), Qt::CaseInsensitive)) {
        const auto at = format.indexOf(QStringLiteral("yy"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            format.replace(at, 2, QStringLiteral("yyyy"));
    }
    return settings;
}

} // namespace

// Dropping the milliseconds means the text shown in the box is the whole value that is read back.
QString StartTimeText(kx::TDateTime time) { return kx::DateTimeToStr(kx::TruncToSecond(time), FourDigitYear()); }

std::optional<int> ReadCount(const QString &text)
{
    const QString digits = text.trimmed();
    // Text with anything other than digits, such as "+5" or "1 000", is rejected before
    // ReadInteger sees it.
    const bool digitsOnly =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    const auto number = digitsOnly ? KXLib::ReadInteger(digits) : std::nullopt;
    // Example: "0" and "10001" are both refused, since only 1 to MaxCount is accepted.
    if (!number || *number < 1 || *number > MaxCount)
        return std::nullopt;
    return *number;
}

std::optional<kx::TDateTime> ReadStartTime(const QString &text)
{
    kx::TDateTime time = 0;
    if (!kx::TryStrToDateTime(text.trimmed(), time, FourDigitYear()))
        return std::nullopt;
    return time;
}

std::optional<double> ReadStdDev(const QString &text)
{
    // Uses the user's decimal separator; a negative value such as "-0.1" or one above 1000 is
    // refused.
    const auto spread = KXLib::ReadFloat(text.trimmed(), kx::FormatSettings().DecimalSeparator);
    if (!spread || *spread < 0 || *spread > 1000)
        return std::nullopt;
    return double(*spread);
}

std::optional<TKXSampleRequest> AskRequest(QWidget *parent, const QString &directory)
{
    TKXDialogService &dialogs = KXDialogs::DialogService();
    const QString caption = LangText(ZelLang::txtCreateDataFiles);
    const auto prompt = [](int text) { return LangText(text) + QStringLiteral(":"); };
    // Refuses a text `read` cannot take, with `message`.
    const auto check = [](auto read, int message) {
        // An empty string lets the box close, and a non-empty one is shown as the refusal.
        return [read, message](const QString &text) { return read(text) ? QString() : LangText(message); };
    };
    TKXSampleRequest request;
    request.Directory = directory;
    QString count = QStringLiteral("25");
    if (!dialogs.InputText(parent, caption, prompt(ZelLang::txtNumberOfFiles), count,
                           check(ReadCount, ZelLang::txtSampleCountInvalid)))
        return std::nullopt;
    // This relies on the box returning only after its checker accepted `count`, so ReadCount
    // yields a value.
    request.Count = *ReadCount(count);
    QString start = StartTimeText(kx::Now());
    if (!dialogs.InputText(parent, caption, prompt(ZelLang::txtStartTime), start,
                           check(ReadStartTime, ZelLang::txtInvalidStartTime)))
        return std::nullopt;
    request.StartTime = *ReadStartTime(start);
    // The proposal is shown in the user's notation, for example "0,25" where the comma is the
    // decimal separator.
    QString spread = KXLib::DoubleToStr(0.25, 2, kx::FormatSettings().DecimalSeparator);
    if (!dialogs.InputText(parent, caption, prompt(ZelLang::txtStdDevQuestion), spread,
                           check(ReadStdDev, ZelLang::txtInvalidStdDev)))
        return std::nullopt;
    request.StdDev = *ReadStdDev(spread);
    return request;
}

int WriteSampleFiles(const TKXProject &project, const TKXSampleRequest &request)
{
    const TKXData &data = project.Data();
    TKXSampleFormat format;
    format.Layout.FileExtension = data.FileExtension();
    format.Layout.FieldSeparator = data.FieldSeparator();
    format.Layout.Columns = data.Columns();
    format.DateFormat = data.DateFormat();
    format.DecimalSeparator = data.DecimalSeparator();

    TKXSampleOptions options;
    options.Directory = request.Directory;
    options.SEQNames = KXSampleData::FileSEQNames(project.SEQName(), project.SubSEQNames().split(u';'));
    options.StartTime = request.StartTime;
    options.Count = request.Count;
    options.StdDev = request.StdDev;
    for (int i = 0; i < int(options.UserFields.size()); ++i)
        options.UserFields[size_t(i)] = project.GetUserFields(i + 1);
    const int bar = ShowProgress(0, request.Count, 1, LangText(ZelLang::txtCreatingSampleFiles));
    options.OnProgress = [bar](int done, int) {
        return UpdateProgress(done, LangText(ZelLang::txtCreatingSampleFiles), bar);
    };
    // EndProgress runs whenever the function is left, including when CreateSampleFiles throws.
    struct TEnd
    {
        ~TEnd() { EndProgress(); }
    } end;
    const TKXSampleResult result =
        KXSampleData::CreateSampleFiles(KXSampleData::SampleChars(project.Points()), format, options);
    // The count returned is the number of files the generator reports.
    return int(result.Files.size());
}

} // namespace KXSampleFiles
