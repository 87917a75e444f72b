#pragma once
// The distributor list: one row per distributor (region, name, e-mail) from the
// distributor file, which is created with a built-in list when it is missing.
#include "app/dialogs/KXCustomDlg.h"

#include <QStringList>

class QTableWidget;

class TKXVendorsDlg : public TKXCustomDlg
{
    Q_OBJECT

public:
    static constexpr int ClientWidth = 600;
    static constexpr int ColumnWidth = 190;
    static constexpr int RowHeight = 25;
    // Which buttons SelectVendor shows.
    static constexpr int ShowOKButton = 4;
    static constexpr int ShowCancelButton = 8;

    explicit TKXVendorsDlg(QWidget *parent = nullptr);

    QTableWidget *Grid() const { return m_grid; }
    // Fills the grid from the distributor file (see LoadVendorList): one row per
    // line and one empty row at the end.
    void LoadVendors(const QString &FileName);
    void SetButtons(int Buttons);
    // Name and e-mail of the current row (empty for the empty last row).
    QString CurrentName() const;
    QString CurrentEMail() const;

private:
    QString CurrentCell(int column) const;

    QTableWidget *m_grid;
};

// The lines of the distributor file, sorted without regard to letter case. A
// missing file is first written with the built-in list, its folder created;
// EInOutError when that fails.
QStringList LoadVendorList(const QString &FileName);
// The built-in list: "region;name;e-mail" per line.
QStringList DefaultVendorList();

// Shows the distributor list with `Caption` through the dialog service, with
// Cancel when `Buttons` has ShowCancelButton and OK when it has ShowOKButton. On
// OK, `Name` and `EMail` are those of the current row and the result is true.
bool SelectVendor(const QString &Caption, const QString &FileName, QString &Name, int Buttons, QString &EMail);

// The distributor list with the caption "Support" and only OK.
void ShowVendors(const QString &FileName);
