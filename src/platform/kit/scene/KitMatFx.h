#pragma once
// Material effects of the kit (plugin 0x120): per material an effect type that fills two
// slots (bump map, environment map, dual texture, texture-coordinate transform), and per
// atomic a flag that switches it to the material-effects pipeline.
#include <cstdint>

#include "platform/kit/KitMatrix.h"

struct KitAtomic;
struct KitFrame;
struct KitMaterial;
struct KitTexture;

enum EKitMatFxType : int32_t {
    KIT_MATFX_NONE = 0,
    KIT_MATFX_BUMP = 1,
    KIT_MATFX_ENV = 2,
    KIT_MATFX_BUMP_ENV = 3,
    KIT_MATFX_DUAL = 4,
    KIT_MATFX_UV_TRANSFORM = 5,
    KIT_MATFX_DUAL_UV_TRANSFORM = 6,
    KIT_MATFX_TYPE_COUNT = 7,
};

// Slot kinds share the numbers of the single effects.
enum EKitMatFxSlotKind : int32_t {
    KIT_MATFX_SLOT_NONE = 0,
    KIT_MATFX_SLOT_BUMP = 1,
    KIT_MATFX_SLOT_ENV = 2,
    KIT_MATFX_SLOT_DUAL = 4,
    KIT_MATFX_SLOT_UV_TRANSFORM = 5,
};

// The blend modes a dual slot starts with.
constexpr int32_t kKitMatFxDualSrcBlend = 5;
constexpr int32_t kKitMatFxDualDstBlend = 6;

struct KitMatFxBump {
    KitFrame* m_pFrame = nullptr;  // not owned
    KitTexture* m_pBumpedTexture = nullptr;
    KitTexture* m_pBumpTexture = nullptr;
    float m_fCoefficient = 0.0f;
    float m_fInvBumpWidth = 0.0f;  // 1 / the bumped texture's raster width
};

struct KitMatFxEnv {
    KitFrame* m_pFrame = nullptr;  // not owned
    KitTexture* m_pTexture = nullptr;
    float m_fCoefficient = 0.0f;
    bool m_bFrameBufferAlpha = false;
};

struct KitMatFxDual {
    KitTexture* m_pTexture = nullptr;
    int32_t m_i32SrcBlend = 0;
    int32_t m_i32DstBlend = 0;
};

// Made at run time, never stored.
struct KitMatFxTransform {
    KitMatrix* m_pBase = nullptr;
    KitMatrix* m_pDual = nullptr;
};

struct KitMatFxSlot {
    int32_t m_i32Kind = KIT_MATFX_SLOT_NONE;
    KitMatFxBump m_Bump;
    KitMatFxEnv m_Env;
    KitMatFxDual m_Dual;
    KitMatFxTransform m_Transform;
};

struct KitMatFx {
    int32_t m_i32Type = KIT_MATFX_NONE;
    KitMatFxSlot m_aSlots[2];
};

KitMatFx* KitMatFxCreate();
// Gives back the slots' textures.
void KitMatFxDestroy(KitMatFx* a_pEffects);
// The two slot kinds an effect type fills; false for a type outside 0 to 6.
bool KitMatFxTypeSlots(int32_t a_i32Type, int32_t a_ai32Kinds[2]);
// Sets the type: a slot whose kind changes loses its data; a new dual slot starts with
// the blend modes 5 and 6. False for an unknown type.
bool KitMatFxSetType(KitMatFx* a_pEffects, int32_t a_i32Type);
// The first slot of that kind, or null.
KitMatFxSlot* KitMatFxFindSlot(KitMatFx* a_pEffects, int32_t a_i32Kind);
// The bump slot takes a bump map alone: the bumped texture is derived from the material's
// own texture (a reference to it here; the device combines the two). Both take a reference.
void KitMatFxSetBumpTexture(KitMatFx* a_pEffects, const KitMaterial* a_pMaterial, KitTexture* a_pBump);
// Replaces a texture reference held in a slot, taking one on the new texture.
void KitMatFxReplaceTexture(KitTexture** a_ppHeld, KitTexture* a_pTexture);

KitMatFx* KitMaterialGetMatFx(const KitMaterial* a_pMaterial);
// The material takes the record (destroying the one it had); false when it has no plugin
// slot left (the record is destroyed).
bool KitMaterialSetMatFx(KitMaterial* a_pMaterial, KitMatFx* a_pEffects);

// The atomic's material effects: enabling switches it to the material-effects pipeline.
bool KitAtomicMatFxEnabled(const KitAtomic* a_pAtomic);
bool KitAtomicEnableMatFx(KitAtomic* a_pAtomic);
