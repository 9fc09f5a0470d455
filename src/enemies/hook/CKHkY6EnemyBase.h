#pragma once
// The enemy hook's base: what an enemy soldier keeps whatever its game rules: the visual
// set it wears and the attach codes of its elements, its collision volumes and strike
// spheres, effect emitters, trails, ground contact, path client, position and heading,
// animation channels, squad, avoidance entry, parameter component and shadow.
#include <cstdint>

#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKHookRoot.h"
#include "enemies/EnemiesClassIds.h"
#include "gameplay/beacons/CKAvoidanceAgent.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/shadows/CKShadowInstance.h"

class CKEnemySectorCpnt;
class CKGrpFightZone;
class CKGrpY6Enemy;
class CKHkMoveCpnt;
class CKPathFindingCpnt;
class CKTimer;
class CKY6EnemyCpnt;
struct CKEnemyAnimChannel;

// A strike sphere's description: what it hits and where it is attached.
struct CKStrikeSphereDesc {
    uint16_t m_ui16HitFlags = 0;
    int32_t m_i32HitKind = 0;  // stored as a byte
    uint8_t m_ui8AttachKind = 0;
    uint8_t m_ui8AttachIndex = 0;
};

class CKHkY6EnemyBase : public CKHookRoot {
    K_DECLARE_ABSTRACT_CLASS(CKHkY6EnemyBase, CKHookRoot)
public:
    // The ground contact's result kinds.
    enum EGroundResult : int32_t { GROUND_FOUND = 0, GROUND_SNAPPED = 1, GROUND_WALL = 2, GROUND_NONE = 3 };

    ~CKHkY6EnemyBase() override;

    // Frees every run-time array (channels with their players, visual sets, ground matrix).
    virtual void ReleaseRuntime();
    virtual void ResetDefaults();
    // Sector streaming: into play and out of it (the entity's Wake and Sleep).
    void Wake() override;
    void Sleep() override;
    // Placed at a spawn point: restarts the machine at its first state.
    virtual void Teleport(const CVector3* a_pPosition, const CVector3* a_pDirection, uint32_t a_ui32SpawnMode);
    // Keeps the position on the ground, inside the zone's box and on the navigation graph;
    // false when the move was refused (the previous position is back).
    virtual bool UpdateGround();
    virtual void UpdateCollision();
    virtual CKGroundObject* GetCollisionState() { return m_GroundContact.m_pGround; }
    // The squad writes the post here.
    virtual void* GetSquadSlot() = 0;
    virtual void EnableVolume(uint32_t a_ui32Index);
    virtual void DisableVolume(uint32_t a_ui32Index);
    virtual void EnableVolumeGroup(uint32_t a_ui32Group);
    virtual void DisableVolumeGroup(uint32_t a_ui32Group);
    virtual void ClearVolumeGroupFlags(uint32_t a_ui32Group, uint16_t a_ui16Flags);
    virtual void SetVolumeGroupFlags(uint32_t a_ui32Group, uint16_t a_ui16Flags);
    virtual void CreateHitVolume(uint32_t a_ui32Index);
    virtual void DestroyHitVolume(uint32_t a_ui32Index);
    virtual void ClearHitVolumeFlags(uint32_t a_ui32Index, uint16_t a_ui16Flags);
    virtual void SetHitVolumeFlags(uint32_t a_ui32Index, uint16_t a_ui16Flags);
    virtual void StartTrail(uint32_t a_ui32Index, const CVector3* a_pFrom, const CVector3* a_pTo);
    virtual void StopTrail(uint32_t a_ui32Index);
    virtual void SetTrailSegment(uint32_t a_ui32Index, const CVector3* a_pFrom, const CVector3* a_pTo);
    // The attach code's node: kind 0 the world scene, 1 the node, 2 a part, 3 an extra node,
    // 4 an anchor; the index is the code's high byte.
    void AttachNode(CKObject* a_pNode, uint16_t a_ui16Code);
    void AttachFollower(CKObject* a_pFollower, uint16_t a_ui16Code);
    // Every volume of the group (first index to first index + size).
    CKObject* GetGroupVolume(uint32_t a_ui32Group, uint32_t a_ui32Slot) const;
    uint32_t GetGroupSize(uint32_t a_ui32Group) const;

    // The level's enemy group (the game manager's), or null.
    static CKGrpY6Enemy* GetEnemyGroup();
    // The visual set of the enemy's variant, or null (also for a variant past its sets).
    CKEnemySectorCpnt* GetVisualSet() const;
    // The fight zone of the enemy's squad (the squad's parent group), or null.
    CKGrpFightZone* GetFightZone() const;
    CKY6EnemyCpnt* GetCpnt() const;
    // The movement parameters of the parameter component, or null.
    const CKHkMoveCpnt* GetMoveParameters() const;
    const CVector3& GetPosition() const { return m_vPosition; }
    float GetHeading() const { return m_fHeading; }
    uint8_t GetEnemyType() const { return m_ui8Type; }

    // ---- loaded
    uint16_t* m_pui16PartAttachCodes = nullptr;
    uint8_t m_ui8PartAttachCount = 0;
    uint16_t* m_pui16ExtraAttachCodes = nullptr;
    uint8_t m_ui8ExtraAttachCount = 0;
    uint16_t* m_pui16FollowerAttachCodes = nullptr;
    uint8_t m_ui8FollowerAttachCount = 0;
    CKObject** m_ppVolumes = nullptr;
    uint8_t m_ui8VolumeCount = 0;
    uint8_t m_ui8VolumeGroupCount = 0;
    uint8_t* m_pui8VolumeGroupSizes = nullptr;
    uint8_t* m_pui8VolumeGroupStarts = nullptr;
    CVector3* m_pVolumeOffsets = nullptr;
    uint8_t m_ui8VolumeOffsetCount = 0;
    uint16_t* m_pui16VolumeAttachCodes = nullptr;
    CKObject** m_ppStrikeSpheres = nullptr;  // run time: taken from the collision service
    CKStrikeSphereDesc* m_pStrikeSphereDescs = nullptr;
    float* m_pfStrikeSphereRadii = nullptr;
    CVector3* m_pStrikeSphereOffsets = nullptr;
    uint8_t m_ui8StrikeSphereCount = 0;
    CKObject** m_ppEmitters = nullptr;
    uint16_t* m_pui16EmitterAttachCodes = nullptr;
    uint8_t m_ui8EmitterCount = 0;
    CKObject** m_ppTrails = nullptr;
    uint8_t* m_pui8TrailArmed = nullptr;  // 255: idle
    uint8_t m_ui8TrailCount = 0;
    CKObject** m_ppLinked = nullptr;
    uint16_t* m_pui16LinkedAttachCodes = nullptr;
    uint8_t m_ui8LinkedCount = 0;
    uint8_t m_ui8Type = 0;
    CKObject* m_pSquad = nullptr;
    CKObject* m_pSquadExtra = nullptr;  // carried, not used
    CKObject** m_ppVisualSets = nullptr;
    uint8_t m_ui8VisualSetCount = 0;
    CKY6EnemyCpnt* m_pCpnt = nullptr;
    CKObject* m_pShadowNode = nullptr;
    CKAvoidanceAgent m_Avoidance;
    uint32_t m_aui32AvoidanceValues[2] = {0, 0};
    CKPathFindingCpnt* m_pPathClient = nullptr;  // owned

    // ---- run time
    float m_fProbeUp = 0.2f;
    float m_fProbeDown = 2.0f;
    CKGroundContact m_GroundContact;
    float m_fDropHeight = 0.0f;
    float m_fStepHeight = 0.5f;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    // Where the record put the enemy: its start when no squad places it.
    CVector3 m_vRecordPosition{0.0f, 0.0f, 0.0f};
    CVector3 m_vPrevPosition{0.0f, 0.0f, 0.0f};
    uint8_t m_ui8OnMovingGround = 0;
    CMatrix* m_pGroundMatrix = nullptr;  // the moving ground's matrix of the previous frame
    float m_fHeading = 0.0f;
    CVector3 m_vVelocity{0.0f, 0.0f, 0.0f};
    // Per part row, its channels (the part's animation player count).
    CKEnemyAnimChannel** m_ppChannels = nullptr;
    uint8_t* m_pui8ChannelCounts = nullptr;
    uint8_t m_ui8ChannelRows = 0;
    CKShadowCaster m_Shadow;
    // The path client's navigation node (the located node of the position).
    int16_t m_i16NavNode = -1;
    bool m_bAvoidanceRegistered = false;

protected:
    struct LoadedBody;
    // Steps 2 to 18 of the record, read aside; null when refused (nothing is kept).
    static LoadedBody* ReadBody(CKStream* a_pStream);
    // The hook keeps what was read (and frees what it had); the holder goes.
    void TakeBody(LoadedBody* a_pBody);
    // A body read and then not kept.
    static void DropBody(LoadedBody* a_pBody);
    // The shadow caster, registered at the position, flat; and removed.
    void RegisterShadow();
    void RemoveShadow();
};
