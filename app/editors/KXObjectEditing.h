#pragma once
// The kinds of layout object the page editor offers, in one table: the design
// panel's button that makes one (its name and glyph; its caption is the caption the
// kind registered) and the block of the properties panel that edits what belongs to
// the kind alone. A kind the user does not make by hand and without a block of its
// own needs no row.
#include "layout/objects/KXGraphObjects.h"

#include <span>

class QWidget;
class TKXObjectPropsBlock;
class TKXPropsBlockHost;

struct TKXObjTypeEditing
{
    TObjType Type;
    const char *NewObjButton; // the design panel's button, by name; none: not made by hand
    const char *Icon;         // the button's glyph from the image collection; empty: its caption alone
    // The kind's properties block inside `parent`, laid out for a panel `panelWidth`
    // wide; none for a kind without one.
    TKXObjectPropsBlock *(*CreatePropsBlock)(TKXPropsBlockHost &host, int panelWidth, QWidget *parent);
};

namespace KXObjectEditing {

// Every row, in the order of the design panel's buttons.
std::span<const TKXObjTypeEditing> ObjTypes();

// The row whose properties block edits objects of class `objClass` (the class its
// type registered, or one derived from it); none when no block does.
const TKXObjTypeEditing *PropsBlockRow(TKXCustomObjClass objClass);

} // namespace KXObjectEditing
