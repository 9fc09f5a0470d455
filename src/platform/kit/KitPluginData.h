#pragma once
// Plugin data attached to a kit object (a frame's animation hierarchy, a geometry's skin,
// a material's effects): each plugin keeps its block under its identifier and frees it
// with its own routine when the object goes.
#include <cstdint>

// Identifiers of the plugins this program's data carries.
enum EKitPluginId : uint32_t {
    KIT_PLUGIN_RIGHT_TO_RENDER = 0x1F,
    KIT_PLUGIN_SKIN = 0x116,
    KIT_PLUGIN_HANIM = 0x11E,
    KIT_PLUGIN_MATFX = 0x120,
    KIT_PLUGIN_BIN_MESH = 0x50E,
    KIT_PLUGIN_NATIVE_DATA = 0x510,
};

struct KitPluginSlot {
    uint32_t m_ui32Id = 0;
    void* m_pData = nullptr;
    void (*m_pfnDestroy)(void* a_pData) = nullptr;
};

struct KitPluginData {
    static constexpr uint32_t kMaxSlots = 6;
    KitPluginSlot m_aSlots[kMaxSlots];
    uint32_t m_ui32Used = 0;  // slots holding data: most objects have none

    // Replaces (destroying) what the plugin had; false when every slot is taken.
    bool Set(uint32_t a_ui32Id, void* a_pData, void (*a_pfnDestroy)(void*));
    void* Get(uint32_t a_ui32Id) const;
    // Destroys the plugin's block, if any.
    void Remove(uint32_t a_ui32Id);
    void DestroyAll();
};
