#pragma once
// The program's named icons and the rule that sizes the glyphs of tool buttons.
//
// The icons are drawn by the program itself at whatever pixel size is asked for,
// so they are sharp at every screen scale (100 %, 200 %, fractional). The
// "negative" ones are light on the dark panels of the main window.
#include <QIcon>
#include <QObject>
#include <QStringList>

class QToolButton;
class QWidget;

// The edge of the square glyph, in logical pixels, for a tool button `height`
// pixels high at `dpi` (96 is 100 %): the height rounded down to a multiple of 8,
// at most 32, scaled by dpi / 96. Below 8 pixels the button gets no glyph (0).
int ScaledGlyphSize(int height, int dpi);

class TKXDMImages : public QObject
{
    Q_OBJECT

public:
    static constexpr int ImageCount = 20;

    // Hooks the activation of windows: the tool buttons of each window that
    // becomes active get their glyph size from their height.
    explicit TKXDMImages(QObject *parent = nullptr);

    // The names of the collection, in its order ("Large Icons\CloseX negative" ...
    // "Undo negativ").
    static const QStringList &ImageNames();
    // -1 for a name not in the collection (letter case counts).
    static int IndexOf(const QString &name);
    // The icon of a name or index; a null icon for one not in the collection.
    static QIcon Icon(int index);
    static QIcon Icon(const QString &name);
    // One icon of two images: `off` in its Off state, `on` in its On state (a tree
    // shows the On state of an expanded node). Null when either is not in the
    // collection.
    static QIcon Icon(const QString &off, const QString &on);

    // Sizes the glyph of one button (see ScaledGlyphSize); a button without an
    // icon keeps none.
    static void ScaleButtonGlyph(QToolButton *Button, int dpi = 96);
    // Rescales the tool buttons of the active window.
    void ActiveFormChange();
    // Rescales the tool buttons of `form`.
    static void ScaleFormGlyphs(QWidget *form, int dpi = 96);
};
