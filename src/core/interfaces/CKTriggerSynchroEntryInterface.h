#pragma once
#include <cstdint>

// One entry of a trigger synchronisation: switching it stores the state byte and sets or
// clears the active bit of each of its trigger domains.
class CKTriggerSynchroEntryInterface {
public:
    virtual ~CKTriggerSynchroEntryInterface() = default;
    virtual void SetActive(uint8_t a_ui8State) = 0;
};
