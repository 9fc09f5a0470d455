#pragma once
// Stand-ins around the movable character: a flat ground with an optional wall and the
// volume contacts the test sets, straight flagged paths along +z, a navigation grid that
// blocks every cell past a line, a follower that walks straight at its target, a leader
// hero, and a bonus service that records its spawns.
#include <memory>
#include <vector>

#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSound.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "gameplay/interfaces/CKHeroInterfaces.h"
#include "gameplay/interfaces/CKSrvPathFindingInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "support/gameplay/FakeHeroes.h"
#include "support/core/FakeManagers.h"

namespace mctest {

// Answers the kinds of the level's flagged paths: a straight path from the origin along +z.
class FakePath : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 23; }
    bool IsKindOf(uint32_t a_ui32Id) const override { return a_ui32Id == 12 + 64 * 23 || CKObject::IsKindOf(a_ui32Id); }
    float m_fLength = 30.0f;
    float m_fCurrent = 0.0f;
    int m_iSignalledMoves = 0;
};

// Answers the kinds of a bounding volume.
class FakeVolume : public CKObject {
public:
    uint32_t GetCategory() const override { return 11; }
    uint32_t GetClassIndex() const override { return 13; }
    bool IsKindOf(uint32_t a_ui32Id) const override { return a_ui32Id == 11 + 64 * 13 || CKObject::IsKindOf(a_ui32Id); }
    bool m_bInWorld = false;
};

class FakeCollision : public CKSrvCollisionInterface {
public:
    uint32_t GetClassIndex() const override { return 2043; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void FindGround(const CKCollisionFilter*, CKGroundContact* a_pContacts, const CVector3* a_pPoints,
                    int32_t a_i32Count) override {
        for (int32_t i = 0; i < a_i32Count; ++i) {
            ++m_iGroundQueries;
            a_pContacts[i].Reset();
            a_pContacts[i].m_i32State = a_pPoints[i].y >= m_fGroundHeight ? CKGroundContact::STATE_ON_OR_ABOVE
                                                                          : CKGroundContact::STATE_SNAP;
            a_pContacts[i].m_Point = {a_pPoints[i].x, m_fGroundHeight, a_pPoints[i].z};
            a_pContacts[i].m_Normal = {0.0f, 1.0f, 0.0f};
            a_pContacts[i].m_fDistance = a_pPoints[i].y - m_fGroundHeight;
        }
    }
    // A wall along x = m_fWallX stops bodies coming from below it.
    int MoveCylinder(const CVector3* a_pFrom, const CVector3* a_pTo, float a_fRadius, float,
                     CVector3* a_pCorrection) override {
        *a_pCorrection = {0.0f, 0.0f, 0.0f};
        if (a_pFrom->x <= m_fWallX - a_fRadius && a_pTo->x > m_fWallX - a_fRadius) {
            a_pCorrection->x = (m_fWallX - a_fRadius) - a_pTo->x;
            return 2;
        }
        return 0;
    }
    void ResumeVolume(CKObject* a_pVolume) override { static_cast<FakeVolume*>(a_pVolume)->m_bInWorld = true; }
    void SuspendVolume(CKObject* a_pVolume) override { static_cast<FakeVolume*>(a_pVolume)->m_bInWorld = false; }
    uint32_t GetVolumeContacts(CKObject*, CKVolumeContact* a_pOut, uint32_t a_ui32Max) override {
        uint32_t n = 0;
        for (const CKVolumeContact& contact : m_Contacts)
            if (n < a_ui32Max) a_pOut[n++] = contact;
        return n;
    }
    float GetPathLength(CKObject* a_pPath) override { return static_cast<FakePath*>(a_pPath)->m_fLength; }
    bool MovePathTo(CKObject* a_pPath, float a_fDistance, bool a_bSignal, CVector3* a_pPosition,
                    CVector3* a_pTangent) override {
        auto* pPath = static_cast<FakePath*>(a_pPath);
        pPath->m_fCurrent = a_fDistance;
        pPath->m_iSignalledMoves += a_bSignal;
        *a_pPosition = {0.0f, 0.0f, a_fDistance};
        *a_pTangent = {0.0f, 0.0f, 1.0f};
        return true;
    }

    float m_fGroundHeight = 0.0f;
    float m_fWallX = 1.0e9f;
    int m_iGroundQueries = 0;
    std::vector<CKVolumeContact> m_Contacts;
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

// One navigation node everywhere; the cells at or past x = m_fBlockedX are blocked.
class FakePathFinding : public CKSrvPathFindingInterface {
public:
    uint32_t GetClassIndex() const override { return 2042; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    bool Locate(const CVector3*, int16_t* a_pi16Node) override {
        *a_pi16Node = 0;
        return true;
    }
    bool GetNodeMaxHeight(int16_t, float* a_pfOut) override {
        *a_pfOut = 10.0f;
        return true;
    }
    CKPathFollowerInterface* CreateFollower() override { return new StraightFollower; }
    void DestroyFollower(CKPathFollowerInterface* a_pFollower) override { delete a_pFollower; }
    bool IsCellPassable(const CVector3* a_pPoint, int16_t, uint32_t a_ui32MoverFlags) override {
        m_ui32LastMoverFlags = a_ui32MoverFlags;
        return a_pPoint->x < m_fBlockedX;
    }
    float m_fBlockedX = 1.0e9f;
    uint32_t m_ui32LastMoverFlags = 0;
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
    FakeCollision m_Collision;
    FakePathFinding m_PathFinding;

private:
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    CKService* m_pPreviousCollision = nullptr;
    CKService* m_pPreviousPathFinding = nullptr;
};

class RecordingBonus : public CKSrvBonusBase {
public:
    uint32_t GetClassIndex() const override { return 2044; }
    void SpawnBonus(int32_t, const CVector3* a_pPosition, const CVector3*, bool) override {
        m_Spawns.push_back(*a_pPosition);
    }
    void SpawnCollectedBonus(int32_t, const CVector3*, const CVector3*, CKHookRoot*, bool) override {}
    std::vector<CVector3> m_Spawns;
};

// Counts the play and stop messages it is sent.
class RecordingSound : public CKSound {
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        m_iPlays += a_ui16Message == 0x0100;
        m_iStops += a_ui16Message == 0x0101;
        return CKSound::HandleMessage(a_ui16Message, a_pParam);
    }
    int m_iPlays = 0;
    int m_iStops = 0;
};

}  // namespace mctest
