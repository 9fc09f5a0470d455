// Placing a story hero: on a navigation area of ten by ten walkable cells with a ground the
// test chooses under it (the collision service answers that ground everywhere), the
// placement that checks the ground and the one that does not, the knock-back, the speed
// classes by speed and slope, and the orders whose placement parameter is not one.
#include <map>
#include <vector>

#include "collision/grounds/CGround.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "collision/pathfinding/PFCellSize.h"
#include "collision/pathfinding/areas/CKPFGraphNode.h"
#include "collision/pathfinding/areas/CKPFGraphTransition.h"
#include "collision/pathfinding/areas/CKQuadTreeLeaf.h"
#include "core/memory/CBlockPool.h"
#include "heroes/hero/CKHeroMessages.h"
#include "heroes/hero/CKHeroRule.h"
#include "heroes/interfaces/CKHeroServiceInterfaces.h"
#include "HeroFixture.h"
#include "writers/collision/NavigationRecords.h"
#include "support/graphics/RecordingCollision.h"
#include "support/heroes/RecordingDetect.h"

namespace herotest::placement {

// The test's ground under every point at or above its surface, as the real service names
// it: triangle 0, the contact point 0.001 above the surface.
class GroundEverywhere : public testdata::RecordingCollision {
public:
    // The lift is added to the surface height in the answered contact. With the height of 0.5 set
    // in SetUp the contact point lies at 0.501, which is where the expected heights below start
    // from.
    GroundEverywhere() {
        SetGround(true);
        m_i32Triangle = 0;
        m_fLift = 0.001f;
    }
    // The base class fills the contact first and the reset follows, since the other order would
    // fill an emptied contact again. With the surface at 0.5, a point at y 0.25 finds no ground,
    // while one at exactly 0.5 still does.
    void AnswerPoint(const CVector3& a_Point, CKGroundContact* a_pContact) override {
        RecordingCollision::AnswerPoint(a_Point, a_pContact);
        if (a_Point.y < m_fHeight) a_pContact->Reset();
    }
};

// Owns the navigation objects and the recording services, and swaps them into the global service
// table for the length of one test. The cases share the door, the ground and the heroes, so a loop
// over cases has to set again whatever the case before it changed.
class HeroPlacementTest : public HeroFixture {
protected:
    // Ids under which the navigation records name each other. The resolver turns them into the
    // member objects, so an id used in a record must be registered before that record loads.
    enum : int32_t { REF_AREA = 40, REF_LEAF = 41, REF_FAR_AREA = 42, REF_DOOR = 43 };
    // The ground bit the group refuses. Flags 0x0002 share no bit with it and pass, while 0x0006
    // does and is refused.
    static constexpr uint16_t kForbidden = 0x0004;

    // Builds the world from the inside out: block pools, object ids, navigation records, the
    // path-finding service, and only then the level start, which runs with the test's services
    // already registered.
    void SetUp() override {
        HeroFixture::SetUp();
        // Must come before the first LoadRecord, because the navigation records take their items
        // from these pools.
        InitBlockPools();
        // Registered before anything is loaded, since the records point ahead: the area names the
        // door, and the door names the far area.
        m_Resolver.m_Objects[REF_AREA] = &m_Area;
        m_Resolver.m_Objects[REF_FAR_AREA] = &m_FarArea;
        m_Resolver.m_Objects[REF_DOOR] = &m_Door;
        m_Resolver.m_Objects[REF_LEAF] = &m_Leaf;
        // Walkable cells from (-5, 0, -5) to (5, 2, 5), with a door to a far area from
        // (20, 0, -5) to (30, 2, 5).
        testdata::NavNodeSpec area;
        // Ten cells span x from -5 to 5, so a cell is 1 wide. Column i starts at x = -5 + i and
        // row j at z = -5 + j.
        area.grid.min = {-5.0f, 0.0f, -5.0f};
        area.grid.rows.assign(10, std::string(10, '1'));
        // Row 7 starts at z = -5 + 7 = 2 and column 8 at x = -5 + 8 = 3.
        area.grid.rows[7][8] = '#';  // the cell from (3, 2) to (4, 3) is blocked
        // Only this area lists the door. The far area lists no transition, which makes the passage
        // one-way.
        area.transitions = {REF_DOOR};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Area, testdata::RecordData(testdata::NavNodeRecord(area)), &m_Resolver));
        testdata::NavNodeSpec farArea;
        farArea.grid.min = {20.0f, 0.0f, -5.0f};
        farArea.grid.rows.assign(10, std::string(10, '1'));
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_FarArea, testdata::RecordData(testdata::NavNodeRecord(farArea)), &m_Resolver));
        testdata::NavTransitionSpec door;
        door.target = REF_FAR_AREA;
        door.sizeLimit = 1.0f;
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_Door, testdata::RecordData(testdata::NavTransitionRecord(door)), &m_Resolver));
        ASSERT_TRUE(scenetest::LoadRecord(&m_Leaf, testdata::RecordData(testdata::NavLeafRecord({0, 1})), &m_Resolver));
        // The service is initialised before its record is loaded into it. The areas, the door and
        // the leaf are loaded by now, so the service record refers to finished objects.
        ASSERT_EQ(m_PathFinding.Init(), 1);
        testdata::NavServiceSpec service;
        service.nodes = {REF_AREA, REF_FAR_AREA};
        // The same leaf stands in all four quadrants, so a lookup reaches both areas whichever
        // quadrant its point falls in.
        service.rootChildren = {REF_LEAF, REF_LEAF, REF_LEAF, REF_LEAF};
        service.halfWidth = service.halfDepth = 1000;
        ASSERT_TRUE(scenetest::LoadRecord(&m_PathFinding, testdata::RecordData(testdata::NavServiceRecord(service)),
                                          &m_Resolver));
        // The service table is global and outlives the test. The previous entries are read before
        // they are overwritten, so that TearDown can put them back.
        m_pPreviousPathFinding = CKYellowPages::GetSrvPathFinding();
        m_pPreviousCollision = CKYellowPages::GetSrvCollision();
        m_pPreviousDetect = CKYellowPages::GetSrvDetect();
        CKYellowPages::SetSrvPathFinding(&m_PathFinding);
        CKYellowPages::SetSrvCollision(&m_Collision);
        CKYellowPages::SetSrvDetect(&m_Detect);
        m_Ground.m_ui16SecondFlags = 0x0002;
        m_Collision.m_pGround = &m_Ground;
        // The tests' expected height of 0.491 comes from here: surface 0.5, plus the lift of
        // 0.001, minus 0.01 by which a placed hero stands below the contact point.
        m_Collision.m_fHeight = 0.5f;
        StartLevel();
        m_Group.m_ui16ForbiddenGroundMask = kForbidden;
    }
    // Takes the test's services out of the global table before releasing them, so that no lookup
    // during the rest of the teardown can return a released object.
    void TearDown() override {
        CKYellowPages::SetSrvPathFinding(m_pPreviousPathFinding);
        CKYellowPages::SetSrvCollision(m_pPreviousCollision);
        CKYellowPages::SetSrvDetect(m_pPreviousDetect);
        m_PathFinding.Release();
        m_PathFinding.Shutdown();
        m_Area.Release();
        m_FarArea.Release();
        m_Door.Release();
        m_Leaf.Release();
        // The cell size is not a member of this fixture, so it is set back to 1 here and the next
        // test in the process does not inherit the size used by these areas.
        SetPFCellSize(1.0f);
        HeroFixture::TearDown();
        // The navigation records took items from the block pools.
        FreeBlockPools();
    }
    CKHkY6Hero& Hero() { return Leader(); }

    CKService* m_pPreviousPathFinding = nullptr;
    CKService* m_pPreviousCollision = nullptr;
    CKService* m_pPreviousDetect = nullptr;
    CKSrvPathFinding m_PathFinding;
    CKPFGraphNode m_Area;
    CKPFGraphNode m_FarArea;
    CKPFGraphTransition m_Door;
    CKQuadTreeLeaf m_Leaf;
    GroundEverywhere m_Collision;
    testdata::RecordingDetect m_Detect;
    CGround m_Ground;
};

// Runs one hero through accepted and refused points with both placement flags on. A refusal must
// leave no trace, and an acceptance must set position, facing, both ground contacts, speed and the
// hold flag, and tell the holder once.
TEST_F(HeroPlacementTest, AGroundCheckedPlacementStandsOnAllowedGroundInTheNavigationArea) {
    struct Case {
        const char* name;
        CVector3 point;
        uint16_t groundFlags;
        float water;  // the ground's surface height when not negative
        bool placed;
        float height;
    };
    // The height is the higher of ground and water. Water at 1.25 lies above the ground's 0.491,
    // so the hero stands at 1.25; water at 0.25 lies below it and changes nothing. The point with
    // x = 7 is refused because the area ends at x = 5.
    const Case cases[] = {
        {"walkable, allowed ground", {1.0f, 1.0f, 2.0f}, 0x0002, -1.0f, true, 0.5f + 0.001f - 0.01f},
        {"forbidden ground", {1.0f, 1.0f, 2.0f}, kForbidden | 0x0002, -1.0f, false, 0.0f},
        {"outside the navigation area", {7.0f, 1.0f, 2.0f}, 0x0002, -1.0f, false, 0.0f},
        {"under water", {1.0f, 1.0f, 2.0f}, 0x0002, 1.25f, true, 1.25f},
        {"water below the ground", {1.0f, 1.0f, 2.0f}, 0x0002, 0.25f, true, 0.5f + 0.001f - 0.01f},
    };
    CKHkY6Hero& hero = Hero();
    KindObject holder;
    for (const Case& c : cases) {
        // Puts the hero back to a known state, which also drops the hold flag of an accepted case
        // before it. Without that the refused case that follows would find flag 15 still set.
        hero.PlaceFromState();
        hero.m_pHolder = &holder;
        holder.m_Received.clear();
        m_Ground.m_ui16SecondFlags = c.groundFlags;
        // Bit 0x02 tells the hero that the ground carries a further surface height. A negative
        // height in the table leaves the bit off, so the -1 stored below is not taken for a
        // surface.
        m_Ground.m_ui8Extra = c.water >= 0.0f ? 0x02 : 0x00;
        m_Ground.m_fFurtherValue = c.water;
        const CVector3 before = hero.m_Position;
        // A speed other than 0 makes both outcomes visible: an accepted placement stops the hero,
        // a refused one leaves the 3.
        hero.m_fSpeed = 3.0f;
        const CVector3 heading{1.0f, 0.0f, 0.0f};
        EXPECT_EQ(hero.PlaceHero(&c.point, &heading, true, true, -1, false), c.placed) << c.name;
        if (!c.placed) {
            // Nothing changed: not the hero, not its holder.
            EXPECT_FLOAT_EQ(hero.m_Position.x, before.x) << c.name;
            EXPECT_FLOAT_EQ(hero.m_Position.z, before.z) << c.name;
            EXPECT_FLOAT_EQ(hero.m_fSpeed, 3.0f) << c.name;
            EXPECT_TRUE(holder.m_Received.empty()) << c.name;
            EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 15)) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(hero.m_Position.x, c.point.x) << c.name;
        EXPECT_NEAR(hero.m_Position.y, c.height, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_Position.z, c.point.z) << c.name;
        EXPECT_EQ(hero.m_GroundContact1.m_pGround, &m_Ground) << c.name;
        EXPECT_EQ(hero.m_GroundContact2.m_pGround, &m_Ground) << c.name;
        EXPECT_FLOAT_EQ(hero.m_Facing.x, 1.0f) << c.name;
        EXPECT_EQ(hero.m_fSpeed, 0.0f) << c.name;
        EXPECT_TRUE(hero.TestFlag(CKHkY6HeroBase::HOLD, 15)) << c.name;
        // Exactly one message is expected, so a holder told twice fails too. The assertion ends
        // the test on an empty list, before the first entry is read.
        ASSERT_EQ(holder.m_Received.size(), 1u) << c.name;
        EXPECT_EQ(holder.m_Received[0].m_ui16Message, hero_msg::USE_END) << c.name;
    }
    // The holder is a local object and the hero belongs to the fixture, so the pointer must not
    // outlive this function.
    hero.m_pHolder = nullptr;
}

// The counterpart of the checked placement, with both flags off. The point is taken as it is,
// including its height, and whatever tied the hero to its old place is dropped: contacts,
// push-outs, the running motion rule and the detectors' last positions.
TEST_F(HeroPlacementTest, APlacementWithoutTheCheckTakesThePointAndForgetsTheGround) {
    CKHkY6Hero& hero = Hero();
    KindObject camera, otherLeader, leaderObject;
    // The arrays are sized by the group. These checks stop the test before entry 0 of a missing
    // array is written.
    ASSERT_NE(m_Group.m_ppHeroCameras, nullptr);
    ASSERT_NE(m_Group.m_ppOtherLeaderObjects, nullptr);
    ASSERT_NE(m_Group.m_ppLeaderObjects, nullptr);
    m_Group.m_ppHeroCameras[0] = &camera;
    m_Group.m_ppOtherLeaderObjects[0] = &otherLeader;
    m_Group.m_ppLeaderObjects[0] = &leaderObject;
    // Anywhere, even off the navigation area and over forbidden ground.
    m_Ground.m_ui16SecondFlags = kForbidden;
    // Deliberately of length 2: the hero's facing must come out as -1, so the placement normalises
    // the heading.
    const CVector3 heading{0.0f, 0.0f, -2.0f};
    // A motion rule runs; the placement leaves it.
    hero.SetFlag(CKHkY6HeroBase::EXTRA, 24, true);
    hero.m_Dash.m_afPhaseDurations[0] = 5.0f;
    m_Frame.At(1.0f);
    hero.UpdateMotionRules(&m_Frame);
    // Proves that the dash really started. Otherwise the check for an unset start time after the
    // placement would also pass for a dash that never ran.
    ASSERT_NE(hero.m_Dash.m_fStartTime, CKHkY6HeroBase::kUnsetTime);
    // The push-out and flag 18 are given values first, so that finding them cleared afterwards
    // shows the placement's work.
    hero.m_aPushOuts[1] = {1.0f, 0.0f, 0.0f};
    hero.SetFlag(CKHkY6HeroBase::HOLD, 18, true);

    // The z of -7 lies outside both areas, which begin at z = -5. The y of 3 is well above the
    // ground at 0.5, so a placement that snapped to the ground would show.
    const CVector3 point{20.0f, 3.0f, -7.0f};
    EXPECT_TRUE(hero.PlaceHero(&point, &heading, false, false, -1, false));
    EXPECT_FLOAT_EQ(hero.m_Position.x, 20.0f);
    EXPECT_FLOAT_EQ(hero.m_Position.y, 3.0f);
    // The fall reference moves along with the hero. ReturnToLastGround goes back to it, so an old
    // value would carry the hero to where it stood before the placement.
    EXPECT_FLOAT_EQ(hero.m_FallReference.y, 3.0f);
    EXPECT_FLOAT_EQ(hero.m_Facing.z, -1.0f);
    EXPECT_EQ(hero.m_GroundContact1.m_pGround, nullptr);
    EXPECT_EQ(hero.m_GroundContact1.m_i32State, CKGroundContact::STATE_NO_GROUND);
    EXPECT_EQ(hero.m_GroundContact2.m_pGround, nullptr);
    EXPECT_EQ(hero.m_aPushOuts[1].x, 0.0f);
    EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 18));
    EXPECT_EQ(hero.m_MotionRules.GetCurrent(), CKHkY6HeroBase::kNone);
    EXPECT_EQ(hero.m_Dash.m_fStartTime, CKHkY6HeroBase::kUnsetTime) << "the dash's exit ran";
    // The detectors take the new place as where the hero's objects were.
    std::map<CKObject*, float> reset;
    // Keyed by object, so the order of the resets does not matter. If an object is reset more than
    // once, its last position counts.
    for (const auto& [pObject, position] : m_Detect.m_Resets) reset[pObject] = position.x;
    // Has to be checked before the loop below, because reading a missing key with the index
    // operator would insert it with the value 0.
    EXPECT_EQ(reset.size(), 3u);
    for (CKObject* pObject : {static_cast<CKObject*>(&camera), static_cast<CKObject*>(&otherLeader),
                              static_cast<CKObject*>(&leaderObject)})
        EXPECT_FLOAT_EQ(reset[pObject], 20.0f);
    // The three objects are locals, so the group must let go of them before they are destroyed.
    m_Group.m_ppHeroCameras[0] = m_Group.m_ppOtherLeaderObjects[0] = m_Group.m_ppLeaderObjects[0] = nullptr;
}

// The push is not a plain direction: x becomes the speed along the ground, y the vertical speed,
// and z scales the acceleration. The cases vary these together with the facing mode and the wish
// to remember the ground.
TEST_F(HeroPlacementTest, AKnockBackLeavesTheGroundOnlyWithAVerticalSpeed) {
    struct Case {
        const char* name;
        CVector3 push;
        int32_t facingMode;
        bool rememberGround;
        bool knocked;
        bool airborne;
        bool groundRemembered;
        float wantedZ;  // the pushed hero faces +z, the source lies at -z
    };
    // The first case has x and y at 0, so no knock-back starts even though its z is 1. A vertical
    // speed alone is enough to start one, as the case with x = 0 and y = 6 shows.
    const Case cases[] = {
        {"no push", {0.0f, 0.0f, 1.0f}, 0, true, false, false, false, 0.0f},
        {"along the ground", {4.0f, 0.0f, 2.0f}, 0, true, true, false, false, 1.0f},
        {"up, remembered", {4.0f, 6.0f, 2.0f}, 0, true, true, true, true, 1.0f},
        {"up, not remembered", {4.0f, 6.0f, 2.0f}, 0, false, true, true, false, 1.0f},
        {"only up", {0.0f, 6.0f, 2.0f}, 0, true, true, true, true, 1.0f},
        {"turning its back", {4.0f, 0.0f, 2.0f}, 1, true, true, false, false, -1.0f},
        {"facing along", {4.0f, 0.0f, 2.0f}, 2, true, true, false, false, 1.0f},
    };
    CKHkY6Hero& hero = Hero();
    for (const Case& c : cases) {
        // Needed in each round, because a case that throws the hero up leaves it airborne and the
        // next ones expect it on the ground.
        hero.PlaceFromState();
        // The height of 2 and the zeroed fall reference tell the two outcomes apart: 2 means the
        // place was remembered, 0 means it was not.
        hero.m_Position = {1.0f, 2.0f, 3.0f};
        hero.m_FallReference = {0.0f, 0.0f, 0.0f};
        const CVector3 source{1.0f, 0.0f, 1.0f};
        hero.KnockBack(source, c.push, c.facingMode, c.rememberGround);
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::MOTION, 24), c.knocked) << c.name;
        EXPECT_EQ(hero.IsAirborne(), c.airborne) << c.name;
        // The place is remembered only when the hero leaves the ground and the caller asked for
        // it. The push along the ground asks as well, yet the reference stays at 0.
        EXPECT_EQ(hero.m_FallReference.y, c.groundRemembered ? 2.0f : 0.0f) << c.name;
        if (!c.knocked) continue;
        EXPECT_FLOAT_EQ(hero.m_fSpeed, c.push.x) << c.name;
        EXPECT_FLOAT_EQ(hero.m_fVerticalSpeed, c.push.y) << c.name;
        // The direction away from the source: the hero's z of 3 minus the source's 1 gives 2,
        // normalised to 1. It is the same in all facing modes; only the wanted direction below
        // depends on the mode.
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_FacingDirection.z, 1.0f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_WantedDirection.z, c.wantedZ) << c.name;
        // With a z of 2 the acceleration is twice the tuning value, so z is a factor and not an
        // acceleration of its own.
        EXPECT_FLOAT_EQ(hero.m_StoredMove.m_fAcceleration, hero.m_Tuning.Float(74) * c.push.z) << c.name;
        EXPECT_EQ(hero.m_StoredMove.m_ui8GroundProjection, 0) << c.name;
    }
    // A hero facing the source turns its back to it in mode 0.
    hero.PlaceFromState();
    // In the table mode 0 gave +1 for a hero facing +z. Here the hero faces -z and gets -1, so
    // mode 0 depends on the facing at the time of the hit. The call leaves mode and ground memory
    // to their defaults.
    hero.m_Facing = {0.0f, 0.0f, -1.0f};
    hero.KnockBack({hero.m_Position.x, 0.0f, hero.m_Position.z - 1.0f}, {4.0f, 0.0f, 1.0f});
    EXPECT_FLOAT_EQ(hero.m_StoredMove.m_WantedDirection.z, -1.0f);
}

// Gives the classes known thresholds per slope, asks for the class of various speeds, then narrows
// the choice to two classes and releases it again.
TEST_F(HeroPlacementTest, TheSpeedClassOfASpeedIsTheFastestEnabledClassItReachesOnItsSlope) {
    CKHkY6Hero& hero = Hero();
    const uint8_t ui8Count = m_Group.GetSpeedClassCount(hero.GetHeroIndex());
    // The tables in this test have six rows and are indexed up to this count, so another count
    // must end the test here.
    ASSERT_EQ(ui8Count, 6);
    // Classes 0-3 by slope (flat, up, down); 4 is switched off, 5 disabled for now.
    const float aafSpeeds[6][3] = {{0, 0, 0}, {2, 3, 1}, {5, 6, 4}, {8, 9, 7}, {10, 10, 10}, {12, 12, 12}};
    for (uint8_t i = 0; i < ui8Count; ++i)
        for (int s = 0; s < 3; ++s) hero.m_pSpeedClasses[i].m_afSlopeSpeeds[s] = aafSpeeds[i][s];
    // Two separate switches take a class out of the choice, and either one is enough. That is why
    // a speed of 1000 ends in class 3, although it is past the thresholds of 10 and 12.
    hero.m_pSpeedClasses[4].m_ui8EnabledCopy = 0;
    hero.m_pSpeedClasses[5].m_ui8Disabled = 1;
    struct Case {
        int32_t slope;
        float speed;
        uint8_t expected;
    };
    // A threshold counts as reached when the speed equals it: on the flat 5.0 gives class 2 and
    // 4.99 class 1. Uphill class 2 needs 6, so 5.5 stays in 1; downhill it needs 4. A speed of 0.5
    // is below class 1's threshold but still gives 1, since only a standing hero is in class 0.
    const Case cases[] = {
        {0, 0.0f, 0},    {0, 1000.0f, 3}, {0, 0.5f, 1},  {0, 2.0f, 1}, {0, 4.99f, 1}, {0, 5.0f, 2},
        {1, 2.5f, 1},    {1, 3.0f, 1},    {1, 5.5f, 1},  {1, 6.0f, 2}, {2, 4.0f, 2},  {2, 0.0f, 0},
        {2, 1000.0f, 3},
    };
    for (const Case& c : cases) {
        hero.m_i32SlopeClass = c.slope;
        EXPECT_EQ(hero.SpeedClassForSpeed(c.speed), c.expected) << "slope " << c.slope << " speed " << c.speed;
        // Asked a second time on purpose: the answer must not depend on the question before it.
        EXPECT_EQ(hero.SpeedClassForSpeed(c.speed), c.expected) << "slope " << c.slope << " speed " << c.speed;
    }

    // Restricted to two classes, then released: the switches are as they were.
    hero.m_i32SlopeClass = 0;
    // With class 5 back in the choice, 1000 gives 5, and the switched off class 4 is passed over.
    hero.m_pSpeedClasses[5].m_ui8Disabled = 0;
    EXPECT_EQ(hero.SpeedClassForSpeed(1000.0f), 5);
    // Only classes 0 and 2 remain. A speed of 1 is below class 2's threshold of 5, but class 0 is
    // for standing and class 1 is out, so the answer is 2.
    hero.RestrictSpeedClasses(0, 2);
    EXPECT_EQ(hero.SpeedClassForSpeed(1000.0f), 2);
    EXPECT_EQ(hero.SpeedClassForSpeed(1.0f), 2) << "a moving hero leaves class 0";
    hero.ReleaseSpeedClasses();
    EXPECT_EQ(hero.SpeedClassForSpeed(1000.0f), 5);
    // Class 4 was off before the restriction and must still be off. The release restores the
    // earlier switches and does not simply enable everything.
    const uint8_t aui8Enabled[6] = {1, 1, 1, 1, 0, 1};
    for (uint8_t i = 0; i < ui8Count; ++i) {
        EXPECT_EQ(hero.m_pSpeedClasses[i].m_ui8EnabledCopy, aui8Enabled[i]) << int(i);
        EXPECT_EQ(hero.m_pSpeedClasses[i].m_ui8Disabled, 0) << int(i);
    }
}

// Sends movement messages whose parameter names no usable place. Each must return 2 and change
// neither the position, the hold flag, nor the options.
TEST_F(HeroPlacementTest, MoveOrdersWithoutAPlacementAreRefusedAndLeaveTheHeroWhereItIs) {
    CKHkY6Hero& leader = Leader();
    CKHkY6Hero& follower = Follower();
    // An object, but not a scene node, so it has no position to offer. Wrapped in a proper object
    // parameter it gets past the check of the record's kind and must be stopped by the check of
    // the object.
    KindObject notAPlace;
    CKObjectParam noPlace(&notAPlace);
    CKObjectParam nullObject(nullptr);
    // The address of a bare integer is no parameter record. The handler has to find that out
    // before it reads an object from it.
    int64_t i64Plain = 7;
    CKHeroUseRequest wrongRecord(nullptr, CKHeroInterface::HOLD_COMPASS);
    struct Case {
        const char* name;
        CKHkY6Hero* hero;
        uint16_t message;
        void* param;
    };
    const Case cases[] = {
        {"teleport, no parameter", &leader, hero_msg::TELEPORT, nullptr},
        {"teleport, not a scene node", &leader, hero_msg::TELEPORT, &noPlace},
        {"teleport, a null object", &follower, hero_msg::TELEPORT, &nullObject},
        {"teleport, a plain value", &leader, hero_msg::TELEPORT, &i64Plain},
        {"leader's teleport", &leader, hero_msg::TELEPORT_LEADER, &noPlace},
        {"follower's teleport", &follower, hero_msg::TELEPORT_FOLLOWER, nullptr},
        {"go to", &follower, hero_msg::GO_TO, &noPlace},
        {"follow target order", &follower, hero_msg::FOLLOW_TARGET_ORDER, nullptr},
        {"target order", &follower, hero_msg::TARGET_ORDER, &i64Plain},
        {"follow target, another record", &follower, hero_msg::FOLLOW_TARGET, &wrongRecord},
        {"follow target, a plain value", &follower, hero_msg::FOLLOW_TARGET, &i64Plain},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = *c.hero;
        hero.PlaceFromState();
        const CVector3 before = hero.m_Position;
        // The whole word is kept, so a change to any option bit is noticed and not just one
        // expected bit.
        const uint32_t ui32Option = hero.m_aui32Flags[CKHkY6HeroBase::OPTION];
        EXPECT_EQ(hero.HandleMessage(c.message, c.param), 2) << c.name;
        EXPECT_EQ(hero.m_Position.x, before.x) << c.name;
        EXPECT_EQ(hero.m_Position.z, before.z) << c.name;
        // Flag 15 is what an accepted placement sets, so finding it here would mean that the order
        // was partly carried out.
        EXPECT_FALSE(hero.TestFlag(CKHkY6HeroBase::HOLD, 15)) << c.name;
        EXPECT_EQ(hero.m_aui32Flags[CKHkY6HeroBase::OPTION], ui32Option) << c.name;
    }
}

// The way back is a direct move to the fall reference, height included. It is open only to a hero
// that leads itself and is not held by control flag 2; otherwise the call returns false and moves
// nothing.
TEST_F(HeroPlacementTest, TheLastGroundIsWhereASelfLedHeroGoesBack) {
    CKHkY6Hero& leader = Leader();
    leader.m_FallReference = {2.0f, 1.0f, -3.0f};
    leader.m_Position = {9.0f, -4.0f, 9.0f};
    EXPECT_TRUE(leader.ReturnToLastGround());
    EXPECT_FLOAT_EQ(leader.m_Position.x, 2.0f);
    EXPECT_FLOAT_EQ(leader.m_Position.y, 1.0f);
    // Pinned, or a follower: it stays.
    leader.m_Position = {9.0f, -4.0f, 9.0f};
    leader.SetFlag(CKHkY6HeroBase::CONTROL, 2, true);
    EXPECT_FALSE(leader.ReturnToLastGround());
    EXPECT_FLOAT_EQ(leader.m_Position.x, 9.0f);
    Follower().m_Position = {9.0f, -4.0f, 9.0f};
    EXPECT_FALSE(Follower().ReturnToLastGround());
    EXPECT_FLOAT_EQ(Follower().m_Position.x, 9.0f);
}

// Proposes a position to the clamp and looks at both outputs. A follower's proposal off the
// walkable cells is replaced by a point on them, while a leader's is left alone and only flagged.
TEST_F(HeroPlacementTest, AFollowerIsKeptOnTheNavigationAreaAndALeaderIsNot) {
    struct Case {
        const char* name;
        bool leader;
        CVector3 proposed;
        bool clamped;
        float minX, maxX, minZ, maxZ;  // where a clamped proposal lands
    };
    // The point at x = 7 lands in the last column, x from 4 to 5, with its z still in the same
    // cell. The point in the blocked cell may land in any of the eight cells around it, hence the
    // range of three by three cells.
    const Case cases[] = {
        {"a follower on free cells", false, {3.0f, 0.5f, 0.5f}, false, 3.0f, 3.0f, 0.5f, 0.5f},
        {"a follower past the area's edge", false, {7.0f, 0.5f, 0.5f}, true, 4.0f, 5.0f, 0.0f, 1.0f},
        {"a follower in a blocked cell", false, {3.5f, 0.5f, 2.5f}, true, 2.0f, 5.0f, 1.0f, 4.0f},
        {"the leader past the edge", true, {7.0f, 0.5f, 0.5f}, false, 7.0f, 7.0f, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        CKHkY6Hero& hero = c.leader ? Leader() : Follower();
        hero.PlaceFromState();
        CVector3 proposed = c.proposed;
        // A value the clamp would not produce by itself, so an untouched displacement can be told
        // from a rewritten one.
        CVector3 displacement{9.0f, 9.0f, 9.0f};
        m_Frame.At(1.0f);
        EXPECT_EQ(hero.NavigationClamp(&m_Frame, &displacement, &proposed), c.clamped) << c.name;
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::HOLD, 7), c.clamped) << c.name;
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::HOLD, 17), c.leader) << c.name << ": off the grid only while free";
        if (!c.clamped) {
            EXPECT_FLOAT_EQ(proposed.x, c.proposed.x) << c.name;
            EXPECT_FLOAT_EQ(proposed.z, c.proposed.z) << c.name;
            EXPECT_FLOAT_EQ(displacement.x, 9.0f) << c.name;
            continue;
        }
        EXPECT_GE(proposed.x, c.minX) << c.name;
        // The upper bounds are exclusive, because a point exactly on a cell's far edge already
        // belongs to the next cell.
        EXPECT_LT(proposed.x, c.maxX) << c.name;
        EXPECT_GE(proposed.z, c.minZ) << c.name;
        EXPECT_LT(proposed.z, c.maxZ) << c.name;
        // The three by three range also contains the blocked cell itself, from (3, 2) to (4, 3),
        // so that one is ruled out here.
        EXPECT_FALSE(proposed.x >= 3.0f && proposed.x < 4.0f && proposed.z >= 2.0f && proposed.z < 3.0f) << c.name;
        EXPECT_NEAR(proposed.y, 0.5f + 0.001f - 0.01f, 1e-5f) << c.name << ": on the ground found there";
        // The displacement is worked out again from the clamped point. If it kept the old value, a
        // caller that moves by the displacement would leave the area that the proposal was just
        // put back on.
        EXPECT_FLOAT_EQ(displacement.x, proposed.x - hero.m_Position.x) << c.name;
        EXPECT_FLOAT_EQ(displacement.z, proposed.z - hero.m_Position.z) << c.name;
    }
}

// Areas are given by their place in the service's node list: 0 is the near area, 1 the far one,
// and -1 stands for none. Each refused case breaks a single condition of the first, passable one.
TEST_F(HeroPlacementTest, ATransitionIsPassableOnlyOpenOneWayAndWideEnoughForTheHero) {
    CKHkY6Hero& hero = Follower();
    struct Case {
        const char* name;
        int16_t from, to;
        bool open;
        bool crossingList;
        float sizeLimit;
        bool passable;
    };
    const Case cases[] = {
        {"through the open door", 0, 1, true, false, 1.0f, true},
        {"back, where there is no door", 1, 0, true, false, 1.0f, false},
        {"the same area", 0, 0, true, false, 1.0f, false},
        {"from nowhere", -1, 1, true, false, 1.0f, false},
        {"to nowhere", 0, -1, true, false, 1.0f, false},
        {"a closed door", 0, 1, false, false, 1.0f, false},
        {"a door of crossings", 0, 1, true, true, 1.0f, false},
        {"too narrow for the hero", 0, 1, true, false, 0.1f, false},
    };
    for (const Case& c : cases) {
        // The cases share one door, so openness, crossing flag and size limit are all set anew
        // each time. The door's other flag bits are kept.
        m_Door.SetOpen(c.open);
        m_Door.m_ui32Flags = c.crossingList ? m_Door.m_ui32Flags | CKPFGraphTransition::kUsesCrossingList
                                            : m_Door.m_ui32Flags & ~CKPFGraphTransition::kUsesCrossingList;
        // The same hero passes with a limit of 1 and is refused with 0.1, so its size lies between
        // the two.
        m_Door.m_Admission.m_fSize = c.sizeLimit;
        EXPECT_EQ(hero.IsTransitionPassable(c.from, c.to), c.passable) << c.name;
    }
    m_Door.m_ui32Flags &= ~CKPFGraphTransition::kUsesCrossingList;
}

// A snap happens when forced, or when the hero is touching something and its last move went
// backwards. The hero jumps at once, while its node keeps an offset to the old place and closes
// the gap later.
TEST_F(HeroPlacementTest, ASnapPutsTheHeroOnItsWaypointAndTheNodeCatchesUpUnlessTheHolderPlacesIt) {
    CKHkY6Hero& hero = Follower();
    struct Case {
        const char* name;
        bool force;
        bool touching;  // a contact of kind 3
        CVector3 moved;
        bool held;
        bool snapped;
    };
    // Being moved by (1, 0, -0.5) has a part that points backwards but goes mostly sideways, and
    // does not count as pushed back. A clear push back without a contact is not enough either.
    const Case cases[] = {
        {"forced", true, false, {0.0f, 0.0f, 0.0f}, false, true},
        {"forced, placed by the holder", true, false, {0.0f, 0.0f, 0.0f}, true, true},
        {"touching, pushed back", false, true, {0.0f, 0.0f, -1.0f}, false, true},
        {"touching, walking on", false, true, {0.0f, 0.0f, 1.0f}, false, false},
        {"touching, pushed aside", false, true, {1.0f, 0.0f, -0.5f}, false, false},
        {"pushed back, touching nothing", false, false, {0.0f, 0.0f, -1.0f}, false, false},
    };
    for (const Case& c : cases) {
        hero.PlaceFromState();
        const CVector3 start = hero.m_Position;
        hero.m_Waypoint = {2.0f, 1.0f, 3.0f};
        hero.m_ui32FollowState = 1u << 1;
        // Contact, holder and flag 16 are written in every round, so that no case sees what an
        // earlier snap left behind.
        hero.SetFlag(CKHkY6HeroBase::MOTION, 21, c.touching);
        hero.SetFlag(CKHkY6HeroBase::HOLD, 2, c.held);
        hero.SetFlag(CKHkY6HeroBase::HOLD, 16, false);
        hero.m_Displacement = c.moved;
        m_Frame.At(1.0f);
        hero.SnapToWaypoint(&m_Frame, c.force);
        if (!c.snapped) {
            EXPECT_FLOAT_EQ(hero.m_Position.z, start.z) << c.name;
            continue;
        }
        EXPECT_FLOAT_EQ(hero.m_Position.x, 2.0f) << c.name;
        // The waypoint's own height is 1, but the hero ends at 0.491: x and z come from the
        // waypoint, the height from the ground found there.
        EXPECT_NEAR(hero.m_Position.y, 0.5f + 0.001f - 0.01f, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(hero.m_Position.z, 3.0f) << c.name;
        // Facing the way it was moved.
        EXPECT_NEAR(hero.m_Facing.z, 1.0f, 1e-5f) << c.name;
        // Flag 19 marks a node that still has to catch up. When the holder places the hero there
        // is nothing to slide, so the flag stays off and the offset is 0.
        EXPECT_EQ(hero.TestFlag(CKHkY6HeroBase::HOLD, 19), !c.held) << c.name;
        if (c.held) {
            EXPECT_EQ(hero.m_CatchUpOffset.x, 0.0f) << c.name;
            continue;
        }
        // The node is drawn where it was and slides after the hero.
        EXPECT_FLOAT_EQ(hero.m_CatchUpOffset.x, start.x - 2.0f) << c.name;
        // The offset is the old place minus the new one. Added to the hero's position it gives the
        // start again, so the drawn node does not jump at the moment of the snap.
        EXPECT_FLOAT_EQ(hero.m_CatchUpOffset.z, start.z - 3.0f) << c.name;
    }
}

// Covers two independent actions: hanging the hero's node under the common scene, and taking the
// lead without asking.
TEST_F(HeroPlacementTest, TheNodeMovesToTheCommonSceneAndASecondLeaderTakesTheLeadAtOnce) {
    CNode scene, sector;
    CKObject* pPreviousScene = CKYellowPages::GetCommonSectorScene();
    CKYellowPages::SetCommonSectorScene(&scene);
    CKHkY6Hero& hero = Leader();
    sector.AddChild(hero.m_pNode);
    hero.MoveNodeToCommonScene();
    EXPECT_EQ(hero.m_pNode->m_pParent, &scene);
    // A second call finds the node already under the scene and must leave it there.
    hero.MoveNodeToCommonScene();
    EXPECT_EQ(hero.m_pNode->m_pParent, &scene);
    // The scene and the sector are locals. The node is taken out and the global entry restored
    // before they go, so neither keeps a pointer to a destroyed scene.
    scene.RemoveChild(hero.m_pNode);
    CKYellowPages::SetCommonSectorScene(pPreviousScene);

    // The group's leader and a follower do not ask; a second self-led hero takes the lead.
    Leader().TakeLeadNow();
    m_aHeroes[2].TakeLeadNow();
    EXPECT_EQ(m_Group.m_ui8LeaderIndex, 0);
    // A hero that follows its own index leads itself. Until this line hero 2 follows another one,
    // and its call above leaves the lead with hero 0.
    m_aHeroes[2].m_ui8FollowedHero = 2;
    m_aHeroes[2].TakeLeadNow();
    EXPECT_EQ(m_Group.m_ui8LeaderIndex, 2);
}

}  // namespace herotest::placement
