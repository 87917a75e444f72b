#include "app/settings/KXMApp.h"

#include "core/KXProject.h"
#include "core/KXShift.h"
#include "layout/KXReport.h"

TKXMApp::TKXMApp(const QString &AExeName, TKXMSelectProfileEvent SelectProfileProc, QObject *parent)
    : QObject(parent), m_exeName(AExeName), m_onSelectProfile(std::move(SelectProfileProc))
{
    m_project = std::make_unique<TKXProject>();
    m_report = std::make_unique<TKXReport>(m_project.get());
}

TKXMApp::~TKXMApp()
{
    m_report.reset();
    m_project.reset();
    m_shiftConfig.reset();
}
