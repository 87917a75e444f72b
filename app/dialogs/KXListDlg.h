#pragma once
// The list choice: one list above the OK/Cancel panel. The program asks for the
// settings profile with it at start.
#include "app/dialogs/KXCustomDlg.h"

#include <QStringList>

class QListWidget;

class TKXListDialog : public TKXCustomDlg
{
    Q_OBJECT

public:
    explicit TKXListDialog(QWidget *parent = nullptr);

    QListWidget *ListBox() const { return m_listBox; }
    // Fills the list and selects `ItemIndex` (no row for an index outside the list).
    void SetItems(const QStringList &Items, int ItemIndex);
    // The selected row, -1 when none is selected.
    int SelectedIndex() const;

private:
    QListWidget *m_listBox;
};

// Runs the list choice with `Caption` through the dialog service. True for OK:
// `ItemIndex` is then the chosen row, or -1 when the user chose none; a caller
// must treat -1 as "keep what you had". False (cancelled) leaves it unchanged.
bool ShowListDialog(const QString &Caption, const QStringList &Items, int &ItemIndex);

// The real dialog behind the service's list choice.
bool RunListDialog(QWidget *Parent, const QString &Caption, const QStringList &Items, int &ItemIndex);
