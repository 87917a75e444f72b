#pragma once
// Two controls of the main window: the folder tree that the project tree is made
// of, and the paint box the pages and the scan chart are drawn on.
#include <QImage>
#include <QList>
#include <QIcon>
#include <QSet>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <memory>

// A set of state indexes (0..255): the kind of a file node.
using TNodeStates = QSet<int>;

// A folder tree below `Root`, read lazily: a node is (re)filled with SubLevels
// levels each time it is expanded, so the tree shows the folders as they are
// now. With ShowFiles the files matching FileMask are listed after the folders;
// project files get a state index (1 ".seq", 2 ".mseq") shown as their icon.
// Folders show a closed folder, an open one while they are expanded.
//
// A node is chosen with the left button or the keys only, and stays chosen until
// another one is: a click on empty space or with the right button (which opens
// the context menu over the node under the mouse) changes nothing.
class TzelDirectoryTreeView : public QTreeWidget
{
    Q_OBJECT

public:
    static constexpr int NoState = -1;
    static constexpr int SeqState = 1;
    static constexpr int MseqState = 2;

    explicit TzelDirectoryTreeView(QWidget *parent = nullptr);

    const QString &Root() const { return m_root; }
    // A new root becomes the working folder when it exists (a folder that cannot be
    // entered is logged, not raised: the tree is filled all the same) and the tree
    // is rebuilt, also for a folder that does not exist.
    void SetRoot(const QString &value);
    int SubLevels() const { return m_subLevels; }
    void SetSubLevels(int value) { m_subLevels = value; }
    // One or more masks separated by ";" ("*.seq;*.mseq"), letter case ignored.
    const QString &FileMask() const { return m_fileMask; }
    void SetFileMask(const QString &value) { m_fileMask = value; }
    bool ShowFiles() const { return m_showFiles; }
    void SetShowFiles(bool value) { m_showFiles = value; }
    // The pictures of the state indexes (index 0 unused); without any, nodes get
    // no state.
    const QList<QIcon> &StateImages() const { return m_stateImages; }
    void SetStateImages(const QList<QIcon> &images) { m_stateImages = images; }
    // The picture of folder nodes: a closed folder in its Off state, an open one in
    // its On state, which the tree shows while a node is expanded. Set before Root.
    void SetFolderImage(const QIcon &image) { m_folderImage = image; }
    const QIcon &FolderImage() const { return m_folderImage; }
    // The node under `pos` (viewport coordinates); none over empty space.
    QTreeWidgetItem *NodeAt(const QPoint &pos) const { return itemAt(pos); }

    // Refills the children of `AParentNode` with `ASubLevels` levels.
    void AddSubDirectories(QTreeWidgetItem *AParentNode, int ASubLevels);
    void Clear();
    // The first child whose text is exactly `ANodeText` (letter case counts).
    static QTreeWidgetItem *FindChildNode(const QTreeWidgetItem *AParentNode, const QString &ANodeText);
    // The node of a path, absolute under Root or relative to it, with "/" or "\"
    // as separators; each node on the way is expanded (and so read afresh). None
    // when a part is not found, also when a node without children is reached
    // before the last part, and for a path outside Root.
    QTreeWidgetItem *FindNode(const QString &APath);
    // The names of the children whose state is in `AStates`, in order, ";"-joined;
    // ChildNames gives them as a list (a name may hold ";").
    static QString GetChildNames(const QTreeWidgetItem *AParentNode, const TNodeStates &AStates);
    static QStringList ChildNames(const QTreeWidgetItem *AParentNode, const TNodeStates &AStates);
    // The node's path: the texts from the top node down, joined with "/".
    static QString GetFullPath(const QTreeWidgetItem *ANode);
    static bool NodeHasChildStates(const QTreeWidgetItem *AParentNode, const TNodeStates &AStates);
    static int StateIndex(const QTreeWidgetItem *ANode);
    void RefreshNodes();

protected:
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *event = nullptr) const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void CanExpand(QTreeWidgetItem *Node);
    void AddFolderNode(QTreeWidgetItem *parent, const QString &name, const QString &path, int subLevels);
    void AddFileNode(QTreeWidgetItem *parent, const QString &name);
    bool MatchesMask(const QString &name) const;
    bool HasListableEntries(const QString &path) const;

    QString m_root;
    int m_subLevels = 2;
    QString m_fileMask;
    bool m_showFiles = false;
    QList<QIcon> m_stateImages;
    QIcon m_folderImage;
};

// A focusable surface drawn entirely by its OnPaint handler. It keeps Tab, Backtab
// and the arrow keys for its own key handling, takes the focus on a mouse press,
// and repaints at most once per event loop pass: Invalidate() asks for a repaint
// through update(), never painting at once.
class TzelPaintBox : public QWidget
{
    Q_OBJECT

public:
    using TPaintEvent = std::function<void(TzelPaintBox *Sender, QPainter &Canvas)>;

    explicit TzelPaintBox(QWidget *parent = nullptr);
    ~TzelPaintBox() override;

    void SetOnPaint(TPaintEvent handler) { m_onPaint = std::move(handler); }
    // Asks for one repaint; several requests before the next paint give one.
    void Invalidate() { update(); }
    // The canvas: during painting the painter of the paint event; outside it a
    // measuring canvas with this control's resolution and font, which the page
    // renderer measures texts with.
    QPainter *Canvas();
    int PaintCount() const { return m_paintCount; }

    QSize sizeHint() const override { return QSize(105, 105); }

signals:
    // Every key pressed while the box has the focus, arrows and Tab included; a
    // handler accepts the event when it used the key.
    void KeyDown(QKeyEvent *event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    TPaintEvent m_onPaint;
    QPainter *m_painting = nullptr;
    QImage m_measureImage;
    std::unique_ptr<QPainter> m_measurePainter;
    int m_paintCount = 0;
};
