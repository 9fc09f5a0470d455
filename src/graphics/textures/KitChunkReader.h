#pragma once
// The kit's binary stream over an engine stream, at the engine stream's position: an
// object reads its own fields from the engine stream, then hands this to a chunk reader.
// The two share one position. The kit's stream is the engine stream's registered kit
// stream when it has one, else reads straight through the engine stream; either way it
// never reads past the engine stream's end.
#include <cstdint>

struct BinStream;
class CKStream;

// Null when no stream can be made.
BinStream* OpenKitChunkReader(CKStream* a_pStream);
void CloseKitChunkReader(BinStream* a_pBinStream);

// Finds the next chunk of the type and checks that it lies inside the stream; its data
// starts at the answered position. False when none is found or it runs past the end.
bool FindWholeChunk(BinStream* a_pBinStream, uint32_t a_ui32Type, uint32_t* a_pui32Size, uint64_t* a_pui64DataStart);
// Moves to the end of a chunk found by FindWholeChunk, whatever its reader left unread.
void LeaveChunk(BinStream* a_pBinStream, uint64_t a_ui64DataStart, uint32_t a_ui32Size);
