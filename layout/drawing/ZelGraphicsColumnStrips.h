#pragma once
// Shares the blending of many small pieces laid from left to right (the discs or
// the bars of a dense chart) among threads by strips of device columns.
//
// Each strip's thread blends, in their order, the pieces that reach into the strip,
// cut at the strip's sides. Every pixel lies in one strip and gets its pieces in
// their order, so the pixels come out as blended one piece after the other. The
// pieces of a strip follow each other: from the first that reaches into it to the
// first that starts right of it.
#include "core/platform/KxShareOut.h"

#include <QThread>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace ZelGraphics {

// Runs blend(first, last, left, right) for pieces 0 to count - 1, piece i starting
// at column leftOf(i) and at most `reach` columns wide: blend draws the pieces from
// first to before last within the columns from left to before right. With `share`
// and pieces from left to right, strips go to several threads; else one call
// covers everything.
template <typename TLeftOf, typename TBlend>
void BlendInColumnStrips(size_t count, int reach, bool share, TLeftOf leftOf, TBlend blend)
{
    constexpr int everywhere = std::numeric_limits<int>::max();
    const int threads = std::max(1, QThread::idealThreadCount());
    bool leftToRight = true;
    for (size_t i = 1; share && i < count; ++i)
        leftToRight &= leftOf(i) >= leftOf(i - 1);
    if (!share || threads == 1 || count < 2 || !leftToRight) {
        blend(size_t(0), count, -everywhere, everywhere);
        return;
    }
    // About as many pieces start in each strip, two strips per thread: a thread that
    // comes late or is held up leaves its strips to the others.
    struct TStrip
    {
        int Left, Right;
        size_t First, Last;
    };
    const size_t perStrip = count / size_t(2 * threads) + 1;
    std::vector<TStrip> strips;
    size_t toNext = 0; // pieces until the next strip may start
    for (size_t i = 0; i < count; ++i) {
        if (toNext > 0) {
            --toNext;
            continue;
        }
        const int x = leftOf(i);
        if (strips.empty() || x > strips.back().Left) {
            if (!strips.empty())
                strips.back().Right = x;
            strips.push_back({x, everywhere, i, count});
            toNext = perStrip - 1;
        }
    }
    strips.front().Left = -everywhere;
    size_t reaching = 0; // the first piece that reaches into the strip
    for (size_t k = 0; k < strips.size(); ++k) {
        TStrip &strip = strips[k];
        while (reaching < strip.First && leftOf(reaching) + reach <= strip.Left)
            ++reaching;
        strip.First = reaching;
        if (k + 1 < strips.size())
            strip.Last = strips[k + 1].First;
    }
    kx::ShareOut(int(strips.size()), threads - 1, [&](int k) {
        const TStrip &strip = strips[size_t(k)];
        blend(strip.First, strip.Last, strip.Left, strip.Right);
    });
}

} // namespace ZelGraphics
