#pragma once
#include <cstdint>

#include "core/objects/CKService.h"

struct CKEventList;

// The trigger service's side of event lists: its shared reference pool and its dirty list.
class CKSrvTriggerInterface : public CKService {
public:
    // A slice of a_ui32Count entries at the running end of the pool; null when full.
    virtual CKObject** ReservePoolSlice(uint32_t a_ui32Count) = 0;
    // Marks the entries of the list and queues their triggers.
    virtual void SignalEventList(CKEventList* a_pList, CKObject* a_pSender) = 0;
};
