#pragma once
// Reads the program's text table source (resources/texts/texts.tsv) and checks
// it, for the build step that compiles it into the program. Standard C++ only:
// the tool runs before any library of the program exists.
//
// Format: UTF-8, one row per line (LF or CR LF), fields separated by TAB, no
// quoting and no escapes. Empty lines and lines starting with '#' are ignored.
// The first row names the columns: "id", "const", then one column per language
// ("en", "de", "it", "pt"; also "fr", "es", "zh", "ja", "pl"). Each further row
// holds a text number (0..65535), the name of its script constant ("-" or empty
// for none) and the text in each language (empty: no text in that language).
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kxtextgen {

// Longest text the program fetches, in UTF-16 units; longer texts are refused
// rather than silently cut.
inline constexpr std::size_t MaxTextLength = 254;

struct TLanguageColumn
{
    std::string Name; // column title, "en"
    int Code = 0;     // language code, 9
};

struct TTextRow
{
    int Line = 0;
    int Id = 0;
    std::string Const;                 // empty when the text has no constant
    std::vector<std::u16string> Texts; // one per language column, empty for none
};

struct TTextTable
{
    std::vector<TLanguageColumn> Languages;
    std::vector<TTextRow> Rows;
};

struct TReadResult
{
    TTextTable Table;
    std::vector<std::string> Errors; // "line N: message"; the table is unusable when not empty
};

// The entry number of a text in a language: (id + 1000 × code) modulo 65536.
inline std::uint16_t EntryNumber(int id, int code)
{
    return static_cast<std::uint16_t>((static_cast<std::uint32_t>(id) + 1000u * static_cast<std::uint32_t>(code))
                                      & 0xFFFFu);
}

// Strict UTF-8 to UTF-16: no overlong forms, no surrogates, nothing above U+10FFFF.
inline std::optional<std::u16string> Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        char32_t cp = 0;
        std::size_t length = 0;
        char32_t minimum = 0;
        if (lead < 0x80) {
            cp = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            cp = lead & 0x1F;
            length = 2;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            cp = lead & 0x0F;
            length = 3;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            cp = lead & 0x07;
            length = 4;
            minimum = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i < length)
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

namespace detail {

inline std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            return fields;
        start = tab + 1;
    }
}

inline std::optional<int> LanguageCodeOfColumn(std::string_view name)
{
    static const std::map<std::string_view, int> codes = {
        {"zh", 4}, {"de", 7}, {"en", 9}, {"es", 10}, {"fr", 12}, {"it", 16}, {"ja", 17}, {"pl", 21}, {"pt", 150},
    };
    const auto it = codes.find(name);
    if (it == codes.end())
        return std::nullopt;
    return it->second;
}

inline std::optional<int> ParseId(std::string_view text)
{
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 65535)
        return std::nullopt;
    return value;
}

inline bool IsIdentifier(std::string_view name)
{
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

inline bool HasControlCharacter(const std::u16string &text)
{
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

} // namespace detail

inline TReadResult ReadTextTable(std::string_view content)
{
    TReadResult result;
    auto fail = [&result](int line, const std::string &message) {
        result.Errors.push_back("line " + std::to_string(line) + ": " + message);
    };

    if (content.substr(0, 3) == "\xEF\xBB\xBF")
        content.remove_prefix(3);

    bool haveHeader = false;
    std::set<int> ids;
    std::set<std::string> constants;
    std::map<std::uint16_t, std::pair<int, std::string>> entries; // entry -> (line, column)
    int lineNo = 0;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t eol = content.find('\n', pos);
        std::string_view line = content.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
        pos = eol == std::string_view::npos ? content.size() : eol + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;

        const std::vector<std::string_view> fields = detail::SplitFields(line);
        if (!haveHeader) {
            haveHeader = true;
            if (fields.size() < 3 || fields[0] != "id" || fields[1] != "const") {
                fail(lineNo, "the first row must name the columns: id, const, then the languages");
                return result;
            }
            std::set<int> codes;
            for (std::size_t i = 2; i < fields.size(); ++i) {
                const std::optional<int> code = detail::LanguageCodeOfColumn(fields[i]);
                if (!code) {
                    fail(lineNo, "unknown language column \"" + std::string(fields[i]) + "\"");
                } else if (!codes.insert(*code).second) {
                    fail(lineNo, "language column \"" + std::string(fields[i]) + "\" appears twice");
                } else {
                    result.Table.Languages.push_back({std::string(fields[i]), *code});
                }
            }
            if (!result.Errors.empty())
                return result;
            continue;
        }

        if (fields.size() != result.Table.Languages.size() + 2) {
            fail(lineNo, "expected " + std::to_string(result.Table.Languages.size() + 2) + " fields, found "
                             + std::to_string(fields.size()));
            continue;
        }
        TTextRow row;
        row.Line = lineNo;
        const std::optional<int> id = detail::ParseId(fields[0]);
        if (!id) {
            fail(lineNo, "text number \"" + std::string(fields[0]) + "\" is not a number from 0 to 65535");
            continue;
        }
        row.Id = *id;
        if (!ids.insert(row.Id).second)
            fail(lineNo, "text number " + std::to_string(row.Id) + " appears twice");

        if (fields[1] != "-" && !fields[1].empty()) {
            if (!detail::IsIdentifier(fields[1]))
                fail(lineNo, "constant name \"" + std::string(fields[1]) + "\" is not an identifier");
            else if (!constants.insert(std::string(fields[1])).second)
                fail(lineNo, "constant name \"" + std::string(fields[1]) + "\" appears twice");
            else
                row.Const = std::string(fields[1]);
        }

        for (std::size_t i = 0; i < result.Table.Languages.size(); ++i) {
            const TLanguageColumn &language = result.Table.Languages[i];
            const std::optional<std::u16string> text = Utf8ToUtf16(fields[i + 2]);
            const std::string where = "text " + std::to_string(row.Id) + " (" + language.Name + ")";
            if (!text) {
                fail(lineNo, where + " is not valid UTF-8");
                row.Texts.emplace_back();
                continue;
            }
            if (text->size() > MaxTextLength)
                fail(lineNo, where + " has " + std::to_string(text->size()) + " characters, more than "
                                 + std::to_string(MaxTextLength));
            if (detail::HasControlCharacter(*text))
                fail(lineNo, where + " holds a control character");
            if (!text->empty()) {
                const std::uint16_t entry = EntryNumber(row.Id, language.Code);
                const auto [it, inserted] = entries.emplace(entry, std::make_pair(lineNo, language.Name));
                if (!inserted)
                    fail(lineNo, where + " falls on entry " + std::to_string(entry) + ", already used on line "
                                     + std::to_string(it->second.first) + " (" + it->second.second + ")");
            }
            row.Texts.push_back(*text);
        }
        result.Table.Rows.push_back(std::move(row));
    }
    if (!haveHeader)
        fail(lineNo, "the table is empty");
    return result;
}

} // namespace kxtextgen
