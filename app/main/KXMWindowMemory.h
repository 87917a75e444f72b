#pragma once
// The main window's memory from one run to the next: its placement, the sizes of its
// panels, the layout shown, the date window, the field filters and the recent
// selection mode. This class gathers them from the window and gives them back; where
// they are kept and how the file reads and writes them is the User.ini file's own
// (app/model/KXUserIni).
#include "app/model/KXUserIni.h"

#include <QString>

class QWidget;
class TKXMDesignPanel;
class TKXMHost;
class TKXMPageArea;
class TKXMProjectBrowser;

class TKXMWindowMemory
{
public:
    // The pieces of the window whose state User.ini keeps; `Window` is placed.
    struct TParts
    {
        QWidget &Window;
        TKXMHost &Host;
        TKXMProjectBrowser &Browser;
        TKXMPageArea &PageArea;
        TKXMDesignPanel &Design;
    };
    explicit TKXMWindowMemory(const TParts &parts);

    // The user's User.ini, or for reading one beside the program when the user has none.
    QString Path(bool forWriting) const;
    // A file that cannot be read gives the defaults, and is never written over.
    void Read();
    // The station's settings first, then User.ini. Either file failing must not cost
    // the other: the first failure is raised once both have been tried. False when a
    // file that could not be read at the start was left as it is (logged).
    bool Write();
    // What User.ini keeps, as the window holds it now.
    KXUserIni::TUserIniValues Values() const;

    // The width the tree panel should have; kept while the window is shown.
    int TreeWidth() const { return m_treeWidth; }
    // User.ini keeps no normal placement: the window starts maximised.
    bool StartMaximized() const { return m_startMaximized; }

private:
    QWidget &m_window;
    TKXMHost &m_host;
    TKXMProjectBrowser &m_browser;
    TKXMPageArea &m_area;
    TKXMDesignPanel &m_design;
    int m_treeWidth;
    bool m_startMaximized = true;
};
