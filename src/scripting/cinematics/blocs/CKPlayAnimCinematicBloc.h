#pragma once
// Plays one of its actor's animations: for a time, looping, to its end or over a segment
// of it, optionally keeping the actor on the ground, with its blob shadow under it.
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "scripting/cinematics/CKCinematicBloc.h"

class CKPlayAnimCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKPlayAnimCinematicBloc, CKCinematicBloc)
public:
    // Mode bits.
    static constexpr uint8_t kModeLoop = 0x1;
    static constexpr uint8_t kModeToEnd = 0x2;
    static constexpr uint8_t kModeSegment = 0x4;
    static constexpr uint8_t kModeKeepOnGround = 0x8;
    static constexpr float kNotStarted = -1.0f;

    CKPlayAnimCinematicBloc();

    int Notify(int a_iCode) override;
    // Kind 0: the head, then what Load reads, in its order.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, duration, animation, start time, mode, start offset, end time.
    // Refused: a value that is not a number, an animation index below -1 or past the
    // actor's dictionary when that is known.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the animation index against the actor's dictionary, now loaded; a bad one is
    // reported and the bloc plays nothing.
    int AfterLoad(int a_iKind) override;
    void Start() override;
    void Finish() override;
    void Update(CKTimer* a_pFrame) override;
    void Reset() override;

    bool RequiresEnabledActor() override { return true; }
    bool IsExclusive() override { return true; }
    uint32_t GetAnimationCount() override { return 1; }
    int32_t GetAnimation(uint32_t) override { return m_i32Animation; }

    float m_fDuration = 0.0f;
    float m_fStartTime = kNotStarted;  // scene time of the first update
    float m_fStartOffset = 0.0f;
    float m_fEndTime = 0.0f;
    int32_t m_i32Animation = -1;
    uint8_t m_ui8Mode = 0;
    CKCollisionFilter m_GroundFilter;
    CKGroundContact m_GroundContact;
    CVector3 m_ActorPosition{0.0f, 0.0f, 0.0f};

private:
    void PlaceActor();
};
