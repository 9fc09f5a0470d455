#pragma once
// Animation chunks (0x1B): key frames of scheme 1 (standard) or 2 (compressed).
#include <cstdint>

struct BinStream;
struct KitAnimation;

constexpr uint32_t kKitAnimationVersion = 0x100;
// The animation toolkit's module in the last-error record, and its code for a key-frame
// scheme that is not registered.
constexpr uint32_t kKitModuleAnimation = 0x40;
constexpr uint32_t kKitAnimErrBadScheme = 2;

// Reads the data of an animation chunk whose header the caller found. A version other
// than 0x100 answers null with no code recorded.
KitAnimation* AnimationStreamRead(BinStream* a_pStream);
