#include "app/controls/ZelControls.h"

#include "core/common/KXLibFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcControls, "kx.controls")

constexpr QDir::SortFlags NameOrder = QDir::Name | QDir::IgnoreCase;

// Folders listed below a node: no "." and "..", no hidden ones. Sorted, because
// the file system's own order is arbitrary here.
QStringList SubFolders(const QString &path)
{
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, NameOrder);
}

QStringList Files(const QString &path) { return QDir(path).entryList(QDir::Files, NameOrder); }

} // namespace

// --- directory tree view ---------------------------------------------------------------

TzelDirectoryTreeView::TzelDirectoryTreeView(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("zelDirectoryTreeView"));
    setHeaderHidden(true);
    setColumnCount(1);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemExpanded, this, &TzelDirectoryTreeView::CanExpand);
}

QItemSelectionModel::SelectionFlags TzelDirectoryTreeView::selectionCommand(const QModelIndex &index,
                                                                            const QEvent *event) const
{
    // Empty space and the right button choose nothing, and a chosen node is never
    // unchosen (Ctrl+click): what the tree shows as chosen is the project shown.
    if (!index.isValid())
        return QItemSelectionModel::NoUpdate;
    if (event && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
        && static_cast<const QMouseEvent *>(event)->button() != Qt::LeftButton)
        return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags flags = QTreeWidget::selectionCommand(index, event);
    return flags.testFlag(QItemSelectionModel::Deselect) ? QItemSelectionModel::NoUpdate : flags;
}

void TzelDirectoryTreeView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button chooses a node (the view would make the node under any
    // button the current one); the context menu comes all the same.
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TzelDirectoryTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void TzelDirectoryTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TzelDirectoryTreeView::SetRoot(const QString &value)
{
    if (value == m_root)
        return;
    m_root = value;
    // The working folder follows the root so that relative names resolve under it;
    // a folder that cannot be entered must not stop the tree (nor the start).
    if (KXLib::PathExists(m_root) && !QDir::setCurrent(m_root))
        qCWarning(lcControls).noquote() << "cannot enter the folder" << m_root;
    RefreshNodes();
}

void TzelDirectoryTreeView::Clear() { clear(); }

void TzelDirectoryTreeView::RefreshNodes()
{
    Clear();
    if (m_root.isEmpty())
        return;
    auto *top = new QTreeWidgetItem(this, QStringList{m_root});
    top->setIcon(0, m_folderImage);
    AddSubDirectories(top, m_subLevels);
}

void TzelDirectoryTreeView::CanExpand(QTreeWidgetItem *Node) { AddSubDirectories(Node, m_subLevels); }

void TzelDirectoryTreeView::AddSubDirectories(QTreeWidgetItem *AParentNode, int ASubLevels)
{
    if (ASubLevels < 1 || !AParentNode)
        return;
    // The children are made anew. When the selected node is among them, it is
    // selected again by its path without signals: the selection has not changed
    // for the user, and listeners must not reload what they show.
    QTreeWidgetItem *selected = currentItem();
    bool selectedBelow = false;
    for (const QTreeWidgetItem *up = selected ? selected->parent() : nullptr; up; up = up->parent())
        selectedBelow = selectedBelow || up == AParentNode;
    const QString selectedPath = selectedBelow ? GetFullPath(selected) : QString();

    {
        const QSignalBlocker blocker(this);
        const QSignalBlocker selectionBlocker(selectionModel());
        qDeleteAll(AParentNode->takeChildren());
    }
    const QString path = GetFullPath(AParentNode);
    for (const QString &name : SubFolders(path))
        AddFolderNode(AParentNode, name, KXLib::AddBackSlash(path) + name, ASubLevels - 1);
    if (m_showFiles) {
        for (const QString &name : Files(path))
            if (MatchesMask(name))
                AddFileNode(AParentNode, name);
    }
    AParentNode->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);

    if (selectedBelow) {
        const QSignalBlocker blocker(this);
        const QSignalBlocker selectionBlocker(selectionModel());
        const QString rest = selectedPath.mid(GetFullPath(AParentNode).size());
        QTreeWidgetItem *node = AParentNode;
        for (const QString &part : rest.split(u'/', Qt::SkipEmptyParts)) {
            QTreeWidgetItem *child = node ? FindChildNode(node, part) : nullptr;
            node = child;
        }
        if (node && node != AParentNode)
            setCurrentItem(node);
    }
}

void TzelDirectoryTreeView::AddFolderNode(QTreeWidgetItem *parent, const QString &name, const QString &path,
                                          int subLevels)
{
    auto *node = new QTreeWidgetItem(parent, QStringList{name});
    node->setData(0, Qt::UserRole, NoState);
    node->setIcon(0, m_folderImage);
    if (m_subLevels > 1 && subLevels >= 1) {
        AddSubDirectories(node, subLevels);
    } else {
        // Not read yet: it offers expanding when there is something to list.
        node->setChildIndicatorPolicy(HasListableEntries(path) ? QTreeWidgetItem::ShowIndicator
                                                               : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
}

void TzelDirectoryTreeView::AddFileNode(QTreeWidgetItem *parent, const QString &name)
{
    auto *node = new QTreeWidgetItem(parent, QStringList{name});
    int state = NoState;
    if (!m_stateImages.isEmpty()) {
        const QString lower = name.toLower();
        if (lower.endsWith(QLatin1String(".seq")))
            state = SeqState;
        else if (lower.endsWith(QLatin1String(".mseq")))
            state = MseqState;
    }
    node->setData(0, Qt::UserRole, state);
    if (state >= 0 && state < m_stateImages.size())
        node->setIcon(0, m_stateImages[state]);
}

bool TzelDirectoryTreeView::MatchesMask(const QString &name) const
{
    const QStringList masks = m_fileMask.split(u';', Qt::SkipEmptyParts);
    for (const QString &mask : masks)
        if (KXLib::MatchesFileMask(name, mask.trimmed()))
            return true;
    return false;
}

bool TzelDirectoryTreeView::HasListableEntries(const QString &path) const
{
    if (!SubFolders(path).isEmpty())
        return true;
    if (!m_showFiles)
        return false;
    const QStringList files = Files(path);
    return std::any_of(files.begin(), files.end(), [this](const QString &name) { return MatchesMask(name); });
}

QTreeWidgetItem *TzelDirectoryTreeView::FindChildNode(const QTreeWidgetItem *AParentNode, const QString &ANodeText)
{
    if (!AParentNode)
        return nullptr;
    for (int i = 0; i < AParentNode->childCount(); ++i)
        if (AParentNode->child(i)->text(0) == ANodeText)
            return AParentNode->child(i);
    return nullptr;
}

QTreeWidgetItem *TzelDirectoryTreeView::FindNode(const QString &APath)
{
    if (topLevelItemCount() == 0)
        return nullptr;
    QString path = APath;
    path.replace(u'\\', u'/');
    // The root is taken off only as a whole folder: "/data/SEQ2/x" is not under
    // the root "/data/SEQ".
    QString root = QString(m_root).replace(u'\\', u'/');
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    if (!root.isEmpty()) {
        if (path == root)
            path.clear();
        else if (path.startsWith(KXLib::AddBackSlash(root)))
            path = path.mid(KXLib::AddBackSlash(root).size());
    }
    if (path.startsWith(u'/'))
        path.remove(0, 1);

    QTreeWidgetItem *node = topLevelItem(0);
    expandItem(node);
    if (path.isEmpty())
        return node;
    for (const QString &part : path.split(u'/')) {
        // Parts left over below a node without children name nothing that exists.
        if (node->childCount() == 0)
            return nullptr;
        node = FindChildNode(node, part);
        if (!node)
            return nullptr;
        expandItem(node);
    }
    return node;
}

QStringList TzelDirectoryTreeView::ChildNames(const QTreeWidgetItem *AParentNode, const TNodeStates &AStates)
{
    QStringList names;
    if (!AParentNode)
        return names;
    for (int i = 0; i < AParentNode->childCount(); ++i)
        if (AStates.contains(StateIndex(AParentNode->child(i))))
            names << AParentNode->child(i)->text(0);
    return names;
}

QString TzelDirectoryTreeView::GetChildNames(const QTreeWidgetItem *AParentNode, const TNodeStates &AStates)
{
    return ChildNames(AParentNode, AStates).join(u';');
}

QString TzelDirectoryTreeView::GetFullPath(const QTreeWidgetItem *ANode)
{
    if (!ANode)
        return QString();
    QString path = ANode->text(0);
    for (const QTreeWidgetItem *up = ANode->parent(); up; up = up->parent())
        path = KXLib::AddBackSlash(up->text(0)) + path;
    return path;
}

bool TzelDirectoryTreeView::NodeHasChildStates(const QTreeWidgetItem *AParentNode, const TNodeStates &AStates)
{
    return !ChildNames(AParentNode, AStates).isEmpty();
}

int TzelDirectoryTreeView::StateIndex(const QTreeWidgetItem *ANode)
{
    if (!ANode)
        return NoState;
    const QVariant state = ANode->data(0, Qt::UserRole);
    return state.isValid() ? state.toInt() : NoState;
}

// --- paint box -----------------------------------------------------------------------------

TzelPaintBox::TzelPaintBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("zelPaintBox"));
    setFocusPolicy(Qt::StrongFocus);
    // The handler draws every pixel: no background fill before it, and the
    // widget's backing store keeps the frame steady while it draws.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(105, 105);
}

TzelPaintBox::~TzelPaintBox() = default;

QPainter *TzelPaintBox::Canvas()
{
    if (m_painting)
        return m_painting;
    if (!m_measurePainter || m_measureImage.logicalDpiX() != logicalDpiX()) {
        m_measurePainter.reset();
        m_measureImage = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(logicalDpiX() / 0.0254);
        m_measureImage.setDotsPerMeterX(dotsPerMeter);
        m_measureImage.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
        m_measurePainter = std::make_unique<QPainter>(&m_measureImage);
    }
    m_measurePainter->setFont(font());
    return m_measurePainter.get();
}

void TzelPaintBox::paintEvent(QPaintEvent *)
{
    ++m_paintCount;
    QPainter painter(this);
    painter.setFont(font());
    painter.setBrush(palette().color(backgroundRole()));
    m_painting = &painter;
    const auto done = qScopeGuard([this] { m_painting = nullptr; });
    if (m_onPaint)
        m_onPaint(this, painter);
}

void TzelPaintBox::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
    emit KeyDown(event);
}

void TzelPaintBox::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    if (focusPolicy() & Qt::ClickFocus)
        setFocus(Qt::MouseFocusReason);
}

bool TzelPaintBox::event(QEvent *event)
{
    // Tab and Backtab are keys of this control, not a move to the next control.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            key->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

bool TzelPaintBox::focusNextPrevChild(bool) { return false; }
