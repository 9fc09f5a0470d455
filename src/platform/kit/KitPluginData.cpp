/*
 * Stores plugin blocks in a small fixed array searched by identifier, where a null data pointer
 * marks a free slot and a count of used slots lets empty objects skip the search.
 */
#include "platform/kit/KitPluginData.h"

bool KitPluginData::Set(uint32_t a_ui32Id, void* a_pData, void (*a_pfnDestroy)(void*)) {
    // Removing first frees the plugin's old slot for reuse and makes a null block a plain removal.
    Remove(a_ui32Id);
    if (!a_pData) return true;
    for (KitPluginSlot& slot : m_aSlots) {
        if (slot.m_pData) continue;
        slot = KitPluginSlot{a_ui32Id, a_pData, a_pfnDestroy};
        ++m_ui32Used;
        return true;
    }
    // The block was not stored, so it still belongs to the caller.
    return false;
}

void* KitPluginData::Get(uint32_t a_ui32Id) const {
    if (!m_ui32Used) return nullptr;
    for (const KitPluginSlot& slot : m_aSlots)
        if (slot.m_pData && slot.m_ui32Id == a_ui32Id) return slot.m_pData;
    return nullptr;
}

void KitPluginData::Remove(uint32_t a_ui32Id) {
    if (!m_ui32Used) return;
    for (KitPluginSlot& slot : m_aSlots) {
        if (!slot.m_pData || slot.m_ui32Id != a_ui32Id) continue;
        // The slot is free before its routine runs.
        KitPluginSlot taken = slot;
        slot = KitPluginSlot{};
        --m_ui32Used;
        if (taken.m_pfnDestroy) taken.m_pfnDestroy(taken.m_pData);
    }
}

void KitPluginData::DestroyAll() {
    for (KitPluginSlot& slot : m_aSlots) {
        // Stops as soon as the last block is gone.
        if (!m_ui32Used) return;
        if (!slot.m_pData) continue;
        KitPluginSlot taken = slot;
        slot = KitPluginSlot{};
        --m_ui32Used;
        if (taken.m_pfnDestroy) taken.m_pfnDestroy(taken.m_pData);
    }
}
