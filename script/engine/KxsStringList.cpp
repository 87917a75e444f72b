/*
 * Implements the script string list: StringListInstance keeps two parallel sequences, Items
 * (strings) and Objects (values), and every edit changes both at the same index. In sorted mode
 * add places items with the binary search in find and applies the Dups policy, while insert,
 * Exchange and writes to Strings raise an error. Comparison is either case-sensitive through
 * QString or case-insensitive by per-character upper folding. The define* helpers attach
 * properties and methods to the tstrings class, each reaching the instance through listOf, which
 * raises EInvalidCast for any other instance. DefineStringListClasses adds the Create constructor
 * to tstringlist and then installs every helper.
 */
#include "script/engine/KxsStringList.h"

#include "core/platform/KxTextFile.h"
#include "script/engine/KxsBuiltins.h"
#include "script/engine/KxsError.h"
#include "script/engine/KxsRuntime.h"

#include <algorithm>

namespace kxs {

namespace {

// ASCII letters are shifted by 32 (for example 'a' 97 becomes 'A' 65), other ASCII characters stay
// unchanged, and only non-ASCII characters go through QChar::toUpper.
QChar upper(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return QChar(char16_t(u - 32));
    if (u < 128)
        return c;
    return c.toUpper();
}

StringListInstance &listOf(Instance &self)
{
    auto *l = dynamic_cast<StringListInstance *>(&self);
    if (!l)
        Raise("EInvalidCast", QStringLiteral("TStrings expected"));
    return *l;
}

// An empty value yields the fallback; otherwise only the first character counts, so ";x" gives
// ';'.
QChar firstChar(const Value &v, QChar fallback)
{
    const QString s = v.toString();
    return s.isEmpty() ? fallback : s[0];
}

} // namespace

StringListInstance &StringListOf(const Value &v) { return listOf(v.toObject()); }

void StringListInstance::checkIndex(int index) const
{
    if (index < 0 || index >= count())
        Raise("EStringListError", QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Always returns -1, 0 or 1. The case-insensitive path compares upper-folded code units and then
// puts the shorter string first: "ab" vs "AB" gives 0, and "ab" vs "abc" gives -1.
int StringListInstance::compare(const QString &a, const QString &b) const
{
    if (CaseSensitive) {
        const int c = QString::compare(a, b, Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = upper(a[i]), y = upper(b[i]);
        if (x != y)
            return x.unicode() < y.unicode() ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Binary search that relies on Items being ordered by compare; index receives the position where s
// is or would be inserted. On a match hi moves left. Unless Dups is Accept, lo = mid then ends the
// loop with index at that match. Under Accept the search goes on to the leftmost equal item: for
// ["b","b","b"] it reaches index 0, against 1 otherwise.
bool StringListInstance::find(const QString &s, int &index) const
{
    int lo = 0, hi = count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compare(Items[mid], s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (Dups != Duplicates::Accept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

// Unsorted lists append at count. Sorted lists insert at the point find reports. A duplicate
// returns its existing index under Ignore, raises under Error, and under Accept is inserted before
// the equal items. Returns the index actually used.
int StringListInstance::add(const QString &s, const Value &object)
{
    int index = count();
    if (Sorted) {
        if (find(s, index)) {
            if (Dups == Duplicates::Ignore)
                return index;
            if (Dups == Duplicates::Error)
                Raise("EStringListError", QStringLiteral("String list does not allow duplicates"));
        }
    }
    Items.insert(index, s);
    Objects.insert(Objects.begin() + index, object);
    return index;
}

void StringListInstance::insert(int index, const QString &s, const Value &object)
{
    if (Sorted)
        Raise("EStringListError", QStringLiteral("Operation not allowed on sorted list"));
    // index equal to count is allowed and appends.
    if (index < 0 || index > count())
        Raise("EStringListError", QStringLiteral("List index out of bounds (%1)").arg(index));
    Items.insert(index, s);
    Objects.insert(Objects.begin() + index, object);
}

void StringListInstance::removeAt(int index)
{
    checkIndex(index);
    Items.removeAt(index);
    Objects.erase(Objects.begin() + index);
}

void StringListInstance::clear()
{
    Items.clear();
    Objects.clear();
}

int StringListInstance::indexOf(const QString &s) const
{
    if (Sorted) {
        int index = 0;
        return find(s, index) ? index : -1;
    }
    for (int i = 0; i < count(); ++i)
        if (compare(Items[i], s) == 0)
            return i;
    return -1;
}

// No bounds check here; the callers check first. An item without the separator has an empty name,
// and only the first separator splits, so "a=b=c" gives name "a" and value "b=c".
QString StringListInstance::nameAt(int index) const
{
    const QString &s = Items[index];
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.left(p) : QString();
}

QString StringListInstance::valueFromIndex(int index) const
{
    const QString &s = Items[index];
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

int StringListInstance::indexOfName(const QString &name) const
{
    for (int i = 0; i < count(); ++i) {
        const qsizetype p = Items[i].indexOf(NameValueSeparator);
        if (p >= 0 && compare(Items[i].left(p), name) == 0)
            return i;
    }
    return -1;
}

QString StringListInstance::value(const QString &name) const
{
    const int i = indexOfName(name);
    return i >= 0 ? valueFromIndex(i) : QString();
}

// An empty value removes the entry instead of storing "name=". In a sorted list the changed line
// may belong elsewhere, so it is removed and re-added through add, which carries the saved object
// along with it.
void StringListInstance::setValue(const QString &name, const QString &v)
{
    const int i = indexOfName(name);
    if (v.isEmpty()) {
        if (i >= 0)
            removeAt(i);
        return;
    }
    const QString line = name + NameValueSeparator + v;
    if (i >= 0) {
        Items[i] = line;
        if (Sorted) {
            const Value obj = Objects[size_t(i)];
            removeAt(i);
            add(line, obj);
        }
    } else {
        add(line);
    }
}

// Every item, the last included, is followed by LineBreak: items a and b with "\r\n" give
// "a\r\nb\r\n". An empty list gives an empty string.
QString StringListInstance::text() const
{
    QString out;
    for (const QString &s : Items) {
        out += s;
        out += LineBreak;
    }
    return out;
}

// Each line goes through add, so sorting and the Dups policy apply as lines arrive.
void StringListInstance::setText(const QString &text)
{
    clear();
    const QStringList lines = kx::SplitLines(text);
    for (const QString &l : lines)
        add(l);
}

// A single empty item is written as two quote characters so that reading it back gives one item
// rather than none. An item is quoted when it holds the delimiter, the quote, NUL or, when not
// strict, any character up to space. Inner quotes are doubled: say"hi becomes "say""hi".
QString StringListInstance::delimitedText(QChar delimiter, QChar quote, bool strict) const
{
    if (count() == 1 && Items[0].isEmpty())
        return QString(quote) + quote;
    QString out;
    for (int i = 0; i < count(); ++i) {
        if (i > 0)
            out += delimiter;
        const QString &s = Items[i];
        bool needQuote = false;
        for (QChar c : s) {
            if (c == delimiter || c == quote || c == QChar(0) || (!strict && c.unicode() <= u' ')) {
                needQuote = true;
                break;
            }
        }
        if (needQuote) {
            QString q = s;
            q.replace(quote, QString(quote) + quote);
            out += quote + q + quote;
        } else {
            out += s;
        }
    }
    return out;
}

// Rebuilds the list by parsing. When not strict, characters 1..32 also separate items and are
// skipped around delimiters; for example a, "b ""c"" d",e gives a, b "c" d and e, and "a b" gives
// two items. Empty text leaves the list empty.
void StringListInstance::setDelimitedText(const QString &text, QChar delimiter, QChar quote, bool strict)
{
    clear();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // NUL is excluded, so it never acts as a separator even outside strict mode.
    auto isSep = [&](QChar c) { return c == delimiter || (!strict && c.unicode() <= u' ' && c.unicode() > 0); };
    if (!strict)
        while (i < n && text[i].unicode() <= u' ' && text[i].unicode() > 0)
            ++i;
    while (i < n) {
        QString item;
        if (text[i] == quote) {
            ++i;
            while (i < n) {
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        item += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
            // Characters after the closing quote up to the separator belong to the item.
            while (i < n && !isSep(text[i]))
                item += text[i++];
        } else {
            while (i < n && !isSep(text[i]))
                item += text[i++];
        }
        add(item);
        if (!strict)
            while (i < n && text[i].unicode() <= u' ' && text[i].unicode() > 0 && text[i] != delimiter)
                ++i;
        if (i < n && text[i] == delimiter) {
            ++i;
            // Without this, "a," would give one item instead of "a" followed by an empty item.
            if (i == n)
                add(QString()); // a trailing delimiter ends an empty last item
            if (!strict)
                while (i < n && text[i].unicode() <= u' ' && text[i].unicode() > 0 && text[i] != delimiter)
                    ++i;
        }
    }
}

// Sorts a permutation of indexes rather than Items directly, so Objects can be rebuilt in the same
// order. stable_sort keeps items that compare equal in their current relative order.
void StringListInstance::sort()
{
    std::vector<int> order(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i)
        order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(Items[a], Items[b]) < 0; });
    QStringList items;
    ValueList objects;
    items.reserve(count());
    objects.reserve(size_t(count()));
    for (int i : order) {
        items.append(Items[i]);
        objects.push_back(Objects[size_t(i)]);
    }
    Items = std::move(items);
    Objects = std::move(objects);
}

void StringListInstance::setSorted(bool sorted)
{
    // Only switching on sorts; switching off keeps the current order.
    if (sorted && !Sorted)
        sort();
    Sorted = sorted;
}

namespace {

using R = Runtime;
using I = Instance;
using VL = ValueList;

// An index argument as an int; one beyond the int range stays outside every list.
int idx(const Value &v) { return int(std::clamp<std::int64_t>(v.toInt(), INT32_MIN, INT32_MAX)); }

// The items and their objects; Strings is the default property.
void defineItems(ScriptClass *tstrings)
{
    tstrings->addProperty(QStringLiteral("Count"), [](R &, I &s, const VL &) { return Value(listOf(s).count()); });
    // Capacity reads as the count, and its setter discards the value.
    tstrings->addProperty(
        QStringLiteral("Capacity"), [](R &, I &s, const VL &) { return Value(listOf(s).count()); },
        [](R &, I &, const VL &, const Value &) {});
    tstrings->addProperty(
        QStringLiteral("Strings"),
        [](R &, I &s, const VL &i) {
            StringListInstance &l = listOf(s);
            const int k = idx(i[0]);
            l.checkIndex(k);
            return Value(l.Items[k]);
        },
        [](R &, I &s, const VL &i, const Value &v) {
            StringListInstance &l = listOf(s);
            const int k = idx(i[0]);
            l.checkIndex(k);
            // A direct write could break the order that find depends on, so sorted lists refuse it
            // after the index check.
            if (l.Sorted)
                Raise("EStringListError", QStringLiteral("Operation not allowed on sorted list"));
            l.Items[k] = v.toString();
        },
        1);
    tstrings->setDefaultProperty(QStringLiteral("Strings"));
    tstrings->addProperty(
        QStringLiteral("Objects"),
        [](R &, I &s, const VL &i) {
            StringListInstance &l = listOf(s);
            const int k = idx(i[0]);
            l.checkIndex(k);
            // Objects are not part of the ordering, so writing them is allowed on sorted lists.
            return l.Objects[size_t(k)];
        },
        [](R &, I &s, const VL &i, const Value &v) {
            StringListInstance &l = listOf(s);
            const int k = idx(i[0]);
            l.checkIndex(k);
            l.Objects[size_t(k)] = v;
        },
        1);
}

// The list as one text, and how that text is cut into items.
void defineTexts(ScriptClass *tstrings)
{
    tstrings->addProperty(
        QStringLiteral("Text"), [](R &, I &s, const VL &) { return Value(listOf(s).text()); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).setText(v.toString()); });
    // Always uses comma, double quote and non-strict parsing, regardless of the Delimiter,
    // QuoteChar and StrictDelimiter settings.
    tstrings->addProperty(
        QStringLiteral("CommaText"),
        [](R &, I &s, const VL &) { return Value(listOf(s).delimitedText(u',', u'"', false)); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).setDelimitedText(v.toString(), u',', u'"', false); });
    tstrings->addProperty(
        QStringLiteral("DelimitedText"),
        [](R &, I &s, const VL &) {
            StringListInstance &l = listOf(s);
            return Value(l.delimitedText(l.Delimiter, l.QuoteChar, l.StrictDelimiter));
        },
        [](R &, I &s, const VL &, const Value &v) {
            StringListInstance &l = listOf(s);
            l.setDelimitedText(v.toString(), l.Delimiter, l.QuoteChar, l.StrictDelimiter);
        });
    tstrings->addProperty(
        QStringLiteral("Delimiter"), [](R &, I &s, const VL &) { return Value(QString(listOf(s).Delimiter)); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).Delimiter = firstChar(v, u','); });
    tstrings->addProperty(
        QStringLiteral("QuoteChar"), [](R &, I &s, const VL &) { return Value(QString(listOf(s).QuoteChar)); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).QuoteChar = firstChar(v, u'"'); });
    tstrings->addProperty(
        QStringLiteral("NameValueSeparator"),
        [](R &, I &s, const VL &) { return Value(QString(listOf(s).NameValueSeparator)); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).NameValueSeparator = firstChar(v, u'='); });
    tstrings->addProperty(
        QStringLiteral("StrictDelimiter"), [](R &, I &s, const VL &) { return Value(listOf(s).StrictDelimiter); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).StrictDelimiter = v.toBool(); });
    tstrings->addProperty(
        QStringLiteral("LineBreak"), [](R &, I &s, const VL &) { return Value(listOf(s).LineBreak); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).LineBreak = v.toString(); });
}

// NAME=value items.
void defineNameValues(ScriptClass *tstrings)
{
    // Reads give an empty string for a missing name; writing an empty string deletes that name's
    // entry through setValue.
    tstrings->addProperty(
        QStringLiteral("Values"), [](R &, I &s, const VL &i) { return Value(listOf(s).value(i[0].toString())); },
        [](R &, I &s, const VL &i, const Value &v) { listOf(s).setValue(i[0].toString(), v.toString()); }, 1);
    // Read-only: the empty setter makes Names and ValueFromIndex unassignable.
    tstrings->addProperty(
        QStringLiteral("Names"),
        [](R &, I &s, const VL &i) {
            StringListInstance &l = listOf(s);
            const int k = idx(i[0]);
            l.checkIndex(k);
            return Value(l.nameAt(k));
        },
        {}, 1);
    tstrings->addProperty(
        QStringLiteral("ValueFromIndex"),
        [](R &, I &s, const VL &i) {
            StringListInstance &l = listOf(s);
            const int k = idx(i[0]);
            l.checkIndex(k);
            return Value(l.valueFromIndex(k));
        },
        {}, 1);
}

// Whether the list keeps itself sorted, how items compare, what becomes of duplicates.
void defineOrder(ScriptClass *tstrings)
{
    tstrings->addProperty(
        QStringLiteral("Sorted"), [](R &, I &s, const VL &) { return Value(listOf(s).Sorted); },
        [](R &, I &s, const VL &, const Value &v) { listOf(s).setSorted(v.toBool()); });
    tstrings->addProperty(
        QStringLiteral("CaseSensitive"), [](R &, I &s, const VL &) { return Value(listOf(s).CaseSensitive); },
        [](R &, I &s, const VL &, const Value &v) {
            StringListInstance &l = listOf(s);
            l.CaseSensitive = v.toBool();
            // The order depends on compare, so a sorted list is sorted again whenever case
            // sensitivity changes.
            if (l.Sorted)
                l.sort();
        });
    tstrings->addProperty(
        QStringLiteral("Duplicates"), [](R &, I &s, const VL &) { return Value(std::int64_t(listOf(s).Dups)); },
        [](R &, I &s, const VL &, const Value &v) {
            // Out-of-range numbers are clamped to the nearest of 0..2, so 5 is stored as 2.
            listOf(s).Dups = Duplicates(std::clamp<std::int64_t>(v.toInt(), 0, 2));
        });
}

// Adding and removing items.
void defineEditing(ScriptClass *tstrings)
{
    // Add returns the index add chose, which in a sorted list may differ from the end; Append
    // discards it.
    tstrings->addMethod(
        QStringLiteral("Add"), 1, 1, [](R &, I &s, VL &a) { return Value(listOf(s).add(a[0].toString())); }, true);
    tstrings->addMethod(
        QStringLiteral("AddObject"), 2, 2, [](R &, I &s, VL &a) { return Value(listOf(s).add(a[0].toString(), a[1])); },
        true);
    tstrings->addMethod(QStringLiteral("Append"), 1, 1, [](R &, I &s, VL &a) {
        listOf(s).add(a[0].toString());
        return Value();
    });
    // Insert inherits the sorted-list refusal and the 0..count range check from
    // StringListInstance::insert.
    tstrings->addMethod(QStringLiteral("Insert"), 2, 2, [](R &, I &s, VL &a) {
        listOf(s).insert(idx(a[0]), a[1].toString());
        return Value();
    });
    tstrings->addMethod(QStringLiteral("InsertObject"), 3, 3, [](R &, I &s, VL &a) {
        listOf(s).insert(idx(a[0]), a[1].toString(), a[2]);
        return Value();
    });
    tstrings->addMethod(QStringLiteral("Delete"), 1, 1, [](R &, I &s, VL &a) {
        listOf(s).removeAt(idx(a[0]));
        return Value();
    });
    tstrings->addMethod(QStringLiteral("Clear"), 0, 0, [](R &, I &s, VL &) {
        listOf(s).clear();
        return Value();
    });
}

// Looking items up.
void defineSearching(ScriptClass *tstrings)
{
    tstrings->addMethod(
        QStringLiteral("IndexOf"), 1, 1, [](R &, I &s, VL &a) { return Value(listOf(s).indexOf(a[0].toString())); },
        true);
    tstrings->addMethod(
        QStringLiteral("IndexOfName"), 1, 1,
        [](R &, I &s, VL &a) { return Value(listOf(s).indexOfName(a[0].toString())); }, true);
    tstrings->addMethod(
        QStringLiteral("IndexOfObject"), 1, 1,
        [](R &, I &s, VL &a) {
            // Searches linearly, even in sorted lists, and returns the first entry whose type and
            // keepAlive() both equal the argument's, or -1.
            StringListInstance &l = listOf(s);
            for (int i = 0; i < l.count(); ++i)
                if (l.Objects[size_t(i)].type() == a[0].type() && l.Objects[size_t(i)].keepAlive() == a[0].keepAlive())
                    return Value(i);
            return Value(-1);
        },
        true);
}

// Sorting and moving items, and finding one in a sorted list.
void defineMoving(ScriptClass *tstrings)
{
    tstrings->addMethod(QStringLiteral("Sort"), 0, 0, [](R &, I &s, VL &) {
        listOf(s).sort();
        return Value();
    });
    tstrings->addMethod(QStringLiteral("Exchange"), 2, 2, [](R &, I &s, VL &a) {
        StringListInstance &l = listOf(s);
        const int x = idx(a[0]), y = idx(a[1]);
        // Both indexes are checked before the sorted check, so a bad index reports the bounds
        // error first.
        l.checkIndex(x);
        l.checkIndex(y);
        if (l.Sorted)
            Raise("EStringListError", QStringLiteral("Operation not allowed on sorted list"));
        l.Items.swapItemsAt(x, y);
        std::swap(l.Objects[size_t(x)], l.Objects[size_t(y)]);
        return Value();
    });
    tstrings->addMethod(QStringLiteral("Move"), 2, 2, [](R &, I &s, VL &a) {
        StringListInstance &l = listOf(s);
        const int from = idx(a[0]), to = idx(a[1]);
        // Equal indexes return before the bounds checks.
        if (from == to)
            return Value();
        l.checkIndex(from);
        l.checkIndex(to);
        const QString item = l.Items[from];
        const Value obj = l.Objects[size_t(from)];
        // The item is removed before reinsertion, so it lands at final position `to`: [a,b,c] with
        // Move(0,2) gives [b,c,a]. Since `to` is below the old count, it is at most the reduced
        // count, so the insert stays in range.
        l.Items.removeAt(from);
        l.Objects.erase(l.Objects.begin() + from);
        l.Items.insert(to, item);
        l.Objects.insert(l.Objects.begin() + to, obj);
        return Value();
    });
    tstrings
        ->addMethod(
            QStringLiteral("Find"), 2, 2,
            [](R &, I &s, VL &a) {
                int index = 0;
                // Runs the binary search whether or not the list is sorted; the insertion or match
                // index is written back through the by-reference second argument.
                const bool found = listOf(s).find(a[0].toString(), index);
                a[1] = Value(index);
                return Value(found);
            },
            true)
        .ByRef = {1};
}

// Copying from another list.
void defineCopying(ScriptClass *tstrings)
{
    tstrings->addMethod(QStringLiteral("AddStrings"), 1, 1, [](R &, I &s, VL &a) {
        StringListInstance &src = StringListOf(a[0]);
        StringListInstance &l = listOf(s);
        // Copies the source first so that adding a list to itself walks a fixed snapshot and ends.
        // Each copy then goes through add, so the target's sorting and Dups rules apply.
        const QStringList items = src.Items;
        const ValueList objects = src.Objects;
        for (int i = 0; i < items.size(); ++i)
            l.add(items[i], objects[size_t(i)]);
        return Value();
    });
    tstrings->addMethod(QStringLiteral("Assign"), 1, 1, [](R &, I &s, VL &a) {
        StringListInstance &src = StringListOf(a[0]);
        StringListInstance &l = listOf(s);
        // Assigning a list to itself would clear the source before copying, so it returns early.
        if (&src == &l)
            return Value();
        l.clear();
        // Items are appended directly, bypassing add, so no duplicate rule applies; a sorted
        // target is sorted once afterwards.
        for (int i = 0; i < src.count(); ++i) {
            l.Items.append(src.Items[i]);
            l.Objects.push_back(src.Objects[size_t(i)]);
        }
        if (l.Sorted)
            l.sort();
        return Value();
    });
    // BeginUpdate and EndUpdate change nothing and return no value.
    tstrings->addMethod(QStringLiteral("BeginUpdate"), 0, 0, [](R &, I &, VL &) { return Value(); });
    tstrings->addMethod(QStringLiteral("EndUpdate"), 0, 0, [](R &, I &, VL &) { return Value(); });
}

// Reading and writing files.
void defineFiles(ScriptClass *tstrings)
{
    tstrings->addMethod(QStringLiteral("LoadFromFile"), 1, 1, [](R &, I &s, VL &a) {
        StringListInstance &l = listOf(s);
        const QString path = a[0].toString();
        kx::TDecodedText text;
        try {
            text = kx::ReadTextFile(path);
        } catch (const EKXError &e) {
            Raise("EFOpenError", QStringLiteral("Cannot open file \"%1\": %2").arg(path, e.Message()));
        }
        const bool sorted = l.Sorted;
        // Sorting is switched off so setText appends the lines in file order without duplicate
        // checks; setSorted then sorts once if the list was sorted before.
        l.Sorted = false;
        l.setText(text.Text);
        l.setSorted(sorted);
        return Value();
    });
    tstrings->addMethod(QStringLiteral("SaveToFile"), 1, 1, [](R &, I &s, VL &a) {
        StringListInstance &l = listOf(s);
        const QString path = a[0].toString();
        // The text ends with LineBreak after every item, including the last.
        const QString text = l.text();
        // The stations' code page when every character fits it, UTF-8 otherwise.
        const kx::TTextEncoding enc =
            kx::FitsWindows1252(text) ? kx::TTextEncoding::Windows1252 : kx::TTextEncoding::Utf8Bom;
        try {
            kx::WriteTextFile(path, text, enc);
        } catch (const EKXError &e) {
            // Write failures are re-raised as EFCreateError with the path and the underlying
            // message.
            Raise("EFCreateError", QStringLiteral("Cannot create file \"%1\": %2").arg(path, e.Message()));
        }
        return Value();
    });
}

} // namespace

void DefineStringListClasses(ScriptClass *tstrings, ScriptClass *tstringlist)
{
    // Create accepts zero or one argument and ignores it; the members themselves go on tstrings so
    // every class under it shares them.
    tstringlist->addConstructor(QStringLiteral("Create"), 0, 1, [](R &rt, ScriptClass &cls, VL &) {
        return rt.newObject(cls, std::make_unique<StringListInstance>(), true);
    });
    defineItems(tstrings);
    defineTexts(tstrings);
    defineNameValues(tstrings);
    defineOrder(tstrings);
    defineEditing(tstrings);
    defineSearching(tstrings);
    defineMoving(tstrings);
    defineCopying(tstrings);
    defineFiles(tstrings);
}

} // namespace kxs
