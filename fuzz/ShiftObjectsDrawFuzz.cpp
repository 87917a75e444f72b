// Shift tables and line-cycle charts drawn from any object string over any shift
// configuration: the first line is the object string, the rest the INI text of the
// configuration. Dashboards hang on screens over the line and repaint all day, so
// whatever a layout file or Shifts.ini holds, drawing never raises, crashes or hangs,
// and the results stay within the bounded counts.
#include "FuzzState.h"
#include "FuzzText.h"
#include "layout/dashboard/KXDashboardObj.h"
#include "layout/objects/KXGraphObjects.h"
#include "layout/dashboard/KXLineCycleChart.h"
#include "layout/dashboard/KXShiftTable.h"
#include "layout/drawing/ZelGraphicsTextCache.h"
#include "tests/layout/DashboardFixture.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void check(bool condition)
{
    if (!condition)
        kxfuzz::invariantBroken();
}

struct TFixture
{
    TFixture()
    {
        static int argc = 1;
        static char name[] = "ShiftObjectsDrawFuzz";
        static char *argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv); // fonts need it; lives for the run
        for (const char *cycle : {"1", "2", "abc", "", "99999999999"}) {
            const QString id = QStringLiteral("X%1").arg(Data.Records.Table().RecordCount());
            Data.AddMeasurement(id, kxtest::At(2022, 11, 29, 1, 0, int(Data.Records.Table().RecordCount())),
                                {{Day.P1Gap, 3.5}}, true, cycle);
        }
    }
    kxtest::TDashboardData Data;
    kxtest::TPlantDay Day{Data};
};

TFixture &fixture()
{
    static TFixture f;
    return f;
}

} // namespace

// Font configuration keeps caches for the life of the process, which the leak checker
// would report after the first text is measured.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TFixture &f = fixture();
    const QString text = kxfuzz::textFromBytes(data, size, false);
    const qsizetype lineEnd = text.indexOf(u'\n');
    const QString objectString = lineEnd < 0 ? text : text.left(lineEnd);
    const int type = KXGraphObjects::ObjTypeOfString(objectString);
    if (type != otShiftTable && type != otLineCycleChart)
        return 0;
    auto obj = KXGraphObjects::CreateGraphObjFromString(nullptr, objectString);
    auto *shiftObj = dynamic_cast<TKXCustomShiftObj *>(obj.get());
    if (!shiftObj)
        return 0; // not an object string: nothing to draw

    TKXShiftConfig config;
    config.SetStrings(lineEnd < 0 ? QStringList() : text.mid(lineEnd + 1).split(u'\n'));
    kx::ClockOverride clock(kxtest::TPlantDay::Now());
    shiftObj->SetDataSource(&f.Data.Points, &f.Data.Records);
    shiftObj->SetShiftConfig(&config); // an empty one gets the defaults (its file cannot be written)
    shiftObj->SetUnmeasuredChars(TUnmeasuredChars(size % 4));
    // Keep the picture small whatever the bounds: they map onto a 200 x 150 image of
    // 300 dpi (one pixel per layout unit at zoom 1).
    QImage page(200, 150, QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    {
        const TRect bounds = shiftObj->BoundsRect();
        float zoom = 1;
        if (bounds.Width() > 0 && bounds.Height() > 0)
            zoom = std::min(200.0f / float(bounds.Width()), 150.0f / float(bounds.Height()));
        // In steps of powers of two: the font engines Qt keeps for the life of the
        // process, one per size on the device, then serve many inputs.
        if (zoom > 0 && std::isfinite(zoom))
            zoom = std::exp2(std::floor(std::log2(zoom)));
        QPainter painter(&page);
        painter.translate(-double(bounds.Left) * zoom, -double(bounds.Top) * zoom);
        TZelGraphics g(painter, ZelGraphics::LayoutPageUnit);
        g.SetZoom(zoom);
        shiftObj->Draw(g);
    }

    // Objects without area draw nothing; compute their results all the same.
    if (auto *table = dynamic_cast<TKXShiftTable *>(shiftObj)) {
        table->CalcResults();
        check(table->DayCount() >= 0 && table->DayCount() <= KXDashboardObj::MaxDayCount);
        check(!table->Results().empty() && table->Results().size() <= size_t(KXDashboardObj::MaxDayCount));
    } else if (auto *chart = dynamic_cast<TKXRiruLineCycleChart *>(shiftObj)) {
        chart->CalcResults();
        check(chart->CycleCount() >= 0 && chart->CycleCount() <= KXDashboardObj::MaxCycleCount);
        check(chart->Results().size() == size_t(chart->DetailShiftCount()) + 1);
        for (const TKXLineCycleResult &result : chart->Results())
            check(!result.Cycles.empty() && result.Cycles.size() <= size_t(KXDashboardObj::MaxCycleCount));
    }
    // Each input is its own configuration: its problems are new ones.
    KXDashboardObj::ForgetShiftConfigProblems();
    kxfuzz::forgetSessionLog();
    // The texts of this input, measured and laid out, would be kept for repaints.
    ZelGraphics::TTextCache::Instance().Clear();
    return 0;
}
