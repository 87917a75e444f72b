#pragma once
// The project browser at the left of the main window ("PnlTree"): the tree of the
// projects under the SEQ folder and, below it, the files panel with the date window,
// the field filters, the recent buttons, the file list and the count label.
//
// It owns its controls and the file list's click and key rules, and works on the
// application object's measurement index. What the page shows is not its business:
// each new selection (another tree node, files picked by hand, the recent mode or a
// filter changed) is told through SelectionChanged, and the main window decides what
// follows.
#include <QComboBox>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QBoxLayout;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeWidgetItem;
class TKXFilterCountValidator;
class TKXMApp;
class TKXMFileSelection;
class TKXMFilesGrid;
class TzelDirectoryTreeView;

// A field filter's combo: fills its list when it opens, by mouse or by keyboard.
class TKXMFilterCombo : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

    std::function<void()> OnDropDown;
};

// What changed in the browser.
enum class TKXMSelectionChange {
    Node,         // another tree node (or the same one chosen again)
    FilesClicked, // files chosen by hand in the file list, by a click or a key;
    FilesKeyed,   // recent mode is manual now
    RecentMode,   // a recent button: the newest files are chosen anew
    Filter,       // a field filter, the date window or the filter's field
};

// The tree's current node as the window loads it.
struct TKXMTreeNode
{
    bool Exists = false;
    QString Path;               // full path
    bool ProjectFile = false;   // ".seq" or ".mseq"
    bool HoldsProjects = false; // a folder with ".seq" files
    bool Single = true;         // not one of several selected nodes
};

class TKXMProjectBrowser : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TreePanelWidth = 260;
    static constexpr int FilesPanelHeight = 356;
    static constexpr int FilesPanelMinWidth = 190;
    static constexpr int FilesPanelMinHeight = 50;
    static constexpr int FilterPanelCount = 5;
    static constexpr int RecentButtonCount = 4;

    explicit TKXMProjectBrowser(QWidget *parent);
    ~TKXMProjectBrowser() override;

    // The menu of the fields a filter filters by (made with the window's menus); its
    // items follow the project.
    void SetFilterFieldMenu(QMenu *menu);
    // Binds the file list to the application's measurement index; Unbind lets go of
    // it before the application object goes.
    void Bind(TKXMApp &app);
    void Unbind();
    // The captions in the current language.
    void Translate();
    // The date window and the field filters are made when first shown; scripts reach
    // every control by name, so a start with a script makes them all at once.
    void MakeAllControls();

    // --- the tree ----------------------------------------------------------------------------
    // The tree's root := the SEQ folder of the settings.
    void InitTree();
    TzelDirectoryTreeView *Tree() const { return m_tree; }
    TKXMTreeNode CurrentNode() const;
    // The ".seq" children of the current node, without their extension.
    QStringList ProjectNamesOfNode() const;
    // The text of the current node ("Door.seq"); empty without one.
    QString NodeText() const;
    QString SelectedTreePath() const;
    // The node of a project as the tree knows it (relative to the root, "/" or "\"
    // between names, the extension optional); none when the tree has no such node.
    QTreeWidgetItem *FindTreeItem(const QString &path) const;
    // Makes `item` the tree's selection and tells of it, also when it was selected before.
    void SelectTreeItem(QTreeWidgetItem *item);
    // Selects the node of a project as the tree knows it; false when there is none.
    bool SelectTreePath(const QString &path);
    // The tree's menu acts on the node under the mouse, without choosing it: the
    // project shown stays shown. MenuNodeAt(pos) (viewport coordinates) takes the node
    // there, or the current node over empty space, until the menu has closed; the
    // menu's commands then work on MenuNodePath. Without a menu open it is the
    // current node.
    void MenuNodeAt(const QPoint &pos);
    void MenuClosed();
    QString MenuNodePath() const;
    // Whether the menu's node is a multi-part project (".mseq"), which the menu edits
    // and deletes.
    bool MenuNodeIsMultiPartProject() const;
    // Deletes the menu node's ".mseq" file (only one in the SEQ folder); the node goes
    // only when the file went. The shown project's own node going, the tree chooses
    // another one.
    void DeleteMenuNodeFile();
    // Reads the tree's nodes anew and keeps the node shown selected; false when it is
    // gone.
    bool RefreshNodes();
    // The tree and the file list after the node's project loaded (or did not).
    void NodeShown();

    // --- the files ---------------------------------------------------------------------------
    // Newest files selected automatically (the count); -1 manual.
    void SetRecentMode(int count);
    // The recent buttons' counts (0: all).
    void SetRecentCounts(const int (&counts)[RecentButtonCount]);
    // The index's newest files selected as the recent mode says; the anchor moves to
    // the index's current record.
    void SelectRecentFiles();
    // The selected files read; the list and the count follow.
    void LoadSelection();
    // After files were picked by hand: the list stays on the row picked.
    void FollowPickedRow();
    // No project: the list empty.
    void ShowNoFiles();
    // The count label: selected/loaded/total files of the index.
    void UpdateFileCount();
    void SizeFileColumns();
    TKXMFilesGrid *FilesGrid() const { return m_filesGrid; }

    // --- filters and the date window -----------------------------------------------------------
    void UpdateFilterPanels();
    // The filter inputs (combos, date pickers, days) into the index's filters, and
    // the filter applied.
    void ApplyFilterInputs();
    // The days (or shifts) of the date window, as the start parameters give them.
    void SetDaysText(int days);
    // The index's days (or shifts, by the date window's mode) and the most it takes.
    int CurrentFilterCount() const;
    int MaxFilterCount() const;

    // --- sizes -------------------------------------------------------------------------------------
    // The files panel's height as the user left it (User.ini keeps it); 0: none, the
    // panel takes its default share of the column.
    int FilesHeight() const { return m_filesHeight; }
    void SetFilesHeight(int height) { m_filesHeight = height; }
    // The height kept := the panel's height now.
    void KeepFilesHeight();
    // Shares the column out between the tree and the files panel.
    void ApplyFilesHeight();

signals:
    void SelectionChanged(TKXMSelectionChange change);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *CreateFilesPanel();
    void MakeDateWindow();
    // Filter panels 1 to `count`, those not made yet.
    void MakeFilterPanels(int count);
    void CreateFilterPanel(int index);
    // A part of the files panel made after the window: its controls where Tab finds
    // them, between those above and below it.
    void PutInTabOrder(QWidget &part);
    QWidget *CreateRecentPanel();
    void ConnectControls();
    void FilesGridCellClick(int column, Qt::KeyboardModifiers modifiers);
    void FilesGridKeyUp(int key, Qt::KeyboardModifiers modifiers);
    void PopupFilterClick(int itemIndex);
    void ComboFilterDropDown(int index);
    void FilterInputChanged();
    // Sizes within a filter panel or the date window's panels.
    void PnlFilterResize(QWidget *panel);

    TKXMApp *m_app = nullptr;
    std::unique_ptr<TKXMFileSelection> m_selection; // the file list's click and key rules
    bool m_updatingDateFilter = false;              // the date controls are filled from the index
    int m_filesHeight = 0;
    QSplitter *m_splitterFiles = nullptr;
    TzelDirectoryTreeView *m_tree = nullptr;
    QWidget *m_pnlFiles = nullptr;
    QBoxLayout *m_filesColumn = nullptr; // the files panel's column of panels
    QWidget *m_pnlRecent = nullptr;
    QWidget *m_pnlFilterDate = nullptr;
    QWidget *m_pnlFilterDays = nullptr;
    QLabel *m_lDateFilter = nullptr;
    QDateEdit *m_startDatePicker = nullptr;
    QDateEdit *m_endDatePicker = nullptr;
    QLineEdit *m_editFilterDays = nullptr;
    TKXFilterCountValidator *m_daysValidator = nullptr;
    QWidget *m_pnlFilter[FilterPanelCount] = {};
    QLabel *m_lFilterField[FilterPanelCount] = {};
    TKXMFilterCombo *m_comboFilter[FilterPanelCount] = {};
    QToolButton *m_recentBtn[RecentButtonCount] = {};
    QButtonGroup *m_recentGroup = nullptr;
    TKXMFilesGrid *m_filesGrid = nullptr;
    QLabel *m_lFileCount = nullptr;
    QMenu *m_popupFilterFields = nullptr;
    QString m_menuNodePath; // the node the tree's menu was opened over; empty: none
};
