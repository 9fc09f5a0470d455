#pragma once
// The kit's plugin lists, one per object kind: what an extension chunk (0x3) of an object
// holds is read, sized and written by the plugins attached to that kind, in attach order.
#include <cstdint>

#include "platform/kit/KitPluginData.h"

struct BinStream;

enum EKitObjectKind : uint32_t {
    KIT_KIND_FRAME,
    KIT_KIND_ATOMIC,
    KIT_KIND_CLUMP,
    KIT_KIND_GEOMETRY,
    KIT_KIND_MATERIAL,
    KIT_KIND_TEXTURE,
    KIT_KIND_TEXTURE_DICTIONARY,
    KIT_KIND_LIGHT,
    KIT_KIND_CAMERA,
    KIT_KIND_COUNT
};

// Routines answer false on failure (after recording it in the kit's last-error record).
struct KitPlugin {
    uint32_t m_ui32Id = 0;
    bool (*m_pfnRead)(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pObject) = nullptr;
    // The bytes the plugin will write for the object; 0 or less writes nothing.
    int32_t (*m_pfnSize)(const void* a_pObject) = nullptr;
    bool (*m_pfnWrite)(BinStream* a_pStream, uint32_t a_ui32Size, const void* a_pObject) = nullptr;
    // Runs after every extension read of the object kind, present child or not.
    bool (*m_pfnAfterRead)(void* a_pObject) = nullptr;
    // The right-to-render routine: (object, data word) when the object names this plugin.
    bool (*m_pfnRights)(void* a_pObject, uint32_t a_ui32Data) = nullptr;
};

struct KitPluginRegistry {
    static constexpr uint32_t kMaxPlugins = 16;
    KitPlugin m_aPlugins[kMaxPlugins];
    uint32_t m_ui32Count = 0;
    // The plugins with an after-read routine, in attach order (every extension read runs them).
    uint8_t m_aui8AfterRead[kMaxPlugins] = {};
    uint32_t m_ui32AfterReadCount = 0;
};

KitPluginRegistry* KitPlugins(uint32_t a_ui32Kind);
// Attaching an identifier twice replaces the first; false when the list is full.
bool KitPluginAttach(uint32_t a_ui32Kind, const KitPlugin& a_Plugin);
const KitPlugin* KitPluginFind(uint32_t a_ui32Kind, uint32_t a_ui32Id);
// Attaches every plugin this program's data uses, in the program's order. Idempotent.
void KitAttachPlugins();

// Extension chunk (0x3) of one object of a kind.
void* ExtensionChunkRead(uint32_t a_ui32Kind, BinStream* a_pStream, void* a_pObject);
bool ExtensionChunkSkip(uint32_t a_ui32Kind, BinStream* a_pStream);
uint32_t ExtensionChunkSize(uint32_t a_ui32Kind, const void* a_pObject);
const void* ExtensionChunkWrite(uint32_t a_ui32Kind, BinStream* a_pStream, const void* a_pObject);

// The two words the right-to-render child (0x1F) leaves, cleared before each extension
// read of an atomic or material; the reader then hands them to the named plugin.
struct KitRightToRender {
    uint32_t m_ui32PluginId = 0;
    uint32_t m_ui32Data = 0;
};
KitRightToRender* KitRightToRenderWords();  // the calling thread's
// The right-to-render child's reader: fills the calling thread's words.
bool RightToRenderChunkRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pObject);
bool KitApplyRightToRender(uint32_t a_ui32Kind, void* a_pObject);
