// The project editor's buttons and menu items: each runs one command of the document,
// then rebuilds the tree once and shows the row it acted on.
#include "app/editors/KXProjectEditor.h"

#include "app/dialogs/KXDialogService.h"
#include "app/dialogs/ZelProgress.h"
#include "app/editors/KXSelectFileChars.h"
#include "core/common/KXMsg.h"
#include "core/common/KXPicture.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"

#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

using KXDialogs::DialogService;
using namespace ZelLang;

// The row is remembered by its id, not by its grid position, since BuildTree resets the model and
// the row may sit elsewhere in the rebuilt view. doItemsLayout lays out the new rows at once,
// before the old scroll values are set back, and scrollTo then brings the current cell into sight
// if those values left it out.
void TKXProjectEditorForm::AfterChange()
{
    // The grid stays where the user left it: the same cell current, scrolled as it was
    // (as far as the edited row is still in sight).
    const int rowId = CurrentRowId();
    const int column = m_grid->currentIndex().column();
    const int across = m_grid->horizontalScrollBar()->value();
    const int down = m_grid->verticalScrollBar()->value();
    BuildTree();
    SelectRowId(rowId, column);
    m_grid->doItemsLayout();
    m_grid->horizontalScrollBar()->setValue(across);
    m_grid->verticalScrollBar()->setValue(down);
    if (m_grid->currentIndex().isValid())
        m_grid->scrollTo(m_grid->currentIndex());
    UpdateButtons();
}

void TKXProjectEditorForm::MoveCurrent(bool down)
{
    // The id is read before the move. After AfterChange the same row is made current again, in
    // whatever column is current, so repeated clicks keep moving the same characteristic.
    const int rowId = CurrentRowId();
    if (m_doc.MoveChar(rowId, down)) {
        AfterChange();
        SelectRowId(rowId);
    }
}

void TKXProjectEditorForm::DeleteCharBtnClick()
{
    // Ids are gathered before anything is deleted, because grid positions no longer match rows
    // once the document changes.
    std::vector<int> ids;
    for (const QModelIndex &index : m_grid->selectionModel()->selectedRows())
        ids.push_back(m_model->RowIdAt(index.row()));
    if (m_doc.DeleteRows(ids)) {
        // The old selection is cleared so that it does not carry over to other rows of the rebuilt
        // view.
        m_grid->clearSelection();
        AfterChange();
    }
}

void TKXProjectEditorForm::DeleteTreeNodeCharsBtnClick()
{
    QTreeWidgetItem *node = m_tree->currentItem();
    // The root node has no parent and is never deleted this way; a missing current node does
    // nothing either.
    if (!node || !node->parent())
        return;
    // The parent is found again by its captions after the rebuild, because BuildTree replaces
    // every item. For a group under "seqA" of project "Proj" the path is "Proj\seqA\"; if that
    // node no longer exists, nothing is selected.
    const QString parentPath = GetNodePath(node->parent());
    if (!m_doc.DeleteView(NodeRef(node).Filter()))
        return;
    BuildTree();
    if (QTreeWidgetItem *parent = FindNodeByPath(parentPath)) {
        m_tree->setCurrentItem(parent);
        parent->setExpanded(true);
    }
}

void TKXProjectEditorForm::AddCharBtnClick()
{
    Guarded([this] {
        QString seqName;
        QList<int> indexes;
        if (!SelectFileChars(m_doc.Dir, m_doc.SeqFiles, seqName, indexes, this))
            return;
        // The root is made current first, so the rebuilt tree shows the whole project, where the
        // added rows can be seen.
        m_tree->setCurrentItem(m_tree->topLevelItem(0));
        const TKXProjectDoc::TSeqLines seq = m_doc.ReadSeqLines(seqName);
        // Only indexes that point at a non-empty line of the SEQ file count as chosen. With 5 such
        // lines chosen and AddChars reporting 3, the message names the 2 that were already in the
        // project.
        const auto chosen = std::count_if(indexes.begin(), indexes.end(), [&seq](int index) {
            return index >= 0 && index < seq.Lines.size() && !seq.Lines[index].trimmed().isEmpty();
        });
        const int added = m_doc.AddChars(seqName, indexes);
        SyncFromDoc();
        BuildTree();
        // A characteristic the project has already is not added twice; the user hears why.
        if (added < chosen)
            DialogService().MessageBox(
                this, LangText(ZelLang::txtCharsAlreadyInProject, {QString::number(chosen - added)}), {KXMsg::mbOK});
    });
}

void TKXProjectEditorForm::UpdateSpecsBtnClick()
{
    Guarded([this] {
        // m_loading keeps tree and resize handling from loading pictures while the files are read
        // again. On failure the flag is cleared and the view rebuilt before the error goes on to
        // Guarded's dialog.
        m_loading = true;
        try {
            WithProgress([this] { return m_doc.ReloadSeqFiles(); });
        } catch (...) {
            m_loading = false;
            AfterChange();
            throw;
        }
        m_loading = false;
        AfterChange();
    });
}

void TKXProjectEditorForm::UndoBtnClick()
{
    if (m_doc.Undo())
        AfterChange();
}

void TKXProjectEditorForm::BmpBtnClick()
{
    // The file dialog starts at the current row's picture, or with an empty name when no row is
    // current.
    const int pos = m_doc.Table.IndexOf(CurrentRowId());
    const QString current = pos < 0 ? QString() : m_doc.Table.Rows()[pos][cfBmpImage];
    const QString chosen =
        DialogService().OpenFileName(this, LangText(txtImage), m_doc.FilePath(current), KXPicture::OpenDialogFilter());
    if (chosen.isEmpty())
        return;
    // Only the file name is stored, not its folder. The picture is set for every row of the
    // current tree node's view, not only the current row.
    m_doc.SetPicture(NodeRef(m_tree->currentItem()).Filter(), QFileInfo(chosen).fileName());
    AfterChange();
}

void TKXProjectEditorForm::MergeCharsClick()
{
    // These three commands act on the grid's current view, that is, the rows of the selected tree
    // node.
    m_doc.MergeAmbiguous(m_model->Filter());
    AfterChange();
}

void TKXProjectEditorForm::ClearSeqNamesClick()
{
    m_doc.ClearSeqNames(m_model->Filter());
    AfterChange();
}

void TKXProjectEditorForm::ClearGroupNamesClick()
{
    m_doc.ClearGroupNames(m_model->Filter());
    AfterChange();
}

void TKXProjectEditorForm::DropNode(QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    const TKXTreeNodeRef from = NodeRef(dragged);
    const TKXTreeNodeRef to = NodeRef(target);
    bool moved = false;
    // A group dropped on a group and a point dropped on a point or on a group are moved; a point
    // dropped on a group passes an empty point name. Every other pair of levels is ignored.
    if (from.Level == 2 && to.Level == 2)
        moved = m_doc.MoveGroup(from.GroupName, to.GroupName);
    else if (from.Level == 3 && to.Level == 3)
        moved = m_doc.MovePoint(from.GroupName, from.PointName, to.GroupName, to.PointName);
    else if (from.Level == 3 && to.Level == 2)
        moved = m_doc.MovePoint(from.GroupName, from.PointName, to.GroupName, QString());
    if (moved)
        BuildTree();
}

void TKXProjectEditorForm::RenameNode(QTreeWidgetItem *node, const QString &newName)
{
    // Only group nodes are renamed in place; the tree is rebuilt once the edit is over.
    const TKXTreeNodeRef ref = NodeRef(node);
    if (ref.Level != 2)
        return;
    // With the group name taken out, the view covers the node's SEQ file, and the group to rename
    // is named separately.
    TKXCharFilter view = ref.Filter();
    view.GroupName.reset();
    const bool renamed = m_doc.RenameGroup(view, ref.GroupName, newName);
    // The rebuild runs after the current event, so the item whose edit is ending is not deleted
    // under it. When the rename is refused, BuildTree still runs and brings back the old caption.
    QMetaObject::invokeMethod(
        this,
        [this, renamed] {
            if (renamed)
                AfterChange();
            else
                BuildTree();
        },
        Qt::QueuedConnection);
}

void TKXProjectEditorForm::OKBtnClick()
{
    Guarded([this] {
        // A project opened for editing is saved over its own file without asking; any other mode
        // asks where to save.
        if (m_doc.Mode == TKXProjectDoc::EditProject) {
            m_doc.Save(QDir(m_doc.Dir).filePath(m_doc.FileName), kx::Now());
            accept();
            return;
        }
        QString path = DialogService().SaveFileName(this, QStringLiteral(" ") + LangText(txtSaveAs),
                                                    QDir(m_doc.Dir).filePath(m_doc.FileName), QStringLiteral("*.mseq"),
                                                    QStringLiteral("mseq"));
        if (path.isEmpty())
            return;
        // Only the ".mseq" extension makes the program read the SEQ name column.
        if (!path.endsWith(QLatin1String(".mseq"), Qt::CaseInsensitive)) {
            path += QStringLiteral(".mseq");
            // the save dialog asked about the name as typed, not about this one
            if (QFileInfo::exists(path)
                && DialogService().MessageBox(this, QStringLiteral("%1 already exists. Replace it?").arg(path),
                                              {KXMsg::mbYes, KXMsg::mbNo})
                       != KXMsg::mrYes)
                return;
        }
        m_doc.Save(path, kx::Now());
        // FileName now holds the full path chosen, not only a name.
        m_doc.FileName = path;
        accept();
    });
}
