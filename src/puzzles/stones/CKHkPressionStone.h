#pragma once
// puzzles/stones: the pressure stones and the groups that watch them.
//
// A floor plate that sinks while something weighs on it (a hero of its set, an enemy, or
// another active mechanism standing on its top ground) and rises when the weight leaves.
// It fires its event lists when it is pressed, by whom, when it is released and when its
// presser leaves; it may hold the follower standing on it, hand the lead to another hero,
// keep the path cells under it blocked, and run a countdown that bursts particles at its
// spots one after the other. Scripts force, release and lock it by messages; a stone
// group may take over its path blocking.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/objects/CKEventList.h"
#include "gameplay/CKHook.h"
#include "puzzles/PuzzlesClassIds.h"

class CAnimatedNode;
class CAnimationDictionary;
class CCollisionObject;
class CKEnemyInterface;
class CKGroundObject;
class CKGrpY6HeroBase;
class CKHkY6Hero;
class CKSoundDictionaryID;
class CNode;
class CParticlesNodeFx;
class CSGHotSpot;

class CKHkPressionStone : public CKHook {
    K_DECLARE_CLASS(CKHkPressionStone, CKHook)
public:
    // Loaded options (low bits of the flag word).
    static constexpr uint32_t kReweighed = 1u << 3;
    static constexpr uint32_t kHeroesPress = 1u << 4;
    static constexpr uint32_t kEnemiesPress = 1u << 5;
    // Also: a follower the stone holds is placed by it.
    static constexpr uint32_t kMechanismsPress = 1u << 6;
    static constexpr uint32_t kMechanismOnTop = 1u << 7;
    static constexpr uint32_t kLeaderSwitch = 1u << 8;
    static constexpr uint32_t kBlocksPath = 1u << 9;
    static constexpr uint32_t kHoldsFollower = 1u << 10;
    static constexpr uint32_t kCountdownAtStart = 1u << 11;
    static constexpr uint32_t kCountdownWhenOff = 1u << 12;
    static constexpr uint32_t kCountdownWhenOn = 1u << 13;
    static constexpr uint32_t kPressedWhenOff = 1u << 14;
    static constexpr uint32_t kPressedWhenOn = 1u << 15;
    static constexpr uint32_t kStopsHero = 1u << 16;
    // Run-time state (high bits).
    static constexpr uint32_t kPressed = 1u << 17;
    static constexpr uint32_t kForced = 1u << 18;
    static constexpr uint32_t kReleasedFired = 1u << 19;
    static constexpr uint32_t kFollowerOn = 1u << 20;
    static constexpr uint32_t kLocked = 1u << 21;
    static constexpr uint32_t kPathBlocking = 1u << 22;
    static constexpr uint32_t kReblock = 1u << 23;
    static constexpr uint32_t kSkipUpdate = 1u << 24;
    static constexpr uint32_t kIgnoreHeroes = 1u << 25;
    static constexpr uint32_t kPressedThisFrame = 1u << 26;
    static constexpr uint32_t kCountdownRunning = 1u << 27;
    static constexpr uint32_t kCountdownRequested = 1u << 28;
    static constexpr uint32_t kPresserLeftFired = 1u << 29;
    static constexpr uint32_t kPresserShift = 30;
    static constexpr uint32_t kPresserMask = 3u << kPresserShift;
    enum EPresser : uint32_t { PRESSER_NONE = 0, PRESSER_HERO = 1, PRESSER_ENEMY = 2, PRESSER_MECHANISM = 3 };

    enum EMessage : uint16_t {
        MSG_USE_OBJECT_BEGIN = 0x093f,
        MSG_USE_OBJECT_END = 0x0940,
        MSG_FORCE = 0x0996,
        MSG_UNFORCE = 0x0997,
        MSG_PRESS_NOW = 0x0998,
        MSG_RELEASE_NOW = 0x0999,
        MSG_LET_HERO_GO = 0x099a,
        MSG_START_COUNTDOWN = 0x099b,
        MSG_STOP_COUNTDOWN = 0x099c,
    };
    // Sent to heroes: a follower that leaves the stone, a leader whose press switched the lead.
    static constexpr uint16_t kMsgFollowerLeft = 0x0c3b;
    static constexpr uint16_t kMsgLeaderPressed = 0x0c42;

    enum EQuery : uint32_t {
        QUERY_PRESSED = 154,
        QUERY_HERO_INDEX = 155,  // the selector is the hero index
        QUERY_MECHANISM = 162,
        QUERY_ENEMY = 163,
        QUERY_COUNTDOWN = 164,
    };
    enum EEvent : uint32_t {
        EVENT_PRESSED,
        EVENT_PRESSED_BY_HERO,
        EVENT_PRESSED_BY_ENEMY,
        EVENT_PRESSED_BY_MECHANISM,
        EVENT_RELEASED,
        EVENT_PRESSER_LEFT,
        EVENT_COUNT
    };
    enum ESound : uint32_t { SOUND_PRESSED = 0, SOUND_BURST = 1 };
    static constexpr uint32_t kGroundCount = 3;
    // The blocked box's half side per unit of path size.
    static constexpr float kPathHalfFactor = 0.75f;

    CKHkPressionStone() = default;
    ~CKHkPressionStone() override;

    // The hook's, then the spots.
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 0: the hook record, then the stone's (references, six event lists, the spots,
    // the numbers). A short or ill-kinded record, or numbers a stone cannot use, is refused
    // with the hook as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int a_iArgument) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iKind) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;
    void BindSounds(void* a_pNode) override;
    void SetOn(bool a_bOn) override;
    int GetGroundCount() override { return 1; }
    CKObject* GetGround(int a_iIndex) override;

    // The top ground: what standing on the stone means.
    CKObject* GetTopGround() const;
    CAnimatedNode* GetAnimNode() const { return m_pAnimNode; }

    // ---- the stone group's operations
    // Taking succeeds when no owner is set or it is the same owner; giving back only for
    // the current owner. Answers success.
    bool SetPathOwner(CKObject* a_pOwner, bool a_bTake);
    // Path blocking on or off; with the path option the box is blocked or freed at once.
    void SetPathBlocking(bool a_bOn);
    void SetPathBlockingIfOwner(CKObject* a_pOwner, bool a_bOn);
    void StopCountdown();
    CKObject* GetPathOwner() const { return m_pPathOwner; }

    // ---- what the stone group and the tests read
    bool IsPressed() const { return (m_ui32Flags & kPressed) != 0; }
    uint32_t GetPresser() const { return (m_ui32Flags & kPresserMask) >> kPresserShift; }
    CKHkY6Hero* GetHero() const { return m_pHero; }
    // The game manager's hero group, or null.
    static CKGrpY6HeroBase* GetHeroGroup();
    // The hero test of a stone group: the stone's hero detection.
    bool DetectHero();
    // The plate's offset now (0 up, the pressed depth down).
    float GetDepth() const { return m_fDepth; }

    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    float m_fDepth = 0.0f;
    CKObject* m_pPathOwner = nullptr;
    CKHkY6Hero* m_pHero = nullptr;
    CKEnemyInterface* m_pEnemy = nullptr;
    CKHook* m_pMechanism = nullptr;
    CKHook* m_pLastMechanism = nullptr;
    CKHkY6Hero* m_pLastHero = nullptr;
    float m_fCountdown = 0.0f;
    uint8_t m_ui8LeaderTarget = 255;
    uint16_t m_ui16HeroMask = 0;
    float m_fPressedDepth = 0.0f;
    float m_fRiseSpeed = 0.0f;
    float m_fSinkSpeed = 0.0f;
    float m_fMechanismRange = 0.0f;
    float m_fPathSize = 0.0f;
    CNode* m_pPlateNode = nullptr;
    CAnimatedNode* m_pAnimNode = nullptr;
    CCollisionObject* m_apGrounds[kGroundCount] = {};
    CParticlesNodeFx* m_pCountdownNode = nullptr;
    uint8_t m_ui8SpotCount = 0;
    CSGHotSpot** m_pSpots = nullptr;
    float m_fStepTime = 0.0f;
    CAnimationDictionary* m_pAnimSet = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKEventList m_aEvents[EVENT_COUNT];

private:
    bool Has(uint32_t a_ui32Bits) const { return (m_ui32Flags & a_ui32Bits) != 0; }
    void Set(uint32_t a_ui32Bits, bool a_bOn) {
        m_ui32Flags = a_bOn ? (m_ui32Flags | a_ui32Bits) : (m_ui32Flags & ~a_ui32Bits);
    }
    void SetPresser(uint32_t a_ui32Kind) {
        m_ui32Flags = (m_ui32Flags & ~kPresserMask) | (a_ui32Kind << kPresserShift);
    }
    void Fire(EEvent a_eEvent) { m_aEvents[a_eEvent].Signal(this); }
    void PlaySound(ESound a_eSound);
    void FreeSpots();
    // The top ground as a ground, for the comparisons with what characters stand on.
    CKGroundObject* TopGround() const;
    // The box at the last position, blocked or freed when the stone blocks paths.
    void BlockBox(bool a_bBlocked);
    // The plate at the depth along the stone node's up axis.
    void PlacePlate();
    // Ends the stone's hold of the hero when the stone holds it.
    void LetGo(CKHkY6Hero* a_pHero);
    bool Holds(CKHkY6Hero* a_pHero) const;
    bool StandsOnTop(CKHkY6Hero* a_pHero) const;
    bool IsAllowed(const CKHkY6Hero* a_pHero) const;
    bool DetectEnemy();
    bool DetectMechanism();
    bool MechanismPresses(CKHook* a_pHook) const;
    void StartCountdown();
    void UpdateCountdown(float a_fDelta);
    void Burst();
    void PutNodeAtSpot(uint32_t a_ui32Spot);
    // Steps 6 and 7 of the update: sinking and its events, or rising and its events.
    void UpdatePressed(float a_fDelta);
    void UpdateReleased(float a_fDelta);
    void UpdatePath();
    // What OnActivate and PlaceFromState share.
    void Reset(bool a_bActivating);
};
