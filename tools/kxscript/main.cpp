// kxscript: runs a script file with the program's script engine, for tests and for
// trying scripts by hand.
//
//   kxscript [-I folder]... [--steps N] [--ms N] file.pas [Routine [arg]...]
//
// Without a routine, the main block (begin … end.) runs. Arguments are passed as
// integers when they read as one, as texts otherwise. A function's result is printed
// on a line of its own. Errors print "file:line:column: message" on stderr, exit 1.
#include "core/platform/KxFormatSettings.h"
#include "script/engine/KxsEngine.h"
#include "script/libs/ScriptLibraries.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: kxscript [-I folder]... [--steps N] [--ms N] file.pas [Routine [arg]...]\n", stderr);
    return 2;
}

void printLine(FILE *f, const QString &text)
{
    const QByteArray bytes = (text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kxs::RegisterScriptLibraries();
    QStringList args = app.arguments().mid(1);
    QStringList searchPath;
    std::int64_t steps = 0, ms = 0;
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString opt = args.takeFirst();
        if (args.isEmpty())
            return usage();
        const QString value = args.takeFirst();
        if (opt == u"-I")
            searchPath.append(value);
        else if (opt == u"--steps")
            steps = value.toLongLong();
        else if (opt == u"--ms")
            ms = value.toLongLong();
        else
            return usage();
    }
    if (args.isEmpty())
        return usage();
    const QString file = args.takeFirst();
    searchPath.prepend(QFileInfo(file).absolutePath());

    kxs::Engine engine;
    engine.setSearchPath(searchPath);
    engine.setStepBudget(steps);
    engine.setTimeBudget(ms);
    try {
        engine.loadFile(file);
        engine.compile();
        if (args.isEmpty()) {
            engine.runMain();
        } else {
            const QString routine = args.takeFirst();
            kxs::ValueList values;
            for (const QString &a : args) {
                bool ok = false;
                const qlonglong n = a.toLongLong(&ok);
                values.push_back(ok ? kxs::Value(std::int64_t(n)) : kxs::Value(a));
            }
            const kxs::Value result = engine.call(routine, std::move(values));
            if (!result.isUnassigned())
                printLine(stdout, result.toString());
        }
    } catch (const kxs::ScriptError &e) {
        std::fflush(stdout);
        printLine(stderr, e.Message());
        return 1;
    }
    std::fflush(stdout);
    return 0;
}
