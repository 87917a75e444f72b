#include "app/main/KXMStatusPanels.h"

#include "app/main/KXMControlFactory.h"
#include "app/main/KXMMainWidgets.h"
#include "app/model/KXMViewRules.h"

#include <QLabel>
#include <QStatusBar>

using KXMControls::Named;

TKXMStatusPanels::TKXMStatusPanels(QStatusBar *bar) : QObject(bar)
{
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(false);
    m_warning = Named<TKXMStatusWarning>("StatusPanel0", bar);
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
    bar->addWidget(m_live, 1);
}

const QString &TKXMStatusPanels::Warnings() const
{
    return m_warning->Warnings();
}

void TKXMStatusPanels::SetWarnings(const QString &warnings)
{
    m_warning->SetWarnings(warnings);
}

void TKXMStatusPanels::AddWarning(const QString &text)
{
    m_warning->SetWarnings(KXMViewRules::AddStatusWarning(m_warning->Warnings(), text));
}

void TKXMStatusPanels::RemoveWarning(const QString &text)
{
    m_warning->SetWarnings(KXMViewRules::RemoveStatusWarning(m_warning->Warnings(), text));
}

void TKXMStatusPanels::SetFileName(const QString &fileName)
{
    m_fileName->setText(fileName);
}

void TKXMStatusPanels::SetStation(const QString &station)
{
    m_station->setText(station);
}

void TKXMStatusPanels::SetLiveText(const QString &text)
{
    m_live->setText(text);
    m_live->setToolTip(text);
}

void TKXMStatusPanels::SetLiveMarked(bool on)
{
    m_live->setProperty("live", on);
    m_live->setStyleSheet(on ? QStringLiteral("QLabel { background: #2e7d32; color: white; "
                                              "font-weight: bold; padding: 0 6px; }")
                             : QString());
}
