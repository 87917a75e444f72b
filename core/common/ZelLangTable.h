#pragma once
// The program's text table. Its source is resources/texts/texts.tsv; the build
// compiles it into a constant table (tools/textgen), so a lookup is two array
// reads and needs no file at run time.
#include <QStringView>

#include <cstdint>
#include <span>

namespace ZelLang::TextTable {

// The text stored under a 16-bit entry number (text number + 1000 × language
// code, low 16 bits); an empty view when the entry holds no text.
QStringView Entry(std::uint16_t entry) noexcept;

// A named text number ("txtOK" = 101), as the script text library offers them.
struct TTextConstant
{
    const char *Name;
    int Id;
};

// Every named text number of the table, in ascending order of number.
std::span<const TTextConstant> Constants() noexcept;

} // namespace ZelLang::TextTable
