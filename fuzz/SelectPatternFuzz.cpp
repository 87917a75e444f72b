// Arbitrary text as the file-name pattern of a TCP notice, given to the measurement
// index's Select(pattern) over a small data folder, with and without a field filter in
// force. Properties: nothing is raised and nothing crashes or hangs; the records
// selected are exactly those the filter shows whose measurement id matches the text as
// a "like" pattern (so the text cannot reach into the filter language); an overlong
// pattern selects nothing; the filter of the cursor is as it was afterwards.
#include "fuzz/FuzzState.h"
#include "fuzz/FuzzText.h"
#include "core/measurements/KXData.h"
#include "core/platform/KxFilterExpr.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

// Files whose names hold the characters a pattern could play with.
struct TFixture
{
    TFixture()
    {
        const char *names[] = {"Door_1.txt",   "Door_it's.txt", "Door_50%.txt",
                               "Door_a_b.txt", "Door_''.txt",   "Door_\xC3\x84rger.txt"};
        const char *traces[] = {"A", "B", "A", "B", "A", "B"};
        for (int i = 0; i < 6; ++i) {
            QFile file(Dir.filePath(QString::fromUtf8(names[i])));
            if (file.open(QIODevice::WriteOnly))
                file.write(QByteArray(traces[i]) + ";P1;Gap;4.1\r\n");
        }
        Data.SetColumns({"TRACE", "POINTNAME", "LABEL", "VALUE"});
        Data.SetFieldSeparator(u';');
        Data.SetDirectory(Dir.path());
        Data.LoadFiles("Door", lmUpdateAll);
        Data.GetFilter(0)->SetField(phfTraceID);
    }

    QTemporaryDir Dir;
    TKXData Data;
};

void SelectAndCheck(TKXData &data, const QString &pattern)
{
    kx::TKxCursor &dataSet = data.DataSet();
    const QString filter = dataSet.Filter();
    const bool filtered = dataSet.Filtered();
    data.UnselectAllRecords();
    data.Select(pattern);
    Check(dataSet.Filter() == filter && dataSet.Filtered() == filtered);

    const kx::TKxLikePattern like(pattern);
    kx::TKxCursor all(data.FilesData());
    all.SetFiltered(false);
    int selected = 0;
    for (all.First(); !all.Eof(); all.Next()) {
        const bool shown = dataSet.IsVisible(all.GetBookmark());
        const bool expected =
            pattern.size() <= TKXData::MaxPatternLength && shown && like.Matches(all.AsString(TKXData::dfMeasID));
        const bool isSelected = all.AsInteger(TKXData::dfSelected) == 1;
        Check(isSelected == expected);
        selected += isSelected;
    }
    Check(selected == data.SelectedCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TFixture fixture;
    const QString pattern = kxfuzz::textFromBytes(data, size, false);
    TKXData &index = fixture.Data;

    index.GetFilter(0)->SetValue(QString());
    index.UpdateFilter();
    SelectAndCheck(index, pattern);

    index.GetFilter(0)->SetValue(QStringLiteral("A"));
    index.UpdateFilter();
    SelectAndCheck(index, pattern);
    kxfuzz::forgetSessionLog(); // the filter updates were logged
    return 0;
}
