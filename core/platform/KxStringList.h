#pragma once
// A list of text lines with an object per line, as scripts and the NAME=value
// routines know it: a line "name=value" has the name before its first "=", names
// and lines compare without regard to letter case unless the list is case-sensitive,
// and a sorted list keeps its order on every insertion.
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace kx {

class TStringList
{
public:
    TStringList() = default;
    explicit TStringList(const QStringList &lines);

    int Count() const { return int(m_lines.size()); }
    const QString &Strings(int index) const { return m_lines.at(index).Text; }
    // Replaces a line (a sorted list takes it out and sorts it in again).
    void SetStrings(int index, const QString &text);
    const QVariant &Objects(int index) const { return m_lines.at(index).Object; }
    void SetObjects(int index, const QVariant &object) { m_lines.at(index).Object = object; }
    QStringList Lines() const;

    // Appends the line (or sorts it in) and returns its index. A sorted list that holds
    // the line already returns that index and adds nothing.
    int Add(const QString &text, const QVariant &object = QVariant());
    // Inserts at `index` (0..Count); a sorted list sorts the line in instead.
    void Insert(int index, const QString &text, const QVariant &object = QVariant());
    void Delete(int index);
    void Clear() { m_lines.clear(); }

    // -1 when absent.
    int IndexOf(const QString &text) const;
    // The first line whose name is `name`; -1 when none.
    int IndexOfName(const QString &name) const;
    // The text before the first "="; a line without "=" has no name (empty). The value
    // is the text after it.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    // The value of the line `name`; empty when there is none.
    QString Values(const QString &name) const;

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);

private:
    struct Line
    {
        QString Text;
        QVariant Object;
    };
    int Compare(const QString &a, const QString &b) const;
    // Where `text` belongs in a sorted list; `found` tells whether it is there already.
    int SortedPosition(const QString &text, bool &found) const;
    void Sort();

    std::vector<Line> m_lines;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};

} // namespace kx
