#pragma once
// A zone of caged birds: each bird stands on a beacon of the level and has a state byte
// (what it means is the bird hooks' matter; the zone only keeps and copies it). The game
// file gives the birds' starting states and count, the level file their beacons.
#include "core/loading/CKBeaconSet.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKIdentifiedObject.h"
#include "game/GameClassIds.h"

class CKY6GameBirdZone : public CKGameLevelItem {
    K_DECLARE_CLASS(CKY6GameBirdZone, CKGameLevelItem)
public:
    // Not consumed, whatever the message.
    int HandleMessage(uint16_t, void*) override { return 1; }
    int Notify(int) override { return 1; }
    // Kind 7 (after the link): starting count, then a 32-bit bird count and one starting
    // state byte per bird. Kind 0: a 32-bit beacon count and four 16-bit words per beacon,
    // replacing the previous beacons.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // After the game file (and a level file that defines the zone) the current count and
    // states start from the starting ones.
    int AfterLoad(int a_iKind) override;
    // Clears the global-part bit; one bird left of one at the start.
    void ResetGlobalPart() override;
    // Clears the global-part bit and empties the three arrays to room for 8.
    void Clear() override;
    // No bird left.
    void CompleteAll() { m_i32BirdsLeft = 0; }
    // Current count and states back to the starting ones.
    void ResetBirds();

    int32_t m_i32BirdsLeft = 1;
    int32_t m_i32BirdsInitial = 1;
    CKArray<CKBeaconHandle, 8> m_BirdBeacons;
    CKArray<uint8_t, 8> m_BirdStates;
    CKArray<uint8_t, 8> m_BirdStatesInitial;
};
