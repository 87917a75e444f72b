#pragma once
// The session log on screen: a list over the log itself (a model, so a log of a
// hundred thousand lines opens and scrolls at once), newest line first, following new
// lines while it is open; OK saves it to a file the user chooses ("KXMonitor.log"
// proposed) in the saved layout of the log.
#include "app/dialogs/KXCustomDlg.h"

#include <QAbstractListModel>

class QListView;
class TKXSessionLog;

// The lines of a session log as a list model; it follows the log's changes.
class TKXSessionLogModel : public QAbstractListModel
{
public:
    explicit TKXSessionLogModel(TKXSessionLog &log, QObject *parent = nullptr);
    ~TKXSessionLogModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    TKXSessionLog &m_log;
};

class TKXSessionLogDlg : public TKXCustomDlg
{
    Q_OBJECT

public:
    explicit TKXSessionLogDlg(TKXSessionLog &log, QWidget *parent = nullptr);

    QListView *List() const { return m_list; }

protected:
    void Translate() override;

private:
    QListView *m_list;
};

namespace KXSessionLogView {

// Asks for a file name ("KXMonitor.log" proposed) and saves the program's session log
// there; nothing when the user cancels. A file that cannot be written is told.
void SaveSessionLog(QWidget *parent);

// Shows the program's session log; OK saves it (SaveSessionLog).
void ShowSessionLog(QWidget *parent);

} // namespace KXSessionLogView
