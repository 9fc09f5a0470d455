// The path-finding bloc in a 4 x 4 room with the real path-finding service: walking to its
// beacon and arriving, with and without the turn to the beacon's heading, an actor that
// must turn before it walks, a beacon that names nothing, no way to walk, and its record
// (all of it, its path component's included).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collision/pathfinding/PathFindingWorld.h"
#include "collision/pathfinding/PFCellSize.h"
#include "core/math/MathConstants.h"
#include "scripting/cinematics/blocs/ActorWorld.h"
#include "scripting/cinematics/blocs/CKPathFindingCinematicBloc.h"

namespace actorbloctest {
// Each file's own names: the suite builds its files in batches.
namespace pathfinding {

using Bloc = CKPathFindingCinematicBloc;
using testdata::PathFindingBlocSpec;

// The actor stands at (0.5, 0.5, 0.5) facing +x; the beacon is 3 units further along x,
// heading along +z.
class PathFindingTest : public pfworld::NavWorld, protected ActorWorld {
protected:
    void SetUp() override {
        NavWorld::SetUp();
        InstallWorld();
        Build({pfworld::Area{{0, 0, 0}, RoomRows()}}, {});
        m_Actor.m_pNode = &m_Node;
        m_Ground.SetGround(false);
        Face({1.0f, 0.0f, 0.0f});
        m_Node.GetModellingMatrix()->m_Pos = {0.5f, 0.5f, 0.5f};
        m_Beacon = m_Beacons.Put(1, 35, 5, 5, 0);
    }
    void TearDown() override {
        RemoveWorld();
        NavWorld::TearDown();
    }

    // The room's cells, row 0 first.
    virtual std::vector<std::string> RoomRows() const { return {"1111", "1111", "1111", "1111"}; }
    void Face(const CVector3& a_At) {
        CMatrix* pMatrix = m_Node.GetModellingMatrix();
        const CVector3 up{0.0f, 1.0f, 0.0f};
        CVector3 right;
        Vector3Cross(&right, &up, &a_At);
        MatrixSetRight(pMatrix, &right);
        MatrixSetUp(pMatrix, &up);
        MatrixSetAt(pMatrix, &a_At);
    }
    PathFindingBlocSpec Spec(uint8_t a_ui8Options = 0) const {
        PathFindingBlocSpec spec;
        spec.head = Head();
        spec.walkSpeed = 1.0f;
        spec.turnSpeed = 1.0f;
        spec.arrivalDistance = 0.2f;
        spec.options = a_ui8Options;
        spec.beacon = m_Beacon;
        return spec;
    }
    void Load(Bloc* a_pBloc, const PathFindingBlocSpec& a_Spec) {
        ASSERT_TRUE(LoadInto(a_pBloc, testdata::PathFindingBlocRecord(a_Spec))) << LastRecordError();
    }
    // One frame: the bloc, then the service's searches.
    void Frame(Bloc* a_pBloc) {
        Step(a_pBloc, 0.5f);
        Update();
    }

    CNode m_Node;
    testdata::BeaconWords m_Beacon{};
};

TEST_F(PathFindingTest, WithoutTheTurnItFinishesOnceTheLastWayPointIsWithinTheArrivalDistance) {
    Bloc bloc;
    Load(&bloc, Spec());
    bloc.Start();
    ASSERT_TRUE(bloc.IsActive());
    ExpectNear(bloc.m_Destination, {3.5f, 0.5f, 0.5f}, "the beacon");
    // Half a unit a frame: at 1.0, 1.5, ... 3.5 after six frames.
    for (int i = 1; i <= 6; ++i) {
        Frame(&bloc);
        ASSERT_TRUE(bloc.IsActive()) << "frame " << i;
        ExpectNear(ActorPosition(), {0.5f + 0.5f * float(i), 0.5f, 0.5f}, "walking");
        ExpectNear(ActorAt(), {1.0f, 0.0f, 0.0f}, "facing its way");
    }
    Frame(&bloc);
    EXPECT_TRUE(Finished(&bloc));
    EXPECT_TRUE(bloc.m_ui8Options & Bloc::kOptionArrived);
    EXPECT_EQ(bloc.m_PathComponent.GetPathState(), uint32_t(CKPathFindingCpnt::PATH_STARTED)) << "stopped";
}

TEST_F(PathFindingTest, WithTheTurnItFinishesOnlyFacingTheBeaconsHeading) {
    Bloc bloc;
    Load(&bloc, Spec(Bloc::kOptionFinalTurn));
    bloc.Start();
    EXPECT_FLOAT_EQ(bloc.m_fFinalHeading, 3.0f * kPi / 2.0f) << "heading +z";
    for (int i = 0; i < 6; ++i) Frame(&bloc);
    ASSERT_TRUE(bloc.IsActive());
    int iFrames = 0;
    while (bloc.IsActive() && iFrames < 20) {
        Frame(&bloc);
        ++iFrames;
        if (bloc.IsActive()) EXPECT_NE(bloc.m_FinalTurn.m_fAngle, bloc.m_fFinalHeading) << "frame " << iFrames;
    }
    EXPECT_TRUE(Finished(&bloc));
    // A quarter turn at 1 radian a second, half a second a frame: four frames.
    EXPECT_EQ(iFrames, 4);
    EXPECT_FLOAT_EQ(bloc.m_FinalTurn.m_fAngle, bloc.m_fFinalHeading);
    ExpectNear(ActorAt(), {0.0f, 0.0f, 1.0f}, "facing the beacon's heading", 1e-3f);
    ExpectNear(ActorPosition(), {3.5f, 0.5f, 0.5f}, "where it arrived");
}

TEST_F(PathFindingTest, AnActorFacingAwayTurnsBeforeItWalks) {
    Face({-1.0f, 0.0f, 0.0f});
    Bloc bloc;
    Load(&bloc, Spec());
    bloc.Start();
    CVector3 previousAt = ActorAt();
    int iStill = 0;
    // The facing factor is 0 while the actor's at axis points away from the way point
    // (along +x): it turns on the spot.
    while (previousAt.x <= 0.0f && iStill < 10) {
        Frame(&bloc);
        ExpectNear(ActorPosition(), {0.5f, 0.5f, 0.5f}, "not walking backwards nor sideways");
        EXPECT_GT(std::fabs(ActorAt().x - previousAt.x) + std::fabs(ActorAt().z - previousAt.z), 0.1f) << "turning";
        previousAt = ActorAt();
        ++iStill;
    }
    EXPECT_GE(iStill, 3) << "a half turn at 1 radian a second";
    Frame(&bloc);
    EXPECT_GT(ActorPosition().x, 0.5f) << "walking once it faces the way point";
    EXPECT_TRUE(bloc.IsActive());
}

TEST_F(PathFindingTest, ABeaconThatNamesNothingFinishesTheBloc) {
    PathFindingBlocSpec spec = Spec();
    spec.beacon = {0, 0, 0, 9};
    Bloc bloc;
    Load(&bloc, spec);
    ClearLastRecordError();
    bloc.Start();
    EXPECT_TRUE(Finished(&bloc));
    EXPECT_NE(std::string(LastRecordError()).find("path-finding cinematic bloc"), std::string::npos);
    ExpectNear(ActorPosition(), {0.5f, 0.5f, 0.5f}, "not moved");
}

// A wall of blocked cells across the room, between the actor and its beacon.
class WalledPathFindingTest : public PathFindingTest {
protected:
    std::vector<std::string> RoomRows() const override { return {"11#1", "11#1", "11#1", "11#1"}; }
};

TEST_F(WalledPathFindingTest, WithoutANextPointTheActorStaysAndTheBlocGoesOn) {
    Bloc bloc;
    Load(&bloc, Spec());
    bloc.Start();
    for (int i = 0; i < 5; ++i) {
        Frame(&bloc);
        EXPECT_FALSE(bloc.m_ui32PathStatus & PF_OK);
    }
    EXPECT_TRUE(bloc.IsActive());
    ExpectNear(ActorPosition(), {0.5f, 0.5f, 0.5f}, "where it was");
    bloc.Stop();
    EXPECT_TRUE(Finished(&bloc));
}

// ---------------------------------------------------------------- records

TEST_F(PathFindingTest, SavesEverythingItLoadsItsComponentIncluded) {
    // The component's fields as the bloc sets them: a record already so reads and writes
    // back byte for byte.
    PathFindingBlocSpec spec = Spec(Bloc::kOptionFinalTurn | Bloc::kOptionShadowOnGround | Bloc::kOptionStarted);
    spec.walkSpeed = 1.75f;
    spec.turnSpeed = 2.5f;
    spec.arrivalDistance = 0.3f;
    spec.spare = 42.0f;
    spec.walkAnimation = 3;
    spec.beacon = {1, 2, 3, 4};
    spec.component.arrivalTolerance = 0.1f * 0.1f;
    spec.component.moverFlags = 0x809;
    spec.component.moverSize = 0.1f;
    spec.component.heightTolerance = 0.4f;
    spec.component.maxClimb = 1.5f;
    spec.component.flags = 0x91;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::PathFindingBlocRecord(spec));
    Bloc bloc;
    ASSERT_TRUE(scenetest::LoadRecord(&bloc, bytes, &m_Refs)) << LastRecordError();
    EXPECT_FLOAT_EQ(bloc.m_fWalkSpeed, 1.75f);
    EXPECT_FLOAT_EQ(bloc.m_fTurnSpeed, 2.5f);
    EXPECT_FLOAT_EQ(bloc.m_fArrivalDistance, 0.3f);
    EXPECT_FLOAT_EQ(bloc.m_fSpare, 42.0f);
    EXPECT_EQ(bloc.m_i32WalkAnimation, 3);
    EXPECT_EQ(bloc.GetAnimation(0), 3);
    EXPECT_EQ(bloc.m_aui16Beacon[2], 3);
    EXPECT_FLOAT_EQ(bloc.m_PathComponent.m_Mover.m_fMaxClimb, 1.5f);
    EXPECT_EQ(Saved(&bloc), bytes);

    // Any other component record: the bloc's movers replace the record's, and what it saves
    // then loads to the same bloc.
    spec.options = 0;
    spec.component = {};
    spec.component.arrivalTolerance = 0.5f;
    spec.component.moverFlags = 1031;
    spec.component.moverSize = 0.3f;
    Bloc first;
    ASSERT_TRUE(LoadInto(&first, testdata::PathFindingBlocRecord(spec)));
    EXPECT_EQ(first.m_ui8Options, Bloc::kOptionStarted);
    EXPECT_EQ(first.m_Mover.m_ui32Flags, 9u) << "kind 1, key bit 0";
    EXPECT_FLOAT_EQ(first.m_Mover.m_fSize, 0.1f);
    EXPECT_EQ(first.m_PathComponent.m_Mover.m_ui32Flags, 0x809u) << "and blocked cells stop it";
    EXPECT_FLOAT_EQ(first.m_PathComponent.m_Mover.m_fSize, 0.1f);
    EXPECT_FLOAT_EQ(first.m_PathComponent.m_fArrivalTolerance, 0.1f * 0.1f);
    const std::vector<uint8_t> saved = Saved(&first);
    Bloc second;
    ASSERT_TRUE(scenetest::LoadRecord(&second, saved, &m_Refs));
    EXPECT_EQ(Saved(&second), saved);
    EXPECT_FLOAT_EQ(second.m_fWalkSpeed, first.m_fWalkSpeed);
    EXPECT_EQ(second.m_PathComponent.m_ui32Flags, first.m_PathComponent.m_ui32Flags);
}

TEST_F(PathFindingTest, TheArrivalToleranceFollowsASmallCellSize) {
    navtest::CellSizeScope cells(0.05f);
    Bloc bloc;
    Load(&bloc, Spec());
    EXPECT_FLOAT_EQ(bloc.m_PathComponent.m_fArrivalTolerance, 0.05f * 0.05f);
}

TEST_F(PathFindingTest, RefusesBadRecordsAndKeepsWhatItHad) {
    struct Case {
        const char* what;
        PathFindingBlocSpec spec;
        uint32_t cut;  // bytes taken off the end
        const char* fault;
    };
    auto with = [this](auto change) {
        PathFindingBlocSpec s = Spec();
        change(s);
        return s;
    };
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"component cut short", Spec(), 1, "path component"},
        {"cut before the component", Spec(), 25, "ends early"},
        {"negative walk speed", with([](auto& s) { s.walkSpeed = -1.0f; }), 0, "speed or distance"},
        {"arrival not a number", with([&](auto& s) { s.arrivalDistance = kNaN; }), 0, "speed or distance"},
        {"spare not a number", with([&](auto& s) { s.spare = kNaN; }), 0, "spare value"},
        {"walk animation below -1", with([](auto& s) { s.walkAnimation = -3; }), 0, "walk animation -3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bloc bloc;
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::PathFindingBlocRecord(c.spec));
        bytes.resize(bytes.size() - c.cut);
        ExpectRefused(&bloc, bytes, "path-finding cinematic bloc", c.fault);
        EXPECT_EQ(bloc.m_pActor, nullptr);
        EXPECT_FLOAT_EQ(bloc.m_fWalkSpeed, 0.0f);
        EXPECT_EQ(bloc.m_aui16Beacon[0], 0xFFFF);
    }
}

}  // namespace pathfinding
}  // namespace actorbloctest
