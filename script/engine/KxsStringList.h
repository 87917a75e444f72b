#pragma once
// TStrings / TStringList of scripts: a list of texts with an object per line,
// NAME=value access, delimited and comma texts, sorting and files. Hosts hand
// scripts such lists (App.StartParams) by making a StringListInstance.
#include "script/engine/KxsTypes.h"

namespace kxs {

enum class Duplicates { Ignore = 0, Accept = 1, Error = 2 };

class StringListInstance : public Instance
{
public:
    QStringList Items;
    ValueList Objects; // parallel to Items
    bool Sorted = false;
    bool CaseSensitive = false;
    bool StrictDelimiter = false;
    Duplicates Dups = Duplicates::Ignore;
    QChar Delimiter = u',';
    QChar QuoteChar = u'"';
    QChar NameValueSeparator = u'=';
    QString LineBreak = QStringLiteral("\r\n");

    int count() const { return int(Items.size()); }
    int add(const QString &s, const Value &object = Value::nil());
    void insert(int index, const QString &s, const Value &object = Value::nil());
    void removeAt(int index);
    void clear();
    int indexOf(const QString &s) const;
    int indexOfName(const QString &name) const;
    QString nameAt(int index) const;
    QString valueFromIndex(int index) const;
    QString value(const QString &name) const;
    void setValue(const QString &name, const QString &value);
    QString text() const;
    void setText(const QString &text);
    QString delimitedText(QChar delimiter, QChar quote, bool strict) const;
    void setDelimitedText(const QString &text, QChar delimiter, QChar quote, bool strict);
    void sort();
    void setSorted(bool sorted);
    int compare(const QString &a, const QString &b) const;
    // Throws EListError for an index outside 0..Count-1.
    void checkIndex(int index) const;
    // Binary search in a sorted list: true when found; `index` is the place either way.
    bool find(const QString &s, int &index) const;
};

// The instance of a TStrings value; throws when the value is no string list.
StringListInstance &StringListOf(const Value &v);

} // namespace kxs
