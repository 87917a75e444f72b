#pragma once
// What the first window needs from the system and every thread shares: the font
// database (the font configuration read and the installed fonts listed) and Qt's image
// format plugins. Whoever lays out the first text or reads the first picture waits
// for them; loaded on a pool thread while the window is built, they are there when
// its first text and first icon need them.
namespace KXMSystemAhead {

// Starts loading them; returns at once. Call it once the application object exists.
// The application waits for the pool thread as it ends.
void Load();

} // namespace KXMSystemAhead
