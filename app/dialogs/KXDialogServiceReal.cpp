// The real dialogs behind the dialog service.
#include "app/dialogs/KXDialogService.h"

#include "app/dialogs/KXExceptionDlg.h"
#include "app/dialogs/KXListDlg.h"
#include "app/dialogs/KXMsgDlg.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopedValueRollback>

namespace KXDialogs {

namespace {

Q_LOGGING_CATEGORY(lcDialogs, "kx.dialogs")

// Widget-based file dialogs everywhere: they look the same on every desktop, carry
// object names and can be driven by the end-to-end tests under a bare X server.
constexpr QFileDialog::Options FileDialogOptions = QFileDialog::DontUseNativeDialog;

QWidget *OwnerOr(QWidget *parent) { return parent ? parent : QApplication::activeWindow(); }

// An input box that closes with OK only on a text its check takes; otherwise it says
// why and stays open with the text selected.
class TKXInputBox : public QInputDialog
{
public:
    TKXInputBox(QWidget *parent, const TKXInputCheck &check) : QInputDialog(parent), m_check(check)
    {
        setObjectName(QStringLiteral("InputBox"));
    }

    void done(int result) override
    {
        if (result == QDialog::Accepted && m_check) {
            if (const QString refused = m_check(textValue()); !refused.isEmpty()) {
                DialogService().MessageBox(this, refused, {KXMsg::mbOK});
                if (auto *edit = findChild<QLineEdit *>()) {
                    edit->setFocus();
                    edit->selectAll();
                }
                return;
            }
        }
        QInputDialog::done(result);
    }

private:
    TKXInputCheck m_check;
};

class TKXRealDialogService : public TKXDialogService
{
public:
    int MessageBox(QWidget *, const QString &Msg, KXMsg::TMsgDlgButtons Buttons) override
    {
        // A box asked for while one is open (a timer or a failing repaint during
        // the box's own event loop) is logged, not stacked.
        if (m_msgBoxOpen) {
            qCWarning(lcDialogs).noquote() << "message box already open, not shown:" << Msg;
            return KXMsg::mrCancel;
        }
        const QScopedValueRollback<bool> open(m_msgBoxOpen, true);
        return TKXMsgDlg::Execute(Msg, Buttons);
    }

    QString OpenFileName(QWidget *Parent, const QString &Caption, const QString &Dir, const QString &Filter) override
    {
        return QFileDialog::getOpenFileName(OwnerOr(Parent), Caption, Dir, Filter, nullptr, FileDialogOptions);
    }

    QStringList OpenFileNames(QWidget *Parent, const QString &Caption, const QString &Dir,
                              const QString &Filter) override
    {
        return QFileDialog::getOpenFileNames(OwnerOr(Parent), Caption, Dir, Filter, nullptr, FileDialogOptions);
    }

    QString SaveFileName(QWidget *Parent, const QString &Caption, const QString &FileName, const QString &Filter,
                         const QString &DefaultSuffix) override
    {
        QFileDialog dialog(OwnerOr(Parent), Caption, FileName, Filter);
        dialog.setObjectName(QStringLiteral("SaveDialog"));
        dialog.setOptions(FileDialogOptions);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(DefaultSuffix);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    }

    QString FolderName(QWidget *Parent, const QString &Caption, const QString &Dir, bool ShowFiles) override
    {
        QFileDialog dialog(OwnerOr(Parent), Caption, Dir);
        dialog.setObjectName(QStringLiteral("FolderDialog"));
        dialog.setOptions(FileDialogOptions);
        dialog.setFileMode(QFileDialog::Directory);
        // The files show greyed among the folders; only a folder is chosen.
        dialog.setOption(QFileDialog::ShowDirsOnly, !ShowFiles);
        if (dialog.exec() != QDialog::Accepted)
            return QString();
        return dialog.selectedFiles().value(0);
    }

    bool ListChoice(QWidget *Parent, const QString &Caption, const QStringList &Items, int &ItemIndex) override
    {
        return RunListDialog(OwnerOr(Parent), Caption, Items, ItemIndex);
    }

    bool InputText(QWidget *Parent, const QString &Caption, const QString &Prompt, QString &Value,
                   const TKXInputCheck &Check) override
    {
        TKXInputBox box(OwnerOr(Parent), Check);
        box.setWindowTitle(Caption);
        box.setLabelText(Prompt);
        box.setTextValue(Value);
        if (box.exec() != QDialog::Accepted)
            return false;
        Value = box.textValue();
        return true;
    }

    bool ChooseColour(QWidget *Parent, QColor &Colour) override
    {
        const QColor chosen =
            QColorDialog::getColor(Colour, OwnerOr(Parent), QString(), QColorDialog::DontUseNativeDialog);
        if (!chosen.isValid())
            return false;
        Colour = chosen;
        return true;
    }

    bool PrintSetup(QWidget *Parent, QPrinter &Printer) override
    {
        QPrintDialog dialog(&Printer, OwnerOr(Parent));
        dialog.setObjectName(QStringLiteral("PrintDialog"));
        // All pages, the page shown ("selection") or a range of page numbers.
        dialog.setOption(QAbstractPrintDialog::PrintSelection);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange);
        return dialog.exec() == QDialog::Accepted;
    }

    bool ShowException(QWidget *Parent, const QString &Msg, const QString &Details) override
    {
        TZelExceptionDlg dialog(Msg, Details, OwnerOr(Parent));
        return dialog.exec() == QDialog::Accepted;
    }

    int Exec(QDialog &Dialog) override { return Dialog.exec(); }

private:
    bool m_msgBoxOpen = false;
};

} // namespace

TKXDialogService &RealDialogService()
{
    static TKXRealDialogService service;
    return service;
}

} // namespace KXDialogs
