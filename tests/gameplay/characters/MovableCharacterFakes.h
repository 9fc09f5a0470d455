#pragma once
// Stand-ins around the movable character: the recording collision service as a flat ground
// that snaps what lies below it, paths and volumes of the collision classes' kinds, the
// recording path-finding service as one node whose followers walk straight at their
// target, and a leader hero.
#include <memory>
#include <vector>

#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSound.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "support/devices/RecordingSound.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/FakeManagers.h"
#include "support/gameplay/RecordingBonusService.h"
#include "support/gameplay/RecordingPathFinding.h"
#include "support/graphics/RecordingCollision.h"

namespace mctest {

// Answers the kinds of the level's flagged paths: a straight path from the origin along +z.
class FakePath : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 23; }
    bool IsKindOf(uint32_t a_ui32Id) const override { return a_ui32Id == 12 + 64 * 23 || CKObject::IsKindOf(a_ui32Id); }
};

// Answers the kinds of a bounding volume.
class FakeVolume : public CKObject {
public:
    uint32_t GetCategory() const override { return 11; }
    uint32_t GetClassIndex() const override { return 13; }
    bool IsKindOf(uint32_t a_ui32Id) const override { return a_ui32Id == 11 + 64 * 13 || CKObject::IsKindOf(a_ui32Id); }
};

class StraightFollower : public CKPathFollowerInterface {
public:
    void Configure(const CKPathFollowRecord*, uint32_t a_ui32MoverFlags, float, float) override {
        m_ui32MoverFlags = a_ui32MoverFlags;
    }
    bool StartAt(const CVector3*) override { return true; }
    bool MoveToNode(const CVector3* a_pTarget, int16_t) override {
        m_Target = *a_pTarget;
        return true;
    }
    uint32_t Step(const CVector3*) override { return kStatusWalk; }
    void Stop() override {}
    const CVector3* GetSteeringPoint() override { return &m_Target; }
    CVector3 m_Target = {0.0f, 0.0f, 0.0f};
    uint32_t m_ui32MoverFlags = 0;
};

// The ground at m_fHeight; a point below it is within snapping reach. Named by no ground
// object.
class CharacterGround : public testdata::RecordingCollision {
public:
    CharacterGround() {
        SetGround(true);
        m_pGround = nullptr;
    }
    void AnswerPoint(const CVector3& a_Point, CKGroundContact* a_pContact) override {
        RecordingCollision::AnswerPoint(a_Point, a_pContact);
        if (a_Point.y < m_fHeight) a_pContact->m_i32State = CKGroundContact::STATE_SNAP;
    }
};

// One navigation node everywhere, 10 high, whose followers walk straight at their target.
class CharacterNavigation : public testdata::RecordingPathFinding {
public:
    CharacterNavigation() {
        m_i16Node = 0;
        m_NodeTops = {10.0f};
    }
    CKPathFollowerInterface* CreateFollower() override { return new StraightFollower; }
    void DestroyFollower(CKPathFollowerInterface* a_pFollower) override { delete a_pFollower; }
};

using testdata::FakeHero;
using Heroes = testdata::FakeHeroGroup;
using HeroGame = testdata::HeroGameManager;

// What a movable character meets in the directory: a game manager whose leader hero stands
// far away, the ground and the navigation grid above; put in and taken out by its fixture.
class CharacterWorld {
protected:
    void InstallWorld() {
        m_pPreviousGame = CKYellowPages::GetGameManager();
        m_pPreviousCollision = CKYellowPages::GetSrvCollision();
        m_pPreviousPathFinding = CKYellowPages::GetSrvPathFinding();
        m_Leader.m_Position = {0.0f, 0.0f, 100.0f};
        m_Heroes.Add(&m_Leader);
        m_Game.m_pHeroes = &m_Heroes;
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvCollision(&m_Collision);
        CKYellowPages::SetSrvPathFinding(&m_PathFinding);
    }
    void RemoveWorld() {
        CKYellowPages::SetGameManager(m_pPreviousGame);
        CKYellowPages::SetSrvCollision(m_pPreviousCollision);
        CKYellowPages::SetSrvPathFinding(m_pPreviousPathFinding);
    }

    HeroGame m_Game;
    Heroes m_Heroes;
    FakeHero m_Leader;
    CharacterGround m_Collision;
    CharacterNavigation m_PathFinding;

private:
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    CKService* m_pPreviousCollision = nullptr;
    CKService* m_pPreviousPathFinding = nullptr;
};

using testdata::RecordingSound;

}  // namespace mctest
