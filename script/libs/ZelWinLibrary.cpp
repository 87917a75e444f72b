/*
 * Registers the ZelWin routines, each converting its script arguments and calling the matching
 * ZelWin function. Pictures and forms are reached through the host's TZelWinObjects, kept in one
 * static that SetZelWinObjects replaces. While GeometryOf or PictureOf is empty, a form or picture
 * argument is reported as the wrong kind of object. An empty Place makes
 * ReadWindowPlacementFromRegistry read the placement without moving the form.
 */
#include "script/libs/ZelWinLibrary.h"

#include "script/engine/KxsRuntime.h"
#include "script/libs/LibArgs.h"

namespace kxs {

namespace {

using namespace libargs;
using VL = ValueList;

TZelWinObjects &objects()
{
    // Created on first use whether or not the host ever calls SetZelWinObjects, so until then all
    // three callbacks are empty.
    static TZelWinObjects o;
    return o;
}

ZelWin::TWindowGeometry geometryOf(const Value &form)
{
    ZelWin::TWindowGeometry geometry;
    // An empty callback and a false result end in the same AForm error, so a script cannot tell
    // missing host support from an object that is not a form.
    if (!objects().GeometryOf || !objects().GeometryOf(form, geometry))
        ObjectExpected("AForm", "TForm");
    return geometry;
}

Value graphicToBitmap(Runtime &, VL &a)
{
    // nil is no picture to convert; any other object must be one.
    if (a[0].isNil())
        return Value();
    TPicture *picture = objects().PictureOf ? objects().PictureOf(a[0]) : nullptr;
    if (!picture)
        ObjectExpected("APicture", "TPicture");
    ZelWin::GraphicToBitmap(*picture);
    return Value();
}

Value readWindowPlacement(Runtime &, VL &a)
{
    // The form is checked first, so a non-form argument fails before the registry is read.
    const ZelWin::TWindowGeometry current = geometryOf(a[0]);
    const ZelWin::TRestoredPlacement placement = ZelWin::ReadWindowPlacementFromRegistry(
        a[1].toString(), current, ZelWin::SystemMonitors(), ZelWin::PrimaryMonitorIndex());
    if (objects().Place)
        objects().Place(a[0], placement);
    return Value();
}

Value writeWindowPlacement(Runtime &, VL &a)
{
    // Nothing is written until geometryOf has accepted the form, so a wrong argument leaves the
    // registry unchanged.
    ZelWin::WriteWindowPlacementToRegistry(a[1].toString(), geometryOf(a[0]), ZelWin::SystemMonitors());
    return Value();
}

Value shellExec(Runtime &, VL &a)
{
    // The window handle is read (so a wrong kind is an error) and not used.
    const qintptr handle = qintptr(a[0].toInt());
    return Value(ZelWin::ShellExec(handle, a[1].toString(), a[2].toString(), a[3].toString(), a[4].toString(),
                                   Int32(a[5], "ShowCmd")));
}

} // namespace

// Replaces all three callbacks at once; any earlier set is discarded.
void SetZelWinObjects(TZelWinObjects o) { objects() = std::move(o); }

void TatZelWinLibrary::init(SymbolTable &scope)
{
    // The three routines marked kProcedure return an empty value. PingTCPPort's port goes through
    // Word with the name Port before the ping is attempted.
    DefineRoutines(
        scope,
        {
            {"GraphicToBitmap", 1, 1, "APicture: TPicture", graphicToBitmap, nullptr, kProcedure},
            {"ReadWindowPlacementFromRegistry", 2, 2, "AForm: TForm; AppRegKey: string", readWindowPlacement, nullptr,
             kProcedure},
            {"WriteWindowPlacementToRegistry", 2, 2, "AForm: TForm; AppRegKey: string", writeWindowPlacement, nullptr,
             kProcedure},
            {"GetAssociatedProgram", 1, 1, "FileExt: string",
             [](Runtime &, VL &a) { return Value(ZelWin::GetAssociatedProgram(a[0].toString())); }},
            {"GetComputerName", 0, 0, "", [](Runtime &, VL &) { return Value(ZelWin::GetComputerName()); }},
            {"GetWindowsUserName", 0, 0, "", [](Runtime &, VL &) { return Value(ZelWin::GetWindowsUserName()); }},
            {"ShellExec", 6, 6,
             "HWnd: HWND; Operation: PWideChar; FileName: PWideChar; Parameters: PWideChar; Directory: PWideChar; "
             "ShowCmd: Integer",
             shellExec},
            {"PingTCPPort", 2, 2, "IPAddress: AnsiString; Port: Word",
             [](Runtime &, VL &a) { return Value(ZelWin::PingTCPPort(a[0].toString(), Word(a[1], "Port"))); }},
        });
}

} // namespace kxs
