#pragma once
// The level's potion: a timed power-up that the game manager starts when the heroes
// collect a potion. It wraps the leading hero in a growing aura, holds the hero through
// its animation for the hero (when it has one) while the aura shrinks again, flashes,
// sends a shock wave out from the hero, and then sparkles around the hero until its time
// runs out; arcs, glows, sounds, a screen distortion and a weather preset go with it.
#include "core/objects/CKEventList.h"
#include "core/objects/CKGroup.h"
#include "gameplay/GameplayClassIds.h"

class CKElectricArcNodeInterface;
class CKFxDataInterface;
class CKHeroInterface;
class CKSound;
class CKSoundDictionaryID;
class CKVibrationData;
struct CVector3;

class CKGrpY6LevelPotion : public CKGroup {
    K_DECLARE_GROUP_CLASS(CKGrpY6LevelPotion)
public:
    // The class index of the group it is placed under: the level manager group.
    static constexpr uint32_t kParentGroupIndex = 89;
    static constexpr uint8_t kStateActive = 0x01;
    // Phase flags.
    static constexpr uint32_t kPhaseStarted = 0x01;
    static constexpr uint32_t kPhaseArc = 0x02;
    static constexpr uint32_t kPhaseAuraShown = 0x04;
    static constexpr uint32_t kPhaseAuraShrunk = 0x08;
    static constexpr uint32_t kPhaseAuraGrown = 0x10;
    static constexpr uint32_t kPhaseWave = 0x20;
    static constexpr uint32_t kPhaseMain = 0x40;
    static constexpr uint32_t kPhaseHeroHeld = 0x80;
    static constexpr uint32_t kPhaseSpare = 0x100;
    // Sounds of the sound list, by index.
    enum ESound : uint32_t {
        SOUND_START = 0,
        SOUND_SPARKLE = 1,
        SOUND_WAVE_END = 2,
        SOUND_AURA = 3,
        SOUND_STEP = 4,
        SOUND_WARNING = 5,
        SOUND_LAST = 6,
    };
    static constexpr uint16_t kMsgHeroReleased = 0x940;
    static constexpr uint16_t kMsgEnd = 0x2664;
    static constexpr uint16_t kMsgIgnored = 0x1304;
    static constexpr uint32_t kIsActiveQuery = 20;
    static constexpr int32_t kEffectAttachNode = 4;
    static constexpr float kMarkerHeight = 0.8f;
    static constexpr float kWaveStartRadius = 0.05f;
    static constexpr float kWaveMinRadius = 0.001f;
    static constexpr float kPushBlendTime = 1.05f;
    static constexpr float kPopBlendTime = 0.5f;
    // How close the aura sizes come to their ends before the phase changes.
    static constexpr float kAuraMargin = 0.02f;
    // The effect records of its level record, in the record's order.
    enum EFx : uint32_t {
        FX_FIRST_FLASH = 0,
        FX_SECOND_FLASH = 1,
        FX_ARC = 2,
        FX_DISTORTION = 3,
        FX_COUNT = 4,
    };
    // The effect data classes the records are made of, through the class registry.
    static constexpr uint32_t kFlashDataClassId = MakeClassId(12, 92);
    static constexpr uint32_t kElectricArcDataClassId = MakeClassId(12, 93);
    static constexpr uint32_t kDistortionDataClassId = MakeClassId(12, 229);
    static constexpr uint32_t kFxClassIds[FX_COUNT] = {kFlashDataClassId, kFlashDataClassId,
                                                       kElectricArcDataClassId, kDistortionDataClassId};

    CKGrpY6LevelPotion();
    ~CKGrpY6LevelPotion() override;
    CKGrpY6LevelPotion(const CKGrpY6LevelPotion&) = delete;
    CKGrpY6LevelPotion& operator=(const CKGrpY6LevelPotion&) = delete;

    bool IsRoot() const override { return true; }
    // The group record, then (kind 0) the potion's record; any kind clears the active bit.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the potion's record (without the group record), as Load reads it. A potion
    // without its effect records (never loaded, or refused) writes nothing and answers 0.
    int Save(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    int Notify(int a_iCode) override;
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;

    // Starts (or restarts) the potion. A restart before the restart delay has passed needs
    // the game manager's consent; false when it refuses.
    bool Start();
    // Elapsed part of the duration; 1 for a potion without duration.
    float GetProgress() const { return m_fDuration == 0.0f ? 1.0f : m_fElapsed / m_fDuration; }
    bool IsActive() const { return (m_ui8State & kStateActive) != 0; }
    void End();
    // An effect record as an object and as effect data; null before a load and after a
    // refused one or a release.
    CKObject* GetFxObject(EFx a_eFx) const { return m_apFxObjects[a_eFx]; }
    CKFxDataInterface* GetFx(EFx a_eFx) const { return m_apFx[a_eFx]; }

    // Loaded fields, in the record's order where they come from it.
    float m_fRestartDelay;
    float m_fInactiveTime;
    float m_fWarningTime;
    uint32_t m_ui32Kept;
    uint8_t m_ui8State;
    float m_fDuration;
    float m_fElapsed;
    uint32_t m_ui32PhaseFlags;
    uint8_t m_ui8EffectsRunning;
    CKObject* m_pSparkleNode;
    CKObject* m_pAuraNode;
    CKElectricArcNodeInterface* m_pArcNode;
    float m_fArcTime;
    float m_fArcPeriod;
    float m_fWaveRadius;
    float m_fWaveMaxRadius;
    float m_fWaveGrowthRate;
    float m_fSparkleHeight;
    float m_fSparklePeriod;
    float m_fSparkleCountdown;
    float m_fAuraTimer;
    float m_fHoldTime;
    float m_fShrinkRate;
    float m_afAuraBase[2];
    float m_afAuraTarget[2];
    CKObject* m_pMarkerNode;
    float m_afDelays[2];
    float m_fStepDelay;
    uint8_t m_ui8StepIndex;
    CKObject* m_apGlowNodes[2];
    float m_afGlowHeights[2];
    CKVibrationData* m_pVibration;
    CKObject* m_pWaveVolume;
    float m_fWaveDelay;
    float m_fWaveWait;
    CKSoundDictionaryID* m_pSounds;
    float m_fRandomSoundInterval;
    float m_fRandomSoundCountdown;
    CKObject* m_pCameraQuake;  // a CKQuakeCameraLauncher
    CKObject* m_pHeroAnimation;
    uint32_t m_aui32Kept[2];
    uint8_t m_ui8WeatherPreset;
    CKEventList m_EndEvents;
    // Run-time: the wave volume is in the collision service's contact pass.
    bool m_bWaveVolumeActive;

private:
    // The effect records (first flash, second flash, electric arc, distortion), owned.
    CKObject* m_apFxObjects[FX_COUNT];
    CKFxDataInterface* m_apFx[FX_COUNT];

private:
    // Makes the record's object by its data identity and loads it from the stream; refused
    // (null) when the class is missing, is no effect data or its record lies.
    static CKObject* LoadFx(CKStream* a_pStream, EFx a_eFx);
    // Takes the records loaded, and destroys those it held before.
    void AdoptFx(CKObject* const (&a_apLoaded)[FX_COUNT]);
    // Destroys the records (after releasing what their loading took when a_bRelease).
    void DestroyFx(bool a_bRelease);

    void RunStartEffects();
    void ActiveUpdate(float a_fDelta);
    void GrowAura(float a_fDelta);
    void ShrinkAura(float a_fDelta);
    void StepSequence(float a_fDelta);
    void UpdateWave(float a_fDelta);
    void UpdateArc(float a_fDelta);
    void UpdateMainPhase(float a_fDelta);
    void StartArc();
    void ReleaseArc();
    void EndWave();
    void EndHold();
    void SetAuraSizes(float a_fSize1, float a_fSize2);
    void ShowGlows(bool a_bShown);
    void PlaceGlows();
    void StartVibration();
    void StopVibration();
    void PlaySound(ESound a_eSound, bool a_bRestart = false);
    CKSound* GetSound(uint32_t a_ui32Index) const;
    CKObject* FindWeatherCenter() const;

    // Hero slot 0 of the game manager's hero group, or null.
    static CKHeroInterface* Hero();
    // The hero's position raised by a_fHeight; false without a hero.
    static bool HeroPoint(float a_fHeight, CVector3* a_pOut);
    // The world position of the hero's effect attach node (its position without one).
    static bool EffectPoint(CVector3* a_pOut);
};
