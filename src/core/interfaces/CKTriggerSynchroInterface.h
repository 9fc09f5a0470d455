#pragma once
#include <cstdint>

#include "core/interfaces/CKTriggerSynchroEntryInterface.h"

class CKObject;

// A trigger synchronisation: entries found by key. The level's has one entry per sector;
// a game module's link has one for "not done" (key 0) and one for "done" (key 1).
class CKTriggerSynchroInterface {
public:
    virtual ~CKTriggerSynchroInterface() = default;
    // The entry whose key equals a_i32Key; null when there is none.
    virtual CKTriggerSynchroEntryInterface* FindEntry(int32_t a_i32Key) = 0;
    // The game module a module link names; null for other synchronisations.
    virtual CKObject* GetLinkedModule() { return nullptr; }
};
