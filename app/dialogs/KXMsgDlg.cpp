#include "app/dialogs/KXMsgDlg.h"

#include "app/dialogs/KXDialogParts.h"
#include "app/dialogs/KXDialogService.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextLayout>
#include <QWindow>
#include <climits>
#include <cmath>

namespace {

using KXMsg::TMsgDlgBtn;

// The message stands 10 pixels from the left and 8 from the top; the box is 18
// pixels taller than the message and the panel together.
constexpr int MessageLeft = 10;
constexpr int MessageTop = 8;
constexpr int MessageBottomGap = 18 - MessageTop;

const char *ButtonObjectName(TMsgDlgBtn kind)
{
    switch (kind) {
    case KXMsg::mbYes: return "BtnYes";
    case KXMsg::mbNo: return "BtnNo";
    case KXMsg::mbOK: return "BtnOK";
    case KXMsg::mbCancel: return "BtnCancel";
    case KXMsg::mbAbort: return "BtnAbort";
    case KXMsg::mbRetry: return "BtnRetry";
    case KXMsg::mbIgnore: return "BtnIgnore";
    case KXMsg::mbAll: return "BtnAll";
    case KXMsg::mbNoToAll: return "BtnNoToAll";
    case KXMsg::mbYesToAll: return "BtnYesToAll";
    case KXMsg::mbHelp: return "BtnHelp";
    case KXMsg::mbClose: return "BtnClose";
    }
    return "";
}

// Lays `layout` out in lines: unbroken when `width` is negative, else at most
// `width` wide, broken at word boundaries and, where a single word (a long path)
// is wider than a line, inside the word. Returns the size the lines take.
QSize LayOutLines(QTextLayout &layout, qreal width)
{
    QTextOption option;
    option.setWrapMode(width < 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int height = 0;
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width < 0 ? qreal(INT_MAX / 2) : width);
        line.setPosition(QPointF(0, height));
        // Whole-pixel lines, as every other label of the program draws them.
        height += qRound(line.height());
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return QSize(int(std::ceil(widest)), height);
}

// The message label. It draws its text itself because a label of the class library
// cannot break a word that is wider than the label; a path in an error message
// would be cut off.
class TKXMsgLabel : public QLabel
{
public:
    using QLabel::QLabel;

    // Sizes the label to its text on one line per paragraph; when a line is wider
    // than `maxWidth`, the label becomes `maxWidth` wide and wraps its text.
    void FitText(int maxWidth)
    {
        QTextLayout layout(DisplayText(), font(), this);
        QSize size = LayOutLines(layout, -1);
        setWordWrap(size.width() > maxWidth);
        if (wordWrap())
            size = QSize(maxWidth, LayOutLines(layout, maxWidth).height());
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QTextLayout layout(DisplayText(), font(), this);
        LayOutLines(layout, wordWrap() ? width() : -1);
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(0, 0));
    }

private:
    QString DisplayText() const
    {
        QString text = this->text();
        text.replace(QLatin1Char('\n'), QChar::LineSeparator);
        return text;
    }
};

// Core code's message boxes go through the dialog service, so a test that
// replaces the service also answers them.
class TKXMsgDlgSink : public KXMsg::TKXMsgSink
{
public:
    int MsgDlg(const QString &Msg, KXMsg::TMsgDlgButtons AButtons) override
    {
        return KXDialogs::DialogService().MessageBox(QApplication::activeWindow(), Msg, AButtons);
    }
};

} // namespace

TKXMsgDlg::TKXMsgDlg(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("KXMsgDlg"));
    setWindowTitle(QString());
    setWindowModality(Qt::ApplicationModal);
    QFont messageFont(QStringLiteral("Tahoma"));
    messageFont.setPixelSize(13);
    setFont(messageFont);

    // The label sits in a scroll area that shows a scroll bar only for a message
    // taller than the screen.
    m_msgScrollBox = new QScrollArea(this);
    m_msgScrollBox->setObjectName(QStringLiteral("MsgScrollBox"));
    m_msgScrollBox->setFrameShape(QFrame::NoFrame);
    m_msgScrollBox->setFocusPolicy(Qt::NoFocus);
    m_msgScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_msgScrollBox->viewport()->setAutoFillBackground(false);
    m_msgScrollBox->verticalScrollBar()->setObjectName(QStringLiteral("MsgVertScrollBar"));
    m_msgScrollBox->horizontalScrollBar()->setObjectName(QStringLiteral("MsgHorzScrollBar"));
    m_msgLabel = new TKXMsgLabel(QStringLiteral("Message"));
    m_msgLabel->setObjectName(QStringLiteral("MsgLabel"));
    m_msgLabel->setTextFormat(Qt::PlainText); // an error text with "<" is no markup
    m_msgScrollBox->setWidget(m_msgLabel);
    m_msgLabel->setAutoFillBackground(false);

    m_panel = KXDialogParts::CreateButtonPanel(this);
    auto *buttonRow = new QHBoxLayout(m_panel);
    buttonRow->setObjectName(QStringLiteral("PanelLayout"));
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(0);
    buttonRow->addStretch();

    SetMessage(m_msgLabel->text());
}

int TKXMsgDlg::Execute(const QString &Msg, KXMsg::TMsgDlgButtons AButtons)
{
    TKXMsgDlg dialog;
    dialog.SetMessage(Msg);
    dialog.SetButtons(AButtons);
    // Kept above the window it answers for, without being owned by it: that window
    // may go while the box is open.
    if (const QWidget *owner = QApplication::activeWindow(); owner && owner->windowHandle()) {
        dialog.createWinId();
        dialog.windowHandle()->setTransientParent(owner->windowHandle());
    }
    return dialog.exec();
}

void TKXMsgDlg::SetMessage(const QString &Msg)
{
    QString text = Msg;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_msgLabel->setText(text);
    ArrangeBox();
}

void TKXMsgDlg::ArrangeBox()
{
    auto *label = static_cast<TKXMsgLabel *>(m_msgLabel);
    label->FitText(MaxMessageWidth);
    // More buttons than the usual width holds widen the box rather than push the
    // first ones out of reach.
    const int clientWidth = qMax(int(ClientWidth), int(m_buttons.size()) * ButtonWidth);
    const int messageChrome = MessageTop + MessageBottomGap + PanelHeight;
    const int maxClientHeight = MaxClientHeight();
    int clientHeight = label->height() + messageChrome;
    int messageAreaWidth = label->width();
    Qt::ScrollBarPolicy scrollBar = Qt::ScrollBarAlwaysOff;
    if (clientHeight > maxClientHeight) {
        // Too tall for the screen: the box takes the screen's height and the message
        // scrolls, rewrapped to leave room for the scroll bar at the right edge.
        const int scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_msgScrollBox);
        messageAreaWidth = clientWidth - MessageLeft;
        label->FitText(qMin(int(MaxMessageWidth), messageAreaWidth - scrollBarWidth));
        clientHeight = maxClientHeight;
        scrollBar = Qt::ScrollBarAlwaysOn;
    }
    clientHeight = qMax(clientHeight, MinOuterHeight - AssumedFrameHeight);
    m_msgScrollBox->setVerticalScrollBarPolicy(scrollBar);
    m_msgScrollBox->setGeometry(MessageLeft, MessageTop, messageAreaWidth,
                                qMax(0, qMin(label->height(), clientHeight - messageChrome)));
    setFixedSize(clientWidth, clientHeight);
    m_panel->setGeometry(0, clientHeight - PanelHeight, clientWidth, PanelHeight);

    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        const int outerHeight = clientHeight + AssumedFrameHeight;
        move(available.x() + (available.width() - clientWidth) / 2,
             available.y() + qMax(0, (available.height() - outerHeight) / 2));
    }
}

void TKXMsgDlg::SetButtons(KXMsg::TMsgDlgButtons AButtons)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    auto *buttonRow = static_cast<QHBoxLayout *>(m_panel->layout());
    for (int ordinal = 0; ordinal < KXMsg::MsgDlgBtnCount; ++ordinal) {
        const auto kind = TMsgDlgBtn(ordinal);
        const int modalResult = KXMsg::ModalResultOf(kind);
        if (!AButtons.Contains(kind) || modalResult == KXMsg::mrNone)
            continue;
        auto *button = new QPushButton(m_panel);
        button->setObjectName(QLatin1String(ButtonObjectName(kind)));
        button->setProperty("ModalResult", modalResult);
        button->setFixedSize(ButtonWidth, PanelHeight);
        // Enter is the form's own key (FormKeyDown), not a default button's.
        button->setAutoDefault(false);
        button->installEventFilter(this);
        connect(button, &QPushButton::clicked, this, [this, modalResult] { done(modalResult); });
        buttonRow->addWidget(button);
        m_buttons.append(button);
    }
    TranslateButtons();
    // As on every form, the first button has the focus: Space presses it.
    if (!m_buttons.isEmpty())
        m_buttons.first()->setFocus();
    ArrangeBox();
}

void TKXMsgDlg::TranslateButtons()
{
    for (QPushButton *button : std::as_const(m_buttons))
        button->setText(KXMsg::ButtonCaption(button->property("ModalResult").toInt()));
}

void TKXMsgDlg::reject() { done(KXMsg::mrCancel); }

bool TKXMsgDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TKXMsgDlg::keyPressEvent(QKeyEvent *event)
{
    // A key the focused control let pass: still its own while it is a list or an editor.
    if (!FormKeyDown(focusWidget() ? static_cast<QObject *>(focusWidget()) : this, event))
        QDialog::keyPressEvent(event);
}

bool TKXMsgDlg::FormKeyDown(const QObject *target, const QKeyEvent *event)
{
    switch (KXDialogParts::DialogKeyFor(target, this, event)) {
    case KXDialogParts::TDialogKey::Ok: done(KXMsg::mrOk); return true;
    case KXDialogParts::TDialogKey::Cancel: done(KXMsg::mrCancel); return true;
    case KXDialogParts::TDialogKey::None: break;
    }
    return false;
}

int TKXMsgDlg::MaxClientHeight() const
{
    const QScreen *screen = this->screen();
    return screen ? screen->availableGeometry().height() - AssumedFrameHeight : INT_MAX;
}

KXMsg::TKXMsgSink &KXMsgDlgSink()
{
    static TKXMsgDlgSink sink;
    return sink;
}

void InstallKXMsgDlg() { KXMsg::SetMsgSink(&KXMsgDlgSink()); }
