#include "script/libs/ZelWinLibrary.h"

#include "script/engine/KxsRuntime.h"
#include "script/libs/LibArgs.h"

namespace kxs {

namespace {

using namespace libargs;
using VL = ValueList;

TZelWinObjects &objects()
{
    static TZelWinObjects o;
    return o;
}

ZelWin::TWindowGeometry geometryOf(const Value &form)
{
    ZelWin::TWindowGeometry geometry;
    if (!objects().GeometryOf || !objects().GeometryOf(form, geometry))
        ObjectExpected("AForm", "TForm");
    return geometry;
}

} // namespace

void SetZelWinObjects(TZelWinObjects o) { objects() = std::move(o); }

void TatZelWinLibrary::init(SymbolTable &scope)
{
    NativeRoutine *r = &scope.defineRoutine(
        QStringLiteral("GraphicToBitmap"), 1, 1,
        [](Runtime &, VL &a) {
            // nil is no picture to convert; any other object must be one.
            if (a[0].isNil())
                return Value();
            TPicture *picture = objects().PictureOf ? objects().PictureOf(a[0]) : nullptr;
            if (!picture)
                ObjectExpected("APicture", "TPicture");
            ZelWin::GraphicToBitmap(*picture);
            return Value();
        },
        false);
    r->ParamText = QStringLiteral("APicture: TPicture");

    r = &scope.defineRoutine(
        QStringLiteral("ReadWindowPlacementFromRegistry"), 2, 2,
        [](Runtime &, VL &a) {
            const ZelWin::TWindowGeometry current = geometryOf(a[0]);
            const ZelWin::TRestoredPlacement placement = ZelWin::ReadWindowPlacementFromRegistry(
                a[1].toString(), current, ZelWin::SystemMonitors(), ZelWin::PrimaryMonitorIndex());
            if (objects().Place)
                objects().Place(a[0], placement);
            return Value();
        },
        false);
    r->ParamText = QStringLiteral("AForm: TForm; AppRegKey: string");

    r = &scope.defineRoutine(
        QStringLiteral("WriteWindowPlacementToRegistry"), 2, 2,
        [](Runtime &, VL &a) {
            ZelWin::WriteWindowPlacementToRegistry(a[1].toString(), geometryOf(a[0]), ZelWin::SystemMonitors());
            return Value();
        },
        false);
    r->ParamText = QStringLiteral("AForm: TForm; AppRegKey: string");

    r = &scope.defineRoutine(QStringLiteral("GetAssociatedProgram"), 1, 1,
                             [](Runtime &, VL &a) { return Value(ZelWin::GetAssociatedProgram(a[0].toString())); });
    r->ParamText = QStringLiteral("FileExt: string");

    scope.defineRoutine(QStringLiteral("GetComputerName"), 0, 0,
                        [](Runtime &, VL &) { return Value(ZelWin::GetComputerName()); });
    scope.defineRoutine(QStringLiteral("GetWindowsUserName"), 0, 0,
                        [](Runtime &, VL &) { return Value(ZelWin::GetWindowsUserName()); });

    r = &scope.defineRoutine(QStringLiteral("ShellExec"), 6, 6, [](Runtime &, VL &a) {
        // The window handle is read (so a wrong kind is an error) and not used.
        const qintptr handle = qintptr(a[0].toInt());
        return Value(ZelWin::ShellExec(handle, a[1].toString(), a[2].toString(), a[3].toString(), a[4].toString(),
                                       Int32(a[5], "ShowCmd")));
    });
    r->ParamText = QStringLiteral("HWnd: HWND; Operation: PWideChar; FileName: PWideChar; Parameters: PWideChar; "
                                  "Directory: PWideChar; ShowCmd: Integer");

    r = &scope.defineRoutine(QStringLiteral("PingTCPPort"), 2, 2, [](Runtime &, VL &a) {
        return Value(ZelWin::PingTCPPort(a[0].toString(), Word(a[1], "Port")));
    });
    r->ParamText = QStringLiteral("IPAddress: AnsiString; Port: Word");
}

} // namespace kxs
