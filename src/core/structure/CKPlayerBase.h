#pragma once
// The abstract player profile: which level images of its save slot hold a saved level,
// whether the slot is in use, the play time, and the game state it owns (the progress
// that goes with the profile).
#include "core/objects/CKObject.h"

class CKGameState;

class CKPlayerBase : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKPlayerBase, CKObject)
public:
    // Codes 0, 1 and 4 register the player; code 5 the player and its game state.
    int Notify(int a_iCode) override;
    // Kind 5: the level-image mask, the slot-in-use flag and the play time (9 bytes).
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 1: the owned game state. Kind 5: what Save writes.
    int Load(CKStream* a_pStream, int a_iKind) override;

    virtual void CopyFrom(const CKPlayerBase* a_pOther);
    virtual void Reset();
    // The owned state captures the world's progress.
    virtual void Refresh();

    // Bit n: level image n of the profile's slot holds a saved level.
    uint32_t m_ui32LevelImageMask = 0;
    uint8_t m_bSlotInUse = 0;
    // Owned by the game file, not by the profile.
    CKGameState* m_pGameState = nullptr;
    // Seconds.
    float m_fPlayTime = 0.0f;
};
