#pragma once
// A condition paired with an event list and scripted actions: when the trigger service's
// walk finds the condition true, the trigger fires its list, sends its actions and resets
// the condition.
#include <cstdint>

#include "core/objects/CKEventList.h"
#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKCondition;
struct CKTriggerAction;

class CKTrigger : public CKObject {
    K_DECLARE_CLASS(CKTrigger, CKObject)
public:
    CKTrigger() = default;

    int Notify(int a_iCode) override { return m_EventList.Notify(a_iCode); }
    // Triggers are no part of the saved state.
    int Save(CKStream*, int) override { return 1; }
    // Kind 0: its event list, the condition, an action count and the actions, taken in
    // order from the trigger service's action pool, and the always byte. A null condition
    // or one that is no condition, or more actions than the pool has left, refuses the
    // record.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // Signals the trigger's own list, sends each action in order and resets the condition.
    void Fire();

    CKEventList m_EventList;
    CKCondition* m_pCondition = nullptr;
    CKTriggerAction* m_pActions = nullptr;
    uint32_t m_ui32ActionCount = 0;
    // Evaluated at every walk, signalled or not.
    uint8_t m_ui8Always = 0;
    // One of the condition's events was raised since the last evaluation.
    uint8_t m_ui8Dirty = 0;
};
