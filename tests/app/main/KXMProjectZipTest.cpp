// Project ZIP export and import from the main window: the archive's entries and their
// order, the way back, the question and the two destination folders, hostile
// archives, and archives that cannot be written.
#include "MainFormFixture.h"
#include "support/SmallDisk.h"

#include "app/main/KXMProjectZip.h"
#include "core/measurements/KXData.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxError.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QStatusBar>
#include <QSysInfo>
#include <zip.h>

#include <sys/stat.h>

using namespace kxtest;

namespace {

// The entry names as `unzip -Z1` lists them.
QStringList UnzipList(const QString &archive)
{
    // Runs the system's unzip with -Z1, which prints one name per line in the archive's stored
    // order. If unzip is missing or does not finish within 30 seconds, the output is empty and so
    // is the list.
    QProcess process;
    process.start("unzip", {"-Z1", archive});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// The compression method of every entry.
QList<int> Methods(const QString &archive)
{
    QList<int> methods;
    int error = 0;
    // Read-only open; on failure the empty list makes the caller's comparison fail rather than
    // crash.
    zip_t *zip = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return methods;
    // Indices follow the archive's central directory, so this list lines up entry for entry with
    // UnzipList.
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(zip, zip_uint64_t(i), 0, &st);
        methods.append(st.comp_method);
    }
    zip_close(zip);
    return methods;
}

// Builds an archive from name and content pairs, storing names raw so backslashes, drive letters
// and "../" reach the import unchanged. A non-zero linkEntry is written as the Unix mode in the
// upper 16 bits of the external attributes of every entry whose name starts with "link"; S_IFLNK |
// 0777 makes such an entry a symbolic link whose content is its target.
void WriteArchive(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &entries, mode_t linkEntry = 0)
{
    int error = 0;
    // ZIP_TRUNCATE replaces any earlier file at the path.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto &[name, data] : entries) {
        // With 0 as its last argument, zip_source_buffer neither copies nor frees the bytes;
        // libzip reads them only at zip_close, so entries must outlive this function.
        const zip_int64_t index = zip_file_add(
            zip, name.constData(), zip_source_buffer(zip, data.constData(), data.size(), 0), ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0);
        if (linkEntry && name.startsWith("link"))
            zip_file_set_external_attributes(zip, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(linkEntry) << 16);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

class ProjectZipTest : public MainFormFixture
{
protected:
    // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
    // returns a value.
    std::unique_ptr<TMainForm> FormOnProject()
    {
        auto form = NewForm();
        EXPECT_TRUE(form->Browser().SelectTreePath("Door.seq"));
        return form;
    }
    // The selected measurement files in the index's order.
    static QStringList SelectedFiles(TMainForm &form)
    {
        QStringList names;
        // The cursor walks the measurement dataset from first to last record; dfSelected equal to
        // 1 marks a selected file.
        kx::TKxCursor records(form.App().Project().Data().DataSet());
        for (records.First(); !records.Eof(); records.Next())
            if (records.AsInteger(TKXData::dfSelected) == 1)
                names.append(records.AsString(TKXData::dfFileName));
        return names;
    }
    QStringList Contents(const QString &folder) const
    {
        // Hidden entries are included and names sorted, so any leftover temporary file shows up in
        // comparisons.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Each test's own output folder for archives and destinations.
    TempDir out;
};

} // namespace

TEST_F(ProjectZipTest, ExportPacksTheProjectInOrderUnderBareNamesDeflated)
{
    auto form = FormOnProject();
    // The queued answer is the file name the export's save dialog returns, so nothing waits for a
    // user.
    form->GoToPage(1); // the layout files exist once a page was shown
    const QStringList selected = SelectedFiles(*form);
    ASSERT_FALSE(selected.isEmpty());
    const QString archive = out.file("Door.zip");
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
    form->MIFileExportClick();

    // Expected order: the project's own files first, then the selected measurements in the index's
    // order, then the .kxm pages and the station's settings file named after this host.
    QStringList expected{"Door.seq", "Door.fmt", "Door.uif", "door.kxb", "bonnet.png", "logo.png"};
    expected += selected;
    expected += {"Door.kxm", "Default.kxm", QSysInfo::machineHostName() + ".ini"};
    EXPECT_EQ(UnzipList(archive), expected);
    // One entry per expected name, each stored with deflate and none stored uncompressed.
    EXPECT_EQ(Methods(archive), QList<int>(expected.size(), ZIP_CM_DEFLATE));
    EXPECT_EQ(Contents(out.path()), QStringList{"Door.zip"}) << "no temporary file left";
    EXPECT_EQ(Str(form->statusBar()->currentMessage()), "") << "the station and live state stay in sight";
}

TEST_F(ProjectZipTest, ImportingTheExportRestoresTheProject)
{
    QString archive = out.file("Door.zip");
    {
        // The inner scope destroys this first form before its project and data folders are removed
        // below.
        auto form = FormOnProject();
        form->GoToPage(1);
        dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
        form->MIFileExportClick();
    }
    // Another station: empty project and data folders.
    const QString seq = SeqDir();
    const QString data = env.dir().file("data");
    // The project's bytes and the data folder's listing are kept to compare with what the import
    // brings back.
    const QByteArray project = readBytes(seq + "/Door.seq");
    const QStringList dataFiles = Contents(data);
    QDir(seq).removeRecursively();
    QDir(data).removeRecursively();
    QDir().mkpath(seq);
    QDir().mkpath(data);

    auto form = NewForm();
    // Clearing the export's request leaves only the import's two in Requests(): index 0 is the
    // archive, index 1 is the destination folder.
    dialogs.Clear();
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(seq + "/Line1"));
    form->MIFileImportClick();
    ASSERT_EQ(dialogs.Requests().size(), 2);
    // The question lists each extension that goes to the chosen folder; the measurement .txt files
    // are not among them.
    EXPECT_EQ(Str(dialogs.Requests()[1].Caption), "Save: *.seq *.fmt *.uif *.kxb *.png *.kxm *.ini");
    EXPECT_EQ(Str(dialogs.Requests()[1].Text), Str(seq));
    EXPECT_TRUE(dialogs.Requests()[1].ShowFiles) << "the folder choice shows the files in the folders";
    EXPECT_EQ(readBytes(seq + "/Line1/Door.seq"), project);
    EXPECT_TRUE(QFile::exists(seq + "/Line1/door.kxb"));
    EXPECT_TRUE(QFile::exists(seq + "/Line1/Default.kxm"));
    EXPECT_FALSE(Contents(data).isEmpty());
    // Every file the import puts into the emptied data folder must be one of the files that was
    // there before.
    for (const QString &file : Contents(data))
        EXPECT_TRUE(dataFiles.contains(file)) << Str(file);
    EXPECT_TRUE(messages.Messages().isEmpty());
    EXPECT_EQ(Str(form->statusBar()->currentMessage()), "");

    // The tree shows it at its next reading: the project opens from where it was
    // unpacked and finds its measurements.
    form.reset();
    auto next = NewForm();
    ASSERT_TRUE(next->Browser().SelectTreePath("Line1/Door.seq"));
    EXPECT_EQ(Str(next->App().Project().SEQName()), "Door");
    EXPECT_GT(next->App().Project().Data().SelectedCount(), 0);
}

TEST_F(ProjectZipTest, TheQuestionNamesEachOtherExtensionOnce)
{
    EXPECT_EQ(Str(KXMProjectZip::ImportQuestion({"A.seq", "Default.kxm", "B.kxm"})), "Save: *.seq *.kxm");
    // "a.txt" goes to the data folder and adds nothing; "b.TXT" still counts; "sub\\c.png" gives
    // png; "noext" has no extension.
    EXPECT_EQ(Str(KXMProjectZip::ImportQuestion({"a.txt", "b.TXT", "sub\\c.png", "noext"})), "Save: *.TXT *.png");
    // An extension that begins another is another extension, in either order.
    const std::pair<QStringList, const char *> prefixes[] = {
        {{"A.kxm", "B.kx", "C.seq", "D.se", "E.s"}, "Save: *.kxm *.kx *.seq *.se *.s"},
        {{"B.kx", "A.kxm", "D.se", "C.seq"}, "Save: *.kx *.kxm *.se *.seq"},
        {{"a.kxm", "b.KXM", "c.kxm.bak", "d.km"}, "Save: *.kxm *.KXM *.bak *.km"},
    };
    for (const auto &[names, question] : prefixes)
        EXPECT_EQ(Str(KXMProjectZip::ImportQuestion(names)), question);
    // Only a lower-case .txt counts as a measurement entry.
    EXPECT_TRUE(KXMProjectZip::IsMeasurementEntry("Door_1.txt"));
    EXPECT_FALSE(KXMProjectZip::IsMeasurementEntry("Door_1.TXT"));
}

TEST_F(ProjectZipTest, OnlyLowerCaseTxtGoesToTheDataFolderAndSubfoldersStay)
{
    const QString archive = out.file("in.zip");
    WriteArchive(archive, {{"m.txt", "m"}, {"M2.TXT", "upper"}, {"sub/page.kxm", "k"}, {"x.fmt", "f"}});
    auto form = NewForm();
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
    // The second answer names a destination folder that does not exist yet; the import creates it.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(out.file("chosen")));
    form->MIFileImportClick();
    EXPECT_EQ(readBytes(env.dir().file("data/m.txt")), "m");
    // m.txt went to the data folder; the upper-case M2.TXT stays with the rest, and "sub" keeps
    // its entry inside it.
    EXPECT_EQ(Contents(out.file("chosen")), (QStringList{"M2.TXT", "sub", "x.fmt"}));
    EXPECT_EQ(readBytes(out.file("chosen/sub/page.kxm")), "k");
}

TEST_F(ProjectZipTest, AHostileArchiveWritesNothingOutsideAndSaysWhatItSkipped)
{
    const QString archive = out.file("hostile.zip");
    // Entries that climb upward, are absolute, climb with backslashes, name a drive, name a
    // network share or are a symbolic link, then one plain entry; only "link.kxm" gets the link
    // mode.
    WriteArchive(archive,
                 {{"../evil.txt", "x"},
                  {"/abs.seq", "x"},
                  {"a\\..\\..\\b.kxm", "x"},
                  {"C:\\evil.ini", "x"},
                  {"\\\\server\\evil.kxm", "x"},
                  {"link.kxm", "/etc/passwd"},
                  {"good.kxm", "fine"}},
                 S_IFLNK | 0777);
    auto form = NewForm();
    // The listing before import proves afterwards that nothing new appeared in the environment's
    // folder.
    const QStringList before = Contents(env.dir().path());
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(SeqDir() + "/In"));
    form->MIFileImportClick();
    EXPECT_EQ(Contents(SeqDir() + "/In"), QStringList{"good.kxm"});
    EXPECT_EQ(Contents(env.dir().path()), before);
    EXPECT_EQ(Contents(out.path()), QStringList{"hostile.zip"});
    ASSERT_EQ(messages.Messages().size(), 1);
    const QString message = messages.Messages().front().Msg;
    // Six of the seven entries, every one but good.kxm, are skipped and reported together in one
    // message.
    EXPECT_TRUE(message.startsWith("6 entries of the archive were not unpacked:")) << Str(message);
    for (const char *name : {"../evil.txt", "/abs.seq", "C:\\evil.ini", "link.kxm"})
        EXPECT_TRUE(message.contains(name)) << name;
    // Each skipped entry is also written to the debug log.
    EXPECT_TRUE(KXConst::DebugLog().contains("File not imported"));
}

TEST_F(ProjectZipTest, ADamagedArchiveIsRefusedBeforeTheQuestion)
{
    // A file named .zip whose content cannot be read as an archive.
    const QString archive = out.write("bad.zip", "PK\x03\x04 this is no archive");
    auto form = NewForm();
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
    EXPECT_THROW(form->MIFileImportClick(), EFormatError);
    // The import stops at the archive before asking for a destination folder.
    EXPECT_EQ(dialogs.Requests().size(), 1) << "no folder is asked for";
}

TEST_F(ProjectZipTest, AnArchiveThatCannotBeWrittenLeavesNoPartialFile)
{
    auto form = FormOnProject();
    form->GoToPage(1);
    // A full disk, and one a few KB short of the archive.
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(out.file("whole.zip")));
    // An export to an ordinary folder gives the archive's size, which sizes the small disks below.
    form->MIFileExportClick();
    const qint64 size = QFileInfo(out.file("whole.zip")).size();
    // Two cases: no room at all, and room rounded down to whole 4096-byte blocks about 2 KB short
    // of the archive. With size 100000, (100000 − 2048) / 4096 = 23, giving 94208 bytes.
    for (const qint64 roomLeft : {qint64(0), (size - 2048) / 4096 * 4096}) {
        const QString folder = out.file(QStringLiteral("full%1").arg(roomLeft));
        // A file system 64 KB larger than the archive, so the filler alone decides the free room.
        SmallDisk disk(folder, size + 64 * 1024);
        if (!disk.Mounted())
            GTEST_SKIP() << "no permission to mount a small file system";
        // An earlier archive at the destination must survive a failed export byte for byte.
        out.write(QDir(out.path()).relativeFilePath(folder + "/Door.zip"), "the earlier archive");
        disk.Fill(roomLeft);
        dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(folder + "/Door.zip"));
        EXPECT_THROW(form->MIFileExportClick(), EInOutError) << roomLeft << " of " << size << " bytes left";
        EXPECT_EQ(readBytes(folder + "/Door.zip"), "the earlier archive");
        // Only the earlier archive and the filler remain, so the failed export left no partial or
        // temporary file.
        EXPECT_EQ(Contents(folder), (QStringList{"Door.zip", "filler"}));
    }
    {
        // On a read-only file system no file can be created, so the export must throw and leave
        // the folder empty.
        SmallDisk disk(out.file("ro"), 1 << 20);
        ASSERT_TRUE(disk.MakeReadOnly());
        dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(out.file("ro/Door.zip")));
        EXPECT_THROW(form->MIFileExportClick(), EInOutError);
        EXPECT_TRUE(Contents(out.file("ro")).isEmpty());
    }
}

// An archive made elsewhere (Python's zipfile) that holds a measurement file that
// exists, then a file "a", then "a/c": "a/c" cannot be put in place once "a" is a file.
// That is found before anything is written; the rest is unpacked, and the user hears
// which entry was skipped and why.
TEST_F(ProjectZipTest, AnEntryThatCannotBePutInPlaceIsFoundBeforeAnythingIsWritten)
{
    const QString data = env.dir().file("data");
    // The first .txt of the data folder, so the archive's first entry replaces a measurement that
    // exists.
    const QString existing = QDir(data).entryList({"*.txt"}, QDir::Files).value(0);
    ASSERT_FALSE(existing.isEmpty());
    const QString archive = out.file("half.zip");
    QProcess python;
    // Python's zipfile writes the three entries in the given order: the existing measurement, file
    // "a", then "a/c".
    python.start("/usr/bin/python3", {"-c",
                                      "import sys, zipfile\n"
                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                      "    z.writestr(sys.argv[2], 'replaced')\n"
                                      "    z.writestr('a', 'file a')\n"
                                      "    z.writestr('a/c', 'file c')\n",
                                      archive, existing});
    // The test fails, showing Python's error output, if python3 is missing or the script fails.
    ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0) << python.readAllStandardError().constData();

    auto form = NewForm();
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(out.file("In")));
    form->MIFileImportClick();
    // The measurement is replaced although "a/c" is skipped, because the conflict is found before
    // writing and only that entry is dropped.
    EXPECT_EQ(readBytes(data + "/" + existing), "replaced");
    EXPECT_EQ(Contents(out.file("In")), QStringList{"a"});
    EXPECT_EQ(readBytes(out.file("In/a")), "file a");
    ASSERT_EQ(messages.Messages().size(), 1);
    // The message gives the count, a CRLF, then each skipped name with its reason.
    EXPECT_EQ(Str(messages.Messages().front().Msg),
              "1 entries of the archive were not unpacked:\r\n"
              "a/c: the archive's entry a is a file where this entry needs a folder");
    EXPECT_EQ(Str(form->statusBar()->currentMessage()), "");
}

TEST_F(ProjectZipTest, AnArchiveHoldingANameTwiceIsRefusedAndSaysSo)
{
    const QString archive = out.file("twice.zip");
    QProcess python;
    // "-W ignore" silences zipfile's warning about a duplicate name, so both entries are written.
    python.start("/usr/bin/python3", {"-W", "ignore", "-c",
                                      "import sys, zipfile\n"
                                      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                      "    z.writestr('Door.kxm', 'first')\n"
                                      "    z.writestr('Door.kxm', 'second')\n",
                                      archive});
    ASSERT_TRUE(python.waitForFinished(30000) && python.exitCode() == 0) << python.readAllStandardError().constData();
    auto form = NewForm();
    dialogs.Queue(KXDialogs::TKXDialogAnswer::FileName(archive));
    // try and catch instead of EXPECT_THROW so the error's text can be checked.
    try {
        form->MIFileImportClick();
        ADD_FAILURE() << "imported";
    } catch (const EFormatError &error) {
        EXPECT_TRUE(error.Message().endsWith("it holds the entry name \"Door.kxm\" twice")) << error.what();
        // The refusal names the archive's own duplicate, not a clash with a file at the
        // destination.
        EXPECT_FALSE(error.Message().contains("already exists")) << error.what();
    }
    EXPECT_EQ(dialogs.Requests().size(), 1) << "refused before the question";
}

TEST_F(ProjectZipTest, NothingIsExportedOrImportedInLiveMode)
{
    // The station settings are written before the form is created, so the form reads them.
    WriteStationSettings({"Live Method=0"});
    auto form = FormOnProject();
    form->Live().Toggle();
    form->MIFileExportClick();
    form->MIFileImportClick();
    // In live mode neither command opens a dialog, so no request is recorded.
    EXPECT_TRUE(dialogs.Requests().isEmpty());
}
