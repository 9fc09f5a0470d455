#pragma once
// A texture of the kit: a raster with a name, a mask name, its filtering and addressing
// word and a reference count. A dictionary holds the reference it was created with; every
// name lookup that finds it adds one, which KitTextureDestroy gives back.
#include <cstdint>

#include "platform/kit/KitPluginData.h"

struct KitRaster;
struct KitTexDictionary;

constexpr uint32_t kKitTextureNameSize = 32;  // terminator included

// Filtering and addressing word: filter mode in bits 0 to 7, addressing in U in bits 8 to
// 11, in V in bits 12 to 15.
enum EKitTextureFilter : uint32_t {
    KIT_FILTER_NEAREST = 1,
    KIT_FILTER_LINEAR = 2,
    KIT_FILTER_MIP_NEAREST = 3,
    KIT_FILTER_MIP_LINEAR = 4,
    KIT_FILTER_LINEAR_MIP_NEAREST = 5,
    KIT_FILTER_LINEAR_MIP_LINEAR = 6,
};
inline bool KitFilterUsesMipmaps(uint32_t a_ui32Filter) { return a_ui32Filter >= 3 && a_ui32Filter <= 6; }

struct KitTexture {
    KitRaster* m_pRaster = nullptr;
    KitTexDictionary* m_pDictionary = nullptr;
    KitTexture* m_pNext = nullptr;  // the dictionary's list, most recently added first
    KitTexture* m_pPrev = nullptr;
    char m_szName[kKitTextureNameSize] = {};
    char m_szMask[kKitTextureNameSize] = {};
    uint32_t m_ui32FilterAddressing = 0;  // low 16 bits used
    int32_t m_i32RefCount = 1;
    KitPluginData m_Plugins;
};

// Takes the raster (may be null); the texture starts with one reference.
KitTexture* KitTextureCreate(KitRaster* a_pRaster);
// Gives back one reference; the last one takes the texture out of its dictionary and
// destroys it with its raster and plugin data.
void KitTextureDestroy(KitTexture* a_pTexture);
void KitTextureAddRef(KitTexture* a_pTexture);
int32_t KitTextureRefCount(const KitTexture* a_pTexture);
// Names longer than 31 bytes are cut.
void KitTextureSetName(KitTexture* a_pTexture, const char* a_szName);
void KitTextureSetMaskName(KitTexture* a_pTexture, const char* a_szMask);
// Replaces the raster (destroying the old one).
void KitTextureSetRaster(KitTexture* a_pTexture, KitRaster* a_pRaster);

// Byte by byte with a to z folded to upper case; both must end together.
bool KitTextureNameEqual(const char* a_szA, const char* a_szB);

// The kit's two texture settings that the texture reader sets around a lookup (they
// decide the mipmaps of a texture a lookup would create). Kept per thread.
struct KitTextureSettings {
    bool m_bMipmapping = false;
    bool m_bAutoMipmapping = false;
};
KitTextureSettings KitTextureGetSettings();
void KitTextureSetSettings(const KitTextureSettings& a_Settings);
