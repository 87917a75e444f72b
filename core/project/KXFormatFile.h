#pragma once
// The two small companion files of a project file:
//
// - the format file (".fmt", or the shared ".fms" that stands for every project):
//   how the measurement text files are laid out — their extension, their field
//   separator and the names of their columns;
// - the user-field file (picklist): captions and options of the user fields USER1 to
//   USER10 that measurement files may carry.
//
// The readers only read: they return what the file says, and the project decides
// what to keep (which file to read, what a missing file means, the session-log lines).
// Both files are text files in any encoding that KxTextFile detects, with CR LF, LF or
// CR line breaks.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// --- format file ------------------------------------------------------------------------------

// The layout of a project's measurement text files, as a format file gives it.
struct TKXMeasFileFormat
{
    // "." followed by the "$EXT=" value; ".txt" when the file names none.
    QString FileExtension = QStringLiteral(".txt");
    QChar FieldSeparator = u',';
    // The column names in file order; an empty name is a column too (columns are
    // positional).
    QStringList Columns;

    bool operator==(const TKXMeasFileFormat &) const = default;
};

// --- user-field file ---------------------------------------------------------------------------

// Options value that marks a user field whose values are numbers ("bit 2" means the
// value 2, as "bit n" means the value n throughout the program).
inline constexpr uint32_t UserFieldNumeric = 2;

// One user field of the project (USER1 … USER10).
struct TKXUserField
{
    QString Caption;
    QString PickList; // kept for the field editor; no file fills it
    uint32_t Options = 0;

    bool IsNumeric() const { return (Options & UserFieldNumeric) != 0; }
    bool operator==(const TKXUserField &) const = default;
};

inline constexpr int UserFieldCount = 10;
// The project's user fields; element 0 is USER1.
using TKXUserFields = std::array<TKXUserField, UserFieldCount>;

// What a user-field file says about one field.
struct TKXUserFieldEntry
{
    uint32_t Options = 0;
    // The line after the "#FIELD" line; none when the file ends right after it, in which
    // case the field keeps its caption.
    std::optional<QString> Caption;
};

// The content of a user-field file: fields 1, 2, … in file order.
struct TKXUserFieldFile
{
    std::vector<TKXUserFieldEntry> Fields; // at most UserFieldCount
    // False when reading stopped at an eleventh "#FIELD" line. The project writes its
    // "User fields loaded" log line only for a file read to its end.
    bool ReadToEnd = true;

    // Sets the options and captions of the fields the file names; the others keep
    // their values.
    void ApplyTo(TKXUserFields &fields) const;
};

namespace KXFormatFile {

// --- format file ---
// The format a format file's text describes. Two items are looked for anywhere in it:
// the extension after "$EXT=" (up to the end of its line, trimmed, a leading "." dropped)
// and the column definition between the first "|:" and the next ":|" (the whole text
// when the markers are missing). The definition's separator is TAB when it holds the
// two characters "\t", else the first of TAB, ";", ",", ":" that occurs in it, else
// ","; the names are split at the separator and at line breaks, lose every "$" and are
// trimmed. Like a list of lines, a definition that ends with a separator has no empty
// last column.
TKXMeasFileFormat ParseFormatText(QStringView text);
// Reads a format file; nothing when the file is missing or cannot be read (a folder,
// no permission, a read error), which the project treats alike.
std::optional<TKXMeasFileFormat> ReadFormatFile(const QString &fileName);

// --- user-field file ---
// Lines that begin with "#FIELD" (in any letter case) open fields 1, 2, …; the line's
// eighth character is the field's options digit (0 when it is no digit or missing),
// the next line, as it stands, the caption. The caption line is looked at too, so it
// may open the next field. An eleventh "#FIELD" line stops reading at once.
TKXUserFieldFile ParseUserFieldText(QStringView text);
// Reads a user-field file; nothing when the file is missing or cannot be read.
std::optional<TKXUserFieldFile> ReadUserFieldFile(const QString &fileName);

} // namespace KXFormatFile
