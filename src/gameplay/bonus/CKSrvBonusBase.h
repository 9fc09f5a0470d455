#pragma once
// The bonus service's shared part: the configuration table of distribution shapes, the
// distribution of a bonus data's entries over them, and the queue of timed spawns that
// lets a burst come out one bonus after another. The spawning itself is the subclass's.
#include <cstdint>

#include "core/math/CVector3.h"
#include "core/memory/CKArray.h"
#include "core/objects/CKService.h"
#include "gameplay/GameplayClassIds.h"

class CKBonusConfigType;
class CKBonusData;
class CKHookRoot;

class CKSrvBonusBase : public CKService {
    K_DECLARE_ABSTRACT_CLASS(CKSrvBonusBase, CKService)
public:
    struct QueuedSpawn {
        int32_t m_i32Kind;
        float m_fDue;  // -1: not yet scheduled (due at once)
        CVector3 m_Base;
        CVector3 m_Throw;  // x, z: offset to the landing point; y: vertical launch speed
    };
    static constexpr uint32_t kQueueReserve = 150;
    static constexpr uint32_t kQueueStep = 10;
    static constexpr float kUnscheduled = -1.0f;

    // Records the service in the directory of managers.
    CKSrvBonusBase();
    ~CKSrvBonusBase() override;
    CKSrvBonusBase(const CKSrvBonusBase&) = delete;
    CKSrvBonusBase& operator=(const CKSrvBonusBase&) = delete;

    // The bonus service of the directory of managers, or null.
    static CKSrvBonusBase* Get();

    void Release() override;
    // Kind 0: the configuration count and that many configuration references. A reference
    // that names nothing or another kind of object is refused.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;
    int Init() override;
    int Shutdown() override;

    virtual void SpawnCollectedBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pVelocity,
                                     CKHookRoot* a_pCollector, bool a_bPlaySound) = 0;
    virtual void SpawnBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pThrow,
                            bool a_bPlaySound) = 0;

    // Lays out and spawns or queues every bonus of the data: they appear at a_pBase and
    // land around a_pCentre, the shapes turned to the heading of a_pDirection.
    void DistributeBonus(const CKBonusData* a_pData, const CVector3* a_pBase, const CVector3* a_pDirection,
                         const CVector3* a_pCentre);
    void DistributeBonusAt(const CKBonusData* a_pData, const CVector3* a_pPosition, const CVector3* a_pDirection);
    // Appends an unscheduled spawn; a full queue grows by kQueueStep.
    void Queue(int32_t a_i32Kind, const CVector3* a_pBase, const CVector3* a_pThrow);

    uint32_t GetQueueCount() const { return m_Queue.Count(); }
    uint32_t GetQueueCapacity() const { return m_Queue.Capacity(); }
    const QueuedSpawn& GetQueued(uint32_t a_ui32Index) const { return m_Queue[a_ui32Index]; }

    float m_fTime = 0.0f;
    CKArray<QueuedSpawn, kQueueStep> m_Queue;
    uint8_t m_ui8ConfigCount = 0;
    CKBonusConfigType** m_ppConfigs = nullptr;  // owned table; the shapes are the level's
};
