#pragma once
// "Create Sample Files...": asks, one input box each, how many sample measurement
// files to write for the loaded project, from when and with which spread, then writes
// them into the project's data folder with a progress bar that can be cancelled.
// Existing files are never replaced (the generator moves a measurement to the next
// free minute). An answer that cannot be taken is told in its box, which stays open.
#include "core/platform/KxDateTime.h"

#include <QString>
#include <optional>

class QWidget;
class TKXProject;

// What the questions ask, read and checked.
struct TKXSampleRequest
{
    int Count = 25;
    kx::TDateTime StartTime = 0;
    double StdDev = 0.25;
    QString Directory;
};

namespace KXSampleFiles {

inline constexpr int MaxCount = 10000;

// The start time as its box shows it: short date with a four-digit year, long time.
QString StartTimeText(kx::TDateTime time);

// Each answer read; none for a text that cannot be taken (ReadCount: a whole number
// from 1 to MaxCount; ReadStdDev: a number from 0 to 1000 in the user's notation).
std::optional<int> ReadCount(const QString &text);
std::optional<kx::TDateTime> ReadStartTime(const QString &text);
std::optional<double> ReadStdDev(const QString &text);

// Asks the three questions over `parent`; none when one of them is cancelled. The
// files are to go to `directory`.
std::optional<TKXSampleRequest> AskRequest(QWidget *parent, const QString &directory);

// Writes the files for `project`'s loaded characteristics; a progress bar with Cancel
// shows while it runs. Returns the number of files written.
int WriteSampleFiles(const TKXProject &project, const TKXSampleRequest &request);

} // namespace KXSampleFiles
