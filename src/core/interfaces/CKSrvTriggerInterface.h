#pragma once
#include <cstdint>

#include "core/interfaces/CKEventOperandInterface.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKService.h"

// The trigger service's side of event lists: its shared reference pool, and the queue of
// operands to lower after its update.
class CKSrvTriggerInterface : public CKService {
public:
    // A slice of a_ui32Count entries at the running end of the pool; null when full.
    virtual CKObject** ReservePoolSlice(uint32_t a_ui32Count) = 0;
    // Fires a list, last entry to first: raises each operand, marks its trigger and
    // queues it unless it is latched. An entry that is no operand is passed over.
    virtual void SignalEventList(CKEventList* a_pList, CKObject* a_pSender) {
        (void)a_pSender;
        if (!a_pList || !a_pList->m_ppEntries) return;
        for (uint32_t i = a_pList->m_ui32Count; i-- > 0;) {
            CKEventOperandInterface* pOperand = EventOperand(a_pList->m_ppEntries[i]);
            if (!pOperand) continue;
            pOperand->Raise();
            pOperand->MarkTriggerDirty();
            if (!pOperand->IsLatched()) QueueCondition(pOperand);
        }
    }
    // Keeps an unlatched operand to lower after the service's next update (a
    // CKConditionQueue's PushFront). A service without a queue keeps it raised.
    virtual void QueueCondition(CKEventOperandInterface* a_pOperand) { (void)a_pOperand; }
};
