#pragma once
// A distribution shape of the bonus service: how the bonuses of one bonus-data entry are
// laid out around a centre, each given a landing offset and a vertical launch speed, and
// spawned at once or queued.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/GameplayClassIds.h"

struct CVector3;

class CKBonusConfigType : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKBonusConfigType, CKObject)
public:
    // Kind 0: the base word; the shapes read their fields after it.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // Lays out one entry: the bonuses appear at a_pBase and land around a_pCentre, the
    // shape turned to the heading of a_pDirection.
    virtual void Distribute(const CKBonusData::Entry* a_pEntry, const CVector3* a_pBase, const CVector3* a_pDirection,
                            const CVector3* a_pCentre, bool a_bImmediate, bool a_bRandomPlacement) = 0;
    virtual bool IsRadial() = 0;

    uint32_t m_ui32Word = 0;  // kept; neither shape reads it

protected:
    // The landing point becomes the throw vector from the base; spawned at once (the sound
    // on the last bonus of the entry) or queued, on the bonus service of the directory.
    static void Emit(int32_t a_i32Kind, const CVector3* a_pBase, const CVector3* a_pLanding, float a_fSpeed,
                         bool a_bImmediate, bool a_bLast);
};
