#pragma once
// An animated machine that hands out hero balls: it produces a ball from its pool,
// presents it on its first hot spot and waits for a strike on its catch volume (a kicked
// ball, or a hero's strike); a priced strike costs coins. An accepted strike ejects the
// ball, which rolls out free to be dribbled and kicked. It keeps the balls it handed out,
// tells scripts when heroes start or stop touching them, lets balls aim at it, shows a
// prompt and the price to a hero in front of it, and breaks its balls when switched off.
//
// Animations of its list: present, accept, idle, eject, produce. Cycle: idle -> produce
// (the ball shows at the show time) -> present (open for a strike) -> accept -> eject ->
// idle; a random close or switching off leads from present to eject.
#include <cstdint>

#include "core/memory/CPtrList.h"
#include "core/objects/CKEventList.h"
#include "gameplay/CKHook.h"
#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/balls/CKHkHeroBall.h"

class CAnimatedNode;
class CAnimationDictionary;
class CCollisionObject;
class CKBoundingVolume;
class CKHeroBallSpawnerCpnt;
class CKInputIconNodeFx;
class CKSekensLauncherCpnt;
class CKSoundDictionaryID;
class CSGHotSpot;
struct CKQueryBinding;
struct KitAnimation;

class CKHkHeroBallSpawner : public CKHook, public CKBallSpawnerInterface {
    K_DECLARE_CLASS(CKHkHeroBallSpawner, CKHook)
public:
    // The entity flag word: configuration bits (loaded) and state bits.
    enum EFlag : uint32_t {
        FLAG_FUSE_BY_HERO = 1u << 3,  // new balls light their fuse at a hero's touch
        FLAG_STAYS_ON = 1u << 4,      // commanded off, it stays on
        FLAG_SWITCHABLE = 1u << 5,    // may be commanded on
        FLAG_OPEN = 1u << 6,          // a strike is awaited
        FLAG_ON = 1u << 7,
    };
    enum EAnimation : uint32_t { ANIM_PRESENT = 0, ANIM_ACCEPT = 1, ANIM_IDLE = 2, ANIM_EJECT = 3, ANIM_PRODUCE = 4 };
    static constexpr uint32_t kAnimationCount = 5;
    enum ESound : uint32_t { SOUND_ACCEPT = 0, SOUND_EJECT = 1, SOUND_REFUSE = 2, SOUND_PRODUCE = 3 };
    static constexpr uint32_t kSoundCount = 4;
    enum EMessage : uint16_t {
        MSG_AIM_POSITION = 0x400,
        MSG_IS_ON = 0x402,
        MSG_SWITCH_ON = 0x996,
        MSG_SWITCH_OFF = 0x997,
        MSG_CAMERA_QUERY = 0x2666,
    };
    static constexpr uint32_t QUERY_BALL_TOUCHED = 155;
    // A carried ball leaves the hot spot this far (squared) from the catch volume.
    static constexpr float kReleaseDistanceSq = 3.0f;
    // A released ball is its own once it rolled this much farther than its radius from
    // the hot spot.
    static constexpr float kLeaveMargin = 0.7f;
    static constexpr float kEjectSpeed = 1.0f;
    // A hero is offered the spawner within this squared distance, facing it.
    static constexpr float kOfferDistanceSq = 6.0f;
    // The pool is made room in only while the first hero stands this near (squared).
    static constexpr float kMakeRoomDistanceSq = 25.0f;
    static constexpr float kAcceptFadeFromPresent = 0.1f;
    static constexpr float kAcceptFade = 0.3f;
    // Voice sequences: the striking hero's index mod 2, plus this for a refused strike.
    static constexpr int32_t kRefusedLineOffset = 2;

    CKHkHeroBallSpawner() = default;
    ~CKHkHeroBallSpawner() override;

    // ---- object and hook ---------------------------------------------------------------
    void Release() override;
    void ReleaseRuntime() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, the hot spots, the blocker, the pool, the animations, the
    // sounds, the catch volume, the voice lines, the three event lists, then the tuning
    // values and the price. A record cut short or naming something of another kind, no hot
    // spot, an empty hot-spot entry, no pool, animated node, animations or catch volume, a
    // number that is not finite or a negative fuse is refused and leaves the spawner as it
    // was; a refused spawner stays idle.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int a_iArgument) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void BindSounds(void* a_pArgument) override;
    // On: only with the switchable bit. Off: unless it stays on.
    void SetOn(bool a_bOn) override;
    // A ball whose leader aims at the spawner: that player's hero interaction is claimed
    // and the price shown.
    void OfferTo(uint8_t a_ui8Player) override;

    // ---- the frame's parts -------------------------------------------------------------
    // Drops the balls out of play from the list and counts those heroes touch; tells the
    // scripts when touching starts and when it stopped long enough.
    void UpdateBallList(float a_fDelta);
    // Strikes on the catch volume while open: paid for, or refused.
    void CheckStrikes();
    // The prompt for the heroes in front of the presenting spawner.
    void UpdateIcon();
    void StopIcon();
    // A ball from the pool at a random hot spot, hidden until the produce shows it.
    void SpawnNewBall();
    // The carried ball rolls off the hot spot along the node's at axis.
    void EjectCurrentBall();

    // ---- what tests and scripts read ---------------------------------------------------
    bool HasFlag(uint32_t a_ui32Flag) const { return (m_ui32Flags & a_ui32Flag) != 0; }
    void SetFlag(uint32_t a_ui32Flag, bool a_bOn) { m_ui32Flags = a_bOn ? m_ui32Flags | a_ui32Flag : m_ui32Flags & ~a_ui32Flag; }
    bool IsOn() const { return HasFlag(FLAG_ON); }
    CAnimatedNode* GetAnimatedNode() const;
    const KitAnimation* GetAnimation(uint32_t a_ui32Index) const;
    // The node plays that animation of the list.
    bool IsPlaying(uint32_t a_ui32Index) const;
    CKHkHeroBall* GetCurrentBall() const { return m_pCurrentBall; }
    uint8_t GetListCount() const { return m_ui8ListCount; }
    bool IsListed(const CKHkHeroBall* a_pBall) const;
    CKInputIconNodeFx* GetIcon() const { return m_pIcon; }
    CVector3 GetWorldPosition() const;
    // The catch volume's centre in the world.
    CVector3 GetCatchPosition() const;

    // ---- fields ------------------------------------------------------------------------
    uint8_t m_ui8HotSpotCount = 0;
    CSGHotSpot** m_ppHotSpots = nullptr;  // owned
    CCollisionObject* m_pBlocker = nullptr;
    CKHeroBallSpawnerCpnt* m_pSpawnerCpnt = nullptr;
    CAnimationDictionary* m_pAnimSet = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKBoundingVolume* m_pCatchVolume = nullptr;
    float m_fCloseInterval = 0.0f;
    float m_fCloseChance = 0.0f;
    float m_fBallFuse = 0.0f;
    float m_fBallSpawnRadius = 0.0f, m_fBallFuseEndRadius = 0.0f, m_fBallFullRadius = 0.0f;
    CKEventList m_OnBallTouched;
    CKEventList m_OnBallsIdle;
    CKEventList m_OnEject;
    float m_fIdleDelay = 0.0f;
    float m_fShowTime = 0.0f;
    float m_fEmitHeight = 0.0f;
    CKSekensLauncherCpnt* m_pSequenceLauncher = nullptr;
    uint8_t m_ui8Price = 0;
    CKHkHeroBall* m_pCurrentBall = nullptr;
    CPtrList m_Balls;
    uint8_t m_ui8ListCount = 0;
    float m_fIdleTimer = -1.0f;
    uint8_t m_ui8TouchedCount = 0;
    float m_fCloseTimer = 0.0f;
    CKInputIconNodeFx* m_pIcon = nullptr;
    // Set when the record was refused: the spawner stays idle.
    bool m_bRefused = false;

private:
    CKSound* GetSound(uint32_t a_ui32Index) const;
    void PlaySound(uint32_t a_ui32Index);
    void SetAnimation(uint32_t a_ui32Index, float a_fStartTime);
    void SetIdleAtRandomTime();
    void ActivateCatchVolume(bool a_bOn);
    // A striking hero's voice line (its index mod 2, plus the offset).
    void LaunchLine(CKObject* a_pStriker, int32_t a_i32Offset);
    void FreeHotSpots();
};
