#pragma once
#include "core/objects/CKManagedObject.h"

// The part shared by hooks and groups.
class CKEntity : public CKManagedObject {
    K_DECLARE_ABSTRACT_CLASS(CKEntity, CKManagedObject)
public:
    // Flag bits: 0 asleep (inactive for the core manager's on/off test), 1 enabled
    // (taken over), 2 inactive for sector activation, 5 refresh requested.
    static constexpr uint32_t kAsleepBit = 0x1;
    static constexpr uint32_t kEnabledBit = 0x2;
    static constexpr uint32_t kInactiveBit = 0x4;

    // Objects read from a level file sleep until their sector comes in.
    int AfterLoad(int a_iKind) override;
    // The sector phases wake and put to sleep the entities of that sector.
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

    // Kind 0 only: the flags word, the activation identifier, then the bundle reference.
    int LoadFields(CKStream* a_pStream, int a_iKind);

    CKEntity* m_pNextMember = nullptr;  // link in the bundle list that holds the entity
    uint32_t m_ui32Priority = 0x7FFFFFFF;
    uint32_t m_ui32Flags = 0;
    int32_t m_i32ActivationId = 0;  // a sector number
    CKObject* m_pBundle = nullptr;
    CKEntity* m_pNextInGroup = nullptr;  // link in the member or sub-group list of a group
};
