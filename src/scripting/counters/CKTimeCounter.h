#pragma once
// A counter of game time against a period: while running the counter service advances it
// by the frame time; the add message advances it whether it runs or not. Reaching the
// period fires the wrap list once per advance, however many periods passed, and counts
// each period as a loop; the loop that meets the limit holds the time at the period,
// fires the finish list and stops the counter.
#include "gameplay/interfaces/CKCounterInterfaces.h"
#include "scripting/counters/CKCounter.h"

class CKTimeCounter : public CKCounter, public CKTimeCounterInterface {
    K_DECLARE_CLASS(CKTimeCounter, CKCounter)
public:
    static constexpr uint32_t kRunning = 1u << 0;
    // The shortest period a level may give, in seconds: a shorter one would count
    // thousands of loops a frame, which no script means.
    static constexpr float kMinimumPeriod = 1e-3f;

    static constexpr uint32_t kQueryTime = 1;
    static constexpr uint32_t kQueryRunning = 3;
    static constexpr uint32_t kQueryAtLimit = 4;
    static constexpr uint32_t kQueryNoLoops = 5;
    static constexpr uint32_t kQueryLoopsReached = 6;

    // 0x2100, 0x2103-0x210A and, with a float amount, 0x210B and 0x210C (a missing or
    // non-finite amount is refused); 0x2101 and 0x2102 are not consumed.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: period, loop limit, then the wrap and finish lists. A period below
    // kMinimumPeriod (or not a number), or a list the stream cannot hold, refuses the
    // record and leaves the counter as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Ids 1-6; the argument of id 6 is the loop count asked for.
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    // Time 0, loops 0, stopped.
    void Reset() override;
    float GetTime() override { return m_fTime; }
    float GetPeriod() override { return m_fPeriod; }
    void SetRunning(bool a_bOn) override;
    bool IsRunning() const { return (m_ui32Flags & kRunning) != 0; }

    // By a_fAmount seconds, running or not. The periods passed are counted at once, so
    // an advance costs the same however long it is; a non-finite amount does nothing.
    void Advance(float a_fAmount);
    // Back by a_fAmount seconds, taking one loop back when the time goes below 0; fires
    // nothing.
    void Subtract(float a_fAmount);

    float m_fTime = 0.0f;
    float m_fPeriod = 1.0f;
    uint32_t m_ui32Flags = 0;
};
