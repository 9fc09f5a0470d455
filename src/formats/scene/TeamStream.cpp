/*
 * Builds a team dictionary from one chunk and, from another, a team whose players and texture
 * overrides index into it. The dictionary has to exist first, because the team's element count and
 * indices are checked against it. Fields and nested chunks are taken strictly in stream order, so
 * each reader depends on the previous one having consumed its own bytes. Helpers return false on
 * failure; an object not yet attached is destroyed where it was read, and the two public readers
 * destroy the partly built dictionary or team.
 */
#include "formats/scene/TeamStream.h"

#include <cstring>

#include "formats/scene/ClumpStream.h"
#include "formats/KitChildChunk.h"
#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "formats/textures/TextureStream.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitTeam.h"
#include "platform/kit/textures/KitTexture.h"

namespace {

constexpr uint32_t kPlayerFixedSize = 28;  // sphere, flags, two values
// Five 32-bit values; ReadOverrides divides this by 4 for its count, so its record array has to
// grow along with it.
constexpr uint32_t kOverrideSize = 20;

// Returns false so that a caller can report and fail in one expression. The 64-bit value carries
// signed counts and unsigned masks alike without changing their sign.
bool RefuseTeam(BinStream* a_pStream, uint32_t a_ui32Chunk, const char* a_szWhat, int64_t a_i64Value) {
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, a_ui32Chunk, "%s: %lld", a_szWhat, static_cast<long long>(a_i64Value));
    return false;
}

// The struct's fields are read in sequence after its header.
bool FindTeamStruct(BinStream* a_pStream) { return BinStreamFindChunk(a_pStream, CHUNK_STRUCT, nullptr, nullptr); }

// Needs the element's mask already filled in, since the mask decides how many atomics follow the
// kind. A mask of 5, for example, reads slots 0 and 2 and leaves slot 1 alone.
bool ReadElementSlots(BinStream* a_pStream, KitTeamElement* a_pElement) {
    if (!kitfields::I32(a_pStream, &a_pElement->m_i32Kind, CHUNK_TEAM_DICTIONARY, "element kind")) return false;
    for (uint32_t s = 0; s < kKitTeamSlots; ++s) {
        if (!(a_pElement->m_ui32Mask & (1u << s))) continue;
        KitAtomic* pAtomic;
        {
            KitChildChunk chunk(a_pStream, CHUNK_ATOMIC);
            pAtomic = chunk.Found() ? AtomicStreamRead(a_pStream) : nullptr;
            // The atomic has no owner yet, so a chunk that cannot be finished has to destroy it
            // here.
            if (pAtomic && !chunk.Finish()) {
                KitAtomicDestroy(pAtomic);
                pAtomic = nullptr;
            }
        }
        if (!pAtomic) return false;
        // From here the atomic belongs to the dictionary, so the failures below return without
        // destroying it.
        a_pElement->m_apSlots[s] = pAtomic;
        // Only node elements store an identifier after the atomic's chunk and get a new frame; for
        // other kinds the next slot's atomic follows directly.
        if (a_pElement->m_i32Kind != KIT_TEAM_ELEMENT_NODE) continue;
        if (!kitfields::I32(a_pStream, &a_pElement->m_ai32NodeIds[s], CHUNK_TEAM_DICTIONARY, "node identifier"))
            return false;
        KitFrame* pFrame = KitFrameCreate();
        if (pFrame) KitAtomicSetFrame(pAtomic, pFrame);
        if (!pFrame) {
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_TEAM_DICTIONARY, "no memory for a frame");
            return false;
        }
    }
    return true;
}

// Depth first from the root: the first frame with an animation hierarchy, else the root.
KitFrame* PlayerFrame(KitFrame* a_pRoot, bool* a_pbHierarchy) {
    // Goes to the child first, then to the next sibling, else climbs until an ancestor has one.
    // For a root A with children B and C, where B has a child D, the order is A, B, D, C.
    for (KitFrame* pFrame = a_pRoot; pFrame;) {
        if (pFrame->m_Plugins.Get(KIT_PLUGIN_HANIM)) {
            *a_pbHierarchy = true;
            return pFrame;
        }
        if (pFrame->m_pChild) {
            pFrame = pFrame->m_pChild;
            continue;
        }
        while (pFrame && pFrame != a_pRoot && !pFrame->m_pNext) pFrame = pFrame->m_pParent;
        // Climbing back to the root ends the walk, so siblings of the root are not visited.
        pFrame = (pFrame && pFrame != a_pRoot) ? pFrame->m_pNext : nullptr;
    }
    *a_pbHierarchy = false;
    return a_pRoot;
}

// Relies on the team's element count matching the dictionary's, which TeamStreamRead has checked.
// On failure the player stays half filled and goes when the caller destroys the team.
bool ReadPlayer(BinStream* a_pStream, KitTeam* a_pTeam, KitTeamPlayer* a_pPlayer) {
    uint8_t aui8Fixed[kPlayerFixedSize];
    if (!kitfields::Bytes(a_pStream, aui8Fixed, kPlayerFixedSize, CHUNK_TEAM, "player")) return false;
    for (int i = 0; i < 4; ++i) a_pPlayer->m_afSphere[i] = kitfields::LeF32(aui8Fixed + 4 * i);
    // Flag bits other than these two are dropped, not refused.
    a_pPlayer->m_ui32Flags = kitfields::Le32(aui8Fixed + 16) & (KIT_TEAM_PLAYER_ACTIVE | KIT_TEAM_PLAYER_SWITCH);
    for (int i = 0; i < 2; ++i) a_pPlayer->m_ai32Values[i] = kitfields::LeI32(aui8Fixed + 20 + 4 * i);
    const KitTeamDictionary* pDictionary = a_pTeam->m_pDictionary;
    for (uint32_t e = 0; e < a_pTeam->m_ui32ElementCount; ++e) {
        int32_t i32Element;
        if (!kitfields::I32(a_pStream, &i32Element, CHUNK_TEAM, "player element")) return false;
        // -1 stands for no element; with a dictionary of 5 elements the accepted range is -1 to 4.
        if (i32Element < -1 || i32Element >= int32_t(pDictionary->m_ui32ElementCount))
            return RefuseTeam(a_pStream, CHUNK_TEAM, "player element beyond the dictionary", i32Element);
        a_pPlayer->m_pElements[e] = i32Element;
        // Gathers the slots that any of the player's elements fills: masks 1 and 2 give 3. This
        // counts on the flags starting at zero.
        if (i32Element >= 0) a_pPlayer->m_ui32ElementFlags |= pDictionary->m_pElements[i32Element].m_ui32Mask;
    }
    KitClump* pClump;
    {
        KitChildChunk chunk(a_pStream, CHUNK_CLUMP);
        pClump = chunk.Found() ? ClumpStreamRead(a_pStream) : nullptr;
        if (pClump && !chunk.Finish()) {
            KitClumpDestroy(pClump);
            pClump = nullptr;
        }
    }
    if (!pClump) return false;
    // The player keeps the frame's hierarchy; the rest goes with the clump.
    KitFrame* pFrame = PlayerFrame(pClump->m_pFrame, &a_pPlayer->m_bHierarchy);
    // The chosen frame has to leave the clump before the clump is destroyed. A root is let go by
    // clearing the clump's pointer, a deeper frame by unlinking it from its parent.
    if (pFrame == pClump->m_pFrame)
        pClump->m_pFrame = nullptr;
    else
        KitFrameRemoveChild(pFrame);
    KitTeamPlayerBind(a_pTeam, a_pPlayer, pFrame, a_pPlayer->m_bHierarchy);
    KitClumpDestroy(pClump);
    return true;
}

// Records until one of kind 0. A texture no dictionary holds drops its record.
bool ReadOverrides(BinStream* a_pStream, KitTeam* a_pTeam) {
    // The closing record is also read at its full five values, because its kind is looked at only
    // afterwards.
    for (;;) {
        int32_t ai32Record[5];
        if (!kitfields::I32s(a_pStream, ai32Record, kOverrideSize / 4, CHUNK_TEAM, "texture override")) return false;
        int32_t i32Kind = ai32Record[0];
        if (i32Kind == 0) return true;
        if (i32Kind < 1 || i32Kind > 3) return RefuseTeam(a_pStream, CHUNK_TEAM, "texture override kind", i32Kind);
        KitTexture* pTexture;
        {
            KitChildChunk chunk(a_pStream, CHUNK_TEXTURE);
            if (!chunk.Found()) return false;
            // The error code is inspected after the read, so an older KIT_ERR_NO_TEXTURE must not
            // linger and make a different failure look like a missing texture.
            KitErrorClear();
            pTexture = TextureStreamRead(a_pStream);
            if (!pTexture && KitLastErrorCode() != KIT_ERR_NO_TEXTURE) return false;
            // The chunk is finished even when no texture was found, as the next record can only be
            // read from behind it.
            if (!chunk.Finish()) {
                KitTextureDestroy(pTexture);
                return false;
            }
        }
        // A record dropped here skips the index checks below, so its element, slot and material
        // are never looked at.
        if (!pTexture) continue;
        KitTeamOverride entry;
        entry.m_ui32Element = uint32_t(ai32Record[1]);
        entry.m_ui32Slot = uint32_t(ai32Record[2]);
        entry.m_ui32Material = uint32_t(ai32Record[3]);
        // Kind 1 names no single player and ignores the fifth value, kind 2 counts players from
        // the front and kind 3 from the back. With 4 players, a value of 0 under kind 3 gives
        // player 3, and a value of 3 gives player 0.
        entry.m_i32Player = i32Kind == 1 ? -1 : i32Kind == 2 ? ai32Record[4] : int32_t(a_pTeam->m_ui32PlayerCount) - 1 - ai32Record[4];
        entry.m_pTexture = pTexture;
        const KitTeamDictionary* pDictionary = a_pTeam->m_pDictionary;
        // Element and slot are bounded before they index the arrays; an out-of-range pair gives
        // null and is refused below like an empty slot.
        const KitAtomic* pAtomic = entry.m_ui32Element < pDictionary->m_ui32ElementCount && entry.m_ui32Slot < kKitTeamSlots
                                       ? pDictionary->m_pElements[entry.m_ui32Element].m_apSlots[entry.m_ui32Slot]
                                       : nullptr;
        // The last condition keeps -1 reserved for kind 1: with 4 players, kind 3 with a value of
        // 4 also works out to -1 and has to be refused.
        bool bOk = pAtomic && entry.m_ui32Material < uint32_t(pAtomic->m_pGeometry->m_Materials.m_i32Count) &&
                   entry.m_i32Player >= -1 && entry.m_i32Player < int32_t(a_pTeam->m_ui32PlayerCount) &&
                   (i32Kind == 1 || entry.m_i32Player >= 0);
        if (!bOk) {
            KitTextureDestroy(pTexture);
            return RefuseTeam(a_pStream, CHUNK_TEAM, "texture override names no material of the dictionary", i32Kind);
        }
        // The team takes over the texture only if the entry was added; otherwise it is still ours
        // to destroy.
        if (!KitTeamAddOverride(a_pTeam, entry)) {
            KitTextureDestroy(pTexture);
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_TEAM, "no memory for a texture override");
            return false;
        }
    }
}

}  // namespace

KitTeamDictionary* TeamDictionaryStreamRead(BinStream* a_pStream) {
    int32_t i32Elements = 0, i32Slots = 0;
    if (!FindTeamStruct(a_pStream) ||
        !kitfields::I32(a_pStream, &i32Elements, CHUNK_TEAM_DICTIONARY, "element count") ||
        !kitfields::I32(a_pStream, &i32Slots, CHUNK_TEAM_DICTIONARY, "slot count"))
        return nullptr;
    // Each element takes at least its mask and its kind.
    if (i32Elements < 0 || uint64_t(i32Elements) * 8 > BinStreamRemaining(a_pStream)) {
        RefuseTeam(a_pStream, CHUNK_TEAM_DICTIONARY, "element count beyond the bytes left", i32Elements);
        return nullptr;
    }
    KitTeamDictionary* pDictionary = KitTeamDictionaryCreate(uint32_t(i32Elements));
    if (!pDictionary) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_TEAM_DICTIONARY, "no memory for %d elements", i32Elements);
        return nullptr;
    }
    bool bOk = true;
    // The masks of all elements come before the first element's kind and atomics, hence two loops
    // over the same elements.
    for (int32_t e = 0; bOk && e < i32Elements; ++e) {
        uint32_t& mask = pDictionary->m_pElements[e].m_ui32Mask;
        // Bits beyond the last slot are refused because ReadElementSlots would pass over them
        // without reading anything.
        bOk = kitfields::U32(a_pStream, &mask, CHUNK_TEAM_DICTIONARY, "slot mask") &&
              (mask < (1u << kKitTeamSlots) || RefuseTeam(a_pStream, CHUNK_TEAM_DICTIONARY, "slot mask", mask));
    }
    for (int32_t e = 0; bOk && e < i32Elements; ++e) bOk = ReadElementSlots(a_pStream, &pDictionary->m_pElements[e]);
    if (!bOk) {
        KitTeamDictionaryDestroy(pDictionary);
        return nullptr;
    }
    return pDictionary;
}

KitTeam* TeamStreamRead(BinStream* a_pStream, KitTeamDictionary* a_pDictionary) {
    int32_t ai32Counts[2];
    float afDistance[2];
    if (!FindTeamStruct(a_pStream) || !kitfields::I32s(a_pStream, ai32Counts, 2, CHUNK_TEAM, "counts") ||
        !kitfields::F32s(a_pStream, afDistance, 2, CHUNK_TEAM, "distance"))
        return nullptr;
    int32_t i32Elements = ai32Counts[0], i32Players = ai32Counts[1];
    // Equal counts let one number serve both as the length of each player's element list and as
    // the dictionary's size.
    if (!a_pDictionary || i32Elements != int32_t(a_pDictionary->m_ui32ElementCount)) {
        RefuseTeam(a_pStream, CHUNK_TEAM, "element count other than the dictionary's", i32Elements);
        return nullptr;
    }
    // Each player takes its fixed fields, its element slots and a clump header.
    uint64_t ui64Player = kPlayerFixedSize + 4 * uint64_t(i32Elements) + kChunkHeaderSize;
    // Checked before the allocation, so a huge count cannot ask for more players than the stream
    // could hold. With 3 elements a player needs at least 28 + 12 bytes and a chunk header.
    if (i32Players < 0 || uint64_t(i32Players) * ui64Player > BinStreamRemaining(a_pStream)) {
        RefuseTeam(a_pStream, CHUNK_TEAM, "player count beyond the bytes left", i32Players);
        return nullptr;
    }
    KitTeam* pTeam = KitTeamCreate(uint32_t(i32Players), uint32_t(i32Elements), a_pDictionary);
    if (!pTeam) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_TEAM, "no memory for %d players", i32Players);
        return nullptr;
    }
    pTeam->m_fDistance = afDistance[0];
    // A distance of 0 gives 0 instead of a division by zero; a distance of 20 gives 0.25.
    pTeam->m_fInvDistance = afDistance[0] != 0.0f ? 5.0f / afDistance[0] : 0.0f;
    bool bOk = true;
    for (int32_t p = 0; bOk && p < i32Players; ++p) bOk = ReadPlayer(a_pStream, pTeam, &pTeam->m_pPlayers[p]);
    // Overrides follow the last player in the stream, so they are read only if every player was.
    if (!bOk || !ReadOverrides(a_pStream, pTeam)) {
        KitTeamDestroy(pTeam);
        return nullptr;
    }
    return pTeam;
}
