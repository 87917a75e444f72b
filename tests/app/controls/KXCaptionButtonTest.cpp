// The captioned buttons of a narrow row: one line when there is room, two lines
// before shortening, "..." only when even two lines do not fit.
#include "app/controls/KXCaptionButton.h"

#include <gtest/gtest.h>

TEST(KXCaptionButton, BreaksItsCaptionIntoTwoLinesBeforeItShortensIt)
{
    const struct
    {
        const char *Caption;
        const char *TwoLines; // empty: no place to break
    } cases[] = {
        {"Line Cycle Chart", "Line Cycle\nChart"},
        {"Scan-Diagramm", "Scan-\nDiagramm"},
        {"Messpunkttabelle", ""},
    };
    for (const auto &c : cases) {
        TKXCaptionButton button;
        button.setText(QString::fromUtf8(c.Caption));
        button.resize(button.sizeHint());
        EXPECT_EQ(button.ShownCaption(), button.text()) << c.Caption;
        button.resize(button.minimumSizeHint());
        if (*c.TwoLines) {
            EXPECT_EQ(button.ShownCaption(), QString::fromUtf8(c.TwoLines)) << c.Caption;
            EXPECT_LT(button.minimumSizeHint().width(), button.sizeHint().width()) << c.Caption;
            button.resize(button.minimumSizeHint().width() - 12, button.height());
        }
        EXPECT_TRUE(button.ShownCaption().endsWith(QChar(0x2026))) << c.Caption << ": shortened";
        EXPECT_TRUE(button.property("ElidesCaption").toBool());
    }
}
