#pragma once
// A counter of scripted steps between a minimum and a maximum. An add that reaches the
// maximum wraps to the minimum and counts a loop; the loop that meets the limit leaves the
// value at the maximum instead, and adds do nothing more until the loops are lowered. A
// subtraction below the minimum takes a loop back and carries the deficit from the maximum.
#include "gameplay/interfaces/CKCounterInterfaces.h"
#include "scripting/counters/CKCounter.h"

class CKIntegerCounter : public CKCounter, public CKIntegerCounterInterface {
    K_DECLARE_CLASS(CKIntegerCounter, CKCounter)
public:
    static constexpr uint32_t kQueryValue = 1;
    static constexpr uint32_t kQueryAtMinimum = 3;
    static constexpr uint32_t kQueryAtMaximum = 4;
    static constexpr uint32_t kQueryAtInitial = 5;
    static constexpr uint32_t kQueryAtLimit = 6;
    static constexpr uint32_t kQueryNoLoops = 7;
    static constexpr uint32_t kQueryLoopsReached = 8;

    // 0x2100-0x2104 and, with a 32-bit signed amount, 0x210B and 0x210C (a missing amount
    // is refused); the time counter's messages are not consumed.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: initial, minimum, maximum, loop limit, then the wrap, underflow and finish
    // lists. A list the stream cannot hold refuses the record and leaves the counter as
    // it was. The value and the loops are the service's resets' to set.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Ids 1-8; the argument of id 8 is the loop count asked for.
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    // Value := initial, loops := 0.
    void Reset() override;
    int32_t GetValue() override { return m_i32Value; }
    int32_t GetMaximum() override { return m_i32Maximum; }

    void Add(int32_t a_i32Amount);
    void Subtract(int32_t a_i32Amount);

    int32_t m_i32Value = 0;
    int32_t m_i32Minimum = 0;
    int32_t m_i32Maximum = 0;
    int32_t m_i32Initial = 0;
    CKEventList m_UnderflowEvents;
};
