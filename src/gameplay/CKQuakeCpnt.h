#pragma once
// gameplay: the gameplay framework's components, hooks and services.
//
// A shake described once: its duration and the channels (sine curves) that feed its
// twelve outputs. Running shakes are its updaters.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

class CKQuakeCpnt : public CKComponent {
    K_DECLARE_CLASS(CKQuakeCpnt, CKComponent)
public:
    struct Channel {
        CKObject* m_pCurve;
        uint32_t m_ui32Mask;     // bit k: the curve feeds output k
        float m_afWeights[4];    // per group of three outputs
    };

    CKQuakeCpnt();

    // Kind 0: duration, then the channel count and channels. The sine curves the
    // channels name are not built yet, so a record with channels is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;

    float m_fDuration;  // seconds
    uint32_t m_ui32ChannelCount;
};
