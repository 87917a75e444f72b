#pragma once
// The main window's Help commands and its hidden service mode: the session log, the
// about box, sample measurement files, a forced error, and the raw view of the first
// selected measurement file. Service mode shows the Service menu, the "TXT" view and
// more of the properties frame.
#include <QObject>

class QWidget;
class TKXMActions;
class TKXMDesignPanel;
class TKXMHost;
class TKXMPageArea;

class TKXMServiceCommands : public QObject
{
    Q_OBJECT

public:
    // The pieces of the window the commands work with; `Window` is the parent of
    // their dialogs.
    struct TParts
    {
        QWidget &Window;
        TKXMHost &Host;
        TKXMActions &Actions;
        TKXMPageArea &PageArea;
        TKXMDesignPanel &Design;
    };
    // Connects the Help and Service menu items and the "TXT" button.
    explicit TKXMServiceCommands(const TParts &parts);

    void ToggleServiceMode();

signals:
    // Service mode went on or off: the menus follow.
    void ServiceModeChanged(bool on);
    // Sample measurement files were written into the project's data folder.
    void SampleFilesWritten();

private:
    void UpdateServiceControls();
    void SaveSessionLog();
    void ShowAbout();
    void WriteSampleData();
    // Raises an error on purpose; it reaches the error dialog as any unhandled error does.
    void ForceException();
    // Shows the first selected measurement file as raw text; nothing when none is selected.
    void ShowMeasFile();

    QWidget &m_window;
    TKXMHost &m_host;
    TKXMActions &m_actions;
    TKXMPageArea &m_area;
    TKXMDesignPanel &m_design;
};
