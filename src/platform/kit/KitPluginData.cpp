#include "platform/kit/KitPluginData.h"

bool KitPluginData::Set(uint32_t a_ui32Id, void* a_pData, void (*a_pfnDestroy)(void*)) {
    Remove(a_ui32Id);
    if (!a_pData) return true;
    for (KitPluginSlot& slot : m_aSlots) {
        if (slot.m_pData) continue;
        slot = KitPluginSlot{a_ui32Id, a_pData, a_pfnDestroy};
        return true;
    }
    return false;
}

void* KitPluginData::Get(uint32_t a_ui32Id) const {
    for (const KitPluginSlot& slot : m_aSlots)
        if (slot.m_pData && slot.m_ui32Id == a_ui32Id) return slot.m_pData;
    return nullptr;
}

void KitPluginData::Remove(uint32_t a_ui32Id) {
    for (KitPluginSlot& slot : m_aSlots) {
        if (!slot.m_pData || slot.m_ui32Id != a_ui32Id) continue;
        if (slot.m_pfnDestroy) slot.m_pfnDestroy(slot.m_pData);
        slot = KitPluginSlot{};
    }
}

void KitPluginData::DestroyAll() {
    for (KitPluginSlot& slot : m_aSlots) {
        if (!slot.m_pData) continue;
        if (slot.m_pfnDestroy) slot.m_pfnDestroy(slot.m_pData);
        slot = KitPluginSlot{};
    }
}
