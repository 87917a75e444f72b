/*
 * Wraps the general helper library's routines as global routines of a script, defines the record
 * TProductVersion, the type TStringDynArray and the colour constants, and registers them in the
 * importing scope in `init`. Each wrapper reads its Variant arguments through the `libargs`
 * converters, which raise a script error for values that do not fit, calls the helper and turns
 * the result back into a Value. String list arguments go through `ListBridge`, and only wrappers
 * that change the list call `writeBack`. Arguments passed by reference are written back by
 * assigning to their slot in the argument list. Sets travel as eight-byte masks, low byte first,
 * and ANSI texts as lossy Windows-1252 bytes.
 */
#include "script/libs/ZelLibLibrary.h"

#include "core/common/ZelLib.h"
#include "core/platform/KxTextFile.h"
#include "script/engine/KxsRuntime.h"
#include "script/engine/KxsStringList.h"
#include "script/libs/LibArgs.h"

#include <array>
#include <cmath>

namespace kxs {

namespace {

using namespace libargs;
using VL = ValueList;

// --- the script's string lists ---------------------------------------------------------

// The helper library works on its own string list: the script's list is copied into
// one for the call and the lines copied back after it, with each line's object kept
// (the objects travel as their index in `m_objects`).
class ListBridge
{
public:
    // `m_script` refers to the script's own list instance, so `writeBack` changes the list the
    // script holds, not a copy of it.
    explicit ListBridge(const Value &v) : m_script(StringListOf(v)), m_list(m_script.Items)
    {
        m_objects = m_script.Objects;
        // Each line is tagged with its index before sorting is switched on. If the helper list
        // then reorders its lines, each line still carries the index of its own object.
        for (int i = 0; i < m_list.Count(); ++i)
            m_list.SetObjects(i, QVariant(i));
        // Case sensitivity is set before `Sorted`, so any sorting done when `Sorted` is switched
        // on already compares lines the way the script's list does.
        m_list.SetCaseSensitive(m_script.CaseSensitive);
        m_list.SetSorted(m_script.Sorted);
    }
    kx::TStringList &list() { return m_list; }
    // A further object for a line the routine adds.
    QVariant slotFor(const Value &object)
    {
        // The object goes to the end of `m_objects`, so the returned index stays valid next to the
        // indices the constructor gave. For example, a three-line list gets slot 3.
        m_objects.push_back(object);
        return QVariant(int(m_objects.size() - 1));
    }
    // Rebuilds both arrays from the helper list alone. Lines the routine removed drop their
    // objects, and lines it added without an object come back as nil.
    void writeBack()
    {
        QStringList items;
        ValueList objects;
        for (int i = 0; i < m_list.Count(); ++i) {
            items.append(m_list.Strings(i));
            // A line whose object was never set holds an invalid QVariant, which is the test that
            // gives nil.
            const QVariant &slot = m_list.Objects(i);
            objects.push_back(slot.isValid() ? m_objects[size_t(slot.toInt())] : Value::nil());
        }
        // Both arrays are replaced together, so `Items` and `Objects` keep the same length.
        m_script.Items = std::move(items);
        m_script.Objects = std::move(objects);
    }

private:
    // A reference into the script value, so a bridge must not outlive the argument it was built
    // from.
    StringListInstance &m_script;
    kx::TStringList m_list;
    ValueList m_objects;
};

// --- texts in the ANSI code page -------------------------------------------------------------

// A text as the ANSI code page holds it: "?" for a character it has not.
QByteArray ansi(const Value &v) { return kx::EncodeWindows1252Lossy(v.toString()); }
// The reverse of `ansi`: each byte is read as a Windows-1252 character.
Value ansiText(const QByteArray &bytes) { return Value(kx::DecodeWindows1252(bytes)); }

// Returns one array item per byte, as an integer from 0 to 255. The unsigned cast makes byte 0xE9
// come out as 233, not -23.
Value byteArray(QByteArrayView bytes)
{
    auto data = NewArray();
    data->Items.reserve(size_t(bytes.size()));
    for (char b : bytes)
        data->Items.emplace_back(int(std::uint8_t(b)));
    return Value::array(std::move(data));
}

// --- versions ------------------------------------------------------------------------------------

Value versionValue(const TypeInfo *type, const KXLib::TProductVersion &v)
{
    // The fields go in the order the record was defined in `init`: Major, Minor, Release, Build.
    auto data = NewRecord();
    data->Type = type->Record;
    data->Fields = {Value(std::int64_t(v.Major)), Value(std::int64_t(v.Minor)), Value(std::int64_t(v.Release)),
                    Value(std::int64_t(v.Build))};
    return Value::record(std::move(data));
}

// Turns a script record back into a version, the reverse of `versionValue`.
KXLib::TProductVersion versionOf(const TypeInfo *type, const Value &v)
{
    RecordData *r = v.type() == VType::Record ? v.recordData() : nullptr;
    // The record type is compared by identity. A record of any other type is rejected even if it
    // also has four fields.
    if (!r || r->Type != type->Record || r->Fields.size() != 4)
        Raise("EInvalidCast", QStringLiteral("Version: a TProductVersion record expected"));
    // Each field must lie in 0..4294967295, or `Cardinal` raises ERangeError naming the field.
    return {Cardinal(r->Fields[0], "Major"), Cardinal(r->Fields[1], "Minor"), Cardinal(r->Fields[2], "Release"),
            Cardinal(r->Fields[3], "Build")};
}

// --- Variants --------------------------------------------------------------------------------------

QVariant toVariant(const Value &v)
{
    // Builds the QVariant that VarToInt and VarToDouble read.
    switch (v.type()) {
    case VType::Null: return QVariant::fromValue(nullptr);
    case VType::Bool: return QVariant(v.rawBool());
    case VType::Int: return QVariant(qlonglong(v.rawInt()));
    case VType::Double:
    // A date goes over as its double value, the same as a Double.
    case VType::Date: return QVariant(v.rawDouble());
    case VType::String: return QVariant(v.rawString());
    default: return QVariant(); // nothing a number could be read from
    }
}

// --- sets: bit masks of up to four bytes --------------------------------------------------------

std::array<std::uint8_t, 8> setBytes(std::uint64_t mask)
{
    // Byte i holds bits 8i to 8i+7 of the mask. For example, mask 0x0102 gives bytes[0] = 2 and
    // bytes[1] = 1, and all other bytes are 0.
    std::array<std::uint8_t, 8> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(mask >> (8 * i));
    return bytes;
}

// The exact reverse of `setBytes`, so a round trip returns the same mask.
std::uint64_t setMask(const std::array<std::uint8_t, 8> &bytes)
{
    std::uint64_t mask = 0;
    for (size_t i = 0; i < bytes.size(); ++i)
        mask |= std::uint64_t(bytes[i]) << (8 * i);
    return mask;
}

std::uint64_t setOf(const Value &v)
{
    // An integer is accepted as a bit mask and an unassigned value as an empty set. Anything else
    // raises EVariantError with its type name.
    if (v.type() != VType::Set && v.type() != VType::Int && !v.isUnassigned())
        Raise("EVariantError", QStringLiteral("ASet: a set expected, not %1").arg(v.typeName()));
    return v.toSet();
}

// --- StrToDouble ------------------------------------------------------------------------------------

// The number format a script hands StrToDouble: a record with a DecimalSeparator
// field, or nil for an empty one.
bool isNumberFormat(const Value &v) { return v.isNil() || v.type() == VType::Record; }

// Builds the settings for the StrToDouble overload that takes a format.
kx::TFormatSettings numberFormat(const Value &v)
{
    kx::TFormatSettings settings;
    // A nil format leaves the separator as #0.
    settings.DecimalSeparator = QChar(0);
    if (RecordData *r = v.type() == VType::Record ? v.recordData() : nullptr) {
        // Returns -1 both for a record with no such field and for a record without a type, so both
        // raise EConvertError.
        const int field = r->Type ? r->Type->fieldIndex(QStringLiteral("decimalseparator")) : -1;
        if (field < 0)
            Raise("EConvertError", QStringLiteral("StrToDouble: a number format record expected"));
        // Only the first character of the field is used. An empty text gives #0, the default of
        // `Char`.
        settings.DecimalSeparator = Char(r->Fields[size_t(field)]);
    }
    return settings;
}

// Declared [[noreturn]], so `strToDouble` may end with this call without returning a value.
[[noreturn]] void badStrToDoubleArgument(const Value &v)
{
    Raise("EConvertError",
          QStringLiteral("StrToDouble: %1 is neither a Boolean nor a number format").arg(v.typeName()));
}

// Chooses the helper overload from the argument count and the kind of the last argument, not from
// the declared signature.
Value strToDouble(Runtime &rt, VL &a)
{
    const QString s = a[0].toString();
    // With two arguments the second may be the AutoDetectSeparator Boolean, a Decimals number or a
    // number format. For example, StrToDouble('1,5', True) calls StrToDouble(s, true).
    if (rt.argCount() == 2) {
        const Value &last = a[1];
        if (last.type() == VType::Bool)
            return Value(ZelLib::StrToDouble(s, last.rawBool()));
        // A number in second place is read as Decimals, with separator autodetection off.
        if (last.type() == VType::Int || last.type() == VType::Double)
            return Value(ZelLib::StrToDouble(s, Int32(last, "Decimals"), false));
        if (isNumberFormat(last))
            return Value(ZelLib::StrToDouble(s, numberFormat(last)));
        badStrToDoubleArgument(last);
    }
    // With three arguments the second is always Decimals, and the third must be a Boolean or a
    // format. For example, StrToDouble('1,5', 2, True) calls StrToDouble(s, 2, true).
    const int decimals = Int32(a[1], "Decimals");
    const Value &last = a[2];
    if (last.type() == VType::Bool)
        return Value(ZelLib::StrToDouble(s, decimals, last.rawBool()));
    if (isNumberFormat(last))
        return Value(ZelLib::StrToDouble(s, decimals, numberFormat(last)));
    badStrToDoubleArgument(last);
}

// --- wrappers longer than a line ------------------------------------------------------------------

Value addDistinctStringListItem(Runtime &, VL &a)
{
    // The index the helper returns is the line's place in the list after the call; `writeBack`
    // copies the lines in that order.
    ListBridge list(a[0]);
    const int index = ZelLib::AddDistinctStringListItem(list.list(), a[1].toString());
    list.writeBack();
    return Value(index);
}

Value getNextToken(Runtime &rt, VL &a)
{
    QString s = a[0].toString();
    // Stop is empty when the script leaves it out.
    const QString stop = rt.argCount() > 2 ? a[2].toString() : QString();
    const QString token = ZelLib::GetNextToken(s, a[1].toString(), stop);
    // S is passed by reference: the text left after the token replaces the script's variable.
    a[0] = Value(s);
    return Value(token);
}

// PaddingChar defaults to a blank.
QChar paddingChar(Runtime &rt, VL &a) { return rt.argCount() > 2 ? Char(a[2], u' ') : QChar(u' '); }

Value padLeft(Runtime &rt, VL &a)
{
    // TotalWidth must fit a 32-bit integer, or ERangeError is raised before any padding is done.
    return Value(ZelLib::PadLeft(a[0].toString(), Int32(a[1], "TotalWidth"), paddingChar(rt, a)));
}
Value padRight(Runtime &rt, VL &a)
{
    return Value(ZelLib::PadRight(a[0].toString(), Int32(a[1], "TotalWidth"), paddingChar(rt, a)));
}

Value removeEmptyStrings(Runtime &, VL &a)
{
    // The list goes back to the script only after the helper has removed the lines.
    ListBridge list(a[0]);
    ZelLib::RemoveEmptyStrings(list.list(), a[1].toBool());
    list.writeBack();
    return Value();
}

Value separatorStrToArray(Runtime &, VL &a)
{
    QStringList values;
    // An empty Separator text gives #0 as the separator.
    ZelLib::SeparatorStrToArray(a[0].toString(), Char(a[1]), values);
    // Values is an out parameter: whatever the script passed is replaced by a new list holding the
    // parts.
    a[2] = Value::stringList(values);
    return Value();
}

Value writeCfgBool(Runtime &, VL &a)
{
    // The helper sets or adds the NAME=value line in the bridged list, and `writeBack` makes it
    // visible to the script.
    ListBridge list(a[0]);
    ZelLib::WriteCfgBool(list.list(), a[1].toString(), a[2].toBool());
    list.writeBack();
    return Value();
}

Value writeCfgInteger(Runtime &, VL &a)
{
    ListBridge list(a[0]);
    ZelLib::WriteCfgInteger(list.list(), a[1].toString(), Int32(a[2], "Value"));
    list.writeBack();
    return Value();
}

Value writeCfgString(Runtime &rt, VL &a)
{
    // The object is checked before the bridge is built, so a wrong kind raises without touching
    // the list. An omitted Obj is nil.
    const Value object = rt.argCount() > 3 ? a[3] : Value::nil();
    if (!IsObjectOrNil(object))
        ObjectExpected("Obj", "TObject");
    // `slotFor` registers the object with the bridge, so the line written gets that object back
    // after `writeBack`.
    ListBridge list(a[0]);
    ZelLib::WriteCfgString(list.list(), a[1].toString(), a[2].toString(), list.slotFor(object));
    list.writeBack();
    return Value();
}

Value doubleToStr(Runtime &rt, VL &a)
{
    // An omitted Separator and an empty one both give #0.
    const QChar separator = rt.argCount() > 2 ? Char(a[2]) : QChar(0);
    return Value(ZelLib::DoubleToStr(a[0].toDouble(), Int32(a[1], "Decimals"), separator));
}

Value intToBytes(Runtime &, VL &a)
{
    // Only an array is accepted, because the result is written back into B.
    if (a[1].type() != VType::Array)
        Raise("EVariantError", QStringLiteral("B: an array of Byte expected, not %1").arg(a[1].typeName()));
    std::vector<std::uint8_t> bytes;
    // Existing items are kept as their low eight bits. For example, 257 becomes 1.
    if (ArrayData *d = a[1].arrayData())
        for (const Value &item : d->Items)
            bytes.push_back(std::uint8_t(item.toInt()));
    ZelLib::IntToBytes(Int32(a[0], "Value"), bytes);
    // Replaces B with a fresh array of the bytes the helper left, each from 0 to 255.
    a[1] = byteArray(QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())));
    return Value();
}

// The set comes back in the kind it went in: a set, or an integer bit mask.
Value intToSet(Runtime &, VL &a)
{
    // Remembered so that the result goes back in the same kind it arrived in.
    const bool wasInteger = a[1].type() == VType::Int;
    // A value that is neither a set nor an integer starts from the empty set.
    const std::uint64_t before = a[1].type() == VType::Set || wasInteger ? a[1].toSet() : 0;
    std::array<std::uint8_t, 8> bytes = setBytes(before);
    // The helper changes the eight-byte form in place, and `setMask` reads it back.
    ZelLib::IntToSet(Int32(a[0], "Value"), bytes, Int32(a[2], "Size"));
    const std::uint64_t after = setMask(bytes);
    // An integer mask 5 comes back as an integer, and a set comes back as a set.
    a[1] = wasInteger ? Value(std::int64_t(after)) : Value::set(after);
    return Value();
}

// The call always raises: `ObjectExpected` does not return, whatever argument is given.
Value streamToStr(Runtime &, VL &)
{
    // Scripts here hold no stream objects: whatever is passed is not one.
    ObjectExpected("Stream", "TStream");
}

Value strToSysFloat(Runtime &rt, VL &a)
{
    // Default is 0 when omitted. It is what the helper falls back to.
    const double def = rt.argCount() > 1 ? a[1].toDouble() : 0.0;
    return Value(ZelLib::StrToSysFloat(a[0].toString(), def));
}

// --- the tables, in the order the library has always listed its routines -------------------------------

const TypeInfo *tInt() { return types::integer(); }
// The return type of the routines that return bytes: a dynamic array of integers.
const TypeInfo *tBytes() { return types::dynArrayOf(types::integer()); }
// Texts, and NAME=value lines in string lists.
std::vector<LibraryRoutine> stringRoutines()
{
    // Each entry gives the name, the minimum and maximum argument counts, the signature text, the
    // wrapper and then an optional return type. A trailing brace list matches the argument that
    // the wrapper assigns back into.
    return {
        {"AddDistinctStringListItem", 2, 2, "List: TStringList; Value: string", addDistinctStringListItem, tInt()},
        {"Capitalize", 1, 1, "S: string", [](Runtime &, VL &a) { return Value(ZelLib::Capitalize(a[0].toString())); }},
        {"GetFirstPlaceholder", 3, 3, "Text: string; StartChar: Char; EndChar: Char",
         [](Runtime &, VL &a) { return Value(ZelLib::GetFirstPlaceholder(a[0].toString(), Char(a[1]), Char(a[2]))); }},
        {"GetNextToken", 2, 3, "S: string; Separators: string; Stop: string = ''", getNextToken, nullptr, true, {0}},
        {"IsEmptyString", 1, 1, "S: string",
         [](Runtime &, VL &a) { return Value(ZelLib::IsEmptyString(a[0].toString())); }},
        {"PadLeft", 2, 3, "S: string; TotalWidth: Integer; PaddingChar: Char = ' '", padLeft},
        {"PadRight", 2, 3, "S: string; TotalWidth: Integer; PaddingChar: Char = ' '", padRight},
        {"ReadCfgBool", 3, 3, "Strings: TStringList; AName: string; ADefault: Boolean",
         [](Runtime &, VL &a) {
             // The Read routines build a bridge but never call `writeBack`, so the script's list
             // stays as it was.
             ListBridge list(a[0]);
             return Value(ZelLib::ReadCfgBool(list.list(), a[1].toString(), a[2].toBool()));
         }},
        {"ReadCfgInteger", 3, 3, "Strings: TStringList; AName: string; ADefault: Integer",
         [](Runtime &, VL &a) {
             ListBridge list(a[0]);
             return Value(ZelLib::ReadCfgInteger(list.list(), a[1].toString(), Int32(a[2], "ADefault")));
         },
         tInt()},
        {"ReadCfgString", 3, 3, "Strings: TStringList; AName: string; ADefault: string",
         [](Runtime &, VL &a) {
             ListBridge list(a[0]);
             return Value(ZelLib::ReadCfgString(list.list(), a[1].toString(), a[2].toString()));
         }},
        {"RemoveEmptyStrings", 2, 2, "Strings: TStringList; TrimLines: Boolean", removeEmptyStrings, nullptr,
         kProcedure},
        {"SeparatorStrToArray",
         3,
         3,
         "S: string; Separator: Char; Values: TStringDynArray",
         separatorStrToArray,
         nullptr,
         kProcedure,
         {2}},
        {"SubString", 3, 3, "S: string; Index: Integer; Separator: Char",
         [](Runtime &, VL &a) { return Value(ZelLib::SubString(a[0].toString(), Int32(a[1], "Index"), Char(a[2]))); }},
        {"TitleCase", 1, 1, "S: string", [](Runtime &, VL &a) { return Value(ZelLib::TitleCase(a[0].toString())); }},
        {"WriteCfgBool", 3, 3, "Strings: TStringList; Name: string; Value: Boolean", writeCfgBool, nullptr, kProcedure},
        {"WriteCfgInteger", 3, 3, "Strings: TStringList; Name: string; Value: Integer", writeCfgInteger, nullptr,
         kProcedure},
        {"WriteCfgString", 3, 4, "Strings: TStringList; Name: string; Value: string; Obj: TObject = nil",
         writeCfgString, nullptr, kProcedure},
    };
}

// Numbers, Booleans, bytes and sets to and from other kinds.
std::vector<LibraryRoutine> conversionRoutines()
{
    // Only the first encoded byte is kept. An empty text gives an empty array, and a character
    // outside the code page gives the byte for "?".
    return {
        {"AnsiCharToBytes", 1, 1, "", [](Runtime &, VL &a) { return byteArray(ansi(a[0]).left(1)); }, tBytes()},
        {"AnsiStringToBytes", 1, 1, "", [](Runtime &, VL &a) { return byteArray(ansi(a[0])); }, tBytes()},
        {"BoolToInt", 1, 1, "Value: Boolean",
         [](Runtime &, VL &a) { return Value(int(ZelLib::BoolToInt(a[0].toBool()))); }, tInt()},
        {"BoolToParamStr", 1, 1, "Value: Boolean",
         [](Runtime &, VL &a) { return Value(ZelLib::BoolToParamStr(a[0].toBool())); }},
        {"ByteStrToInt", 2, 2, "S: AnsiString; Len: Integer",
         [](Runtime &, VL &a) { return Value(ZelLib::ByteStrToInt(ansi(a[0]), Int32(a[1], "Len"))); }, tInt()},
        {"ByteToAnsiChar", 1, 1, "Value: Byte",
         [](Runtime &, VL &a) { return ansiText(QByteArray(1, ZelLib::ByteToAnsiChar(Byte(a[0], "Value")))); }},
        {"DateTimeToCaption", 1, 1, "DateTime: TDateTime",
         [](Runtime &, VL &a) { return Value(ZelLib::DateTimeToCaption(a[0].toDouble())); }},
        {"DoubleToStr", 2, 3, "X: Double; Decimals: Integer; Separator: Char = #0", doubleToStr},
        {"IntToBytes", 2, 2, "Value: Integer; B: array of Byte", intToBytes, nullptr, kProcedure, {1}},
        {"IntToByteStr", 1, 1, "Value: Integer",
         [](Runtime &, VL &a) { return ansiText(ZelLib::IntToByteStr(Int32(a[0], "Value"))); }},
        {"IntToSet", 3, 3, "Value: Integer; ASet; Size: Integer", intToSet, nullptr, kProcedure, {1}},
        {"IntToSignedStr", 1, 1, "Value: Integer",
         [](Runtime &, VL &a) { return Value(ZelLib::IntToSignedStr(Int32(a[0], "Value"))); }},
        {"IsDoubleOK", 1, 1, "X: Double", [](Runtime &, VL &a) { return Value(ZelLib::IsDoubleOK(a[0].toDouble())); }},
        {"IsInteger", 1, 1, "Value: string",
         [](Runtime &, VL &a) { return Value(ZelLib::IsInteger(a[0].toString())); }},
        {"IsNumeric", 1, 1, "Value: string",
         [](Runtime &, VL &a) { return Value(ZelLib::IsNumeric(a[0].toString())); }},
        {"OptionEnabled", 2, 2, "Option: Cardinal; Options: Cardinal",
         [](Runtime &, VL &a) {
             // Both arguments must lie in 0..4294967295.
             return Value(ZelLib::OptionEnabled(Cardinal(a[0], "Option"), Cardinal(a[1], "Options")));
         }},
        {"ParamStrToBool", 1, 1, "Value: string",
         [](Runtime &, VL &a) { return Value(ZelLib::ParamStrToBool(a[0].toString())); }},
        {"Rnd", 2, 2, "Value: Double; Decimals: Integer",
         [](Runtime &, VL &a) { return Value(ZelLib::Rnd(a[0].toDouble(), Int32(a[1], "Decimals"))); }},
        {"SetToInt", 2, 2, "ASet; Size: Integer",
         [](Runtime &, VL &a) { return Value(ZelLib::SetToInt(setBytes(setOf(a[0])), Int32(a[1], "Size"))); }, tInt()},
        {"SmallIntToByteStr", 1, 1, "Value: SmallInt",
         [](Runtime &, VL &a) { return ansiText(ZelLib::SmallIntToByteStr(SmallInt(a[0], "Value"))); }},
        {"StreamToStr", 1, 1, "Stream: TStream", streamToStr},
        {"StrToDouble", 2, 3, "S: string; Decimals: Integer; AutoDetectSeparator: Boolean = False", strToDouble},
        {"StrToSysFloat", 1, 2, "Value: string; Default: Double = 0", strToSysFloat},
        {"SysFloatToStr", 1, 1, "Value: Extended",
         [](Runtime &, VL &a) { return Value(ZelLib::SysFloatToStr(a[0].toDouble())); }},
        {"VarToInt", 1, 1, "Value: Variant", [](Runtime &, VL &a) { return Value(ZelLib::VarToInt(toVariant(a[0]))); },
         tInt()},
        {"VarToDouble", 1, 1, "Value: Variant",
         [](Runtime &, VL &a) { return Value(ZelLib::VarToDouble(toVariant(a[0]))); }},
    };
}

// File names, folders and the machine.
std::vector<LibraryRoutine> fileRoutines()
{
    // Every routine here takes plain texts and returns a text, a Boolean or a date.
    // GetEncodingByName returns only the encoding's name.
    return {
        {"AddBackSlash", 1, 1, "AFileName: string",
         [](Runtime &, VL &a) { return Value(KXLib::AddBackSlash(a[0].toString(), KXLib::TPathReading::Script)); }},
        {"AddSlash", 1, 1, "AFileName: string",
         [](Runtime &, VL &a) { return Value(ZelLib::AddSlash(a[0].toString())); }},
        {"CheckDir", 1, 1, "ADir: string", [](Runtime &, VL &a) { return Value(ZelLib::CheckDir(a[0].toString())); }},
        {"GetDocumentsDir", 0, 0, "", [](Runtime &, VL &) { return Value(ZelLib::GetDocumentsDir()); }},
        {"GetEncodingByName", 1, 1, "AEncodingName: string",
         [](Runtime &, VL &a) { return Value(ZelLib::GetEncodingByName(a[0].toString()).Name()); }},
        {"GetFileDate", 1, 1, "AFileName: string",
         [](Runtime &, VL &a) { return Value::date(ZelLib::GetFileDate(a[0].toString())); }},
        {"GetFiles", 1, 1, "AFilter: string",
         [](Runtime &, VL &a) { return Value(ZelLib::GetFiles(a[0].toString())); }},
        {"GetPublicDir", 0, 0, "", [](Runtime &, VL &) { return Value(ZelLib::GetPublicDir()); }},
        {"GetRelativeFileName", 2, 2, "RootDir: string; FileName: string",
         [](Runtime &, VL &a) { return Value(ZelLib::GetRelativeFileName(a[0].toString(), a[1].toString())); }},
        {"GetUserTempDir", 0, 0, "", [](Runtime &, VL &) { return Value(ZelLib::GetUserTempDir()); }},
        {"IsNetworkFile", 1, 1, "AFileName: string",
         [](Runtime &, VL &a) { return Value(ZelLib::IsNetworkFile(a[0].toString())); }},
        {"ParentDir", 1, 1, "AFileName: string",
         [](Runtime &, VL &a) { return Value(ZelLib::ParentDir(a[0].toString())); }},
        {"PathExists", 1, 1, "Name: string",
         [](Runtime &, VL &a) { return Value(KXLib::PathExists(a[0].toString(), KXLib::TPathReading::Script)); }},
        {"PathIsRelative", 1, 1, "APath: string",
         [](Runtime &, VL &a) { return Value(ZelLib::PathIsRelative(a[0].toString())); }},
        {"StrToFileName", 1, 1, "S: string",
         [](Runtime &, VL &a) { return Value(ZelLib::StrToFileName(a[0].toString())); }},
        {"IsDirectoryWriteable", 1, 1, "ADir: string",
         [](Runtime &, VL &a) { return Value(ZelLib::IsDirectoryWriteable(a[0].toString())); }},
        {"IsInternetConnected", 0, 0, "", [](Runtime &, VL &) { return Value(ZelLib::IsInternetConnected()); }},
    };
}

// Product versions, as values of the record type `version` the library defined.
std::vector<LibraryRoutine> versionRoutines(const TypeInfo *version)
{
    // Each lambda captures `version`, so every record built carries the type defined in `init` and
    // passes the identity check in `versionOf`.
    return {
        {"EncodeProdVersion", 4, 4, "Major: Cardinal; Minor: Cardinal; Release: Cardinal; Build: Cardinal",
         [version](Runtime &, VL &a) {
             return versionValue(version,
                                 ZelLib::EncodeProdVersion(Cardinal(a[0], "Major"), Cardinal(a[1], "Minor"),
                                                           Cardinal(a[2], "Release"), Cardinal(a[3], "Build")));
         }},
        {"GetAppVersion", 1, 1, "ExeName: string",
         [version](Runtime &, VL &a) { return versionValue(version, ZelLib::GetAppVersion(a[0].toString())); }},
        {"ProdVersionToStr", 1, 2, "Version: TProductVersion; IncludeBuild: Boolean = False",
         [version](Runtime &rt, VL &a) {
             // IncludeBuild is false when omitted.
             const bool includeBuild = rt.argCount() > 1 && a[1].toBool();
             return Value(ZelLib::ProdVersionToStr(versionOf(version, a[0]), includeBuild));
         }},
        {"StrToProdVersion", 1, 1, "S: string",
         [version](Runtime &, VL &a) { return versionValue(version, ZelLib::StrToProdVersion(a[0].toString())); }},
    };
}

// Colours, and the last of the byte texts.
std::vector<LibraryRoutine> colourRoutines()
{
    // `Color` accepts every TColor written signed or unsigned, from -2147483648 up to 4294967295.
    return {
        {"BackgroundToTextColor", 1, 1, "BackgroundColor: TColor",
         [](Runtime &, VL &a) { return Value(ZelLib::BackgroundToTextColor(Color(a[0], "BackgroundColor"))); }, tInt()},
        {"ColorToAlphaColor", 1, 1, "Value: TColor",
         [](Runtime &, VL &a) { return Value(std::int64_t(ZelLib::ColorToAlphaColor(Color(a[0], "Value")))); }, tInt()},
        {"RGBBrightness", 1, 1, "AColor: TColor",
         [](Runtime &, VL &a) { return Value(double(ZelLib::RGBBrightness(Color(a[0], "AColor")))); }},
        {"IncreaseBrightness", 2, 2, "AColor: TColor; Delta: Single",
         [](Runtime &, VL &a) {
             return Value(ZelLib::IncreaseBrightness(Color(a[0], "AColor"), float(a[1].toDouble())));
         },
         tInt()},
        {"SetBrightness", 2, 2, "AColor: TColor; Brightness: Single",
         [](Runtime &, VL &a) { return Value(ZelLib::SetBrightness(Color(a[0], "AColor"), float(a[1].toDouble()))); },
         tInt()},
        {"WordToByteStr", 1, 1, "Value: Word",
         [](Runtime &, VL &a) { return ansiText(ZelLib::WordToByteStr(Word(a[0], "Value"))); }},
    };
}

// The value colours of measured values and the program's own colours (red in the low byte).
void defineColourConstants(SymbolTable &scope)
{
    // Each pair becomes an integer constant of that name, with the value as written.
    const std::pair<const char *, int> colours[] = {
        {"clOK", 0x00F000},         {"clCLViolated", 0x00F0F0},        {"clSLViolated", 0x0000F0},
        {"clRLViolated", 0xF000F0}, {"clZelCtrlBackground", 0x3B3B3B}, {"clZelSelected", 0x9D7D5B},
        {"clZelCorpRed", 0x1B15AF}, {"clZelOrange", 0x0070F0},
    };
    // Constants are defined after the routines, at the end of `init`.
    for (const auto &[name, value] : colours)
        scope.defineConstant(QString::fromLatin1(name), Value(value));
}

} // namespace

void TatZelLibLibrary::init(SymbolTable &scope)
{
    // The record type is defined first because `versionRoutines` captures its TypeInfo. The
    // record's field order is what `versionValue` and `versionOf` rely on.
    const TypeInfo *version =
        scope.defineRecord(QStringLiteral("TProductVersion"), {{QStringLiteral("Major"), types::integer()},
                                                               {QStringLiteral("Minor"), types::integer()},
                                                               {QStringLiteral("Release"), types::integer()},
                                                               {QStringLiteral("Build"), types::integer()}});
    // An array of texts, defined for the Values parameter of SeparatorStrToArray.
    scope.defineType(QStringLiteral("TStringDynArray"), types::dynArrayOf(types::string()));
    // The tables are registered in the order they are listed.
    DefineRoutines(scope, stringRoutines());
    DefineRoutines(scope, conversionRoutines());
    DefineRoutines(scope, fileRoutines());
    DefineRoutines(scope, versionRoutines(version));
    DefineRoutines(scope, colourRoutines());
    defineColourConstants(scope);
}

} // namespace kxs
