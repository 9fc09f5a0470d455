/*
 * Manages the life of a reference-counted texture that owns its raster, along with its names and
 * the per-thread reader settings. Counts change only under the dictionary lock, while names and
 * rasters are set without it, so the caller must keep other threads away from a texture being
 * changed.
 */
#include "platform/kit/textures/KitTexture.h"

#include <cstring>
#include <new>

#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/KitLiveObjects.h"
#include "platform/kit/textures/KitTexDictionary.h"

namespace {

thread_local KitTextureSettings t_Settings;

void CopyName(char* a_szOut, const char* a_szIn) {
    // Clearing all bytes and copying at most 31 keeps the last one zero, so a cut name is still
    // terminated. A null name becomes an empty one.
    std::memset(a_szOut, 0, kKitTextureNameSize);
    if (a_szIn) std::strncpy(a_szOut, a_szIn, kKitTextureNameSize - 1);
}

}  // namespace

KitTexture* KitTextureCreate(KitRaster* a_pRaster) {
    KitTexture* pTexture = new (std::nothrow) KitTexture;
    // On failure the raster is not taken over and stays with the caller.
    if (!pTexture) return nullptr;
    KitLiveObjectMade(EKitLiveKind::Texture);
    pTexture->m_pRaster = a_pRaster;
    return pTexture;
}

void KitTextureDestroy(KitTexture* a_pTexture) {
    if (!a_pTexture) return;
    KitTexLock();
    bool bLast = --a_pTexture->m_i32RefCount <= 0;
    // Done under the same lock as the count, so no lookup can find a texture whose count has
    // already reached zero.
    if (bLast) KitTexDictionaryRemoveTexture(a_pTexture);
    KitTexUnlock();
    if (!bLast) return;
    a_pTexture->m_Plugins.DestroyAll();
    KitRasterDestroy(a_pTexture->m_pRaster);
    delete a_pTexture;
    KitLiveObjectFreed(EKitLiveKind::Texture);
}

void KitTextureAddRef(KitTexture* a_pTexture) {
    KitTexLock();
    ++a_pTexture->m_i32RefCount;
    KitTexUnlock();
}

int32_t KitTextureRefCount(const KitTexture* a_pTexture) {
    KitTexLock();
    int32_t i32Count = a_pTexture->m_i32RefCount;
    KitTexUnlock();
    return i32Count;
}

void KitTextureSetName(KitTexture* a_pTexture, const char* a_szName) { CopyName(a_pTexture->m_szName, a_szName); }

void KitTextureSetMaskName(KitTexture* a_pTexture, const char* a_szMask) { CopyName(a_pTexture->m_szMask, a_szMask); }

void KitTextureSetRaster(KitTexture* a_pTexture, KitRaster* a_pRaster) {
    // Setting the same raster again must not destroy it, since the texture goes on using it.
    if (a_pTexture->m_pRaster != a_pRaster) KitRasterDestroy(a_pTexture->m_pRaster);
    a_pTexture->m_pRaster = a_pRaster;
}

bool KitTextureNameEqual(const char* a_szA, const char* a_szB) {
    for (;; ++a_szA, ++a_szB) {
        char a = *a_szA, b = *a_szB;
        if (a >= 'a' && a <= 'z') a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z') b = char(b - 'a' + 'A');
        if (a != b) return false;
        if (!a) return true;
    }
}

KitTextureSettings KitTextureGetSettings() { return t_Settings; }

void KitTextureSetSettings(const KitTextureSettings& a_Settings) { t_Settings = a_Settings; }
