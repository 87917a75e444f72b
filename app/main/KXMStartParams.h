#pragma once
// What the command line asks of the main window: the layout, date window, project,
// page, live mode, window bounds and page format at the first show, and the view
// (full window, full screen) at the first activation. The application object holds
// the parameters; the rules that read them are the model's (KXStartParams).
#include <QString>

class TKXMTopBand;
class TMainForm;

class TKXMStartParams
{
public:
    TKXMStartParams(TMainForm &form, TKXMTopBand &topBand);

    // At the first show.
    void Apply();
    // At the first activation, once: "VIEW" is removed once it is applied.
    void ApplyView();
    // One of LEFT, TOP, WIDTH, HEIGHT (KXStartParams::TWindowParam), held to the
    // screen and the window's smallest size.
    void ApplyWindowParam(int kind, const QString &value);

    // The page "PAGE" asked for; the first without.
    int DefaultPage() const { return m_defaultPage; }

private:
    TMainForm &m_form;
    TKXMTopBand &m_topBand;
    int m_defaultPage = 1;
};
