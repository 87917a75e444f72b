#pragma once
// Fixtures of the settings tests.
//
// A user of its own for one test: the home, data, configuration and documents folders
// all inside a temporary folder, so the program's folders are found there and nothing
// of the real user is read or written. The previous environment comes back afterwards.
#include "core/platform/KxIniFile.h"
#include "support/TempDir.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <vector>

namespace kxtest {

class SettingsTestEnv
{
public:
    SettingsTestEnv()
    {
        set("HOME", m_dir.file("home"));
        set("XDG_DATA_HOME", m_dir.file("home/.local/share"));
        set("XDG_CONFIG_HOME", m_dir.file("home/.config"));
        m_dir.write("home/.config/user-dirs.dirs",
                    QByteArray("XDG_DOCUMENTS_DIR=\"") + QFile::encodeName(documents()) + "\"\n");
    }
    ~SettingsTestEnv()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->had)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }
    SettingsTestEnv(const SettingsTestEnv &) = delete;
    SettingsTestEnv &operator=(const SettingsTestEnv &) = delete;

    const TempDir &dir() const { return m_dir; }
    QString home() const { return m_dir.file("home"); }
    QString documents() const { return m_dir.file("home/Documents"); }
    QString defaultProgramDataDir() const { return m_dir.file("home/.local/share/Zel/KX Monitor"); }
    QString userConfigDir() const { return m_dir.file("home/.config/Zel/KX Monitor"); }

private:
    struct Saved
    {
        const char *name;
        bool had;
        QByteArray value;
    };
    void set(const char *name, const QString &value)
    {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, QFile::encodeName(value));
    }

    TempDir m_dir;
    std::vector<Saved> m_saved;
};

// An INI document of the given lines, for the readers and writers of settings files.
struct IniOf
{
    explicit IniOf(const QStringList &lines) { file.SetStrings(lines); }
    operator kx::TCustomIniFile &() { return file; }
    kx::TMemIniFile file;
};

} // namespace kxtest
