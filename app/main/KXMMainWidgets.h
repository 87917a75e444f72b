#pragma once
// Small controls of the main window: the program's logo in the top band, the warning
// indicator of the status bar and the field filters' combos.
#include <QComboBox>
#include <QString>
#include <QWidget>
#include <functional>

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

// A field filter's combo: fills its list when it opens, by mouse or by keyboard.
class TKXMFilterCombo : public QComboBox
{
    Q_OBJECT

public:
    using QComboBox::QComboBox;
    void showPopup() override;

    std::function<void()> OnDropDown;
};
