#pragma once
#include "core/objects/CKManagedObject.h"

// The part shared by hooks and groups: the links and flags by which a bundle gives them
// their phases and updates.
class CKEntity : public CKManagedObject {
    K_DECLARE_ABSTRACT_CLASS(CKEntity, CKManagedObject)
public:
    // Flag bits: 0 asleep, 1 taken over, 2 inactive (its sector is not active), 5 refresh
    // requested. The update skips an entity while any of bits 0-2 is set.
    static constexpr uint32_t kAsleepBit = 0x1;
    static constexpr uint32_t kEnabledBit = 0x2;
    static constexpr uint32_t kInactiveBit = 0x4;
    static constexpr uint32_t kHeldBackBits = kAsleepBit | kEnabledBit | kInactiveBit;
    static constexpr uint32_t kRefreshBit = 0x20;
    static constexpr uint32_t kDefaultPriority = 0x7FFFFFFF;

    // Objects read from a level file stay inactive until their sector comes in.
    int AfterLoad(int a_iKind) override;
    // When the sector is the activation identifier: clear the inactive bit and OnActivate,
    // respectively OnDeactivate and set the inactive bit.
    void ActivateIf(int a_iSector) override;
    void DeactivateIf(int a_iSector) override;

    virtual void Wake() {}
    virtual void Sleep() {}
    virtual int AnswerMinusOne() { return -1; }
    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    // The take-over notifications the core manager sends before storing bit 1.
    virtual void Enable() {}
    virtual void Disable() {}

    // Kind 0 only: the flags word, the activation identifier, then the next member.
    int LoadFields(CKStream* a_pStream, int a_iKind);
    bool IsHeldBack() const { return (m_ui32Flags & kHeldBackBits) != 0; }

    CKEntity* m_pNextMember = nullptr;  // link in the bundle list that holds the entity
    uint32_t m_ui32Priority = kDefaultPriority;  // compared unsigned, larger first
    uint32_t m_ui32Flags = 0;
    int32_t m_i32ActivationId = 0;  // a sector number
    CKEntity* m_pNextInGroup = nullptr;  // link in the member or sub-group list of a group
};
