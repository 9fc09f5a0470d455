#pragma once
// puzzles/crumbly: a piece of ground or wall that breaks when it takes enough hits.
//
// Each counted contact (a hero landing on it or pressing it, another object striking it)
// takes its damage from the zone's life and shakes the zone; the contact that would take
// the rest crumbles it, if the camera sees it: the intact model and collision give way to
// the crumbled ones, debris flies, dust bursts, an explosion and a sound play, bonuses drop,
// the navigation grid changes and the linked zones crumble with it. Scripts and the level
// rebuild or restore it. The options live in the high bits of the entity flag word and in
// two option words of its own.
#include <cstdint>

#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKMessageRecord.h"
#include "gameplay/CKHook.h"
#include "puzzles/PuzzlesClassIds.h"

class CAnimationDictionary;
class CCollisionObject;
class CCollisionQuery;
class CKBonusData;
class CKCrumblyZoneCpnt;
class CKExplosionFxData;
class CKGroundObject;
class CKQuakeCpntUpdater;
class CKSoundDictionaryID;
class CNode;
class CParticlesNodeFx;
class CSGHotSpot;
struct CKTimedContact;

// One contact as a crumbly zone counts it: the contact's flags (bit 2 a press, bit 3 a
// touch), its type (the kind of the volume that touched: 1, 2, 3 a hero, 5), the object
// that touched, where it stands and, for heroes, the hero's index. The collision service's
// reports are read into such records: the other volume gives the flags and the kind.
struct CKContactInfo {
    static constexpr uint16_t kPress = 1u << 2;
    static constexpr uint16_t kTouch = 1u << 3;
    enum EType : uint8_t { TYPE_1 = 1, TYPE_2 = 2, TYPE_HERO = 3, TYPE_5 = 5 };

    uint16_t m_ui16Flags = 0;
    uint8_t m_ui8Type = 0;
    CKObject* m_pObject = nullptr;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8HeroIndex = 0;
};

// Message 0x400: the point object of an index, or the debris origin in the world.
struct CKCrumblyPointQuery : CKMessageRecord {
    static const CKMessageRecordType kType;
    uint8_t m_ui8Index = 0;
    CKObject* m_pObject = nullptr;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    CKCrumblyPointQuery() : CKMessageRecord{&kType} {}
};

// Message 0x401: the intact ground.
struct CKCrumblyGroundQuery : CKMessageRecord {
    static const CKMessageRecordType kType;
    CKObject* m_pGround = nullptr;
    CKCrumblyGroundQuery() : CKMessageRecord{&kType} {}
};

class CKHkCrumblyZone : public CKHook {
    K_DECLARE_CLASS(CKHkCrumblyZone, CKHook)
public:
    // ---- the entity flag word (bit 2 is the entity's inactive bit)
    static constexpr uint32_t kDebrisCountShift = 3;
    static constexpr uint32_t kDebrisCountMask = 0x3Fu << kDebrisCountShift;
    static constexpr uint32_t kContactThisFrame = 1u << 10;
    static constexpr uint32_t kImpactDirected = 1u << 11;
    static constexpr uint32_t kType5Press = 1u << 13;
    static constexpr uint32_t kType5Touch = 1u << 14;
    static constexpr uint32_t kType5PressAtStart = 1u << 15;
    static constexpr uint32_t kType5TouchAtStart = 1u << 16;
    static constexpr uint32_t kPiecesOutward = 1u << 17;
    static constexpr uint32_t kRebuildPieces = 1u << 19;
    static constexpr uint32_t kRebuildDust = 1u << 20;
    static constexpr uint32_t kRebuildSound = 1u << 21;
    static constexpr uint32_t kShakeDustShift = 22;
    static constexpr uint32_t kCrumbleDustShift = 24;
    static constexpr uint32_t kCrumbleSound = 1u << 26;
    static constexpr uint32_t kShakeSound = 1u << 27;
    static constexpr uint32_t kIndestructible = 1u << 30;
    static constexpr uint32_t kExplosionAway = 1u << 31;
    // Dust modes: none, the zone's own particle node, the component's emitter (2 or 3).
    enum EDustMode : uint32_t { DUST_NONE = 0, DUST_OWN_NODE = 1, DUST_COMPONENT = 2 };

    // ---- m_ui32Options
    static constexpr uint32_t kOptType1Press = 1u << 0;
    static constexpr uint32_t kOptType1Touch = 1u << 1;
    static constexpr uint32_t kOptShakeOnCount = 1u << 2;
    static constexpr uint32_t kOptShaking = 1u << 3;
    static constexpr uint32_t kOptAxesShift = 4;
    static constexpr uint32_t kOptBlockIntact = 1u << 17;
    static constexpr uint32_t kOptBlockCrumbled = 1u << 18;
    static constexpr uint32_t kOptType2Press = 1u << 19;
    static constexpr uint32_t kOptType2Touch = 1u << 20;
    static constexpr uint32_t kOptShimmer = 1u << 21;
    static constexpr uint32_t kOptType2PressAtStart = 1u << 22;
    static constexpr uint32_t kOptType2TouchAtStart = 1u << 23;
    static constexpr uint32_t kOptType1PressAtStart = 1u << 24;
    static constexpr uint32_t kOptType1TouchAtStart = 1u << 25;
    static constexpr uint32_t kOptDamageAnimation = 1u << 26;
    static constexpr uint32_t kOptShakeWhileStanding = 1u << 27;
    static constexpr uint32_t kOptDamageShake = 1u << 28;
    static constexpr uint32_t kOptLinkRebuild = 1u << 29;
    static constexpr uint32_t kOptLinkShake = 1u << 31;
    // The shake axes.
    enum EAxes : uint32_t { AXES_XY, AXES_XZ, AXES_YZ, AXES_XYZ, AXES_X, AXES_Y, AXES_Z, AXES_NONE };

    // ---- m_ui32Options2
    static constexpr uint32_t kOpt2RestoreOnActivate = 1u << 10;
    static constexpr uint32_t kOpt2PointsAtStart = 1u << 11;
    static constexpr uint32_t kOpt2Points = 1u << 12;
    static constexpr uint32_t kOpt2DamageRestart = 1u << 13;
    static constexpr uint32_t kOpt2RestartPending = 1u << 14;
    static constexpr uint32_t kOpt2ShakenThisFrame = 1u << 15;

    enum EMessage : uint16_t {
        MSG_CONTACT_PAIRS = 0x0300,
        MSG_CONTACTS = 0x0301,
        MSG_POINT = 0x0400,
        MSG_GROUND = 0x0401,
        MSG_POINT_COUNT = 0x0402,
        MSG_REBUILD = 0x0900,
        MSG_CRUMBLE = 0x0901,
        MSG_RESTORE = 0x0902,
        MSG_TYPE2_PRESS = 0x0996,
        MSG_TYPE2_TOUCH = 0x0997,
        MSG_TYPE1_PRESS = 0x0998,
        MSG_TYPE1_TOUCH = 0x0999,
        MSG_ALLOW_PRESS = 0x099a,
        MSG_ALLOW_TOUCH = 0x099b,
        MSG_FORBID_PRESS = 0x099c,
        MSG_FORBID_TOUCH = 0x099d,
        MSG_CRUMBLE_SILENTLY = 0x099e,
        MSG_POINTS = 0x099f,
        MSG_LIFE = 0x2668,
    };
    // What a message with a hero index past the masks' 32 bits answers.
    static constexpr int kRefused = 2;
    enum EQuery : uint32_t { QUERY_INTACT = 78, QUERY_CRUMBLED = 79, QUERY_LIFE = 80 };
    enum ESound : uint32_t { SOUND_CRUMBLE = 0, SOUND_SHAKE = 1, SOUND_LOOP = 2 };
    // How long a counted contact waits before the same object counts again.
    static constexpr float kContactLinger = 0.2f;
    // The random turn of outward directions: up to an eighth of a half turn either way.
    static constexpr float kOutwardTurn = 0.3926991f;

    // A debris point: the piece launcher of that index throws one more piece from the spot.
    struct SDebrisPoint {
        uint32_t m_ui32Launcher;
        CSGHotSpot* m_pSpot;
    };
    // The list that animates the intact model, and its speed.
    struct SModelAnimations {
        CAnimationDictionary* m_pList;
        float m_fSpeed;
    };
    // A volume active while the zone is intact, at that place under the hook's node.
    struct SIntactVolume {
        CKObject* m_pVolume;
        CVector3 m_vOffset;
    };
    // What message 0xc32 gives out: the three values and the byte.
    struct SGroundParams {
        float m_afValues[3];
        uint8_t m_ui8Value;
    };

    CKHkCrumblyZone();
    ~CKHkCrumblyZone() override;

    // Kind 0: the hook record, then the zone's 43 fields. A short record, a reference to
    // something of another kind, a count the record cannot hold, a launcher index past the
    // piece launchers, or numbers a zone cannot use refuse the record with the hook as it
    // was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0 writes what Load reads, the hook record and the two event lists included.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the two matrices; emitter indices the component does not have are dropped.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iKind) override;
    int OnCommand(void* a_pCommand) override;
    void Restart(int a_iArgument) override;
    void ResetToInitial() override;
    void PlaceFromState() override;
    void Update(CKTimer* a_pFrame) override;
    void OnActivate() override;
    void OnDeactivate() override;

    // ---- the zone's own operations
    virtual void Shake(CKTimer* a_pFrame);
    // A damage shake (a_bDamage) or a jitter shake, from the position when one is given.
    virtual void StartShake(bool a_bDamage, const CVector3* a_pPosition, bool a_bPropagated);
    virtual void CheckStanding();
    virtual void OnContact(const CKContactInfo& a_Contact);
    // The zone's own list and speed.
    virtual SModelAnimations ModelAnimations() const { return {m_pAnimations, m_fAnimationSpeed}; }

    // Stores the life and shakes the zone (a damage shake).
    void SetLife(uint16_t a_ui16Life, const CVector3* a_pPosition);
    // The camera sees the whole of the zone's sphere (always with a negative near radius).
    bool IsInView() const;
    // Breaks the zone at the position (or none); the linked zones follow.
    void Crumble(const CVector3* a_pPosition, bool a_bPropagated);
    void Rebuild();
    void Restore();
    void CrumbleSilently();
    // Marks the current set's boxes in the navigation grid (after unmarking the other set's
    // unless only refreshing).
    void UpdateNavigation(bool a_bRefreshOnly);

    bool IsIntact() const { return m_ui16Life != 0; }
    bool IsShaking() const { return (m_ui32Options & kOptShaking) != 0; }
    bool IsDamageShake() const { return (m_ui32Options & kOptDamageShake) != 0; }
    uint16_t GetLife() const { return m_ui16Life; }
    uint32_t GetDebrisCount() const { return (m_ui32Flags & kDebrisCountMask) >> kDebrisCountShift; }
    uint32_t GetShakeDustMode() const { return (m_ui32Flags >> kShakeDustShift) & 3u; }
    uint32_t GetCrumbleDustMode() const { return (m_ui32Flags >> kCrumbleDustShift) & 3u; }
    uint32_t GetAxes() const { return (m_ui32Options >> kOptAxesShift) & 7u; }
    uint32_t GetHeroesOn() const { return m_ui32HeroesOn; }

    // ---- the record
    CKSoundDictionaryID* m_pSounds = nullptr;
    CCollisionObject* m_pIntactGround = nullptr;
    CNode* m_pIntactModel = nullptr;
    CNode* m_pCrumbledModel = nullptr;
    CKObject* m_pDebrisLauncher = nullptr;  // a projectile accessor
    CParticlesNodeFx* m_pCrumbleParticles = nullptr;
    CParticlesNodeFx* m_pShakeParticles = nullptr;
    float m_fPieceLaunchValue = 0.0f;
    CVector3 m_vPieceSpread{0.0f, 0.0f, 0.0f};
    CVector3 m_vDebrisOrigin{0.0f, 0.0f, 0.0f};
    uint16_t m_ui16NavigationNode = 0;
    CKEventList m_OnCrumbled;
    CKEventList m_OnShaken;
    float m_fShakeAmplitude = 0.0f;
    float m_fShakeDuration = 0.0f;
    float m_fShakeSpeed = 0.0f;
    uint32_t m_ui32Options = 0;
    uint32_t m_ui32Options2 = 0;
    uint32_t m_ui32InitialPressMask = 0;
    uint32_t m_ui32InitialTouchMask = 0;
    CCollisionObject* m_pCrumbledGround = nullptr;
    float m_fDustSpeed = 0.0f;
    SGroundParams m_GroundParams = {{0.0f, 0.0f, 0.0f}, 0};
    CKArray<CCollisionObject*> m_IntactColliders;
    CKArray<CCollisionObject*> m_CrumbledColliders;
    CKCrumblyZoneCpnt* m_pCpnt = nullptr;
    int32_t m_i32CrumbleEmitter = -1;
    int32_t m_i32ShakeEmitter = -1;
    uint8_t m_aui8Unused[4] = {0, 0, 0, 0};  // read and written, not used
    float m_afUnused[2] = {0.0f, 0.0f};
    CAnimationDictionary* m_pAnimations = nullptr;
    float m_fAnimationSpeed = 1.0f;
    float m_fNavigationShrinkX = 1.0f;
    float m_fNavigationShrinkZ = 1.0f;
    uint16_t m_ui16InitialLife = 1;
    uint16_t m_ui16TouchDamage = 0;
    uint16_t m_ui16PressDamage = 0;
    float m_fFarRadius = 0.0f;
    float m_fFarDistance = 0.0f;
    float m_fNearRadius = -1.0f;
    float m_fNearDistance = 0.0f;
    CKArray<CKObject*> m_PointObjects;
    CVector3 m_vPieceVelocityBase{0.0f, 0.0f, 0.0f};
    CVector3 m_vPieceVelocitySpread{0.0f, 0.0f, 0.0f};
    CKBonusData* m_pBonusConfig = nullptr;
    CKArray<CKHkCrumblyZone*> m_LinkedZones;
    CKObject* m_pUnusedRef = nullptr;  // read and written, not used
    CKQuakeCpntUpdater* m_pShakeUpdater = nullptr;
    CKArray<CKObject*> m_PieceLaunchers;  // projectile accessors
    CKArray<SDebrisPoint> m_DebrisPoints;
    CKArray<SIntactVolume> m_IntactVolumes;
    CKExplosionFxData* m_pCrumbleFxData = nullptr;

    // ---- run time
    uint16_t m_ui16Life = 1;
    uint32_t m_ui32HeroPressMask = 0;
    uint32_t m_ui32HeroTouchMask = 0;
    CKTimedContact* m_pContacts = nullptr;
    CVector3 m_vShakeCurrent{0.0f, 0.0f, 0.0f};
    CVector3 m_vShakeTarget{0.0f, 0.0f, 0.0f};
    float m_fShakeElapsed = 0.0f;
    CMatrix* m_pRestMatrix = nullptr;
    CMatrix* m_pDamageBase = nullptr;
    float m_fSavedCoefficient = 0.0f;
    uint32_t m_ui32HeroesOn = 0;
    CKGroundObject* m_pStandGround = nullptr;  // the intact ground the heroes stand on
    uint8_t m_ui8Animation = 0;
    uint8_t m_ui8RequestedAnimation = 0;

protected:
    bool HasFlag(uint32_t a_ui32Bits) const { return (m_ui32Flags & a_ui32Bits) != 0; }
    void SetFlagBits(uint32_t a_ui32Bits, bool a_bOn) {
        m_ui32Flags = a_bOn ? (m_ui32Flags | a_ui32Bits) : (m_ui32Flags & ~a_ui32Bits);
    }
    bool HasOption(uint32_t a_ui32Bits) const { return (m_ui32Options & a_ui32Bits) != 0; }
    void SetOption(uint32_t a_ui32Bits, bool a_bOn) {
        m_ui32Options = a_bOn ? (m_ui32Options | a_ui32Bits) : (m_ui32Options & ~a_ui32Bits);
    }
    bool HasOption2(uint32_t a_ui32Bits) const { return (m_ui32Options2 & a_ui32Bits) != 0; }
    void SetOption2(uint32_t a_ui32Bits, bool a_bOn) {
        m_ui32Options2 = a_bOn ? (m_ui32Options2 | a_ui32Bits) : (m_ui32Options2 & ~a_ui32Bits);
    }
    bool IsInactive() const { return (m_ui32Flags & kInactiveBit) != 0; }
    // The intact model's world matrix (the identity without a model).
    CMatrix ModelWorld() const;
    CVector3 ModelPosition() const { return ModelWorld().m_Pos; }
    // The debris origin in the world, with the model's world matrix when it is at hand.
    CVector3 DebrisOriginWorld() const { return DebrisOriginWorld(ModelWorld()); }
    CVector3 DebrisOriginWorld(const CMatrix& a_ModelWorld) const;

private:
    void ReleaseArrays();
    void PlaySound(ESound a_eSound, const CVector3* a_pAt);
    void StopSound(ESound a_eSound);
    // Shown or hidden (frozen) model; collision of a set on or off; the intact volumes in
    // the collision world (under the hook's node) or out of it.
    static void ShowModel(CNode* a_pModel, bool a_bShow);
    void SetIntactCollision(bool a_bOn);
    void SetCrumbledCollision(bool a_bOn);
    void PutVolumesBack();
    void TakeVolumesOut(bool a_bDetach);
    // The visual and collision state of intact or crumbled, volumes included.
    void ShowIntact();
    void ShowCrumbled();
    void SignalComponent();
    void EndShake();
    void RandomJitter();
    // The model's animation follows the request (a damage shake asks for the second one,
    // which goes back to the first at its end) and its time runs at the list's speed.
    void AnimateNode(float a_fDelta);
    // Both animation indices to the one given, which starts at time 0 on an animated model.
    void StartModelAnimation(uint8_t a_ui8Animation);
    // The heroes whose ground is the intact ground.
    uint32_t CountHeroesOn() const;
    // The pieces: one per debris count, and one per debris point when crumbling. The model's
    // world matrix and the debris origin come from the caller, which has them already.
    void LaunchPieces(const CMatrix& a_World, const CVector3& a_Origin, const CVector3* a_pPosition, bool a_bRebuild);
    void LaunchDebrisPoints(const CVector3& a_Origin, const CVector3* a_pPosition);
    void PlayExplosion(const CMatrix& a_World, const CVector3& a_Origin, const CVector3* a_pPosition);
    // The horizontal unit vector from the point to the debris origin, turned at random.
    static CVector3 OutwardFrom(const CVector3& a_Point, const CVector3& a_Origin);
    // The dust's vector: the model's at axis, or with an impact position and bit 11 the
    // horizontal way from it to the node (or the first intact volume) at the dust speed.
    CVector3 DustVector(const CMatrix& a_World, const CVector3& a_Origin, const CVector3* a_pPosition,
                        CParticlesNodeFx* a_pNode) const;
    // Rebuild or restore passes on to the linked zones (option bit 29), once along each chain.
    void SpreadToLinks(void (CKHkCrumblyZone::*a_pfnOperation)());
    void EmitDust(uint32_t a_ui32Mode, CParticlesNodeFx* a_pNode, int32_t a_i32Emitter, const CVector3& a_Origin,
                  const CVector3& a_Vector);
    void MarkSet(bool a_bIntact, bool a_bBlocked);
    bool CountsAsPress(const CKContactInfo& a_Contact) const;
    bool CountsAsTouch(const CKContactInfo& a_Contact) const;
    bool HeroAllowed(uint32_t a_ui32Mask, uint8_t a_ui8Hero) const;
    int SetHeroBit(uint32_t* a_pMask, const void* a_pParam, bool a_bOn);
    void ReadReports(CCollisionQuery* a_pReports);
    void RestartLevelState();

    bool m_bSpreading = false;
    CMatrix m_LaunchMatrix;  // the explosion's launch argument, which outlives the call
};
