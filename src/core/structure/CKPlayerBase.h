#pragma once
// The abstract player profile: two values and a byte it saves, and the game state it
// owns (the progress that goes with the profile).
#include "core/objects/CKObject.h"

class CKGameState;

class CKPlayerBase : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKPlayerBase, CKObject)
public:
    // Codes 0, 1 and 4 register the player; code 5 the player and its game state.
    int Notify(int a_iCode) override;
    // Kind 5: the first value, the byte and the last value (9 bytes).
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 1: the owned game state. Kind 5: what Save writes.
    int Load(CKStream* a_pStream, int a_iKind) override;

    virtual void CopyFrom(const CKPlayerBase* a_pOther);
    virtual void Reset();
    // The owned state captures the world's progress.
    virtual void Refresh();

    uint32_t m_ui32FirstValue = 0;
    uint8_t m_ui8Byte = 0;
    CKGameState* m_pOwned = nullptr;
    uint32_t m_ui32LastValue = 0;
};
