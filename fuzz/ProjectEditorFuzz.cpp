// Arbitrary bytes as a SEQ file read by the project editor: the rows it builds are
// saved as a project file and read again. Nothing may crash or hang; every row keeps
// ids from 1 on, and the saved file reads back to the same characteristics.
#include "app/editors/KXProjectEditorDoc.h"
#include "core/platform/KxError.h"
#include "core/platform/KxTextFile.h"
#include "fuzz/FuzzText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

QStringList Names(const TKXCharTable &table)
{
    QStringList names;
    for (const TKXCharRow &r : table.Rows())
        names << r[cfSeqName] + u'|' + r[cfGroupName] + u'|' + r[cfPointName] + u'|' + r[cfLabel] + u'|' +
                     r[cfMinValue] + u'|' + r[cfBmpCol] + u'|' + r[cfShortDesc];
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = kx::DecodeText(QByteArrayView(data, qsizetype(size))).Text;
    TKXProjectDoc doc;
    int counter = 0;
    try {
        doc.LoadSeqLines(QStringLiteral("Fuzz.seq"), kx::SplitLines(text), counter);
    } catch (const EKXError &) {
        return 0; // a missing column or a bad integer is refused with an error
    }
    for (const TKXCharRow &r : doc.Table.Rows()) {
        Check(r.GroupID >= 1 && r.PointID >= 1 && r.CharID >= 1);
        Check(!r[cfLabel].isEmpty());
    }
    doc.FileFilter = TKXProjectDoc::JoinSeqNames(doc.SeqFiles);
    QString saved;
    try {
        saved = doc.ProjectFileText(0);
    } catch (const EKXError &) {
        return 0; // keyword values with line breaks cannot be written
    }
    TKXProjectDoc again;
    again.Mode = TKXProjectDoc::EditProject;
    int counter2 = 0;
    again.LoadSeqLines(QStringLiteral("Fuzz.mseq"), kx::SplitLines(saved), counter2);
    Check(Names(doc.Table) == Names(again.Table));
    return 0;
}
