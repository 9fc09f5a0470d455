/*
 * Builds materials and material lists from their chunks. A material is a 28-byte record, then a
 * texture chunk if the record asks for one, then the extension with the plugins' data. A list
 * starts with an array of entries, each of which either announces a material chunk of its own or
 * points back to an earlier material, which then gains a reference.
 */
#include "formats/scene/MaterialStream.h"

#include <cstring>
#include <memory>
#include <new>

#include "formats/KitChildChunk.h"
#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "formats/textures/TextureStream.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr uint32_t kMaterialStructSize = 28;
constexpr int32_t kLocalEntries = 64;

bool ReadTexture(BinStream* a_pStream, KitMaterial* a_pMaterial) {
    KitChildChunk texture(a_pStream, CHUNK_TEXTURE);
    if (!texture.Found()) return false;
    // Set before the texture is read, so it stays true when no dictionary holds the texture and
    // just its name is known.
    a_pMaterial->m_bTextured = true;
    // Without this, an old no-texture code could make another failure pass for a missing texture
    // below.
    KitErrorClear();
    KitTexture* pTexture =
        TextureStreamRead(a_pStream, a_pMaterial->m_szTextureName, sizeof(a_pMaterial->m_szTextureName));
    if (pTexture)
        KitMaterialSetTexture(a_pMaterial, pTexture);
    else if (KitLastErrorCode() != KIT_ERR_NO_TEXTURE)
        return false;
    return texture.Finish();
}

}  // namespace

KitMaterial* MaterialStreamRead(BinStream* a_pStream) {
    uint8_t aui8Record[kMaterialStructSize];
    if (!kitfields::Struct(a_pStream, CHUNK_MATERIAL, aui8Record, sizeof(aui8Record))) return nullptr;
    KitMaterial* pMaterial = KitMaterialCreate();
    if (!pMaterial) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_MATERIAL, "no memory for a material");
        return nullptr;
    }
    // The colour is bytes 4 to 7, the word at 12 tells whether a texture chunk follows, and the
    // floats at 16, 20 and 24 end the record at 28. The words at 0 and 8 are not used.
    for (int i = 0; i < 4; ++i) pMaterial->m_aui8Colour[i] = aui8Record[4 + i];
    pMaterial->m_fAmbient = kitfields::LeF32(aui8Record + 16);
    pMaterial->m_fSpecular = kitfields::LeF32(aui8Record + 20);
    pMaterial->m_fDiffuse = kitfields::LeF32(aui8Record + 24);
    bool bOk = kitfields::Le32(aui8Record + 12) == 0 || ReadTexture(a_pStream, pMaterial);
    // The right-to-render words are shared between reads. Without the reset, values left by an
    // earlier object could be applied to this material.
    if (bOk) {
        *KitRightToRenderWords() = KitRightToRender{};
        bOk = ExtensionChunkRead(KIT_KIND_MATERIAL, a_pStream, pMaterial) &&
              KitApplyRightToRender(KIT_KIND_MATERIAL, pMaterial);
    }
    if (!bOk) {
        KitMaterialDestroy(pMaterial);
        return nullptr;
    }
    return pMaterial;
}

KitMaterialList* MaterialListStreamRead(BinStream* a_pStream, KitMaterialList* a_pList) {
    KitMaterialListClear(a_pList);
    // Most lists are short: their entries stay on the stack.
    int32_t ai32Local[kLocalEntries];
    std::unique_ptr<int32_t[]> pHeapEntries;
    int32_t* pEntries = ai32Local;
    int32_t i32Count = 0;
    {
        KitChildChunk header(a_pStream, CHUNK_STRUCT);
        if (!header.Found() || !kitfields::I32(a_pStream, &i32Count, CHUNK_MATERIAL_LIST, "material count"))
            return nullptr;
        // Worked out in 64 bits and before any allocation: a count of 0x40000000 times 4 would
        // wrap to 0 in 32 bits and pass.
        if (i32Count < 0 || uint64_t(i32Count) * 4 > BinStreamRemaining(a_pStream)) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_MATERIAL_LIST, "%d entries of 4 bytes beyond the %llu left",
                          i32Count, static_cast<unsigned long long>(BinStreamRemaining(a_pStream)));
            return nullptr;
        }
        if (i32Count == 0) return header.Finish() ? a_pList : nullptr;
        // 64 entries still fit on the stack, 65 go to the heap. A failed allocation leaves
        // pEntries null, which the next test reports.
        if (i32Count > kLocalEntries) {
            pHeapEntries.reset(new (std::nothrow) int32_t[i32Count]);
            pEntries = pHeapEntries.get();
        }
        if (!pEntries || !KitMaterialListReserve(a_pList, i32Count)) {
            KitMaterialListClear(a_pList);
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_MATERIAL_LIST, "no memory for %d materials", i32Count);
            return nullptr;
        }
        if (!kitfields::I32s(a_pStream, pEntries, uint32_t(i32Count), CHUNK_MATERIAL_LIST, "entries") ||
            !header.Finish()) {
            KitMaterialListClear(a_pList);
            return nullptr;
        }
    }
    // Before pass i the list holds i materials, since each pass adds one or returns, so an entry
    // from 0 to i - 1 names a filled place. Entries -1, -1, 0 read two chunks and share the first
    // material; -1, 1 fails, as the second entry would name itself.
    for (int32_t i = 0; i < i32Count; ++i) {
        KitMaterial* pMaterial = nullptr;
        int32_t i32Entry = pEntries[i];
        if (i32Entry == -1) {
            KitChildChunk chunk(a_pStream, CHUNK_MATERIAL);
            pMaterial = chunk.Found() ? MaterialStreamRead(a_pStream) : nullptr;
            if (pMaterial && !chunk.Finish()) {
                KitMaterialDestroy(pMaterial);
                pMaterial = nullptr;
            }
        } else if (i32Entry < 0 || i32Entry >= i) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_MATERIAL_LIST, "entry %d names material %d, not an earlier one",
                          i, i32Entry);
        } else if (KitMaterialAddRef(a_pList->m_ppMaterials[i32Entry])) {
            pMaterial = a_pList->m_ppMaterials[i32Entry];
        } else {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_MATERIAL_LIST, "material %d shared too often", i32Entry);
        }
        if (!pMaterial) {
            KitMaterialListClear(a_pList);
            return nullptr;
        }
        a_pList->m_ppMaterials[a_pList->m_i32Count++] = pMaterial;
    }
    return a_pList;
}
