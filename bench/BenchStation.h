#pragma once
// A station of a benchmark's own, for programs that build the main window: a program
// folder ("sysdata" beside a stand-in program) whose station settings name the folders
// of the station, a copy of the example project, larger projects made of the example's
// rows, and sample measurements written by the program's own sample-data routines.
#include "BenchSupport.h"

#include "core/project/KXFormatFile.h"
#include "core/project/KXProject.h"
#include "core/samples/KXSampleData.h"
#include "core/platform/KxTextFile.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>

namespace kxbench {

class TBenchStation
{
public:
    // `settings`: further lines of the station's "[Settings]" section (CR LF each).
    explicit TBenchStation(const QString &settings = QString())
    {
        const QDir examples(SourceDir() + QStringLiteral("/examples/SEQ"));
        QDir().mkpath(Path("seq"));
        QDir().mkpath(Path("data"));
        for (const QString &name : examples.entryList(QDir::Files))
            QFile::copy(examples.filePath(name), Path("seq/" + name));
        WriteFile(Exe(), "#!/bin/sh\n");
        WriteFile(Path("bin/sysdata"), ("[Bench]\r\nProgDataDir=" + Path("pd") + "\r\n").toUtf8());
        WriteSettings(settings);
    }
    QString Path(const QString &name) const { return m_dir.filePath(name); }
    QString Exe() const { return Path("bin/kxmonitor"); }

    // The station's settings: its folders, English, and the further lines.
    void WriteSettings(const QString &settings)
    {
        WriteFile(Path("pd/Config/" + QSysInfo::machineHostName() + ".ini"),
                  QStringLiteral("[Settings]\r\nLanguage=9\r\nSEQ Directory=%1\r\nData Directory=%2\r\n"
                                 "Scan Directory=%3\r\n%4")
                      .arg(Path("seq"), Path("data"), Path("scans"), settings)
                      .toUtf8());
    }

    // A project "<name>.seq" of `chars` characteristics: the example's rows over and
    // over, each pass a group of its own ("Group 01", ...) whose point names and
    // labels start with "G<pass>_". It shares the example's format file.
    void WriteExampleCopies(const QString &name, int chars)
    {
        const TExampleRows example = ExampleRows();
        QStringList out = example.Header;
        for (int id = 0; id < chars; ++id) {
            const int pass = id / int(example.Rows.size()) + 1;
            QStringList fields = example.Rows[id % example.Rows.size()].split(u'\t');
            fields[0] = QString::number(id + 1);
            fields[1] = QStringLiteral("Group %1").arg(pass, 2, 10, QLatin1Char('0'));
            fields[2] = QStringLiteral("G%1_").arg(pass) + fields[2];
            fields[3] = QStringLiteral("G%1_").arg(pass) + fields[3];
            out.append(fields.join(u'\t'));
        }
        WriteFile(Path("seq/" + name + ".seq"), (out.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    }
    // The characteristics of the example project.
    int ExampleChars() const { return int(ExampleRows().Rows.size()); }

    // `files` sample measurements of the project, one a minute, the newest an hour ago,
    // in the data folder or the one given.
    void WriteSamples(const QString &project, int files, const QString &directory = QString())
    {
        TKXProject points;
        points.LoadFromFile(Path("seq/" + project + ".seq"));
        const auto layout = KXFormatFile::ReadFormatFile(Path("seq/Door.fmt"));
        if (!layout)
            qFatal("the example's format file cannot be read");
        TKXSampleFormat format;
        format.Layout = *layout;
        TKXSampleOptions options;
        options.Directory = directory.isEmpty() ? Path("data") : directory;
        options.SEQNames = {project};
        options.Count = files;
        options.IntervalSeconds = 60;
        options.StartTime = kx::Now() - files / (24.0 * 60.0) - 1.0 / 24;
        options.Seed = 3;
        KXSampleData::CreateSampleFiles(KXSampleData::SampleChars(points.Points()), format, options);
    }

private:
    struct TExampleRows
    {
        QStringList Header; // the keyword lines and the column names
        QStringList Rows;   // one a characteristic
    };
    TExampleRows ExampleRows() const
    {
        TExampleRows example;
        for (const QString &line : kx::ReadTextFile(Path("seq/Door.seq")).Text.split(QStringLiteral("\r\n"))) {
            if (line.startsWith(u'$') || line.startsWith(QStringLiteral("ID\t")))
                example.Header.append(line);
            else if (!line.isEmpty())
                example.Rows.append(line);
        }
        return example;
    }

    QTemporaryDir m_dir;
};

// A user of the program's own for the whole run: nothing of the real user's User.ini
// or settings is read or written. Call before the first window is made.
inline void UseOwnUser(const QTemporaryDir &home)
{
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral(".local/share"))));
}

} // namespace kxbench
