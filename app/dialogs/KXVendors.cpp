/*
 * Shows the distributor file as a read-only grid of three columns and hands back the name and
 * e-mail of the chosen row. LoadVendorList reads the file, or writes the built-in list when the
 * file is missing, and sorts the lines. LoadVendors splits each line at its semicolons into the
 * grid. SelectVendor runs the dialog through the dialog service and reads the current row only
 * after OK.
 */
#include "app/dialogs/KXVendors.h"

#include "app/dialogs/KXDialogService.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/ZelLang.h"
#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int VendorColumns = 3;

} // namespace

TKXVendorsDlg::TKXVendorsDlg(QWidget *parent) : TKXCustomDlg(parent)
{
    setObjectName(QStringLiteral("KXVendorsDlg"));
    QFont gridFont = font();
    gridFont.setPixelSize(13);
    setFont(gridFont);

    // LoadVendors adds the rows. Both headers are hidden, so only the cells show.
    m_grid = new QTableWidget(0, VendorColumns, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setDefaultSectionSize(ColumnWidth);
    m_grid->verticalHeader()->setDefaultSectionSize(RowHeight);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ContentLayout()->addWidget(m_grid);
    // A double click does what the OK button does.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] { OKBtnClick(); });
    setTabOrder(m_grid, OKBtn());
    setTabOrder(OKBtn(), CancelBtn());
    m_grid->setFocus();

    resize(ClientWidth, ClientHeight);
}

void TKXVendorsDlg::LoadVendors(const QString &FileName)
{
    const QStringList lines = LoadVendorList(FileName);
    m_grid->clearContents();
    // The grid has one row more than there are lines. The last row stays empty, and choosing it
    // gives an empty name and e-mail because CurrentCell finds no item there.
    m_grid->setRowCount(int(lines.size()) + 1);
    for (int row = 0; row < lines.size(); ++row) {
        // Each column takes one semicolon-separated field of the line. CurrentName reads column 1
        // and CurrentEMail reads column 2.
        for (int column = 0; column < VendorColumns; ++column) {
            // Plain items: a name from the file is never markup.
            m_grid->setItem(row, column, new QTableWidgetItem(KXLib::SubString(lines[row], column, u';')));
        }
    }
    // The first row starts out current, so OK without a choice returns the first line's
    // distributor. With an empty file it returns the empty row's empty fields.
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(0, 0);
}

void TKXVendorsDlg::SetButtons(int Buttons)
{
    // Only the two flag bits count. A value of 0 hides both buttons.
    OKBtn()->setVisible((Buttons & ShowOKButton) != 0);
    CancelBtn()->setVisible((Buttons & ShowCancelButton) != 0);
}

QString TKXVendorsDlg::CurrentCell(int column) const
{
    // With no current row, currentRow is -1, item returns null, and the result is an empty string.
    const QTableWidgetItem *item = m_grid->item(m_grid->currentRow(), column);
    return item ? item->text() : QString();
}

QString TKXVendorsDlg::CurrentName() const { return CurrentCell(1); }

QString TKXVendorsDlg::CurrentEMail() const { return CurrentCell(2); }

QStringList DefaultVendorList()
{
    // Neutral placeholders, one per sales region; a station replaces the file with
    // its own distributors.
    return {
        QStringLiteral("Africa;KX Monitor Sales Africa;africa@example.com"),
        QStringLiteral("Asia;KX Monitor Sales Asia;asia@example.com"),
        QStringLiteral("Australia;KX Monitor Sales Oceania;oceania@example.com"),
        QStringLiteral("China;KX Monitor Sales China;china@example.com"),
        QStringLiteral("Europe;KX Monitor Sales Europe;europe@example.com"),
        QStringLiteral("India;KX Monitor Sales India;india@example.com"),
        QStringLiteral("North America;KX Monitor Sales North America;northamerica@example.com"),
        QStringLiteral("South America;KX Monitor Sales South America;southamerica@example.com"),
    };
}

QStringList LoadVendorList(const QString &FileName)
{
    QStringList lines;
    // An existing file is only read, never rewritten. A missing file is written in Windows-1252,
    // so the next call finds and reads it.
    if (QFileInfo::exists(FileName)) {
        lines = kx::SplitLines(kx::ReadTextFile(FileName).Text);
    } else {
        lines = DefaultVendorList();
        const QString folder = QFileInfo(FileName).absolutePath();
        if (!QDir().mkpath(folder))
            throw EInOutError(QStringLiteral("Cannot create the folder %1").arg(folder));
        kx::WriteTextFile(FileName, kx::JoinLines(lines), kx::TTextEncoding::Windows1252);
    }
    // The sort is stable, so lines that differ only in letter case keep their order in the file.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return lines;
}

bool SelectVendor(const QString &Caption, const QString &FileName, QString &Name, int Buttons, QString &EMail)
{
    TKXVendorsDlg dialog(QApplication::activeWindow());
    dialog.setWindowTitle(Caption);
    dialog.LoadVendors(FileName);
    dialog.SetButtons(Buttons);
    // Name and EMail change only on OK. A cancelled dialog leaves them as they were.
    if (KXDialogs::DialogService().Exec(dialog) != QDialog::Accepted)
        return false;
    Name = dialog.CurrentName();
    EMail = dialog.CurrentEMail();
    return true;
}

void ShowVendors(const QString &FileName)
{
    QString name;
    QString email;
    // Only OK is shown here, and neither the result nor the strings are used.
    SelectVendor(ZelLang::LangText(ZelLang::txtSupport), FileName, name, TKXVendorsDlg::ShowOKButton, email);
}
