#pragma once
// The base of the collectable bonuses: a hook kept in a bonus pool, chained to the next
// bonus of the same pool list through its pool link.
#include <cstdint>

#include "core/objects/CKHookRoot.h"
#include "gameplay/GameplayClassIds.h"

struct CVector3;

class CKHkBonusBase : public CKHookRoot {
    K_DECLARE_ABSTRACT_CLASS(CKHkBonusBase, CKHookRoot)
public:
    // A beacon handle: sector, container, kind-map index, beacon index; all 0xFFFF = none.
    static constexpr uint16_t kNoBeacon = 0xFFFF;

    // The pool link alone.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;

    // Vanishes (a puff where it was) and hides.
    virtual void Expire() = 0;
    // Taken from the pool: free at the position for the lifetime (0 or less: unlimited).
    virtual void Launch(const CVector3* a_pPosition, float a_fLifetime) = 0;
    // Taken by a collector once its pick-up delay ran out; the beacon handle (or null)
    // names the beacon the bonus stood on.
    virtual void Collect(CKHookRoot* a_pCollector, const uint16_t* a_pBeacon) = 0;
    virtual bool IsBeingCollected() = 0;
    virtual void PlaceAt(const CVector3* a_pPosition) = 0;
    virtual void PlaceAtBeacon(const uint16_t* a_pBeacon) = 0;
    virtual void Hide() = 0;
    virtual void ResetGroundContact() = 0;

    // Reads the pool link (kind 0); the read error is left on the stream.
    void LoadPoolLink(CKStream* a_pStream);

    CKHkBonusBase* m_pPoolLink = nullptr;
};
