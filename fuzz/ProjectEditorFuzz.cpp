// Arbitrary bytes as a SEQ file read by the project editor: the rows it builds are
// saved as a project file and read again. Nothing may crash or hang, and:
// - every row keeps ids from 1 on and a label;
// - the saved file reads back to the same values in every column it holds;
// - editing commands chosen by the bytes, undone one by one, bring back each table
//   before them in turn, and the undo history stays within its budget.
#include "app/model/KXProjectEditorDoc.h"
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

// The values of the saved columns, PROJECT aside (a row without one takes the file's
// project name when read), sorted.
QStringList SavedValues(const TKXCharTable &table)
{
    QStringList rows;
    for (const TKXCharRow &r : table.Rows()) {
        QStringList values;
        for (int c = 0; c < KXProjectEditor::ProjectFieldCount; ++c)
            if (KXProjectEditor::ProjectField(c) != cfProject)
                values << r[KXProjectEditor::ProjectField(c)];
        rows << values.join(QChar(1));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CheckRoundTrip(const TKXProjectDoc &doc)
{
    QString saved;
    try {
        saved = doc.ProjectFileText(0);
    } catch (const EKXError &) {
        return; // keyword values with line breaks cannot be written
    }
    TKXProjectDoc again;
    again.Mode = TKXProjectDoc::EditProject;
    int counter = 0;
    again.LoadSeqLines(QStringLiteral("Fuzz.mseq"), kx::SplitLines(saved), counter);
    Check(SavedValues(doc.Table) == SavedValues(again.Table));
}

// Runs commands picked by the bytes, then undoes them one at a time.
void CheckUndo(TKXProjectDoc &doc, const uint8_t *data, size_t size)
{
    doc.Table.SetUndoBudget(4096);
    std::vector<std::vector<TKXCharRow>> before;
    for (size_t i = 0; i + 1 < size && i < 16; i += 2) {
        const std::vector<TKXCharRow> &rows = doc.Table.Rows();
        if (rows.empty())
            break;
        const TKXCharRow &row = rows[data[i + 1] % rows.size()];
        TKXCharFilter point;
        point.SeqName = row[cfSeqName];
        point.GroupName = row[cfGroupName];
        point.PointName = row[cfPointName];
        std::vector<TKXCharRow> table = rows;
        switch (data[i] % 8) {
        case 0: doc.MoveChar(row.RowId, data[i] & 8); break;
        case 1: doc.DeleteRows({row.RowId}); break;
        case 2: doc.SetCell(row.RowId, TKXCharField(data[i] / 8 % CharFieldCount), QString::number(data[i + 1])); break;
        case 3: doc.MoveGroup(row[cfGroupName], rows.front()[cfGroupName]); break;
        case 4: doc.MergeAmbiguous({}); break;
        case 5: doc.ClearSeqNames(point); break;
        case 6: doc.RenameGroup({}, row[cfGroupName], QStringLiteral("g%1").arg(data[i + 1])); break;
        default: doc.SetPointPosition(point, data[i], data[i + 1]); break;
        }
        if (table != doc.Table.Rows()) {
            before.push_back(std::move(table));
            Check(doc.Table.CanUndo()); // the newest command is always kept
        }
        Check(doc.Table.UndoCount() <= 1 || doc.Table.UndoBytes() <= 4096);
    }
    // The budget may have forgotten the oldest commands: the newest are undone exactly.
    const size_t kept = size_t(doc.Table.UndoCount());
    Check(kept <= before.size());
    for (size_t k = 0; k < kept; ++k) {
        Check(doc.Undo());
        Check(before[before.size() - 1 - k] == doc.Table.Rows());
    }
    Check(!doc.Undo());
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
        return 0; // a missing column, a short row or a bad integer is refused with an error
    }
    for (const TKXCharRow &r : doc.Table.Rows()) {
        Check(r.GroupID >= 1 && r.PointID >= 1 && r.CharID >= 1);
        Check(!r[cfLabel].isEmpty());
    }
    doc.FileFilter = TKXProjectDoc::JoinSeqNames(doc.SeqFiles);
    CheckRoundTrip(doc);
    CheckUndo(doc, data, size);
    return 0;
}
