/*
 * Manages the effect records that materials carry as plugin data, and the one-byte flag that marks
 * an atomic as using them. The effect type decides which kinds the two slots hold, so it has to be
 * set first; callers then look a slot up by kind and fill it. Slots hold counted texture
 * references and own their transform matrices, but only borrow frames.
 */
#include "platform/kit/scene/KitMatFx.h"

#include <new>

#include "platform/kit/KitPluginData.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

void DestroyEffects(void* a_pData) { KitMatFxDestroy(static_cast<KitMatFx*>(a_pData)); }
void DestroyAtomicFlag(void* a_pData) { delete static_cast<uint8_t*>(a_pData); }

// Releases the data of every kind whatever the old one was, since a slot keeps them side by side.
// The kind is written after the reset, which would otherwise wipe it.
void ClearSlot(KitMatFxSlot* a_pSlot, int32_t a_i32Kind) {
    KitTextureDestroy(a_pSlot->m_Bump.m_pBumpedTexture);
    KitTextureDestroy(a_pSlot->m_Bump.m_pBumpTexture);
    KitTextureDestroy(a_pSlot->m_Env.m_pTexture);
    KitTextureDestroy(a_pSlot->m_Dual.m_pTexture);
    delete a_pSlot->m_Transform.m_pBase;
    delete a_pSlot->m_Transform.m_pDual;
    *a_pSlot = KitMatFxSlot{};
    a_pSlot->m_i32Kind = a_i32Kind;
    if (a_i32Kind == KIT_MATFX_SLOT_DUAL) {
        a_pSlot->m_Dual.m_i32SrcBlend = kKitMatFxDualSrcBlend;
        a_pSlot->m_Dual.m_i32DstBlend = kKitMatFxDualDstBlend;
    }
}

}  // namespace

KitMatFx* KitMatFxCreate() { return new (std::nothrow) KitMatFx; }

void KitMatFxDestroy(KitMatFx* a_pEffects) {
    if (!a_pEffects) return;
    for (KitMatFxSlot& slot : a_pEffects->m_aSlots) ClearSlot(&slot, KIT_MATFX_SLOT_NONE);
    delete a_pEffects;
}

bool KitMatFxTypeSlots(int32_t a_i32Type, int32_t a_ai32Kinds[2]) {
    static const int32_t kSlots[KIT_MATFX_TYPE_COUNT][2] = {
        {KIT_MATFX_SLOT_NONE, KIT_MATFX_SLOT_NONE},         {KIT_MATFX_SLOT_BUMP, KIT_MATFX_SLOT_NONE},
        {KIT_MATFX_SLOT_ENV, KIT_MATFX_SLOT_NONE},          {KIT_MATFX_SLOT_BUMP, KIT_MATFX_SLOT_ENV},
        {KIT_MATFX_SLOT_DUAL, KIT_MATFX_SLOT_NONE},         {KIT_MATFX_SLOT_UV_TRANSFORM, KIT_MATFX_SLOT_NONE},
        {KIT_MATFX_SLOT_UV_TRANSFORM, KIT_MATFX_SLOT_DUAL},
    };
    if (a_i32Type < 0 || a_i32Type >= KIT_MATFX_TYPE_COUNT) return false;
    a_ai32Kinds[0] = kSlots[a_i32Type][0];
    a_ai32Kinds[1] = kSlots[a_i32Type][1];
    return true;
}

bool KitMatFxSetType(KitMatFx* a_pEffects, int32_t a_i32Type) {
    int32_t ai32Kinds[2];
    if (!KitMatFxTypeSlots(a_i32Type, ai32Kinds)) return false;
    // Slots are compared by position. Going from bump to bump plus environment keeps slot 0, but
    // going from dual to dual with transform moves the dual kind from slot 0 to slot 1, so both
    // are cleared and the dual texture is given back.
    for (int s = 0; s < 2; ++s)
        if (a_pEffects->m_aSlots[s].m_i32Kind != ai32Kinds[s]) ClearSlot(&a_pEffects->m_aSlots[s], ai32Kinds[s]);
    a_pEffects->m_i32Type = a_i32Type;
    return true;
}

KitMatFxSlot* KitMatFxFindSlot(KitMatFx* a_pEffects, int32_t a_i32Kind) {
    for (KitMatFxSlot& slot : a_pEffects->m_aSlots)
        if (slot.m_i32Kind == a_i32Kind) return &slot;
    return nullptr;
}

void KitMatFxReplaceTexture(KitTexture** a_ppHeld, KitTexture* a_pTexture) {
    // Taking the new reference first keeps the texture alive when it is the one already held.
    if (a_pTexture) KitTextureAddRef(a_pTexture);
    KitTextureDestroy(*a_ppHeld);
    *a_ppHeld = a_pTexture;
}

void KitMatFxSetBumpTexture(KitMatFx* a_pEffects, const KitMaterial* a_pMaterial, KitTexture* a_pBump) {
    KitMatFxSlot* pSlot = KitMatFxFindSlot(a_pEffects, KIT_MATFX_SLOT_BUMP);
    if (!pSlot) return;
    KitMatFxBump& bump = pSlot->m_Bump;
    KitMatFxReplaceTexture(&bump.m_pBumpTexture, a_pBump);
    // The material's texture is taken as it is now; a later KitMaterialSetTexture does not change
    // the slot. Without a bump map both textures are dropped.
    KitMatFxReplaceTexture(&bump.m_pBumpedTexture, a_pBump ? a_pMaterial->m_pTexture : nullptr);
    const KitRaster* pRaster = bump.m_pBumpedTexture ? bump.m_pBumpedTexture->m_pRaster : nullptr;
    // A width of 256 gives 0.00390625; a missing raster or a zero width gives 0 instead of a
    // division by zero.
    bump.m_fInvBumpWidth = pRaster && pRaster->m_ui32Width ? 1.0f / float(pRaster->m_ui32Width) : 0.0f;
}

KitMatFx* KitMaterialGetMatFx(const KitMaterial* a_pMaterial) {
    return static_cast<KitMatFx*>(a_pMaterial->m_Plugins.Get(KIT_PLUGIN_MATFX));
}

bool KitMaterialSetMatFx(KitMaterial* a_pMaterial, KitMatFx* a_pEffects) {
    if (a_pMaterial->m_Plugins.Set(KIT_PLUGIN_MATFX, a_pEffects, DestroyEffects)) return true;
    KitMatFxDestroy(a_pEffects);
    return false;
}

bool KitAtomicMatFxEnabled(const KitAtomic* a_pAtomic) { return a_pAtomic->m_Plugins.Get(KIT_PLUGIN_MATFX) != nullptr; }

bool KitAtomicEnableMatFx(KitAtomic* a_pAtomic) {
    if (KitAtomicMatFxEnabled(a_pAtomic)) return true;
    uint8_t* pFlag = new (std::nothrow) uint8_t(1);
    if (!pFlag) return false;
    if (!a_pAtomic->m_Plugins.Set(KIT_PLUGIN_MATFX, pFlag, DestroyAtomicFlag)) {
        DestroyAtomicFlag(pFlag);
        return false;
    }
    // The pipeline changes only once the flag is stored, so a failure leaves these fields as they
    // were.
    a_pAtomic->m_ui32PipelineId = KIT_PLUGIN_MATFX;
    a_pAtomic->m_ui32PipelineData = 0;
    return true;
}
