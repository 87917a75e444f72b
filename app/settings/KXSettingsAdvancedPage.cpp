/*
 * Builds the settings page for live refresh (directory scan or TCP with port, message end and
 * file-not-found text), live content filter, left-out newest measurements, script folder and the
 * key that identifies a characteristic in measurement files. Load fills the widgets from a station
 * settings record, with m_filling set so toggle handlers wait until the end. Apply writes them
 * back into a record, reading numbers through the field reader with their allowed ranges. Captions
 * are passed as functions of the language table rather than fixed strings.
 */
#include "app/settings/KXSettingsAdvancedPage.h"

#include "core/common/ZelLang.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace KXSettingsControls;
using ZelLang::LangText;

// Groups and rows appear in the order they are created here: live refresh, content, measurement
// files, script, then the key fields.
TKXSettingsAdvancedPage::TKXSettingsAdvancedPage() : TKXSettingsPage("TabAdvanced", ZelLang::txtAdvanced)
{
    CreateLiveRefreshGroup();
    CreateContentGroup();

    Group(ZelLang::txtMeasFiles);
    ChkSampleOffset = Captioned(Named<QCheckBox>("ChkSampleOffset", this), Txt(ZelLang::txtIgnoreLastMeasurements));
    LSampleOffset = Named<QLabel>("LSampleOffset", this);
    Translated(LSampleOffset, [] { return LangText(ZelLang::txtNumber_Count) + QStringLiteral(":"); });
    EditSampleOffset = DigitsEdit("EditSampleOffset", this);
    Row(nullptr, {ChkSampleOffset, LSampleOffset, EditSampleOffset});
    // Enables or disables the count and its label with the check box.
    connect(ChkSampleOffset, &QCheckBox::toggled, this, [this] { UpdateEnabledStates(); });

    Group(ZelLang::txtScript);
    EditScriptDir = FolderRow("EditScriptDir", "BtnScriptDir", Txt(ZelLang::txtScript));

    Group(ZelLang::txtMeasFiles);
    // Qt makes radio buttons exclusive among siblings of one parent, so this widget keeps the two
    // key choices from unchecking the live or content buttons.
    auto *keyFields = new QWidget(this);
    auto *keyLine = new QHBoxLayout(keyFields);
    keyLine->setContentsMargins(0, 0, 0, 0);
    ChkAdvKeyField_GroupChar = Captioned(Named<QRadioButton>("ChkAdvKeyField_GroupChar", keyFields), [] {
        return LangText(ZelLang::txtKXGroup) + QStringLiteral(", ") + LangText(ZelLang::txtKXLabel);
    });
    keyLine->addWidget(ChkAdvKeyField_GroupChar);
    ChkAdvKeyField_Char = Captioned(Named<QRadioButton>("ChkAdvKeyField_Char", keyFields), Txt(ZelLang::txtKXLabel));
    keyLine->addWidget(ChkAdvKeyField_Char);
    Row(ZelLang::txtCharacteristicIdentification, {keyFields});
    Finish();
}

void TKXSettingsAdvancedPage::CreateLiveRefreshGroup()
{
    Group([] { return LangText(ZelLang::txtAutoRefresh) + QStringLiteral(" - ") + LangText(ZelLang::txtTrigger); });
    // Directory scan and TCP share this parent, so they are exclusive with each other only.
    auto *live = new QWidget(this);
    auto *grid = new QGridLayout(live);
    grid->setContentsMargins(0, 0, 0, 0);
    ChkDirectoryScan = Captioned(Named<QRadioButton>("ChkDirectoryScan", live), Txt(ZelLang::txtDirectoryScan));
    ChkTCP = Named<QRadioButton>("ChkTCP", live);
    ChkTCP->setText(QStringLiteral("TCP/IP"));
    EditRefreshInterval = DigitsEdit("EditRefreshInterval", live);
    EditTCPPort = DigitsEdit("EditTCPPort", live);
    EditTCPMessageEnd = Named<QLineEdit>("EditTCPMessageEnd", live);
    EditTCPFileError = Named<QLineEdit>("EditTCPFileError", live);
    EditTCPMessageEnd->setFixedWidth(160);
    EditTCPFileError->setMinimumWidth(200);
    auto label = [this, live](std::function<QString()> text) {
        auto *caption = new QLabel(live);
        Translated(caption, std::move(text));
        return caption;
    };
    // Radio buttons span all three columns, captions sit in column 1 and fields in column 2, so
    // column 0 is just an indent.
    grid->addWidget(ChkDirectoryScan, 0, 0, 1, 3);
    grid->addWidget(label([] { return LangText(ZelLang::txtInterval) + QStringLiteral(":"); }), 1, 1);
    auto *intervalLine = new QHBoxLayout;
    intervalLine->addWidget(EditRefreshInterval);
    // The unit in the user's language: the table has the word.
    intervalLine->addWidget(label(Txt(ZelLang::txtSeconds)));
    intervalLine->addStretch();
    grid->addLayout(intervalLine, 1, 2);
    grid->addWidget(ChkTCP, 2, 0, 1, 3);
    grid->addWidget(label([] { return LangText(ZelLang::txtTCPPort) + QStringLiteral(":"); }), 3, 1);
    // A changed port is said to wait for the next start right beside it.
    LTCPPortNote = Named<QLabel>("LTCPPortNote", live);
    Translated(LTCPPortNote, Txt(ZelLang::txtTcpPortNextStart));
    LTCPPortNote->setWordWrap(true);
    LTCPPortNote->hide();
    // The note shows whenever the trimmed text differs from the loaded port: loaded "5000", typing
    // "5001" shows it, typing "5000 " hides it again.
    connect(EditTCPPort, &QLineEdit::textChanged, LTCPPortNote,
            [this](const QString &text) { LTCPPortNote->setVisible(text.trimmed() != m_portAtStart); });
    auto *portLine = new QHBoxLayout;
    portLine->addWidget(EditTCPPort);
    portLine->addWidget(LTCPPortNote, 1);
    grid->addLayout(portLine, 3, 2);
    grid->addWidget(label([] { return LangText(ZelLang::txtTCPMessageEnd) + QStringLiteral(":"); }), 4, 1);
    grid->addWidget(EditTCPMessageEnd, 4, 2, Qt::AlignLeft);
    grid->addWidget(label([] {
                        return LangText(ZelLang::txtError) + QStringLiteral(": ") + LangText(ZelLang::txtFileNotFound)
                               + QStringLiteral(":");
                    }),
                    5, 1);
    grid->addWidget(EditTCPFileError, 5, 2);
    // Gives the otherwise empty indent column its width.
    grid->setColumnMinimumWidth(0, 16);
    Row(nullptr, {live});
}

void TKXSettingsAdvancedPage::CreateContentGroup()
{
    Group(ZelLang::txtContent);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    ChkAutoShowAll = Captioned(Named<QRadioButton>("ChkAutoShowAll", content), Txt(ZelLang::txtShowAll));
    column->addWidget(ChkAutoShowAll);
    ChkAutoNOKFeatures = Captioned(Named<QRadioButton>("ChkAutoNOKFeatures", content), Txt(ZelLang::txtNOKPoints));
    column->addWidget(ChkAutoNOKFeatures);
    ChkAutoNOKChars = Captioned(Named<QRadioButton>("ChkAutoNOKChars", content), Txt(ZelLang::txtNOKCharacteristics));
    column->addWidget(ChkAutoNOKChars);
    Row(nullptr, {content});
}

void TKXSettingsAdvancedPage::Load(const TKXStationSettings &values)
{
    const TKXSettings &s = values.Settings;
    // The setChecked calls below fire toggled; with m_filling set, UpdateEnabledStates runs once
    // at the end instead.
    m_filling = true;
    (s.LiveMethod == lmTCP ? ChkTCP : ChkDirectoryScan)->setChecked(true);
    EditRefreshInterval->setText(QString::number(s.LiveInterval));
    EditTCPPort->setText(QString::number(s.LiveTCPPort));
    m_portAtStart = EditTCPPort->text();
    // The setText above already fired textChanged against the previous start value and may have
    // shown the note; hiding it after recording the new value clears that.
    LTCPPortNote->hide();
    // Control characters (the CR LF of the message end) show in their escaped form.
    EditTCPMessageEnd->setText(KXSettings::EscapeControlChars(s.LiveTCPMessageEnd));
    EditTCPFileError->setText(KXSettings::EscapeControlChars(s.LiveMessage_FileNotFound));
    QRadioButton *const content[] = {ChkAutoShowAll, ChkAutoNOKFeatures, ChkAutoNOKChars};
    // The stored value indexes the buttons in this order; one out of range picks the nearest, so 5
    // checks the NOK characteristics button.
    content[std::clamp(int(s.LiveContent), 0, 2)]->setChecked(true);
    // A count of 0 shows as unchecked, with "0" in the field.
    ChkSampleOffset->setChecked(s.LiveSampleOffset > 0);
    EditSampleOffset->setText(QString::number(s.LiveSampleOffset));
    EditScriptDir->setText(s.ScriptDir);
    (s.MeasCharIdentification == ciLabel ? ChkAdvKeyField_Char : ChkAdvKeyField_GroupChar)->setChecked(true);
    m_filling = false;
    UpdateEnabledStates();
}

void TKXSettingsAdvancedPage::UpdateEnabledStates()
{
    if (m_filling)
        return;
    // The count of measurements left out counts only while they are left out.
    const bool offset = ChkSampleOffset->isChecked();
    EditSampleOffset->setEnabled(offset);
    LSampleOffset->setEnabled(offset);
}

void TKXSettingsAdvancedPage::Apply(TKXStationSettings &values, TKXFieldReader &fields) const
{
    TKXSettings &s = values.Settings;
    s.LiveMethod = ChkTCP->isChecked() ? lmTCP : lmDirectoryScan;
    s.LiveInterval = fields.Whole(EditRefreshInterval, 1, 86400, s.LiveInterval);
    // The port must be 1 to 65535.
    s.LiveTCPPort = fields.Whole(EditTCPPort, 1, 65535, std::nullopt);
    s.LiveTCPMessageEnd = KXSettings::UnescapeControlChars(EditTCPMessageEnd->text());
    if (s.LiveTCPMessageEnd.isEmpty())
        s.LiveTCPMessageEnd = QStringLiteral("\r\n"); // an empty end would make every chunk a message
    s.LiveMessage_FileNotFound = KXSettings::UnescapeControlChars(EditTCPFileError->text());
    s.ScriptDir = EditScriptDir->text();
    // With neither NOK button checked, everything is shown.
    s.LiveContent = ChkAutoNOKFeatures->isChecked() ? lcfNOKFeatures
                    : ChkAutoNOKChars->isChecked()  ? lcfNOKChars
                                                    : lcfShowAll;
    const int offset = fields.Whole(EditSampleOffset, 0, 1000000, 0);
    // An unchecked box stores 0 whatever the field holds, so the next Load shows it unchecked.
    s.LiveSampleOffset = ChkSampleOffset->isChecked() ? offset : 0;
    // Group and label, unless the label alone is chosen.
    s.MeasCharIdentification = ChkAdvKeyField_Char->isChecked() ? ciLabel : ciGroupLabel;
}
