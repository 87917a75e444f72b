// The dashboard objects over the real measurement index: measurement files read into
// the feature model, the index's DataSet walked for the selected records.
#include "layout/dashboard/KXKPIBox.h"
#include "layout/dashboard/KXPareto.h"

#include "core/KXDataTestSupport.h"
#include "core/project/KXProject.h"

#include <gtest/gtest.h>

namespace {

using kxdatatest::DoorFile;
using kxdatatest::Local;

// Sets the door tolerances before any file is read, loads five files into the index, then points
// the box and the Pareto object at the index's points and DataSet.
class DashboardIndexTest : public ::testing::Test
{
protected:
    DashboardIndexTest()
    {
        // P1_Gap allows 4.0 to 4.05, so the series values 4.01 to 4.04 lie inside it and Door_5's
        // 4.50 lies above.
        door.p1Gap->KX().SetMin_Value(4.0);
        door.p1Gap->KX().SetMax_Value(4.05);
        door.p1Flush->KX().SetMin_Value(-0.5);
        door.p1Flush->KX().SetMax_Value(0.5);
        door.p2Gap->KX().SetMin_Value(4.0);
        door.p2Gap->KX().SetMax_Value(6.0);
        door.WriteSeries(4); // P1_Gap 4.01 .. 4.04: OK
        door.Write({"Door_5.txt", Local(2022, 11, 28, 10, 5, 0), "T5", "Line 1", "Anna", "4.50"}); // NOK
        door.data.LoadFiles("Door", lmUpdateAll);
        // The filter is updated before the selection is made; the test expects all five files to
        // be selected afterwards.
        door.data.UpdateFilter();
        door.data.SelectRecentFiles(0);

        box.SetAggregation(agItem);
        box.SetDataSource(&door.points, &door.data.DataSet());
        pareto.SetDataSource(&door.points, &door.data.DataSet());
    }

    kxdatatest::DoorIndex door;
    TKXKPIBox box;
    TKXParetoObj pareto;
};

TEST_F(DashboardIndexTest, CountsTheSelectedMeasurementsOfTheIndex)
{
    box.UpdateData();
    EXPECT_EQ(box.TotalCount(), 5);
    EXPECT_EQ(box.NOKCount(), 1);
    // 20 matches the one NOK measurement out of five as a percentage.
    EXPECT_DOUBLE_EQ(box.KPIValue(), 20.0);
    pareto.BuildList();
    ASSERT_EQ(pareto.Entries().size(), 1u);
    // Only P1_Gap has a value outside its limits, so the Pareto list holds that single
    // characteristic.
    EXPECT_EQ(pareto.Entries()[0].Char, door.p1Gap);

    // Unselecting the NOK file in the index takes it out of both.
    ASSERT_TRUE(door.GoTo("Door_5.txt"));
    // UnselectRecord acts on the record GoTo moved to, so Door_5 leaves the selection.
    door.data.UnselectRecord(&door.data.DataSet());
    box.UpdateData();
    EXPECT_EQ(box.TotalCount(), 4);
    EXPECT_EQ(box.NOKCount(), 0);
    pareto.BuildList();
    EXPECT_TRUE(pareto.Entries().empty());

    // The index's filter narrows the measurements the box counts.
    door.data.SelectRecentFiles(0);
    // After reselecting, a trace ID filter keeps T5 and T1. T5 is the NOK file, which gives 2
    // counted and 1 NOK.
    door.data.GetFilter(0)->SetField(phfTraceID);
    door.data.GetFilter(0)->SetValue("T5;T1");
    door.data.UpdateFilter();
    box.UpdateData();
    EXPECT_EQ(box.TotalCount(), 2);
    EXPECT_EQ(box.NOKCount(), 1);
}

// Without data of their own, dashboard objects evaluate their project's points and index.
TEST(DashboardProject, ObjectsEvaluateTheirProject)
{
    kxtest::TempDir dir;
    TKXProject project;
    TFeature *p1 = project.Points().NewFeature("Door", "Front", "P1");
    TChar *gap = p1->Chars().NewChar("P1_Gap");
    gap->KX().SetMin_Value(4.0);
    gap->KX().SetMax_Value(4.2);
    gap->SetDecimals(2);
    p1->Chars().NewChar("P1_Flush")->KX().SetMin_Value(-1);
    project.Points().NewFeature("Door", "Rear", "P2")->Chars().NewChar("P2_Gap")->KX().SetMax_Value(9);
    TKXData &data = project.Data();
    // The project's own data is set up the same way as the door files: same columns, semicolon
    // separator, temporary directory.
    data.SetColumns(kxdatatest::kDoorColumns);
    data.SetFieldSeparator(u';');
    data.SetDirectory(dir.path());
    for (const DoorFile &file : {DoorFile("Door_1.txt", Local(2022, 11, 28, 10, 1, 0), "T1", "", "", "4.10"),
                                 DoorFile("Door_2.txt", Local(2022, 11, 28, 10, 2, 0), "T2", "", "", "4.30")}) {
        const QString path = dir.write(file.Name, file.Bytes());
        // Each written file gets the modification time its DoorFile carries.
        kxtest::TempDir::setModified(path, file.Modified);
    }
    data.LoadFiles("Door", lmUpdateAll);
    data.UpdateFilter();
    data.SelectRecentFiles(0);

    // The box gets only the project and no data source; the DataSource check below shows it took
    // the project's DataSet.
    TKXKPIBox box(&project);
    box.SetAggregation(agItem);
    box.UpdateData();
    // 4.10 lies within 4.0 to 4.2 and 4.30 lies above, so one of two measurements is NOK.
    EXPECT_EQ(box.TotalCount(), 2);
    EXPECT_EQ(box.NOKCount(), 1);
    EXPECT_EQ(box.DataSource().Records, &data.DataSet());

    // The factory returns the TKXCustomObj base, so the object is cast to the Pareto type to build
    // and read its list. Its only entry is gap, the one NOK characteristic.
    std::unique_ptr<TKXCustomObj> pareto = KXGraphObjects::CreateGraphObj(&project, otPareto);
    static_cast<TKXParetoObj &>(*pareto).BuildList();
    ASSERT_EQ(static_cast<TKXParetoObj &>(*pareto).Entries().size(), 1u);
    EXPECT_EQ(static_cast<TKXParetoObj &>(*pareto).Entries()[0].Char, gap);
}

} // namespace
