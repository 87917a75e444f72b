/*
 * Builds and runs the Add Characteristics dialog, which shows a combo of SEQ names above a list of
 * the chosen file's data lines. Picking a file clears the list and enables OK only while a file is
 * chosen. It then reads that file through a fresh TKXProjectDoc pointed at the dialog's directory,
 * and lists each line with its position, group name and label. SelectFileChars runs the dialog
 * and, on OK, hands back the combo text and the sorted positions of the selected list rows.
 */
#include "app/editors/KXSelectFileChars.h"

#include "app/dialogs/KXDialogService.h"
#include "app/model/KXProjectEditorDoc.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using KXDialogs::DialogService;
using namespace ZelLang;

TKXFileCharsDlg::TKXFileCharsDlg(const QString &dir, const QStringList &seqNames, QWidget *parent)
    : QDialog(parent), m_dir(dir)
{
    setObjectName(QStringLiteral("KXFileCharsDlg"));
    setWindowTitle(LangText(txtAddCharacteristics));
    resize(575, 400);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(LangText(txtSEQFile), this);
    label->setObjectName(QStringLiteral("LFileName"));
    m_comboSeq = new QComboBox(this);
    m_comboSeq->setObjectName(QStringLiteral("ComboSEQ"));
    m_comboSeq->addItems(seqNames);
    // No file is chosen at the start, so the placeholder shows and OK stays disabled until
    // currentIndexChanged fires.
    m_comboSeq->setCurrentIndex(-1);
    m_comboSeq->setPlaceholderText(LangText(txtSelectFile));
    m_comboSeq->setStyleSheet(QStringLiteral("color:#A6CAF0;"));
    top->addWidget(label);
    top->addWidget(m_comboSeq, 1);
    layout->addLayout(top);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListView"));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setHeaderLabels({QStringLiteral("#"), LangText(txtKXGroup), LangText(txtKXLabel)});
    m_list->setColumnWidth(1, 250);
    m_list->setColumnWidth(2, 250);
    layout->addWidget(m_list, 1);
    auto *bottom = new QWidget(this);
    bottom->setFixedHeight(45);
    bottom->setStyleSheet(QStringLiteral("background:#505050;"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addStretch(1);
    m_okBtn = new QPushButton(LangText(txtOK), bottom);
    m_okBtn->setObjectName(QStringLiteral("OKBtn"));
    m_okBtn->setDefault(true);
    m_okBtn->setEnabled(false); // nothing to add before a file is chosen
    auto *cancel = new QPushButton(LangText(txtCancel), bottom);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(m_okBtn);
    buttons->addWidget(cancel);
    layout->addWidget(bottom);
    connect(m_okBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Any change of the chosen file reloads the list, including a change back to index -1.
    connect(m_comboSeq, &QComboBox::currentIndexChanged, this, [this] { ComboSEQChange(); });
}

void TKXFileCharsDlg::ComboSEQChange()
{
    // The list is cleared first, so a cleared choice or a failed read leaves no rows from the file
    // shown before.
    m_list->clear();
    m_okBtn->setEnabled(m_comboSeq->currentIndex() >= 0);
    if (m_comboSeq->currentIndex() < 0)
        return;
    try {
        // The editor's own reading of the file, so the numbers here are the lines it adds.
        TKXProjectDoc doc;
        doc.Dir = m_dir;
        const TKXProjectDoc::TSeqLines seq = doc.ReadSeqLines(m_comboSeq->currentText());
        // Finds a header column by name, ignoring letter case. A missing column throws EKXError,
        // which the catch below shows in the error dialog, and the list stays empty.
        const auto column = [&](const char *name) {
            for (int i = 0; i < seq.Header.size(); ++i)
                if (seq.Header[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                    return i;
            throw EKXError(QStringLiteral("Field '%1' not found").arg(QLatin1String(name)));
        };
        // Both columns are looked up before any line is listed, so a file that lacks either one
        // shows only the error.
        const int groupCol = column("GROUPNAME");
        const int labelCol = column("LABEL");
        QList<QTreeWidgetItem *> items;
        // The number shown is the line's position n in seq.Lines, and it is also the list row
        // index that SelectedIndexes returns.
        for (int n = 0; n < seq.Lines.size(); ++n) {
            // QStringList::value gives an empty string past the end; for example, a line with two
            // fields and a labelCol of 5 lists an empty label.
            const QStringList fields = seq.Lines[n].split(u'\t');
            // a short or empty line lists with empty names
            items << new QTreeWidgetItem(
                QStringList{QString::number(n), fields.value(groupCol).trimmed(), fields.value(labelCol).trimmed()});
        }
        m_list->addTopLevelItems(items);
    } catch (const EKXError &e) {
        DialogService().ShowException(this, e.Message(), QString());
    }
}

QList<int> TKXFileCharsDlg::SelectedIndexes() const
{
    QList<int> indexes;
    // selectedItems is not bound to list order, which is why the positions are sorted below.
    for (QTreeWidgetItem *item : m_list->selectedItems())
        indexes << m_list->indexOfTopLevelItem(item);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

bool SelectFileChars(const QString &dir, const QStringList &seqNames, QString &seqName, QList<int> &indexes,
                     QWidget *parent)
{
    TKXFileCharsDlg dlg(dir, seqNames, parent);
    if (DialogService().Exec(dlg) != QDialog::Accepted)
        return false;
    // These values are read after Exec returns, while the dialog object still exists on the stack.
    seqName = dlg.ComboSEQ()->currentText();
    indexes = dlg.SelectedIndexes();
    return true;
}
