#pragma once
// The "Add Characteristics" dialog: choose one SEQ file of the project and the rows of
// it to add. Rows are numbered as the project editor numbers the file's data lines.
#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QPushButton;
class QTreeWidget;

class TKXFileCharsDlg : public QDialog
{
    Q_OBJECT
public:
    TKXFileCharsDlg(const QString &dir, const QStringList &seqNames, QWidget *parent = nullptr);

    QComboBox *ComboSEQ() const { return m_comboSeq; }
    QTreeWidget *ListView() const { return m_list; }
    QPushButton *OKBtn() const { return m_okBtn; }
    // The chosen list rows, ascending.
    QList<int> SelectedIndexes() const;

    // Lists the rows of the chosen SEQ file; a failure goes to the error dialog.
    void ComboSEQChange();

private:
    QString m_dir;
    QComboBox *m_comboSeq;
    QTreeWidget *m_list;
    QPushButton *m_okBtn;
};

// True on OK, with the SEQ name and the chosen row numbers; the out values are left
// alone on Cancel.
bool SelectFileChars(const QString &dir, const QStringList &seqNames, QString &seqName, QList<int> &indexes,
                     QWidget *parent = nullptr);
