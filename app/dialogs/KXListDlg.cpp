/*
 * A single-selection list dialog on the shared custom dialog base: RunListDialog runs it directly
 * and backs the real service's ListChoice, while ShowListDialog goes through the dialog service so
 * tests can answer it.
 */
#include "app/dialogs/KXListDlg.h"

#include "app/dialogs/KXDialogService.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TKXListDialog::TKXListDialog(QWidget *parent) : TKXCustomDlg(parent)
{
    setObjectName(QStringLiteral("KXListDialog"));
    m_listBox = new QListWidget(this);
    m_listBox->setObjectName(QStringLiteral("ListBox"));
    m_listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    ContentLayout()->addWidget(m_listBox);
    // A double-click accepts through the same OK path as the button.
    connect(m_listBox, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
    setTabOrder(m_listBox, OKBtn());
    setTabOrder(OKBtn(), CancelBtn());
    m_listBox->setFocus();
}

void TKXListDialog::SetItems(const QStringList &Items, int ItemIndex)
{
    m_listBox->clear();
    for (const QString &text : Items) {
        // Item texts are names from files: shown as they are, never as markup.
        m_listBox->addItem(text);
    }
    // An index outside the rows, e.g. -1 or 3 with three items, leaves nothing selected, so OK
    // then yields -1.
    if (ItemIndex >= 0 && ItemIndex < m_listBox->count()) {
        m_listBox->setCurrentRow(ItemIndex);
    } else {
        m_listBox->setCurrentRow(-1);
        m_listBox->clearSelection();
    }
}

int TKXListDialog::SelectedIndex() const
{
    const QList<QListWidgetItem *> selected = m_listBox->selectedItems();
    return selected.isEmpty() ? -1 : m_listBox->row(selected.first());
}

bool RunListDialog(QWidget *Parent, const QString &Caption, const QStringList &Items, int &ItemIndex)
{
    TKXListDialog dialog(Parent ? Parent : QApplication::activeWindow());
    dialog.setWindowTitle(Caption);
    dialog.SetItems(Items, ItemIndex);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only on OK; a cancel leaves the caller's index unchanged.
    ItemIndex = dialog.SelectedIndex();
    return true;
}

bool ShowListDialog(const QString &Caption, const QStringList &Items, int &ItemIndex)
{
    return KXDialogs::DialogService().ListChoice(QApplication::activeWindow(), Caption, Items, ItemIndex);
}
