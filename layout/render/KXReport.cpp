// The page renderer: its settings, layout files, page geometry and snapping.
// Loading a page is in KXReportLoad.cpp, drawing it in KXReportDraw.cpp.
#include "layout/render/KXReport.h"

#include "core/common/KXLibGeometry.h"
#include "core/project/KXProject.h"
#include "core/common/KXSessionLog.h"
#include "core/platform/KxError.h"
#include "core/platform/KxIniFile.h"
#include "core/platform/KxPath.h"
#include "layout/objects/KXLayoutFile.h"
#include "layout/render/KXReportSources.h"
#include "layout/drawing/ZelGraphics.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QFileInfo>

using ZelGraphics::LayoutPageUnit;
using ZelGraphics::MMToUnits;

// --- TKXObjSettings -------------------------------------------------------------------------

TStatResult TKXObjSettings::GetLineChartResult(int index) const
{
    // Indexes count from 1: with three stored results, index 3 reads the last element, while 0 or
    // 4 gives statNone instead of reading out of range.
    return index >= 1 && index <= int(m_lineChartResults.size()) ? m_lineChartResults[size_t(index - 1)] : statNone;
}

void TKXObjSettings::SetLineChart_Result(int index, TStatResult value)
{
    // An index out of range is ignored, so the setter never grows the list.
    if (index >= 1 && index <= int(m_lineChartResults.size()))
        m_lineChartResults[size_t(index - 1)] = value;
}

TStatResult TKXObjSettings::GetStatsResult(int index) const
{
    // Same 1-based rule as the line-chart results.
    return index >= 1 && index <= int(m_statsResults.size()) ? m_statsResults[size_t(index - 1)] : statNone;
}

void TKXObjSettings::SetStatsResult(int index, TStatResult value)
{
    if (index >= 1 && index <= int(m_statsResults.size()))
        m_statsResults[size_t(index - 1)] = value;
}

// --- listening to the measurement index -----------------------------------------------------

// The index holds a plain handler; it reaches the renderer through this object, which
// the renderer lets go when it is destroyed, so a project that outlives its renderer
// never calls into a destroyed one (and the other way round nothing is touched).
class TKXReport::TDataListener
{
public:
    // Holds a raw renderer pointer that the renderer clears on destruction or when it listens to
    // another project; the project's handler checks it before every call.
    explicit TDataListener(TKXReport *report) : Report(report) {}
    TKXReport *Report;
};

// --- construction ---------------------------------------------------------------------------

TKXReport::TKXReport(TKXProject *project)
{
    // Both callbacks capture this, so the container reaches the renderer only while the renderer
    // exists.
    m_objects.OnItemAdded = [this](TKXCustomObj *obj) { itemAdded(obj); };
    m_objects.IsShown = [this](const TKXCustomObj *obj) { return IsShown(obj); };
    if (project)
        SetProject(project);
}

TKXReport::~TKXReport()
{
    // Any handler the project still holds then finds no renderer and does nothing.
    if (m_dataListener)
        m_dataListener->Report = nullptr;
    // The objects refer to the layout files and the data sources: they go first.
    m_objects.Clear();
    // The container forgets the files after the objects are freed and before the file members
    // themselves are destroyed.
    m_objects.SetDefaultIni(nullptr);
    m_objects.SetProjectIni(nullptr);
}

void TKXReport::SetProject(TKXProject *project)
{
    // Only a different project empties the page; setting the same project keeps the objects.
    if (project != m_project)
        m_objects.Clear(); // they show the features and read the index of the old project
    m_project = project;
    // Runs even for the same project, so the handler, the index view and the scan source are
    // rebuilt each time.
    listenTo(project);
    m_objects.SetProject(project);
}

void TKXReport::listenTo(TKXProject *project)
{
    if (m_dataListener)
        m_dataListener->Report = nullptr;
    m_dataListener.reset();
    // The scan source is built on the index view, so it goes first and is created after it.
    m_scanSource.reset();
    m_measIndexView.reset();
    if (!project)
        return;
    m_dataListener = std::make_shared<TDataListener>(this);
    // The handler captures only a weak pointer: once the listener is gone, lock fails and nothing
    // is called.
    project->Data().OnDataChanged = [listener = std::weak_ptr<TDataListener>(m_dataListener)](TKXData *) {
        if (const auto alive = listener.lock(); alive && alive->Report)
            alive->Report->ProjectDataChanged();
    };
    m_measIndexView = std::make_unique<TKXCursorMeasIndexView>(project->Data().DataSet());
    m_scanSource = std::make_unique<KXReport::TKXIndexScanSource>(*m_measIndexView);
}

void TKXReport::ApplySettings(const TKXReportSettings &settings)
{
    // An empty or missing sequence folder leaves the current default layout file in place.
    if (!settings.SeqDir.isEmpty() && QFileInfo(settings.SeqDir).isDir())
        SetDefaultFileName(QDir(settings.SeqDir).filePath(KXLayoutFile::DefaultLayoutFileName));
    m_objectSettings.Decimals = settings.Decimals;
    m_scanDirectory = settings.ScanDir;
}

void TKXReport::warn(const QString &text)
{
    // Each text is shown and logged once, until layoutFileWritten withdraws it.
    if (text.isEmpty() || m_warnings.contains(text))
        return;
    m_warnings.append(text);
    KXConst::AddLog(QStringLiteral("Layout"), text);
    if (OnWarning)
        OnWarning(text);
}

void TKXReport::warnUnwritable(const EKxIniWriteError &failure)
{
    // Files whose disk refused the write are listed once each, even when their warning is
    // suppressed below.
    if (failure.DiskRefused() && !m_refusedWrites.contains(failure.FileName()))
        m_refusedWrites.append(failure.FileName());
    // Once per file: it fails again on every later load or placement while the share
    // stays read-only.
    if (!failure.FileName().isEmpty()) {
        if (m_unwritableFiles.contains(failure.FileName()))
            return;
        m_unwritableFiles.insert(failure.FileName());
        // The message is kept so a later successful write of that file can withdraw it.
        m_writeWarnings.insert(failure.FileName(), failure.Message());
    }
    warn(failure.Message());
}

void TKXReport::layoutFileWritten(const QString &fileName)
{
    const auto failed = m_writeWarnings.constFind(fileName);
    if (failed == m_writeWarnings.cend())
        return;
    const QString text = failed.value();
    m_writeWarnings.erase(failed);
    // After a successful write, the next failure of that file warns again.
    m_unwritableFiles.remove(fileName);
    // The log line and the withdrawal happen only when the text was still listed.
    if (!m_warnings.removeOne(text))
        return;
    KXConst::AddLog(QStringLiteral("Layout"), QStringLiteral("The layout file %1 is written again").arg(fileName));
    if (OnWarningWithdrawn)
        OnWarningWithdrawn(text);
}

bool TKXReport::openLayoutFile(kx::TKxIniFile &file)
{
    const QString readError = file.ReadError();
    if (readError.isEmpty())
        return true;
    // Nothing is written to it: it would be replaced by the little we know of it.
    m_unwritableFiles.insert(file.FileName());
    warn(QStringLiteral("The layout file %1 cannot be read, so the pages are shown without its objects and "
                        "nothing is stored in it: %2")
             .arg(file.FileName(), readError));
    return false;
}

// --- layout files -----------------------------------------------------------------------------

namespace {

// The file of a stored name: as given when it exists, else a file of that name in
// another letter case (layout files copied from Windows stations).
QString existingLayoutFile(const QString &fileName)
{
    // An empty name or one that exists is returned unchanged; otherwise a file whose name differs
    // only in letter case is looked up.
    if (fileName.isEmpty() || QFileInfo::exists(fileName))
        return fileName;
    return kx::ResolveCaseInsensitive(fileName);
}

} // namespace

void TKXReport::closeDefaultFile()
{
    // The container drops its pointer before the file is freed, so no object is left pointing to a
    // freed file.
    m_objects.SetDefaultIni(nullptr);
    m_defaultKXM.reset();
}

void TKXReport::SetDefaultFileName(const QString &fileName)
{
    if (fileName == m_defaultFileName)
        return;
    m_defaultFileName = fileName;
    // Objects of the old file must not write into it once it is closed.
    m_objects.Clear();
    closeDefaultFile();
    // When the folder is missing, no default file is open, but the new name is still remembered,
    // so setting it again does nothing.
    if (fileName.isEmpty() || !QFileInfo(QFileInfo(fileName).absolutePath()).isDir())
        return;
    auto file = std::make_unique<kx::TKxIniFile>(existingLayoutFile(fileName));
    // Every successful write of this file withdraws its earlier write warning.
    file->OnWritten = [this, name = file->FileName()] { layoutFileWritten(name); };
    const bool readable = openLayoutFile(*file);
    m_defaultKXM = std::move(file);
    // An unreadable file is still given to the container, so objects of the default scope keep a
    // file.
    m_objects.SetDefaultIni(m_defaultKXM.get());
    if (!readable)
        return; // neither marked nor converted: it is not ours to replace
    // A write failure while preparing becomes a warning; the file stays open.
    try {
        KXLayoutFile::PrepareDefaultLayoutFile(*m_defaultKXM);
    } catch (const EKxIniWriteError &e) {
        warnUnwritable(e);
    }
    // The handler converts an old header into header objects, which it stores.
    try {
        if (OnKXMLoaded)
            OnKXMLoaded(m_defaultKXM.get());
    } catch (const EKxIniWriteError &e) {
        warnUnwritable(e);
    }
}

void TKXReport::SetKXMFileName(const QString &fileName)
{
    if (fileName == m_kxmFileName)
        return;
    m_kxmFileName = fileName;
    m_objects.Clear();
    m_objects.SetProjectIni(nullptr);
    m_kxm.reset();
    // Unlike the default file, no folder check is made here before the file is opened.
    if (fileName.isEmpty())
        return;
    auto file = std::make_unique<kx::TKxIniFile>(existingLayoutFile(fileName));
    file->OnWritten = [this, name = file->FileName()] { layoutFileWritten(name); };
    const bool readable = openLayoutFile(*file);
    m_kxm = std::move(file);
    m_objects.SetProjectIni(m_kxm.get());
    if (!readable)
        return;
    try {
        KXLayoutFile::PrepareProjectLayoutFile(*m_kxm);
    } catch (const EKxIniWriteError &e) {
        warnUnwritable(e);
    }
}

// --- page and layout ----------------------------------------------------------------------------

void TKXReport::SetLayout(TObjType layout)
{
    // The same layout again neither reloads nor touches the selection.
    if (layout == m_layout)
        return;
    m_layout = layout;
    m_objects.ClearSelection();
    LoadObjects();
}

void TKXReport::SetFeature(const QString &feature)
{
    // Reloads even when the feature is unchanged.
    m_feature = feature;
    LoadObjects();
}

QString TKXReport::GetObjectIniSection(int layout) const
{
    // 0 stands for the current layout.
    if (layout == 0)
        layout = m_layout;
    // Pages count from 1, one per group: page 2 takes group index 1. Outside that range, or
    // without a project, the section is empty.
    if (!m_project || m_pageNo < 1 || m_pageNo > m_project->GroupCount())
        return QString();
    return KXLayoutFile::PageSectionName(layout, m_pageNo, m_project->Groups().GetItem(m_pageNo - 1)->Name());
}

void TKXReport::SaveObjects()
{
    try {
        std::vector<TKXCustomObj *> objects;
        // The pointers are collected in drawing order; the container keeps ownership.
        objects.reserve(size_t(m_objects.Count()));
        for (int i = 0; i < m_objects.Count(); ++i)
            objects.push_back(m_objects.GetItem(i));
        KXLayoutFile::SaveObjects(objects);
    } catch (const EKxIniWriteError &e) {
        warnUnwritable(e);
    }
}

void TKXReport::ProjectDataChanged() { m_objects.UpdateDataObjects(); }

// --- geometry --------------------------------------------------------------------------------------

TRect TKXReport::PageRect() const
{
    // The scaled page size in millimetres, converted to layout units, with its origin at 0,0.
    const TSize mm = KXLib::GetPageSize(KXLib::ValidPageFormat(m_pageSetup.PageSize), true, float(Scaling()));
    return {0, 0, MMToUnits(LayoutPageUnit, float(mm.cx)), MMToUnits(LayoutPageUnit, float(mm.cy))};
}

// The header and footer are hidden only with DifferentFirstPage on page 1 or below.
bool TKXReport::HeaderVisible() const { return !(m_pageSetup.DifferentFirstPage && m_pageNo <= 1); }

namespace {

TRect inset(const TRect &r, int by) { return {r.Left + by, r.Top + by, r.Right - by, r.Bottom - by}; }

} // namespace

TRect TKXReport::PageHeaderRect() const
{
    TRect r = inset(PageRect(), m_pageSetup.Margins);
    // A hidden header collapses to zero height at the top margin.
    r.Bottom = HeaderVisible() ? r.Top + m_pageSetup.HeaderHeight : r.Top;
    return r;
}

TRect TKXReport::PageFooterRect() const
{
    TRect r = inset(PageRect(), m_pageSetup.Margins);
    // A hidden footer likewise collapses to zero height at the bottom margin.
    r.Top = HeaderVisible() ? r.Bottom - m_pageSetup.FooterHeight : r.Bottom;
    return r;
}

TRect TKXReport::PageMainRect() const
{
    TRect r = inset(PageRect(), m_pageSetup.Margins);
    // Example: page height 2970, margins 100, header 200, footer 150 give a main area from 300 to
    // 2720.
    if (HeaderVisible()) {
        r.Top += m_pageSetup.HeaderHeight;
        r.Bottom -= m_pageSetup.FooterHeight;
    }
    return r;
}

TRect TKXReport::GetPictureRect() const
{
    const TRect main = PageMainRect();
    const int dx = m_objectSettings.DefaultWidth;
    const int dy = m_objectSettings.DefaultHeight;
    // The picture area is the main area inset again by the default object width horizontally and
    // height vertically.
    return {main.Left + dx, main.Top + dy, main.Right - dx, main.Bottom - dy};
}

bool TKXReport::PointInHeaderFooter(TPoint p) const
{
    // Both bounds are inclusive; with the header hidden, any point at or above the top margin or
    // at or below the bottom margin counts.
    return p.Y <= PageHeaderRect().Bottom || p.Y >= PageFooterRect().Top;
}

// --- snapping ------------------------------------------------------------------------------------

bool TKXReport::SnapSelectedPos(const TRect &frame)
{
    // Reset on each call; SnapObject keeps the smallest coordinate line across all selected
    // objects, and offset holds the distance to that line.
    m_snapLines = {-1, -1};
    TPoint offset{0, 0};
    bool snapped = false;
    for (int i = 0; i < m_objects.SelectedCount(); ++i)
        snapped |= m_objects.SnapObject(15, m_objects.GetSelected(i), frame, SnapDistance, m_snapLines, offset);
    if (snapped) {
        // Every selected object moves by the same offset, so their positions relative to each
        // other stay unchanged.
        for (int i = 0; i < m_objects.SelectedCount(); ++i)
            m_objects.GetSelected(i)->Move(offset.X, offset.Y);
    }
    return snapped;
}

bool TKXReport::SnapSelectedSize(int resizeBtn, const TRect &frame)
{
    m_snapLines = {-1, -1};
    TPoint offset{0, 0};
    bool snapped = false;
    // Only the edges named by resizeBtn take part in the search.
    for (int i = 0; i < m_objects.SelectedCount(); ++i)
        snapped |= m_objects.SnapObject(resizeBtn, m_objects.GetSelected(i), frame, SnapDistance, m_snapLines, offset);
    if (snapped) {
        for (int i = 0; i < m_objects.SelectedCount(); ++i)
            m_objects.GetSelected(i)->ChangeSize(resizeBtn, offset.X, offset.Y);
    }
    return snapped;
}
