#pragma once
// The general helper library: plain routines without state for paths and folders,
// texts and NAME=value lists, numbers and their byte forms, Variants, versions and
// colours. Scripts reach every routine through their library "ZelLib"; the
// statistics use IsDoubleOK.
//
// Routines named like those of the product utilities (KXLib) are the same routines
// where they behave the same, and differ where noted below. Paths use "/"; a "\"
// in a path that a script passes counts as a separator too.
//
// No routine raises for bad text or missing files, except where a comment says so.
// Byte texts are QByteArray; a byte stands for the character of the program's ANSI
// code page (Windows-1252) where a text is made of them.
#include "core/common/KXLibColors.h"
#include "core/platform/KXLibConvert.h"
#include "core/common/KXLibFiles.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxFormatSettings.h"
#include "core/platform/KxStringList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <span>

class QIODevice;

namespace ZelLib {

using KXLib::TProductVersion;

// --- the same as in KXLib ---------------------------------------------------------------
using KXLib::DoubleToStr;
using KXLib::GetNextToken;
using KXLib::IntToSignedStr;
using KXLib::IsDoubleOK;
using KXLib::OptionEnabled;
using KXLib::ParamStrToBool;
using KXLib::ProdVersionToStr;
using KXLib::SubString;

using KXLib::ColorToAlphaColor;
using KXLib::GetDocumentsDir;
using KXLib::GetPublicDir;
using KXLib::GetUserTempDir; // raises EInOutError when the system names no folder
using KXLib::PathIsRelative;
using KXLib::StrToFileName;
// The same results as KXLib: system colours are resolved first.
using KXLib::BackgroundToTextColor;
// Reads "1.2.3" as 1.2.3.0 like KXLib, so the text ProdVersionToStr writes reads back
// (reading by the places of the dots gave 1.2.0.3).
using KXLib::StrToProdVersion;
// An executable here carries one version, no separate file and product versions:
// the program's own file gives the compiled-in version, an empty or missing name
// 0.0.0.0, and any other file raises EInOutError ("no version information").
using KXLib::GetAppVersion;

// KXLib routines on paths, with "\" read as "/". AddBackSlash and PathExists are
// KXLib's own, reading the name as a script's (KXLib::TPathReading::Script).
kx::TDateTime GetFileDate(const QString &fileName);
QString GetFiles(const QString &filter);

// --- differing from KXLib ------------------------------------------------------------------
// 1 or 0 in 8 bits.
int8_t BoolToInt(bool value);
// The perceived brightness of the colour's three low bytes taken as red, green and
// blue as they are: a system colour is not resolved first.
float RGBBrightness(TColor color);

// StrToDouble in four forms; every one gives NaN for blank, unreadable or
// non-finite texts. The forms with `decimals` round the value as the double holds
// it, with Rnd: "2.675" gives 2.67, since the double nearest to 2.675 lies below the
// half (KXLib.StrToDouble rounds the text's own digits and gives 2.68).
// 1. The process-wide separator, or the one the text shows with `autoDetectSeparator`.
double StrToDouble(QStringView s, int decimals, bool autoDetectSeparator = false);
// 2. As 1 without rounding.
double StrToDouble(QStringView s, bool autoDetectSeparator);
// 3. The decimal separator of `formatSettings`; no detection, no rounding.
double StrToDouble(QStringView s, const kx::TFormatSettings &formatSettings);
// 4. As 3, rounded to `decimals`.
double StrToDouble(QStringView s, int decimals, const kx::TFormatSettings &formatSettings);

// --- files and folders ------------------------------------------------------------------------
// The empty text stays empty; otherwise every "/" (or "\") at the end is removed and
// one "/" appended.
QString AddSlash(const QString &fileName);
// True when the folder exists or could be made with all missing folders above it.
bool CheckDir(const QString &dir);
// `fileName` without `rootDir` (with a "/" added) where the name begins with it,
// letter case ignored and "\" and "/" alike; the rest as written. Unchanged when
// `rootDir` is empty or the name does not begin with it.
QString GetRelativeFileName(const QString &rootDir, const QString &fileName);
// The folder above the file's folder, a folder right below the root not left: the
// same routine as KXLib's (either separator accepted).
using KXLib::ParentDir;
// True for a network share name ("\\server\share", "//server/share") or a file on a
// mounted network file system (NFS, SMB/CIFS, sshfs and the like).
bool IsNetworkFile(const QString &fileName);
// The file system type ("ext4", "nfs4", ...) of the mount that holds `absolutePath`
// in a mount table in the form of /proc/self/mounts (the last mount of the longest
// mount point that holds it); empty when none does.
QString MountTypeOf(const QString &absolutePath, QByteArrayView mountTable);
// True when a new file can be made in the folder: probed with a temporary file of a
// name no other file has, removed at once.
bool IsDirectoryWriteable(const QString &dir);
// True when a network interface other than the loopback one is up and running with
// an address.
bool IsInternetConnected();

// A text encoding: a value, owned by whoever holds it (nothing to free).
class TZelEncoding
{
public:
    // UTF-8.
    TZelEncoding();
    static TZelEncoding UTF8() { return {}; }
    // An encoding by the name it is registered under ("utf-8", "windows-1252",
    // "ISO-8859-2", "Shift_JIS", ...), letter case ignored; nothing when unknown.
    static std::optional<TZelEncoding> FromName(const QString &name);
    // An encoding by Windows code page number (1252, 850, 65001, 1200, ...; 0 is the
    // program's ANSI code page, Windows-1252); nothing when unknown.
    static std::optional<TZelEncoding> FromCodePage(int codePage);

    // The name the encoding is known by ("UTF-8", "windows-1252", ...).
    QString Name() const { return m_name; }
    // Bytes to text; bytes that are no valid sequence become U+FFFD (Windows-1252
    // gives every byte its character).
    QString Decode(QByteArrayView bytes) const;
    // Text to bytes; a character the encoding lacks becomes its substitute character
    // (for Windows-1252 "?").
    QByteArray Encode(QStringView text) const;

    bool operator==(const TZelEncoding &other) const { return m_name == other.m_name; }

private:
    enum class Kind { UTF8, Windows1252, Converter };
    TZelEncoding(Kind kind, QString name) : m_kind(kind), m_name(std::move(name)) {}
    Kind m_kind = Kind::UTF8;
    QString m_name = QStringLiteral("UTF-8");
};

// An integer text of 0 or more is a code page number; any other non-empty text an
// encoding name. UTF-8 for the empty text, a negative number and every name or code
// page the system does not know.
TZelEncoding GetEncodingByName(const QString &encodingName);

// --- truth values, numbers and bytes ----------------------------------------------------------
// "YES" or "NO".
QString BoolToParamStr(bool value);
// An integer text (KXLib) whose value is not 2147483647.
bool IsInteger(QStringView value);
// StrToDouble form 2 without separator detection gives a valid number.
bool IsNumeric(QStringView value);
// NaN for NaN or an infinite value; otherwise rounded to `decimals` places, halves
// away from zero, on the value as it is stored (KXLib.RoundHalfAwayFromZero).
double Rnd(double value, int decimals);
// Read with "." whatever the regional settings (the strict number grammar);
// `def` when the text cannot be read or is not finite.
double StrToSysFloat(QStringView value, double def = 0);
// Up to 15 significant digits with "." and no thousands separators, trailing zeros
// dropped ("0.1", "-12.5", "100"); the scientific form ("1.5E20", "1E-6") when the
// integer part needs more than 15 digits or a value other than 0 lies below
// 0.00001. NaN and the infinities give "NAN", "INF" and "-INF".
QString SysFloatToStr(long double value);
// The short date, a blank and the long time of the process-wide formats, the time
// left out at exactly midnight; the empty text for 0 or less, NaN, infinity and
// values beyond the calendar.
QString DateTimeToCaption(kx::TDateTime dateTime);

// The first `len` bytes of `s` as a big-endian number; 0 when `len` < 1 or `s` holds
// fewer bytes. Over more than four bytes the low 32 bits of the value remain (the
// value of the last four).
int32_t ByteStrToInt(QByteArrayView s, int len);
// The 8-bit character of that code.
char ByteToAnsiChar(uint8_t value);
// 4 bytes, most significant first.
QByteArray IntToByteStr(int32_t value);
// 2 bytes, high byte first.
QByteArray SmallIntToByteStr(int16_t value);
QByteArray WordToByteStr(uint16_t value);
// The bytes of `value`, least significant first, into `bytes` from index 0: as many
// as both hold (an empty `bytes` stays as it is).
void IntToBytes(int32_t value, std::span<uint8_t> bytes);
// A set as its bytes (a set of up to 32 elements is a bit mask in up to 4 bytes):
// IntToSet writes the `size` lowest bytes of `value`, least significant first, into
// `set`; SetToInt gives the integer whose `size` lowest bytes are the first `size`
// bytes of `set`, the rest 0. `size` is capped at 4 and at the bytes `set` holds;
// bytes of `set` beyond it are not touched.
void IntToSet(int32_t value, std::span<uint8_t> set, int size);
int32_t SetToInt(std::span<const uint8_t> set, int size);
// The stream's bytes from its current position to its end, one character per byte
// (Windows-1252).
QString StreamToStr(QIODevice &stream);
// 0 for a null Variant and for one that holds no ordinal value (integer kinds and
// Boolean are ordinal; floating point and texts are not, so the text "12" gives 0);
// otherwise its integer value, True being -1 as the Variant conversion gives it.
int32_t VarToInt(const QVariant &value);
// NaN for a null Variant and for one that holds no number (ordinal or floating
// point); otherwise its value.
double VarToDouble(const QVariant &value);

// --- texts and lists ------------------------------------------------------------------------------
// Empty after trimming blanks and control characters.
bool IsEmptyString(QStringView s);
// The longest text PadLeft and PadRight make; a wider `totalWidth` raises
// EConvertError rather than take the memory.
inline constexpr int MaxPaddedLength = 1 << 20;
// `s` after (PadLeft) or before (PadRight) as many `paddingChar` as it is shorter
// than `totalWidth`; a longer `s` is returned whole.
QString PadLeft(const QString &s, int totalWidth, QChar paddingChar = u' ');
QString PadRight(const QString &s, int totalWidth, QChar paddingChar = u' ');
// The first character and every letter right after a "-" upper-cased (ASCII a to z
// only): "jean-luc" gives "Jean-Luc", "hELLO" gives "HELLO".
QString Capitalize(const QString &s);
// Every word capitalized, the small words (a, an, the, or, and, but, for, nor, to,
// as) in lower case except at the start: "the lord of the rings" gives "The Lord Of
// the Rings". Words end at a blank and at ! ( ) , . / : ? (not at a tab).
QString TitleCase(const QString &s);
// The text between the first `startChar` and the first `endChar` after it (to the
// end when none follows); empty unless the text holds both characters.
QString GetFirstPlaceholder(QStringView text, QChar startChar, QChar endChar);
// `values` becomes the parts of `s` cut at every `separator`; only the last part is
// trimmed (blanks and control characters). The empty text gives one empty part.
void SeparatorStrToArray(QString s, QChar separator, QStringList &values);
// The index of `value` in `list` by the list's own comparison; when absent, `value`
// is added (at the end, or at its place in a sorted list) and its index returned.
int AddDistinctStringListItem(kx::TStringList &list, const QString &value);
// Deletes every empty line, with `trimLines` also every line of blanks and control
// characters; the lines kept stay as they are.
void RemoveEmptyStrings(kx::TStringList &strings, bool trimLines);

// Configuration lines name=value in a string list (names compared as the list does).
// ReadCfgBool: ParamStrToBool of the value when the line exists, else `def`.
bool ReadCfgBool(const kx::TStringList &strings, const QString &name, bool def);
// The value as an integer text, `def` when it is none or the line is missing.
int32_t ReadCfgInteger(const kx::TStringList &strings, const QString &name, int32_t def);
// The value when the line exists (an empty value too), else `def`.
QString ReadCfgString(const kx::TStringList &strings, const QString &name, const QString &def);
// Set the line's value in place, or append the line when there is none.
void WriteCfgBool(kx::TStringList &strings, const QString &name, bool value);
void WriteCfgInteger(kx::TStringList &strings, const QString &name, int32_t value);
// Deletes the line `name` and appends "name=value" with `object`: the line moves to
// the end, an empty value too.
void WriteCfgString(kx::TStringList &strings, const QString &name, const QString &value,
                    const QVariant &object = QVariant());

// --- versions and colours -----------------------------------------------------------------------
TProductVersion EncodeProdVersion(uint32_t major, uint32_t minor, uint32_t release, uint32_t build);
// The colour's lightness (hue-saturation-lightness model, 0 to 1) raised by `delta`
// (IncreaseBrightness) or set to `brightness` (SetBrightness), kept within 0 to 1;
// the result is a plain colour (top byte 0). A system colour is not resolved first.
TColor IncreaseBrightness(TColor color, float delta);
TColor SetBrightness(TColor color, float brightness);

} // namespace ZelLib
