// The spark node at play: its bursts bounded by the sparks it owns and by its chain, a
// single burst that ends with its last spark, an endless node that only a stop ends,
// sparks that stop moving but keep fading and resizing, colours that do not change, the
// matrix and colour each live spark writes into the tank, and the play message at a
// marker beacon.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "SparkFixture.h"
#include "core/objects/CKMessageRecord.h"
#include "effects/service/CKSrvFx.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "graphics/CDisplay.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/effects/FxServiceRecords.h"

namespace sparktest {
namespace {

// Drives one spark node through start, timed steps and end, and compares its live and free lists,
// the particle tank and the idle state with worked values. Each test fills a SparkSetup, calls
// Build and StartNode in that order, then Frame, which sets the shared timer and updates the node.
// Build replaces the fixture's node each time and TearDown ends only the last one, so a case in a
// loop has to leave its node ended before the next begins.
class SparkNodeTest : public SparkFixture {
protected:
    // Starts the node as a borrower would: idle and free, then Start.
    void StartNode() {
        m_pNode->SetFxFlags(CKFxNodeInterface::kIdle);
        m_pNode->Start();
    }
    // Live and free together always hold the whole chain, and the count matches the list.
    void ExpectListsWhole(const char* a_szWhen) {
        // The sum is held against the chain that was made, not the count in the node's record:
        // with a count of 3 and a chain of 8 it must still be 8. A list that loops measures 100001
        // and fails here.
        EXPECT_EQ(Live() + Free(), m_Sparks.size()) << a_szWhen;
        // A count that fell below zero becomes a huge size_t in the cast, so it fails as well.
        EXPECT_EQ(size_t(m_pNode->m_i32LiveCount), Live()) << a_szWhen;
    }
};

TEST_F(SparkNodeTest, TheFirstBurstTakesNoMoreThanTheSparksTheNodeOwnsAndItsChainHolds) {
    // The expected number is the least of burst, count and chain: 4 of (4, 8, 8), 3 of (6, 3, 8),
    // 2 of (6, 8, 2) and 0 of (6, 0, 8).
    struct Case {
        const char* what;
        int32_t count;
        uint32_t chain;
        uint8_t burst;
        size_t live;
    } const cases[] = {
        {"a burst smaller than the sparks", 8, 8, 4, 4},
        {"a burst larger than the count", 3, 8, 6, 3},
        {"a chain shorter than the count", 8, 2, 6, 2},
        {"no sparks owned", 0, 8, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The tank keeps its default room of 8, which no count here exceeds; a node's record that
        // asks for more than its tank holds does not load.
        SparkSetup setup;
        setup.count = c.count;
        setup.chain = c.chain;
        setup.data.burstCount = c.burst;
        Build(setup);
        StartNode();
        // This holds for the node that owns no sparks too: the start itself makes it busy and
        // thaws its scene node, not the number of sparks born.
        EXPECT_FALSE(m_pNode->IsIdle());
        EXPECT_FALSE(m_pSceneNode->IsFrozen());
        EXPECT_EQ(Live(), c.live);
        ExpectListsWhole("after the start");
        // The step has to stay shorter than a spark's life and the wait for the next burst, or the
        // tank would hold another number than the start gave.
        Frame(0.05f);
        EXPECT_EQ(Tank()->m_ui32Count, c.live) << "every live spark drawn";
        m_pNode->End();
        EXPECT_TRUE(m_pNode->IsIdle());
        EXPECT_TRUE(m_pSceneNode->IsFrozen());
        // None live, together with the whole chain accounted for, means that End gave each spark
        // back to the free list.
        EXPECT_EQ(Live(), 0u);
        ExpectListsWhole("after the end");
    }
}

TEST_F(SparkNodeTest, ASingleBurstEndsWithItsLastSparkWhateverTheDuration) {
    struct Case {
        uint16_t flags;
        bool ends;
    } const cases[] = {{CKSparkFxData::kSingleBurst, true}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SparkSetup setup;
        setup.data.flags = c.flags;
        // The test plays for 5 x 0.125 = 0.625 s, far inside this duration, so running out of time
        // cannot be what ends the single burst.
        setup.data.emitDuration = 100.0f;
        // Shorter than one step, so a node that wrongly went on emitting would hold more than
        // three sparks at the first check.
        setup.data.interval = 0.05f;
        // A half and an eighth are exact in binary, so four steps add up to exactly 0.5 with no
        // rounding to kill a spark a step early.
        setup.data.life = 0.5f;
        setup.data.burstCount = 3;
        Build(setup);
        StartNode();
        // Four steps of 1/8 s bring every spark to its life; the fifth finds them dead.
        for (int i = 0; i < 4; ++i) {
            Frame(0.125f);
            if (c.flags) {
                EXPECT_EQ(Live(), 3u) << "no other burst, step " << i;
            }
        }
        EXPECT_FALSE(m_pNode->IsIdle());
        Frame(0.125f);
        EXPECT_EQ(m_pNode->IsIdle(), c.ends);
        ExpectListsWhole("at the end");
        if (c.ends) {
            EXPECT_EQ(Free(), m_Sparks.size());
            // The node's last update has to empty the tank too, or the dead sparks would stay
            // drawn after it went idle.
            EXPECT_EQ(Tank()->m_ui32Count, 0u);
            EXPECT_TRUE(m_pSceneNode->IsFrozen());
        } else {
            EXPECT_GT(Live(), 0u) << "a timed node goes on emitting";
            m_pNode->End();
        }
    }
}

TEST_F(SparkNodeTest, AnEndlessNodeEmitsUntilItIsStoppedEvenWhenNoSparkLives) {
    struct Case {
        uint16_t flags;
        bool endsByItself;
    } const cases[] = {{CKSparkFxData::kEndless, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        SparkSetup setup;
        setup.data.flags = c.flags;
        // Sparks die long before the next burst: the node sees none live in between.
        setup.data.emitDuration = 0.2f;
        // The timed case runs out at 0.2 s, before a second burst could come at 0.5 s, and so ends
        // once its first sparks are dead.
        setup.data.life = 0.125f;
        setup.data.interval = 0.5f;
        setup.data.burstCount = 3;
        Build(setup);
        StartNode();
        int iBursts = 0, iEmptySteps = 0;
        size_t uLast = Live();
        for (int i = 0; i < 40 && !m_pNode->IsIdle(); ++i) {
            Frame(0.125f);
            // A burst shows as a rise in the live count since the step before. The one made by the
            // start is already in uLast and is not counted. Counting rises works because the
            // sparks die between bursts, so each burst starts again from none.
            iBursts += Live() > uLast ? 1 : 0;
            iEmptySteps += Live() == 0 ? 1 : 0;
            uLast = Live();
            ExpectListsWhole("while it plays");
        }
        EXPECT_EQ(m_pNode->IsIdle(), c.endsByItself);
        if (!c.endsByItself) {
            // Forty steps of an eighth cover 5 s, room for about ten bursts half a second apart;
            // eight leaves some slack at both ends.
            EXPECT_GE(iBursts, 8) << "a burst every half second, long after its duration";
            EXPECT_GT(iEmptySteps, 10) << "steps with no spark live did not end it";
            m_pNode->End();
            EXPECT_EQ(Free(), m_Sparks.size());
        }
    }
}

TEST_F(SparkNodeTest, ASparkWhoseSpeedReachesZeroStaysPutButStillFadesAndResizes) {
    struct Case {
        const char* what;
        float speed, drag;
    } const cases[] = {{"no speed from the start", 0.0f, 0.0f}, {"stopped by its drag", 2.0f, 100.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SparkSetup setup;
        setup.data.speed = c.speed;
        setup.data.drag = c.drag;
        setup.data.life = 2.0f;
        setup.data.burstCount = 1;
        setup.data.startSize = {1.0f, 0.5f};
        setup.data.endSize = {3.0f, 1.5f};
        setup.data.startColourA = {0, 0, 0, 255};
        setup.data.endColourA = {200, 100, 50, 255};
        setup.data.flags = CKSparkFxData::kSingleBurst;
        Build(setup);
        StartNode();
        CKSpark* pSpark = m_pNode->m_pLive;
        ASSERT_NE(pSpark, nullptr);
        Frame(0.125f);
        // Exactly zero after a single step: a drag far stronger than the speed must stop the
        // spark, not drive it backwards with a negative speed.
        EXPECT_EQ(pSpark->m_fSpeed, 0.0f);
        // Taken after the first step and not at birth, since the spark stopped by its drag may
        // still move within that step.
        const CVector3 at = pSpark->m_vPosition;
        // With the step above this makes 8 x 0.125 = 1 s of a life of 2 s. The sizes are then
        // halfway, 1 to 3 at 2 and 0.5 to 1.5 at 1, and the colour 200, 100, 50 has reached 100,
        // 50, 25.
        for (int i = 0; i < 7; ++i) Frame(0.125f);
        // Half its life gone: half its growth and half its fade.
        EXPECT_EQ(pSpark->m_vPosition.x, at.x);
        EXPECT_EQ(pSpark->m_vPosition.y, at.y);
        EXPECT_EQ(pSpark->m_vPosition.z, at.z);
        EXPECT_NEAR(pSpark->m_fSizeAlong, 2.0f, 1e-5f);
        EXPECT_NEAR(pSpark->m_fSizeAcross, 1.0f, 1e-5f);
        EXPECT_NEAR(pSpark->m_afColour[0], 100.0f, 0.01f);
        EXPECT_NEAR(pSpark->m_afColour[1], 50.0f, 0.01f);
        EXPECT_NEAR(pSpark->m_afColour[2], 25.0f, 0.01f);
        // The packed colour is whole bytes while the running one is floats, so it may be one off
        // by rounding.
        EXPECT_NEAR(pSpark->m_cColour.r, 100, 1) << "the packed colour follows";
        EXPECT_EQ(pSpark->m_cColour.a, 255);
        // The tank shows it at its place, at its size.
        CMatrix entry;
        // The only live spark is the tank's first entry. Array 3 holds the matrices and array 1
        // the colours, both as plain bytes, hence the copy into a matrix.
        std::memcpy(&entry, Tank()->m_apArrays[3], sizeof(entry));
        EXPECT_EQ(entry.m_Pos.y, at.y);
        // The right row carries the size along the travel, so its length is that size.
        EXPECT_NEAR(Vector3Length(&entry.m_Right), 2.0f, 1e-3f);
        EXPECT_EQ(Tank()->m_apArrays[1][0], pSpark->m_cColour.r);
        m_pNode->End();
    }
}

TEST_F(SparkNodeTest, EqualStartAndEndColoursGiveAColourRateOfZeroAndNoChange) {
    struct Case {
        const char* what;
        uint16_t flags;
        // The second colours count only with the random flag: the first case has them far apart, 0
        // against 255, and still expects a rate of zero.
        std::array<uint8_t, 4> startA, startB, endA, endB;
        float rate;
    } const cases[] = {
        {"one colour", 0, {10, 20, 30, 40}, {0, 0, 0, 0}, {10, 20, 30, 40}, {255, 255, 255, 255}, 0.0f},
        {"a random range of one colour", CKSparkFxData::kRandomColours, {9, 8, 7, 6}, {9, 8, 7, 6}, {9, 8, 7, 6},
         {9, 8, 7, 6}, 0.0f},
        // 255 apart over half a second: two lengths of 255 a second.
        {"red to black", 0, {255, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SparkSetup setup;
        // A single burst keeps this one spark alone on the live list, whatever the case's own
        // flags are.
        setup.data.flags = c.flags | CKSparkFxData::kSingleBurst;
        setup.data.life = 0.5f;
        setup.data.burstCount = 1;
        setup.data.startColourA = c.startA, setup.data.startColourB = c.startB;
        setup.data.endColourA = c.endA, setup.data.endColourB = c.endB;
        Build(setup);
        StartNode();
        CKSpark* pSpark = m_pNode->m_pLive;
        ASSERT_NE(pSpark, nullptr);
        EXPECT_FLOAT_EQ(pSpark->m_fColourRate, c.rate);
        // A copy, as the steps below change the spark's colour in place.
        const CColor before = pSpark->m_cColour;
        // Two steps are 0.25 s, half the life: red is well on its way to black, while equal
        // colours must not shift by even one bit.
        Frame(0.125f);
        Frame(0.125f);
        const bool bSame = std::memcmp(&before, &pSpark->m_cColour, 4) == 0;
        EXPECT_EQ(bSame, c.rate == 0.0f);
        EXPECT_EQ(std::memcmp(&before, c.startA.data(), 4), 0) << "born in its start colour";
        m_pNode->End();
    }
}

TEST_F(SparkNodeTest, EmissionNeverTakesMoreThanTheFreeSparksAndStopsAtTheChainsEnd) {
    struct Case {
        const char* what;
        uint32_t tank, chain;
        int32_t count;
        uint8_t burst;
        int frames;
        size_t live;
    } const cases[] = {
        {"a chain shorter than the count", 10, 4, 10, 3, 6, 4},
        {"a count smaller than the chain", 8, 8, 4, 3, 6, 4},
        // Past 255 sparks the room left is no byte: at 44 live, 256 sparks are free.
        {"more sparks than a byte counts", 300, 300, 300, 4, 80, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SparkSetup setup;
        // The tank has to hold at least the count, or the node's record would be refused at load.
        setup.tankRoom = c.tank;
        setup.chain = c.chain;
        setup.count = c.count;
        setup.data.burstCount = c.burst;
        // No spark dies during the test, so the live count can only grow until the free sparks or
        // the count run out.
        setup.data.life = 1000.0f;
        setup.data.interval = 0.0f;  // a burst every step
        setup.data.emitDuration = 1000.0f;
        Build(setup);
        StartNode();
        const size_t uMost = std::min(size_t(c.count), size_t(c.chain));
        // The largest case gains four a step from the four of the start: 4 + 4 x 74 = 300, so 80
        // steps are enough. Room kept in a byte would read 256 as 0 and stall the node at 44.
        for (int i = 0; i < c.frames; ++i) {
            Frame(0.01f);
            ASSERT_LE(Live(), uMost) << "step " << i;
            ExpectListsWhole("while it emits");
        }
        EXPECT_EQ(Live(), c.live);
        EXPECT_EQ(Tank()->m_ui32Count, c.live) << "every live spark drawn";
        m_pNode->End();
    }
}

TEST_F(SparkNodeTest, ALiveSparkFillsAMatrixStretchedAlongItsTravelAndTurnedToTheCamera) {
    struct Case {
        const char* what;
        CVector3 cameraAt, cameraRight;
        // With the travel T = (0, 1, 0), the at row is T x cameraAt and the up row is at x T.
        // Looking along x that gives (0, 0, -1) and (1, 0, 0). Looking along T the first product
        // is zero, so the camera's right row takes its place: T x (0, 0, 1) = (1, 0, 0), and up is
        // (0, 0, 1).
        CVector3 up, at;  // the entry's rows, unit
    } const cases[] = {
        {"looking along x", {1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, 0, -1}},
        // Along its travel: the camera's right row turns it.
        {"looking along the travel", {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}},
    };
    CNode* pCamera = Make<CNode>();
    CSGMovable* pSavedCamera = g_pCameraNode;
    g_pCameraNode = pCamera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The camera is set before the step, because the entry written during the step is turned
        // by these rows.
        CMatrix* pView = pCamera->GetWorldMatrix();
        pView->m_At = c.cameraAt;
        pView->m_Right = c.cameraRight;
        SparkSetup setup;
        setup.data.speed = 4.0f;
        // Without this the default pull of -9.8 on y would spoil both the distance of 4 x 0.125 =
        // 0.5 and the speed.
        setup.data.acceleration = {0.0f, 0.0f, 0.0f};
        setup.data.direction = {0.0f, 1.0f, 0.0f};
        setup.data.startSize = setup.data.endSize = {0.5f, 0.1f};
        setup.data.startColourA = setup.data.endColourA = {10, 20, 30, 40};
        setup.data.burstCount = 1;
        Build(setup);
        // These two are checked before the start, as the build alone has to set them.
        const KitAtomic* pAtomic = m_pTank->GetAtomic();
        EXPECT_EQ(pAtomic->m_afBoundingSphere[3], 100000.0f) << "never culled";
        EXPECT_EQ(Tank()->m_ui32Flags & 0x80000u, 0x80000u);
        StartNode();
        Frame(0.125f);
        ASSERT_EQ(Tank()->m_ui32Count, 1u);
        EXPECT_EQ(Tank()->m_ui32Flags & KIT_PRT_TANK_STREAMED, uint32_t(KIT_PRT_TANK_STREAMED)) << "told it changed";
        CMatrix entry;
        std::memcpy(&entry, Tank()->m_apArrays[3], sizeof(entry));
        EXPECT_NEAR(entry.m_Pos.y, 0.5f, 1e-6f) << "an eighth of a second at 4";
        const struct {
            // Bound to the rows of the entry above, which outlives this table.
            const CVector3& got;
            CVector3 expected;
        } rows[] = {{entry.m_Right, {0.0f, 0.5f, 0.0f}},
                    {entry.m_Up, {0.1f * c.up.x, 0.1f * c.up.y, 0.1f * c.up.z}},
                    {entry.m_At, c.at}};
        // Right is the travel times the along size 0.5, up is scaled by the across size 0.1, and
        // at stays a unit vector.
        for (const auto& row : rows) {
            EXPECT_NEAR(row.got.x, row.expected.x, 1e-5f);
            EXPECT_NEAR(row.got.y, row.expected.y, 1e-5f);
            EXPECT_NEAR(row.got.z, row.expected.z, 1e-5f);
        }
        // The inner brackets around the expected vector keep the macro from splitting it at its
        // commas.
        EXPECT_EQ(std::vector<uint8_t>(Tank()->m_apArrays[1], Tank()->m_apArrays[1] + 4),
                  (std::vector<uint8_t>{10, 20, 30, 40}));
        m_pNode->End();
    }
    // The camera is a global, and this one belongs to the fixture, so later tests must not be left
    // pointing at it.
    g_pCameraNode = pSavedCamera;
}

TEST_F(SparkNodeTest, ThePlayMessagePutsTheSparksAtTheBeaconAndPlaysUnreserved) {
    SparkSetup setup;
    setup.data.direction = {0.0f, 0.0f, 1.0f};
    setup.data.burstCount = 2;
    Build(setup);
    CKSrvFx service;
    testdata::TableResolver resolver;
    // The node is the only object the pools can name, so a play message can start no other.
    resolver.m_Objects = {m_pNode};
    testdata::FxServiceSpec pools;
    pools.classes = {{int32_t(CKSparkNodeFx::kClassId), {{0, {0}}}}};
    ASSERT_TRUE(scenetest::LoadRecord(&service, testdata::RecordData(testdata::FxServiceRecord(pools)), &resolver));
    service.AfterLoad(0);
    // The answer is 0 with or without a beacon, so only the node's state tells whether anything
    // played.
    EXPECT_EQ(m_pData->HandleMessage(CKFxData::kMsgPlay, nullptr), 0);
    EXPECT_TRUE(m_pNode->IsFree()) << "nothing without a beacon";
    // A beacon a quarter turn about y, at (4, 0.5, -3).
    CKMarkerBeacon beacon;
    beacon.m_afFirst[0] = 4.0f, beacon.m_afFirst[1] = 0.5f, beacon.m_afFirst[2] = -3.0f;
    // A quaternion holds half the angle: for a quarter turn the sine and cosine of 45 degrees,
    // both 0.70710678, with the scalar part last.
    beacon.m_afSecond[1] = 0.70710678f, beacon.m_afSecond[3] = 0.70710678f;
    CKObjectParam scriptedBeacon(&beacon);  // as a script sends it
    EXPECT_EQ(m_pData->HandleMessage(CKFxData::kMsgPlay, &scriptedBeacon), 0);
    EXPECT_FALSE(m_pNode->IsIdle());
    EXPECT_FALSE(m_pNode->IsOwned()) << "no owner steers it";
    ASSERT_EQ(Live(), 2u);
    for (const CKSpark* pSpark = m_pNode->m_pLive; pSpark; pSpark = pSpark->m_pNext) {
        EXPECT_FLOAT_EQ(pSpark->m_vPosition.x, 4.0f);
        EXPECT_FLOAT_EQ(pSpark->m_vPosition.z, -3.0f);
        // Its forward axis turned a quarter about y lies along x.
        EXPECT_NEAR(std::fabs(pSpark->m_vDirection.x), 1.0f, 1e-5f);
        EXPECT_NEAR(pSpark->m_vDirection.z, 0.0f, 1e-5f);
    }
    // The service is local and gone before TearDown runs, so the node is ended and the service
    // released here.
    m_pNode->End();
    service.Release();
}

}  // namespace
}  // namespace sparktest
