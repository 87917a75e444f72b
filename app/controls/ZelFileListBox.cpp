/*
 * The list box fills itself at once from a single folder. SetDirectory and SetMask store a changed
 * value and call Update, which rereads the folder and keeps the previous selection by name.
 * FileName joins the folder with the chosen name. SetSelectedColor writes the highlight into the
 * palette for both the active and the inactive state.
 */
#include "app/controls/ZelFileListBox.h"

#include "core/common/KXLibFiles.h"

#include <QDir>

TzelFileListBoxEx::TzelFileListBoxEx(QWidget *parent) : QListWidget(parent)
{
    setObjectName(QStringLiteral("zelFileListBoxEx"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    SetSelectedColor(QColor(DefaultSelectedColor));
}

void TzelFileListBoxEx::SetSelectedColor(const QColor &value)
{
    m_selectedColor = value;
    // The selection keeps its colour when the list loses the focus.
    QPalette palette = this->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Highlight, value);
    setPalette(palette);
}

void TzelFileListBoxEx::SetDirectory(const QString &value)
{
    if (value == m_directory)
        return;
    m_directory = value;
    Update();
}

void TzelFileListBoxEx::SetMask(const QString &value)
{
    if (value == m_mask)
        return;
    m_mask = value;
    Update();
}

void TzelFileListBoxEx::Update()
{
    // The selected name is read before clear() drops the items, so it can be chosen again after
    // the reread.
    const QString selected = currentItem() ? currentItem()->text() : QString();
    clear();
    // An empty folder name leaves the list empty rather than listing the working folder.
    if (m_directory.isEmpty())
        return;
    const QStringList masks = m_mask.split(u';', Qt::SkipEmptyParts);
    const QStringList names = QDir(m_directory).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        // The break adds a name only once even when several masks match: "a.seq" with "*.seq;*.*"
        // appears once.
        for (const QString &mask : masks) {
            if (KXLib::MatchesFileMask(name, mask.trimmed())) {
                addItem(name);
                break;
            }
        }
    }
    const QList<QListWidgetItem *> again = findItems(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A name that has left the folder leaves nothing selected.
    if (!selected.isEmpty() && !again.isEmpty())
        setCurrentItem(again.first());
}

QString TzelFileListBoxEx::FileName() const
{
    const QListWidgetItem *item = currentItem();
    return item ? KXLib::AddBackSlash(m_directory) + item->text() : QString();
}
