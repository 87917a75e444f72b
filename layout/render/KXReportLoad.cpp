// Loading a page: the header, the page's objects from both layout files, the group
// picture, one feature object per feature of the group with the object defaults, or
// the dashboard object of a dashboard layout.
#include "layout/render/KXReport.h"

#include "core/project/KXProject.h"
#include "core/platform/KxError.h"
#include "layout/page/KXCompatibility.h"
#include "layout/dashboard/KXDashboardObj.h"
#include "layout/objects/KXFeatTable.h"
#include "layout/objects/KXFeatureObj.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/objects/KXProfileChart.h"
#include "layout/render/KXReportSources.h"
#include "layout/objects/KXStatsTable.h"
#include "layout/objects/KXTrendChart.h"
#include "layout/objects/KXTrendChartGroup.h"

#include <QImage>
#include <QPainter>

using KXLayoutFile::HeaderSection;

void TKXReport::LoadObjects()
{
    // A batch on each layout file, so that a load writes each file once (and a file
    // whose keys come back as they were not at all). A file that cannot be written is
    // reported; the page shows what was read.
    KXLayoutFile::TLayoutFileBatches batches{m_defaultKXM.get(), m_kxm.get()};
    try {
        loadPage();
    } catch (const EKxIniWriteError &e) {
        warnUnwritable(e); // a name the file cannot hold: the page keeps what was loaded
    }
    if (const auto &failure = m_objects.WriteError())
        warnUnwritable(*failure);
    for (const EKxIniWriteError &failure : batches.CommitEach())
        warnUnwritable(failure);
}

void TKXReport::loadPage()
{
    m_objects.Clear();
    const QString section = GetObjectIniSection();
    m_objects.SetPageSectionName(section);
    m_objects.SetGroupName(QString());
    if (!m_project || m_pageNo < 1 || m_pageNo > m_project->GroupCount())
        return;
    const QString groupName = m_project->Groups().GetItem(m_pageNo - 1)->Name();
    if (!section.isEmpty() && !KXLayoutFile::IsSafePageSectionName(section))
        warn(QStringLiteral("The page of group \"%1\" is stored in section \"%2\", which the layout files use "
                            "for something else: its objects may be lost.")
                 .arg(groupName, section));

    if (HeaderVisible()) {
        m_objects.SetGroupName(groupName);
        m_objects.LoadFromIni(m_defaultKXM.get(), HeaderSection, ScopeDefaultHeader);
        m_objects.LoadFromIni(m_kxm.get(), HeaderSection, ScopeProjectHeader);
    }
    m_objects.LoadFromIni(m_defaultKXM.get(), section, ScopeDefaultPage);
    if (!KXGraphObjects::GraphObjClass(m_layout))
        return;
    if (KXGraphObjects::IsDashboardObjType(m_layout))
        loadDashboard(PageMainRect());
    else if (KXGraphObjects::IsSatelliteObjType(m_layout))
        loadFeatureObjects(groupName);
    // Objects that compute their figures from the data (KPI boxes) do so now: the
    // data changed before this page's objects existed.
    m_objects.UpdateDataObjects();
    KXCompatibility::PurgeStaleObjects(m_layout, m_objects);
}

void TKXReport::loadDashboard(const TRect &mainRect)
{
    m_objects.LoadFromIni(m_kxm.get(), GetObjectIniSection(), ScopeProjectPage);
    if (m_objects.HasObjType(m_layout))
        return;
    // A dashboard shown for the first time gets one object filling the page; being
    // added without file, it is named like any new object of the project file.
    TKXCustomObj *obj = m_objects.CreateItem(m_project, m_layout, KXGraphObjects::ObjTypeCaption(m_layout),
                                             ScopeProjectPage, mainRect.Width(), mainRect.Height(), {-1, -1});
    if (!obj)
        return;
    obj->SetBoundsRect(mainRect);
    obj->SaveToIni();
}

bool TKXReport::featureOnPage(const TFeature &feature, const QString &groupName) const
{
    if (feature.GroupName() != groupName)
        return false;
    if (m_layout == otLineChart && !m_feature.isEmpty())
        return feature.Chars().FindCharType(m_feature) != nullptr;
    return true;
}

void TKXReport::loadFeatureObjects(const QString &groupName)
{
    m_objects.LoadFromIni(m_kxm.get(), GetObjectIniSection(), ScopeProjectPage);
    if (m_pageNo > 1 && !m_objects.GroupImage())
        m_objects.CreateGroupImage(m_project, m_pageNo - 1, GetPictureRect());

    const TRect pictureRect = GetPictureRect();
    const TRect mainRect = PageMainRect();
    for (TFeature *feature : m_project->Points()) {
        if (!featureOnPage(*feature, groupName))
            continue;
        bool isNew = false;
        TKXCustomObj *obj = featureObjectFor(feature, groupName, isNew);
        if (!obj)
            continue;
        obj->SetFeature(feature);
        obj->SetDecimals(m_objectSettings.Decimals);
        applyObjectSettings(obj);
        if (isNew && readStoredPosition(obj)) {
            obj->Resize(measuringCanvas(), obj->LinePoint(), pictureRect, mainRect, obj->Align());
            obj->Realign(mainRect);
            obj->SaveToIni();
        } else if (isNew) {
            // Until its first drawing places it, a new object stands at the top left of
            // the page's main area, not over the header; one whose feature has no spot
            // on the picture stays there, the same on every drawing.
            obj->SetBoundsRect(TRect::Bounds(mainRect.Left, mainRect.Top, obj->Width(), obj->Height()));
            obj->SaveToIni();
        }
    }
}

QPainter *TKXReport::measuringCanvas()
{
    if (m_canvas)
        return m_canvas;
    if (!m_measuringCanvas) {
        m_measuringDevice = std::make_unique<QImage>(1, 1, QImage::Format_ARGB32_Premultiplied);
        m_measuringCanvas = std::make_unique<QPainter>(m_measuringDevice.get());
    }
    return m_measuringCanvas.get();
}

TKXCustomObj *TKXReport::featureObjectFor(TFeature *feature, const QString &groupName, bool &isNew)
{
    // The SEQ name of the feature's own project file: in a project file that carries
    // several, two of them may hold a point of the same group and name.
    const QString name = KXLayoutFile::FeatureObjName(feature->SEQName(), groupName, feature->Name());
    if (TKXCustomObj *obj = m_objects.FindObj(m_layout, name))
        return obj;
    // An object of an older version, named after the loaded project file or the feature
    // alone, takes the full name.
    const QString olderName = KXLayoutFile::FeatureObjName(m_project->SEQName(), groupName, feature->Name());
    for (const QString &older : {olderName, feature->Name()})
        if (TKXCustomObj *old = older != name ? m_objects.FindObj(m_layout, older) : nullptr)
            return m_objects.RenameObj(old, name);
    isNew = true;
    return m_objects.CreateItem(m_project, m_layout, name, ScopeProjectPage, m_objectSettings.DefaultWidth,
                                m_objectSettings.DefaultHeight, {-1, -1});
}

bool TKXReport::readStoredPosition(TKXCustomObj *obj) const
{
    if (obj->ReadPosFromKXM_31(m_kxm.get()))
        return true;
    // The position the feature's object has in the page of another layout.
    for (int type = otFeatTable; type <= otCustomShiftObj; ++type) {
        if (type != m_layout && obj->ReadPosFromIni(m_kxm.get(), GetObjectIniSection(type), obj->ObjName()))
            return true;
    }
    return false;
}

void TKXReport::applyObjectSettings(TKXCustomObj *obj) const
{
    const TKXObjSettings &s = m_objectSettings;
    if (auto *table = dynamic_cast<TKXFeatTable *>(obj)) {
        table->SetColumns(s.FeatTableColumns);
        table->SetOKColorMode(s.FeatTableOKColor);
        table->SetNOKColorMode(s.FeatTableNOKColor);
        table->SetEmptyValueColor(s.FeatTableEmptyValueColor);
        table->SetSpecsAsDeviation(s.FeatTableSpecsAsDeviation);
    } else if (auto *chart = dynamic_cast<TKXTrendChartBase *>(obj)) {
        if (auto *lineChart = dynamic_cast<TKXLineChart *>(chart))
            lineChart->SetCharType(m_feature);
        TKXTrendChartOptions options;
        options.M = s.LineChart_M;
        options.VScale = s.LineChart_VScale;
        options.ShowRegressionLine = s.LineChart_Regression;
        options.ShowMeasGaps = s.LineChart_ShowGaps;
        options.HideUnplausible = s.LineChart_HideUnplausible;
        options.OKLimit = s.OKPercentLimit;
        for (int i = 1; i <= int(options.StatResults.size()); ++i)
            options.StatResults[size_t(i - 1)] = s.GetLineChartResult(i);
        chart->SetTrendOptions(options);
    } else if (auto *stats = dynamic_cast<TKXStatsTable *>(obj)) {
        stats->SetOKLimit(s.OKPercentLimit);
        for (int i = 1; i <= TKXStatsTable::ResultCount; ++i)
            stats->SetStatResults(i, s.GetStatsResult(i));
    } else if (auto *profile = dynamic_cast<TKXProfileChart *>(obj)) {
        profile->PrepareForPage({m_scanDirectory, float(s.ScanResolution), m_scanSource.get()});
    }
}

void TKXReport::itemAdded(TKXCustomObj *obj)
{
    // The objects that read the measurement index share one view of it.
    if (auto *table = dynamic_cast<TKXFeatTable *>(obj))
        table->SetMeasIndex(m_measIndexView.get());
    else if (auto *stats = dynamic_cast<TKXStatsTable *>(obj))
        stats->SetMeasIndex(m_measIndexView.get());
    else if (auto *chart = dynamic_cast<TKXTrendChartBase *>(obj))
        chart->SetMeasIndex(m_measIndexView.get());
    else if (auto *profile = dynamic_cast<TKXProfileChart *>(obj))
        profile->SetScanSource(m_scanSource.get());
    if (OnItemAdded)
        OnItemAdded(obj);
}

void KXReport::GiveDashboardSettings(TKXCustomObj *obj, const TKXDashboardSettings &settings)
{
    if (auto *shiftObj = dynamic_cast<TKXCustomShiftObj *>(obj))
        shiftObj->SetShiftConfig(settings.ShiftConfig);
    if (auto *dashboard = dynamic_cast<TKXCustomDashboardObj *>(obj)) {
        dashboard->SetCharsWithoutSpecs(settings.CharsWithoutSpecs);
        dashboard->SetOKLimit(settings.OKLimit);
        dashboard->SetUnmeasuredChars(settings.UnmeasuredChars);
    }
}
