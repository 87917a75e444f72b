// Project ZIP export and import: the dialogs around KXMProjectZip.
#include "app/main/KXMMain.h"

#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMProjectZip.h"
#include "app/settings/KXMApp.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/platform/KxZipReader.h"

#include <QDir>

void TMainForm::MIFileExportClick()
{
    TKXProject &project = FApp->Project();
    if (project.SEQName().isEmpty() || FLive->IsOn())
        return;
    const QString fileName = KXDialogs::DialogService().SaveFileName(
        this, QString(), QDir(FApp->Settings().SeqDir).filePath(project.SEQName() + QStringLiteral(".zip")),
        QStringLiteral("*.zip (*.zip)"), QStringLiteral("zip"));
    if (fileName.isEmpty())
        return;
    KXMProjectZip::ExportProject(*FApp, fileName);
}

void TMainForm::MIFileImportClick()
{
    if (FLive->IsOn())
        return;
    const TKXSettings &settings = FApp->Settings();
    const QString fileName =
        KXDialogs::DialogService().OpenFileName(this, QString(), settings.SeqDir, QStringLiteral("*.zip (*.zip)"));
    if (fileName.isEmpty())
        return;
    // A damaged, encrypted or oversized archive stops here, before any question.
    kx::TKxZipReader archive(fileName);
    // The folders show their files: the user sees where a project of that name is.
    const QString folder = KXDialogs::DialogService().FolderName(
        this, KXMProjectZip::ImportQuestion(KXMProjectZip::EntryNames(archive)), settings.SeqDir, true);
    if (folder.isEmpty())
        return;
    const KXMProjectZip::TImportResult result = KXMProjectZip::ImportArchive(archive, folder, settings.MeasDir);
    if (!result.Skipped.isEmpty())
        KXMsg::ShowMsg(KXMProjectZip::SkippedMessage(result.Skipped));
}
