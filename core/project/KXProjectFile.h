#pragma once
// The project file (SEQ file): a few keyword lines ("$PROJECTNAME …") that name the
// project and its companion files, then a table with one row per characteristic.
// A ".seq" file describes one project; a ".mseq" file, written by the project editor,
// carries several and names the project of each row in its "SEQNAME" column.
//
// Reading is split into steps the project runs in order: the file's lines
// (ReadLines), the keyword part (ReadKeywords), and the table, which builds the
// feature model and returns the groups and characteristic types (ReadTable). The
// writer produces the ".mseq" form.
#include "core/common/KXConst.h"
#include "core/platform/KxDateTime.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TFeatureList;

// How a project file is read: the extension ".mseq" (any case) makes a multi-project
// file, everything else a single-project file. pftSensorClient is never produced.
enum TKXPFileType : int { pftSensorMaster, pftSensorClient, pftMSEQ };

// The keyword lines at the top of a project file. File names are as written, relative
// to the project file's folder (see KXProjectFile::CompanionPath).
struct TKXProjectKeywords
{
    QString ProjectName; // "$PROJECTNAME", at most 50 characters
    QString ShortDesc;   // "$SHORTDESC"
    QString FormatFile;  // "$FORMAT"
    QString PickList;    // "$PICKLIST", the user-field file
    QString SEQFiles;    // "$SEQFILES": project names separated by ";"
    QStringList Depends; // "$DEPENDS": companion files, packed with the project on export
    // The line that ends the keyword part — the first one not beginning with "$", even
    // an empty one — split at TAB whatever the field separator; nothing more is done to
    // it (the project's column list).
    QStringList HeaderColumns;

    // "$FORMAT", else the first "$DEPENDS" name ending in ".fmt" (any case), else empty.
    QString FormatFileName() const;
};

// What the table reader needs to know besides the lines.
struct TKXProjectTableOptions
{
    TKXPFileType FileType = pftSensorMaster;
    QString SEQName;     // the project file's own name without folder and extension
    QString ProjectName; // "$PROJECTNAME": the "PROJECT" of rows that have none
    QString ShortDesc;   // "$SHORTDESC": the "SHORTDESC" of rows that have none
    int Decimals = 1;    // the project's default decimals (0..15)
    QChar FieldSeparator = u'\t';
    QChar DecimalSeparator = u'.';
    bool MaskUnreasonable = false; // mask limits taken from the reasonable limits
};

// A group (page) as the table defines it.
struct TKXGroupEntry
{
    QString Name;
    QString PictureFileName; // as written, relative to the project file's folder

    bool operator==(const TKXGroupEntry &) const = default;
};

// What the table gives besides the points and characteristics.
struct TKXProjectTable
{
    // "Front Page" (with the first row's picture) first, then the groups in the order
    // their names first appear, each with the picture of its first row. Empty when the
    // table has no row with a label.
    std::vector<TKXGroupEntry> Groups;
    // The distinct characteristic types, sorted and compared without regard to case;
    // an empty type counts too.
    QStringList CharTypes;
    // The text of the project's "Features loaded" log line: "3 groups, 2 points".
    QString FeaturesLoadedText;
};

// The columns of a written (".mseq") project file, in file order.
enum TKXMseqColumn : int {
    mcSEQName,
    mcProject,
    mcGroupName,
    mcPointName,
    mcLabel,
    mcFeature,
    mcMinValue,
    mcNomValue,
    mcMaxValue,
    mcRMinValue,
    mcRMaxValue,
    mcBmpImage,
    mcBmpCol,
    mcBmpRow,
    mcBmLabelX,
    mcBmLabelY,
    mcShortDesc,
    mcID,
    mcGage
};
inline constexpr int MseqColumnCount = mcGage + 1;

// One row of a written project file: the values as texts (numbers already written
// with the project's decimal separator, an empty text for a missing number).
using TKXMseqRow = std::array<QString, MseqColumnCount>;

// The keyword lines of a written project file.
struct TKXMseqKeywords
{
    QString FormatFile;
    QString ProjectName;
    QString PickList;
    QString SEQFiles;       // project names separated by ";"
    kx::TDateTime Date = 0; // the moment of writing, for "$DATE"
};

namespace KXProjectFile {

// The group every project opens with, its first page (see TKXProjectTable::Groups).
inline const QString FrontPageGroup = QStringLiteral("Front Page");

TKXPFileType FileTypeOf(const QString &fileName);

// The lines of a project file in the project's encoding: feDefault detects it (byte-order
// mark, else UTF-8 when valid, else Windows-1252), feUTF8 the same, feAnsi reads bytes
// without a byte-order mark as Windows-1252. Lines end with CR LF, LF or CR. Raises
// EInOutError when the file is missing or cannot be read.
QStringList ReadLines(const QString &fileName, TKXFileEncoding encoding);

// The keyword part: the lines from the top up to the first one that does not begin
// with "$". Keywords are recognised by the start of the line, case-sensitively, and
// their values start at a fixed place (one blank after the keyword) and are taken as
// they stand; a later line of the same keyword wins. Other "$" lines are ignored.
TKXProjectKeywords ReadKeywords(const QStringList &lines);

// The local path of a file name read from a project file: relative to the project
// folder, "\" as separator, letter case looked up per component, trailing blanks and
// dots ignored as Windows does. Empty for an empty name.
QString CompanionPath(const QString &projectDir, const QString &name);

// Builds the feature model from the table: `points` is emptied first, then every row
// with a "LABEL" finds or creates its point and characteristic and sets its definition.
// Never raises for anything in the lines: missing columns, short rows and texts that
// are no numbers read as empty, NaN or -1.
//
// Rows are counted from 1 after the header (rows without a label too) and that number
// is a characteristic's ID; rows naming the same project, group, point and label
// describe one characteristic, the later row winning. "NDECIMALS" outside 0..15 gives
// the project default. Numbers are read with options.DecimalSeparator only; the
// process-wide separator is neither used nor changed.
TKXProjectTable ReadTable(const QStringList &lines, const TKXProjectTableOptions &options, TFeatureList &points);

// --- writing ---------------------------------------------------------------------------------
// The name of a column of the written file; empty outside 0..MseqColumnCount - 1.
QString MseqColumnName(int index);

// The text of a written project file: "$FORMAT", "$DATE" (month/day/year@hours:minutes:
// seconds with the date and time separators of the settings), "$PROJECTNAME",
// "$PICKLIST", "$SEQFILES", the header and one line per row, every value followed by
// the separator and every line ended by CR LF.
//
// Values are written as they stand, except those that would not read back: a value that
// holds the separator, a line break or "$D$A", begins with '"' or is enclosed in
// apostrophes is written in the quoted form of delimited text (KXLib::ArrayToDelimitedStr),
// and a row that would read as an empty or a keyword line has its first value in double
// quotes. So every row reads back with the values it was written with (trimmed, and with
// its line breaks as CR LF).
//
// Raises EConvertError for a separator that cannot separate (CR, LF, '"') and for a
// keyword value that holds a line break (keyword values are never quoted).
QString MseqText(const TKXMseqKeywords &keywords, const std::vector<TKXMseqRow> &rows, QChar separator);

// Writes MseqText to the file, replacing it atomically: in Windows-1252, the code page
// the stations share, or as UTF-8 with a byte-order mark when the text holds characters
// that code page lacks (so nothing is lost). Raises EInOutError when the file cannot be
// written and EConvertError as MseqText does or for text no encoding can hold.
void WriteMseqFile(const QString &fileName, const TKXMseqKeywords &keywords, const std::vector<TKXMseqRow> &rows,
                   QChar separator);

} // namespace KXProjectFile
