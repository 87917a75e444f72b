#pragma once
// "Create Sample Files...": asks how many sample measurement files to write for the
// loaded project, from when, with which spread and into which folder, then writes them
// with a progress bar that can be cancelled. Existing files are never replaced (the
// generator moves a measurement to the next free minute).
#include "app/dialogs/KXCustomDlg.h"
#include "core/platform/KxDateTime.h"

#include <QString>
#include <optional>

class QLineEdit;
class TKXProject;

// What the dialog asks, read and checked.
struct TKXSampleRequest
{
    int Count = 25;
    kx::TDateTime StartTime = 0;
    double StdDev = 0.25;
    QString Directory;
};

namespace KXSampleFiles {

inline constexpr int MaxCount = 10000;

// The start time as the dialog shows it: short date with a four-digit year, long time.
QString StartTimeText(kx::TDateTime time);

// Reads the dialog's texts. On a text that cannot be taken, `error` is the message and
// `field` names the edit ("EditCount", "EditStartTime", "EditStdDev", "EditTargetDir").
std::optional<TKXSampleRequest> ReadRequest(const QString &count, const QString &startTime, const QString &stdDev,
                                            const QString &directory, QString &error, QString &field);

// Writes the files for `project`'s loaded characteristics; a progress bar with Cancel
// shows while it runs. Returns the number of files written.
int WriteSampleFiles(const TKXProject &project, const TKXSampleRequest &request);

} // namespace KXSampleFiles

class TKXSampleFilesDlg : public TKXCustomDlg
{
    Q_OBJECT

public:
    // `directory`: the target folder proposed (the project's data folder).
    explicit TKXSampleFilesDlg(const QString &directory, QWidget *parent = nullptr);

    // The request once the dialog was closed with OK.
    const TKXSampleRequest &Request() const { return m_request; }
    void done(int result) override;

protected:
    void Translate() override;

private:
    QLineEdit *m_count;
    QLineEdit *m_startTime;
    QLineEdit *m_stdDev;
    QLineEdit *m_directory;
    TKXSampleRequest m_request;
};
