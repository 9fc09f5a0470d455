#pragma once
// The ball push stack: a push stack with two forms, two scene nodes under the block's node
// of which one shows at a time, each with its own animations; the block's top ground
// follows the form that shows. Open, it is a cup the heroes cannot push: balls may be
// kicked at it, and it catches a hero ball that comes near, draws it into its seat,
// swallows it (the ball goes out of play, its event lists silent) and closes. Closed, it
// is a plain push stack whose head turns toward the nearest hero; after a set time it
// opens again.
#include "puzzles/pushstacks/CKHkPushStack.h"

class CKHkHeroBall;
class CKSound;
class CSGBranch;

class CKHkPushStackType2 : public CKHkPushStack {
    K_DECLARE_CLASS(CKHkPushStackType2, CKHkPushStack)
public:
    // m_ui8BallFlags: the configuration bit (loaded) and the run-time bits.
    enum EBallFlag : uint8_t {
        BALL_STARTS_OPEN = 1u << 0,
        BALL_OPEN = 1u << 1,
        BALL_SWALLOWING = 1u << 2,
        BALL_OPENING = 1u << 3,
        BALL_SEATED = 1u << 4,
        BALL_SIDE_ENTRY = 1u << 5,
        BALL_ARRIVED = 1u << 6,
    };
    // Animations of the open form's list.
    enum ECupAnimation : uint32_t { CUP_REST = 0, CUP_OPEN = 1, CUP_SWALLOW = 2, CUP_CATCH_SIDE = 3, CUP_CATCH = 4 };
    // Animations of the block's own set beyond the push stack's: held, closing, and the
    // head's two poses (horizontal, then vertical).
    static constexpr uint32_t ANIM_HELD = 3;
    static constexpr uint32_t ANIM_CLOSING = 4;
    static constexpr uint32_t ANIM_AIM_POSES = 5;
    // Sounds of the ball list.
    static constexpr uint32_t kSoundSwallow = 0;
    static constexpr uint32_t kSoundOpening = 1;
    // A caught ball is drawn in no slower than this (m/s) when the cup has no animations
    // to time it: a resting ball arrives too.
    static constexpr float kMinDrawInSpeed = 1.0f;
    // Walls between a ball and the cup are looked for with a sphere this large.
    static constexpr float kCatchProbeRadius = 0.1f;

    CKHkPushStackType2() = default;

    // ---- object ---------------------------------------------------------------------------
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the push stack's record, then the cup's: its numbers, its flags byte (only
    // the starting form is taken), both forms, the head's player, the open form's
    // animations, effects, spots, ground frame and linked object, the ball sounds and the
    // three event lists. Numbers that are not finite, a head turn range that is not above
    // zero or a pitch range that ends before it starts (both divide), a negative capture
    // distance or closed time, no forms or no seat, and a record cut short are refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void BindSounds(void* a_pArgument) override;

    // ---- the push stack's operations replaced -----------------------------------------------
    uint8_t StateIdle(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    uint8_t StateApproach(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    uint8_t StateHold(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    uint8_t StateWobble(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8Other) override;
    void PreStateUpdate(CKTimer* a_pFrame, int32_t a_i32Phase, uint8_t a_ui8State) override;
    void AnimateHold(CKTimer* a_pFrame, int32_t a_i32Phase) override;
    CAnimatedNode* GetAnimatedNode() override;
    CNode* GetBlockNode() override;
    CKObject* GetLinkedObject() override { return IsOpen() ? m_pCupLinkedObject : m_pLinkedObject; }
    float GetHeroHoldOffset(CKHkY6Hero* a_pHero) override;
    bool IsHidden() override;
    void Hide() override;
    void Show() override;
    int32_t GetKindCode() override { return 7; }
    void PlayLandSound() override;

    // ---- the ball ---------------------------------------------------------------------------
    // The nearest hero ball in play that no wall hides from the cup is caught.
    void CaptureBall();
    // The caught ball goes to its seat; once seated the swallow starts.
    void DrawBallIn(CKTimer* a_pFrame);
    void StartSwallow();
    // The swallow and the closing that follows it.
    void Close(CKTimer* a_pFrame);
    // The closed block opens; true once the open form's opening ended.
    bool OpenAgain(CKTimer* a_pFrame);
    // The closed head looks at the nearest hero.
    void AimHead();
    // Open (bit 1, the open form shown, the top ground on the cup's frame) or closed.
    void SetForm(bool a_bOpen);

    // ---- what other objects and tests read -----------------------------------------------------
    bool IsOpen() const { return (m_ui8BallFlags & BALL_OPEN) != 0; }
    bool HasBallFlag(uint8_t a_ui8Flag) const { return (m_ui8BallFlags & a_ui8Flag) != 0; }
    // The node of the form that shows.
    CAnimatedNode* GetFormNode() const;
    CKHkHeroBall* GetBall() const { return m_pBall; }
    CKHkHeroBall* GetIncomingBall() const { return m_pIncomingBall; }
    // The aim point a ball at the position is given.
    CVector3 GetAimPointFor(const CVector3& a_Ball) const;

    // ---- fields -------------------------------------------------------------------------------
    float m_fTurnFrom = 0.0f;
    float m_fTurnTo = 0.0f;
    CKHkHeroBall* m_pBall = nullptr;
    CKHkHeroBall* m_pIncomingBall = nullptr;
    float m_fClosedTimer = 0.0f;
    CSGBranch* m_pBallContainer = nullptr;
    uint8_t m_ui8BallFlags = 0;
    float m_fCaptureDistance = 0.0f;
    float m_fAimYawRange = 1.0f;
    float m_fAimPitchMin = 0.0f, m_fAimPitchMax = 1.0f;
    float m_fOpenHoldOffset = 0.0f;
    float m_fClosedDuration = 0.0f;
    float m_afHitValues[3] = {0.0f, 0.0f, 0.0f};
    float m_fCupScale = 1.0f, m_fBlockScale = 1.0f;
    CAnimationPlayer m_oAimPlayer;
    CAnimatedNode* m_pCupNode = nullptr;
    CAnimatedNode* m_pBlockNode = nullptr;
    CAnimationDictionary* m_pCupAnims = nullptr;
    CKSoundDictionaryID* m_pBallSounds = nullptr;
    CParticlesNodeFx* m_pSwallowFx = nullptr;
    // The landing burst at the land spot (the push stack's own landing dust is m_pLandFx).
    CParticlesNodeFx* m_pCupLandFx = nullptr;
    CNode* m_pCupGroundFrame = nullptr;
    CSGHotSpot* m_pSeatSpot = nullptr;
    CSGHotSpot* m_pSideSpot = nullptr;
    CSGHotSpot* m_pLandSpot = nullptr;
    CKObject* m_pCupLinkedObject = nullptr;
    CKEventList m_OnOpenApproach;
    CKEventList m_OnOpened;
    CKEventList m_OnClosed;

private:
    // Which form's node shows (hidden or not): the open form's from the switch to open
    // until the swallow ends.
    bool m_bCupShown = false;
    // Freezes the other form's node and frees this one's, keeping a hidden block hidden.
    void ShowForm(bool a_bCup);
    // The top ground rides on the frame (identity without one).
    void BindTopGround(CNode* a_pFrame);
    // The open form's animation of its list, cross-faded over the push stack's fade time
    // (a cut for a node without a player); a negative start time: a random one.
    void PlayCupAnimation(uint32_t a_ui32Index, float a_fStartTime);
    bool IsCupPlaying(uint32_t a_ui32Index) const;
    // The form node turned to the heading (radians, from +X toward +Z), keeping its scale.
    void TurnCupTo(float a_fHeading);
    // Lets the caught ball go: no longer carried, its node back where it hung.
    void LetBallGo();
    CVector3 GetSpotPosition(CSGHotSpot* a_pSpot) const;
    // The frame's time step (0 without a frame).
    static float CupDelta(const CKTimer* a_pFrame);
    bool IsStacked() const { return m_pAbove || m_pBelow; }
    // The push stack's dust, but a node with all its points taken is left alone, flags
    // and all: it starts no burst.
    static void EmitDustIfRoom(CParticlesNodeFx* a_pNode, const CVector3& a_Point, bool a_bFull);
    CKSound* GetBallSound(uint32_t a_ui32Index) const;
    void PlayBallSound(uint32_t a_ui32Index);
    void ScaleForms();
};
