/*
 * Loads a shake and plays it on state held elsewhere: the running flag, elapsed time and curve
 * states all belong to the updater passed in, so several updaters can share one quake. Start
 * rewinds an updater; each Evaluate then moves its time on by the delta, sums the channels into
 * the outputs and stops the updater at the duration. An updater should therefore be evaluated once
 * per frame.
 */
#include "gameplay/motion/CKQuakeCpnt.h"

#include <algorithm>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "gameplay/motion/CKSinCurve2DCpnt.h"

K_REGISTER_CLASS(CKQuakeCpnt);

namespace {
constexpr uint32_t kChannelBytes = 24;
}  // namespace

CKQuakeCpnt::CKQuakeCpnt() : m_fDuration(0.0f) {}

int CKQuakeCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const float fDuration = a_pStream->ReadF32();
    const int32_t i32Channels = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "quake", "short read");
    // The sign is tested first because the cast would turn -1 into 4294967295. Both tests come
    // before the allocation, so a bad count cannot request a huge array.
    if (i32Channels < 0 || !a_pStream->CheckCount(static_cast<uint32_t>(i32Channels), kChannelBytes))
        return RefuseRecord(a_pStream, "quake", "%d shake channels do not fit the record", i32Channels);
    // Read aside, so that a refused channel leaves the quake as it was.
    CKArray<Channel> channels;
    if (i32Channels > 0 && !channels.Allocate(static_cast<uint32_t>(i32Channels)))
        return RefuseRecord(a_pStream, "quake", "no memory for %d shake channels", i32Channels);
    for (int32_t i = 0; i < i32Channels; ++i) {
        Channel channel;
        channel.m_pCurve = StreamReadRecordRef<CKSinCurve2DCpnt>(a_pStream, "quake", "channel curve");
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "quake", "channel %d: bad curve reference", i);
        channel.m_ui32Mask = a_pStream->ReadU32();
        for (float& fWeight : channel.m_afWeights) fWeight = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "quake", "channel %d: short read", i);
        channels.m_pData[channels.m_ui32Count++] = channel;
    }
    m_fDuration = fDuration;
    MoveArrayStorage(m_Channels, channels);
    return 1;
}

void CKQuakeCpnt::Start(CKQuakeCpntUpdater* a_pUpdater) const {
    a_pUpdater->m_ui32Running = 1;
    a_pUpdater->m_fElapsed = 0.0f;
    for (SSinCurveState& state : a_pUpdater->m_States) CKSinCurve2DCpnt::StartState(&state);
}

void CKQuakeCpnt::Stop(CKQuakeCpntUpdater* a_pUpdater) const {
    a_pUpdater->m_ui32Running = 0;
    a_pUpdater->m_fElapsed = 0.0f;
    for (SSinCurveState& state : a_pUpdater->m_States) CKSinCurve2DCpnt::ClearState(&state);
}

void CKQuakeCpnt::Evaluate(float a_afOut[kOutputCount], float a_fDelta, CKQuakeCpntUpdater* a_pUpdater) const {
    std::fill(a_afOut, a_afOut + kOutputCount, 0.0f);
    if (!a_pUpdater->m_ui32Running) return;
    a_pUpdater->m_fElapsed += a_fDelta;
    // Time is added before this test, so the call that reaches the duration already gives zeros:
    // with 1.0 s and steps of 0.5 s, the second call stops. The negated form also stops on a NaN
    // time.
    if (!(a_pUpdater->m_fElapsed < m_fDuration)) {
        Stop(a_pUpdater);
        return;
    }
    // An updater made for another channel list (or never prepared) runs the channels it
    // has states for.
    const uint32_t ui32Count = std::min(m_Channels.Count(), a_pUpdater->m_States.Count());
    for (uint32_t i = 0; i < ui32Count; ++i) {
        const Channel& channel = m_Channels.m_pData[i];
        // The index still advances past a channel without a curve, which keeps state i paired with
        // channel i.
        if (!channel.m_pCurve) continue;
        const float fValue = channel.m_pCurve->Evaluate(a_fDelta, &a_pUpdater->m_States.m_pData[i]);
        // Weights are shared by threes: mask 0x80 feeds only output 7, with weight 7 / 3 = 2.
        for (int k = 0; k < kOutputCount; ++k)
            if (channel.m_ui32Mask & (1u << k)) a_afOut[k] += fValue * channel.m_afWeights[k / 3];
    }
}
