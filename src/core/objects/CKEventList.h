#pragma once
#include <cstdint>

class CKEventOperandInterface;
class CKObject;
class CKStream;

// A slice of the trigger service's reference pool that an object fires: the operands of
// the conditions that listen for one of its events. The slice is the pool's, the
// operands are level objects; the list owns neither.
struct CKEventList {
    CKObject** m_ppEntries = nullptr;
    uint32_t m_ui32Count = 0;

    // Kind 0: a 32-bit count and that many object references into the pool; a count of
    // 0 leaves no entries. Without a trigger service, or when its pool is full, the
    // references are read and dropped. Other kinds read nothing. Answers 1.
    int Load(CKStream* a_pStream, int a_iKind);
    // Kind 0 writes what Load reads: the count and the references. Lists are no part of
    // the saved state, so other kinds write nothing. Answers 1.
    int Save(CKStream* a_pStream, int a_iKind);
    int Notify(int) { return 1; }
    // Hands the list to the trigger service (CKSrvTriggerInterface::SignalEventList).
    // The sender is passed on and not used. An empty list does nothing.
    void Signal(CKObject* a_pSender);
};

// The trigger service's queue of signalled operands that are not latched, lowered
// again at the end of its update. Its room is taken when a level loads, so pushing
// never allocates.
//
// The same operand may be queued more than once. A full queue drops its repeats to make
// room (lowering an operand once is enough), so room for the level's count of
// event-list entries holds every operand any list can raise. Beyond that an operand is
// refused and counted, and stays raised until its condition resets it.
class CKConditionQueue {
public:
    CKConditionQueue() = default;
    CKConditionQueue(const CKConditionQueue&) = delete;
    CKConditionQueue& operator=(const CKConditionQueue&) = delete;
    ~CKConditionQueue() { Release(); }

    // Room for a_ui32Capacity operands, dropping what the queue held (without lowering
    // it). False when the engine heap has no room: the queue then has none.
    bool Reserve(uint32_t a_ui32Capacity);
    void Release();

    // Queues the operand at the front; false when it was refused.
    bool PushFront(CKEventOperandInterface* a_pOperand);
    // Lowers every queued operand and empties the queue.
    void LowerAll();

    uint32_t GetCount() const { return m_ui32Count; }
    uint32_t GetCapacity() const { return m_ui32Capacity; }
    uint32_t GetRefusedCount() const { return m_ui32Refused; }
    // Index 0 is the front, the operand queued last.
    CKEventOperandInterface* Get(uint32_t a_ui32Index) const {
        return a_ui32Index < m_ui32Count ? m_ppOperands[m_ui32Count - 1 - a_ui32Index] : nullptr;
    }

private:
    bool Holds(const CKEventOperandInterface* a_pOperand) const;
    void DropRepeats();

    // Oldest first: the front is the last one used.
    CKEventOperandInterface** m_ppOperands = nullptr;
    uint32_t m_ui32Count = 0;
    uint32_t m_ui32Capacity = 0;
    uint32_t m_ui32Refused = 0;
};
