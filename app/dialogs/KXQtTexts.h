#pragma once
// The texts of Qt's own dialogs and buttons (file, folder, print and colour choosers,
// standard buttons) in the program's language, from the translations of the class
// library that the system installs (qtbase_<language>.qm).
#include "core/common/ZelLang.h"

namespace KXQtTexts {

// Makes Qt's own texts speak `language`; English needs no translation. False when
// the system has no translation of the class library for it (Qt's texts then stay
// English); a language already in force costs nothing.
bool Follow(ZelLang::TLanguageCode language);

} // namespace KXQtTexts
