// The characteristics page of the project editor: the grid model, the tree, the cell
// drawing and the picture pane.
#include "app/editors/KXProjectEditor.h"

#include "core/common/KXPicture.h"
#include "core/common/ZelLang.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QTableView>
#include <QToolButton>

namespace {

// One column of the normal grid view; SizeGridColumns turns Width into pixels.
struct TColumnSpec
{
    TKXCharField Field;
    int Width; // in characters
};
// The columns of the normal view, in display order. Service mode shows every field instead, in
// field order.
const TColumnSpec kVisibleColumns[] = {{cfCharID, 5},     {cfProject, 18},   {cfShortDesc, 15}, {cfSeqName, 18},
                                       {cfGroupName, 15}, {cfPointName, 15}, {cfLabel, 15},     {cfFeature, 10},
                                       {cfID, 15},        {cfBmpCol, 1},     {cfAmbiguous, 3},  {cfReadState, 10}};

// Colours are kept with blue in the high byte, as the stations store them.
QColor StoredColour(unsigned c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Draws a filled triangle centred in r, with a as half its height and half its base, and a mark in
// textColour. With a = 6 the apex is 6 pixels above the centre and the base 6 below; the bar runs
// from 3 above the centre to 1 below, the dot from 3 to 5 below.
void DrawAlertSign(QPainter &p, const QRect &r, int a, const QColor &textColour)
{
    const QPoint c = r.center();
    QPainterPath tri;
    tri.moveTo(c.x(), c.y() - a);
    tri.lineTo(c.x() + a, c.y() + a);
    tri.lineTo(c.x() - a, c.y() + a);
    tri.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(StoredColour(0x2311E8));
    p.setBrush(StoredColour(0x2311E8));
    p.drawPath(tri);
    p.setPen(textColour);
    p.drawLine(c.x(), c.y() - a / 2, c.x(), c.y() + a / 4);
    p.drawLine(c.x(), c.y() + a / 4 + 2, c.x(), c.y() + a / 4 + 4);
    p.restore();
}

// Draws the three marker columns from the raw cell value (Qt::UserRole), because the display text
// of those columns is blank or a single letter.
class TCharsDelegate : public QStyledItemDelegate
{
public:
    TCharsDelegate(TKXCharsModel *model, QObject *parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TKXCharField field = m_model->FieldOfColumn(index.column());
        const QString value = index.data(Qt::UserRole).toString();
        if (field == cfBmpCol) {
            QStyledItemDelegate::paint(p, option, index);
            // A filled circle, 10 pixels across, marks a row whose picture position column holds a
            // value.
            if (!value.isEmpty()) {
                const QPoint c = option.rect.center();
                p->save();
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(StoredColour(0x808080));
                p->setBrush(StoredColour(0xFFFF00));
                p->drawEllipse(QRect(c.x() - 5, c.y() - 5, 10, 10));
                p->restore();
            }
        } else if (field == cfAmbiguous) {
            QStyledItemDelegate::paint(p, option, index);
            if (value.toInt() > 0)
                DrawAlertSign(*p, option.rect, 6, option.palette.color(QPalette::Text));
        } else if (field == cfReadState) {
            QStyledItemDelegate::paint(p, option, index);
            // A square as tall as the inset cell, centred across it. For a cell 20 pixels high the
            // square is 16 by 16; a tick is drawn inside only when the value is exactly "1".
            QRect r = option.rect.adjusted(2, 2, -2, -2).translated(2, -1);
            const QPoint c = r.center();
            r = QRect(c.x() - r.height() / 2, r.top(), r.height(), r.height());
            p->save();
            p->setPen(QPen(Qt::white, 2));
            p->drawRect(r);
            if (value == QLatin1String("1")) {
                p->drawPolyline(QPolygon({QPoint(r.left() + 4, r.center().y()), QPoint(r.center().x(), r.bottom() - 4),
                                          QPoint(r.right() - 4, r.top() + 4)}));
            }
            p->restore();
        } else {
            QStyledItemDelegate::paint(p, option, index);
        }
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // A characteristic without a label would be left out when the project is read
        // again: the label's editor takes no empty text and says why while it is empty.
        if (auto *edit = qobject_cast<QLineEdit *>(editor); edit && m_model->FieldOfColumn(index.column()) == cfLabel) {
            edit->setValidator(new TNonEmptyValidator(edit));
            edit->setPlaceholderText(ZelLang::LangText(ZelLang::txtLabelRequired));
        }
        return editor;
    }

private:
    // Empty text can be typed on the way, but is never taken.
    class TNonEmptyValidator : public QValidator
    {
    public:
        using QValidator::QValidator;
        State validate(QString &input, int &) const override
        {
            // Intermediate lets the user keep typing while the text is blank, yet the line editor
            // does not report it as acceptable input.
            return input.trimmed().isEmpty() ? Intermediate : Acceptable;
        }
    };

    TKXCharsModel *m_model;
};

} // namespace

// --- grid model ----------------------------------------------------------------------------

TKXCharsModel::TKXCharsModel(TKXProjectDoc &doc, QObject *parent) : QAbstractTableModel(parent), m_doc(doc)
{
    // The grid starts in the normal view; SetServiceMode switches the column list.
    for (const TColumnSpec &c : kVisibleColumns)
        m_columns << c.Field;
}

void TKXCharsModel::SetView(const TKXCharFilter &filter)
{
    m_filter = filter;
    Refresh();
}

void TKXCharsModel::Refresh()
{
    // A model reset is needed because the whole row set can change with the filter; the view drops
    // its current cell and selection.
    beginResetModel();
    m_rowIds = m_doc.Table.View(m_filter);
    endResetModel();
}

void TKXCharsModel::SetServiceMode(bool on)
{
    // The column list changes size, so the model is reset instead of only having its headers
    // changed.
    beginResetModel();
    m_columns.clear();
    if (on) {
        for (int f = 0; f < CharFieldCount; ++f)
            m_columns << TKXCharField(f);
    } else {
        for (const TColumnSpec &c : kVisibleColumns)
            m_columns << c.Field;
    }
    endResetModel();
}

// Returns 0 for a position outside the view, for example -1 when the grid has no current cell.
int TKXCharsModel::RowIdAt(int row) const { return row >= 0 && row < int(m_rowIds.size()) ? m_rowIds[row] : 0; }

// A linear search of the view; -1 when the row is not in the view, and SelectRowId then leaves the
// current cell alone.
int TKXCharsModel::RowOf(int rowId) const
{
    const auto it = std::find(m_rowIds.begin(), m_rowIds.end(), rowId);
    return it == m_rowIds.end() ? -1 : int(it - m_rowIds.begin());
}

// A flat table: a valid parent has no rows or columns.
int TKXCharsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rowIds.size()); }

int TKXCharsModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant TKXCharsModel::data(const QModelIndex &index, int role) const
{
    // Each call looks the row up in the document by id, so edits made through the document show at
    // the next repaint without a model reset.
    const int pos = m_doc.Table.IndexOf(RowIdAt(index.row()));
    if (pos < 0)
        return {};
    const TKXCharRow &row = m_doc.Table.Rows()[pos];
    const TKXCharField field = m_columns[index.column()];
    const QString value = row.Value(field);
    switch (role) {
    // The raw value, for the delegate's drawing and for its own checks.
    case Qt::UserRole: return value;
    case Qt::DisplayRole:
        // The marker columns carry no text, since the delegate draws them. An empty SEQ or group
        // name shows as "*", as the tree shows it.
        if (field == cfBmpCol || field == cfAmbiguous)
            return QString();
        if (field == cfReadState)
            return row.ReadState != 0 ? QStringLiteral("X") : QString();
        if ((field == cfSeqName || field == cfGroupName) && value.isEmpty())
            return QStringLiteral("*");
        return value;
    case Qt::EditRole: return value;
    default: return {};
    }
}

QVariant TKXCharsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Words of the user's language; the service view's further fields keep their
    // names in the file.
    using namespace ZelLang;
    switch (m_columns[section]) {
    case cfCharID: return LangText(txtOrderNo);
    case cfProject: return LangText(txtKXProject);
    case cfShortDesc: return LangText(txtProjectShortDesc);
    case cfSeqName: return LangText(txtKXSEQName);
    case cfGroupName: return LangText(txtKXGroup);
    case cfPointName: return LangText(txtMeasPoint);
    case cfLabel: return LangText(txtKXLabel);
    case cfFeature: return LangText(txtKXFeature);
    case cfID: return LangText(txtKXID);
    case cfBmpCol: return LangText(txtImage);
    case cfAmbiguous: return QStringLiteral("!");
    case cfReadState: return LangText(txtChange);
    default: return KXProjectEditor::CharFieldName(m_columns[section]);
    }
}

Qt::ItemFlags TKXCharsModel::flags(const QModelIndex &index) const
{
    const TKXCharField field = m_columns[index.column()];
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // The order number and the three marker columns are never edited in the grid; every other
    // field, service fields included, is.
    if (field != cfBmpCol && field != cfAmbiguous && field != cfReadState && field != cfCharID)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TKXCharsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // When the document refuses the value, false is returned and the view keeps the old one;
    // OnEdited runs only after a change is accepted.
    if (!m_doc.SetCell(RowIdAt(index.row()), m_columns[index.column()], value.toString()))
        return false;
    if (OnEdited)
        OnEdited();
    return true;
}

// --- tree ----------------------------------------------------------------------------------

void TKXCharTreeWidget::dropEvent(QDropEvent *event)
{
    // Only nodes of this tree are moved, and only by the form's rules; the widget itself
    // never rearranges items.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The dragged node is taken to be the tree's current item.
    QTreeWidgetItem *dragged = currentItem();
    // The drop is accepted with no action, so the widget's own handling does not rearrange or
    // remove items; any move is done by OnDropNode.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (event->source() == this && dragged && target && OnDropNode)
        OnDropNode(dragged, target);
}

// Counts ancestors: the project root is 0, a SEQ file 1, a group 2, a point 3.
static int NodeLevel(const QTreeWidgetItem *node)
{
    int level = 0;
    for (const QTreeWidgetItem *p = node ? node->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

TKXTreeNodeRef TKXProjectEditorForm::NodeRef(const QTreeWidgetItem *node) const
{
    TKXTreeNodeRef ref;
    if (!node)
        return ref;
    ref.Level = NodeLevel(node);
    QStringList names;
    // The names come from Qt::UserRole, so an empty name stays empty instead of "*". The root is
    // left out, so names[0] is the SEQ file name.
    for (const QTreeWidgetItem *n = node; n && n->parent(); n = n->parent())
        names.prepend(n->data(0, Qt::UserRole).toString());
    if (names.size() > 0)
        ref.SeqName = names[0];
    if (names.size() > 1)
        ref.GroupName = names[1];
    if (names.size() > 2)
        ref.PointName = names[2];
    return ref;
}

void TKXProjectEditorForm::BuildTree()
{
    // The old flag is restored at the end rather than cleared, so a rebuild inside another loading
    // step, such as UpdateSpecsBtnClick, leaves that step's flag set.
    const bool wasLoading = m_loading;
    m_loading = true;
    const TKXTreeNodeRef selected = NodeRef(m_tree->currentItem());
    const int currentRow = CurrentRowId();
    // Signals stay blocked while items are cleared and added; CharTreeChange is called once
    // explicitly at the end instead.
    QSignalBlocker block(m_tree);
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {m_doc.ProjectName});
    const auto child = [](QTreeWidgetItem *parent, const QString &name, bool starForEmpty, bool editable) {
        // Empty SEQ and group names get the caption "*"; the real name goes into Qt::UserRole.
        // Only group nodes are editable, so only groups can be renamed.
        auto *n = new QTreeWidgetItem(parent, {starForEmpty && name.isEmpty() ? QStringLiteral("*") : name});
        n->setData(0, Qt::UserRole, name);
        if (editable)
            n->setFlags(n->flags() | Qt::ItemIsEditable);
        return n;
    };
    QTreeWidgetItem *seqNode = nullptr, *groupNode = nullptr;
    const TKXCharRow *prev = nullptr; // none yet: the first row opens every level
    QTreeWidgetItem *reselect = nullptr;
    // Nodes are opened by comparing each row with the one before in table order. Rows (A,g1,p1),
    // (A,g1,p2), (A,g2,p1), (B,g1,p1) give SEQ node A with group g1 holding p1 and p2 and group g2
    // holding p1, then SEQ node B.
    for (const TKXCharRow &row : m_doc.Table.Rows()) {
        QTreeWidgetItem *pointNode = nullptr;
        if (!prev || row[cfSeqName] != (*prev)[cfSeqName]) {
            seqNode = child(root, row[cfSeqName], true, false);
            groupNode = child(seqNode, row[cfGroupName], true, true);
            pointNode = child(groupNode, row[cfPointName], false, false);
        } else if (row[cfGroupName] != (*prev)[cfGroupName]) {
            groupNode = child(seqNode, row[cfGroupName], true, true);
            pointNode = child(groupNode, row[cfPointName], false, false);
        } else if (row[cfPointName] != (*prev)[cfPointName]) {
            pointNode = child(groupNode, row[cfPointName], false, false);
        }
        // The first row whose names match the old node at its level picks the node to reselect.
        // When the row opened no point node, it belongs to the point just opened, which is the
        // group's last child.
        if (!reselect && selected.Level > 0) {
            const TKXTreeNodeRef here{3, row[cfSeqName], row[cfGroupName], row[cfPointName]};
            if (here.SeqName == selected.SeqName && (selected.Level < 2 || here.GroupName == selected.GroupName)
                && (selected.Level < 3 || here.PointName == selected.PointName)) {
                reselect = selected.Level == 1 ? seqNode
                           : selected.Level == 2
                               ? groupNode
                               : (pointNode ? pointNode : groupNode->child(groupNode->childCount() - 1));
            }
        }
        prev = &row;
    }
    root->setExpanded(true);
    // When the old node is gone or was the root, the root becomes current.
    m_tree->setCurrentItem(reselect ? reselect : root);
    m_loading = wasLoading;
    CharTreeChange();
    // CharTreeChange moved the grid to the first row; the row current before the rebuild is
    // restored if it is still in the view.
    SelectRowId(currentRow);
    // An empty table cannot be saved.
    m_okBtn->setEnabled(!m_doc.Table.IsEmpty());
}

void TKXProjectEditorForm::CharTreeChange()
{
    const TKXTreeNodeRef ref = NodeRef(m_tree->currentItem());
    m_model->SetView(ref.Filter());
    m_deleteNodeBtn->setEnabled(m_tree->currentItem() && ref.Level > 0);
    m_bmpBtn->setEnabled(true);
    // Point positions can be set only for a point node with rows, the same level ImageClick
    // requires.
    m_bulletBtn->setEnabled(m_model->rowCount() > 0 && ref.Level == 3);
    UpdateAmbiguousPanel();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(0, 0));
    UpdateButtons();
    // While loading, pictures are not read; the caller shows them afterwards.
    if (!m_loading)
        ShowCharImage();
}

void TKXProjectEditorForm::SelectNode(QTreeWidgetItem *node) { m_tree->setCurrentItem(node); }

QTreeWidgetItem *TKXProjectEditorForm::FindNodeByPath(const QString &path) const
{
    // Reverses GetNodePath by matching captions: "Proj\A\g1\" gives Proj, A and g1 after the
    // trailing empty part is dropped. At least the root and one child are needed, and among equal
    // captions the first match is taken.
    QStringList parts = path.split(u'\\');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    if (parts.size() < 2)
        return nullptr;
    QTreeWidgetItem *node = nullptr;
    for (int i = 0; i < m_tree->topLevelItemCount() && !node; ++i)
        if (m_tree->topLevelItem(i)->text(0) == parts[0])
            node = m_tree->topLevelItem(i);
    for (int k = 1; node && k < parts.size(); ++k) {
        QTreeWidgetItem *next = nullptr;
        for (int i = 0; i < node->childCount() && !next; ++i)
            if (node->child(i)->text(0) == parts[k])
                next = node->child(i);
        node = next;
    }
    return node;
}

QString TKXProjectEditorForm::GetNodePath(const QTreeWidgetItem *node)
{
    QString path;
    // Each caption, the root's included, is followed by a backslash, so a SEQ node gives
    // "Proj\A\".
    for (; node; node = node->parent())
        path.prepend(node->text(0) + u'\\');
    return path;
}

int TKXProjectEditorForm::CurrentRowId() const { return m_model->RowIdAt(m_grid->currentIndex().row()); }

void TKXProjectEditorForm::SelectRowId(int rowId, int column)
{
    const int row = m_model->RowOf(rowId);
    // A column of -1 means the current column, or 0 when no cell is current. The column is then
    // limited to the last column, for a column count that has shrunk.
    if (column < 0)
        column = std::max(0, m_grid->currentIndex().column());
    if (row >= 0)
        m_grid->setCurrentIndex(m_model->index(row, std::min(column, m_model->columnCount() - 1)));
}

void TKXProjectEditorForm::UpdateAmbiguousPanel()
{
    bool any = false;
    // The link is shown when any row of the current view has an ambiguity count above 0.
    for (int r = 0; r < m_model->rowCount() && !any; ++r)
        any = m_doc.Table.Rows()[m_doc.Table.IndexOf(m_model->RowIdAt(r))].Ambiguous > 0;
    m_ambiguousLink->setVisible(any);
}

void TKXProjectEditorForm::UpdateButtons()
{
    // With no current cell the row is -1, and both move buttons are disabled.
    const int row = m_grid->currentIndex().row();
    m_charUpBtn->setEnabled(row > 0);
    m_charDownBtn->setEnabled(row >= 0 && row < m_model->rowCount() - 1);
    m_undoBtn->setEnabled(m_doc.Table.CanUndo());
}

// --- picture pane --------------------------------------------------------------------------

QRect TKXProjectEditorForm::PictureRect() const
{
    // Fits the picture into the pane keeping its aspect ratio, centred on the other axis, in the
    // coordinates of the pane's parent. A 400×300 pane with an 800×400 picture: 0.5 < 0.75, so
    // scale = 0.5 and offY = (300 − 200) / 2 = 50, which gives a 400×200 rectangle 50 pixels down.
    if (m_picture.isNull() || m_picture.width() <= 0)
        return {};
    const double iw = m_image->width(), ih = m_image->height();
    const double pw = m_picture.width(), ph = m_picture.height();
    double scale;
    int offX = 0, offY = 0;
    if (ph / pw >= ih / iw) {
        scale = ih / ph;
        offX = int(iw - pw * scale) / 2;
    } else {
        scale = iw / pw;
        offY = int(ih - ph * scale) / 2;
    }
    return QRect(m_image->x() + offX, m_image->y() + offY, int(pw * scale), int(ph * scale));
}

void TKXProjectEditorForm::ShowCharImage()
{
    // The label is stretched to its parent first, so PictureRect uses the pane's present size.
    m_image->setGeometry(m_image->parentWidget()->rect());
    const int pos = m_doc.Table.IndexOf(CurrentRowId());
    const TKXCharRow *row = pos < 0 ? nullptr : &m_doc.Table.Rows()[pos];
    const QString image = row ? (*row)[cfBmpImage] : QString();
    if (image.isEmpty()) {
        m_picture = QPixmap();
        m_recentImage.clear();
    } else if (image != m_recentImage) {
        m_recentImage = image;
        // The program's own picture loader (.kxb too), and the name looked up without
        // regard to letter case: the projects come from Windows.
        QString error;
        const TPicture picture = KXPicture::TryLoadPictureFile(m_doc.FilePath(image), error);
        m_picture = QPixmap::fromImage(picture.Graphic());
    }
    // Also when the pane is only drawn again: the picture still could not be loaded.
    if (!image.isEmpty() && m_picture.isNull())
        m_imageCaption->setText(QStringLiteral("Unable to load image file"));
    else
        m_imageCaption->clear();
    const QRect r = PictureRect();
    m_image->setPixmap(r.isEmpty() ? QPixmap()
                                   : m_picture.scaled(r.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // The marker is centred on the stored picture coordinates scaled to the pane. At scale 0.5 a
    // column of 100 lands 50 pixels right of the picture's left edge. An empty row value counts as
    // 0.
    if (!r.isEmpty() && row && !(*row)[cfBmpCol].isEmpty()) {
        const double scale = double(r.width()) / m_picture.width();
        const int col = (*row)[cfBmpCol].toInt();
        const int rw = (*row)[cfBmpRow].toInt(); // an empty row counts as 0
        m_point->move(int(col * scale) + r.x() - m_point->width() / 2, int(rw * scale) + r.y() - m_point->height() / 2);
        m_point->show();
        m_point->raise();
    } else {
        m_point->hide();
    }
}

bool TKXProjectEditorForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_image && event->type() == QEvent::MouseButtonPress) {
        // The press position is relative to the label; adding the label's position gives parent
        // coordinates, the same ones PictureRect uses. Returning true keeps the press from going
        // further.
        ImageClick(static_cast<QMouseEvent *>(event)->position().toPoint() + m_image->pos());
        return true;
    }
    // The picture fills its pane at whatever size the pane gets (also when its page
    // first shows).
    if (watched == m_image->parentWidget() && event->type() == QEvent::Resize && !m_loading)
        ShowCharImage();
    return QDialog::eventFilter(watched, event);
}

void TKXProjectEditorForm::ImageClick(const QPoint &pos)
{
    if (!m_bulletMode)
        return;
    const TKXTreeNodeRef ref = NodeRef(m_tree->currentItem());
    const QRect r = PictureRect();
    // Positions belong to one point and to the picture itself.
    if (ref.Level != 3 || r.isEmpty() || !r.contains(pos))
        return;
    const double scale = double(r.width()) / m_picture.width();
    const int rowId = CurrentRowId();
    m_doc.SetPointPosition(ref.Filter(), int((pos.x() - r.x()) / scale), int((pos.y() - r.y()) / scale));
    // Refresh resets the model, so the row that was current is made current again before the
    // buttons and the picture are updated.
    m_model->Refresh();
    SelectRowId(rowId);
    UpdateButtons();
    ShowCharImage();
}

void TKXProjectEditorForm::SetBulletMode(bool on)
{
    m_bulletMode = on;
    // The cross cursor shows that picture clicks set positions; ImageClick does nothing outside
    // this mode.
    m_image->setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
}

void TKXProjectEditorForm::SetupGrid()
{
    // The delegate is parented to the grid, which deletes it.
    m_grid->setItemDelegate(new TCharsDelegate(m_model, m_grid));
    SizeGridColumns();
}

// Only fields listed in kVisibleColumns are sized; the further columns of the service view keep
// their default width.
void TKXProjectEditorForm::SizeGridColumns()
{
    // Each column as wide as its field asks, and never narrower than its title.
    const int charWidth = m_grid->fontMetrics().averageCharWidth();
    QFont titleFont = m_grid->horizontalHeader()->font();
    titleFont.setBold(true); // the title of the current column is drawn bold
    const QFontMetrics title(titleFont);
    constexpr int TitlePadding = 20; // the title's margins and the sort indicator's room
    for (int c = 0; c < m_model->columnCount(); ++c)
        for (const TColumnSpec &spec : kVisibleColumns)
            if (spec.Field == m_model->FieldOfColumn(c)) {
                const QString caption = m_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                m_grid->setColumnWidth(
                    c, std::max({spec.Width * charWidth + 8, 24, title.horizontalAdvance(caption) + TitlePadding}));
            }
}
