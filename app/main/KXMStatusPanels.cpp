/*
 * Lays out the main window's status bar as four panels: the warning sign, the file name, the
 * station and the live state. TKXMStatusPanels owns the panels through the bar and only forwards
 * text to them. The warning text is kept in TKXMStatusWarning. AddWarning and RemoveWarning
 * rebuild it with KXMViewRules from the current text. The widget draws a yellow warning triangle
 * while the text is not empty and shows the full text as its tooltip.
 */
#include "app/main/KXMStatusPanels.h"

#include "app/main/KXMControlFactory.h"
#include "app/model/KXMViewRules.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPolygonF>
#include <QStatusBar>

using KXMControls::Named;

// The bar is the parent, so the panels go away with it.
TKXMStatusPanels::TKXMStatusPanels(QStatusBar *bar) : QObject(bar)
{
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    m_warning = Named<TKXMStatusWarning>("StatusPanel0", bar);
    // The first three panels keep the widths from StatusPanelWidths at indexes 0 to 2.
    m_warning->setFixedWidth(StatusPanelWidths[0]);
    m_fileName = Named<QLabel>("StatusPanel1", bar);
    m_fileName->setFixedWidth(StatusPanelWidths[1]);
    m_station = Named<QLabel>("StatusPanel2", bar);
    m_station->setFixedWidth(StatusPanelWidths[2]);
    m_station->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_live = Named<QLabel>("StatusPanel3", bar);
    // The last panel takes the rest of the bar, as status bars do: the live state
    // ("Listening on port 777 (connected)", "Received: ...") needs the room.
    m_live->setMinimumWidth(StatusPanelWidths[3]);
    bar->addWidget(m_warning);
    bar->addWidget(m_fileName);
    bar->addWidget(m_station);
    // Stretch 1 lets only this panel grow with the bar.
    bar->addWidget(m_live, 1);
}

const QString &TKXMStatusPanels::Warnings() const { return m_warning->Warnings(); }

void TKXMStatusPanels::SetWarnings(const QString &warnings) { m_warning->SetWarnings(warnings); }

void TKXMStatusPanels::AddWarning(const QString &text)
{
    // The new text is built from the current one, so adding and removing warnings in any order
    // works on the full list.
    m_warning->SetWarnings(KXMViewRules::AddStatusWarning(m_warning->Warnings(), text));
}

void TKXMStatusPanels::RemoveWarning(const QString &text)
{
    m_warning->SetWarnings(KXMViewRules::RemoveStatusWarning(m_warning->Warnings(), text));
}

void TKXMStatusPanels::SetFileName(const QString &fileName) { m_fileName->setText(fileName); }

void TKXMStatusPanels::SetStation(const QString &station) { m_station->setText(station); }

void TKXMStatusPanels::SetLiveText(const QString &text)
{
    m_live->setText(text);
    // The tooltip shows the whole text when the panel cuts it off.
    m_live->setToolTip(text);
}

TKXMStatusWarning::TKXMStatusWarning(QWidget *parent) : QWidget(parent) {}

void TKXMStatusWarning::SetWarnings(const QString &warnings)
{
    // The same text again causes no repaint and no tooltip change.
    if (warnings == m_warnings)
        return;
    m_warnings = warnings;
    setToolTip(warnings);
    update();
}

void TKXMStatusWarning::paintEvent(QPaintEvent *)
{
    // With no warnings the panel stays blank.
    if (m_warnings.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The triangle sits 2 pixels in from the sides and 3 from the top and bottom. It runs from
    // bottom-left, up to top-centre, and down to bottom-right.
    const QRectF r = QRectF(rect()).adjusted(2, 3, -2, -3);
    const QPolygonF triangle(
        {QPointF(r.left(), r.bottom() - 1), QPointF(r.center().x(), r.top()), QPointF(r.right(), r.bottom() - 1)});
    p.setPen(QColor(0x3b, 0x3b, 0x3b));
    p.setBrush(QColor(0xff, 0xff, 0x00));
    p.drawPolygon(triangle);
    QFont f = font();
    f.setPointSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::black);
    // The "!" is moved 2 pixels down so it sits in the wide part of the triangle.
    p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignCenter, QStringLiteral("!"));
}
