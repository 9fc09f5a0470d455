// The fog box node's frame: boxes in and out of view, one simulation copied to every
// visible box, claims, the near fade, the column's fade, grids and the far-to-near sort.
#include <algorithm>
#include <cmath>
#include <string>

#include "FogBoxFixture.h"

using namespace fogboxtest;

namespace {

// Loads fog box nodes from hand-written specs, steps them frame by frame and checks what lands in
// the sprite tank. Tests fill a FogBoxSpec, call Load, confirm m_bLoaded before touching the node,
// then call Step and read positions, colours and rotations back by tank entry. Outside world
// streaming, the node simulates one set of sprites in box space and places a copy by the matrix of
// each visible box, so the count is visible boxes times particles. When sprites are sorted, an
// entry's index no longer names its particle, and m_pSlots gives the link back.
class FogBoxUpdate : public FogBoxFixture {
protected:
    // Squared distance from the world origin. It ranks points as the true distance does, so the
    // sort can be checked without a square root.
    static float DistanceSq(const CVector3& a_V) { return a_V.x * a_V.x + a_V.y * a_V.y + a_V.z * a_V.z; }
};

}  // namespace

// Five particles in two visible boxes give ten entries: k for the first box and 5 + k for its copy
// in the second. Taking each box's position away from its entry must leave the same offset, which
// shows the drift was computed once and only the placing differs.
TEST_F(FogBoxUpdate, TwoVisibleBoxesShowOnePatternEachByItsMatrixAndOnlyTheFirstSpins) {
    testdata::FogBoxSpec spec;
    spec.node.flags = CFogBoxNodeFx::kSpinning;
    spec.boxes = {BoxAt(0, 0, 20), BoxAt(6, 1, 25)};
    spec.activeBoxes = 2;
    spec.particles = 5;
    spec.halfSize = {1, 1, 1};
    spec.speed = 0.5f;
    spec.spin = 10.0f;
    spec.angle = 30.0f;
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();

    Step(pNode, 0.5f);
    ASSERT_EQ(pNode->m_ui32VisibleBoxes, 2u);
    EXPECT_EQ(Tank()->m_ui32Count, 10u);
    EXPECT_EQ(pNode->m_ui32Total, 10u);
    for (uint32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE("sprite " + std::to_string(k));
        const CVector3 first = Position(k), second = Position(5 + k);
        // The same drift pattern in box space, each placed by its own box.
        EXPECT_NEAR(second.x - 6.0f, first.x, 1e-5f);
        EXPECT_NEAR(second.y - 1.0f, first.y, 1e-5f);
        EXPECT_NEAR(second.z - 25.0f, first.z - 20.0f, 1e-5f);
        EXPECT_LE(std::fabs(first.x), 1.0f + 1e-5f);
        EXPECT_EQ(std::memcmp(Colour(k), Colour(5 + k), 4), 0);
        // 30 degrees plus one step of 10 degrees a second, not two.
        EXPECT_NEAR(pNode->m_pRotations[k].m_fAngle, 35.0f, 1e-4f);
        // The node keeps angles in degrees and the tank receives radians: 35 * 0.01745329 is about
        // 0.611.
        EXPECT_NEAR(Rotation(k), 35.0f * 0.01745329f, 1e-6f);
        EXPECT_EQ(Rotation(5 + k), Rotation(k));
    }
    EXPECT_GE(m_Lists.ListOf(m_pGeometry), 0) << "the node queued its sprites";
    EXPECT_EQ(pNode->m_ui16FrameStamp, m_pRenderer->GetFrameNumber());
}

// An empty view must leave nothing behind for drawing, and the node must recover on the next step
// once a box moves into view.
TEST_F(FogBoxUpdate, WithNoBoxInViewTheTankDrawsNothing) {
    testdata::FogBoxSpec spec;
    spec.boxes = {BoxAt(0, 0, -30), BoxAt(200, 0, 20)};  // behind the camera, far to its side
    spec.activeBoxes = 2;
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    Step(pNode, 0.1f);
    EXPECT_EQ(pNode->m_ui32VisibleBoxes, 0u);
    EXPECT_EQ(Tank()->m_ui32Count, 0u);
    const float* pfSphere = m_pGeometry->GetAtomic()->m_afBoundingSphere;
    // With nothing visible the bounding sphere is parked at 9999 on each axis with radius 0, so no
    // earlier extent remains on the atomic.
    EXPECT_EQ(std::vector<float>(pfSphere, pfSphere + 4), (std::vector<float>{9999, 9999, 9999, 0}));
    EXPECT_EQ(m_Lists.Total(), 0u);
    EXPECT_EQ(Tank()->m_ui32Locked, 0u);

    // The first box seen is the simulated one, whatever its place in the list.
    pNode->m_pBoxes[1].m_pMatrix->m_Pos = {0, 0, 15};
    Step(pNode, 0.1f);
    EXPECT_EQ(pNode->m_ui32VisibleBoxes, 1u);
    // Visible boxes are packed from index 0, so box 1 takes the first place in this table while
    // box 0 stays out of view.
    EXPECT_EQ(pNode->m_ppVisibleBoxes[0], &pNode->m_pBoxes[1]);
    EXPECT_EQ(Tank()->m_ui32Count, 4u);
    EXPECT_NEAR(Position(0).z, 15.0f, 1.0f + 1e-4f);
}

// With kClaimedBoxes the active count from the spec is ignored: the two records load as free
// places, and ClaimBox fills them in order, returning the index taken or -1 when none is left.
TEST_F(FogBoxUpdate, ClaimedBoxesDrawNothingUntilClaimedAndRefuseClaimsPastTheirTables) {
    testdata::FogBoxSpec spec;
    spec.node.flags = CFogBoxNodeFx::kClaimedBoxes;
    spec.boxes = {BoxAt(0, 0, 20), BoxAt(0, 0, 20)};
    spec.activeBoxes = 2;
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    EXPECT_EQ(pNode->m_ui32ActiveBoxes, 0u);
    Step(pNode, 0.1f);
    EXPECT_EQ(Tank()->m_ui32Count, 0u);

    CNode* pOwnerA = Make<CNode>();
    CNode* pOwnerB = Make<CNode>();
    CNode* pOwnerC = Make<CNode>();
    CMatrix at = scenetest::Translation(3, 0, 30);
    EXPECT_EQ(pNode->ClaimBox(pOwnerA, &at), 0);
    Step(pNode, 0.1f);
    EXPECT_EQ(Tank()->m_ui32Count, 4u);
    EXPECT_NEAR(Position(0).z, 30.0f, 1.0f + 1e-4f);

    CMatrix other = scenetest::Translation(-3, 0, 40);
    EXPECT_EQ(pNode->ClaimBox(pOwnerB, &other), 1);
    EXPECT_EQ(pNode->ClaimBox(pOwnerC, &at), -1) << "two box records, two claims";
    EXPECT_EQ(pNode->m_ui32ActiveBoxes, 2u);
    Step(pNode, 0.1f);
    EXPECT_EQ(Tank()->m_ui32Count, 8u);

    // Giving back the first moves the last into its place.
    EXPECT_FALSE(pNode->ReleaseBox(pOwnerC));
    EXPECT_TRUE(pNode->ReleaseBox(pOwnerA));
    EXPECT_EQ(pNode->m_ui32ActiveBoxes, 1u);
    // Boxes in use stay packed at the front, so releasing index 0 of two brings record 1 down,
    // owner and matrix together. An index returned by ClaimBox can therefore go stale after
    // another owner's release.
    EXPECT_EQ(pNode->m_pBoxes[0].m_pOwner, pOwnerB);
    EXPECT_EQ(pNode->m_pBoxes[0].m_pMatrix->m_Pos.z, 40.0f);
    Step(pNode, 0.1f);
    EXPECT_EQ(Tank()->m_ui32Count, 4u);
    EXPECT_NEAR(Position(0).z, 40.0f, 1.0f + 1e-4f);
}

// Sorting works within each visible box's own run of entries, so box b keeps entries b * 23 to b *
// 23 + 22. Distance, particle link and alpha are checked together, because a swap that moved only
// some of them would still look sorted.
TEST_F(FogBoxUpdate, StaticSpritesAreSortedFarToNearWithTheirColours) {
    testdata::FogBoxSpec spec;
    spec.mode = 4;
    spec.boxes = {BoxAt(0, 0, 30), BoxAt(5, 0, 30)};
    spec.activeBoxes = 2;
    spec.particles = 23;  // past the short ranges: the quicksort runs
    spec.halfSize = {4, 4, 12};
    for (uint32_t i = 0; i < spec.particles; ++i) {
        // 7 and 23 share no factor, so i * 7 modulo 23 takes each value from 0 to 22 once: the
        // depths begin -11, -4, 3, 10, -6 and all stay inside the half size of 12.
        const float z = float((i * 7) % 23) - 11.0f;  // every depth once, shuffled
        spec.chasers.push_back({{0, 0, 0}, {float(i % 3) - 1.0f, 0.5f, z}, 1.0f});
    }
    // Alphas differ per particle so that a mixed-up colour shows. The second box's own values, 123
    // to 145, must not appear, since it receives copies of 100 to 122.
    for (uint32_t i = 0; i < 2 * spec.particles; ++i) spec.alphas.push_back(uint8_t(100 + i));
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();

    // The second frame starts from slots the first has already reordered, so it shows that the
    // links survive being sorted again.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        Step(pNode, 0.1f);
        ASSERT_EQ(pNode->m_ui32VisibleBoxes, 2u);
        for (uint32_t b = 0; b < 2; ++b) {
            // The limit starts afresh for each box, as the order does not run on from one box to
            // the next.
            float fPrevious = 1e30f;
            for (uint32_t k = 0; k < 23; ++k) {
                const uint32_t e = b * 23 + k;
                const float fDistance = DistanceSq(Position(e));
                EXPECT_LE(fDistance, fPrevious) << "entry " << e;
                fPrevious = fDistance;
                // The data moved with its sprite: its particle's point and alpha.
                const uint32_t ui32Particle = pNode->m_pSlots[e].m_ui16Particle;
                ASSERT_GE(ui32Particle, b * 23);
                ASSERT_LT(ui32Particle, b * 23 + 23);
                const CVector3& point = pNode->m_pChasers[ui32Particle % 23].m_vCurrent;
                EXPECT_NEAR(Position(e).z, point.z + 30.0f, 1e-4f);
                EXPECT_NEAR(Position(e).x, point.x + 5.0f * float(b), 1e-4f);
                EXPECT_EQ(Colour(e)[3], 100 + ui32Particle % 23) << "the first box's alphas, copied";
            }
        }
    }
}

// The fade zone runs from 8 to 12, and the three sprites stand at depths 7, 10 and 13: before it,
// halfway through it and beyond it. At 10, u is (10 - 8) / 4 = 0.5, and the alpha is 200 times u
// to the exponent.
TEST_F(FogBoxUpdate, NearSpritesFadeByTheExponentAndVanishPastTheStart) {
    struct FadeCase {
        uint8_t exponent;
        uint8_t middleAlpha;  // at u = 0.5
    };
    // 0: opaque until the start; 1 to 7 by multiplication; others by the general power.
    const FadeCase cases[] = {{0, 200}, {1, 100}, {2, 50}, {9, 0}};
    for (const FadeCase& c : cases) {
        SCOPED_TRACE("exponent " + std::to_string(c.exponent));
        testdata::FogBoxSpec spec;
        spec.node.flags = CFogBoxNodeFx::kNearFade;
        spec.mode = 4;
        spec.boxes = {BoxAt(0, 0, 10)};
        spec.particles = 3;
        spec.halfSize = {1, 1, 4};
        spec.chasers = {{{}, {0, 0, -3}, 1}, {{}, {0, 0, 0}, 1}, {{}, {0, 0, 3}, 1}};
        spec.alphas = {200, 200, 200};
        spec.nearStart = 8.0f;
        spec.nearLength = 4.0f;
        spec.nearExponent = c.exponent;
        CFogBoxNodeFx* pNode = Load(spec);
        ASSERT_TRUE(m_bLoaded) << LastRecordError();
        Step(pNode, 0.1f);
        ASSERT_EQ(Tank()->m_ui32Count, 3u);
        for (uint32_t e = 0; e < 3; ++e) {
            // Found by its sprite: the sort puts hidden sprites first, the farthest.
            const float z = pNode->m_pChasers[pNode->m_pSlots[e].m_ui16Particle].m_vCurrent.z;
            SCOPED_TRACE("sprite at world z " + std::to_string(z + 10.0f));
            if (z > 0.0f) {  // past the fade zone
                EXPECT_EQ(Colour(e)[3], 200);
                EXPECT_NEAR(Position(e).z, 13.0f, 1e-4f);
            } else if (z == 0.0f) {  // halfway into it
                EXPECT_EQ(Colour(e)[3], c.middleAlpha);
                if (c.middleAlpha == 0)
                    EXPECT_EQ(Position(e).z, 9999.0f) << "an alpha below 10 hides the sprite";
                else
                    EXPECT_NEAR(Position(e).z, 10.0f, 1e-4f);
            } else {  // nearer than the start
                EXPECT_EQ(Colour(e)[3], 0);
                EXPECT_EQ(Position(e).x, 9999.0f);
            }
        }
    }
}

// The fade value moves by the step time, 0.25 a quarter second, and stops at 1, so the fifth step
// changes nothing. Each message only sets the direction; the following steps do the fading.
TEST_F(FogBoxUpdate, ARisingColumnFadesInOverOneSecondAfterTheMessage) {
    testdata::FogBoxSpec spec;
    spec.mode = 3;
    spec.boxes = {BoxAt(0, 0, 20)};
    spec.particles = 6;
    spec.halfSize = {1, 1, 2};
    spec.speed = 0.1f;
    spec.fadeTarget = 1.0f;
    spec.fade = {0, 0, 0};
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    Step(pNode, 0.25f);
    for (uint32_t k = 0; k < 6; ++k) EXPECT_EQ(Colour(k)[3], 0) << "faded out before the message";

    EXPECT_EQ(pNode->HandleMessage(CFogBoxNodeFx::kMsgFadeIn, nullptr), 0);
    for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE("after " + std::to_string(i) + " quarter seconds");
        Step(pNode, 0.25f);
        const float fFade = std::min(1.0f, 0.25f * float(i));
        EXPECT_NEAR(pNode->m_Fade.m_fValue, fFade, 1e-6f);
        for (uint32_t k = 0; k < 6; ++k) {
            const float fHeight = std::fabs((Position(k).z - 20.0f) / 2.0f);
            // Alpha falls linearly from the box's middle to its ends along z. A sprite half way up
            // at fade 0.5 gets 0.5 * 0.5 * 255 = 63.75. The height is read from the same step as
            // the colour, so the sprites may move freely.
            const float fExpected = fHeight < 1.0f ? (1.0f - fHeight) * fFade * 255.0f : 0.0f;
            EXPECT_NEAR(Colour(k)[3], fExpected, 1.01f) << "sprite " << k;
        }
    }
    EXPECT_EQ(pNode->HandleMessage(CFogBoxNodeFx::kMsgFadeOut, nullptr), 0);
    Step(pNode, 0.5f);
    EXPECT_NEAR(pNode->m_Fade.m_fValue, 0.5f, 1e-6f);
    // A message the node does not handle returns 1, where both fade messages return 0.
    EXPECT_EQ(pNode->HandleMessage(0x1A02, nullptr), 1);
}

// Points on an axis are spread from minus to plus the half size. One point has no spacing to
// spread by, so it needs its own rule and sits in the middle.
TEST_F(FogBoxUpdate, AGridAxisOfOnePointSitsAtZero) {
    struct GridCase {
        std::array<uint8_t, 3> grid;
        std::array<float, 3> half;
    };
    const GridCase cases[] = {{{3, 1, 2}, {2, 5, 3}}, {{1, 4, 1}, {7, 3, 7}}, {{1, 1, 1}, {1, 1, 1}}};
    for (const GridCase& c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.grid[0]) + "x" + std::to_string(c.grid[1]) + "x" +
                     std::to_string(c.grid[2]));
        testdata::FogBoxSpec spec;
        spec.mode = 2;
        spec.grid = c.grid;
        spec.particles = uint32_t(c.grid[0]) * c.grid[1] * c.grid[2];
        spec.halfSize = c.half;
        spec.boxes = {BoxAt(0, 0, 20)};
        CFogBoxNodeFx* pNode = Load(spec);
        ASSERT_TRUE(m_bLoaded) << LastRecordError();
        for (uint32_t axis = 0; axis < 3; ++axis) {
            std::vector<float> seen;
            for (uint32_t i = 0; i < spec.particles; ++i) {
                const CVector3& p = pNode->m_pGridPoints[i];
                seen.push_back(axis == 0 ? p.x : axis == 1 ? p.y : p.z);
            }
            // Grid points share coordinates, and unique only drops equal neighbours, hence the
            // sort first. For the 3x1x2 grid, six x values shrink to three, six y values to one.
            std::sort(seen.begin(), seen.end());
            seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
            ASSERT_EQ(seen.size(), c.grid[axis]);
            if (c.grid[axis] == 1) {
                EXPECT_EQ(seen[0], 0.0f);
            } else {
                EXPECT_EQ(seen.front(), -c.half[axis]);
                EXPECT_EQ(seen.back(), c.half[axis]);
            }
        }
        // The grid points are where the sprites start.
        Step(pNode, 0.0f);
        EXPECT_NEAR(Position(0).z, pNode->m_pGridPoints[0].z + 20.0f, 1e-5f);
    }
}

// Half a second at 90 degrees a second gives 45 degrees. Clock and spin must stop or run together,
// and here the flag holds even at the PAUSED level, which stops a particle node whatever its flag.
TEST_F(FogBoxUpdate, PausedFramesStandStillUnlessTheNodeRunsWhilePaused) {
    for (bool bRunWhilePaused : {false, true}) {
        SCOPED_TRACE(bRunWhilePaused ? "runs while paused" : "stops while paused");
        testdata::FogBoxSpec spec;
        spec.node.flags = CFogBoxNodeFx::kSpinning | (bRunWhilePaused ? CFogBoxNodeFx::kRunWhilePaused : 0);
        spec.boxes = {BoxAt(0, 0, 20)};
        spec.spin = 90.0f;
        CFogBoxNodeFx* pNode = Load(spec);
        ASSERT_TRUE(m_bLoaded) << LastRecordError();
        Step(pNode, 0.5f, CKTimer::PAUSED);
        EXPECT_EQ(pNode->m_fTime, bRunWhilePaused ? 0.5f : 0.0f);
        EXPECT_EQ(pNode->m_pRotations[0].m_fAngle, bRunWhilePaused ? 45.0f : 0.0f);
    }
}

// In world streaming the particles hold world positions, and there is one set of them whatever the
// number of boxes. ScatterParticles places that set in the box whose index it is given.
TEST_F(FogBoxUpdate, StreamingSpritesAreScatteredThroughTheBoxInWorldSpace) {
    testdata::FogBoxSpec spec;
    spec.node.flags = CFogBoxNodeFx::kWorldStream;
    spec.boxes = {BoxAt(0, 0, 50), BoxAt(10, 0, 80)};
    spec.activeBoxes = 2;
    spec.particles = 16;
    spec.halfSize = {2, 2, 5};
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pNode->ScatterParticles(false, 0);
    // The two boxes do not overlap in x: the first ends at 2, the second starts at 8. An x above 8
    // therefore proves the call with false left the particle where loading had put it.
    EXPECT_GT(pNode->m_pChasers[0].m_vCurrent.x, 8.0f - 1e-4f) << "nothing without the flag: still in the last box";
    pNode->ScatterParticles(true, 0);
    for (uint32_t j = 0; j < 16; ++j) {
        const CVector3& p = pNode->m_pChasers[j].m_vCurrent;
        EXPECT_LE(std::fabs(p.x), 2.0f + 1e-4f);
        EXPECT_LE(std::fabs(p.z - 50.0f), 5.0f + 1e-4f);
        // Current and target must match after scattering, or the sprite would at once head for a
        // point from before.
        EXPECT_FALSE(VectorsDiffer(&p, &pNode->m_pChasers[j].m_vTarget));
    }
    Step(pNode, 0.1f);
    // Streamed sprites are not placed again by the box matrix.
    for (uint32_t k = 0; k < 16; ++k) EXPECT_LE(std::fabs(Position(k).z - 50.0f), 7.0f) << k;
}

TEST_F(FogBoxUpdate, ColoursTravelFromKeyToKeyInTheKeyDuration) {
    testdata::FogBoxSpec spec;
    spec.boxes = {BoxAt(0, 0, 20)};
    spec.particles = 1;
    spec.keyCount = 2;
    // Both colours within a key are equal, so a colour drawn between them is fixed and exact
    // values can be expected.
    spec.keys = {{1.0f, 0.0f, {0, 0, 0, 255}, {0, 0, 0, 255}}, {1.0f, 0.0f, {255, 0, 0, 255}, {255, 0, 0, 255}}};
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    // The sprite starts on its key's colour; each arrival draws the next target, and black
    // to red takes the key's one second.
    const uint8_t expectedRed[] = {0, 0, 63, 127, 191, 255, 191, 127};
    for (uint8_t ui8Red : expectedRed) {
        Step(pNode, 0.25f);
        EXPECT_EQ(Colour(0)[0], ui8Red) << "at " << m_fClock << " s";
        EXPECT_EQ(Colour(0)[3], 255);
    }
}
