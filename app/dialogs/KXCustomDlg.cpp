#include "app/dialogs/KXCustomDlg.h"

#include "app/dialogs/KXDialogParts.h"
#include "core/common/ZelLang.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr QRgb ButtonColor = qRgb(0x3B, 0x3B, 0x3B);
constexpr int ContentMargin = 10;
constexpr int ButtonGap = 10;

QPushButton *PanelButton(QWidget *panel, const char *name, int width)
{
    auto *button = new QPushButton(panel);
    button->setObjectName(QLatin1String(name));
    KXDialogParts::FitPanelButton(button, width, 35);
    // Enter is the dialog's own key, whatever button has the focus.
    button->setAutoDefault(false);
    // White captions on buttons as dark as the panel's surroundings.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(ButtonColor));
    palette.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(palette);
    return button;
}

} // namespace

TKXCustomDlg::TKXCustomDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("KXCustomDialog"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(ContentMargin, ContentMargin, ContentMargin, ContentMargin);
    column->addLayout(m_content, 1);

    m_panel = KXDialogParts::CreateButtonPanel(this);
    m_panel->setFixedHeight(PanelHeight);
    m_okBtn = PanelButton(m_panel, "OKBtn", 75);
    m_cancelBtn = PanelButton(m_panel, "CancelBtn", 80);
    auto *buttons = new QHBoxLayout(m_panel);
    buttons->setContentsMargins(ButtonGap, 0, ButtonGap, 0);
    buttons->setSpacing(ButtonGap);
    buttons->addStretch();
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    column->addWidget(m_panel);

    connect(m_okBtn, &QPushButton::clicked, this, &TKXCustomDlg::OKBtnClick);
    connect(m_cancelBtn, &QPushButton::clicked, this, &TKXCustomDlg::CancelBtnClick);
    resize(ClientWidth, ClientHeight);
    TKXCustomDlg::Translate();
}

void TKXCustomDlg::OKBtnClick() { accept(); }

void TKXCustomDlg::CancelBtnClick() { reject(); }

void TKXCustomDlg::Translate()
{
    m_okBtn->setText(ZelLang::LangText(ZelLang::txtOK));
    m_cancelBtn->setText(ZelLang::LangText(ZelLang::txtCancel));
}

void TKXCustomDlg::showEvent(QShowEvent *event)
{
    // The dialog previews the keys of every control it holds, also of those a
    // descendant added after construction.
    for (QWidget *child : findChildren<QWidget *>()) {
        child->removeEventFilter(this);
        child->installEventFilter(this);
    }
    if (!event->spontaneous()) {
        // Placed at the size it shows with: never smaller than its controls need.
        resize(size().expandedTo(minimumSizeHint()));
        KXDialogParts::CentreOnOwner(this, m_centreOnOwner ? parentWidget() : nullptr);
    }
    QDialog::showEvent(event);
}

bool TKXCustomDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(watched, static_cast<QKeyEvent *>(event)))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TKXCustomDlg::keyPressEvent(QKeyEvent *event)
{
    // A key the focused control let pass: still its own while it is a list or an editor.
    if (!FormKeyDown(focusWidget() ? static_cast<QObject *>(focusWidget()) : this, event))
        QDialog::keyPressEvent(event);
}

bool TKXCustomDlg::FormKeyDown(const QObject *target, const QKeyEvent *event)
{
    switch (KXDialogParts::DialogKeyFor(target, this, event)) {
    case KXDialogParts::TDialogKey::Ok: OKBtnClick(); return true;
    case KXDialogParts::TDialogKey::Cancel: CancelBtnClick(); return true;
    case KXDialogParts::TDialogKey::None: break;
    }
    return false;
}
