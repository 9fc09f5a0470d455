#pragma once
// Moves a blender's weight over time so that a node fades from the pose it shows to a new
// animation: mode 1 fades from a frozen capture of the old pose, mode 2 lets the old
// animation keep playing under the fade. Embedded in the animation player, not a class
// of its own.
#include <cstdint>

class CKBlenderController;
class CKAnmController;
class CKStream;

class CAnimationCrossFade {
public:
    enum EMode : uint32_t { kIdle = 0, kFromFrozen = 1, kWhilePlaying = 2 };

    CAnimationCrossFade();
    virtual ~CAnimationCrossFade();

    // Clears the fade and makes A current; the mode is left as it is.
    virtual void Attach(CKBlenderController* a_pBlender);
    virtual void Detach();
    // True while a fade runs.
    virtual bool Update(float a_fTimeStep);
    virtual int Notify(int) { return 1; }
    // Kind 0: the blender as an object reference.
    virtual int Save(CKStream* a_pStream, int a_iKind);
    // Kind 0: the blender, then an idle fade on source A at weight 0.
    virtual int Load(CKStream* a_pStream, int a_iKind);
    virtual int AfterLoad(int) { return 1; }

    // Switches sources (freezing the old pose unless mode 2) and starts a fade; answers the
    // mode that took effect. The caller then sets the new animation on the current source.
    uint32_t Start(uint32_t a_ui32Mode, float a_fFadeTime);
    // No fade: A current, the blender at the weight.
    void SetFixedWeight(float a_fWeight);
    // The source the newest animation plays on.
    CKAnmController* GetCurrentSource() const;

    CKBlenderController* m_pBlender;  // not owned
    float m_fFadeTime;
    float m_fRemaining;
    uint32_t m_ui32Current;  // 0 source A, 1 source B
    uint32_t m_ui32Mode;
};
