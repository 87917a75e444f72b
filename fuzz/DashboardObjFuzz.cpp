// Arbitrary object strings of dashboard objects (a layout file's key values): each is
// read by the factory, given a small data set and a shift configuration, computed
// and drawn twice. Nothing may crash, hang or take unbounded memory, whatever the
// counts, colours and texts in the string; the string the object writes reads back
// to itself.
#include "core/features/KXFeature.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxCursor.h"
#include "core/platform/KxDateTime.h"
#include "core/platform/KxRecordTable.h"
#include "layout/dashboard/KXDashboardObj.h"
#include "layout/objects/KXGraphObjects.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Twelve measurements over a shift change and midnight, of two points.
struct TFuzzData
{
    TFuzzData()
        : Fields({{"MEASID", kx::TKxFieldType::String, QString()},
                  {"DATE", kx::TKxFieldType::DateTime, QString()},
                  {"SELECTED", kx::TKxFieldType::Integer, QString()},
                  {"USER3", kx::TKxFieldType::String, QString()}}),
          Table(std::make_shared<kx::TKxRecordTable>(Fields)), Records(Table)
    {
        Shifts.SetStrings({"[Shifts]", "1=06:00;14:30;Early", "2=14:30;22:00;Late", "3=22:00;06:00;Night", "[Broken]",
                           "1=6h;14:30;Bad"});
        TFeature *doors = Points.NewFeature(QString(), "Doors", "P1");
        TFeature *hood = Points.NewFeature(QString(), "Hood", "P2");
        TChar *chars[] = {doors->Chars().NewChar("P1_Gap"), doors->Chars().NewChar("P1_Flush"),
                          hood->Chars().NewChar("P2_Len")};
        chars[0]->KX().SetMin_Value(3);
        chars[0]->KX().SetMax_Value(4);
        chars[1]->KX().SetMin_Value(-0.5);
        chars[1]->KX().SetMax_Value(0.5);
        chars[2]->KX().SetMin_Value(std::nan(""));
        chars[2]->KX().SetMax_Value(std::nan(""));
        for (int m = 0; m < 12; ++m) {
            const QString id = QString::number(m);
            const kx::TDateTime date = kx::IncMinute(Now(), -97 * m);
            Records.Append();
            Records.SetString(0, id);
            Records.SetDateTime(1, date);
            Records.SetInteger(2, m % 5 == 4 ? 0 : 1);
            Records.SetString(3, QString::number(m % 4));
            Records.Post();
            chars[0]->AddActual(id, date, m % 3 == 0 ? 4.4 : 3.5, QString());
            chars[1]->AddActual(id, date, m % 4 == 0 ? std::nan("") : 0.1 * (m % 7), QString());
            chars[2]->AddActual(id, date, 50, QString());
        }
    }

    static kx::TDateTime Now() { return kx::EncodeDateTime(2022, 11, 29, 0, 30, 0); }

    QList<kx::TKxFieldDef> Fields;
    TFeatureList Points;
    std::shared_ptr<kx::TKxRecordTable> Table;
    kx::TKxCursor Records;
    TKXShiftConfig Shifts;
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void Draw(TKXCustomObj &obj)
{
    QImage page(400, 300, QImage::Format_ARGB32_Premultiplied);
    page.setDotsPerMeterX(11811); // 300 dpi
    page.setDotsPerMeterY(11811);
    page.fill(Qt::white);
    QPainter painter(&page);
    TZelGraphics g(painter, zpuDocument);
    obj.Draw(g);
}

} // namespace

// Fontconfig keeps what it resolves for a font name for the life of the process; the
// fuzzer's font names would otherwise be reported as leaks.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static TFuzzData fixture;
    kx::ClockOverride clock(TFuzzData::Now());
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    std::unique_ptr<TKXCustomObj> obj = KXGraphObjects::CreateGraphObjFromString(nullptr, text);
    auto *dashboard = dynamic_cast<TKXCustomDashboardObj *>(obj.get());
    if (!dashboard)
        return 0;

    dashboard->SetDataSource(&fixture.Points, &fixture.Records);
    if (auto *shiftObj = dynamic_cast<TKXCustomShiftObj *>(dashboard))
        shiftObj->SetShiftConfig(&fixture.Shifts);
    // Drawing sizes are bounded by the page: a layout file's bounds may be anything.
    dashboard->SetBoundsRect(TRect::Bounds(10, 10, 380, 280));
    for (TUnmeasuredChars rule : {ucIgnore, ucRatedNOK}) {
        dashboard->SetUnmeasuredChars(rule);
        dashboard->UpdateData();
        Draw(*dashboard);
    }

    const QString written = dashboard->PropsToString();
    std::unique_ptr<TKXCustomObj> again = KXGraphObjects::CreateGraphObjFromString(nullptr, written);
    Check(again && again->PropsToString() == written);
    return 0;
}
