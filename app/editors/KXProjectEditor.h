#pragma once
// The project editor: composes a project file (".mseq") from the SEQ files of a folder,
// or edits one. The "Project" page chooses the folder, files and companion files; the
// "Characteristics" page shows the table as a tree (project, SEQ file, group, point)
// and a grid of the selected node's characteristics, with the picture of the current
// row. The data and the commands live in TKXProjectDoc; this window shows them.
#include "app/model/KXProjectEditorDoc.h"
#include "app/model/KXSettings.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QPixmap>
#include <QTreeWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTableView;
class QToolButton;
class QPushButton;
class TzelButtonGroup;

// The rows a tree node shows, as grid rows; the visible columns in field order.
class TKXCharsModel : public QAbstractTableModel
{
public:
    explicit TKXCharsModel(TKXProjectDoc &doc, QObject *parent = nullptr);
    void SetView(const TKXCharFilter &filter);
    const TKXCharFilter &Filter() const { return m_filter; }
    void Refresh();
    void SetServiceMode(bool on);
    int RowIdAt(int row) const;
    int RowOf(int rowId) const;
    TKXCharField FieldOfColumn(int column) const { return m_columns[column]; }
    int ColumnOf(TKXCharField field) const { return int(m_columns.indexOf(field)); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    std::function<void()> OnEdited;

private:
    TKXProjectDoc &m_doc;
    TKXCharFilter m_filter;
    std::vector<int> m_rowIds;
    QList<TKXCharField> m_columns;
};

// The tree widget; drops of its own nodes are handed to the form.
class TKXCharTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QTreeWidgetItem *dragged, QTreeWidgetItem *target)> OnDropNode;

protected:
    void dropEvent(QDropEvent *event) override;
};

class TKXProjectEditorForm : public QDialog
{
    Q_OBJECT
public:
    TKXProjectEditorForm(const TKXSettings &settings, QWidget *parent = nullptr);
    ~TKXProjectEditorForm() override;

    // Prepares the form for Path (a folder, a ".seq" or a ".mseq" file). Throws EKXError
    // when the files cannot be read.
    void Open(const QString &path);

    TKXProjectDoc &Doc() { return m_doc; }
    TKXCharTreeWidget *CharTree() const { return m_tree; }
    QTableView *CharsGrid() const { return m_grid; }
    TKXCharsModel *CharsModel() const { return m_model; }
    QListWidget *FilesList() const { return m_filesList; }
    QLineEdit *EditProject() const { return m_editProject; }
    QLineEdit *EditFileFilter() const { return m_editFileFilter; }
    QComboBox *ComboFormat() const { return m_comboFormat; }
    QPushButton *OKBtn() const { return m_okBtn; }
    QLabel *AmbiguousLink() const { return m_ambiguousLink; }
    QLabel *ImageCaption() const { return m_imageCaption; }

    // Commands, as the buttons run them.
    void BuildTree();
    void SelectNode(QTreeWidgetItem *node);
    void CharUpBtnClick() { MoveCurrent(false); }
    void CharDownBtnClick() { MoveCurrent(true); }
    void DeleteCharBtnClick();
    void DeleteTreeNodeCharsBtnClick();
    void AddCharBtnClick();
    void UpdateSpecsBtnClick();
    void UndoBtnClick();
    void BmpBtnClick();
    void MergeCharsClick();
    void ClearSeqNamesClick();
    void ClearGroupNamesClick();
    // A click on the picture at a position of the picture pane, in point-position mode.
    void ImageClick(const QPoint &pos);
    void SetBulletMode(bool on);
    void DropNode(QTreeWidgetItem *dragged, QTreeWidgetItem *target);
    void RenameNode(QTreeWidgetItem *node, const QString &newName);
    void OKBtnClick();
    void ShowCharImage();

    // The node for a path of captions ("root\seq\group\"); nullptr when there is none.
    QTreeWidgetItem *FindNodeByPath(const QString &path) const;
    static QString GetNodePath(const QTreeWidgetItem *node);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void SetupGrid(); // cell drawing and column widths
    void SizeGridColumns();
    void TranslateForm();
    void ReadUserIni();
    void WriteUserIni();
    void LoadCheckedFiles();
    void SyncFromDoc();
    void AfterChange(); // rebuilds the tree and refreshes the view after a command
    TKXTreeNodeRef NodeRef(const QTreeWidgetItem *node) const;
    void CharTreeChange();
    void MoveCurrent(bool down);
    int CurrentRowId() const;
    // The row current in `column` (-1: the column current now).
    void SelectRowId(int rowId, int column = -1);
    void UpdateAmbiguousPanel();
    void UpdateButtons();
    // Runs a command; a failure goes to the error dialog and the editor stays open.
    void Guarded(const std::function<void()> &command);
    QRect PictureRect() const;
    // Runs a reading of the document with the progress dialog showing its bars.
    bool WithProgress(const std::function<bool()> &run);
    void SetCheckedFiles(const QStringList &files);

    TKXSettings m_settings;
    TKXProjectDoc m_doc;
    QStringList m_loadedFiles; // the files the table was last built from
    bool m_loading = false;
    bool m_bulletMode = false;
    bool m_serviceMode = false;
    QString m_recentImage;
    QPixmap m_picture;

    TzelButtonGroup *m_btnGroup = nullptr;
    QStackedWidget *m_pages = nullptr;
    QLineEdit *m_editSeqDir = nullptr;
    QToolButton *m_btnSeqDir = nullptr;
    QListWidget *m_filesList = nullptr;
    QComboBox *m_comboFormat = nullptr;
    QComboBox *m_comboPickList = nullptr;
    QLineEdit *m_editFileFilter = nullptr;
    QComboBox *m_comboKXMFile = nullptr;
    QLineEdit *m_editProject = nullptr;
    QList<QLabel *> m_labels;
    TKXCharTreeWidget *m_tree = nullptr;
    QTableView *m_grid = nullptr;
    TKXCharsModel *m_model = nullptr;
    QToolButton *m_addCharBtn = nullptr;
    QToolButton *m_deleteNodeBtn = nullptr;
    QToolButton *m_charUpBtn = nullptr;
    QToolButton *m_charDownBtn = nullptr;
    QToolButton *m_deleteCharBtn = nullptr;
    QToolButton *m_updateSpecsBtn = nullptr;
    QToolButton *m_undoBtn = nullptr;
    QToolButton *m_bmpBtn = nullptr;
    QToolButton *m_bulletBtn = nullptr;
    QLabel *m_ambiguousLink = nullptr;
    QLabel *m_image = nullptr;
    QLabel *m_imageCaption = nullptr;
    QLabel *m_point = nullptr;
    QPushButton *m_okBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
};

// The progress dialog's bars (ShowProgress …) for the document's readings.
TKXEditorProgress ProgressDialogBars();

// Runs the editor modally for a folder, a ".seq" or a ".mseq" file; true when the user
// saved. Throws EKXError when the files cannot be read at opening.
bool RunProjectEditor(const QString &path, const TKXSettings &settings, QWidget *parent = nullptr);
