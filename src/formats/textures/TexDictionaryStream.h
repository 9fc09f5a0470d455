#pragma once
// Texture dictionary chunks (0x16) and the native textures (0x15) they hold, in the layout
// of the Direct3D 9 device (platform 9).
#include <cstdint>

struct BinStream;
struct KitTexDictionary;
struct KitTexture;

constexpr uint32_t kNativeTexturePlatform = 9;

// Reads a dictionary chunk whose header the caller found. A dictionary stored for another
// device answers null with no code recorded; any other failure destroys every texture read
// so far and the dictionary.
KitTexDictionary* TexDictionaryStreamRead(BinStream* a_pStream);
// Reads one native texture chunk of a_ui32ChunkSize data bytes whose header the caller
// found (its extension chunk is the caller's). The texture has one reference.
bool NativeTextureStreamRead(BinStream* a_pStream, KitTexture** a_ppTexture, uint32_t a_ui32ChunkSize);
