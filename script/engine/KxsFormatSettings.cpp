/*
 * Keeps the number and date formats that script text conversions use, per thread. A thread_local
 * pointer to a TFormatSettings record Value is set and restored by FormatsScope. CurrentFormats
 * and CurrentDecimalSeparator read that record and fall back on the program's settings when no
 * record is active. FormatSettingsRecord builds such a record from Formats field by field, in the
 * enum's order, and FormatsFromRecord reads it back. For any field that is not a usable string,
 * FormatsFromRecord keeps the program's value. The record type is built once and shared, so a
 * record is recognised by comparing its type pointer.
 */
#include "script/engine/KxsFormatSettings.h"

#include "script/engine/KxsTypes.h"

#include <QLocale>

namespace kxs {

namespace {

// The fields of TFormatSettings, in record order.
enum Field {
    // Each enumerator is the index of its field in a record's Fields, so this order must match
    // kFieldNames and the value list in FormatSettingsRecord.
    DecimalSeparator,
    ThousandSeparator,
    DateSeparator,
    TimeSeparator,
    ShortDateFormat,
    LongDateFormat,
    ShortTimeFormat,
    LongTimeFormat,
    TimeAMString,
    TimePMString,
    FieldCount
};

const char *const kFieldNames[FieldCount] = {
    "DecimalSeparator", "ThousandSeparator", "DateSeparator",  "TimeSeparator", "ShortDateFormat",
    "LongDateFormat",   "ShortTimeFormat",   "LongTimeFormat", "TimeAMString",  "TimePMString"};

// The four separators come first in the enum, so every field up to TimeSeparator is a
// one-character field; moving a text field ahead of them would break this test.
bool isCharField(int field) { return field <= TimeSeparator; }

const Value *&currentRecord()
{
    // Each thread has its own pointer, and nullptr means the program's formats apply. The Value it
    // points to is not owned here, so a FormatsScope's record must outlive the scope.
    thread_local const Value *record = nullptr;
    return record;
}

} // namespace

Formats ProgramFormats()
{
    Formats f;
    f.Base = kx::FormatSettings();
    const QString group = QLocale::system().groupSeparator();
    // The locale's group separator is used only if it is one character, differs from the decimal
    // separator and is not white space, such as a no-break space; otherwise a comma, or a dot when
    // the decimal separator is a comma.
    if (group.size() == 1 && group[0] != f.Base.DecimalSeparator && !group[0].isSpace())
        f.ThousandSeparator = group[0];
    else
        f.ThousandSeparator = f.Base.DecimalSeparator == u',' ? u'.' : u',';
    return f;
}

const TypeInfo *FormatSettingsType()
{
    // Built on the first call and never freed; its Record pointer is what identifies
    // TFormatSettings records in FormatsFromRecord and CurrentDecimalSeparator.
    static const TypeInfo *type = [] {
        auto *record = new RecordType; // lives for the process, like the built-in types
        record->Name = QStringLiteral("TFormatSettings");
        for (int i = 0; i < FieldCount; ++i)
            record->Fields.push_back(
                {QString::fromLatin1(kFieldNames[i]), isCharField(i) ? types::chr() : types::string()});
        auto *t = new TypeInfo;
        t->Kind = TKind::Record;
        t->Name = record->Name;
        t->Record = record;
        return t;
    }();
    return type;
}

Value FormatSettingsRecord(const Formats &formats)
{
    const kx::TFormatSettings &b = formats.Base;
    auto data = NewRecord();
    data->Type = FormatSettingsType()->Record;
    data->Fields = {Value(QString(b.DecimalSeparator)),
                    Value(QString(formats.ThousandSeparator)),
                    Value(QString(b.DateSeparator)),
                    Value(QString(b.TimeSeparator)),
                    Value(b.ShortDateFormat),
                    Value(b.LongDateFormat),
                    Value(b.ShortTimeFormat),
                    Value(b.LongTimeFormat),
                    Value(b.TimeAMString),
                    Value(b.TimePMString)};
    return Value::record(std::move(data));
}

Formats FormatsFromRecord(const Value &record)
{
    // Anything other than a record of exactly this type with all ten fields yields the program's
    // settings as a whole.
    const RecordData *data = record.type() == VType::Record ? record.recordData() : nullptr;
    if (!data || data->Type != FormatSettingsType()->Record || data->Fields.size() != FieldCount)
        return ProgramFormats();
    const std::vector<Value> &v = data->Fields;
    auto given = [&](int field) {
        // A field counts as given when it holds a string; a separator field also needs a non-empty
        // one, since readChar takes its first character.
        return v[field].type() == VType::String && !(isCharField(field) && v[field].rawString().isEmpty());
    };
    // When every field is given, the default Formats is fully overwritten below, so the system
    // locale is never consulted.
    bool complete = true;
    for (int i = 0; i < FieldCount; ++i)
        complete = complete && given(i);
    // The program's settings are only looked up for a field left empty.
    Formats f = complete ? Formats{} : ProgramFormats();
    auto readChar = [&](int field, QChar &out) {
        if (given(field))
            out = v[field].rawString()[0];
    };
    auto readText = [&](int field, QString &out) {
        if (given(field))
            out = v[field].rawString();
    };
    kx::TFormatSettings &b = f.Base;
    readChar(DecimalSeparator, b.DecimalSeparator);
    readChar(ThousandSeparator, f.ThousandSeparator);
    readChar(DateSeparator, b.DateSeparator);
    readChar(TimeSeparator, b.TimeSeparator);
    readText(ShortDateFormat, b.ShortDateFormat);
    readText(LongDateFormat, b.LongDateFormat);
    readText(ShortTimeFormat, b.ShortTimeFormat);
    readText(LongTimeFormat, b.LongTimeFormat);
    readText(TimeAMString, b.TimeAMString);
    readText(TimePMString, b.TimePMString);
    return f;
}

Formats CurrentFormats()
{
    const Value *record = currentRecord();
    return record ? FormatsFromRecord(*record) : ProgramFormats();
}

QChar CurrentDecimalSeparator()
{
    const Value *record = currentRecord();
    // Reads only the decimal separator, without building a Formats. Its fallback is
    // kx::FormatSettings's separator, not ProgramFormats.
    const RecordData *data = record && record->type() == VType::Record ? record->recordData() : nullptr;
    if (data && data->Type == FormatSettingsType()->Record && !data->Fields[DecimalSeparator].rawString().isEmpty())
        return data->Fields[DecimalSeparator].rawString()[0];
    return kx::FormatSettings().DecimalSeparator;
}

// The previous pointer is saved before it is replaced and restored by the destructor, so nested
// scopes unwind in reverse order of creation.
FormatsScope::FormatsScope(const Value *record) : m_previous(currentRecord()) { currentRecord() = record; }

FormatsScope::~FormatsScope() { currentRecord() = m_previous; }

} // namespace kxs
