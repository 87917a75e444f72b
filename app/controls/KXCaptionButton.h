#pragma once
// A captioned tool button of a row that may be narrower than all its captions: it
// takes the width of its caption when the row has it and otherwise gives way, its
// caption then shortened with "..." rather than cut. The whole caption is its tool
// tip, so nothing is lost.
#include <QToolButton>

class TKXCaptionButton : public QToolButton
{
    Q_OBJECT

public:
    explicit TKXCaptionButton(QWidget *parent = nullptr);

    // The narrowest the button gives way to: room for a few letters.
    QSize minimumSizeHint() const override;
    // The caption as it is drawn at the button's width now.
    QString ShownCaption() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
};
