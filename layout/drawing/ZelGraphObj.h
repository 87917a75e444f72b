#pragma once
// What every drawable object of a page has in common: a rectangle in layout units,
// interaction states, the sides of its border, a background colour, a frame pen, a
// name, the eight resize buttons of a selected object, the hit test the page editor
// uses to find what lies under the mouse, and the fixed drawing sequence
// background, content, frame. TzelCustomGraphObj is the base; TzelChartObj adds
// inner margins and is the base of every layout object.
#include "layout/drawing/ZelGraphics.h"

#include <QFlags>
#include <QString>
#include <cstdint>
#include <functional>

class QPainter;
class QRect;
class QTransform;

enum class TGraphObjState : uint8_t {
    gosFocused = 1,
    gosSelected = 2,
    gosPressed = 4,
    gosMoving = 8,
};
using enum TGraphObjState;
using TGraphObjStates = QFlags<TGraphObjState>;
Q_DECLARE_OPERATORS_FOR_FLAGS(TGraphObjStates)

namespace ZelGraphObj {

// Sides of BorderFlags. A resize button carries the sum of the sides it moves:
// 1, 2, 4, 8 at the middles of the edges, 3, 6, 9, 12 at the corners.
inline constexpr uint16_t BorderLeft = 1;
inline constexpr uint16_t BorderTop = 2;
inline constexpr uint16_t BorderRight = 4;
inline constexpr uint16_t BorderBottom = 8;
inline constexpr uint16_t BorderAll = 15;

// Answers of HitDetect besides the button codes.
inline constexpr int HitNothing = 0;
inline constexpr int HitInside = 15;

// Receives a device rectangle to repaint (a view's update()).
using TInvalidateRect = std::function<void(const QRect &deviceRect)>;

} // namespace ZelGraphObj

class TzelCustomGraphObj
{
public:
    TzelCustomGraphObj() = default;
    virtual ~TzelCustomGraphObj() = default;

    TzelCustomGraphObj(const TzelCustomGraphObj &) = delete;
    TzelCustomGraphObj &operator=(const TzelCustomGraphObj &) = delete;

    // --- bounds, in layout units -------------------------------------------------------------
    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetLeft(int value) { m_left = value; }
    void SetTop(int value) { m_top = value; }
    void SetWidth(int value) { m_width = value; }
    void SetHeight(int value) { m_height = value; }
    // (Left, Top, Left + Width, Top + Height).
    TRect BoundsRect() const { return TRect::Bounds(m_left, m_top, m_width, m_height); }
    virtual void SetBoundsRect(const TRect &rect);
    TSize Size() const { return {m_width, m_height}; }
    void SetSize(TSize size);
    // Orders the edges and enlarges the object to at least MinNormalSize each way.
    void NormalizeBoundsRect();
    static constexpr int MinNormalSize = 5;

    // --- state and appearance ----------------------------------------------------------------
    TGraphObjStates State() const { return m_state; }
    void SetState(TGraphObjStates state) { m_state = state; }
    // Sides drawn while the object is neither focused nor selected.
    uint16_t BorderFlags() const { return m_borderFlags; }
    void SetBorderFlags(uint16_t flags) { m_borderFlags = flags; }
    // Background fill, ARGB.
    TAlphaColor Color() const { return m_color; }
    void SetColor(TAlphaColor color) { m_color = color; }
    // Frame colour. Declared ARGB, but drawn as a class-library colour (red and blue
    // swapped bitwise, fully opaque), the way stored layouts expect.
    TAlphaColor PenColor() const { return m_penColor; }
    void SetPenColor(TAlphaColor color) { m_penColor = color; }
    // Frame width in points.
    float PenSize() const { return m_penSize; }
    void SetPenSize(float size) { m_penSize = size; }
    // Frame colour of the focused object, a class-library colour.
    TColor HotColor() const { return m_hotColor; }
    void SetHotColor(TColor color) { m_hotColor = color; }
    // Half the side of a resize button in layout units; drawn handles take it in points.
    int ResizeBtnRadius() const { return 4; }

    const QString &ObjName() const { return m_objName; }
    virtual void SetObjName(const QString &name);

    // --- drawing ---------------------------------------------------------------------------------
    // A class that overrides one Draw declares `using TzelCustomGraphObj::Draw;` so
    // that the other stays visible.
    //
    // Sets the frame pen; then, for an object with positive width and height,
    // background, content and frame in this order. Nothing at all is drawn otherwise.
    virtual void Draw(TZelGraphics &g);
    // One object drawn outside a page: `rect` becomes the bounds, in millimetres.
    virtual void Draw(QPainter &painter, const TRect &rect);
    virtual void DrawBackground(TZelGraphics &g);
    virtual void DrawContent(TZelGraphics &g) = 0;
    // The focused frame, the selected frame, or the sides of BorderFlags; then the
    // resize handles of a selected object.
    virtual void DrawFrame(TZelGraphics &g);

    // --- editing -----------------------------------------------------------------------------------
    // The code of the resize button under `point` (tried in the order 1, 2, 3, 4, 6,
    // 8, 9, 12, each button widened by HitMargin), else HitInside inside the bounds,
    // else HitNothing. Buttons are tried whether or not the object is selected.
    virtual int HitDetect(TPoint point) const;
    static constexpr int HitMargin = 4;
    // The square of a resize button around its point; (0, 0, 0, 0) for an index that
    // names no button.
    TRect GetResizeButtons(int index) const;
    TRect ResizeButtons(int index) const { return GetResizeButtons(index); }

    // Asks for the object's area, handles included, to be repainted: the area is
    // mapped from layout units to device pixels by `toDevice` and handed to
    // `invalidate`.
    void Invalidate(const QTransform &toDevice, const ZelGraphObj::TInvalidateRect &invalidate) const;

private:
    void drawBorderSides(TZelGraphics &g, const TRect &r);
    void drawResizeHandles(TZelGraphics &g, const TRect &r);

    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    TGraphObjStates m_state;
    uint16_t m_borderFlags = ZelGraphObj::BorderAll;
    TAlphaColor m_color = 0xFFFFFFFF;
    TAlphaColor m_penColor = 0xFF000000;
    float m_penSize = 0.75f;
    TColor m_hotColor = 0x0072440C;
    QString m_objName;
};

// The base of the layout objects: a graphic object with inner margins for a chart.
class TzelChartObj : public TzelCustomGraphObj
{
public:
    void DrawContent(TZelGraphics &g) override;

    // Inner margins in layout units: left, top, right and bottom.
    const TRect &ChartMargins() const { return m_chartMargins; }
    void SetChartMargins(const TRect &margins) { m_chartMargins = margins; }
    // The bounds less the margins; the left and right margins only when together they
    // are narrower than the object, the top and bottom ones only when lower.
    TRect ChartRect() const;

private:
    TRect m_chartMargins;
};
