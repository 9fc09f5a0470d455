#pragma once
// gameplay: the gameplay framework's components, hooks and services.
//
// A shake described once: its duration and the channels (sine curves) that feed its
// twelve outputs. Running shakes are its updaters, which keep the curves' states.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

class CKSinCurve2DCpnt;
class CKQuakeCpntUpdater;

class CKQuakeCpnt : public CKComponent {
    K_DECLARE_CLASS(CKQuakeCpnt, CKComponent)
public:
    static constexpr int kOutputCount = 12;

    struct Channel {
        CKSinCurve2DCpnt* m_pCurve;
        uint32_t m_ui32Mask;     // bit k: the curve feeds output k
        float m_afWeights[4];    // per group of three outputs
    };

    CKQuakeCpnt();

    // Kind 0: duration, then the channel count and channels (a sine-curve reference, the
    // output mask and four weights each).
    int Load(CKStream* a_pStream, int a_iKind) override;

    // The operations an updater forwards to; they run on the updater's time and states.
    void Start(CKQuakeCpntUpdater* a_pUpdater) const;
    void Stop(CKQuakeCpntUpdater* a_pUpdater) const;
    // The channels' sum into a_afOut (zeros when not running or once the duration is over).
    void Evaluate(float a_afOut[kOutputCount], float a_fDelta, CKQuakeCpntUpdater* a_pUpdater) const;

    uint32_t GetChannelCount() const { return m_Channels.Count(); }

    float m_fDuration;  // seconds
    CKArray<Channel> m_Channels;
};
