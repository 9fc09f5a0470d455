#pragma once
// The class identities of the input, sound and video subsystem.
#include "graphics/GraphicsClassIds.h"

// clang-format off
// The input-block graph: nodes, anchors, logical blocks, the timed blocks and their service.
#define K_DEVICES_INPUT_BLOCK_CLASS_IDS(X)                                  \
    X(CKInputBlockAction,             12,  386, abstract)                   \
    X(CKInputNode,                    12,  387, abstract)                   \
    X(CKInputAnchorBase,              12,  388, abstract)                   \
    X(CKInputAnchor,                  12,  389, concrete)                   \
    X(CKOutputAnchor,                 12,  390, concrete)                   \
    X(CKInputBlockPosition,           12,  392, abstract)                   \
    X(CKInputBlockSequential,         12,  393, concrete)                   \
    X(CKInputBlock,                   12,  394, abstract)                   \
    X(CKLogicalBlock,                 12,  400, abstract)                   \
    X(CKLogicalBlockXor,              12,  401, concrete)                   \
    X(CKLogicalBlockOr,               12,  402, concrete)                   \
    X(CKLogicalBlockNor,              12,  403, concrete)                   \
    X(CKLogicalBlockNand,             12,  404, concrete)                   \
    X(CKLogicalBlockAnd,              12,  405, concrete)                   \
    X(WIN32_CKInputBlockPosition,     12,  411, concrete)                   \
    X(PS2_CKInputBlockPosition,       12,  414, concrete)                   \
    X(REV_CKInputBlockPosition,       12,  456, concrete)                   \
    X(CKInputBlockSingleAction,       12,  492, concrete)                   \
    X(CKInputBlockStickCircleAction,  12,  494, concrete)                   \
    X(CKInputBlockDoubleAction,       12,  505, concrete)                   \
    X(CKSrvInput,                      1,   27, concrete)

#define K_DEVICES_CLASS_IDS(X) \
    K_DEVICES_INPUT_CLASS_IDS(X) \
    K_DEVICES_INPUT_BLOCK_CLASS_IDS(X) \
    K_DEVICES_VIBRATION_CLASS_IDS(X) \
    K_DEVICES_VIDEO_CLASS_IDS(X) \
    K_DEVICES_SOUND_CLASS_IDS(X)

// Sounds, waves, their dictionaries, the output's environment effects, streamed audio and
// the music lists with their service.
#define K_DEVICES_SOUND_CLASS_IDS(X)                                        \
    X(CKSoundOutputEffect,             0,    5, concrete)                   \
    X(CKSoundDictionary,               9,    3, concrete)                   \
    X(CKSoundDictionaryID,             9,    4, concrete)                   \
    X(CKSound,                        12,  171, concrete)                   \
    X(CKWave,                         12,  323, concrete)                   \
    X(CKSrvMusic,                      1,   20, concrete)                   \
    X(CKMusicPlayList,                12,  187, concrete)                   \
    X(CKStreamObject,                 12,  361, concrete)                   \
    X(CKStreamWave,                   12,  362, concrete)

// The input module's error class.
#define K_DEVICES_INPUT_CLASS_IDS(X) \
    X(CKILError, 14, 3, concrete)

// What game objects hand the input manager to make the pads rumble.
#define K_DEVICES_VIBRATION_CLASS_IDS(X) \
    X(CKVibrationData, 12, 51, concrete)

// Videos: the abstract video, the one the game file makes, and the segments of one video.
#define K_DEVICES_VIDEO_CLASS_IDS(X)                                        \
    X(CKVideo,                        13,   40, abstract)                   \
    X(WIN32_CKVideo,                  13,   41, concrete)                   \
    X(CKVideoSegment,                 13,   54, concrete)

// Kept by the core, which creates the input and sound managers by identifier, and by the
// renderer, which creates the video manager.
#define K_DEVICES_CLASS_IDS_FROM_BELOW(X) \
    X(CKSoundManager)                     \
    X(CKInput)                            \
    X(CVideoManager)
// clang-format on

K_DEFINE_CLASS_TABLE(kDevicesClassTable, K_DEVICES_CLASS_IDS, K_DEVICES_CLASS_IDS_FROM_BELOW);
static_assert(class_ids::SharesOnlyTakenIdentities(kDevicesClassTable, kCoreClassTable));
static_assert(class_ids::SharesOnlyTakenIdentities(kDevicesClassTable, kGraphicsClassTable));
