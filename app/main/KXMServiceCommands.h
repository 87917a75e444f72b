#pragma once
// The main window's Help commands and its hidden service mode: the session log, the
// about box, sample measurement files, a forced error, and the raw view of the first
// selected measurement file. Service mode shows the Service menu, the "TXT" view and
// more of the properties frame.
#include <QObject>

class TKXMActions;
class TMainForm;

class TKXMServiceCommands : public QObject
{
    Q_OBJECT

public:
    // Connects the Help and Service menu items and the "TXT" button of `form`.
    TKXMServiceCommands(TMainForm &form, TKXMActions &actions);

    void ToggleServiceMode();

private:
    void UpdateServiceControls();
    void SaveSessionLog();
    void ShowAbout();
    void WriteSampleData();
    // Raises an error on purpose; it reaches the error dialog as any unhandled error does.
    void ForceException();
    // Shows the first selected measurement file as raw text; nothing when none is selected.
    void ShowMeasFile();

    TMainForm &m_form;
    TKXMActions &m_actions;
};
