// The app layer's tests run under the program's own application object, so an
// exception escaping a slot behaves as it does for users.
#include "app/dialogs/KXApplication.h"

#include <memory>

std::unique_ptr<QApplication> KXMakeTestApplication(int &argc, char **argv)
{
    return std::make_unique<TKXApplication>(argc, argv);
}
