#include "core/platform/KxFormatSettings.h"

#include <gtest/gtest.h>
#include <stdexcept>

TEST(FormatSettings, GuardRestoresAfterThrow)
{
    kx::FormatSettings().DecimalSeparator = '.';
    try {
        kx::FormatSettingsGuard guard;
        kx::FormatSettings().DecimalSeparator = ',';
        throw std::runtime_error("conversion failed");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(kx::FormatSettings().DecimalSeparator, QChar('.'));
}
