#pragma once
// Texture chunks (0x6): a reference to a texture by name, resolved against the loaded
// texture dictionaries; the chunk never makes pixels.
#include <cstdint>

struct BinStream;
struct KitTexture;

// Reads a texture chunk whose header the caller found. A name that no loaded dictionary
// holds answers null with code 22 and leaves the chunk consumed; the caller owns the
// reference the lookup added (KitTextureDestroy gives it back).
KitTexture* TextureStreamRead(BinStream* a_pStream);
KitTexture* TextureStreamWrite(KitTexture* a_pTexture, BinStream* a_pStream);
// The chunk's data size (its header excluded).
uint32_t TextureStreamSize(const KitTexture* a_pTexture);
// The chunk's struct word: the filtering and addressing word, and bit 16 when the raster
// exists and makes no mipmaps itself.
uint32_t TextureStreamWord(const KitTexture* a_pTexture);
