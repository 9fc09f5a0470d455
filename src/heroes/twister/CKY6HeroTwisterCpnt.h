#pragma once
// heroes/twister: the twister, the combined move of heroes 0 and 1 in the story.
//
// The whirlwind the two heroes turn into: it runs the move's scene nodes, effects, sounds,
// weather, vibration and screen colour, grows stronger level by level while the player
// keeps pressing in time, steers after the stick and the nearest enemy, and catches
// enemies into its spin until they rise out of it. The hero behaviour of the move drives
// it (Start, Init, then UpdateLevel and Update every frame, Stop) and counts its running
// time; the hero group references it.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CLinearApproach.h"
#include "core/math/CVector3.h"
#include "core/objects/CKComponent.h"
#include "core/objects/CKEventList.h"
#include "heroes/HeroesClassIds.h"

class CColorizedScreenFx;
class CKElectricArcNodeInterface;
class CKEnemyGroupInterface;
class CKEnemyInterface;
class CKFxDataInterface;
class CKFxNodeInterface;
class CKSoundDictionaryID;
class CKTimer;
class CKVibrationData;
class CNode;
class CSGBranch;
class CSGLeaf;
struct CMatrix;

class CKY6HeroTwisterCpnt : public CKComponent {
    K_DECLARE_CLASS(CKY6HeroTwisterCpnt, CKComponent)
public:
    // The level word: the number of levels in bits 0-4, the current level in bits 5-9.
    static constexpr uint32_t kLevelMask = 0x1F;
    static constexpr uint32_t kCurrentLevelShift = 5;
    static constexpr uint8_t kMaxLevels = 31;
    // The capacity is a byte: the component holds a record for every capacity a level may give.
    static constexpr uint32_t kMaxCaught = 255;
    static constexpr uint8_t kDecorations = 3;
    static constexpr float kWeatherPushBlend = 1.05f;
    static constexpr float kWeatherPopBlend = 0.5f;
    // Below this the arc's direction runs along the view's top plane and meets it nowhere.
    static constexpr float kParallelLimit = 0.000001f;
    // A caught enemy's animation comes in over this long.
    static constexpr float kCaughtFadeTime = 0.2f;
    // The caught enemy plays its base animation plus this.
    static constexpr int32_t kCaughtAnimation = 2;

    // Entries of the sound list.
    enum ESound : uint32_t {
        SOUND_START = 0,
        SOUND_SPIN_UP = 1,
        SOUND_STOP = 2,
        SOUND_LOOP = 3,
        SOUND_ARC = 4,
    };

    // The values that grow with the level: a start and an end in the record, the current
    // value and the step of one level, (end - start) / (levels + 1).
    enum EScaled : uint32_t {
        SCALED_SPEED = 0,   // distance per second
        SCALED_TURN,        // radians per second the direction follows the steering
        SCALED_SPIN,        // radians per second the whirlwind turns about the vertical
        SCALED_SCALE,       // target of the whirlwind's horizontal scale
        SCALED_ORBIT,       // radians per second of the wobble and of the caught enemies
        SCALED_CATCH,       // radius within which enemies are caught; the ring's size
        SCALED_RISE,        // how fast the caught enemies rise and reach their radius
        SCALED_SCROLL_U,    // texture scroll per second
        SCALED_SCROLL_V,
        SCALED_COUNT,
    };
    struct SScaled {
        float m_fStart = 0.0f;
        float m_fEnd = 0.0f;
        float m_fCurrent = 0.0f;
        float m_fStep = 0.0f;
    };

    // A caught enemy, free while the enemy is null.
    struct SCaught {
        CKEnemyInterface* m_pEnemy = nullptr;
        float m_fHeight = 0.0f;
        float m_fRadius = 0.0f;
    };

    CKY6HeroTwisterCpnt();
    ~CKY6HeroTwisterCpnt() override;
    CKY6HeroTwisterCpnt(const CKY6HeroTwisterCpnt&) = delete;
    CKY6HeroTwisterCpnt& operator=(const CKY6HeroTwisterCpnt&) = delete;

    bool IsOwnedByLevel() const override { return true; }
    // Frees the scroll matrix and forgets the caught enemies and the windows.
    void Release() override;
    // Codes 4 to 6: 1. Otherwise registers for saving and passes the code on to the data
    // and nodes it references.
    int Notify(int a_iCode) override;
    // Kind 0: the record. A record that lies (no levels, fewer press windows than levels,
    // a release height equal to the low height, a reference of the wrong kind, a value
    // that is not a number) is refused and the component is left as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Nothing of the twister is saved.
    int Save(CKStream*, int) override { return 1; }

    // ---- what the hero behaviour calls ------------------------------------------------
    // The starting hero begins the move: the start sound, the weather, the vibration, the
    // screen colour and the time effect. The running time starts over.
    void Start();
    // The heroes vanish into the whirlwind at the position, going the direction: level 1,
    // the values at their start, the effects set up, nothing caught; the quake.
    void Init(const CVector3* a_pPosition, const CVector3* a_pDirection);
    // Every frame of the move: presses within the current level's window raise the level,
    // a window without a press drops the count, a count of 0 drops the level.
    void UpdateLevel(CKTimer* a_pFrame, bool a_bPressed);
    // Every frame of the move: steers after the stick and the nearest enemy, turns and
    // places the whirlwind at the position, catches and spins the enemies and runs the
    // effects. Answers the displacement of the frame (zero without the whirlwind's nodes).
    CVector3 Update(CKTimer* a_pFrame, const CVector3* a_pSteering, const CVector3* a_pPosition);
    // The starting hero leaves the move: everything Start and Init set up ends, and the
    // caught enemies are let go.
    void Stop();

    // The hero behaviour counts the move's time; it ends once the time passes the duration.
    float GetRunningTime() const { return m_fRunningTime; }
    void AddRunningTime(float a_fDelta) { m_fRunningTime += a_fDelta; }
    float GetDuration() const { return m_fDuration; }

    // ---- parts of the frame, in their order -------------------------------------------
    CVector3 ComputeDisplacement(CKTimer* a_pFrame, const CVector3* a_pSteering, const CVector3* a_pPosition);
    void CatchEnemies(CKTimer* a_pFrame, const CVector3* a_pPosition);
    void OrbitCaught(CKTimer* a_pFrame, const CVector3* a_pPosition);
    void UpdateEffects(CKTimer* a_pFrame);
    // Entry i of the sound list gets the loop flag and pitch, and starts unless it already
    // plays and it is not forced.
    void PlaySound(uint32_t a_ui32Index, bool a_bLoop, float a_fPitch, bool a_bForce);

    uint8_t GetLevelCount() const { return static_cast<uint8_t>(m_ui32LevelWord & kLevelMask); }
    uint8_t GetLevel() const { return static_cast<uint8_t>((m_ui32LevelWord >> kCurrentLevelShift) & kLevelMask); }
    float GetCurrent(EScaled a_eValue) const { return m_aScaled[a_eValue].m_fCurrent; }
    // The enemies the levels remove from the group's reserve at each sweep: (sweep count /
    // levels) x level, in whole numbers.
    uint32_t GetSweepDefeats() const;
    // The window of the level (1 to levels) within which a press counts.
    float GetWindow(uint8_t a_ui8Level) const;
    uint8_t GetCaughtCount() const { return m_ui8CaughtCount; }
    bool IsCaught(const CKEnemyInterface* a_pEnemy) const;

    // ---- loaded ----------------------------------------------------------------------------
    CNode* m_pNodeA = nullptr;  // the whirlwind
    CNode* m_pNodeB = nullptr;  // its second layer
    uint32_t m_ui32LevelWord = 0;
    CKFxDataInterface* m_pArcData = nullptr;
    CKFxDataInterface* m_pBoltData = nullptr;
    CKFxDataInterface* m_pBodyData = nullptr;
    CSGLeaf* m_apDecorations[kDecorations] = {};
    CSGLeaf* m_pTrailNode = nullptr;
    CVector3 m_DecorationOffset{0.0f, 0.0f, 0.0f};
    CVector3 m_BoltOffset{0.0f, 0.0f, 0.0f};
    float m_fBoltInterval = 0.0f;
    float m_fDuration = 0.0f;
    float m_fWobbleRadius = 0.0f;
    float m_fSpare = 0.0f;
    float m_fScaleApproachSpeed = 0.0f;
    CKObject* m_pQuakeLauncher = nullptr;
    uint8_t m_ui8PressesPerLevel = 0;
    uint32_t m_ui32WindowCount = 0;
    float m_afWindows[kMaxLevels] = {};  // window i applies at level i + 1
    uint8_t m_ui8Capacity = 0;
    float m_fLowRadius = 0.0f;
    float m_fLowHeight = 0.0f;
    float m_fTopRadius = 0.0f;
    float m_fReleaseHeight = 0.0f;
    float m_fAttraction = 0.0f;
    float m_fSweepInterval = 0.0f;
    uint32_t m_ui32SweepCount = 0;
    uint8_t m_ui8WeatherPreset = 0;
    float m_fRingApproachSpeed = 0.0f;
    CSGLeaf* m_pRingNode = nullptr;
    float m_fSwingLimit = 0.0f;
    float m_fSwingSpeed = 0.0f;
    CKEventList m_StopEvents;
    CKEventList m_StartEvents;
    CKSoundDictionaryID* m_pSounds = nullptr;
    uint8_t m_ui8ScreenColourMode = 0;
    CColor m_ScreenColour{0, 0, 0, 0};
    CKVibrationData* m_pVibration = nullptr;
    CKFxDataInterface* m_pTimeData = nullptr;
    CColorizedScreenFx* m_pScreenColour = nullptr;
    SScaled m_aScaled[SCALED_COUNT];

    // ---- run time ---------------------------------------------------------------------------
    CMatrix* m_pScrollMatrix = nullptr;  // owned
    CMatrix* m_pNodeBScroll = nullptr;   // node B's material's, when it has one
    float m_fRunningTime = 0.0f;
    CVector3 m_Direction{0.0f, 0.0f, 1.0f};
    CVector3 m_WantedDirection{0.0f, 0.0f, 1.0f};
    // Where node A stands now (world space: it hangs under a scene root).
    CVector3 m_NodeAPosition{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8PressCount = 0;
    float m_fPressTimer = 0.0f;
    float m_fSpinAngle = 0.0f;
    float m_fWobbleAngle = 0.0f;
    CKElectricArcNodeInterface* m_pArcNode = nullptr;
    CVector3 m_ArcEnd{0.0f, 0.0f, 0.0f};
    float m_fBoltTimer = 0.0f;
    CKEnemyInterface* m_pTargetEnemy = nullptr;
    CSGLeaf* m_pCarriedNode = nullptr;
    float m_fSweepTimer = 0.0f;
    CLinearApproach m_RingScale{0.0f, 0.0f, 0.0f};
    float m_fSwingAngle = 0.0f;
    float m_fSwingDirection = 1.0f;
    CLinearApproach m_Scale{0.0f, 0.0f, 0.0f};
    CKFxNodeInterface* m_pBodyNode = nullptr;
    CKFxNodeInterface* m_pTimeNode = nullptr;
    uint8_t m_ui8CaughtCount = 0;
    SCaught m_aCaught[kMaxCaught];

private:
    struct SRecord;
    void SetLevel(uint8_t a_ui8Level);
    // Every level-scaled value but the scroll one step up (+1) or down (-1); the ring
    // follows the catch radius.
    void StepLevel(float a_fSign);
    void PlaceWhirlwind(CNode* a_pNode) const;
    void ReleaseArc();
    void ReleaseCaught(SCaught* a_pRecord);
    // The far end of an arc from node A along the direction: one unit past the view's
    // top plane.
    CVector3 ArcEndAlong(const CVector3& a_Direction) const;
    void StartBolt();
    void UpdateRing(float a_fDelta);
    void ApplyScroll(float a_fDelta);
    CKEnemyInterface* FindNearestEnemy(CKEnemyGroupInterface* a_pGroup, const CVector3* a_pPosition) const;
};
