#pragma once
// The main window on a copy of the example project: a program folder of its own with a
// "sysdata" profile, the station's settings opening the copied project and a data
// folder with sample measurements, and a user of its own (home and configuration in a
// temporary folder). Message boxes and dialogs are recorded, never shown.
#include "app/dialogs/KXDialogService.h"
#include "app/main/KXMDesignPanel.h"
#include "app/main/KXMMain.h"
#include "app/main/KXMPageArea.h"
#include "app/main/KXMPageView.h"
#include "app/settings/KXMApp.h"
#include "support/ExampleProject.h"
#include "support/SettingsTestEnv.h"
#include "core/project/KXFormatFile.h"
#include "core/common/KXMsg.h"
#include "core/project/KXProject.h"
#include "core/samples/KXSampleData.h"
#include "core/common/ZelLang.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <gtest/gtest.h>
#include <memory>

namespace kxtest {

inline std::string Str(const QString &s) { return s.toStdString(); }

class MainFormFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedLanguage = ZelLang::CurrentLanguage();
        exe = env.dir().write("bin/kxmonitor", "#!/bin/sh\n");
        ASSERT_TRUE(kxtest::copyExample(SeqDir()));
        WriteSampleData(12);
        env.dir().write("bin/sysdata", ("[Test]\r\nProgDataDir=" + ProgData() + "\r\n").toUtf8());
        WriteStationSettings({});
    }
    void TearDown() override { ZelLang::SetCurrentLanguage(m_savedLanguage); }

    QString ProgData() const { return env.dir().file("pd"); }
    QString StationFile() const { return ProgData() + "/Config/" + QSysInfo::machineHostName() + ".ini"; }
    QString UserIni() const { return env.userConfigDir() + "/User.ini"; }
    QString SeqDir() const { return env.dir().file("seq"); }

    // The station's settings: the folders of the fixture, English, and `extra` lines.
    void WriteStationSettings(const QStringList &extra)
    {
        QStringList lines{"[Settings]", "Language=9", "SEQ Directory=" + SeqDir(),
                          "Data Directory=" + env.dir().file("data"), "Scan Directory=" + env.dir().file("scans")};
        lines += extra;
        env.dir().write("pd/Config/" + QSysInfo::machineHostName() + ".ini", (lines.join("\r\n") + "\r\n").toUtf8());
    }

    // A new main window as the program makes it, with `params` as its start parameters.
    std::unique_ptr<TMainForm> NewForm(const QStringList &params = {})
    {
        return std::make_unique<TMainForm>(params, exe);
    }
    template <typename T = QObject>
    static T *Find(const TMainForm &form, const char *name)
    {
        return form.findChild<T *>(QLatin1String(name));
    }

    SettingsTestEnv env;
    KXMsg::TKXRecordingMsgSink messages;
    KXMsg::TKXMsgSinkScope messageScope{messages};
    KXDialogs::TKXQueuedDialogService dialogs;
    KXDialogs::TKXDialogServiceScope dialogScope{dialogs};
    QString exe;

private:
    void WriteSampleData(int count)
    {
        QDir().mkpath(env.dir().file("data"));
        TKXProject points;
        ASSERT_TRUE(points.LoadFromFile(SeqDir() + "/Door.seq").IsEmpty());
        const auto layout = KXFormatFile::ReadFormatFile(SeqDir() + "/Door.fmt");
        ASSERT_TRUE(layout);
        TKXSampleFormat format;
        format.Layout = *layout;
        TKXSampleOptions options;
        options.Directory = env.dir().file("data");
        options.SEQNames = {"Door"};
        options.StartTime = kx::Now() - 1;
        options.Count = count;
        options.Seed = 11;
        KXSampleData::CreateSampleFiles(KXSampleData::SampleChars(points.Points()), format, options);
    }

    ZelLang::TLanguageCode m_savedLanguage = ZelLang::LangEnglish;
};

} // namespace kxtest
