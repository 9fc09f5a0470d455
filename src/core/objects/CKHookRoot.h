#pragma once
// The root of every hook: an entity that drives a scene node. Mechanism hooks, heroes,
// enemies, movable characters and the camera hooks derive from it.
#include "core/objects/CKEntity.h"

class CNode;

class CKHookRoot : public CKEntity {
    K_DECLARE_ABSTRACT_CLASS(CKHookRoot, CKEntity)
public:
    // The scene node's state: its flag bits 9-10.
    static constexpr uint32_t kNodeStateShift = 9;
    static constexpr uint32_t kNodeStateMask = 0x3;

    // The two take-over notifications are the entity's Enable and Disable.
    // The component of the class, or null.
    virtual CKObject* GetComponent(uint32_t a_ui32ClassId);
    virtual void BindSounds(void* a_pArgument);
    virtual void OnNotice(void* a_pArgument);
    // Bits 9-10 of the scene node's flags; 0 without node (hooks that know their node's
    // class read it).
    virtual uint32_t GetNodeState() { return 0; }

    // What stands for the hook when something takes it over; null for most hooks.
    CKEntity* m_pOwner = nullptr;
    CNode* m_pNode = nullptr;
};
