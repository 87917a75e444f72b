/*
 * Tests how TStringList treats name=value lines and lookups. Names and values split at the first
 * '='. Lookups ignore case until SetCaseSensitive(true). A sorted list puts every added, inserted
 * or replaced line in order, keeps objects with their lines and refuses a second copy of a line.
 */
#include "core/platform/KxStringList.h"

#include <gtest/gtest.h>

using kx::TStringList;

TEST(KxStringList, NamesAndValuesSplitAtTheFirstEqualsSign)
{
    const TStringList list(QStringList{"Path=a=b", "plain", "=empty name", "Key="});
    EXPECT_EQ(list.Names(0), "Path");
    EXPECT_EQ(list.ValueFromIndex(0), "a=b");
    // A line without '=' has neither name nor value, so "plain" is not found as a name (-1 below),
    // while "=empty name" has the empty name and is found at index 2.
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.ValueFromIndex(1), "");
    EXPECT_EQ(list.IndexOfName("path"), 0);
    EXPECT_EQ(list.IndexOfName("plain"), -1);
    EXPECT_EQ(list.IndexOfName(""), 2);
    // Values returns "" both for the empty value of "Key=" and for an absent name, so the two
    // cannot be told apart; "KEY" finds "Key" because lookups ignore case by default.
    EXPECT_EQ(list.Values("KEY"), "");
    EXPECT_EQ(list.Values("missing"), "");
}

TEST(KxStringList, CaseSensitivityDecidesLookups)
{
    TStringList list(QStringList{"Alpha", "Name=x"});
    EXPECT_EQ(list.IndexOf("ALPHA"), 0);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("ALPHA"), -1);
    EXPECT_EQ(list.IndexOfName("name"), -1);
    EXPECT_EQ(list.IndexOfName("Name"), 1);
}

TEST(KxStringList, SortedListsKeepTheirOrderAndOneOfEachLine)
{
    TStringList list(QStringList{"pear", "Apple", "fig"});
    // Object 7 belongs to "Apple", at index 1 before sorting, and moves with it to index 0.
    list.SetObjects(1, 7);
    list.SetSorted(true);
    EXPECT_EQ(list.Lines(), (QStringList{"Apple", "fig", "pear"}));
    EXPECT_EQ(list.Objects(0), QVariant(7)); // objects travel with their lines
    // Sorted order ignores case (Apple, banana, fig, pear), so "banana" goes in at 1.
    EXPECT_EQ(list.Add("banana"), 1);
    EXPECT_EQ(list.Add("APPLE"), 0); // there already: nothing added
    list.Insert(0, "zucchini");      // sorted in, not at 0
    // Index 0 holds "Apple", which is replaced; the result sorts to banana, fig, kiwi, pear,
    // zucchini, which puts "PEAR" at 3.
    list.SetStrings(0, "kiwi");      // replaced and sorted in again
    EXPECT_EQ(list.Lines(), (QStringList{"banana", "fig", "kiwi", "pear", "zucchini"}));
    EXPECT_EQ(list.IndexOf("PEAR"), 3);
    EXPECT_EQ(list.IndexOf("plum"), -1);

    list.SetSorted(false);
    // Once unsorted, Insert keeps the given place but limits it to the end of the list.
    list.Insert(99, "end"); // clamped to the end
    list.Insert(0, "start");
    list.Delete(100); // nothing outside the list
    EXPECT_EQ(list.Strings(0), "start");
    EXPECT_EQ(list.Strings(list.Count() - 1), "end");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}
