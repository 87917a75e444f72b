/*
 * Holds each line with its object in a vector. `Compare` applies the case setting and is the
 * comparison used by sorting, searching and name lookup. While `m_sorted` is set, `Add`, `Insert`
 * and `SetStrings` keep the lines in `Compare` order, and `IndexOf` uses a binary search through
 * `SortedPosition`. Otherwise lines stay where they are put and `IndexOf` scans them. Changing
 * case sensitivity re-sorts a sorted list, so the binary search stays valid.
 */
#include "core/platform/KxStringList.h"

#include <algorithm>

namespace kx {

namespace {

constexpr QChar kNameValueSeparator = u'=';

} // namespace

// Each line starts with a null QVariant as its object.
TStringList::TStringList(const QStringList &lines)
{
    m_lines.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        m_lines.push_back({line, QVariant()});
}

QStringList TStringList::Lines() const
{
    QStringList out;
    out.reserve(qsizetype(m_lines.size()));
    for (const Line &line : m_lines)
        out << line.Text;
    return out;
}

int TStringList::Compare(const QString &a, const QString &b) const
{
    return a.compare(b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int TStringList::SortedPosition(const QString &text, bool &found) const
{
    // The result is the first line not less than `text`: for lines ["a", "c"] and "b" it is 1 with
    // `found` false.
    const auto it = std::lower_bound(m_lines.begin(), m_lines.end(), text,
                                     [this](const Line &line, const QString &t) { return Compare(line.Text, t) < 0; });
    found = it != m_lines.end() && Compare(it->Text, text) == 0;
    return int(it - m_lines.begin());
}

void TStringList::Sort()
{
    // A stable sort keeps lines that compare equal, such as "A" and "a" without case sensitivity,
    // in their previous order.
    std::stable_sort(m_lines.begin(), m_lines.end(),
                     [this](const Line &a, const Line &b) { return Compare(a.Text, b.Text) < 0; });
}

void TStringList::SetStrings(int index, const QString &text)
{
    if (!m_sorted) {
        m_lines.at(index).Text = text;
        return;
    }
    // The object is copied before `Delete` destroys the line that holds it.
    const QVariant object = m_lines.at(index).Object;
    Delete(index);
    Add(text, object);
}

int TStringList::Add(const QString &text, const QVariant &object)
{
    if (!m_sorted) {
        m_lines.push_back({text, object});
        return Count() - 1;
    }
    bool found = false;
    const int position = SortedPosition(text, found);
    // If the line is already present, the existing index comes back and nothing is inserted.
    if (!found)
        m_lines.insert(m_lines.begin() + position, {text, object});
    return position;
}

void TStringList::Insert(int index, const QString &text, const QVariant &object)
{
    if (m_sorted) {
        Add(text, object);
        return;
    }
    // An index outside the list is clamped: -3 becomes 0, and Count() + 5 becomes Count().
    index = std::clamp(index, 0, Count());
    m_lines.insert(m_lines.begin() + index, {text, object});
}

void TStringList::Delete(int index)
{
    if (index >= 0 && index < Count())
        m_lines.erase(m_lines.begin() + index);
}

int TStringList::IndexOf(const QString &text) const
{
    if (m_sorted) {
        bool found = false;
        const int position = SortedPosition(text, found);
        return found ? position : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (Compare(m_lines[size_t(i)].Text, text) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &line = m_lines[size_t(i)].Text;
        // Only the first "=" splits: "a=b=c" has the name "a", and a line starting with "=" has an
        // empty name.
        const qsizetype separator = line.indexOf(kNameValueSeparator);
        if (separator >= 0 && Compare(line.left(separator), name) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Names(int index) const
{
    const QString &line = Strings(index);
    const qsizetype separator = line.indexOf(kNameValueSeparator);
    return separator >= 0 ? line.left(separator) : QString();
}

QString TStringList::ValueFromIndex(int index) const
{
    const QString &line = Strings(index);
    const qsizetype separator = line.indexOf(kNameValueSeparator);
    return separator >= 0 ? line.mid(separator + 1) : QString();
}

QString TStringList::Values(const QString &name) const
{
    const int index = IndexOfName(name);
    return index >= 0 ? ValueFromIndex(index) : QString();
}

void TStringList::SetSorted(bool sorted)
{
    // Turning sorting off keeps the current order; only turning it on sorts.
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive)
{
    m_caseSensitive = caseSensitive;
    // The order depends on case: "B" and "a" sort as a, B without case sensitivity, but as B, a
    // with it.
    if (m_sorted)
        Sort();
}

} // namespace kx
