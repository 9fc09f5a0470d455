/*
 * Lists the scripting classes once, as rows of a macro that takes another macro X, and has
 * K_DEFINE_CLASS_TABLE build kScriptingClassTable from them. Each row gives a name, two numbers
 * and whether the class is concrete or abstract. The second number repeats under different first
 * numbers, as 4 does under 1 and 8, so only the pair tells rows apart; the rows are sorted by that
 * pair. Every row but the last must end in a backslash, and a line comment among them would
 * swallow the rows after it. The table is then checked against those of the other areas at compile
 * time.
 */
#pragma once
// The class identities of the level scripts: conditions, triggers and their domains, the
// detectors, counters, sequences and choreographies, the cinematic scenes with their nodes
// and blocs, and the services that run them.
#include "cameras/CamerasClassIds.h"

// clang-format off
#define K_SCRIPTING_CLASS_IDS(X)                          \
    X(CKSrvCinematic,                  1,    4, concrete) \
    X(CKSrvSekensor,                   1,   10, concrete) \
    X(CKSrvCounter,                    1,   17, concrete) \
    X(CKSrvTrigger,                    1,   18, concrete) \
    X(CKSrvDetect,                     1,   19, concrete) \
    X(CKSekensLauncherCpnt,            6,   53, concrete) \
    X(CKLogicalAnd,                    8,    1, concrete) \
    X(CKLogicalOr,                     8,    2, concrete) \
    X(CKPlayAnimCinematicBloc,         8,    3, concrete) \
    X(CKPathFindingCinematicBloc,      8,    4, concrete) \
    X(CKFlaggedPathCinematicBloc,      8,    5, concrete) \
    X(CKGroupBlocCinematicBloc,        8,    7, concrete) \
    X(CKAttachObjectsCinematicBloc,    8,    9, concrete) \
    X(CKParticleCinematicBloc,         8,   12, concrete) \
    X(CKStartDoor,                     8,   17, concrete) \
    X(CKSekensorCinematicBloc,         8,   20, concrete) \
    X(CKDisplayPictureCinematicBloc,   8,   22, concrete) \
    X(CKManageCameraCinematicBloc,     8,   23, concrete) \
    X(CKStartEventCinematicBloc,       8,   25, concrete) \
    X(CKLightningCinematicBloc,        8,   27, concrete) \
    X(CKPlaySoundCinematicBloc,        8,   28, concrete) \
    X(CKPauseCinematicBloc,            8,   29, concrete) \
    X(CKTeleportCinematicBloc,         8,   30, concrete) \
    X(CKEndDoor,                       8,   31, concrete) \
    X(CKCinematicNode,                 8,   32, abstract) \
    X(CKPlayVideoCinematicBloc,        8,   34, concrete) \
    X(CKFlashUICinematicBloc,          8,   35, concrete) \
    X(CKLockUnlockCinematicBloc,       8,   36, concrete) \
    X(CKChoreoKey,                    12,   15, concrete) \
    X(CKChoreography,                 12,   27, concrete) \
    X(CKCinematicBloc,                12,   33, abstract) \
    X(CKCinematicDoor,                12,   34, abstract) \
    X(CKCinematicScene,               12,   37, concrete) \
    X(CKCinematicSceneData,           12,   42, concrete) \
    X(CKSekens,                       12,   61, concrete) \
    X(CKCounter,                      12,  134, abstract) \
    X(CKTimeCounter,                  12,  135, concrete) \
    X(CKIntegerCounter,               12,  136, concrete) \
    X(CKCondition,                    12,  138, abstract) \
    X(CKCombiner,                     12,  139, concrete) \
    X(CKComparator,                   12,  140, concrete) \
    X(CKComparedData,                 12,  141, concrete) \
    X(CKTrigger,                      12,  142, concrete) \
    X(CKDetectorBase,                 12,  156, concrete) \
    X(CKSectorDetector,               12,  157, concrete) \
    X(CMultiGeometry,                 12,  158, concrete) \
    X(CKDetectorEvent,                12,  160, concrete) \
    X(CKDetectedMovable,              12,  161, concrete) \
    X(CKTriggerDomain,                12,  163, concrete) \
    X(CKDetectorMusic,                12,  189, concrete) \
    X(CKTriggerSynchro,               12,  347, concrete) \
    X(CKSekensItem,                   12,  406, abstract) \
    X(CKSekensBlock,                  12,  407, concrete) \
    X(CKSekensMarker,                 12,  408, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kScriptingClassTable, K_SCRIPTING_CLASS_IDS, K_NO_CLASSES);
// These checks run in the compiler, so a clash in the numbers stops the build of whatever includes
// this header and never reaches a running game. They need both tables to be constant expressions.
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kGraphicsClassTable));
// One assertion per table, with no message text: the failing condition names the table that the
// new or changed row collides with.
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kHeroesClassTable));
// The seven tables compared here all arrive through the cameras header, the sole include above. A
// table defined in a header that is not reached that way has to be included before it can be
// checked here.
static_assert(class_ids::SharesOnlyTakenIdentities(kScriptingClassTable, kCamerasClassTable));
