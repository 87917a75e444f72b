#pragma once
// What a part of the main window may ask of the window: the application object, the
// page it shows and the sizes of its panels. The window implements it and hands it to its parts, which thus
// never see the window's other routines; what a part has to tell, it says through
// its own signals, and the window decides what follows.
class TKXMApp;

class TKXMHost
{
public:
    virtual TKXMApp &App() const = 0;
    virtual int CurrentPage() const = 0;
    // Saves the page being edited, loads the page asked for (held to the pages there
    // are) and shows it.
    virtual void GoToPage(int page) = 0;
    virtual void LoadPageObjects() = 0;
    virtual void RepaintMonitor() = 0;
    // One of the layouts (TObjType); the page is loaded again when it changes or with
    // `force`.
    virtual void SelectLayout(int layout, bool force) = 0;
    // The tool row's page field and buttons for the page shown.
    virtual void UpdatePageNavigation() = 0;
    // The panels' sizes shared out again from the widths and heights they keep.
    virtual void ApplyPanelSizes() = 0;
    // Makes the controls the window makes only when they are first shown (the date
    // window, the field filters, the scan, SEQ and TXT views, the properties frame): a
    // script reaches every control by name.
    virtual void MakeAllControls() = 0;

protected:
    ~TKXMHost() = default;
};
