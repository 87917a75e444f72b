#pragma once
// The captions and hints of the main window's parts in the current language: each
// part lists its named controls with their text ids in a table and applies it in its
// own text routine.
#include <QObject>
#include <span>

namespace KXMCaptions {

// What a row sets: the caption (text of a menu item, button or label) or the hint.
enum TCaptionKind { ckCaption, ckHint, ckCaptionAndHint };

struct TCaptionRow
{
    const char *Name;
    int TextId;
    bool Ellipsis; // "..." follows the text
    TCaptionKind Kind;
};

// Gives every object below `root` named in `rows` the row's text; a name may stand
// for several objects, each gets it.
void Apply(const QObject &root, std::span<const TCaptionRow> rows);

} // namespace KXMCaptions
