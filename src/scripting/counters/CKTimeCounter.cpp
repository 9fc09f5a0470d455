/*
 * Moves a time value through a repeating period, turning each full period into a loop and
 * signalling lists on a wrap and at the loop limit. Messages and the frame update both end in
 * Advance, while Subtract undoes time without signalling. Time, loops and the running flag are the
 * changing state; Load and Save handle only the period, the limit and the two lists, so a load
 * does not restart the count.
 */
#include "scripting/counters/CKTimeCounter.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"

K_REGISTER_CLASS(CKTimeCounter);

namespace {

constexpr const char* kTimeCounterRecord = "time counter";

// The cast is unchecked: BindQuery stores this counter in the binding next to the query function,
// and the functions below count on that pairing.
CKTimeCounter* TimeCounterOf(CKObject* a_pObject) { return static_cast<CKTimeCounter*>(a_pObject); }

float TimeCounterTimeQuery(CKObject* a_pObject, uint32_t) { return TimeCounterOf(a_pObject)->m_fTime; }
bool TimeCounterRunningQuery(CKObject* a_pObject, uint32_t) { return TimeCounterOf(a_pObject)->IsRunning(); }
bool TimeCounterAtLimitQuery(CKObject* a_pObject, uint32_t) {
    return TimeCounterOf(a_pObject)->m_ui32Loops == TimeCounterOf(a_pObject)->m_ui32LoopLimit;
}
bool TimeCounterNoLoopsQuery(CKObject* a_pObject, uint32_t) { return TimeCounterOf(a_pObject)->m_ui32Loops == 0; }
bool TimeCounterLoopsReachedQuery(CKObject* a_pObject, uint32_t a_ui32Loops) {
    // With 3 loops counted, asking for 2 or 3 answers true and 4 answers false; asking for 0 is
    // true at once.
    return TimeCounterOf(a_pObject)->m_ui32Loops >= a_ui32Loops;
}

}  // namespace

void CKTimeCounter::Reset() {
    m_fTime = 0.0f;
    m_ui32Loops = 0;
    // Clears the running bit alone, so other flag bits survive a reset.
    m_ui32Flags &= ~kRunning;
}

void CKTimeCounter::SetRunning(bool a_bOn) {
    if (a_bOn)
        m_ui32Flags |= kRunning;
    else
        m_ui32Flags &= ~kRunning;
}

void CKTimeCounter::Advance(float a_fAmount) {
    if (IsFinished()) return;
    const float fTime = m_fTime + a_fAmount;
    // An amount beyond any game's length (or not a number) is no time at all.
    if (!std::isfinite(fTime)) return;
    // Landing exactly on the period is a wrap: the remainder is then 0 and one loop is counted.
    if (fTime < m_fPeriod) {
        m_fTime = fTime;
        return;
    }
    m_WrapEvents.Signal(this);
    // The remainder of two floats is exact, and below the period; the periods passed
    // are counted from it, never one subtraction at a time.
    const float fLeft = std::fmod(fTime, m_fPeriod);
    // With a period of 2, a time of 1.5 and an amount of 5, fTime is 6.5, fLeft 0.5 and dWraps 3.
    // Adding 0.5 before the floor rounds to the nearest whole number, so a quotient a hair under 3
    // does not lose a loop.
    const double dWraps =
        std::floor((static_cast<double>(fTime) - static_cast<double>(fLeft)) / static_cast<double>(m_fPeriod) + 0.5);
    // Loops that can still be counted, up to the limit or, without one, up to the largest 32-bit
    // value. At loop 1 of a limit of 3 the room is 2, so the 3 wraps above finish the counter and
    // the surplus is dropped.
    const double dRoom = static_cast<double>(HasLoopLimit() ? m_ui32LoopLimit - m_ui32Loops : UINT32_MAX - m_ui32Loops);
    if (HasLoopLimit() && dWraps >= dRoom) {
        // Loops, time and the running flag are settled before the finish list is signalled, so
        // whatever it reaches finds the counter already stopped at its period.
        m_ui32Loops = m_ui32LoopLimit;
        m_fTime = m_fPeriod;
        SetRunning(false);
        m_FinishEvents.Signal(this);
        return;
    }
    // The comparison comes before the conversion: a dWraps below the room fits in 32 bits and the
    // sum cannot overflow; otherwise the count stays at its largest value.
    m_ui32Loops = dWraps >= dRoom ? UINT32_MAX : m_ui32Loops + static_cast<uint32_t>(dWraps);
    m_fTime = fLeft;
}

void CKTimeCounter::Subtract(float a_fAmount) {
    const float fTime = m_fTime - a_fAmount;
    if (!std::isfinite(fTime)) return;
    if (fTime >= 0.0f) {
        m_fTime = fTime;
    } else if (m_ui32Loops == 0) {
        m_fTime = 0.0f;
    } else {
        // With a period of 10, 2 loops and a time of 3, taking 5 off gives -2, so 1 loop and a
        // time of 8. Taking 20 off gives -17, then -7 after the carry, so 1 loop and a time of 0.
        --m_ui32Loops;
        // One loop back at most: a deficit longer than the period stops at 0.
        const float fCarried = fTime + m_fPeriod;
        m_fTime = fCarried < 0.0f ? 0.0f : fCarried;
    }
}

// Answers 0 for a message acted on, 2 for an add or subtract with an unusable amount and 1 for a
// message it does not take.
int CKTimeCounter::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    switch (a_ui16Message) {
        case kMsgToInitial: m_fTime = 0.0f; return 0;
        case kMsgClearLoops: m_ui32Loops = 0; return 0;
        // Unlike kMsgStopAndReset, this leaves the running flag alone, so a running counter goes
        // on from 0.
        case kMsgReset:
            m_fTime = 0.0f;
            m_ui32Loops = 0;
            return 0;
        case kMsgStart: SetRunning(true); return 0;
        case kMsgRestart:
            m_fTime = 0.0f;
            SetRunning(true);
            return 0;
        case kMsgResetAndStart:
            m_fTime = 0.0f;
            m_ui32Loops = 0;
            SetRunning(true);
            return 0;
        case kMsgStop: SetRunning(false); return 0;
        case kMsgStopAtZero:
            SetRunning(false);
            m_fTime = 0.0f;
            return 0;
        case kMsgStopAndReset: Reset(); return 0;
        case kMsgAdd:
        case kMsgSubtract: {
            if (!a_pParam) return 2;
            float fAmount;
            // The amount's bytes are copied out, which asks no alignment of the parameter's
            // address.
            std::memcpy(&fAmount, a_pParam, sizeof(fAmount));
            if (!std::isfinite(fAmount)) return 2;
            if (a_ui16Message == kMsgAdd)
                Advance(fAmount);
            else
                Subtract(fAmount);
            return 0;
        }
        default: return 1;
    }
}

int CKTimeCounter::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const float fPeriod = a_pStream->ReadF32();
    const uint32_t ui32LoopLimit = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kTimeCounterRecord, "the record ends in its period");
    // This must be tested apart from the minimum, because a comparison with a NaN is false and
    // would let it through.
    if (!std::isfinite(fPeriod))
        return RefuseRecord(a_pStream, kTimeCounterRecord, "its period is not a finite number of seconds");
    if (fPeriod < kMinimumPeriod)
        return RefuseRecord(a_pStream, kTimeCounterRecord, "its period of %g s is shorter than %g s",
                            static_cast<double>(fPeriod), static_cast<double>(kMinimumPeriod));
    // Both lists are read into locals, so a failure in the finish list cannot leave a new wrap
    // list beside an old period.
    CKEventList aLists[2];
    const char* const aszNames[2] = {"wrap", "finish"};
    for (int i = 0; i < 2; ++i) {
        aLists[i].Load(a_pStream, 0);
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kTimeCounterRecord, "its %s list does not fit in what is left of the stream",
                                aszNames[i]);
    }
    m_fPeriod = fPeriod;
    m_ui32LoopLimit = ui32LoopLimit;
    m_WrapEvents = aLists[0];
    m_FinishEvents = aLists[1];
    return 1;
}

int CKTimeCounter::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteF32(m_fPeriod);
    a_pStream->WriteU32(m_ui32LoopLimit);
    m_WrapEvents.Save(a_pStream, 0);
    m_FinishEvents.Save(a_pStream, 0);
    return 1;
}

int CKTimeCounter::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return 1;
    switch (a_pBinding->m_ui32QueryId) {
        case kQueryTime: BindFloatQuery(a_pBinding, &TimeCounterTimeQuery); break;
        case kQueryRunning: CKQueryBinding::Bind(a_pBinding, &TimeCounterRunningQuery); break;
        case kQueryAtLimit: CKQueryBinding::Bind(a_pBinding, &TimeCounterAtLimitQuery); break;
        case kQueryNoLoops: CKQueryBinding::Bind(a_pBinding, &TimeCounterNoLoopsQuery); break;
        case kQueryLoopsReached: CKQueryBinding::Bind(a_pBinding, &TimeCounterLoopsReachedQuery); break;
        // Ids without a case here, 2 among them, go to the base class, which then answers for the
        // binding itself; m_pObject is set below only for this class's own queries.
        default: return CKCounter::BindQuery(a_pBinding, a_iFlag);
    }
    a_pBinding->m_pObject = this;
    return 0;
}
