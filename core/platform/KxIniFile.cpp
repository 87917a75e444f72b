#include "core/platform/KxIniFile.h"

#include "core/platform/KXLibConvert.h"
#include "core/platform/KxError.h"
#include "core/platform/KxFormatSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <charconv>
#include <cmath>
#include <list>
#include <sys/stat.h>

namespace kx {

namespace {

bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

QStringView TrimBlanks(QStringView s)
{
    qsizetype begin = 0, end = s.size();
    while (begin < end && IsBlank(s[begin]))
        ++begin;
    while (end > begin && IsBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin);
}

// The lookup form of a section or key name.
QString Fold(QStringView name) { return TrimBlanks(name).toString().toCaseFolded(); }

// A NUL marks a file as no text when it is read (see ReadIniFile): written, it would
// make the file unreadable. It is refused like a line break.
bool HasLineBreak(QStringView s) { return s.contains(u'\r') || s.contains(u'\n') || s.contains(QChar(0)); }

// The name of a section line, or nothing for any other line.
std::optional<QStringView> SectionName(QStringView line)
{
    const QStringView text = TrimBlanks(line);
    if (!text.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = text.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return TrimBlanks(text.sliced(1, close - 1));
}

// Position of the '=' of a key line, or -1 for a line that holds no key (blank,
// comment, section, no '=', empty key).
qsizetype KeySeparator(QStringView line)
{
    const QStringView text = TrimBlanks(line);
    if (text.isEmpty() || text.startsWith(u';') || SectionName(line))
        return -1;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || TrimBlanks(line.first(eq)).isEmpty())
        return -1;
    return eq;
}

QString ValueOf(QStringView line, qsizetype eq)
{
    QStringView value = TrimBlanks(line.sliced(eq + 1));
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

[[noreturn]] void Refuse(const QString &what) { throw EKxIniWriteError(what); }

void CheckSectionName(QStringView section)
{
    const QStringView name = TrimBlanks(section);
    if (name.isEmpty())
        Refuse(QStringLiteral("An INI section needs a name"));
    if (name.contains(u']') || HasLineBreak(name))
        Refuse(QStringLiteral("The INI section name \"%1\" cannot be written").arg(name));
}

void CheckKeyName(QStringView ident)
{
    const QStringView name = TrimBlanks(ident);
    if (name.isEmpty())
        Refuse(QStringLiteral("An INI key needs a name"));
    if (name.contains(u'=') || name.startsWith(u'[') || name.startsWith(u';') || HasLineBreak(name))
        Refuse(QStringLiteral("The INI key name \"%1\" cannot be written").arg(name));
}

// The encoding a document is saved in: its own, unless the text does not fit it.
TTextEncoding EncodingForSave(QStringView text, TTextEncoding current)
{
    return CanEncode(text, current) ? current : TTextEncoding::Utf16LE;
}

// The text of an INI file. Text files hold no NUL; a file that does is binary, or
// UTF-16 without a byte-order mark, whose every ASCII character comes with a NUL.
// Its lines would mean nothing, and a key written to it would be appended to garbage:
// such a file counts as one that cannot be read.
TDecodedText ReadIniFile(const QString &fileName)
{
    TDecodedText decoded = ReadTextFile(fileName);
    if (decoded.Text.contains(QChar(0)))
        throw EInOutError(
            QStringLiteral("The file %1 is no text file (binary, or UTF-16 without a byte-order mark)").arg(fileName));
    return decoded;
}

TIniFileWriter &CurrentWriter()
{
    static TIniFileWriter writer;
    return writer;
}

// Writes the text through the current writer; the failure names the file.
void WriteIniText(const QString &fileName, QStringView text, TTextEncoding encoding)
{
    try {
        const QByteArray bytes = EncodeText(text, encoding);
        if (const TIniFileWriter &writer = CurrentWriter())
            writer(fileName, bytes);
        else
            WriteFileAtomically(fileName, bytes);
    } catch (const EInOutError &e) {
        throw EKxIniWriteError(e.Message(), fileName, dynamic_cast<const EKxDiskWriteError *>(&e) != nullptr);
    }
}

} // namespace

IniWriterOverride::IniWriterOverride(TIniFileWriter writer) : m_previous(std::move(CurrentWriter()))
{
    CurrentWriter() = std::move(writer);
}

IniWriterOverride::~IniWriterOverride() { CurrentWriter() = std::move(m_previous); }

// ---------------------------------------------------------------------------------------
// The lines of an INI text, with an index of its sections and keys for constant-time
// lookup. Lines live in a linked list so that deleting and inserting keys never moves
// other lines: a section remembers its header and its last line, and its key index
// points at the key lines themselves.
class TIniDocument
{
public:
    void SetText(QStringView text)
    {
        Clear();
        for (TTextLine &line : SplitLinesWithBreaks(text))
            AppendParsed(std::move(line));
    }

    QString Text() const
    {
        qsizetype size = 0;
        for (const TTextLine &line : m_lines)
            size += line.Text.size() + 2;
        QString text;
        text.reserve(size);
        for (const TTextLine &line : m_lines) {
            text += line.Text;
            text += LineBreakText(line.Break);
        }
        return text;
    }

    void Clear()
    {
        m_sectionIndex.clear();
        m_sections.clear();
        m_lines.clear();
    }

    std::optional<QString> Value(QStringView section, QStringView ident) const
    {
        const Section *s = Find(section);
        if (!s)
            return std::nullopt;
        const auto key = s->Keys.constFind(Fold(ident));
        if (key == s->Keys.cend())
            return std::nullopt;
        const TTextLine &line = *key->front();
        return ValueOf(line.Text, KeySeparator(line.Text));
    }

    // True when the document changed.
    bool SetValue(const QString &section, const QString &ident, const QString &value)
    {
        CheckSectionName(section);
        CheckKeyName(ident);
        if (HasLineBreak(value))
            Refuse(QStringLiteral("The value of the INI key \"%1\" holds a line break or NUL").arg(ident));

        const QString keyLine = TrimBlanks(ident).toString() + u'=' + value;
        Section *s = Find(section);
        if (!s) {
            s = AppendSection(TrimBlanks(section).toString());
            InsertKey(*s, keyLine);
            return true;
        }
        const auto key = s->Keys.find(Fold(ident));
        if (key == s->Keys.end()) {
            InsertKey(*s, keyLine);
            return true;
        }
        // In place: the key as spelt in the file, its indentation and the blanks
        // before '=' stay; only the value changes.
        TTextLine &line = *key->front();
        const QString replaced = line.Text.first(KeySeparator(line.Text) + 1) + value;
        if (replaced == line.Text)
            return false;
        line.Text = replaced;
        return true;
    }

    bool DeleteKey(QStringView section, QStringView ident)
    {
        Section *s = Find(section);
        if (!s)
            return false;
        const auto key = s->Keys.find(Fold(ident));
        if (key == s->Keys.end())
            return false;
        const LineIt line = key->takeFirst();
        if (key->isEmpty())
            s->Keys.erase(key);
        if (s->Last == line)
            s->Last = std::prev(line);
        m_lines.erase(line);
        return true;
    }

    bool EraseSection(QStringView section)
    {
        const auto found = m_sectionIndex.find(Fold(section));
        if (found == m_sectionIndex.end())
            return false;
        for (Section *s : *found) {
            m_lines.erase(s->Header, std::next(s->Last));
            m_sections.erase(s->Self);
        }
        m_sectionIndex.erase(found);
        return true;
    }

    bool HasSection(QStringView section) const { return Find(section) != nullptr; }

    QStringList Sections() const
    {
        QStringList names;
        for (const Section &s : m_sections)
            if (m_sectionIndex.value(Fold(s.Name)).front() == &s)
                names.append(s.Name);
        return names;
    }

    // The keys of the section in file order, each as first spelt.
    QStringList Keys(QStringView section) const
    {
        QStringList names;
        ForEachKey(section, [&](QStringView name, const TTextLine &) { names.append(name.toString()); });
        return names;
    }

    // "key=value" for each of Keys, with the value as read.
    QStringList SectionValues(QStringView section) const
    {
        QStringList pairs;
        ForEachKey(section, [&](QStringView name, const TTextLine &line) {
            pairs.append(name.toString() + u'=' + ValueOf(line.Text, KeySeparator(line.Text)));
        });
        return pairs;
    }

private:
    using LineIt = std::list<TTextLine>::iterator;

    struct Section
    {
        QString Name;
        LineIt Header;
        LineIt Last;                        // the header while the section has no lines
        QHash<QString, QList<LineIt>> Keys; // folded name -> its lines in file order
        std::list<Section>::iterator Self;
    };

    Section *Find(QStringView section) const
    {
        const auto found = m_sectionIndex.constFind(Fold(section));
        return found == m_sectionIndex.cend() ? nullptr : found->front();
    }

    // Visits the first line of each key of the section, in file order.
    template <typename Visit>
    void ForEachKey(QStringView section, Visit &&visit) const
    {
        const Section *s = Find(section);
        if (!s)
            return;
        for (auto it = std::next(s->Header), end = std::next(s->Last); it != end; ++it) {
            const qsizetype eq = KeySeparator(it->Text);
            if (eq < 0)
                continue;
            const QStringView name = TrimBlanks(QStringView(it->Text).first(eq));
            const auto key = s->Keys.constFind(Fold(name));
            if (key != s->Keys.cend() && key->front() == it)
                visit(name, *it);
        }
    }

    void AppendParsed(TTextLine line)
    {
        m_lines.push_back(std::move(line));
        const LineIt it = std::prev(m_lines.end());
        if (const auto name = SectionName(it->Text)) {
            AddSection(name->toString(), it);
            return;
        }
        if (m_sections.empty())
            return; // before the first section: kept, but holds no keys
        Section &s = m_sections.back();
        s.Last = it;
        const qsizetype eq = KeySeparator(it->Text);
        if (eq >= 0)
            s.Keys[Fold(QStringView(it->Text).first(eq))].append(it);
    }

    Section *AddSection(QString name, LineIt header)
    {
        m_sections.push_back(Section{std::move(name), header, header, {}, {}});
        Section &s = m_sections.back();
        s.Self = std::prev(m_sections.end());
        m_sectionIndex[Fold(s.Name)].append(&s);
        return &s;
    }

    // Appends a line at the end of the text, ending the previous last line first.
    LineIt AppendLine(QString text)
    {
        if (!m_lines.empty() && m_lines.back().Break == TLineBreak::None)
            m_lines.back().Break = TLineBreak::CRLF;
        m_lines.push_back({std::move(text), TLineBreak::CRLF});
        return std::prev(m_lines.end());
    }

    Section *AppendSection(QString name)
    {
        const LineIt header = AppendLine(u'[' + name + u']');
        return AddSection(std::move(name), header);
    }

    // After the last non-blank line of the section, so blank lines that separate it
    // from the next section stay where they are.
    void InsertKey(Section &s, QString text)
    {
        LineIt after = s.Last;
        while (after != s.Header && TrimBlanks(after->Text).isEmpty())
            --after;
        if (after->Break == TLineBreak::None)
            after->Break = TLineBreak::CRLF; // the last line of the text
        const qsizetype eq = text.indexOf(u'=');
        const QString folded = Fold(QStringView(text).first(eq));
        const LineIt line = m_lines.insert(std::next(after), {std::move(text), TLineBreak::CRLF});
        if (after == s.Last)
            s.Last = line;
        s.Keys[folded].append(line);
    }

    std::list<TTextLine> m_lines;
    std::list<Section> m_sections;
    QHash<QString, QList<Section *>> m_sectionIndex; // folded name -> sections in file order
};

// ---------------------------------------------------------------------------------------

int32_t TCustomIniFile::ReadInteger(const QString &section, const QString &ident, int32_t def)
{
    return KXLib::StrToIntDef(ReadString(section, ident, QString()), def);
}

void TCustomIniFile::WriteInteger(const QString &section, const QString &ident, int32_t value)
{
    WriteString(section, ident, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString &section, const QString &ident, bool def)
{
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString &section, const QString &ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString &section, const QString &ident, double def)
{
    const QString text = ReadString(section, ident, QString());
    const std::optional<long double> value = KXLib::ReadFloat(text, FormatSettings().DecimalSeparator);
    return value ? double(*value) : def;
}

void TCustomIniFile::WriteFloat(const QString &section, const QString &ident, double value)
{
    QString text;
    if (std::isfinite(value)) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        text = QString::fromLatin1(buffer, result.ptr - buffer);
        text.replace(u'.', FormatSettings().DecimalSeparator);
    }
    WriteString(section, ident, text);
}

// ---------------------------------------------------------------------------------------

TMemIniFile::TMemIniFile() : TCustomIniFile(QString()), m_doc(std::make_unique<TIniDocument>()) {}

TMemIniFile::TMemIniFile(const QString &fileName, TUnreadable unreadable)
    : TCustomIniFile(fileName), m_doc(std::make_unique<TIniDocument>())
{
    if (!QFileInfo::exists(fileName))
        return;
    TDecodedText decoded;
    try {
        decoded = ReadIniFile(fileName);
    } catch (const EInOutError &error) {
        if (unreadable == TUnreadable::Raise)
            throw;
        m_readError = error.Message();
        return;
    }
    m_doc->SetText(decoded.Text);
    m_encoding = decoded.Encoding;
    m_fileText = std::move(decoded.Text);
}

TMemIniFile::~TMemIniFile() = default;

QString TMemIniFile::ReadString(const QString &section, const QString &ident, const QString &def)
{
    return m_doc->Value(section, ident).value_or(def);
}

void TMemIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    m_doc->SetValue(section, ident, value);
}

QStringList TMemIniFile::ReadSection(const QString &section) { return m_doc->Keys(section); }

QStringList TMemIniFile::ReadSections() { return m_doc->Sections(); }

QStringList TMemIniFile::ReadSectionValues(const QString &section) { return m_doc->SectionValues(section); }

bool TMemIniFile::SectionExists(const QString &section) { return m_doc->HasSection(section); }

bool TMemIniFile::ValueExists(const QString &section, const QString &ident)
{
    return m_doc->Value(section, ident).has_value();
}

void TMemIniFile::DeleteKey(const QString &section, const QString &ident) { m_doc->DeleteKey(section, ident); }

void TMemIniFile::EraseSection(const QString &section) { m_doc->EraseSection(section); }

void TMemIniFile::UpdateFile()
{
    if (!m_readError.isEmpty())
        throw EKxIniWriteError(
            QStringLiteral("Unable to write file %1: it could not be read (%2)").arg(FileName(), m_readError));
    if (FileName().isEmpty())
        throw EKxIniWriteError(QStringLiteral("The INI file has no file name"));
    QString text = m_doc->Text();
    const TTextEncoding encoding = EncodingForSave(text, m_encoding);
    if (encoding == m_encoding && m_fileText == text && QFileInfo::exists(FileName()))
        return;
    WriteIniText(FileName(), text, encoding);
    m_encoding = encoding;
    m_fileText = std::move(text);
    if (OnWritten)
        OnWritten();
}

void TMemIniFile::Clear() { m_doc->Clear(); }

QStringList TMemIniFile::GetStrings() const { return SplitLines(m_doc->Text()); }

void TMemIniFile::SetStrings(const QStringList &lines) { m_doc->SetText(JoinLines(lines)); }

void TMemIniFile::LoadFromBytes(QByteArrayView bytes)
{
    TDecodedText decoded = DecodeText(bytes);
    if (decoded.Text.contains(QChar(0))) {
        // No text (see ReadIniFile): as a file of these bytes would, it holds nothing.
        m_doc->Clear();
        m_encoding = TTextEncoding::Windows1252;
        return;
    }
    m_doc->SetText(decoded.Text);
    m_encoding = decoded.Encoding;
}

QByteArray TMemIniFile::SaveToBytes() const
{
    const QString text = m_doc->Text();
    return EncodeText(text, EncodingForSave(text, m_encoding));
}

// ---------------------------------------------------------------------------------------

TKxIniFile::TKxIniFile(const QString &fileName) : TCustomIniFile(fileName), m_doc(std::make_unique<TIniDocument>())
{
    Refresh();
}

TKxIniFile::~TKxIniFile() = default;

TKxIniFile::TFileStamp TKxIniFile::CurrentStamp() const
{
    struct stat st
    {};
    if (::stat(QFile::encodeName(FileName()).constData(), &st) != 0)
        return {};
    return {true, int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            uint64_t(st.st_ino), uint64_t(st.st_dev)};
}

void TKxIniFile::Refresh()
{
    if (m_dirty)
        return; // writes of a batch are pending: they are what the file is about to hold
    const TFileStamp stamp = CurrentStamp();
    if (m_stamp && *m_stamp == stamp)
        return;
    m_doc->Clear();
    m_encoding = TTextEncoding::Windows1252;
    m_fileText.clear();
    m_readError.clear();
    if (stamp.Exists) {
        try {
            TDecodedText decoded = ReadIniFile(FileName());
            m_doc->SetText(decoded.Text);
            m_encoding = decoded.Encoding;
            m_fileText = std::move(decoded.Text);
        } catch (const EInOutError &e) {
            m_readError = e.Message();
        }
    }
    m_stamp = stamp;
}

QString TKxIniFile::ReadError()
{
    Refresh();
    return m_readError;
}

void TKxIniFile::Changed()
{
    m_dirty = true;
    if (m_batchDepth == 0)
        Flush();
}

void TKxIniFile::Flush()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    QString text = m_doc->Text();
    const TTextEncoding encoding = EncodingForSave(text, m_encoding);
    // The writes gave back what the file holds (a key deleted and written again with
    // its value): the file stays untouched, unless it has gone meanwhile.
    if (m_stamp && m_stamp->Exists && m_readError.isEmpty() && encoding == m_encoding && text == m_fileText
        && CurrentStamp().Exists)
        return;
    try {
        if (!m_readError.isEmpty())
            throw EKxIniWriteError(QStringLiteral("The file %1 cannot be read and is therefore not written: %2")
                                       .arg(FileName(), m_readError),
                                   FileName());
        WriteIniText(FileName(), text, encoding);
    } catch (const EKxIniWriteError &) {
        // The document no longer matches the disk: read the disk again next time, so
        // nothing that failed to be written is ever read back as if it had been.
        m_stamp.reset();
        throw;
    }
    m_encoding = encoding;
    m_fileText = std::move(text);
    m_stamp = CurrentStamp();
    if (OnWritten)
        OnWritten();
}

QString TKxIniFile::ReadString(const QString &section, const QString &ident, const QString &def)
{
    Refresh();
    return m_doc->Value(section, ident).value_or(def);
}

void TKxIniFile::WriteString(const QString &section, const QString &ident, const QString &value)
{
    Refresh();
    if (m_doc->SetValue(section, ident, value))
        Changed();
}

QStringList TKxIniFile::ReadSection(const QString &section)
{
    Refresh();
    return m_doc->Keys(section);
}

QStringList TKxIniFile::ReadSections()
{
    Refresh();
    return m_doc->Sections();
}

QStringList TKxIniFile::ReadSectionValues(const QString &section)
{
    Refresh();
    return m_doc->SectionValues(section);
}

bool TKxIniFile::SectionExists(const QString &section)
{
    Refresh();
    return m_doc->HasSection(section);
}

bool TKxIniFile::ValueExists(const QString &section, const QString &ident)
{
    Refresh();
    return m_doc->Value(section, ident).has_value();
}

void TKxIniFile::DeleteKey(const QString &section, const QString &ident)
{
    Refresh();
    if (m_doc->DeleteKey(section, ident))
        Changed();
}

void TKxIniFile::EraseSection(const QString &section)
{
    Refresh();
    if (m_doc->EraseSection(section))
        Changed();
}

void TKxIniFile::UpdateFile() { Flush(); }

TKxIniFile::BatchScope::BatchScope(TKxIniFile &file) : m_file(file) { ++m_file.m_batchDepth; }

TKxIniFile::BatchScope::~BatchScope()
{
    if (!End())
        return;
    try {
        m_file.Flush(); // what was written before the exception still belongs on disk
    } catch (...) {
        // The exception on its way is the one to report; a destructor raises nothing.
    }
}

void TKxIniFile::BatchScope::Commit()
{
    if (End())
        m_file.Flush();
}

// Closes the scope; true when it was the outermost open one, whose end writes.
bool TKxIniFile::BatchScope::End()
{
    if (!m_open)
        return false;
    m_open = false;
    return --m_file.m_batchDepth == 0;
}

} // namespace kx
