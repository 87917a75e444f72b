// Arbitrary bytes as a project file: keyword lines and the characteristic table are
// read into the feature model, which is written as a ".mseq" text and read again.
// Nothing may crash or hang; what the reader builds must keep its invariants (decimals
// 0..15, "Front Page" first, sorted characteristic types), and the written file must
// read back to the same points and characteristics.
#include "core/features/KXFeature.h"
#include "core/platform/KXLibConvert.h"
#include "core/project/KXProjectFile.h"
#include "core/platform/KxTextFile.h"
#include "fuzz/FuzzText.h"

#include <QSet>
#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

// A characteristic as the row the writer gets; numbers only when `withNumbers`.
TKXMseqRow RowOf(const TFeature &point, const TChar &c, QChar decimalSeparator, bool withNumbers)
{
    const TKXChar &kx = c.KX();
    const auto number = [&](double value) {
        return withNumbers ? KXLib::DoubleToStr(value, c.Decimals(), decimalSeparator) : QString();
    };
    const auto position = [](int value) { return value == -1 ? QString() : QString::number(value); };
    return {point.SEQName(),
            kx.Project(),
            point.GroupName(),
            point.Name(),
            c.Name(),
            kx.Feature(),
            number(kx.Min_Value()),
            number(kx.Nom_Value()),
            number(kx.Max_Value()),
            number(kx.RMin_Value()),
            number(kx.RMax_Value()),
            kx.BMP_Image(),
            position(kx.BMP_Col()),
            position(kx.BMP_Row()),
            position(kx.BMLabelX()),
            position(kx.BMLabelY()),
            kx.ProjectShortDesc(),
            kx.IDText(),
            kx.Gage()};
}

void CheckTable(const TKXProjectTable &table, const TFeatureList &points)
{
    Check(points.Count() == 0 ? table.Groups.empty() : table.Groups.front().Name == u"Front Page");
    QSet<QString> groupNames;
    for (const TKXGroupEntry &group : table.Groups)
        groupNames.insert(group.Name);
    Check(groupNames.size() == qsizetype(table.Groups.size()));
    for (qsizetype i = 1; i < table.CharTypes.size(); ++i)
        Check(table.CharTypes[i - 1].compare(table.CharTypes[i], Qt::CaseInsensitive) < 0);
    for (const TFeature *point : points) {
        Check(groupNames.contains(point->GroupName()));
        for (const TChar *c : point->Chars()) {
            Check(c->Decimals() >= 0 && c->Decimals() <= 15);
            Check(c->KX().ID() >= 1);
            Check(!c->Name().isEmpty());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // Two control bytes: field separator, file type, masking; default decimals and the
    // decimal separator. The rest is the file.
    static const char16_t separators[] = {u'\t', u';', u',', u'|', u' ', u'\'', u'$', u'.'};
    TKXProjectTableOptions options;
    options.FieldSeparator = separators[data[0] & 7];
    options.FileType = data[0] & 8 ? pftMSEQ : pftSensorMaster;
    options.MaskUnreasonable = data[0] & 16;
    options.Decimals = data[1] & 15;
    options.DecimalSeparator = data[1] & 16 ? u',' : u'.';
    options.SEQName = QStringLiteral("Fuzz");
    options.ProjectName = QStringLiteral("Project");

    const QString text = kx::DecodeText(QByteArrayView(data + 2, qsizetype(size - 2))).Text;
    const QStringList lines = kx::SplitLines(text);
    const TKXProjectKeywords keywords = KXProjectFile::ReadKeywords(lines);
    Check(keywords.ProjectName.size() <= 50);

    TFeatureList points;
    const TKXProjectTable table = KXProjectFile::ReadTable(lines, options, points);
    CheckTable(table, points);

    // Written and read again: the same points with the same characteristics. The file
    // has no decimals column, so numbers compare only where the default applies.
    std::vector<TKXMseqRow> rows;
    for (const TFeature *point : points)
        for (const TChar *c : point->Chars())
            rows.push_back(RowOf(*point, *c, options.DecimalSeparator, true));
    TKXMseqKeywords written;
    written.ProjectName = keywords.ProjectName;
    const QStringList again = kx::SplitLines(KXProjectFile::MseqText(written, rows, options.FieldSeparator));
    TKXProjectTableOptions readAgain = options;
    readAgain.FileType = pftMSEQ;
    TFeatureList reread;
    CheckTable(KXProjectFile::ReadTable(again, readAgain, reread), reread);

    Check(reread.Count() == points.Count());
    for (int i = 0; i < points.Count(); ++i) {
        const TFeature &before = *points.GetItem(i);
        const TFeature &after = *reread.GetItem(i);
        Check(before.CharCount() == after.CharCount());
        for (int k = 0; k < before.CharCount(); ++k) {
            const TChar &c = *before.Chars().GetItem(k);
            const bool withNumbers = c.Decimals() == options.Decimals;
            Check(RowOf(before, c, options.DecimalSeparator, withNumbers)
                  == RowOf(after, *after.Chars().GetItem(k), options.DecimalSeparator, withNumbers));
        }
    }
    return 0;
}
