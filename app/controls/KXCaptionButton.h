#pragma once
// A captioned tool button of a row that may be narrower than all its captions: it
// takes the width of its caption on one line when the row has it, otherwise breaks
// it into two lines at a blank or hyphen, and only where even that does not fit shortens it
// with "..." rather than cutting it. The whole caption is its tool tip, so nothing is
// lost.
#include <QToolButton>

class TKXCaptionButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TKXCaptionButton(QWidget *parent = nullptr);

    // One line wide, two lines high when the caption has a blank to break at.
    QSize sizeHint() const override;
    // The narrowest the button gives way to: its caption on two lines, or room for a
    // few letters.
    QSize minimumSizeHint() const override;
    // The caption as it is drawn at the button's width now.
    QString ShownCaption() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct TSizes
    {
        bool Valid = false;
        QString Caption;
        QSize OneLine;
        QString TwoLines;
        QSize TwoLineSize;
    };
    const TSizes &Sizes() const;
    // The size the style gives the button for `caption` (lines broken by "\n").
    QSize HintFor(const QString &caption) const;
    // The caption on two lines, empty for one without a blank or hyphen.
    QString TwoLines() const;

    mutable TSizes m_sizes;
};
