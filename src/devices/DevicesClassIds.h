#pragma once
// The class identities of the input, sound and video subsystem.
#include "graphics/GraphicsClassIds.h"

// clang-format off
#define K_DEVICES_CLASS_IDS(X) \
    K_DEVICES_INPUT_CLASS_IDS(X) \
    K_DEVICES_VIBRATION_CLASS_IDS(X)

// The input module's error class.
#define K_DEVICES_INPUT_CLASS_IDS(X) \
    X(CKILError, 14, 3, concrete)

// What game objects hand the input manager to make the pads rumble.
#define K_DEVICES_VIBRATION_CLASS_IDS(X) \
    X(CKVibrationData, 12, 51, concrete)

// Kept by the core, which creates the input and sound managers by identifier.
#define K_DEVICES_CLASS_IDS_FROM_BELOW(X) \
    X(CKSoundManager)                     \
    X(CKInput)
// clang-format on

K_DEFINE_CLASS_TABLE(kDevicesClassTable, K_DEVICES_CLASS_IDS, K_DEVICES_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kDevicesClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kDevicesClassTable, kGraphicsClassTable));
