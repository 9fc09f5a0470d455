#pragma once
// The animation hierarchy plugin (0x11E) in a frame's extension: the frame's node
// identifier and, on the root frame of a skeleton, the hierarchy's nodes.
#include <cstdint>

struct BinStream;

constexpr int32_t kKitHAnimVersion = 0x100;

// The plugin routines, given (stream, chunk size, frame) by the extension chunk readers.
// The nodes must be a depth-first tree by their push and pop flags, with distinct
// identifiers and indices within the node count.
bool HAnimFrameStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pFrame);
int32_t HAnimFrameStreamSize(const void* a_pFrame);
bool HAnimFrameStreamWrite(BinStream* a_pStream, uint32_t a_ui32Size, const void* a_pFrame);
void KitAttachHAnimPlugin();
