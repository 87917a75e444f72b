#pragma once
// INI files with the semantics of the Windows profile functions, which the files of
// other stations (settings, User.ini, layout files, shift configuration) rely on:
//
// - Section lines: the first non-blank character is '[' and the name runs to the
//   first ']'. Names may hold '=', '|' and '\'. Key lines: the key is the text before
//   the first '=', the value the rest; both trimmed of blanks (space, tab). A value
//   enclosed in one pair of matching single or double quotes loses them on reading.
// - Section and key names are compared without regard to case; the first of
//   duplicate sections or keys wins; an empty key never matches. Lines before the
//   first section, comment lines (';') and other lines are kept but hold no keys.
// - Writing keeps every untouched line byte for byte, its line break included. A
//   rewritten key is replaced in place; a new key goes after the last non-blank line
//   of its section; a new section is appended at the end, without a blank line. New
//   lines end in CR LF. DeleteKey leaves the section header; EraseSection removes the
//   header and all its lines (of every section of that name).
// - The file keeps the encoding it was read in; a new file is Windows-1252. A value
//   that Windows-1252 cannot hold switches the file to UTF-16LE with byte-order mark,
//   which the Windows profile functions read natively; nothing is written as '?'.
// - A file holding a NUL is no text (binary, or UTF-16 without byte-order mark): it
//   counts as a file that cannot be read.
// - Names and values are written only when they read back as written: a value or
//   name holding CR, LF or NUL, an empty section or key name, a section name with ']', or
//   a key name with '=' or starting with '[' or ';' is refused with EKxIniWriteError.
//   Line breaks are not escaped here: the callers store delimited text, which already
//   writes them as "$D$A", and a second escape would be unknown to other stations.
// - No length limits.
#include "core/platform/KxTextFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kx {

class TIniDocument;

// What puts the bytes of an INI file on disk, replacing the file atomically; raises
// EInOutError when it cannot. The INI classes write through it.
using TIniFileWriter = std::function<void(const QString &fileName, QByteArrayView bytes)>;

// Sets the writer of the INI classes for its lifetime, then restores the previous
// one: tests make writes fail where file permissions cannot (as root).
class IniWriterOverride
{
public:
    explicit IniWriterOverride(TIniFileWriter writer);
    ~IniWriterOverride();
    IniWriterOverride(const IniWriterOverride &) = delete;
    IniWriterOverride &operator=(const IniWriterOverride &) = delete;

private:
    TIniFileWriter m_previous;
};

// The operations every INI file offers. Reads return the default when the key is
// missing; writes raise EKxIniWriteError when they cannot be carried out.
class TCustomIniFile
{
public:
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile &) = delete;
    TCustomIniFile &operator=(const TCustomIniFile &) = delete;

    const QString &FileName() const { return m_fileName; }

    virtual QString ReadString(const QString &section, const QString &ident, const QString &def) = 0;
    virtual void WriteString(const QString &section, const QString &ident, const QString &value) = 0;
    // The keys of a section in file order, each name once (as first spelt).
    virtual QStringList ReadSection(const QString &section) = 0;
    // The section names in file order, each once.
    virtual QStringList ReadSections() = 0;
    // "key=value" for each key of ReadSection, with the value as ReadString gives it.
    virtual QStringList ReadSectionValues(const QString &section) = 0;
    // True for a section header even when the section has no keys.
    virtual bool SectionExists(const QString &section) = 0;
    virtual bool ValueExists(const QString &section, const QString &ident) = 0;
    virtual void DeleteKey(const QString &section, const QString &ident) = 0;
    virtual void EraseSection(const QString &section) = 0;
    // Writes what is not on disk yet.
    virtual void UpdateFile() = 0;
    // Called each time the file has been written to disk (not when a write leaves it
    // as it was): whoever reported a failed write learns that it takes writes again.
    std::function<void()> OnWritten;

    // The program's integer text: decimal, or hexadecimal after "$", "x" or "0x".
    int32_t ReadInteger(const QString &section, const QString &ident, int32_t def);
    void WriteInteger(const QString &section, const QString &ident, int32_t value);
    // An integer other than 0 is true; any other text gives the default ("true" too).
    bool ReadBool(const QString &section, const QString &ident, bool def);
    // "1" or "0".
    void WriteBool(const QString &section, const QString &ident, bool value);
    // A number with the process-wide decimal separator; the default when unreadable.
    double ReadFloat(const QString &section, const QString &ident, double def);
    // The shortest text that reads back as the same double, with the process-wide
    // decimal separator; NaN and infinities are written as the empty text.
    void WriteFloat(const QString &section, const QString &ident, double value);

protected:
    explicit TCustomIniFile(QString fileName) : m_fileName(std::move(fileName)) {}

private:
    QString m_fileName;
};

// An INI document held in memory, optionally read from and written back to a file
// on request (UpdateFile).
class TMemIniFile : public TCustomIniFile
{
public:
    // What a file that exists but cannot be read (or is no text) gives: EInOutError,
    // or an empty document that keeps why in ReadError() and refuses UpdateFile, so
    // the file is never replaced by what little is known of it.
    enum class TUnreadable { Raise, KeepEmpty };

    // Empty, without a file.
    TMemIniFile();
    // Reads the file when it exists (missing: empty).
    explicit TMemIniFile(const QString &fileName, TUnreadable unreadable = TUnreadable::Raise);
    ~TMemIniFile() override;

    QString ReadString(const QString &section, const QString &ident, const QString &def) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    QStringList ReadSection(const QString &section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString &section) override;
    bool SectionExists(const QString &section) override;
    bool ValueExists(const QString &section, const QString &ident) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    void EraseSection(const QString &section) override;
    // Writes the document to FileName atomically, unless the file holds it already (as
    // read or last written); EKxIniWriteError when writing fails, when there is no file
    // name, or when the file could not be read at creation.
    void UpdateFile() override;

    void Clear();
    // The document as lines (without breaks), and replaced by lines.
    QStringList GetStrings() const;
    void SetStrings(const QStringList &lines);
    // The document read from the bytes of a file (encoding detected; bytes that are no
    // text give an empty document) and as such bytes.
    void LoadFromBytes(QByteArrayView bytes);
    QByteArray SaveToBytes() const;
    // The encoding the document was read in (Windows-1252 when new).
    TTextEncoding Encoding() const { return m_encoding; }
    // Why the file, which exists, could not be read at creation (TUnreadable::KeepEmpty);
    // empty when it was read or is missing.
    const QString &ReadError() const { return m_readError; }

private:
    std::unique_ptr<TIniDocument> m_doc;
    TTextEncoding m_encoding = TTextEncoding::Windows1252;
    std::optional<QString> m_fileText; // the text of FileName as read or last written
    QString m_readError;
};

// An INI file on disk with immediate writes: every public write is on disk when it
// returns, written whole to a temporary file that then replaces the old one. Before
// every read or write the file is checked, and read again when it changed on disk
// (size, time or identity), so a file shared with other stations is never overwritten
// with stale content. A write that leaves the text as the file holds it does not
// touch the file, so read-only shares and the file times other stations see stay as
// they are. A file that exists but cannot be read (no permission, not a regular
// file) gives defaults on reading and refuses writes, so it is never replaced by what
// little we know of it. After a failed write the document is read from disk again:
// what could not be written is never read back as if it had been.
class TKxIniFile final : public TCustomIniFile
{
public:
    explicit TKxIniFile(const QString &fileName);
    ~TKxIniFile() override;

    QString ReadString(const QString &section, const QString &ident, const QString &def) override;
    void WriteString(const QString &section, const QString &ident, const QString &value) override;
    QStringList ReadSection(const QString &section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString &section) override;
    bool SectionExists(const QString &section) override;
    bool ValueExists(const QString &section, const QString &ident) override;
    void DeleteKey(const QString &section, const QString &ident) override;
    void EraseSection(const QString &section) override;
    void UpdateFile() override;

    // The encoding of the file as last read or written.
    TTextEncoding Encoding() const { return m_encoding; }
    // Why the file, which exists, could not be read when it was last looked at; empty
    // when it was read (or does not exist).
    QString ReadError();

    // Defers writing to the end of an operation: while the outermost scope is open,
    // the writes change the document only, and writes to a file that cannot be read
    // are refused only then. The file is not read again while writes are pending.
    // Commit ends the scope; ending the outermost writes the file once and raises
    // EKxIniWriteError when that fails. A scope left without Commit (an exception on
    // its way) writes what it can and raises nothing: every path that ends normally
    // commits, so that a failure is reported.
    class BatchScope
    {
    public:
        explicit BatchScope(TKxIniFile &file);
        ~BatchScope();
        BatchScope(const BatchScope &) = delete;
        BatchScope &operator=(const BatchScope &) = delete;

        void Commit();

    private:
        bool End();

        TKxIniFile &m_file;
        bool m_open = true;
    };

private:
    struct TFileStamp
    {
        bool Exists = false;
        int64_t Size = 0;
        int64_t ModifiedNs = 0;
        uint64_t Inode = 0;
        uint64_t Device = 0;
        bool operator==(const TFileStamp &) const = default;
    };

    TFileStamp CurrentStamp() const;
    void Refresh();
    void Changed();
    void Flush();

    std::unique_ptr<TIniDocument> m_doc;
    TTextEncoding m_encoding = TTextEncoding::Windows1252;
    std::optional<TFileStamp> m_stamp; // of the file m_doc was read from or written to
    QString m_fileText;                // the file's text as read or last written
    QString m_readError;               // why the existing file could not be read
    bool m_dirty = false;
    int m_batchDepth = 0;
};

} // namespace kx
