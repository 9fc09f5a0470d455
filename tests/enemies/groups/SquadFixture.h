#pragma once
// A fight zone in play with its squads, its pools of real enemy hooks (asleep in their pool
// squads, as a level holds them), a running life service, a camera and heroes that stand
// where the test puts them. Each squad's formation has one key of slots.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cameras/camera/CKCamera.h"
#include "cameras/service/CKSrvCamera.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpPoolSquad.h"
#include "enemies/groups/CKGrpSquad.h"
#include "enemies/groups/EnemyGroupFixture.h"
#include "enemies/hook/EnemyFixture.h"
#include "gameplay/CKServiceLife.h"
#include "scripting/choreography/CKChoreoKey.h"
#include "scripting/choreography/CKChoreography.h"
#include "support/core/PoolScope.h"
#include "support/core/RecordingTriggers.h"

namespace squadtest {

using namespace enemytest;

// Every kind's frame is hero 0's place, facing +x.
class FrameHeroGroup : public TestHeroGroup {
public:
    bool GetTargetFrame(uint8_t, CMatrix* a_pOut) override {
        if (!m_apHeroes[0]) return false;
        a_pOut->SetIdentity();
        a_pOut->m_Right = CVector3{0.0f, 0.0f, -1.0f};
        a_pOut->m_At = CVector3{1.0f, 0.0f, 0.0f};
        a_pOut->m_Pos = *m_apHeroes[0]->GetPosition();
        return true;
    }
};

// A slot of the key: place in the squad's frame, pool kind and priority.
struct Slot {
    CVector3 place;
    uint8_t kind = 0;
    uint8_t priority = 10;
};

constexpr uint32_t kSquads = 2;
constexpr uint32_t kPools = 2;
constexpr int32_t REF_ENEMY_NODE = 200;

class SquadFixture : public EnemyFixture {
protected:
    void SetUp() override {
        EnemyFixture::SetUp();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Triggers);
        m_Life.ResetToInitial();  // running, with no bundle of its own
        m_Zone.m_ui32Mode = CKY6FightZoneCpnt::MODE_COUNTED;
        m_FightZone.m_pCpnt = &m_Zone;
        m_FightZone.m_ui32WaveCount = 2;
        // The enemies stay inside the zone's query box: a wide one, so that none is lost.
        m_FightZone.m_QueryBox = CAxisAlignedBox{{100.0f, 100.0f, 100.0f}, {-100.0f, -100.0f, -100.0f}};
        for (CKEventList& events : m_FightZone.m_aEvents) Fires(events);
        for (uint32_t p = 0; p < kPools; ++p) {
            m_aPools[p].m_Cpnts.Append(&m_Cpnt);
            m_FightZone.m_Pools.Append(CKFightZonePool{&m_aPools[p], 0, -1, 0});
        }
        for (uint32_t s = 0; s < kSquads; ++s) {
            CKGrpSquad& squad = m_aSquads[s];
            squad.m_pParent = &m_FightZone;
            for (uint32_t p = 0; p < kPools; ++p) squad.m_PoolCounters.Append(CKSquadPoolCounter{0, 0, 0, 0});
            m_aChoreographies[s].m_Keys = {&m_aKeys[s]};
            m_aKeys[s].m_fDuration = 10.0f;
            CKSquadFormation formation;
            formation.m_Frame.SetIdentity();
            formation.m_Frame.m_Pos = CVector3{10.0f * float(s), 0.0f, 0.0f};
            formation.m_pChoreography = &m_aChoreographies[s];
            squad.m_Formations = {formation};
            squad.m_Frame = formation.m_Frame;
            for (CKEventList& events : squad.m_aEvents) Fires(events);
            m_FightZone.m_Squads.Append(&squad);
        }
        m_FrameHeroes.m_apHeroes[0] = &m_Hero;
        m_Game.m_pHeroes = &m_FrameHeroes;
        m_Camera.m_Position = CVector3{0.0f, 0.0f, 0.0f};
        m_Camera.m_Target = CVector3{0.0f, 0.0f, 1.0f};
        m_Camera.m_fFieldOfView = 60.0f;  // the widened cone: 45 degrees each side
        m_CameraService.m_pCurrentCamera = &m_Camera;
    }
    void TearDown() override {
        for (std::unique_ptr<CKHkY6Enemy>& pEnemy : m_Enemies) m_Group.RemoveAwakeMember(pEnemy.get());
        m_Enemies.clear();
        m_CameraService.m_pCurrentCamera = nullptr;
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        EnemyFixture::TearDown();
    }

    // An event list with one entry, so that firing it reaches the triggers.
    void Fires(CKEventList& a_List) {
        a_List.m_ppEntries = &m_pOperand;
        a_List.m_ui32Count = 1;
    }
    int Fired(const CKEventList& a_List) const { return m_Triggers.Count(&a_List); }

    // The squad's key holds these slots.
    void Slots(uint32_t a_ui32Squad, const std::vector<Slot>& a_Slots) {
        std::vector<CKChoreoEntry>& entries = m_aKeys[a_ui32Squad].m_Entries;
        entries.clear();
        for (const Slot& slot : a_Slots) {
            CKChoreoEntry entry;
            entry.m_First = slot.place;
            entry.m_Second = CVector3{1.0f, 0.0f, 0.0f};
            entry.m_ui8Kind = slot.kind;
            entry.m_ui8Member = slot.priority;
            entries.push_back(entry);
        }
    }
    // a_ui32Count enemies of a level, asleep in the pool's squad.
    void FillPool(uint32_t a_ui32Pool, uint32_t a_ui32Count) {
        for (uint32_t i = 0; i < a_ui32Count; ++i) {
            const int32_t i32Node = REF_ENEMY_NODE + int32_t(m_Enemies.size());
            m_Nodes.push_back(std::make_unique<CNode>());
            m_Resolver.m_Objects[i32Node] = m_Nodes.back().get();
            testdata::EnemyHookSpec spec = Spec();
            spec.node = i32Node;
            spec.squad = kNoRef;
            m_Enemies.push_back(std::make_unique<CKHkY6Enemy>());
            CKHkY6Enemy* pEnemy = m_Enemies.back().get();
            EXPECT_TRUE(scenetest::LoadRecord(pEnemy, testdata::RecordData(testdata::EnemyHookRecord(spec)),
                                              &m_Resolver));
            pEnemy->AfterLoad(0);
            pEnemy->ResetToInitial();
            // Its sector is in; it waits asleep in its pool.
            pEnemy->m_ui32Flags = (pEnemy->m_ui32Flags & ~CKEntity::kInactiveBit) | CKEntity::kAsleepBit;
            m_aPools[a_ui32Pool].AddMember(pEnemy);
        }
    }
    uint32_t PoolMembers(uint32_t a_ui32Pool) const { return Members(m_aPools[a_ui32Pool]); }
    static uint32_t Members(const CKGroup& a_Group) {
        uint32_t n = 0;
        for (CKEntity* p = a_Group.m_pMembers; p; p = p->m_pNextInGroup) ++n;
        return n;
    }
    bool IsAwake(const CKHkY6Enemy* a_pEnemy) const {
        for (uint32_t i = 0; i < m_Group.GetAwakeCount(); ++i)
            if (m_Group.GetAwakeMember(i) == a_pEnemy) return true;
        return false;
    }
    CKHkY6Enemy* First(const CKGroup& a_Group) const { return dynamic_cast<CKHkY6Enemy*>(a_Group.m_pMembers); }
    CKSquadPoolCounter& Counter(uint32_t a_ui32Squad, uint32_t a_ui32Pool) {
        return m_aSquads[a_ui32Squad].m_PoolCounters[a_ui32Pool];
    }
    void AddSpawnPoint(CVector3 a_Position, uint8_t a_ui8Flags, CVector3 a_Direction = CVector3{0.0f, 0.0f, 1.0f}) {
        m_FightZone.m_SpawnPoints.Append(CKFightZoneSpawnPoint{a_Position, a_Direction, a_ui8Flags, 0.0f});
        for (CKGrpSquad& squad : m_aSquads) squad.m_PreferredSpawns.Append(0);
    }
    void Frame(float a_fDelta) { m_Timer.Set(0.0f, a_fDelta); }

    testdata::PoolScope m_PoolScope;  // first in, last out: the lists below give their nodes back first
    CKServiceLife m_Life;
    CKSrvCamera m_CameraService;
    CKCamera m_Camera;
    testdata::RecordingTriggers m_Triggers{64};
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    CKChoreoKey m_aKeys[kSquads];
    CKChoreography m_aChoreographies[kSquads];
    CKGrpPoolSquad m_aPools[kPools];
    CKGrpSquad m_aSquads[kSquads];
    CKGrpFightZone m_FightZone;
    TestHero m_Hero;
    FrameHeroGroup m_FrameHeroes;
    scenetest::TestTimer m_Timer;
    CKObject* m_pOperand = &m_aKeys[0];
    std::vector<std::unique_ptr<CNode>> m_Nodes;
    std::vector<std::unique_ptr<CKHkY6Enemy>> m_Enemies;
};

}  // namespace squadtest
