#pragma once
// The four panels of the main window's status bar: the warning triangle (its tool
// tip lists the page's warnings, ", " between them), the file shown, the station's
// name and the live TCP state.
#include <QObject>
#include <QString>
#include <QWidget>

class QLabel;
class QStatusBar;

// Status panel 0: a yellow warning triangle while the page has warnings; the
// warnings themselves are its tool tip.
class TKXMStatusWarning : public QWidget
{
    Q_OBJECT

public:
    explicit TKXMStatusWarning(QWidget *parent = nullptr);
    // The warnings, joined by ", "; empty: no triangle.
    const QString &Warnings() const { return m_warnings; }
    void SetWarnings(const QString &warnings);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_warnings;
};

class TKXMStatusPanels : public QObject
{
    Q_OBJECT

public:
    static constexpr int StatusPanelWidths[4] = {20, 250, 200, 100};

    // Makes the panels in `bar`, which carries the name "StatusBar".
    explicit TKXMStatusPanels(QStatusBar *bar);

    const QString &Warnings() const;
    void SetWarnings(const QString &warnings);
    // Adds `text` to the warnings unless it is there.
    void AddWarning(const QString &text);
    // Removes the warning that begins with `text`, with one separator.
    void RemoveWarning(const QString &text);
    void SetFileName(const QString &fileName);
    void SetStation(const QString &station);
    // The live TCP state, also as the panel's tool tip.
    void SetLiveText(const QString &text);

private:
    TKXMStatusWarning *m_warning = nullptr;
    QLabel *m_fileName = nullptr;
    QLabel *m_station = nullptr;
    QLabel *m_live = nullptr;
};
