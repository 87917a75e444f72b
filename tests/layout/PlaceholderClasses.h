#pragma once
// For tests of the layout object base and of layout files: while it lives, every
// type is made by its placeholder class, whatever real classes the layout library
// registers, so that the base's own behaviour is what the tests see.
#include "layout/objects/KXGraphObjects.h"
#include "layout/objects/KXGraphObjectsPlaceholder.h"

#include <map>

namespace kxtest {

class TPlaceholderClasses
{
public:
    TPlaceholderClasses()
    {
        for (const KXGraphObjects::TKXObjTypeInfo *info : KXGraphObjects::ObjTypeInfos()) {
            m_registered[info->Type] = KXGraphObjects::GraphObjClass(info->Type);
            KXGraphObjects::RegisterGraphObjClass(info->Type, KXGraphObjects::PlaceholderObjClass(info->Type));
        }
    }
    ~TPlaceholderClasses()
    {
        for (const auto &[type, objClass] : m_registered)
            KXGraphObjects::RegisterGraphObjClass(type, objClass);
    }
    TPlaceholderClasses(const TPlaceholderClasses &) = delete;
    TPlaceholderClasses &operator=(const TPlaceholderClasses &) = delete;

private:
    std::map<TObjType, TKXCustomObjClass> m_registered;
};

} // namespace kxtest
