#pragma once
// The sliding block: a push stack that moves by itself. Resting alone on the ground and
// mobile, it moves away from a hero who comes near; pushed by a holder or moving away by
// itself, it keeps sliding cell after cell until the next cell is blocked. Then it rests
// for a while, when it is a plain push stack that heroes may grab, and becomes mobile
// again.
#include "puzzles/pushstacks/CKHkPushStack.h"

class CKHkPushStackType1 : public CKHkPushStack {
    K_DECLARE_CLASS(CKHkPushStackType1, CKHkPushStack)
public:
    // Animations of the block's own set.
    enum ESlideAnimation : uint32_t {
        ANIM_SLIDE_START = 3,  // 3 to 6: a slide starts ahead, behind, to the right, to the left
        ANIM_SLIDE_STOP = 7,   // 7 to 10: it stops
        ANIM_RESTING = 11,
    };
    // Sounds of the block's list.
    static constexpr uint32_t kSoundSlide = 0;
    static constexpr uint32_t kSoundStop = 1;
    static constexpr uint32_t kSoundMobile = 2;
    static constexpr uint32_t kSoundSettle = 3;
    static constexpr uint32_t kSoundGetUp = 4;
    // Animations of the holder's set.
    enum EHolderAnimation : uint32_t {
        HERO_PUSH_CARRYING = 16,
        HERO_SIDE_RIGHT_CARRYING = 18,
        HERO_SIDE_LEFT_CARRYING = 19,
        HERO_PULL = 31,
        HERO_PUSH = 32,
        HERO_SIDE_LEFT = 33,
        HERO_SIDE_RIGHT = 34,
        HERO_STOP = 35,
    };
    // Voice sequences: the holder's own line is its hero index, the pushing line that
    // index plus this; the resting block's sigh.
    static constexpr int32_t kPushLineOffset = 6;
    static constexpr int32_t kRestLine = 8;

    // Kind 0: the push stack's record, then the flee distance, the slide's top speed and
    // acceleration, the rest duration and the dust of the block. Numbers that are not
    // finite, a negative flee distance or rest, and a slide that could never move are
    // refused; so is a record cut short.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void OnActivate() override;
    // A hidden block that waits in Idle with no reappearance to count down is left alone.
    void Update(CKTimer* a_pFrame) override;

    uint8_t StateIdle(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    uint8_t StateHold(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    uint8_t StatePush(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    uint8_t StateGroupLift(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    uint8_t StateFall(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;

    void AnimateIdle(CKTimer* a_pFrame, int32_t a_i32Phase) override;
    bool IsOffIdleAnimation() override;
    bool WasFreeOfRider() override { return (m_ui32StateFlags & (FLAG_RESTING | FLAG_RIDER)) == 0; }
    int32_t GetHeroAnimOffset() override { return 1; }
    bool CanBePlatformed() override { return false; }
    int32_t GetKindCode() override { return 12; }
    bool CanPullUpStep() override { return false; }

    // Moves the point one cell along m_vPushWorld and tells whether the block can go
    // there: reachable (no wall on the way, no higher step) and clear (a stone, another
    // block's top, or a grid cell open to blocks). With a_bCheckHeroes a hero standing in
    // the cell fails it. A cell lower by more than a small step keeps the point's height:
    // the block slides out level, then falls. Answers both together.
    bool TrySlideCell(CVector3* a_pPoint, bool* a_pbReachable, bool* a_pbClear, bool a_bCheckHeroes);
    // A quarter turn of the handle side for a side move to +x (a_fSideways >= 0) or -x of
    // the handle frame.
    void TurnHandleSide(float a_fSideways);
    // The end of a side push: the rig turns a quarter turn about +Y by the angle and the
    // block keeps its heading, so the holder ends at the face it pushes next. Nothing
    // while the slide goes on and the holder's animation runs; true when it turned.
    bool TurnHolderToBlock(CKTimer* a_pFrame, float a_fAngle);

    bool IsResting() const { return (m_ui32StateFlags & FLAG_RESTING) != 0; }

    // Seconds resting in Idle.
    float m_fRestTime = 0.0f;
    // During a slide: the height of the cell it heads for minus the block's.
    float m_fSlideRise = 0.0f;
    CVector3 m_vSlideTarget{0.0f, 0.0f, 0.0f};
    // Loaded.
    CParticlesNodeFx* m_pSlideDustFx = nullptr;
    float m_fFleeDistance = 0.0f;
    float m_fSlideSpeedMax = 1.0f;
    float m_fSlideAcceleration = 1.0f;
    float m_fRestDuration = 0.0f;

protected:
    // Idle while mobile and alone: moves away from the first hero within the flee
    // distance (Push), or rests when no cell away from it is free.
    uint8_t FleeFrom(const CVector3& a_Block, const CVector3& a_Hero);
    // The slide of the update of Push; true when it stopped this frame.
    bool Slide(float a_fDelta, bool* a_pbStopAnimation);
    // The holder's side of the update of Push.
    void DriveHolder(CKTimer* a_pFrame);
    bool HolderPlays(uint32_t a_ui32Index) const;
    void ReleaseHolderEndingPush();
    // A puff of the block's own dust, started at once.
    void PuffSlideDust();
    void LaunchLine(int32_t a_i32Index, bool a_bUnlessPlaying);
};
