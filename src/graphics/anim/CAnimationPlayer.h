#pragma once
// The cross-fade through which an object plays its animations: each new animation goes to
// the blender's current source while the other source fades out, frozen (mode 1) or still
// playing (mode 2). Embedded in its owner, not a class of its own.
#include <cstdint>

#include "graphics/anim/CAnimationCrossFade.h"

class CKAnmKeyFrameController;
struct KitAnimation;

class CAnimationPlayer : public CAnimationCrossFade {
public:
    // Starts a fade of a_fFadeTime, then plays the animation on the new current source from
    // a_fStartTime. Answers the mode that took effect (0 without a blender).
    uint32_t Play(const KitAnimation* a_pAnimation, uint32_t a_ui32Mode, float a_fFadeTime, float a_fStartTime);
    // A fixed mix, no fade: A plays a_pA, B plays a_pB, the blender shows a_fWeight of B.
    void PlayBlend(const KitAnimation* a_pA, const KitAnimation* a_pB, float a_fTimeA, float a_fTimeB,
                   float a_fWeight);
    // Advances the fade; in mode 2 the outgoing animation keeps moving under it.
    bool Update(float a_fTimeStep) override;

    // The source not current: the one fading out.
    CKAnmController* GetOutgoingSource() const;

    // A source the player can hand animations to (a key-frame controller), or null.
    static CKAnmKeyFrameController* AsKeyFrame(CKAnmController* a_pSource);
};
