// Reads any bytes as a measurement file of a small door project: decoding, line and
// field splitting, header values and values. Nothing may crash or hang, and:
// - a file adds at most one value per characteristic (the first line wins), no more
//   values than it has counting lines;
// - the header returned with the values is the header read on its own;
// - the process-wide decimal separator is the same afterwards;
// - reading the same bytes from a file gives the same header, also when it is read
//   a piece at a time (for contents whose encoding a piece cannot change).
#include "core/features/KXFeature.h"
#include "core/measurements/KXMeasFile.h"
#include "core/platform/KxFormatSettings.h"
#include "fuzz/FuzzText.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

bool SameHeader(const std::optional<TKXMeasHeader> &a, const std::optional<TKXMeasHeader> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->TraceID == b->TraceID && a->Users == b->Users && a->Date == b->Date;
}

bool HasByteOrderMark(QByteArrayView bytes)
{
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

bool IsAscii(const uint8_t *data, size_t size)
{
    for (size_t i = 0; i < size; ++i)
        if (data[i] >= 0x80)
            return false;
    return true;
}

struct DoorProject
{
    TFeatureList points;

    DoorProject()
    {
        TFeature *p1 = points.NewFeature("Door", "Front", "P1");
        TFeature *p2 = points.NewFeature("Door", "Rear", "P2");
        TFeature *any = points.NewFeature("", "", "P3");
        int id = 1;
        for (auto [point, label] : {std::pair{p1, "P1_Gap"}, {p1, "P1_Flush"}, {p2, "P2_Gap"}, {any, "P3_Gap"}}) {
            TChar *c = point->Chars().NewChar(QString::fromLatin1(label));
            c->KX().SetID(id);
            c->SetDecimals(id++);
            c->KX().SetMin_Value(-1);
            c->KX().SetMax_Value(5);
        }
    }

    void CheckAtMostOneValueEach() const
    {
        for (const TFeature *f : points)
            for (const TChar *c : f->Chars())
                if (c->Actuals().Count() > 1)
                    kxfuzz::invariantBroken();
    }
};

const QString &ScratchFile()
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath("Door_fuzz.txt");
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // First byte: encoding, identification, scan-name format, separators, file check.
    static const char16_t separators[] = {u';', u',', u'\t', u'|'};
    const uint8_t control = data[0];
    const TKXFileEncoding encoding = TKXFileEncoding((control & 3) % 3);
    TKXMeasFileReader reader;
    reader.SetColumns(
        {"TRACE", "DATE", "TIME", "USER1", "user2", "GROUPNAME", "POINTNAME", "LABEL", "VALUE", "PROFILE"});
    reader.SetFileEncoding(encoding);
    reader.SetCharIdentification(control & 4 ? ciLabel : ciGroupLabel);
    reader.SetScanFileNameFormat(control & 8 ? sffCharLabel : sffCharId);
    reader.SetFieldSeparator(separators[(control >> 4) & 3]);
    reader.SetDecimalSeparator(control & 64 ? u',' : u'.');
    reader.SetDateFormat(control & 128 ? QStringLiteral("YYMMDD") : QStringLiteral("MM/DD/YYYY"));

    const uint8_t *body = data + 1;
    const size_t bodySize = size - 1;
    const QByteArrayView bytes(reinterpret_cast<const char *>(body), qsizetype(bodySize));
    const QString text = reader.DecodeText(bytes);
    const QChar separatorBefore = kx::FormatSettings().DecimalSeparator;

    DoorProject door;
    const TKXMeasFileRef file{"Door_fuzz.txt", "Door_fuzz.txt", "Door", 44893.5};
    const TKXMeasValuesResult result = reader.ReadValuesFromText(text, file, door.points, true);
    if (result.ValuesAdded > result.CountingLines || result.ValuesAdded > 4)
        kxfuzz::invariantBroken();
    door.CheckAtMostOneValueEach();
    if (kx::FormatSettings().DecimalSeparator != separatorBefore)
        kxfuzz::invariantBroken();

    const std::optional<TKXMeasHeader> header = reader.ReadHeaderFromText(text);
    if (!SameHeader(header, result.Header))
        kxfuzz::invariantBroken();

    // A second reading adds nothing.
    if (reader.ReadValuesFromText(text, file, door.points).ValuesAdded != 0)
        kxfuzz::invariantBroken();

    // Through a file: by content, the bytes read so far can judge the encoding other
    // than the whole file does, so that case is compared only for plain ASCII and for
    // files whose byte-order mark decides.
    if (encoding != feDefault || IsAscii(body, bodySize) || HasByteOrderMark(bytes)) {
        QFile scratch(ScratchFile());
        if (!scratch.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        scratch.write(bytes.data(), bytes.size());
        scratch.close();
        if (!SameHeader(reader.ReadHeader(ScratchFile()), header))
            kxfuzz::invariantBroken();
    }
    return 0;
}
