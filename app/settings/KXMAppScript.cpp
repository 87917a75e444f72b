/*
 * Each script-facing property or call is forwarded to the application's project or settings
 * record, looked up again at every call, so the wrappers hold only the application and no point or
 * characteristic that a project reload could invalidate. A bad point or characteristic index goes
 * to kxs::Raise as an "EListError" naming the index, except in CharCount, which answers 0. The
 * statistic getters recompute the characteristic's values before reading them. Writing
 * LiveInterval edits a copy of the whole record and hands it back through SetSettings.
 */
#include "app/settings/KXMAppScript.h"

#include "app/settings/KXMApp.h"
#include "core/features/KXFeature.h"
#include "core/project/KXProject.h"
#include "script/engine/KxsError.h"

#include <algorithm>

namespace KXMScript {

// The application is the QObject parent, so it frees this wrapper; the project is reached through
// the application each time.
TKXProject::TKXProject(TKXMApp &app) : QObject(&app), m_app(app) {}

QString TKXProject::Name() const { return m_app.Project().Name(); }
QString TKXProject::SEQName() const { return m_app.Project().SEQName(); }
QString TKXProject::SEQDir() const { return m_app.Project().SEQDir(); }
int TKXProject::GroupCount() const { return m_app.Project().GroupCount(); }
int TKXProject::PointCount() const { return m_app.Project().Points().Count(); }

QString TKXProject::PointName(int point) const
{
    const TFeature *f = m_app.Project().Points().GetItem(point);
    if (!f)
        kxs::Raise("EListError", QStringLiteral("List index out of bounds (%1)").arg(point));
    return f->Name();
}

int TKXProject::CharCount(int point) const
{
    const TFeature *f = m_app.Project().Points().GetItem(point);
    // An unknown point is answered with 0, not with a script error as in PointName.
    return f ? f->CharCount() : 0;
}

TChar &TKXProject::Char(int point, int index) const
{
    const TFeature *f = m_app.Project().Points().GetItem(point);
    TChar *c = f ? f->Chars().GetItem(index) : nullptr;
    if (!c)
        kxs::Raise("EListError", QStringLiteral("List index out of bounds (%1, %2)").arg(point).arg(index));
    return *c;
}

QString TKXProject::CharName(int point, int index) const { return Char(point, index).Name(); }

double TKXProject::CharMean(int point, int index) const
{
    TChar &c = Char(point, index);
    c.UpdateStats(false);
    return c.Xbar();
}

double TKXProject::CharStdDev(int point, int index) const
{
    TChar &c = Char(point, index);
    c.UpdateStats(false);
    return c.S();
}

double TKXProject::CharCpk(int point, int index) const
{
    TChar &c = Char(point, index);
    c.UpdateStats(false);
    return c.Cpk();
}

TKXSettings::TKXSettings(TKXMApp &app) : QObject(&app), m_app(app) {}

QString TKXSettings::SeqDir() const { return m_app.Settings().SeqDir; }
QString TKXSettings::ScriptDir() const { return m_app.Settings().ScriptDir; }
int TKXSettings::LiveInterval() const { return m_app.Settings().LiveInterval; }

void TKXSettings::SetLiveInterval(int seconds)
{
    ::TKXSettings s = m_app.Settings();
    // Clamped to one second through one day, the same range the settings page accepts: 0 becomes
    // 1, 100000 becomes 86400.
    s.LiveInterval = std::clamp(seconds, 1, 86400);
    m_app.SetSettings(s);
}

} // namespace KXMScript
