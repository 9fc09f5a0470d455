#pragma once
// The class identities of the engine core, and those the core relies on for classes of
// higher subsystems: the managers the game loop creates by identifier, the game
// manager base the loader tests for, the bundle a group names. Those classes take their
// identity from here.
#include "core/objects/CKClassIdentity.h"

// clang-format off
#define K_CORE_CLASS_IDS(X)                                          \
    /* engine managers */                                            \
    X(CKServiceManager,    0,    1, concrete)                        \
    X(CKGraphic,           0,    2, concrete_for_higher)             \
    X(CKSoundManager,      0,    3, concrete_for_higher)             \
    X(CKInput,             0,    4, concrete_for_higher)             \
    /* services */                                                   \
    X(CKService,           1,    0, abstract)                        \
    /* hooks */                                                      \
    X(CKHookRoot,          2,    0, abstract)                        \
    /* groups */                                                     \
    X(CKGroup,             4,    0, abstract)                        \
    X(CKGroupRoot,         4,    1, concrete)                        \
    /* components */                                                 \
    X(CKComponent,         6,    0, abstract)                        \
    X(CKLocTextAccessor,   6,   57, concrete)                        \
    /* general objects */                                            \
    X(CKObject,           12,    0, abstract)                        \
    X(CKGameLoop,         12,    1, concrete)                        \
    X(CKBundle,           12,    3, concrete_for_higher)             \
    X(CKSector,           12,    4, concrete)                        \
    X(CKLevel,            12,    5, concrete)                        \
    X(CKSavingManager,    12,    6, concrete)                        \
    X(CKLoadingManager,   12,    7, concrete)                        \
    X(CKCoreManager,      12,    9, concrete)                        \
    X(CKSas,              12,   17, concrete)                        \
    X(CKGameManagerBase,  12,   47, abstract_for_higher)             \
    X(CLocManager,        12,   59, concrete)                        \
    X(CKMeshKluster,      12,   66, concrete)                        \
    X(CKBeaconKluster,    12,   73, concrete)                        \
    X(CKPlayerBase,       12,   96, abstract)                        \
    X(CKDefaultPlayer,    12,   97, concrete)                        \
    X(CKGameVideo,        12,  111, concrete)                        \
    X(CKGameLevelItem,    12,  116, abstract)                        \
    X(CKAccessor,         12,  119, abstract)                        \
    X(CKGameSpawnPoint,   12,  198, concrete)                        \
    X(CKGameState,        12,  203, concrete)                        \
    X(CKIdentifiedObject, 12,  204, abstract)                        \
    X(CKGameModule,       12,  205, concrete)                        \
    X(CKGameStructure,    12,  237, abstract)                        \
    X(CKGameSekens,       12,  321, concrete)                        \
    X(CKObjectManager,    12,  334, concrete)                        \
    X(CKGameLevel,        12,  353, concrete)                        \
    X(CKLocText,          12,  416, concrete)                        \
    X(CKTrcText,          12,  417, concrete)                        \
    X(CKStdText,          12,  418, concrete)                        \
    X(CKLocSpeaker,       12,  419, concrete)                        \
    X(CKText,             12,  448, abstract)                        \
    /* the message box the core asks the player through */           \
    X(CMessageBox2d,      13,   58, abstract)                        \
    /* error classes */                                              \
    X(CKCoreError,        14,    2, concrete)                        \
    /* abstract bases of category 62 */                              \
    X(GroupFamily,        62,    5, kind) /* what every group answers */ \
    X(CKEntity,           62,   11, abstract)                        \
    X(CKSystemManager,    62,   12, abstract)                        \
    X(CKManagedObject,    62,   15, abstract)                        \
    X(CKError,            62,   31, abstract)                        \
    X(CKReferenceResolver,62,   36, abstract)
// clang-format on

K_DEFINE_CLASS_TABLE(kCoreClassTable, K_CORE_CLASS_IDS, K_NO_CLASSES);
