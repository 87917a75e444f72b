#pragma once
// The script library "ZelWin": the operating-system helpers for scripts. Window
// handles that scripts pass are read and ignored.
//
// Pictures and forms belong to the script host: it tells the library how to reach
// them through a TZelWinObjects (without one, such arguments are script errors).
#include "core/common/ZelWin.h"
#include "script/engine/KxsLibrary.h"

#include <functional>

class TPicture;

namespace kxs {

struct TZelWinObjects
{
    // The picture a script object stands for, or nullptr when it stands for none.
    std::function<TPicture *(const Value &)> PictureOf;
    // The current placement of the form a script object stands for; false when the
    // object is no form.
    std::function<bool(const Value &, ZelWin::TWindowGeometry &)> GeometryOf;
    // Moves the form to a restored placement.
    std::function<void(const Value &, const ZelWin::TRestoredPlacement &)> Place;
};
// Set once by the host before scripts run; an empty function stands for "none".
void SetZelWinObjects(TZelWinObjects objects);

class TatZelWinLibrary : public ScriptLibrary
{
public:
    static QString LibraryName() { return QStringLiteral("ZelWin"); }
    QString libraryName() const override { return LibraryName(); }
    void init(SymbolTable &scope) override;
};

} // namespace kxs
