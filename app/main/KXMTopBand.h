#pragma once
// The dark band across the top of the main window ("PnlTop"): the tool bar with its
// 50-pixel buttons (Exit, Open, Save as PDF, Print, Auto Refresh, Full Screen with
// its drop-down) and the program's logo at the right. What the buttons do is wired
// by the window.
#include <QWidget>

class QToolButton;

// The program's name as a word mark at the right end of the top band.
class TKXMLogo : public QWidget
{
    Q_OBJECT

public:
    explicit TKXMLogo(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TKXMTopBand : public QWidget
{
    Q_OBJECT

public:
    static constexpr int TopBandHeight = 50;
    static constexpr int ToolButtonSize = 50;

    explicit TKXMTopBand(QWidget *parent);

    QToolButton *CloseButton() const { return m_close; }
    QToolButton *SaveButton() const { return m_save; }
    QToolButton *PrintButton() const { return m_print; }
    // Down while live mode is on.
    QToolButton *TimerButton() const { return m_timer; }
    QToolButton *FullScreenButton() const { return m_fullScreen; }

    // The buttons' hints in the current language.
    void Translate();

private:
    QToolButton *m_close = nullptr;
    QToolButton *m_save = nullptr;
    QToolButton *m_print = nullptr;
    QToolButton *m_timer = nullptr;
    QToolButton *m_fullScreen = nullptr;
};
