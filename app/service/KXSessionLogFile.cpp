#include "app/service/KXSessionLogView.h"

#include "app/dialogs/KXDialogService.h"
#include "core/KXSessionLog.h"
#include "core/ZelLang.h"
#include "core/platform/KxError.h"

#include <QFontDatabase>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

TKXSessionLogModel::TKXSessionLogModel(TKXSessionLog &log, QObject *parent) : QAbstractListModel(parent), m_log(log)
{
    // A line added moves every row down by one: a reset is the cheapest way to say so,
    // the view asks only for the rows it shows.
    m_log.OnChange = [this] {
        beginResetModel();
        endResetModel();
    };
}

TKXSessionLogModel::~TKXSessionLogModel() { m_log.OnChange = nullptr; }

int TKXSessionLogModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_log.Count(); }

QVariant TKXSessionLogModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_log.Count())
        return {};
    return m_log.Line(index.row());
}

TKXSessionLogDlg::TKXSessionLogDlg(TKXSessionLog &log, QWidget *parent) : TKXCustomDlg(parent)
{
    setObjectName(QStringLiteral("KXSessionLogDlg"));
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("LogList"));
    m_list->setModel(new TKXSessionLogModel(log, m_list));
    // Every row the same height: the view never measures a hundred thousand rows.
    m_list->setUniformItemSizes(true);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ContentLayout()->addWidget(m_list);
    resize(900, 560);
    Translate();
}

void TKXSessionLogDlg::Translate()
{
    TKXCustomDlg::Translate();
    setWindowTitle(QStringLiteral("Session Log"));
    OKBtn()->setText(ZelLang::LangText(512));
    CancelBtn()->setText(ZelLang::LangText(110));
}

namespace KXSessionLogView {

void SaveSessionLog(QWidget *parent)
{
    const QString fileName = KXDialogs::DialogService().SaveFileName(
        parent, QStringLiteral("Session Log"), QStringLiteral("KXMonitor.log"),
        QStringLiteral("Log files (*.log);;All files (*)"), QStringLiteral("log"));
    if (fileName.isEmpty())
        return;
    try {
        KXConst::SaveLog(fileName);
    } catch (const EKXError &error) {
        KXDialogs::DialogService().MessageBox(parent, error.Message(), {KXMsg::mbOK});
    }
}

void ShowSessionLog(QWidget *parent)
{
    TKXSessionLogDlg dialog(KXConst::SessionLog(), parent);
    if (KXDialogs::DialogService().Exec(dialog) == QDialog::Accepted)
        SaveSessionLog(parent);
}

} // namespace KXSessionLogView
