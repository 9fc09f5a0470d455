#pragma once
// The level script's counters: an integer counter counts scripted steps between a minimum
// and a maximum, a time counter measures game time against a period. Both count their
// wraps up to an optional limit, fire event lists when they wrap and finish, obey the
// counter messages and answer queries for conditions. The counter service holds them.
#include <cstdint>

#include "core/objects/CKEventList.h"
#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKCounter : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKCounter, CKObject)
public:
    // Messages; only the add and the subtract read their parameter.
    static constexpr uint16_t kMsgToInitial = 0x2100;
    static constexpr uint16_t kMsgToMinimum = 0x2101;
    static constexpr uint16_t kMsgToMaximum = 0x2102;
    static constexpr uint16_t kMsgClearLoops = 0x2103;
    static constexpr uint16_t kMsgReset = 0x2104;
    static constexpr uint16_t kMsgStart = 0x2105;
    static constexpr uint16_t kMsgRestart = 0x2106;
    static constexpr uint16_t kMsgResetAndStart = 0x2107;
    static constexpr uint16_t kMsgStop = 0x2108;
    static constexpr uint16_t kMsgStopAtZero = 0x2109;
    static constexpr uint16_t kMsgStopAndReset = 0x210A;
    static constexpr uint16_t kMsgAdd = 0x210B;
    static constexpr uint16_t kMsgSubtract = 0x210C;

    // Query 2 of both counters: the loop count.
    static constexpr uint32_t kQueryLoops = 2;

    // Code 0 registers the counter with the saving manager.
    int Notify(int a_iCode) override;
    // Id 2: the loop count.
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    // Back to the state the service's resets give.
    virtual void Reset() = 0;

    bool HasLoopLimit() const { return m_ui32LoopLimit != 0; }
    bool IsFinished() const { return HasLoopLimit() && m_ui32Loops >= m_ui32LoopLimit; }

    uint32_t m_ui32Loops = 0;
    // 0: no limit.
    uint32_t m_ui32LoopLimit = 0;
    CKEventList m_WrapEvents;
    CKEventList m_FinishEvents;

protected:
    // One more loop; a count without a limit stays at its top rather than wrap to 0.
    void CountLoop() {
        if (m_ui32Loops != UINT32_MAX) ++m_ui32Loops;
    }
};
