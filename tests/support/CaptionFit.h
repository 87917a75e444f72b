#pragma once
// Checks of a shown window as a user sees it: every caption fits its control and no
// control is cut off at the side by the panel around it.
#include <QStringList>
#include <string>

class QWidget;

namespace kxtest {

// The visible buttons, check boxes and one-line labels below `root` (itself
// included) that are narrower than their caption needs, the visible controls whose
// width their parents cut, and controls of one panel that lie on each other, one
// line each ("ObjectName 'caption': 63 < 75").
// A button that elides on purpose (property "ElidesCaption") must carry its whole
// caption as tool tip instead. Empty when everything fits.
QStringList ClippedCaptions(const QWidget *root);
// The same as one text, a line each, for comparing with "" in a test.
inline std::string CaptionFaults(const QWidget *root) { return ClippedCaptions(root).join(u'\n').toStdString(); }

} // namespace kxtest
