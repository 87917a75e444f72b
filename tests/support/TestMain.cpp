// Test entry point shared by every test executable: a Qt application object
// exists for the whole run (widgets, fonts and images need one), always offscreen.
#include <QApplication>
#include <gtest/gtest.h>
#include <memory>

// A suite may build the program's own application object (the app layer's catches
// exceptions at the event loop) by defining this; the other suites get a plain one.
std::unique_ptr<QApplication> KXMakeTestApplication(int &argc, char **argv) __attribute__((weak));

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    qputenv("QT_FONT_DPI", "96");
    // ctest cannot hand a list of variables through test discovery, so the rest of the
    // test environment is set here: a known locale, and where the source tree lies.
    if (qEnvironmentVariableIsEmpty("LANG") && qEnvironmentVariableIsEmpty("LC_ALL"))
        qputenv("LANG", "C.UTF-8");
    if (qEnvironmentVariableIsEmpty("KX_TEST_DATA"))
        qputenv("KX_TEST_DATA", KX_SOURCE_DIR);
    testing::InitGoogleTest(&argc, argv);
    const std::unique_ptr<QApplication> app =
        KXMakeTestApplication ? KXMakeTestApplication(argc, argv) : std::make_unique<QApplication>(argc, argv);
    return RUN_ALL_TESTS();
}
