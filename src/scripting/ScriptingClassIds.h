#pragma once
// The class identities of the level scripts: conditions, triggers and their domains, the
// detectors, the cinematic scenes with their nodes, and the services that run them.
#include "cameras/CamerasClassIds.h"

// clang-format off
#define K_SCRIPTING_CLASS_IDS(X)                         \
    X(CKSrvCinematic,              1,    4, concrete)    \
    X(CKSrvTrigger,                1,   18, concrete)    \
    X(CKSrvDetect,                 1,   19, concrete)    \
    X(CKLogicalAnd,                8,    1, concrete)    \
    X(CKLogicalOr,                 8,    2, concrete)    \
    X(CKStartDoor,                 8,   17, concrete)    \
    X(CKEndDoor,                   8,   31, concrete)    \
    X(CKCinematicNode,             8,   32, abstract)    \
    X(CKCinematicBloc,            12,   33, abstract)    \
    X(CKCinematicDoor,            12,   34, abstract)    \
    X(CKCinematicScene,           12,   37, concrete)    \
    X(CKCinematicSceneData,       12,   42, concrete)    \
    X(CKCondition,                12,  138, abstract)    \
    X(CKCombiner,                 12,  139, concrete)    \
    X(CKComparator,               12,  140, concrete)    \
    X(CKComparedData,             12,  141, concrete)    \
    X(CKTrigger,                  12,  142, concrete)    \
    X(CKDetectorBase,             12,  156, concrete)    \
    X(CKSectorDetector,           12,  157, concrete)    \
    X(CMultiGeometry,             12,  158, concrete)    \
    X(CKDetectorEvent,            12,  160, concrete)    \
    X(CKDetectedMovable,          12,  161, concrete)    \
    X(CKTriggerDomain,            12,  163, concrete)    \
    X(CKDetectorMusic,            12,  189, concrete)    \
    X(CKTriggerSynchro,           12,  347, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kScriptingClassTable, K_SCRIPTING_CLASS_IDS, K_NO_CLASSES);
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kHeroesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kCamerasClassTable));
