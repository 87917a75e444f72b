/*
 * Fills the General page's folder, file, count and encoding controls from the station settings and
 * writes them back. Load remembers the project folder it showed, so Apply refuses a changed folder
 * that does not exist but lets the loaded one through. The file count is read through the dialog's
 * field reader, and an emptied edit keeps the stored count.
 */
#include "app/settings/KXSettingsGeneralPage.h"

#include "app/dialogs/KXDialogService.h"
#include "core/common/ZelLang.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

using namespace KXSettingsControls;
using ZelLang::LangText;

namespace {

QComboBox *EncodingList(const char *name, QWidget *parent)
{
    // The item index is the stored encoding value (0 Default, 1 ANSI, 2 UTF-8), and Load and Apply
    // rely on this order.
    auto *list = Named<QComboBox>(name, parent);
    list->addItems({QStringLiteral("Default"), QStringLiteral("ANSI"), QStringLiteral("UTF-8")});
    return list;
}

} // namespace

TKXSettingsGeneralPage::TKXSettingsGeneralPage() : TKXSettingsPage("TabGeneral", ZelLang::txtGeneral)
{
    Group(ZelLang::txtSEQFiles);
    EditSEQDir = FolderRow("EditSEQDir", "BtnSEQDir", [] { return QStringLiteral("SEQ"); });
    ComboSEQEncoding = EncodingList("ComboSEQEncoding", this);
    Row(ZelLang::txtEncoding, {ComboSEQEncoding});

    Group(ZelLang::txtMeasFiles);
    EditMeasDir = FolderRow("EditMeasDir", "BtnMeasDir", {});
    EditFMSFile = Named<QLineEdit>("EditFMSFile", this);
    EditFMSFile->setMinimumWidth(320);
    auto *fmsButton = SmallButton("BtnFMSFile", QStringLiteral("..."), this);
    connect(fmsButton, &QPushButton::clicked, this, [this] { ChooseFormatFile(); });
    Row([] { return LangText(ZelLang::txtFormatDefinitionFile) + QStringLiteral(" (*.fms):"); },
        {EditFMSFile, fmsButton});
    EditMeasMaxFileCount = DigitsEdit("EditMeasMaxFileCount", this);
    Row(ZelLang::txtMaxFileCount, {EditMeasMaxFileCount});
    ComboMeasEncoding = EncodingList("ComboMeasEncoding", this);
    Row(ZelLang::txtEncoding, {ComboMeasEncoding});

    Group(ZelLang::txtScanFiles);
    EditScanDir = FolderRow("EditScanDir", "BtnScanDir", {});
    Finish();
}

void TKXSettingsGeneralPage::Load(const TKXStationSettings &values)
{
    const TKXSettings &s = values.Settings;
    EditSEQDir->setText(s.SeqDir);
    m_seqDirLoaded = s.SeqDir;
    // A stored value outside 0..2 is clamped to the nearest item: -1 shows Default, 7 shows UTF-8.
    ComboSEQEncoding->setCurrentIndex(std::clamp(s.SEQEncoding, 0, 2));
    EditMeasDir->setText(s.MeasDir);
    EditFMSFile->setText(s.FMSFile);
    EditMeasMaxFileCount->setText(QString::number(s.MeasMaxFileCount));
    ComboMeasEncoding->setCurrentIndex(std::clamp(s.MeasEncoding, 0, 2));
    EditScanDir->setText(s.ScanDir);
}

void TKXSettingsGeneralPage::Apply(TKXStationSettings &values, TKXFieldReader &fields) const
{
    TKXSettings &s = values.Settings;
    // A project folder chosen anew must be there: the tree would show nothing.
    s.SeqDir = EditSEQDir->text();
    // Because the check only runs on a changed text, a folder that vanished since it was saved can
    // still be confirmed unchanged; an emptied edit is refused, as an empty path is no folder.
    if (s.SeqDir != m_seqDirLoaded && !QFileInfo(s.SeqDir).isDir())
        fields.Refuse(EditSEQDir, LangText(ZelLang::txtFolderMissing) + QStringLiteral("\r\n") + s.SeqDir);
    // currentIndex is -1 when nothing is chosen; max turns that into 0.
    s.SEQEncoding = std::max(0, ComboSEQEncoding->currentIndex());
    s.MeasDir = EditMeasDir->text();
    s.FMSFile = EditFMSFile->text();
    // The stored count is the fallback, so an emptied edit keeps it; after a refusal above, this
    // read gives 0 into a record that is dropped.
    s.MeasMaxFileCount = fields.Whole(EditMeasMaxFileCount, 0, 1000000000, s.MeasMaxFileCount);
    s.MeasEncoding = std::max(0, ComboMeasEncoding->currentIndex());
    s.ScanDir = EditScanDir->text();
}

void TKXSettingsGeneralPage::ChooseFormatFile()
{
    const QString name = KXDialogs::DialogService().OpenFileName(
        ChooserParent(), QStringLiteral("Select format definition file"), EditFMSFile->text(),
        QStringLiteral("Format definition (*.fmt);;Custom format definition (*.fms);;All files (*)"));
    // An empty name means the chooser was cancelled, and the edit keeps its text.
    if (!name.isEmpty())
        EditFMSFile->setText(name);
}
