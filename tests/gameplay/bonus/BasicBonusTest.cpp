// The basic bonus seen across frames: the throw along its arc onto flat ground, settling
// and hopping, the wall bounce of a falling bonus, homing on its collector, a moving
// ground under a throw, and the bonus's record.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/loading/RecordErrors.h"
#include "support/gameplay/BonusFakes.h"
#include "writers/gameplay/BonusRecords.h"

using testdata::BasicBonusRecord;
using testdata::BasicBonusSpec;
using testdata::RecordData;

namespace bonustest {

namespace {

// A pool of one bonus whose component rests it 0.5 above the ground.
struct ThrowWorld : BonusWorld<> {
    ThrowWorld() : BonusWorld<>(1) {
        // The rest height is the half height times the scale: 0.25 x 2 = 0.5.
        m_Cpnt.m_fHalfHeight = 0.25f;
        m_Cpnt.m_fScale = 2.0f;
    }
    CKHkBasicBonus& Bonus() { return m_Bonuses[0]; }
};

}  // namespace

TEST(BasicBonus, AThrowFromTwoUnitsUpFliesFor0Point934SecondsAndSettlesThreeUnitsAwayAtItsRestHeight) {
    ThrowWorld world;
    CKHkBasicBonus* pBonus = world.Take({0, 2, 0});
    // The parts of a throw mean different things on still ground: x and z are the distance to
    // cover, y is the upward speed.
    const CVector3 throwVector{3, 4, 0};
    pBonus->Throw(&throwVector, nullptr);
    // The time to fall from 2 to the rest height 0.5 with an upward speed of 4 and a gravity of
    // 12. It solves 6t² - 4t - 1.5 = 0, which gives (4 + 7.211) / 12 = 0.934.
    const float fFlight = (4.0f + std::sqrt(16.0f + 24.0f * 1.5f)) / 12.0f;
    EXPECT_NEAR(fFlight, 0.934f, 0.001f);
    EXPECT_EQ(pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_SETTLE);
    // The 3 units are spread over the flight, 3 / 0.934 = 3.21 per second, so the bonus lands just
    // where the throw pointed.
    EXPECT_NEAR(pBonus->m_Velocity.x, 3.0f / fFlight, 1e-4f);
    EXPECT_EQ(pBonus->m_Velocity.y, 4.0f);
    EXPECT_EQ(pBonus->m_fHeight, 2.0f);
    // Steps this fine move the bonus about 0.013 sideways each, well inside the 0.05 allowed at
    // landing.
    const float dt = 1.0f / 240.0f;
    world.Run(0.9f, dt);
    // At 0.9 s the arc is at 2 + 3.6 - 4.86 = 0.74, still above the rest height.
    EXPECT_GT(BonusWorld<>::PositionOf(pBonus).y, 0.55f) << "still in flight at 0.9 s";
    EXPECT_GT(pBonus->m_Velocity.x, 3.0f);
    world.Run(0.1f, dt);
    const CVector3 landed = BonusWorld<>::PositionOf(pBonus);
    EXPECT_NEAR(landed.x, 3.0f, 0.05f);
    EXPECT_NEAR(landed.y, 0.5f, 0.05f);
    EXPECT_EQ(landed.z, 0.0f);
    world.Run(1.0f, dt);
    // Compared exactly, because a settled bonus without a bounce speed must not creep at all.
    EXPECT_EQ(BonusWorld<>::PositionOf(pBonus).x, landed.x) << "settled";
    EXPECT_EQ(BonusWorld<>::PositionOf(pBonus).y, landed.y);
}

TEST(BasicBonus, ARestBounceSpeedKeepsASettledBonusHopping) {
    for (float fBounce : {0.0f, 3.0f}) {
        ThrowWorld world;
        world.m_Cpnt.m_fBounceSpeed = fBounce;
        CKHkBasicBonus* pBonus = world.Take({0, 2, 0});
        // A zero throw is a plain drop: the 1.5 units down to the rest height take the square root
        // of 1.5 / 6, or 0.5 s.
        const CVector3 drop{0, 0, 0};
        pBonus->Throw(&drop, nullptr);
        float fHighest = 0.0f;
        world.Run(1.0f, 0.01f);  // lands after about 0.5 s
        // The highest point is taken only after the landing, so the starting height of 2 does not
        // count.
        for (int i = 0; i < 100; ++i) {
            world.Step(0.01f);
            fHighest = std::max(fHighest, BonusWorld<>::PositionOf(pBonus).y);
        }
        // At a gravity of 12, a bounce speed of 3 lifts the bonus 9 / 24 = 0.375 above its rest
        // height, to about 0.875. The limit of 0.75 leaves room for the step size.
        if (fBounce == 0.0f)
            EXPECT_LE(fHighest, 0.5f) << "stays at its rest height";
        else
            EXPECT_GT(fHighest, 0.75f) << "hops up again";
    }
}

TEST(BasicBonus, AThrowThatFindsNoGroundLeavesTheBonusFloatingWhereItWas) {
    ThrowWorld world;
    // Without ground there is no landing point to work out a flight time from, so the throw is
    // dropped and the bonus floats, ready for pick-up at once.
    world.m_Collision.SetGround(false);
    CKHkBasicBonus* pBonus = world.Take({1, 2, 3});
    const CVector3 throwVector{3, 4, 0};
    pBonus->Throw(&throwVector, nullptr);
    EXPECT_EQ(pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_FLOAT);
    EXPECT_EQ(pBonus->m_fPickupDelay, 0.0f);
    world.Run(1.0f, 0.1f);
    EXPECT_EQ(BonusWorld<>::PositionOf(pBonus).x, 1.0f);
    EXPECT_EQ(BonusWorld<>::PositionOf(pBonus).y, 2.0f);
}

TEST(BasicBonus, AFallingBonusBouncesOffAWallWithHalfItsSpeedAndVanishesWhenNoWallIsFound) {
    for (bool bWall : {true, false}) {
        ThrowWorld world;
        world.m_Cpnt.m_ui32Flags = 3;  // falls with a ground test
        // The wall plane is there in both rounds; only whether a face is found on it differs.
        world.m_Collision.m_fWallX = 1.0f;
        world.m_Collision.m_bWallFaces = bWall;
        CKHkBasicBonus* pBonus = world.Take({0.95f, 3.0f, 0});
        ASSERT_EQ(pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_BALLISTIC);
        // Set after Take, so the crossing is exact: 0.95 + 4 x 0.02 = 1.03, just past the wall at
        // 1.
        pBonus->m_Velocity = {4, 0, 0};
        world.Step(0.02f);  // crosses the wall face
        if (!bWall) {
            EXPECT_TRUE(pBonus->IsHidden()) << "no wall: the bonus vanishes";
            continue;
        }
        // The speed into the wall is turned round and halved, 4 to -2. The next step then carries
        // the bonus away from the wall.
        EXPECT_FLOAT_EQ(pBonus->m_Velocity.x, -2.0f);
        world.Step(0.02f);
        EXPECT_FALSE(pBonus->IsHidden());
        EXPECT_LT(BonusWorld<>::PositionOf(pBonus).x, 1.0f) << "back on this side";
    }
}

TEST(BasicBonus, AFallingBonusSettlesOnceItReachesItsRestHeight) {
    ThrowWorld world;
    world.m_Cpnt.m_ui32Flags = 3;
    CKHkBasicBonus* pBonus = world.Take({0, 3, 0});
    world.Run(2.0f, 0.01f);
    // These flags start a bonus as ballistic, as the wall test asserts. Reaching the rest height
    // is what changes the motion, with no throw involved.
    EXPECT_EQ(pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_SETTLE);
    EXPECT_NEAR(BonusWorld<>::PositionOf(pBonus).y, 0.5f, 0.3f);
    EXPECT_FALSE(pBonus->IsHidden());
}

TEST(BasicBonus, HomingSpeedGrowsByTheAccelerationAndTheBonusIsGivenWhenItReachesItsCollector) {
    BonusWorld<> world(1);
    world.m_Cpnt.m_fAttractAcceleration = 20.0f;
    world.m_Cpnt.m_fSteering = 1.0f;
    world.m_Cpnt.m_ui32Flags = 1u << 5;  // homes on the collector
    TestHero& hero = world.AddHero({0, 0, 50});
    CKHkBasicBonus* pBonus = world.Take({0, 0, 0});
    pBonus->SetCollected(&CVector3::Zero, hero.GetHeroHook());
    world.Run(0.5f, 0.01f);
    EXPECT_NEAR(Vector3Length(&pBonus->m_Velocity), 10.0f, 1e-3f) << "20 x 0.5 s";
    // The collector is far off along z and the aim only half a unit up, so nearly all of the speed
    // is in z.
    EXPECT_GT(pBonus->m_Velocity.z, 9.9f);
    EXPECT_FALSE(pBonus->IsHidden());
    int iFrames = 0;
    // The frame limit only guards against a bonus that never arrives. From rest at 20 per second
    // squared, 50 units take about 2.2 s, far fewer than 1000 frames.
    while (!pBonus->IsHidden() && iFrames < 1000) {
        // The position and the elapsed time are read before the step, because arrival is decided
        // from where the bonus stood when the frame began.
        const CVector3 before = BonusWorld<>::PositionOf(pBonus);
        // The aim point is half a unit above the hero's position.
        CVector3 aim{0, 0.5f, 50}, d;
        Vector3Subtract(&d, &aim, &before);
        // The distance this frame can cover, using the speed after its own acceleration: at 0.5 s
        // elapsed it is 20 x 0.51 x 0.01 = 0.102. The bonus is given as soon as the aim lies
        // within it.
        const float fReach = 20.0f * (pBonus->m_fElapsed + 0.01f) * 0.01f;
        world.Step(0.01f);
        ++iFrames;
        // Checked in each frame, so giving the bonus too early fails as well as giving it too
        // late. The small factor absorbs rounding.
        EXPECT_EQ(pBonus->IsHidden(), Vector3Length(&d) <= fReach * 1.0001f) << "frame " << iFrames;
    }
    EXPECT_TRUE(pBonus->IsHidden());
    // A few more frames after the bonus is given, in which the chime must not play a second time.
    world.Run(0.1f, 0.01f);
    EXPECT_EQ(world.m_Chime.m_iPlays, 1);
}

TEST(BasicBonus, AMovingGroundWithBitFourKeepsTheThrownVelocityAndOthersCarryTheBonus) {
    for (uint32_t ui32Flags : {0x10u, 0u}) {
        ThrowWorld world;
        // Declared after the world and so destroyed first; by then the bonus's node has no parent
        // in either round.
        CNode ride;
        world.m_Collision.m_Object.m_bDynamic = true;
        world.m_Collision.m_Object.m_ui32CollisionFlags = ui32Flags;
        world.m_Collision.m_Object.m_pRideNode = &ride;
        // The inverse takes world positions into the ground's frame, hence the minus sign.
        world.m_Collision.m_Object.m_Inverse.m_Pos = {-10, 0, 0};  // the ground stands at x = 10
        CKHkBasicBonus* pBonus = world.Take({0, 2, 0});
        const CVector3 throwVector{3, 4, 0};
        pBonus->Throw(&throwVector, nullptr);
        if (ui32Flags) {
            EXPECT_EQ(pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_BALLISTIC);
            // The x part stays a speed of 3 here. It is not divided by a flight time as on still
            // ground, so 0.1 s moves the bonus 0.3.
            EXPECT_EQ(pBonus->m_Velocity.x, 3.0f);
            EXPECT_EQ(pBonus->m_Velocity.y, 4.0f);
            EXPECT_EQ(pBonus->m_fPickupDelay, 0.0f);
            EXPECT_EQ(pBonus->GetNode()->m_pParent, nullptr);
            world.Step(0.1f);
            EXPECT_NEAR(BonusWorld<>::PositionOf(pBonus).x, 0.3f, 1e-5f) << "falls by itself";
        } else {
            EXPECT_EQ(pBonus->GetFreeMotion(), CKHkBasicBonus::MOTION_SETTLE);
            EXPECT_TRUE(pBonus->m_ui32Flags & CKHkBasicBonus::kAttachedBit);
            EXPECT_EQ(pBonus->GetNode()->m_pParent, &ride);
            // The world x of 0 becomes 0 - 10 = -10, since the node's position now counts from its
            // new parent.
            EXPECT_EQ(BonusWorld<>::PositionOf(pBonus).x, -10.0f) << "in the ground's frame";
            pBonus->Hide();
            EXPECT_EQ(pBonus->GetNode()->m_pParent, nullptr) << "hiding lets go of the ground";
            EXPECT_FALSE(pBonus->m_ui32Flags & CKHkBasicBonus::kAttachedBit);
        }
    }
}

TEST(BasicBonus, APlacedBonusTakesItsModesAndCanBeCollectedAtOnce) {
    BonusWorld<> world(1);
    world.m_Cpnt.m_ui32Flags = 0x3FF;
    world.m_Cpnt.m_fHeightOffset = 0.75f;
    CKHkBasicBonus& bonus = world.m_Bonuses[0];
    const CVector3 spot{1, 2, 3};
    bonus.PlaceAt(&spot);
    // The component's ten behaviour bits are stored three places up: 0x3FF shifted left by 3 is
    // 0x1FF8.
    EXPECT_EQ(bonus.m_ui32Flags & CKHkBasicBonus::kModeBits, 0x1FF8u);
    EXPECT_EQ(bonus.m_fLifetime, -1.0f);
    EXPECT_EQ(bonus.m_fHeight, 0.75f);
    world.AddHero({0, 0, 0});
    // Called with no step in between, so a pick-up delay left by PlaceAt would make the collection
    // fail.
    bonus.Collect(world.m_HeroList[0].GetHeroHook(), nullptr);
    EXPECT_TRUE(bonus.IsBeingCollected()) << "no pick-up delay";
    EXPECT_EQ(world.m_Pool.m_i32ChimeCount, 1) << "behaviour bit 9 chimes at pick-up";
    // Being collected ends the placed state.
    EXPECT_FALSE(bonus.m_ui32Flags & CKHkBasicBonus::kPlacedBit);
}

TEST(BasicBonus, TheCollisionFilterInitialiserSetsOnlyTheMasks) {
    // The starting values differ from what the initialiser writes, so a field it should leave
    // alone shows if it was touched.
    CKCollisionFilter filter{7.0f, 8.0f, 0, 0};
    CKHkBasicBonus::InitCollisionFilter(&filter);
    EXPECT_EQ(filter.m_ui32IncludeMask, 1u);
    EXPECT_EQ(filter.m_ui32ExcludeMask, 8u);
    EXPECT_EQ(filter.m_fSnapTolerance, 7.0f);
}

// ---------------------------------------------------------------- the record

TEST(BasicBonusRecord, LoadsItsFieldsAndRefusesReferencesOfTheWrongKind) {
    CKGrpBonusPool pool;
    TestBonusCpnt cpnt;
    TestHeroHook collector;
    CKHkBasicBonus next;
    CNode node;
    scenetest::TableResolver resolver;
    // A reference in the record is an index into this table: 0 is the pool, 1 the component, 2 the
    // collector, 3 the next bonus and 4 the node.
    resolver.m_Objects = {&pool, &cpnt, &collector, &next, &node};
    BasicBonusSpec spec;
    spec.hook.node = 4;
    spec.poolLink = 3;
    spec.pool = 0;
    spec.component = 1;
    spec.collector = 2;
    spec.lifetime = 5.0f;
    spec.height = 0.5f;
    spec.elapsed = 1.5f;
    spec.pickupDelay = 0.3f;
    spec.velocity[1] = 2.0f;
    CKHkBasicBonus bonus;
    ASSERT_TRUE(scenetest::LoadRecord(&bonus, RecordData(BasicBonusRecord(spec)), &resolver));
    EXPECT_EQ(bonus.m_pPoolLink, &next);
    EXPECT_EQ(bonus.m_pPool, &pool);
    EXPECT_EQ(bonus.m_pComponent, &cpnt);
    EXPECT_EQ(bonus.m_pCollector, &collector);
    EXPECT_EQ(bonus.m_fElapsed, 1.5f);
    EXPECT_EQ(bonus.m_Velocity.y, 2.0f);
    // The ground contact is not among the saved values, so a loaded bonus starts without ground.
    EXPECT_EQ(bonus.m_Contact.m_i32State, CKGroundContact::STATE_NO_GROUND);
    const std::vector<uint8_t> saved = scenetest::SavedRecord(&bonus);
    // The seven values are lifetime, height, elapsed time, pick-up delay and the three parts of
    // the velocity, which makes 16 + 28 = 44 bytes.
    EXPECT_EQ(saved.size(), 4u * 4 + 7u * 4) << "pool link, three references, seven values";

    // Each entry points one reference at an object that exists but is of another class, so it is
    // the type check that must refuse it.
    const std::pair<const char*, void (*)(BasicBonusSpec&)> lies[] = {
        {"pool", [](BasicBonusSpec& s) { s.pool = 1; }},
        {"component", [](BasicBonusSpec& s) { s.component = 0; }},
        {"collector", [](BasicBonusSpec& s) { s.collector = 1; }},
        {"pool link", [](BasicBonusSpec& s) { s.poolLink = 2; }}};
    for (const auto& [what, lie] : lies) {
        // Starts from the valid record, so the one changed reference is the only reason to fail.
        BasicBonusSpec wrong = spec;
        lie(wrong);
        CKHkBasicBonus other;
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&other, RecordData(BasicBonusRecord(wrong)), &resolver)) << what;
        // Searching backwards from position 0 can match only at the start, so this checks that the
        // text begins with K_Err.
        EXPECT_EQ(std::string(LastRecordError()).rfind("K_Err", 0), 0u) << what;
        // The pool stays null even when its own reference was right and another was wrong: a
        // refused load leaves no half-filled bonus.
        EXPECT_EQ(other.m_pPool, nullptr) << what;
    }
    // The last refusal would otherwise leave its text behind for whichever test reads the shared
    // error next.
    ClearLastRecordError();
}

}  // namespace bonustest
