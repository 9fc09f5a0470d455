#pragma once
#include <cstdint>

class CKObject;

// A trigger synchronisation: entries found by key and switched on or off. The level's
// has one entry per sector; a game module's link has one for "not done" (key 0) and one
// for "done" (key 1).
class CKTriggerSynchroInterface {
public:
    virtual ~CKTriggerSynchroInterface() = default;
    // Finds the entry whose key is the sector and sets its state; nothing without one.
    virtual void SetSectorActive(int32_t a_i32Sector, uint8_t a_ui8State) = 0;
    // The same lookup by any key.
    virtual void SetEntryActive(int32_t a_i32Key, uint8_t a_ui8State) { SetSectorActive(a_i32Key, a_ui8State); }
    // The game module a module link names; null for other synchronisations.
    virtual CKObject* GetLinkedModule() { return nullptr; }
};
