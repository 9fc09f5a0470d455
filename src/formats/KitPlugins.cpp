/*
 * Keeps one table of plugins per object kind and runs an object's extension chunk through it.
 * KitPluginAttach fills the tables; reading then matches each child chunk's type to a plugin
 * through KitPluginFind, while sizing and writing walk the slots in order. The tables are shared
 * by the threads and used without a lock, so attaching belongs before the first stream work. The
 * right-to-render words are per thread instead: RightToRenderChunkRead leaves them behind and
 * KitApplyRightToRender passes them to the plugin they name.
 */
#include "formats/KitPlugins.h"

#include "formats/BinStream.h"
#include "formats/scene/GeometryStream.h"
#include "formats/anim/HAnimStream.h"
#include "formats/KitError.h"
#include "formats/KitFieldReader.h"
#include "formats/scene/MatFxStream.h"
#include "formats/scene/ParticleStream.h"
#include "formats/anim/SkinStream.h"

namespace {

KitPluginRegistry g_aRegistries[KIT_KIND_COUNT];
thread_local KitRightToRender t_RightToRender;

}  // namespace

// A kind out of range answers null, which the callers here turn into their own failure or, for a
// size, 0.
KitPluginRegistry* KitPlugins(uint32_t a_ui32Kind) {
    return a_ui32Kind < KIT_KIND_COUNT ? &g_aRegistries[a_ui32Kind] : nullptr;
}

namespace {

// Rebuilt from nothing after an attach, since a replacement can bring or drop an after-read
// routine. With routines in slots 0 and 3 alone the list is {0, 3} and its count 2.
void ListAfterReads(KitPluginRegistry* a_pRegistry) {
    a_pRegistry->m_ui32AfterReadCount = 0;
    for (uint32_t i = 0; i < a_pRegistry->m_ui32Count; ++i)
        if (a_pRegistry->m_aPlugins[i].m_pfnAfterRead)
            a_pRegistry->m_aui8AfterRead[a_pRegistry->m_ui32AfterReadCount++] = uint8_t(i);
}

}  // namespace

bool KitPluginAttach(uint32_t a_ui32Kind, const KitPlugin& a_Plugin) {
    KitPluginRegistry* pRegistry = KitPlugins(a_ui32Kind);
    if (!pRegistry) return false;
    uint32_t i = 0;
    while (i < pRegistry->m_ui32Count && pRegistry->m_aPlugins[i].m_ui32Id != a_Plugin.m_ui32Id) ++i;
    // The search gets this far only when the table is full and the identifier is new; a full table
    // still accepts a replacement.
    if (i == KitPluginRegistry::kMaxPlugins) return false;
    // Only a new identifier takes a new slot. A replacement keeps the old one, so the order of
    // writing and of the after-read routines stays as it was.
    if (i == pRegistry->m_ui32Count) ++pRegistry->m_ui32Count;
    pRegistry->m_aPlugins[i] = a_Plugin;
    ListAfterReads(pRegistry);
    return true;
}

// The answer points into the shared table, so attaching the same identifier again changes what it
// points at.
const KitPlugin* KitPluginFind(uint32_t a_ui32Kind, uint32_t a_ui32Id) {
    const KitPluginRegistry* pRegistry = KitPlugins(a_ui32Kind);
    if (!pRegistry) return nullptr;
    for (uint32_t i = 0; i < pRegistry->m_ui32Count; ++i)
        if (pRegistry->m_aPlugins[i].m_ui32Id == a_ui32Id) return &pRegistry->m_aPlugins[i];
    return nullptr;
}

// The order of these calls decides the slots within each kind, and with them the order in which
// children are written and after-read routines run.
void KitAttachPlugins() {
    KitAttachScenePlugins();
    KitAttachMatFxPlugin();
    KitAttachSkinPlugin();
    KitAttachHAnimPlugin();
    KitAttachParticlePlugins();
}

// ---------------------------------------------------------------- extension chunks

void* ExtensionChunkRead(uint32_t a_ui32Kind, BinStream* a_pStream, void* a_pObject) {
    const KitPluginRegistry* pRegistry = KitPlugins(a_ui32Kind);
    uint32_t ui32Size;
    if (!pRegistry || !BinStreamFindChunk(a_pStream, CHUNK_EXTENSION, &ui32Size, nullptr)) return nullptr;
    // Most objects carry an empty extension: only the after-read routines run.
    if (ui32Size) {
        // Within the scope the remaining count is that of the extension, which is what ends the
        // loop.
        BinStreamChunkScope extension(a_pStream, ui32Size);
        while (BinStreamRemaining(a_pStream)) {
            ChunkHeaderInfo child;
            if (!BinStreamReadChunkHeaderInfo(a_pStream, &child)) return nullptr;
            const KitPlugin* pPlugin = KitPluginFind(a_ui32Kind, child.m_ui32Type);
            // A child that no attached plugin reads is no error: the size in its header leads to
            // the next one.
            if (!pPlugin || !pPlugin->m_pfnRead) {
                if (!BinStreamSkip(a_pStream, child.m_ui32Size)) return nullptr;
                continue;
            }
            // Narrows the count again to this child. If it has 20 bytes and the plugin reads 12,
            // the skip below takes the other 8 and the next header is read from the right place.
            BinStreamChunkScope data(a_pStream, child.m_ui32Size);
            if (!pPlugin->m_pfnRead(a_pStream, child.m_ui32Size, a_pObject)) return nullptr;
            // What a plugin leaves of its chunk is skipped.
            if (!BinStreamSkip(a_pStream, static_cast<uint32_t>(BinStreamRemaining(a_pStream)))) return nullptr;
        }
    }
    // These wait until all children are in, so a routine sees the object with everything the
    // extension gave it.
    for (uint32_t i = 0; i < pRegistry->m_ui32AfterReadCount; ++i) {
        const KitPlugin& plugin = pRegistry->m_aPlugins[pRegistry->m_aui8AfterRead[i]];
        // A routine that recorded its own reason keeps it; the general error is for one that
        // refused without a code.
        if (!plugin.m_pfnAfterRead(a_pObject)) {
            if (KitLastErrorCode() == KIT_ERR_NONE)
                BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_EXTENSION, "plugin 0x%X refused the object",
                              plugin.m_ui32Id);
            return nullptr;
        }
    }
    return a_pObject;
}

bool ExtensionChunkSkip(uint32_t a_ui32Kind, BinStream* a_pStream) {
    (void)a_ui32Kind;
    uint32_t ui32Size;
    if (!BinStreamFindChunk(a_pStream, CHUNK_EXTENSION, &ui32Size, nullptr)) return false;
    BinStreamChunkScope extension(a_pStream, ui32Size);
    while (BinStreamRemaining(a_pStream)) {
        ChunkHeaderInfo child;
        if (!BinStreamReadChunkHeaderInfo(a_pStream, &child) || !BinStreamSkip(a_pStream, child.m_ui32Size))
            return false;
    }
    return true;
}

// Counts the children with their headers but not the extension's own header, which is the size
// ExtensionChunkWrite puts in that header.
uint32_t ExtensionChunkSize(uint32_t a_ui32Kind, const void* a_pObject) {
    const KitPluginRegistry* pRegistry = KitPlugins(a_ui32Kind);
    if (!pRegistry) return 0;
    uint32_t ui32Total = 0;
    for (uint32_t i = 0; i < pRegistry->m_ui32Count; ++i) {
        const KitPlugin& plugin = pRegistry->m_aPlugins[i];
        int32_t i32Size = plugin.m_pfnSize ? plugin.m_pfnSize(a_pObject) : 0;
        if (i32Size > 0) ui32Total += static_cast<uint32_t>(i32Size) + kChunkHeaderSize;
    }
    return ui32Total;
}

const void* ExtensionChunkWrite(uint32_t a_ui32Kind, BinStream* a_pStream, const void* a_pObject) {
    const KitPluginRegistry* pRegistry = KitPlugins(a_ui32Kind);
    if (!pRegistry) return nullptr;
    // The total goes out before the children, and the size routines are asked again below. They
    // must answer the same both times, or the header would not match what follows.
    if (!BinStreamWriteChunkHeader(a_pStream, CHUNK_EXTENSION, ExtensionChunkSize(a_ui32Kind, a_pObject)))
        return nullptr;
    for (uint32_t i = 0; i < pRegistry->m_ui32Count; ++i) {
        const KitPlugin& plugin = pRegistry->m_aPlugins[i];
        int32_t i32Size = plugin.m_pfnSize ? plugin.m_pfnSize(a_pObject) : 0;
        if (i32Size <= 0 || !plugin.m_pfnWrite) continue;
        if (!BinStreamWriteChunkHeader(a_pStream, plugin.m_ui32Id, static_cast<uint32_t>(i32Size))) return nullptr;
        if (!plugin.m_pfnWrite(a_pStream, static_cast<uint32_t>(i32Size), a_pObject)) return nullptr;
    }
    return a_pObject;
}

// ---------------------------------------------------------------- right to render

KitRightToRender* KitRightToRenderWords() { return &t_RightToRender; }

bool RightToRenderChunkRead(BinStream* a_pStream, uint32_t a_ui32Size, void*) {
    uint32_t aui32Words[2] = {};
    // An 8-byte child gives the identifier and the data word; a 4-byte one gives the identifier
    // alone and leaves the data word as it was.
    uint32_t ui32Take = a_ui32Size >= 8 ? 2 : 1;
    if (!kitfields::U32s(a_pStream, aui32Words, ui32Take, KIT_PLUGIN_RIGHT_TO_RENDER, "right to render")) return false;
    t_RightToRender.m_ui32PluginId = aui32Words[0];
    if (a_ui32Size == 8) t_RightToRender.m_ui32Data = aui32Words[1];
    return true;
}

bool KitApplyRightToRender(uint32_t a_ui32Kind, void* a_pObject) {
    KitRightToRender words = t_RightToRender;
    // Identifier 0 means no plugin was named. That, like a plugin this kind lacks or one without a
    // rights routine, counts as success.
    if (words.m_ui32PluginId == 0) return true;
    const KitPlugin* pPlugin = KitPluginFind(a_ui32Kind, words.m_ui32PluginId);
    if (!pPlugin || !pPlugin->m_pfnRights) return true;
    return pPlugin->m_pfnRights(a_pObject, words.m_ui32Data);
}
