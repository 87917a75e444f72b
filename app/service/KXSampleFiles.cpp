#include "app/service/KXSampleFilesDlg.h"

#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/ZelProgress.h"
#include "core/KXData.h"
#include "core/KXLibConvert.h"
#include "core/KXProject.h"
#include "core/KXSampleData.h"
#include "core/ZelLang.h"
#include "core/platform/KxFormatSettings.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using ZelLang::LangText;

namespace KXSampleFiles {

namespace {

// The process-wide formats with a four-digit year, so a date read back never lands in
// another century.
kx::TFormatSettings FourDigitYear()
{
    kx::TFormatSettings settings = kx::FormatSettings();
    QString &format = settings.ShortDateFormat;
    if (!format.contains(QStringLiteral("yyyy"), Qt::CaseInsensitive)) {
        const auto at = format.indexOf(QStringLiteral("yy"), 0, Qt::CaseInsensitive);
        if (at >= 0)
            format.replace(at, 2, QStringLiteral("yyyy"));
    }
    return settings;
}

} // namespace

QString StartTimeText(kx::TDateTime time) { return kx::DateTimeToStr(kx::TruncToSecond(time), FourDigitYear()); }

std::optional<TKXSampleRequest> ReadRequest(const QString &count, const QString &startTime, const QString &stdDev,
                                            const QString &directory, QString &error, QString &field)
{
    TKXSampleRequest request;
    const QString digits = count.trimmed();
    const auto number = KXLib::ReadInteger(digits);
    const bool digitsOnly =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    if (!digitsOnly || !number || *number < 1 || *number > MaxCount) {
        error = LangText(503);
        field = QStringLiteral("EditCount");
        return std::nullopt;
    }
    request.Count = *number;
    if (!kx::TryStrToDateTime(startTime.trimmed(), request.StartTime, FourDigitYear())) {
        error = LangText(508);
        field = QStringLiteral("EditStartTime");
        return std::nullopt;
    }
    const auto spread = KXLib::ReadFloat(stdDev.trimmed(), kx::FormatSettings().DecimalSeparator);
    if (!spread || *spread < 0 || *spread > 1000) {
        error = LangText(509);
        field = QStringLiteral("EditStdDev");
        return std::nullopt;
    }
    request.StdDev = double(*spread);
    if (directory.trimmed().isEmpty() || !QFileInfo(directory).isDir()) {
        error = LangText(507) + QStringLiteral("\r\n") + directory;
        field = QStringLiteral("EditTargetDir");
        return std::nullopt;
    }
    request.Directory = directory;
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
    const int bar = ShowProgress(0, request.Count, 1, LangText(504));
    options.OnProgress = [bar](int done, int) { return UpdateProgress(done, LangText(504), bar); };
    struct TEnd
    {
        ~TEnd() { EndProgress(); }
    } end;
    const TKXSampleResult result =
        KXSampleData::CreateSampleFiles(KXSampleData::SampleChars(project.Points()), format, options);
    return int(result.Files.size());
}

} // namespace KXSampleFiles

TKXSampleFilesDlg::TKXSampleFilesDlg(const QString &directory, QWidget *parent) : TKXCustomDlg(parent)
{
    setObjectName(QStringLiteral("KXSampleFilesDlg"));
    auto *form = new QFormLayout;
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    m_count = edit("EditCount", QStringLiteral("25"));
    m_startTime = edit("EditStartTime", KXSampleFiles::StartTimeText(kx::Now()));
    m_stdDev = edit("EditStdDev", KXLib::DoubleToStr(0.25, 2, kx::FormatSettings().DecimalSeparator));
    m_directory = edit("EditTargetDir", directory);
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("BtnTargetDir"));
    browse->setFixedWidth(24);
    browse->setAutoDefault(false);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = KXDialogs::DialogService().FolderName(this, LangText(506), m_directory->text());
        if (!folder.isEmpty())
            m_directory->setText(folder);
    });
    auto *folderLine = new QHBoxLayout;
    folderLine->addWidget(m_directory, 1);
    folderLine->addWidget(browse);
    form->addRow(QStringLiteral("Number of Files:"), m_count);
    form->addRow(QStringLiteral("Start Time:"), m_startTime);
    form->addRow(QStringLiteral("Std. Dev.:"), m_stdDev);
    auto *folderLabel = new QLabel(this);
    folderLabel->setObjectName(QStringLiteral("LTargetDir"));
    form->addRow(folderLabel, folderLine);
    ContentLayout()->addLayout(form);
    ContentLayout()->addStretch();
    resize(520, 220);
    Translate();
}

void TKXSampleFilesDlg::Translate()
{
    TKXCustomDlg::Translate();
    setWindowTitle(QStringLiteral("Create Data Files"));
    if (auto *label = findChild<QLabel *>(QStringLiteral("LTargetDir")))
        label->setText(LangText(506) + QStringLiteral(":"));
}

void TKXSampleFilesDlg::done(int result)
{
    if (result == QDialog::Accepted) {
        QString error;
        QString field;
        const auto request = KXSampleFiles::ReadRequest(m_count->text(), m_startTime->text(), m_stdDev->text(),
                                                        m_directory->text(), error, field);
        if (!request) {
            // Stays open with the field to correct.
            if (auto *edit = findChild<QLineEdit *>(field)) {
                edit->setFocus();
                edit->selectAll();
            }
            KXDialogs::DialogService().MessageBox(this, error, {KXMsg::mbOK});
            return;
        }
        m_request = *request;
    }
    QDialog::done(result);
}
