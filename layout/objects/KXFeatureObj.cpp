#include "layout/objects/KXFeatureObj.h"

// No Create entry: only the classes derived from it are made.
constinit const TKXObjClassInfo TKXFeatureObj::ClassInfo{"TKXFeatureObj", &TKXCustomObj::ClassInfo, nullptr};

TKXFeatureObj::TKXFeatureObj(TKXProject *project) : TKXCustomObj(project) {}
