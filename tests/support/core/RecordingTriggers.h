#pragma once
// A trigger service that keeps what it was asked: every list signalled with its sender,
// every operand queued, and the pool slices it handed out. Its reference pool holds as
// many entries as the test gives it (none: every slice is refused). By default a
// signalled list is only kept; a test that wants the operands raised and queued as the
// service would do it sets m_bRaiseOperands.
#include <cstdint>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"

namespace testdata {

class RecordingTriggers : public CKSrvTriggerInterface {
    K_DECLARE_CLASS_WITH(RecordingTriggers, CKSrvTriggerInterface,
                         CKClassIdentity::Concrete(1, 2045, "RecordingTriggers"))
public:
    struct Signal {
        CKEventList* list;
        CKObject* sender;
    };

    explicit RecordingTriggers(uint32_t a_ui32PoolSize = 256) : m_Pool(a_ui32PoolSize, nullptr) {}

    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    CKObject** ReservePoolSlice(uint32_t a_ui32Count) override {
        m_Reserved.push_back(a_ui32Count);
        if (m_Pool.empty() || a_ui32Count > m_Pool.size() - m_ui32Used) return nullptr;
        CKObject** ppSlice = m_Pool.data() + m_ui32Used;
        m_ui32Used += a_ui32Count;
        return ppSlice;
    }
    void SignalEventList(CKEventList* a_pList, CKObject* a_pSender) override {
        m_Signals.push_back({a_pList, a_pSender});
        if (m_bRaiseOperands) CKSrvTriggerInterface::SignalEventList(a_pList, a_pSender);
    }
    void QueueCondition(CKEventOperandInterface* a_pOperand) override { m_Queued.push_back(a_pOperand); }

    // How often the list was signalled.
    int Count(const CKEventList* a_pList) const {
        int n = 0;
        for (const Signal& signal : m_Signals) n += signal.list == a_pList;
        return n;
    }
    int Count(const CKEventList& a_List) const { return Count(&a_List); }
    // The lists signalled, in order.
    std::vector<const CKEventList*> Lists() const {
        std::vector<const CKEventList*> lists;
        for (const Signal& signal : m_Signals) lists.push_back(signal.list);
        return lists;
    }

    std::vector<CKObject*> m_Pool;
    uint32_t m_ui32Used = 0;
    std::vector<uint32_t> m_Reserved;
    std::vector<Signal> m_Signals;
    std::vector<CKEventOperandInterface*> m_Queued;
    bool m_bRaiseOperands = false;
};

}  // namespace testdata
