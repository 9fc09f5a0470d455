/*
 * Manages teams of players whose pieces are chosen by index from a dictionary of elements. Each
 * player has a row of slots holding dictionary indices, and binding a frame to the player turns
 * those slots into the frames the pieces hang on. Slots therefore have to be filled before the
 * bind, and changed slots need a new one. A team destroys its players' frames and gives back its
 * override textures, but only refers to its dictionary and lights. Active flags change at once,
 * while the team's active count follows when changes are applied.
 */
#include "platform/kit/scene/KitTeam.h"

#include <cstddef>
#include <new>

#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexture.h"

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
    // Each slot owns its atomic and the frame hierarchy under that atomic's frame, so one atomic
    // must not sit in two slots.
    for (uint32_t e = 0; e < a_pDictionary->m_ui32ElementCount; ++e) {
        for (KitAtomic* pAtomic : a_pDictionary->m_pElements[e].m_apSlots) {
            if (!pAtomic) continue;
            // Read the frame first: the atomic is gone after the next call, which leaves the frame
            // alive.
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
    // The product is taken in size_t, and the extra entry keeps the block from being empty. Two
    // players with three elements get 7 entries, and player 1 starts at entry 3.
    int32_t* pSlots = new (std::nothrow) int32_t[size_t(a_ui32Players) * a_ui32Elements + 1];
    if (!pTeam->m_pPlayers || !pSlots) {
        delete[] pTeam->m_pPlayers;
        delete[] pSlots;
        delete pTeam;
        return nullptr;
    }
    pTeam->m_ui32PlayerCount = a_ui32Players;
    // -1 marks an empty slot; KitTeamPlayerElement answers null for any negative index.
    for (size_t i = 0; i < size_t(a_ui32Players) * a_ui32Elements; ++i) pSlots[i] = -1;
    // The players' element slots share one block, held by the first player.
    for (uint32_t p = 0; p < a_ui32Players; ++p) pTeam->m_pPlayers[p].m_pElements = pSlots + size_t(p) * a_ui32Elements;
    // Without players nobody holds the block, and KitTeamDestroy would not find it.
    if (!a_ui32Players) delete[] pSlots;
    return pTeam;
}

// Room grows 4, 8, 16 and so on. On false the list is unchanged and the override was not taken, so
// its texture reference stays with the caller; once stored, KitTeamDestroy gives it back.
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
    // The first player's pointer is the start of the block shared by all players, so it is freed
    // once, and before the player array that holds it.
    if (a_pTeam->m_ui32PlayerCount) delete[] a_pTeam->m_pPlayers[0].m_pElements;
    delete[] a_pTeam->m_pPlayers;
    for (uint32_t i = 0; i < a_pTeam->m_ui32OverrideCount; ++i) KitTextureDestroy(a_pTeam->m_pOverrides[i].m_pTexture);
    delete[] a_pTeam->m_pOverrides;
    delete a_pTeam;
}

// Looks up in two steps: the slot gives an index, the index gives an element. With 4 elements in
// the dictionary, an index of 5 or -1 yields null. The result points into the dictionary and is
// valid only as long as that lives.
const KitTeamElement* KitTeamPlayerElement(const KitTeam* a_pTeam, const KitTeamPlayer* a_pPlayer, uint32_t a_ui32Slot) {
    if (!a_pTeam || !a_pPlayer || !a_pTeam->m_pDictionary || a_ui32Slot >= a_pTeam->m_ui32ElementCount) return nullptr;
    const int32_t i32Element = a_pPlayer->m_pElements[a_ui32Slot];
    if (i32Element < 0 || uint32_t(i32Element) >= a_pTeam->m_pDictionary->m_ui32ElementCount) return nullptr;
    return &a_pTeam->m_pDictionary->m_pElements[i32Element];
}

// The player takes over the frame, which KitTeamPlayerUnbind or KitTeamDestroy later destroys. A
// frame held before is simply overwritten, so unbind it first.
void KitTeamPlayerBind(KitTeam* a_pTeam, KitTeamPlayer* a_pPlayer, KitFrame* a_pFrame, bool a_bHierarchy) {
    a_pPlayer->m_pFrame = a_pFrame;
    // True only when asked for and the frame really has a hierarchy, so a set flag means that
    // m_pHierarchy is not null.
    a_pPlayer->m_bHierarchy = a_bHierarchy && a_pFrame && KitFrameGetHierarchy(a_pFrame);
    a_pPlayer->m_pHierarchy = a_pPlayer->m_bHierarchy ? KitFrameGetHierarchy(a_pFrame) : nullptr;
    // Every slot starts on the player's own frame; the loop then moves only node elements, by
    // their first node id. A null frame leaves all entries null.
    a_pPlayer->m_ElementFrames.assign(a_pTeam->m_ui32ElementCount, a_pFrame);
    for (uint32_t e = 0; e < a_pTeam->m_ui32ElementCount && a_pFrame; ++e) {
        const KitTeamElement* pElement = KitTeamPlayerElement(a_pTeam, a_pPlayer, e);
        if (!pElement || pElement->m_i32Kind != KIT_TEAM_ELEMENT_NODE) continue;
        // A node the hierarchy lacks leaves the piece on the player's own frame.
        if (KitFrame* pNode = KitFrameFindNodeId(a_pFrame, pElement->m_ai32NodeIds[0]))
            a_pPlayer->m_ElementFrames[e] = pNode;
    }
}

// The element frames may point into the destroyed hierarchy, so they are cleared with it. Slots,
// flags and tints stay for the next bind.
void KitTeamPlayerUnbind(KitTeamPlayer* a_pPlayer) {
    KitFrameDestroyHierarchy(a_pPlayer->m_pFrame);
    a_pPlayer->m_pFrame = nullptr;
    a_pPlayer->m_pHierarchy = nullptr;
    a_pPlayer->m_bHierarchy = false;
    a_pPlayer->m_ElementFrames.clear();
}

void KitTeamPlayerSetActive(KitTeamPlayer* a_pPlayer, bool a_bActive) {
    a_pPlayer->m_ui32Flags =
        a_bActive ? (a_pPlayer->m_ui32Flags | KIT_TEAM_PLAYER_ACTIVE) : (a_pPlayer->m_ui32Flags & ~KIT_TEAM_PLAYER_ACTIVE);
}

void KitTeamPlayerSetClip(KitTeamPlayer* a_pPlayer, bool a_bClip) {
    a_pPlayer->m_ui32Flags =
        a_bClip ? (a_pPlayer->m_ui32Flags | KIT_TEAM_PLAYER_CLIP) : (a_pPlayer->m_ui32Flags & ~KIT_TEAM_PLAYER_CLIP);
}

// White with full alpha is stored as no tint at all, which the getter reads back as 255 four
// times. Setting 255, 128, 0, 255 adds or rewrites an entry; setting white removes it. A material
// has at most one entry, so the search ends at the first match.
void KitTeamPlayerSetMaterialColour(KitTeamPlayer* a_pPlayer, const KitMaterial* a_pMaterial, const uint8_t a_aui8Rgba[4]) {
    const bool bWhite = a_aui8Rgba[0] == 255 && a_aui8Rgba[1] == 255 && a_aui8Rgba[2] == 255 && a_aui8Rgba[3] == 255;
    for (size_t i = 0; i < a_pPlayer->m_Tints.size(); ++i) {
        KitTeamPlayer::Tint& tint = a_pPlayer->m_Tints[i];
        if (tint.m_pMaterial != a_pMaterial) continue;
        if (bWhite) {
            // Erasing shifts the later entries, which does no harm because the function returns
            // without continuing the loop.
            a_pPlayer->m_Tints.erase(a_pPlayer->m_Tints.begin() + std::ptrdiff_t(i));
        } else {
            for (int c = 0; c < 4; ++c) tint.m_aui8Colour[c] = a_aui8Rgba[c];
        }
        return;
    }
    if (bWhite) return;
    KitTeamPlayer::Tint tint{a_pMaterial, {a_aui8Rgba[0], a_aui8Rgba[1], a_aui8Rgba[2], a_aui8Rgba[3]}};
    a_pPlayer->m_Tints.push_back(tint);
}

void KitTeamPlayerGetMaterialColour(const KitTeamPlayer* a_pPlayer, const KitMaterial* a_pMaterial, uint8_t a_aui8Rgba[4]) {
    for (int c = 0; c < 4; ++c) a_aui8Rgba[c] = 255;
    for (const KitTeamPlayer::Tint& tint : a_pPlayer->m_Tints)
        if (tint.m_pMaterial == a_pMaterial)
            for (int c = 0; c < 4; ++c) a_aui8Rgba[c] = tint.m_aui8Colour[c];
}

// Only the pointers are kept, so the lights must outlive their use by the team.
void KitTeamSetLights(KitTeam* a_pTeam, const KitLight* a_pAmbient, const KitLight* a_pDirectional) {
    a_pTeam->m_pAmbient = a_pAmbient;
    a_pTeam->m_pDirectional = a_pDirectional;
}

void KitTeamMarkChanged(KitTeam* a_pTeam) { a_pTeam->m_bDirty = true; }

// Recounts from the players' flags whether or not a change was marked. After one of three active
// players is switched off, m_ui32ActiveCount still says 3 until this runs.
void KitTeamApplyChanges(KitTeam* a_pTeam) {
    uint32_t ui32Active = 0;
    for (uint32_t p = 0; p < a_pTeam->m_ui32PlayerCount; ++p)
        if (KitTeamPlayerIsActive(&a_pTeam->m_pPlayers[p])) ++ui32Active;
    a_pTeam->m_ui32ActiveCount = ui32Active;
    a_pTeam->m_bDirty = false;
}
