#pragma once
// What scripts see of the project and the settings through "App": thin objects over
// the application's own, owned by it for the whole run. Points and characteristics
// are reached by index and give values, never objects a script could keep beyond
// the project's next load.
#include <QObject>
#include <QString>

class TKXMApp;
class TChar;

namespace KXMScript {

class TKXProject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString SEQName READ SEQName)
    Q_PROPERTY(QString SEQDir READ SEQDir)
    Q_PROPERTY(int GroupCount READ GroupCount)
    Q_PROPERTY(int PointCount READ PointCount)

public:
    explicit TKXProject(TKXMApp &app);
    QString Name() const;
    QString SEQName() const;
    QString SEQDir() const;
    int GroupCount() const;
    int PointCount() const;
    Q_INVOKABLE QString PointName(int point) const;
    Q_INVOKABLE int CharCount(int point) const;
    Q_INVOKABLE QString CharName(int point, int index) const;
    // Statistics of the selected measurements (brought up to date first).
    Q_INVOKABLE double CharMean(int point, int index) const;
    Q_INVOKABLE double CharStdDev(int point, int index) const;
    Q_INVOKABLE double CharCpk(int point, int index) const;

private:
    // The characteristic, or a script error naming the bad index.
    TChar &Char(int point, int index) const;
    TKXMApp &m_app;
};

class TKXSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString SeqDir READ SeqDir)
    Q_PROPERTY(QString ScriptDir READ ScriptDir)
    Q_PROPERTY(int LiveInterval READ LiveInterval WRITE SetLiveInterval)

public:
    explicit TKXSettings(TKXMApp &app);
    QString SeqDir() const;
    QString ScriptDir() const;
    int LiveInterval() const;
    // Through the application, so the renderer and the project see the change.
    void SetLiveInterval(int seconds);

private:
    TKXMApp &m_app;
};

} // namespace KXMScript
