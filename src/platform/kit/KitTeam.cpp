#include "platform/kit/KitTeam.h"

#include <cstddef>
#include <new>

#include "platform/kit/KitScene.h"
#include "platform/kit/KitTexture.h"

KitTeamDictionary* KitTeamDictionaryCreate(uint32_t a_ui32Elements) {
    KitTeamDictionary* pDictionary = new (std::nothrow) KitTeamDictionary;
    if (!pDictionary) return nullptr;
    pDictionary->m_pElements = new (std::nothrow) KitTeamElement[a_ui32Elements ? a_ui32Elements : 1];
    if (!pDictionary->m_pElements) {
        delete pDictionary;
        return nullptr;
    }
    pDictionary->m_ui32ElementCount = a_ui32Elements;
    return pDictionary;
}

void KitTeamDictionaryDestroy(KitTeamDictionary* a_pDictionary) {
    if (!a_pDictionary) return;
    for (uint32_t e = 0; e < a_pDictionary->m_ui32ElementCount; ++e) {
        for (KitAtomic* pAtomic : a_pDictionary->m_pElements[e].m_apSlots) {
            if (!pAtomic) continue;
            KitFrame* pFrame = pAtomic->m_pFrame;
            KitAtomicDestroy(pAtomic);
            KitFrameDestroyHierarchy(pFrame);
        }
    }
    delete[] a_pDictionary->m_pElements;
    delete a_pDictionary;
}

KitTeam* KitTeamCreate(uint32_t a_ui32Players, uint32_t a_ui32Elements, KitTeamDictionary* a_pDictionary) {
    KitTeam* pTeam = new (std::nothrow) KitTeam;
    if (!pTeam) return nullptr;
    pTeam->m_pDictionary = a_pDictionary;
    pTeam->m_ui32ElementCount = a_ui32Elements;
    pTeam->m_pPlayers = new (std::nothrow) KitTeamPlayer[a_ui32Players ? a_ui32Players : 1];
    int32_t* pSlots = new (std::nothrow) int32_t[size_t(a_ui32Players) * a_ui32Elements + 1];
    if (!pTeam->m_pPlayers || !pSlots) {
        delete[] pTeam->m_pPlayers;
        delete[] pSlots;
        delete pTeam;
        return nullptr;
    }
    pTeam->m_ui32PlayerCount = a_ui32Players;
    for (size_t i = 0; i < size_t(a_ui32Players) * a_ui32Elements; ++i) pSlots[i] = -1;
    // The players' element slots share one block, held by the first player.
    for (uint32_t p = 0; p < a_ui32Players; ++p) pTeam->m_pPlayers[p].m_pElements = pSlots + size_t(p) * a_ui32Elements;
    if (!a_ui32Players) delete[] pSlots;
    return pTeam;
}

bool KitTeamAddOverride(KitTeam* a_pTeam, const KitTeamOverride& a_Override) {
    if (a_pTeam->m_ui32OverrideCount == a_pTeam->m_ui32OverrideSpace) {
        uint32_t ui32Space = a_pTeam->m_ui32OverrideSpace ? 2 * a_pTeam->m_ui32OverrideSpace : 4;
        KitTeamOverride* pOverrides = new (std::nothrow) KitTeamOverride[ui32Space];
        if (!pOverrides) return false;
        for (uint32_t i = 0; i < a_pTeam->m_ui32OverrideCount; ++i) pOverrides[i] = a_pTeam->m_pOverrides[i];
        delete[] a_pTeam->m_pOverrides;
        a_pTeam->m_pOverrides = pOverrides;
        a_pTeam->m_ui32OverrideSpace = ui32Space;
    }
    a_pTeam->m_pOverrides[a_pTeam->m_ui32OverrideCount++] = a_Override;
    return true;
}

void KitTeamDestroy(KitTeam* a_pTeam) {
    if (!a_pTeam) return;
    for (uint32_t p = 0; p < a_pTeam->m_ui32PlayerCount; ++p) KitFrameDestroyHierarchy(a_pTeam->m_pPlayers[p].m_pFrame);
    if (a_pTeam->m_ui32PlayerCount) delete[] a_pTeam->m_pPlayers[0].m_pElements;
    delete[] a_pTeam->m_pPlayers;
    for (uint32_t i = 0; i < a_pTeam->m_ui32OverrideCount; ++i) KitTextureDestroy(a_pTeam->m_pOverrides[i].m_pTexture);
    delete[] a_pTeam->m_pOverrides;
    delete a_pTeam;
}
