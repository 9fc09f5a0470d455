/*
 * Lists the camera classes once, as an X-macro, and expands that list into kCamerasClassTable.
 * Each row gives a class, its two identity numbers and whether it is concrete. The second number
 * alone does not tell classes apart: CKCameraSpyTrack and CKCameraSector both use 8, under 7 and
 * 12. The table is then compared with the tables of six other libraries, all of which arrive
 * through the single heroes include.
 */
#pragma once
// The class identities of the cameras: the camera base and its tracks, their fog data, the
// camera sectors, beacons and quake launchers, and the camera service.
#include "heroes/HeroesClassIds.h"

// clang-format off
#define K_CAMERAS_CLASS_IDS(X)                              \
    X(CKSrvCamera,                 1,    3, concrete)       \
    X(CKCameraBeacon,              2,   22, concrete)       \
    X(CKHkLaunchQuakeCamera,       2,  136, concrete)       \
    X(CKQuakeCameraLauncher,       6,   42, concrete)       \
    X(CKCamera,                    7,    1, concrete)       \
    X(CKCameraRigidTrack,          7,    2, concrete)       \
    X(CKCameraPathTrack,           7,    4, concrete)       \
    X(CKCameraFixTrack,            7,    6, concrete)       \
    X(CKCameraAxisTrack,           7,    7, concrete)       \
    X(CKCameraSpyTrack,            7,    8, concrete)       \
    X(CKCameraPassivePathTrack,    7,   10, concrete)       \
    X(CKCameraBalistTrack,         7,   11, concrete)       \
    X(CKCameraClassicTrack2,       7,   12, concrete)       \
    X(CKCameraBase,                7,   13, abstract)       \
    X(CKCameraFirstPersonTrack,    7,   15, concrete)       \
    X(CKCameraSector,             12,    8, concrete)       \
    X(CKCameraFogDatas,           12,  233, concrete)
// clang-format on

K_DEFINE_CLASS_TABLE(kCamerasClassTable, K_CAMERAS_CLASS_IDS, K_NO_CLASSES);
// Evaluated by the compiler, so a row that breaks the rule stops the build instead of showing up
// when a level loads.
static_assert(class_ids::SharesOnlyTakenIdentities(kCamerasClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCamerasClassTable, kGraphicsClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCamerasClassTable, kDevicesClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCamerasClassTable, kGameplayClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCamerasClassTable, kCollisionClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kCamerasClassTable, kHeroesClassTable));
