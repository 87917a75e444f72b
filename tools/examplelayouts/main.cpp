// examplelayouts <SEQ folder>
//
// Writes the layout files of the example project through the program's own classes,
// replacing those there: Default.kxm with the standard page header (the example logo
// on the left) and Door.kxm with a title page and an arrangement for every layout
// button of the group pages: the feature objects in the layouts feature table,
// statistics table, trend chart group (in bands above and below the picture), trend
// chart of the gap and profile chart (placed around the part pictures as the renderer
// places them), a shift dashboard in the shift-table layout (a KPI box, a Pareto list,
// a shift table and a line-cycle chart) and a skid dashboard in the line-cycle layout
// (a KPI box and a line-cycle chart), both below the group pages' header. Every page
// is checked: its objects stay in the page area and apart. Run it again after a
// change of the project's points or of the placement rules; the files are committed.
#include "core/project/KXProject.h"
#include "core/shifts/KXShift.h"
#include "core/platform/KxError.h"
#include "layout/page/KXCompatibility.h"
#include "layout/objects/KXDataField.h"
#include "layout/objects/KXFrame.h"
#include "layout/objects/KXImageObj.h"
#include "layout/dashboard/KXKPIBox.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/dashboard/KXLineCycleChart.h"
#include "layout/dashboard/KXPareto.h"
#include "layout/render/KXReport.h"
#include "layout/render/KXReportOutput.h"
#include "layout/dashboard/KXShiftTable.h"
#include "layout/objects/KXTextField.h"
#include "layout/drawing/ZelGraphics.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace {

const QString LogoFile = QStringLiteral("logo.png");

int fail(const QString &message)
{
    QTextStream(stderr) << "examplelayouts: " << message << Qt::endl;
    return 1;
}

class TExampleLayouts
{
public:
    explicit TExampleLayouts(const QString &seqDir) : m_seqDir(QDir(seqDir).absolutePath()), m_report(&m_project)
    {
        m_report.OnKXMLoaded = [this](kx::TCustomIniFile *ini) {
            if (!KXCompatibility::HasHeaderSection(*ini))
                KXCompatibility::ConvertOldHeader(
                    m_report.Objects(),
                    {m_report.PageRect(), m_report.PageSetup().Margins, m_seqDir.filePath(LogoFile)}, *ini);
        };
        m_report.OnItemAdded = [this](TKXCustomObj *obj) {
            KXReport::GiveDashboardSettings(obj, {&m_shiftConfig, m_report.ObjectSettings().OKPercentLimit});
        };
        m_report.OnWarning = [](const QString &text) { throw EInOutError(text); };
        m_report.SetFeature(QStringLiteral("Gap"));
    }

    void Write()
    {
        for (const char *name : {"Default.kxm", "Door.kxm"})
            QFile::remove(m_seqDir.filePath(QString::fromLatin1(name)));
        TKXProjectSettings settings;
        settings.SeqDir = m_seqDir.absolutePath();
        m_project.ApplySettings(settings);
        const TSEQResults results = m_project.LoadFromFile(m_seqDir.filePath(QStringLiteral("Door.seq")));
        if (!results.IsEmpty())
            throw EInOutError(KXConst::SEQResultsToText(results));
        m_report.ApplySettings({m_seqDir.absolutePath(), 1, QString()}); // Default.kxm with its header
        m_report.SetKXMFileName(m_seqDir.filePath(QStringLiteral("Door.kxm")));

        WriteTitlePage();
        MakeRoomForTheTraceId();
        for (TObjType layout : FeatureLayouts)
            PlaceFeatureObjects(layout);
        WriteDashboard();
        WriteLineCycleDashboard();
        // Every key as a load writes it back, so showing the pages leaves the files as
        // they are.
        for (TObjType layout : FeatureLayouts)
            for (int page = 1; page <= m_project.GroupCount(); ++page)
                GoToPage(page, layout);
        GoToPage(1, otShiftTable);
        GoToPage(1, otLineCycleChart);
    }

private:
    // The layout buttons' feature views: the trend chart button shows a group of charts
    // per point, or, with a characteristic type chosen, one chart of that type (the
    // gap, which every point has).
    static constexpr TObjType FeatureLayouts[] = {otFeatTable, otStatsTable, otTrendChartGroup, otLineChart,
                                                  otProfileChart};

    void GoToPage(int page, TObjType layout)
    {
        m_project.SetGroupIndex(page - 1);
        m_report.SetPageNo(page);
        m_report.SetLayout(layout);
        m_report.LoadObjects();
    }

    // A new object of the current page, stored in the project's layout file.
    template <class T>
    T *Add(TObjType type, const TRect &bounds)
    {
        auto *obj = static_cast<T *>(m_report.Objects().CreateItem(&m_project, type, ScopeProjectPage, QString()));
        obj->SetBoundsRect(bounds);
        return obj;
    }

    TKXTextField *AddText(const TRect &bounds, const QString &text, int size, TZelStringAlignment align)
    {
        auto *field = Add<TKXTextField>(otTextField, bounds);
        field->SetText(text);
        field->Font().Size = size;
        field->SetHTextAlign(align);
        field->SetBorderFlags(0);
        field->SetColor(0x00FFFFFF);
        return field;
    }

    TKXDataField *AddData(const TRect &bounds, TKXField value, int size, TZelStringAlignment align)
    {
        auto *field = Add<TKXDataField>(otDataField, bounds);
        field->SetField(value);
        field->Font().Size = size;
        field->SetHTextAlign(align);
        field->SetBorderFlags(0);
        return field;
    }

    // Page 1, shared by every feature layout: the project, its parts and what the
    // report shows of the measurements.
    void WriteTitlePage()
    {
        GoToPage(1, otFeatTable);
        TKXDataField *title = AddData({118, 180, 3390, 380}, phfProject, 28, zsaCenter);
        title->Font().Style = TFontStyles(TFontStyle::fsBold);
        AddText({118, 380, 3390, 480}, m_project.ShortDescription(), 14, zsaCenter);

        const struct
        {
            const char *File;
            const char *Caption;
            int Left;
        } parts[] = {{"door.kxb", "Front Door", 300}, {"bonnet.png", "Bonnet", 1858}};
        for (const auto &part : parts) {
            auto *frame = Add<TKXFrame>(otFrame, {part.Left - 20, 580, part.Left + 1370, 1520});
            frame->SetPenSize(1);
            auto *picture = Add<TKXImageObj>(otImage, {part.Left, 600, part.Left + 1350, 1444});
            picture->SetFileName(m_seqDir.filePath(QString::fromLatin1(part.File)));
            picture->SetBorderFlags(0);
            AddText({part.Left, 1444, part.Left + 1350, 1510}, QString::fromLatin1(part.Caption), 12, zsaCenter);
        }

        const struct
        {
            const char *Label;
            TKXField Field;
        } facts[] = {{"Last measurement:", phfMeasDateTime},
                     {"Trace ID:", phfTraceID},
                     {"Line:", phfUser1},
                     {"Operator:", phfUser2},
                     {"Printed:", phfCurrentDate},
                     {"Page:", phfPageOfPages}};
        int top = 1640;
        for (const auto &fact : facts) {
            AddText({900, top, 1700, top + 90}, QString::fromLatin1(fact.Label), 12, zsaFar);
            AddData({1740, top, 2600, top + 90}, fact.Field, 12, zsaNear);
            top += 100;
        }
        m_report.SaveObjects();
    }

    // The standard header gives the values of its right column half the column, where
    // a trace id as the gauges write it (13 digits) wraps and is cut. The column's
    // labels and values move left into the wide middle column until the values hold
    // such a trace id on one line.
    void MakeRoomForTheTraceId()
    {
        GoToPage(2, otFeatTable);
        const auto headerObj = [this](const char *name) {
            TKXCustomObj *obj = m_report.Objects().FindObj(otDataField, QString::fromLatin1(name));
            if (!obj)
                obj = m_report.Objects().FindObj(otTextField, QString::fromLatin1(name));
            if (!obj)
                throw EInOutError(QStringLiteral("the page header has no object %1").arg(QString::fromLatin1(name)));
            return obj;
        };
        TKXCustomObj *traceId = headerObj("HdrD12");
        TZelGraphics g(ZelGraphics::LayoutPageUnit);
        g.SetFont(traceId->Font().Name, float(traceId->Font().Size));
        const int padding = ZelGraphics::MMToUnits(ZelGraphics::LayoutPageUnit, 2);
        const int needed = int(std::ceil(g.GetTextWidth(QStringLiteral("0000000000000")))) + padding;
        const int room = needed - traceId->Width();
        if (room <= 0)
            return;
        for (const char *value : {"HdrD02", "HdrD12"}) {
            TKXCustomObj *obj = headerObj(value);
            obj->SetBoundsRect(
                {obj->Left() - room, obj->Top(), obj->Left() + obj->Width(), obj->Top() + obj->Height()});
        }
        for (const char *label : {"HdrT02", "HdrT12"}) {
            TKXCustomObj *obj = headerObj(label);
            obj->SetLeft(obj->Left() - room);
        }
        for (const char *middle : {"HdrD01", "HdrD11"}) {
            TKXCustomObj *obj = headerObj(middle);
            obj->SetWidth(obj->Width() - room);
        }
        m_report.SaveObjects();
    }

    // The feature objects of the group pages: placed by their first drawing, or where
    // the same feature's object stands in a layout placed before. Statistics tables,
    // a column per characteristic, are wide: they take a smaller font (7 points, the
    // least that reads on a laptop screen) and are arranged apart from each other and
    // off the part picture, as a user would.
    void PlaceFeatureObjects(TObjType layout)
    {
        for (int page = 2; page <= m_project.GroupCount(); ++page) {
            GoToPage(page, layout);
            if (layout == otStatsTable)
                ArrangeWideObjects(7);
            KXReport::RenderPageImage(m_report, 30);
            if (layout == otTrendChartGroup)
                ArrangeInBands();
            CheckArrangement();
        }
    }

    // The chart groups are tall (a chart per characteristic of the point): they stand
    // in a band above the picture and one below it, side by side in the order of their
    // points, each band as high as the page leaves once the picture has a third of it.
    void ArrangeInBands()
    {
        const TRect main = m_report.PageMainRect();
        TKXImageObj *picture = m_report.Objects().GroupImage();
        std::vector<TKXCustomObj *> groups;
        for (int i = 0; i < m_report.ObjectCount(); ++i)
            if (TKXCustomObj *obj = m_report.Objects().GetItem(i); obj->ObjType() == m_report.Layout())
                groups.push_back(obj);
        if (groups.empty() || !picture)
            return;
        std::sort(groups.begin(), groups.end(), [](auto *a, auto *b) { return a->LinePoint().Y < b->LinePoint().Y; });
        std::vector<TKXCustomObj *> above(groups.begin(), groups.begin() + (groups.size() + 1) / 2);
        std::vector<TKXCustomObj *> below(groups.begin() + (groups.size() + 1) / 2, groups.end());
        const int band = (main.Height() - main.Height() / 3 - 2 * Gap) / 2;
        const auto place = [&](std::vector<TKXCustomObj *> &row, int top) {
            std::sort(row.begin(), row.end(), [](auto *a, auto *b) { return a->LinePoint().X < b->LinePoint().X; });
            if (row.empty())
                return;
            const int count = int(row.size());
            const int width = std::min(560, (main.Width() - (count - 1) * Gap) / count);
            const int spacing = count > 1 ? (main.Width() - width) / (count - 1) : 0;
            for (int i = 0; i < count; ++i) {
                TKXCustomObj *obj = row[size_t(i)];
                obj->Font().Size = 8; // the trend charts' captions read on a laptop screen
                const int left = count > 1 ? main.Left + i * spacing : main.Left + (main.Width() - width) / 2;
                obj->SetBoundsRect({left, top, left + width, top + band});
            }
        };
        place(above, main.Top);
        place(below, main.Bottom - band);
        picture->SetBoundsRect({main.Left, main.Top + band + Gap, main.Right, main.Bottom - band - Gap});
        for (TKXCustomObj *obj : groups)
            obj->Realign(main);
        m_report.SaveObjects();
    }

    // A finished page: the layout's objects stay inside the page area and apart from
    // each other and from the part picture as drawn.
    void CheckArrangement()
    {
        const TRect main = m_report.PageMainRect();
        std::vector<TRect> taken;
        if (TKXImageObj *picture = m_report.Objects().GroupImage())
            taken.push_back(picture->ImageRect());
        for (int i = 0; i < m_report.ObjectCount(); ++i) {
            TKXCustomObj *obj = m_report.Objects().GetItem(i);
            // The page's own objects; the picture is there already, as drawn.
            if (obj->Scope() != ScopeProjectPage || obj->ObjType() == otImage)
                continue;
            const TRect bounds = obj->BoundsRect();
            const QString where = QStringLiteral("%1 on page %2 (layout %3)")
                                      .arg(obj->ObjName())
                                      .arg(m_report.PageNo())
                                      .arg(int(m_report.Layout()));
            if (bounds.Left < main.Left || bounds.Top < main.Top || bounds.Right > main.Right
                || bounds.Bottom > main.Bottom)
                throw EInOutError(where + QStringLiteral(" leaves the page area"));
            for (const TRect &other : taken)
                if (bounds.Left < other.Right && other.Left < bounds.Right && bounds.Top < other.Bottom
                    && other.Top < bounds.Bottom)
                    throw EInOutError(where + QStringLiteral(" overlaps another object"));
            taken.push_back(bounds);
        }
    }

    // What keeps tables apart, from each other and from the picture: 2 mm.
    static constexpr int Gap = 24;

    // The tables above and below the picture are spread along their rows; the picture
    // narrows until the widest table on each side fits beside it, and the tables there
    // move next to it.
    void ArrangeWideObjects(int fontSize)
    {
        const TRect main = m_report.PageMainRect();
        TKXImageObj *picture = m_report.Objects().GroupImage();
        const TRect pictureArea = picture ? picture->BoundsRect() : m_report.GetPictureRect();
        QImage device(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter canvas(&device);
        std::vector<TKXCustomObj *> above, below, left, right;
        for (int i = 0; i < m_report.ObjectCount(); ++i) {
            TKXCustomObj *obj = m_report.Objects().GetItem(i);
            if (obj->ObjType() != m_report.Layout())
                continue;
            obj->Font().Size = fontSize;
            obj->Resize(&canvas, obj->LinePoint(), pictureArea, main, obj->Align());
            const TRect bounds = obj->BoundsRect();
            if (bounds.Bottom <= pictureArea.Top)
                above.push_back(obj);
            else if (bounds.Top >= pictureArea.Bottom)
                below.push_back(obj);
            else if (bounds.CenterPoint().X < pictureArea.CenterPoint().X)
                left.push_back(obj);
            else
                right.push_back(obj);
        }
        for (auto *row : {&above, &below})
            SpreadInRow(*row, main);

        const auto widest = [](const std::vector<TKXCustomObj *> &objects) {
            int width = 0;
            for (const TKXCustomObj *obj : objects)
                width = std::max(width, obj->Width());
            return width;
        };
        TRect drawn = pictureArea;
        if (picture) {
            TRect bounds = pictureArea;
            if (!left.empty())
                bounds.Left = std::max(bounds.Left, main.Left + widest(left) + Gap);
            if (!right.empty())
                bounds.Right = std::min(bounds.Right, main.Right - widest(right) - Gap);
            picture->SetBoundsRect(bounds);
            drawn = picture->ImageRect();
        }
        for (TKXCustomObj *obj : left)
            obj->SetLeft(std::min(obj->Left(), drawn.Left - Gap - obj->Width()));
        for (TKXCustomObj *obj : right)
            obj->SetLeft(std::max(obj->Left(), drawn.Right + Gap));

        for (int i = 0; i < m_report.ObjectCount(); ++i)
            if (TKXCustomObj *obj = m_report.Objects().GetItem(i); obj->ObjType() == m_report.Layout())
                obj->Realign(main);
        m_report.SaveObjects();
    }

    // Moves the objects of a row right as far as they overlap or stand closer than the
    // gap, then back left as far as they leave the page area.
    static void SpreadInRow(std::vector<TKXCustomObj *> &row, const TRect &main)
    {
        std::sort(row.begin(), row.end(), [](auto *a, auto *b) { return a->Left() < b->Left(); });
        int x = main.Left;
        for (TKXCustomObj *obj : row) {
            obj->SetLeft(std::max(obj->Left(), x));
            x = obj->Left() + obj->Width() + Gap;
        }
        x = main.Right;
        for (auto it = row.rbegin(); it != row.rend(); ++it) {
            TKXCustomObj *obj = *it;
            obj->SetLeft(std::min(obj->Left(), x - obj->Width()));
            x = obj->Left() - Gap;
        }
    }

    // The page area of the group pages, below their header. A dashboard is the same on
    // every page; placed there, it leaves the header of the group pages free (the front
    // page has none).
    TRect DashboardArea()
    {
        GoToPage(2, otFeatTable);
        return m_report.PageMainRect();
    }

    // The shift dashboard of the shift-table layout: a KPI box and the characteristics
    // with the most NOK values above, the shift table and a line-cycle chart of the
    // skids below.
    void WriteDashboard()
    {
        const TRect area = DashboardArea();
        const int middle = area.Left + area.Width() * 3 / 10;
        const int split = area.Top + area.Height() * 2 / 5;
        GoToPage(1, otShiftTable);
        // The renderer made one shift table filling the page: it takes the lower left.
        TKXShiftTable *table = nullptr;
        for (int i = 0; i < m_report.ObjectCount() && !table; ++i)
            table = dynamic_cast<TKXShiftTable *>(m_report.Objects().GetItem(i));
        if (!table)
            throw EInOutError(QStringLiteral("the dashboard has no shift table"));
        const int centre = area.Left + area.Width() / 2;
        table->SetBoundsRect({area.Left, split + Gap, centre - Gap, area.Bottom});
        table->SetShiftType(QStringLiteral("Shifts"));
        table->SetDayCount(5);
        table->SetShowTotal(true);

        auto *kpi = Add<TKXKPIBox>(otKPIObject, {area.Left, area.Top, middle - Gap, split});
        kpi->SetAggregation(agItem);
        kpi->SetStatResult(statOKPercent);
        kpi->SetTarget(80);
        kpi->SetShiftType(QStringLiteral("Shifts"));

        auto *pareto = Add<TKXParetoObj>(otPareto, {middle + Gap, area.Top, area.Right, split});
        pareto->SetTitle(QStringLiteral("Most NOK values"));
        pareto->SetFields(4 | 16 | 64 | 256); // group, point, label, feature
        pareto->SetTopCount(8);
        pareto->SetShiftCount(0);
        pareto->SetShiftType(QStringLiteral("Shifts"));

        AddSkidChart({centre + Gap, split + Gap, area.Right, area.Bottom});
        m_report.SaveObjects();
        CheckArrangement();
    }

    // The line-cycle dashboard of the line-cycle layout: how each skid did in the shift
    // and in the rounds of the shift, with the share of OK values of the shift beside.
    void WriteLineCycleDashboard()
    {
        const TRect area = DashboardArea();
        GoToPage(1, otLineCycleChart);
        // The renderer made one chart filling the page: it becomes the skid chart.
        TKXRiruLineCycleChart *chart = nullptr;
        for (int i = 0; i < m_report.ObjectCount() && !chart; ++i)
            chart = dynamic_cast<TKXRiruLineCycleChart *>(m_report.Objects().GetItem(i));
        if (!chart)
            throw EInOutError(QStringLiteral("the line-cycle dashboard has no chart"));
        const int column = area.Left + area.Width() / 4;
        ConfigureSkidChart(chart, {column + Gap, area.Top, area.Right, area.Bottom});

        auto *kpi = Add<TKXKPIBox>(otKPIObject, {area.Left, area.Top, column - Gap, area.Top + area.Height() / 2});
        kpi->SetAggregation(agItem);
        kpi->SetStatResult(statOKPercent);
        kpi->SetTarget(80);
        kpi->SetShiftType(QStringLiteral("Shifts"));
        m_report.SaveObjects();
        CheckArrangement();
    }

    void AddSkidChart(const TRect &bounds)
    {
        ConfigureSkidChart(Add<TKXRiruLineCycleChart>(otLineCycleChart, bounds), bounds);
    }

    void ConfigureSkidChart(TKXRiruLineCycleChart *cycles, const TRect &bounds)
    {
        cycles->SetBoundsRect(bounds);
        cycles->SetShiftType(QStringLiteral("Shifts"));
        cycles->SetCyclePrefix(QStringLiteral("Skid "));
        cycles->SetCycleFieldId(3); // USER3, the skid
        cycles->SetCycleCount(3);
        cycles->SetDetailShiftType(QStringLiteral("Rounds"));
        cycles->SetDetailShiftCount(6);
    }

    QDir m_seqDir;
    TKXShiftConfig m_shiftConfig;
    TKXProject m_project;
    TKXReport m_report;
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1 || !QDir(args[0]).exists())
        return fail(QStringLiteral("usage: examplelayouts <SEQ folder>"));
    try {
        TExampleLayouts(args[0]).Write();
    } catch (const std::exception &error) {
        return fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
