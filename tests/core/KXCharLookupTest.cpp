#include "core/features/KXFeature.h"

#include <gtest/gtest.h>

namespace {

// Points that exercise every rule of the search: the same point name in two groups and
// two projects, a point of any project (no project file) and of any group (no group),
// a label twice in one point, and a point of the right name that lacks the label.
struct Model
{
    TFeatureList points;

    Model()
    {
        Add("Door", "Front", "P1", {"Gap", "Flush"});
        Add("Door", "Rear", "P1", {"Gap", "Gap"});
        Add("Hood", "Front", "P1", {"Gap"});
        Add("", "Side", "P2", {"Gap", "Angle"});
        Add("Door", "", "P3", {"Flush"});
        Add("Door", "Front", "P4", {"Angle"});
        Add("Door", "Front", "P4", {"Gap"});
    }

    void Add(const QString &seq, const QString &group, const QString &name, const QStringList &labels)
    {
        TFeature *f = points.NewFeature(seq, group, name);
        for (const QString &label : labels)
            f->Chars().NewChar(label);
    }
};

} // namespace

TEST(KXCharLookup, FindsWhatTheListFinds)
{
    const Model model;
    const TCharLookup lookup(model.points);
    const QStringList seqs = {"Door", "Hood", "Other", ""};
    const QStringList groups = {"Front", "Rear", "Side", "Nowhere", ""};
    const QStringList names = {"P1", "P2", "P3", "P4", "P9", ""};
    const QStringList labels = {"Gap", "Flush", "Angle", "None", ""};
    int found = 0;
    for (const QString &seq : seqs)
        for (const QString &group : groups)
            for (const QString &name : names)
                for (const QString &label : labels) {
                    SCOPED_TRACE((seq + '|' + group + '|' + name + '|' + label).toStdString());
                    TChar *expected = model.points.FindChar(seq, group, name, label);
                    EXPECT_EQ(lookup.FindChar(seq, group, name, label), expected);
                    found += expected != nullptr;
                }
    EXPECT_EQ(found, 57); // the table reaches found and missing cases alike

    // The cases that need the rules: a point of that name without the label does not
    // end the search, and of a label twice in one point the first counts.
    const TFeature *p4WithGap = model.points.GetItem(6);
    EXPECT_EQ(lookup.FindChar("Door", "Front", "P4", "Gap"), p4WithGap->Chars().GetItem(0));
    const TFeature *rearP1 = model.points.GetItem(1);
    EXPECT_EQ(lookup.FindChar("Door", "Rear", "P1", "Gap"), rearP1->Chars().GetItem(0));
    // Without a point name any point is searched, in list order.
    EXPECT_EQ(lookup.FindChar("Hood", "Side", "", "Angle"), model.points.GetItem(3)->Chars().GetItem(1));
}
