#pragma once
#include <cstdint>

#include "core/objects/CKObject.h"

// What an event list raises: an operand of a trigger's condition that watches for an
// event. Firing a list raises the operand and marks its trigger for evaluation; the
// trigger service lowers the unlatched ones again after its update.
class CKEventOperandInterface {
public:
    static constexpr uint8_t kSignalled = 0x01;
    // A latched operand stays raised until its condition resets it.
    static constexpr uint8_t kLatched = 0x02;

    virtual ~CKEventOperandInterface() = default;
    virtual uint8_t& EventFlags() = 0;
    // Sets the dirty byte of the trigger whose condition holds the operand, so the
    // trigger service evaluates it in its next walk of the domains.
    virtual void MarkTriggerDirty() = 0;

    bool IsSignalled() { return (EventFlags() & kSignalled) != 0; }
    bool IsLatched() { return (EventFlags() & kLatched) != 0; }
    void Raise() { EventFlags() |= kSignalled; }
    void Lower() { EventFlags() &= static_cast<uint8_t>(~kSignalled); }
};

// The operand an event list's entry is; null for an entry that is none.
inline CKEventOperandInterface* EventOperand(CKObject* a_pEntry) {
    return dynamic_cast<CKEventOperandInterface*>(a_pEntry);
}
