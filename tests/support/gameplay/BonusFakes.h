#pragma once
// Stand-ins around the bonus pools for the gameplay and world tests: a bonus component
// whose values the test sets, heroes and their group, a game manager that names them and
// records the collections it is told of, a flat ground with an optional wall, sounds and
// emitters that record what they are asked, and a pool of bonuses on scene nodes driven
// frame by frame.
#include <deque>
#include <memory>
#include <vector>

#include "core/math/CMatrix.h"
#include "core/objects/CKComponent.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/bonus/CKGrpBonus.h"
#include "gameplay/bonus/CKGrpBonusPool.h"
#include "gameplay/bonus/CKHkBasicBonus.h"
#include "gameplay/interfaces/CKBonusCpntInterface.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "support/devices/RecordingSound.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/FakeManagers.h"
#include "support/gameplay/RecordingEmitter.h"
#include "support/graphics/RecordingCollision.h"

namespace bonustest {

// Answers the kinds of the bonus component (and of its base) as the world's class does.
class TestBonusCpnt : public CKComponent, public CKBonusCpntInterface {
public:
    TestBonusCpnt() {
        m_Matrix.SetIdentity();
        m_pSharedMatrix = &m_Matrix;
    }
    bool IsKindOf(uint32_t a_ui32Id) const override {
        return a_ui32Id == class_ids::CKBonusCpnt.Id() || a_ui32Id == class_ids::CKBonusCpntBase.Id() ||
               CKComponent::IsKindOf(a_ui32Id);
    }
    uint32_t GetClassIndex() const override { return class_ids::CKBonusCpnt.m_ui16ClassIndex; }
    void UpdateSharedMatrix(CKTimer*) override { ++m_iMatrixUpdates; }
    CMatrix m_Matrix;
    int m_iMatrixUpdates = 0;
};

class TestHeroHook : public CKHookRoot {
public:
    uint32_t GetCategory() const override { return 2; }
    uint32_t GetClassIndex() const override { return 2045; }
};

// A hero that is no leader, collecting through a hook of its own.
class TestHero : public testdata::FakeHero {
public:
    explicit TestHero(CVector3 a_Position = {0, 0, 0}) : testdata::FakeHero(a_Position) {
        m_bLeader = false;
        m_pHook = &m_Hook;
    }
    TestHeroHook m_Hook;
};

using TestHeroGroup = testdata::FakeHeroGroup;

struct Collection {
    CKObject* bonus;
    int heroIndex;
    int type;
};

class BonusGameManager : public testdata::FakeGameManager {
public:
    CKObject* GetHeroGroup() override { return m_pHeroes; }
    CKObject* GetBonusGroup() override { return m_pBonusGroup; }
    void OnBonusCollected(CKObject* a_pBonus, int a_iHero, int a_iType) override {
        m_Collections.push_back({a_pBonus, a_iHero, a_iType});
    }
    CKObject* m_pHeroes = nullptr;
    CKObject* m_pBonusGroup = nullptr;
    std::vector<Collection> m_Collections;
};

// A flat ground at m_fHeight over the plane, and a wall face at x = m_fWallX facing -x:
// points at or past it stand below a ledge (state 2).
class FlatWorld : public testdata::RecordingCollision {
public:
    FlatWorld() { SetGround(true); }
    void AnswerPoint(const CVector3& a_Point, CKGroundContact* a_pContact) override {
        RecordingCollision::AnswerPoint(a_Point, a_pContact);
        if (!a_pContact->HasGround()) return;
        if (a_Point.x >= m_fWallX) {
            a_pContact->m_i32State = CKGroundContact::STATE_CLIMB;
            a_pContact->m_Point.y = m_fHeight + 1.0f;
        } else if (a_Point.y < m_fHeight) {
            a_pContact->Reset();
        }
    }
};

using testdata::RecordingEmitter;
using testdata::RecordingSound;

// A pool of n bonuses on their own scene nodes, all on its free list, under a bonus group
// the game manager names, with heroes, a flat ground and the frame the test steps. The
// directory of managers is restored when it goes.
template <class Pool = CKGrpBonusPool>
class BonusWorld {
public:
    // Without the flat ground, the directory's collision service answers.
    explicit BonusWorld(int a_iBonuses, bool a_bFlatGround = true) : m_Bonuses(static_cast<size_t>(a_iBonuses)) {
        m_pPreviousGame = CKYellowPages::GetGameManager();
        m_pPreviousCollision = CKYellowPages::GetSrvCollision();
        m_Game.m_pHeroes = &m_Heroes;
        m_Game.m_pBonusGroup = &m_Group;
        CKYellowPages::SetGameManager(&m_Game);
        if (a_bFlatGround) CKYellowPages::SetSrvCollision(&m_Collision);
        m_Sounds.m_ppSounds = new CKSound*[2]{&m_Chime, &m_SpawnSound};
        m_Sounds.m_ui32Count = 2;
        m_Cpnt.m_pSoundList = &m_Sounds;
        m_Cpnt.m_fPickupRadiusSq = 1.0f;
        m_Group.m_pSubGroups = &m_Pool;
        m_Pool.m_pParent = &m_Group;
        m_Pool.m_i32BonusKind = 1;
        m_Pool.SetComponent(&m_Cpnt);
        m_Pool.SetEmitters(&m_Trail, &m_Vanish);
        for (size_t i = 0; i < m_Bonuses.size(); ++i) m_Nodes.emplace_back();
        for (size_t i = m_Bonuses.size(); i-- > 0;) {
            CKHkBasicBonus& bonus = m_Bonuses[i];
            bonus.m_pNode = &m_Nodes[i];
            bonus.SetPool(&m_Pool);
            bonus.m_pNextInGroup = m_Pool.m_pMembers;
            m_Pool.m_pMembers = &bonus;
        }
        m_Pool.ResetPool();
    }
    ~BonusWorld() {
        CKYellowPages::SetGameManager(m_pPreviousGame);
        CKYellowPages::SetSrvCollision(m_pPreviousCollision);
    }
    BonusWorld(const BonusWorld&) = delete;
    BonusWorld& operator=(const BonusWorld&) = delete;

    TestHero& AddHero(CVector3 a_Position) {
        TestHero& hero = m_HeroList.emplace_back(a_Position);
        m_Heroes.Add(&hero);
        return hero;
    }
    // One frame of the bonus group.
    void Step(float a_fDt) {
        m_fTime += a_fDt;
        m_Frame.Set(m_fTime, a_fDt);
        m_Group.Update(&m_Frame);
    }
    // Frames of a_fDt until a_fSeconds have passed.
    void Run(float a_fSeconds, float a_fDt) {
        for (float t = 0.0f; t < a_fSeconds - a_fDt * 0.5f; t += a_fDt) Step(a_fDt);
    }
    static CVector3 PositionOf(const CKHkBasicBonus* a_pBonus) {
        return a_pBonus->GetNode()->GetModellingMatrix()->m_Pos;
    }
    CKHkBasicBonus* Take(CVector3 a_Position, int32_t a_i32Kind = 1) {
        return static_cast<CKHkBasicBonus*>(m_Group.TakeBonus(a_i32Kind, &a_Position, false));
    }

    CKGameManagerInterface* m_pPreviousGame;
    CKService* m_pPreviousCollision;
    BonusGameManager m_Game;
    TestHeroGroup m_Heroes;
    std::deque<TestHero> m_HeroList;
    FlatWorld m_Collision;
    RecordingSound m_Chime, m_SpawnSound;
    CKSoundDictionaryID m_Sounds;
    TestBonusCpnt m_Cpnt;
    RecordingEmitter m_Trail, m_Vanish;
    CKGrpBonus m_Group;
    Pool m_Pool;
    std::deque<CNode> m_Nodes;
    std::deque<CKHkBasicBonus> m_Bonuses;
    scenetest::TestTimer m_Frame;
    float m_fTime = 0.0f;
};

}  // namespace bonustest
