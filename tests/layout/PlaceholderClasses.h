#pragma once
// For tests of the layout object base and of layout files: while it lives, every
// type is made by its placeholder class, whatever real classes the layout library
// registers, so that the base's own behaviour is what the tests see.
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXGraphObjectsPlaceholder.h"

#include <array>

namespace kxtest {

class TPlaceholderClasses
{
public:
    TPlaceholderClasses()
    {
        for (int type = 0; type < ObjTypeCount; ++type) {
            m_registered[type] = KXGraphObjects::GraphObjClass(type);
            KXGraphObjects::RegisterGraphObjClass(TObjType(type), KXGraphObjects::PlaceholderObjClass(TObjType(type)));
        }
    }
    ~TPlaceholderClasses()
    {
        for (int type = 0; type < ObjTypeCount; ++type)
            KXGraphObjects::RegisterGraphObjClass(TObjType(type), m_registered[type]);
    }
    TPlaceholderClasses(const TPlaceholderClasses &) = delete;
    TPlaceholderClasses &operator=(const TPlaceholderClasses &) = delete;

private:
    std::array<TKXCustomObjClass, ObjTypeCount> m_registered{};
};

} // namespace kxtest
