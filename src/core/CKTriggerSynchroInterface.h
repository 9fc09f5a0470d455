#pragma once
#include <cstdint>

// The level's trigger synchronisation: one entry per sector, switched with the sector.
class CKTriggerSynchroInterface {
public:
    virtual ~CKTriggerSynchroInterface() = default;
    // Finds the entry whose key is the sector and sets its state; nothing without one.
    virtual void SetSectorActive(int32_t a_i32Sector, uint8_t a_ui8State) = 0;
};
