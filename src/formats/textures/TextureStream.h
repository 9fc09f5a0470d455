#pragma once
// Texture chunks (0x6): a reference to a texture by name, resolved against the loaded
// texture dictionaries; the chunk never makes pixels.
#include <cstdint>

struct BinStream;
struct KitTexture;

// Reads a texture chunk whose header the caller found. A name that no loaded dictionary
// holds answers null with code 22 and leaves the chunk consumed; the caller owns the
// reference the lookup added (KitTextureDestroy gives it back). With a_szNameOut the
// stored name is also given (cut to a_ui32NameSize), found or not.
KitTexture* TextureStreamRead(BinStream* a_pStream, char* a_szNameOut = nullptr, uint32_t a_ui32NameSize = 0);
KitTexture* TextureStreamWrite(KitTexture* a_pTexture, BinStream* a_pStream);
// The chunk's data size (its header excluded).
uint32_t TextureStreamSize(const KitTexture* a_pTexture);
// The chunk's struct word: the filtering and addressing word, and bit 16 when the raster
// exists and makes no mipmaps itself.
uint32_t TextureStreamWord(const KitTexture* a_pTexture);
