#pragma once
// Text files shared with other stations: reading with encoding detection, writing
// atomically in a chosen encoding, and the Windows-1252 code page that stands for
// the "ANSI code page" of those stations.
//
// Detection: a byte-order mark selects UTF-8, UTF-16LE or UTF-16BE; without one the
// bytes are UTF-8 when they are valid UTF-8 and hold at least one non-ASCII byte,
// otherwise Windows-1252. Plain ASCII counts as Windows-1252 because that is what
// other stations write, so a file that gains a "ü" later stays readable for them.
// A UTF-8 byte-order mark does not vouch for what follows it: before bytes that are
// no UTF-8 (a station that added the mark and wrote its code page) they read as
// Windows-1252 behind the mark, which is written back with them.
// Every decode in this module is lossless: encoding the text again in the detected
// encoding gives back the same bytes, so a line nobody changed is written back as it
// was. The one exception is a UTF-16 file of odd length, whose stray last byte is no
// code unit: it reads as U+FFFD. (Read as Windows-1252 instead, its text would be
// written back behind a mark that claims UTF-16, and every line would be lost on
// the next read.)
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace kx {

enum class TTextEncoding {
    Windows1252, // the "ANSI code page" of the stations; no byte-order mark
    Utf8,        // without byte-order mark
    Utf8Bom,
    Utf16LE,        // always with byte-order mark
    Utf16BE,        // always with byte-order mark
    Windows1252Bom, // Windows-1252 behind a UTF-8 byte-order mark
};

// --- Windows-1252 --------------------------------------------------------------
// A 256-entry table: every byte has its own character, so every byte round-trips.
// The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map
// to the control characters of the same number and back.
QString DecodeWindows1252(QByteArrayView bytes);
// Throws EConvertError when a character has no Windows-1252 byte: the text is never
// written with '?' in its place.
QByteArray EncodeWindows1252(QStringView text);
// The same with "?" for each character that has no Windows-1252 byte, as the
// system's conversion to its ANSI code page gives it.
QByteArray EncodeWindows1252Lossy(QStringView text);
bool FitsWindows1252(QStringView text);

// --- encodings -----------------------------------------------------------------------
struct TDecodedText
{
    QString Text;
    TTextEncoding Encoding = TTextEncoding::Windows1252;
};

// Detects the encoding of in-memory bytes and decodes them (byte-order mark removed).
TDecodedText DecodeText(QByteArrayView bytes);
// Whether `encoding` can store `text` so that it reads back unchanged (UTF-8 cannot
// store unpaired surrogates, Windows-1252 only its 256 characters).
bool CanEncode(QStringView text, TTextEncoding encoding);
// The bytes of a file in `encoding`, byte-order mark included where the encoding has
// one. Throws EConvertError when CanEncode is false.
QByteArray EncodeText(QStringView text, TTextEncoding encoding);

// --- lines -------------------------------------------------------------------------------
enum class TLineBreak : unsigned char { None, CRLF, LF, CR };

// A line with the break that ended it (None only for a last line without one).
struct TTextLine
{
    QString Text;
    TLineBreak Break = TLineBreak::None;
};

QStringView LineBreakText(TLineBreak lineBreak);
// Splits at CR LF, LF or CR, keeping each line's break so that joining text and
// break of every line gives back the input exactly. A final break does not start
// another (empty) line; the empty text has no lines.
std::vector<TTextLine> SplitLinesWithBreaks(QStringView text);
// The lines without their breaks, same rules.
QStringList SplitLines(QStringView text);
// Each line followed by `lineBreak` (the last one too).
QString JoinLines(const QStringList &lines, TLineBreak lineBreak = TLineBreak::CRLF);

// --- files -------------------------------------------------------------------------------
// Reads and decodes a whole file. Throws EInOutError when the file is missing, is not
// a regular file (a folder, a FIFO, a device) or cannot be read.
TDecodedText ReadTextFile(const QString &path);
// Writes `text` as it stands (line breaks are the caller's) in `encoding`: to a
// temporary file in the same folder, then renamed over the target, so a reader never
// sees half a file and a failure leaves the old file intact. Throws EInOutError when
// the file cannot be written (missing folder, read-only file or folder, disk full) and
// EConvertError when the text does not fit the encoding.
void WriteTextFile(const QString &path, QStringView text, TTextEncoding encoding);
// Writes raw bytes with the same atomic replace and the same failures.
void WriteFileAtomically(const QString &path, QByteArrayView bytes);

} // namespace kx
