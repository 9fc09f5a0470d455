/*
 * Reads, measures and writes the material-effects plugin data of materials and atomics. A
 * material's data is an effect type and two slots; each slot is read into a temporary SlotFields
 * and then stored in the slot of that kind in a new record, which goes to the material once both
 * are read. The size functions mirror the write functions field by field, so a change to one must
 * be made in the other and in the reader.
 */
#include "formats/scene/MatFxStream.h"

#include <initializer_list>

#include "formats/KitChildChunk.h"
#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "formats/textures/TextureStream.h"
#include "platform/kit/scene/KitMatFx.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

// A slot's fields as the chunk holds them, before they go to the slot of their kind.
struct SlotFields {
    int32_t m_i32Kind = KIT_MATFX_SLOT_NONE;
    float m_fCoefficient = 0.0f;
    int32_t m_ai32Words[2] = {0, 0};  // environment: the alpha flag; dual: the blend modes
    KitTexture* m_apTextures[2] = {nullptr, nullptr};

    // Gives up this holder's textures on success and failure alike. Storing must therefore leave
    // the slot with a hold of its own, or the slot would point at a texture released here.
    ~SlotFields() {
        KitTextureDestroy(m_apTextures[0]);
        KitTextureDestroy(m_apTextures[1]);
    }
};

// After a has-flag of 1 the texture chunk must follow; a texture no loaded dictionary
// holds leaves *a_ppTexture null and the read goes on.
bool ReadTexture(BinStream* a_pStream, KitTexture** a_ppTexture) {
    // A flag other than 1, such as 0 or 2, counts as no texture, and no chunk is looked for.
    int32_t i32Has = 0;
    if (!kitfields::I32(a_pStream, &i32Has, KIT_PLUGIN_MATFX, "texture flag")) return false;
    if (i32Has != 1) return true;
    if (BinStreamRemaining(a_pStream) < kChunkHeaderSize) {
        BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, KIT_PLUGIN_MATFX, "no texture chunk after its flag");
        return false;
    }
    KitChildChunk chunk(a_pStream, CHUNK_TEXTURE);
    if (!chunk.Found()) return false;
    // Makes the code tested below come from TextureStreamRead and not from an earlier miss that
    // was already accepted.
    KitErrorClear();
    KitTexture* pTexture = TextureStreamRead(a_pStream);
    uint32_t ui32Code = KitLastErrorCode();
    if (!pTexture && ui32Code != KIT_ERR_NO_TEXTURE && ui32Code != KIT_ERR_NONE) return false;
    *a_ppTexture = pTexture;
    // The texture is in the caller's fields by now, so if Finish fails, ~SlotFields still releases
    // it.
    return chunk.Finish();
}

// The kind word decides which fields follow, in the order WriteSlot writes them. Each && chain
// stops at the first failed read; textures read before it stay in a_pFields for its destructor.
bool ReadSlotFields(BinStream* a_pStream, SlotFields* a_pFields) {
    BinStream* s = a_pStream;
    if (!kitfields::I32(s, &a_pFields->m_i32Kind, KIT_PLUGIN_MATFX, "slot kind")) return false;
    switch (a_pFields->m_i32Kind) {
        case KIT_MATFX_SLOT_NONE:
        case KIT_MATFX_SLOT_UV_TRANSFORM: return true;
        case KIT_MATFX_SLOT_BUMP:
            return kitfields::F32(s, &a_pFields->m_fCoefficient, KIT_PLUGIN_MATFX, "bump coefficient") &&
                   ReadTexture(s, &a_pFields->m_apTextures[0]) && ReadTexture(s, &a_pFields->m_apTextures[1]);
        case KIT_MATFX_SLOT_ENV:
            return kitfields::F32(s, &a_pFields->m_fCoefficient, KIT_PLUGIN_MATFX, "environment coefficient") &&
                   kitfields::I32(s, &a_pFields->m_ai32Words[0], KIT_PLUGIN_MATFX, "frame-buffer alpha flag") &&
                   ReadTexture(s, &a_pFields->m_apTextures[0]);
        case KIT_MATFX_SLOT_DUAL:
            return kitfields::I32(s, &a_pFields->m_ai32Words[0], KIT_PLUGIN_MATFX, "source blend mode") &&
                   kitfields::I32(s, &a_pFields->m_ai32Words[1], KIT_PLUGIN_MATFX, "destination blend mode") &&
                   ReadTexture(s, &a_pFields->m_apTextures[0]);
        // The length of an unknown kind's fields cannot be told, so what follows could not be
        // found; the read fails instead of skipping.
        default:
            BinStreamFail(s, KIT_ERR_BAD_DATA, KIT_PLUGIN_MATFX, "unknown slot kind %d", a_pFields->m_i32Kind);
            return false;
    }
}

// Fields whose kind no slot of the effect type has find no place and are dropped.
void StoreSlotFields(KitMatFx* a_pEffects, const KitMaterial* a_pMaterial, SlotFields* a_pFields) {
    KitMatFxSlot* pSlot = KitMatFxFindSlot(a_pEffects, a_pFields->m_i32Kind);
    if (!pSlot || a_pFields->m_i32Kind == KIT_MATFX_SLOT_NONE) return;
    switch (a_pFields->m_i32Kind) {
        case KIT_MATFX_SLOT_BUMP:
            // With a bumped texture both textures are replaced, the bump one even by null. With a
            // bump texture alone, the inverse width is not set here.
            if (a_pFields->m_apTextures[0]) {
                KitMatFxReplaceTexture(&pSlot->m_Bump.m_pBumpedTexture, a_pFields->m_apTextures[0]);
                KitMatFxReplaceTexture(&pSlot->m_Bump.m_pBumpTexture, a_pFields->m_apTextures[1]);
                const KitRaster* pRaster = a_pFields->m_apTextures[0]->m_pRaster;
                // A raster 256 wide gives 1/256 = 0.00390625. A missing raster or a width of 0
                // gives 0, which avoids a null access and a division by zero.
                pSlot->m_Bump.m_fInvBumpWidth = pRaster && pRaster->m_ui32Width ? 1.0f / float(pRaster->m_ui32Width) : 0.0f;
            } else if (a_pFields->m_apTextures[1]) {
                KitMatFxSetBumpTexture(a_pEffects, a_pMaterial, a_pFields->m_apTextures[1]);
            }
            pSlot->m_Bump.m_fCoefficient = a_pFields->m_fCoefficient;
            break;
        case KIT_MATFX_SLOT_ENV:
            // A null texture leaves the slot's texture as it was, while the coefficient and the
            // flag are stored regardless.
            if (a_pFields->m_apTextures[0]) KitMatFxReplaceTexture(&pSlot->m_Env.m_pTexture, a_pFields->m_apTextures[0]);
            pSlot->m_Env.m_fCoefficient = a_pFields->m_fCoefficient;
            pSlot->m_Env.m_bFrameBufferAlpha = a_pFields->m_ai32Words[0] != 0;
            break;
        case KIT_MATFX_SLOT_DUAL:
            if (a_pFields->m_apTextures[0]) KitMatFxReplaceTexture(&pSlot->m_Dual.m_pTexture, a_pFields->m_apTextures[0]);
            pSlot->m_Dual.m_i32SrcBlend = a_pFields->m_ai32Words[0];
            pSlot->m_Dual.m_i32DstBlend = a_pFields->m_ai32Words[1];
            break;
        default: break;
    }
}

// The has-flag takes 4 bytes, and a texture adds its chunk header and contents. Null thus counts
// 4, the lone flag that WriteTexture writes.
uint32_t TextureBytes(const KitTexture* a_pTexture) {
    return 4 + (a_pTexture ? kChunkHeaderSize + TextureStreamSize(a_pTexture) : 0);
}

// Each sum starts with 4 for the kind word. Without textures a bump slot takes 4 + 4 + 4 + 4 = 16
// bytes, and an environment or dual slot 4 + 8 + 4 = 16, the 8 being the two words before the
// texture flag.
uint32_t SlotBytes(const KitMatFxSlot& a_Slot) {
    switch (a_Slot.m_i32Kind) {
        case KIT_MATFX_SLOT_BUMP:
            return 4 + 4 + TextureBytes(a_Slot.m_Bump.m_pBumpedTexture) + TextureBytes(a_Slot.m_Bump.m_pBumpTexture);
        case KIT_MATFX_SLOT_ENV: return 4 + 8 + TextureBytes(a_Slot.m_Env.m_pTexture);
        case KIT_MATFX_SLOT_DUAL: return 4 + 8 + TextureBytes(a_Slot.m_Dual.m_pTexture);
        default: return 4;
    }
}

bool WriteWords(BinStream* a_pStream, std::initializer_list<int32_t> a_Words) {
    for (int32_t i32Word : a_Words)
        if (!BinStreamWriteInt32s(a_pStream, &i32Word, 4)) return false;
    return true;
}

bool WriteTexture(BinStream* a_pStream, KitTexture* a_pTexture) {
    return WriteWords(a_pStream, {a_pTexture ? 1 : 0}) && (!a_pTexture || TextureStreamWrite(a_pTexture, a_pStream));
}

// The field order must match ReadSlotFields and the bytes written must match SlotBytes. Kinds
// without fields end after the kind word.
bool WriteSlot(BinStream* a_pStream, const KitMatFxSlot& a_Slot) {
    if (!WriteWords(a_pStream, {a_Slot.m_i32Kind})) return false;
    switch (a_Slot.m_i32Kind) {
        case KIT_MATFX_SLOT_BUMP:
            return BinStreamWriteReals(a_pStream, &a_Slot.m_Bump.m_fCoefficient, 4) &&
                   WriteTexture(a_pStream, a_Slot.m_Bump.m_pBumpedTexture) &&
                   WriteTexture(a_pStream, a_Slot.m_Bump.m_pBumpTexture);
        case KIT_MATFX_SLOT_ENV:
            return BinStreamWriteReals(a_pStream, &a_Slot.m_Env.m_fCoefficient, 4) &&
                   WriteWords(a_pStream, {a_Slot.m_Env.m_bFrameBufferAlpha ? 1 : 0}) &&
                   WriteTexture(a_pStream, a_Slot.m_Env.m_pTexture);
        case KIT_MATFX_SLOT_DUAL:
            return WriteWords(a_pStream, {a_Slot.m_Dual.m_i32SrcBlend, a_Slot.m_Dual.m_i32DstBlend}) &&
                   WriteTexture(a_pStream, a_Slot.m_Dual.m_pTexture);
        default: return true;
    }
}

}  // namespace

// The chunk size is not used, as the fields themselves tell where the data ends. Failures while
// the slots are read destroy pEffects, which the material does not know of yet.
bool MatFxMaterialStreamRead(BinStream* a_pStream, uint32_t, void* a_pObject) {
    KitMaterial* pMaterial = static_cast<KitMaterial*>(a_pObject);
    int32_t i32Type = 0;
    if (!kitfields::I32(a_pStream, &i32Type, KIT_PLUGIN_MATFX, "effect type")) return false;
    // A new record is built aside, so that a failure leaves the material as it was.
    KitMatFx* pEffects = KitMatFxCreate();
    if (!pEffects) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_MATFX, "no memory for material effects");
        return false;
    }
    // The type has to be set before the slots are read, because StoreSlotFields looks for a slot
    // by the kind it has under that type.
    if (!KitMatFxSetType(pEffects, i32Type)) {
        KitMatFxDestroy(pEffects);
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_MATFX, "unknown effect type %d", i32Type);
        return false;
    }
    // Both slots are read whatever the effect type is. SlotFields lives inside the loop so that
    // each slot starts with empty fields and gives up its textures at the end of its pass.
    for (int s = 0; s < 2; ++s) {
        SlotFields fields;
        if (!ReadSlotFields(a_pStream, &fields)) {
            KitMatFxDestroy(pEffects);
            return false;
        }
        StoreSlotFields(pEffects, pMaterial, &fields);
    }
    if (KitMaterialSetMatFx(pMaterial, pEffects)) return true;
    BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_MATFX, "no plugin slot left for material effects");
    return false;
}

// Gives 0 both without effects and for type none. Otherwise a bump slot without textures and an
// empty second slot make 4 + 16 + 4 = 24 bytes.
int32_t MatFxMaterialStreamSize(const void* a_pObject) {
    const KitMatFx* pEffects = KitMaterialGetMatFx(static_cast<const KitMaterial*>(a_pObject));
    if (!pEffects || pEffects->m_i32Type == KIT_MATFX_NONE) return 0;
    return int32_t(4 + SlotBytes(pEffects->m_aSlots[0]) + SlotBytes(pEffects->m_aSlots[1]));
}

bool MatFxMaterialStreamWrite(BinStream* a_pStream, uint32_t, const void* a_pObject) {
    const KitMatFx* pEffects = KitMaterialGetMatFx(static_cast<const KitMaterial*>(a_pObject));
    if (!pEffects) return true;
    return WriteWords(a_pStream, {pEffects->m_i32Type}) && WriteSlot(a_pStream, pEffects->m_aSlots[0]) &&
           WriteSlot(a_pStream, pEffects->m_aSlots[1]);
}

// A zero flag succeeds without touching the atomic, so it does not switch off effects enabled
// earlier; other values enable them.
bool MatFxAtomicStreamRead(BinStream* a_pStream, uint32_t, void* a_pObject) {
    KitAtomic* pAtomic = static_cast<KitAtomic*>(a_pObject);
    int32_t i32Enabled = 0;
    if (!kitfields::I32(a_pStream, &i32Enabled, KIT_PLUGIN_MATFX, "effects flag")) return false;
    if (i32Enabled == 0 || KitAtomicEnableMatFx(pAtomic)) return true;
    BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_MATFX, "no memory to enable material effects");
    return false;
}

int32_t MatFxAtomicStreamSize(const void* a_pObject) {
    return KitAtomicMatFxEnabled(static_cast<const KitAtomic*>(a_pObject)) ? 4 : 0;
}

bool MatFxAtomicStreamWrite(BinStream* a_pStream, uint32_t, const void* a_pObject) {
    return WriteWords(a_pStream, {KitAtomicMatFxEnabled(static_cast<const KitAtomic*>(a_pObject)) ? 1 : 0});
}

// Both kinds of object use the same plugin id but need their own routines, since a material holds
// a type and slots and an atomic one flag word.
void KitAttachMatFxPlugin() {
    KitPlugin material;
    material.m_ui32Id = KIT_PLUGIN_MATFX;
    material.m_pfnRead = MatFxMaterialStreamRead;
    material.m_pfnSize = MatFxMaterialStreamSize;
    material.m_pfnWrite = MatFxMaterialStreamWrite;
    KitPluginAttach(KIT_KIND_MATERIAL, material);
    KitPlugin atomic;
    atomic.m_ui32Id = KIT_PLUGIN_MATFX;
    atomic.m_pfnRead = MatFxAtomicStreamRead;
    atomic.m_pfnSize = MatFxAtomicStreamSize;
    atomic.m_pfnWrite = MatFxAtomicStreamWrite;
    KitPluginAttach(KIT_KIND_ATOMIC, atomic);
}
