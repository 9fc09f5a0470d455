// The push-kill object's frame: the keyed course, the slide out and back, the spin, the
// lap that ends before the spin-down, the travel pitch, the trails, and the rest that
// frames leave alone.
#include <cmath>
#include <vector>

#include "PushKillFixture.h"
#include "platform/kit/scene/KitScene.h"

namespace pushkilltest {

using testdata::PushKillSpec;

// Each test steps the object frame by frame and checks the order of its phases: slide out, spin
// up, run the course, and the reverse when switched off. Record collects the state after each
// frame, and the tests find the phase boundaries by scanning for the first frame whose offset,
// spin or course time reaches its end value. CourseOnly removes the first two phases so that
// course and trails can be checked against exact times. The object and its node outlive one pass
// of a loop, so looping tests release the object and put the node back before starting again.
class PushKillMotionTest : public PushKillFixture {
protected:
    // What a frame left: the slide offset, the spin, the course time and the node's place.
    struct Step {
        float offset, spin, pathTime;
        CVector3 at;
        bool live, trail;
    };
    std::vector<Step> Record(int a_iFrames) {
        std::vector<Step> steps;
        for (int i = 0; i < a_iFrames; ++i) {
            // The frame runs before the state is taken, so index i holds the state after i + 1
            // frames. Tests that turn an index into a time have to add that one.
            Frames(1);
            steps.push_back({m_Kill.m_fOffset, m_Kill.m_fSpin, m_Kill.m_fPathTime, NodePosition(), VolumeLive(),
                             m_Kill.m_pTrailNode != nullptr});
        }
        return steps;
    }
    // No spin and no slide: the course runs from the first frame.
    PushKillSpec CourseOnly(std::vector<std::pair<float, float>> a_Keys) const {
        // Only these three fields differ from the full Spec. With no spin and a rest offset of 0
        // there is nothing to wait for, and the course time is already one tick after the first
        // frame.
        PushKillSpec spec = Spec();
        spec.spin = 0;
        spec.restOffset = 0.0f;
        spec.keys = std::move(a_Keys);
        return spec;
    }
};

TEST_F(PushKillMotionTest, TheCourseFollowsItsKeysAndStartsOverBeforeTheLastIsHeld) {
    // The last key lies at distance 1 rather than 0, so starting over shows as a jump: the frame
    // before the lap ends is at 1.125 and the next one is at 0.
    Start(CourseOnly({{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 1.0f}}));
    m_Kill.HandleMessage(CKHkPushKillObject::MSG_RUN, nullptr);
    const std::vector<Step> steps = Record(20);
    for (size_t i = 0; i < steps.size(); ++i) {
        // Sixteen ticks of 1/8 s fill the 2 s lap. fmod turns exactly 2 into 0, which matches an
        // object that starts over instead of showing the last key.
        const float t = std::fmod(kTick * static_cast<float>(i + 1), 2.0f);
        // Straight lines between the keys: 2 units up in the first second, 1 unit down in the
        // second. At 1.5 s this gives 3 - 1.5 = 1.5, halfway between 2 and 1.
        const float d = t < 1.0f ? 2.0f * t : 3.0f - t;
        EXPECT_FLOAT_EQ(steps[i].pathTime, t) << "frame " << i;
        EXPECT_FLOAT_EQ(steps[i].at.x, kStart[0] + d) << "frame " << i;
        EXPECT_EQ(steps[i].at.z, kStart[2]) << "frame " << i;
    }
    // The frame that reaches the last key's time is back at the start.
    EXPECT_EQ(steps[15].pathTime, 0.0f);
    EXPECT_EQ(steps[15].at.x, kStart[0]);
}

TEST_F(PushKillMotionTest, ASingleKeyHoldsItsDistanceOnlyAtTimeZero) {
    struct Case {
        float time, distance, expectedX;
    };
    for (const Case& c : {Case{1.0f, 3.0f, kStart[0]}, Case{0.0f, 3.0f, kStart[0] + 3.0f}}) {
        // The second pass must not inherit the first one's keys or node position: the expected x
        // is measured from the start place.
        m_Kill.Release();
        PlaceNode(m_Node, kStart[0], kStart[1], kStart[2]);
        Start(CourseOnly({{c.time, c.distance}}));
        m_Kill.HandleMessage(CKHkPushKillObject::MSG_RUN, nullptr);
        // Twelve frames are 1.5 s, so the first case runs past its key's time of 1 s, at the
        // eighth frame, and still must not show the distance 3.
        for (const Step& step : Record(12)) EXPECT_EQ(step.at.x, c.expectedX) << "key at " << c.time;
        if (c.time == 0.0f) EXPECT_EQ(m_Kill.m_fPathTime, 0.0f);
        m_Kill.OnDeactivate();
    }
}

TEST_F(PushKillMotionTest, SwitchedOnItSlidesOutThenSpinsUpThenRunsItsCourse) {
    PushKillSpec spec = Spec();
    Start(spec);
    // The rest offset is negative, so sliding out raises z until the offset is 0 and the node
    // stands at its start place.
    EXPECT_EQ(NodePosition().z, kStart[2] + spec.restOffset) << "at rest, slid back along its at axis";
    Frames(4);
    EXPECT_EQ(NodePosition().z, kStart[2] + spec.restOffset) << "switched off, it stays";
    EXPECT_FALSE(KillSound(CKHkPushKillObject::SOUND_SLIDE)->IsPlaying());
    m_Kill.SetOn(true);
    const std::vector<Step> steps = Record(40);
    EXPECT_TRUE(KillSound(CKHkPushKillObject::SOUND_SLIDE)->IsPlaying()) << "the slide out sounds";
    // First frame with the slide done, first at full spin, first with the course under way. A
    // phase that is not reached leaves its index at steps.size(), which the assertion on running
    // catches before the indices are used.
    size_t out = 0, spun = 0, running = 0;
    while (out < steps.size() && steps[out].offset != 0.0f) ++out;
    while (spun < steps.size() && steps[spun].spin != spec.spinMax) ++spun;
    while (running < steps.size() && steps[running].pathTime == 0.0f) ++running;
    ASSERT_LT(running, steps.size());
    EXPECT_LT(out, spun);
    // Equality is allowed here, unlike between slide and spin: the course may begin in the same
    // frame in which the spin reaches its maximum.
    EXPECT_LE(spun, running);
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_TRUE(steps[i].live) << i;
        if (i < out) EXPECT_EQ(steps[i].spin, 0.0f) << "no spin while it slides, frame " << i;
        // This bound includes the frame that finishes the slide, while the spin check above stops
        // before it, since the spin may begin in that frame.
        if (i <= out) EXPECT_EQ(steps[i].at.x, kStart[0]) << "no course while it slides, frame " << i;
        EXPECT_EQ(steps[i].trail, i >= running) << "trails only on the course, frame " << i;
    }
    EXPECT_EQ(steps[out].at.z, kStart[2]);
}

TEST_F(PushKillMotionTest, TheSpinTurnsTheNodeAboutTheStartAtAxisAtItsPlace) {
    Start(Spec());
    m_Kill.SetOn(true);
    Frames(12);
    ASSERT_EQ(m_Kill.m_fSpin, m_Kill.m_fSpinMax);
    const CMatrix& turned = *m_Node.GetModellingMatrix();
    // The object keeps its angle in degrees, the math functions take radians.
    const float fRadians = m_Kill.m_fAngle * 3.14159265f / 180.0f;
    EXPECT_NEAR(turned.m_At.z, 1.0f, 1e-5f) << "the at axis stays the start's";
    EXPECT_NEAR(turned.m_Right.x, std::cos(fRadians), 1e-4f);
    // Comparing magnitudes leaves the direction of the turn open; only its size is fixed by this
    // test.
    EXPECT_NEAR(std::fabs(turned.m_Right.y), std::fabs(std::sin(fRadians)), 1e-4f);
    EXPECT_NEAR(turned.m_Right.z, 0.0f, 1e-5f);
    // The course moves the node along x and the slide along z, so y is the coordinate that only a
    // faulty turn could change.
    EXPECT_EQ(turned.m_Pos.y, kStart[1]) << "turning moves nothing";
    // A frame later it is turned from the start orientation again, not from the last frame's.
    Frames(1);
    // If turns were added to the last matrix, the right axis would show the cosine of both angles
    // summed instead of the new angle alone.
    const float fNext = m_Kill.m_fAngle * 3.14159265f / 180.0f;
    EXPECT_NEAR(m_Node.GetModellingMatrix()->m_Right.x, std::cos(fNext), 1e-4f);
}

TEST_F(PushKillMotionTest, WithoutSpinTheCourseStartsAsSoonAsTheSlideIsDone) {
    PushKillSpec spec = Spec();
    spec.spin = 0;
    Start(spec);
    m_Kill.SetOn(true);
    const std::vector<Step> steps = Record(20);
    size_t out = 0;
    while (out < steps.size() && steps[out].offset != 0.0f) ++out;
    // Both the frame that ends the slide and the one after it are read below, so both must have
    // been recorded.
    ASSERT_LT(out + 1, steps.size());
    EXPECT_EQ(steps[out].pathTime, 0.0f);
    EXPECT_EQ(steps[out + 1].pathTime, kTick);
}

TEST_F(PushKillMotionTest, SwitchedOffItEndsTheLapBeforeItSpinsDownAndSlidesBack) {
    PushKillSpec spec = Spec();
    spec.keys = {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 0.0f}};
    Start(spec);
    m_Kill.SetOn(true);
    // Two seconds cover the slide out and the spin-up; the loop below then makes sure the
    // switch-off falls inside a lap.
    Frames(16);
    while (m_Kill.m_fPathTime < 0.75f) Frames(1);
    ASSERT_TRUE(KillSound(CKHkPushKillObject::SOUND_TRAVEL)->IsPlaying());
    m_Kill.SetOn(false);
    const std::vector<Step> steps = Record(60);
    size_t lapEnd = 0, stopped = 0;
    while (lapEnd < steps.size() && steps[lapEnd].pathTime != 0.0f) ++lapEnd;
    while (stopped < steps.size() && steps[stopped].spin != 0.0f) ++stopped;
    // A lap end at index 0 would mean that switching off cut the course short at once, instead of
    // letting it run on to the last key.
    ASSERT_GT(lapEnd, 0u);
    ASSERT_LT(stopped, steps.size());
    EXPECT_LT(lapEnd, stopped);
    for (size_t i = 0; i < steps.size(); ++i) {
        if (i < lapEnd) {
            EXPECT_EQ(steps[i].spin, spec.spinMax) << "full spin to the lap's end, frame " << i;
            EXPECT_TRUE(steps[i].trail) << i;
        }
        if (i >= lapEnd) EXPECT_EQ(steps[i].pathTime, 0.0f) << "no new lap, frame " << i;
        // The fall must be strict from the frame after the lap's end up to and including the one
        // where the spin is 0. The lap-end frame itself is left unchecked for spin and trail.
        if (i > lapEnd && i <= stopped) EXPECT_LT(steps[i].spin, steps[i - 1].spin) << "spinning down, frame " << i;
        if (i < stopped) EXPECT_EQ(steps[i].offset, 0.0f) << "no slide before the spin stops, frame " << i;
        if (i < stopped) EXPECT_TRUE(steps[i].live) << i;
        if (i > lapEnd) EXPECT_FALSE(steps[i].trail) << i;
    }
    EXPECT_EQ(steps.back().offset, spec.restOffset);
    EXPECT_EQ(steps.back().at.z, kStart[2] + spec.restOffset);
    EXPECT_FALSE(steps.back().live) << "back at rest, the volume leaves the contacts";
    EXPECT_FALSE(KillSound(CKHkPushKillObject::SOUND_TRAVEL)->IsPlaying());
    for (int i : {0, 1}) {
        EXPECT_FALSE(m_aNodes[i].IsOwned()) << "trail " << i << " given back";
        EXPECT_TRUE(m_aNodes[i].IsIdle()) << "trail " << i << " stopped";
    }
}

TEST_F(PushKillMotionTest, AtRestSwitchedOffItLeavesItsNodeAloneUntilSwitchedOn) {
    const PushKillSpec spec = Spec();
    const float fRestZ = kStart[2] + spec.restOffset;
    // Two ways to be at rest: never switched on since loading, and returned there after a run.
    // Both must end in the same idle state.
    for (const int iRunFrames : {0, 40}) {
        m_Kill.Release();
        PlaceNode(m_Node, kStart[0], kStart[1], kStart[2]);
        Start(spec);
        if (iRunFrames > 0) {
            m_Kill.SetOn(true);
            Frames(iRunFrames);
            ASSERT_NE(NodePosition().z, fRestZ);
            m_Kill.SetOn(false);
        }
        Frames(120);  // the lap ended, spun down, slid back and its slide speed gone
        ASSERT_EQ(NodePosition().z, fRestZ) << "after " << iRunFrames << " running frames";
        // Clearing the frame's flags makes a later write visible. Comparing positions alone could
        // not tell an untouched node from one rewritten with the same values.
        m_Node.GetFrame()->m_ui8Private = 0;
        Frames(10);
        // The cast makes a failure print a number, where a byte would be printed as a character.
        EXPECT_EQ(static_cast<int>(m_Node.GetFrame()->m_ui8Private), 0)
            << "nothing marked for the transform pass, after " << iRunFrames << " running frames";
        EXPECT_EQ(NodePosition().z, fRestZ);
        EXPECT_FALSE(VolumeLive());
        EXPECT_EQ(m_Kill.m_pTrailNode, nullptr);
        m_Kill.SetOn(true);
        Frames(1);
        EXPECT_GT(NodePosition().z, fRestZ) << "switched on, it slides out from the next frame";
        EXPECT_TRUE(VolumeLive());
        m_Kill.OnDeactivate();
    }
}

TEST_F(PushKillMotionTest, ThePitchRampsDownTowardTheEndsOfItsRange) {
    PushKillSpec spec = Spec();  // near 0, far 2, ramp over a quarter: 0.5 at each end
    Start(spec);
    ASSERT_EQ(m_Kill.m_fPitchMax, spec.pitchBase) << "a travel sound without a pitch spread";
    struct Case {
        float distance, pitch, ramp;
    };
    // The ramp is the distance to the nearer end divided by 0.5 and held within 0 to 1, and the
    // pitch goes from 0.5 to 1.5 with it. At 1.75 that is 0.25 / 0.5 = 0.5, so the pitch is 1.0.
    // The sign of the distance is ignored, and past the far end the ramp stays 0.
    const Case cases[] = {{0.0f, 0.5f, 0.0f},   {0.25f, 1.0f, 0.5f}, {-0.25f, 1.0f, 0.5f}, {0.5f, 1.5f, 1.0f},
                          {1.0f, 1.5f, 1.0f},   {1.75f, 1.0f, 0.5f}, {2.0f, 0.5f, 0.0f},   {3.0f, 0.5f, 0.0f}};
    for (const Case& c : cases) {
        // A value outside the ramp's range, so that a call that leaves the output unwritten fails
        // the comparison.
        float fRamp = -1.0f;
        EXPECT_FLOAT_EQ(m_Kill.PitchAt(c.distance, &fRamp), c.pitch) << c.distance;
        EXPECT_FLOAT_EQ(fRamp, c.ramp) << c.distance;
    }
    m_Kill.SetOn(true);
    Frames(30);
    EXPECT_FLOAT_EQ(KillSound(CKHkPushKillObject::SOUND_TRAVEL)->m_fPitch, m_Kill.PitchAt(m_Kill.m_fDistance, nullptr));
}

TEST_F(PushKillMotionTest, TheTrailsLeadWhileTheDistanceGrowsAndTrailWhileItShrinks) {
    PushKillSpec spec = CourseOnly({{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, 0.0f}});
    // The two large values would show up in the positions below if an axis other than the course's
    // were used.
    spec.trailOffsets = {0.5f, 9.0f, 9.0f};  // the course runs along the right axis: x counts
    Start(spec);
    m_Kill.HandleMessage(CKHkPushKillObject::MSG_RUN, nullptr);
    Frames(2);
    ASSERT_TRUE(m_aNodes[0].IsOwnedBy(&m_Kill));
    ASSERT_TRUE(m_aNodes[1].IsOwnedBy(&m_Kill));
    EXPECT_EQ(m_aNodes[0].m_bFollowPlacement, 1);
    EXPECT_EQ(m_aData[1].m_pTarget, &m_Node) << "the second follows the node";
    EXPECT_TRUE(KillSound(CKHkPushKillObject::SOUND_TRAVEL)->IsPlaying());
    const CMatrix& lead = *m_aData[0].m_pPlacement;
    EXPECT_FLOAT_EQ(lead.m_Pos.x, NodePosition().x + 0.5f);
    EXPECT_EQ(lead.m_Right.x, -1.0f) << "a half turn about its at axis";
    EXPECT_EQ(lead.m_Up.y, -1.0f);
    // The second effect follows the node, so its placement is an offset from it, while the first
    // one's is a place in the world.
    EXPECT_EQ(m_aData[1].m_pPlacement->m_Pos.x, 0.5f);
    // Twelve frames in all are 1.5 s: the distance has fallen from 2 to 1, so the offset changes
    // sign and the half turn is gone.
    Frames(10);  // past the middle key: the distance shrinks
    const CMatrix& trail = *m_aData[0].m_pPlacement;
    EXPECT_FLOAT_EQ(trail.m_Pos.x, NodePosition().x - 0.5f);
    EXPECT_EQ(trail.m_Right.x, 1.0f);
    EXPECT_EQ(m_aData[1].m_pPlacement->m_Pos.x, -0.5f);
    EXPECT_TRUE(m_aNodes[0].IsOwnedBy(&m_Kill)) << "the same node, held all along";
}

TEST_F(PushKillMotionTest, ALevelStartPutsItBackAtRestWithItsTrailsOff) {
    Start(Spec());
    m_Kill.SetOn(true);
    Frames(30);
    ASSERT_NE(m_Kill.m_pTrailNode, nullptr);
    // Called in the middle of a run, so trails, course time, spin and offset all have something to
    // reset.
    m_Kill.PlaceFromState();
    EXPECT_EQ(m_Kill.m_pTrailNode, nullptr);
    EXPECT_FALSE(m_aNodes[0].IsOwned());
    EXPECT_EQ(NodePosition().x, kStart[0]);
    EXPECT_EQ(NodePosition().z, kStart[2]) << "the start matrix, its slide offset to come";
    EXPECT_EQ(m_Kill.m_fPathTime, 0.0f);
    EXPECT_EQ(m_Kill.m_fSpin, 0.0f);
    EXPECT_EQ(m_Kill.m_fOffset, m_Kill.m_fRestOffset);
}

}  // namespace pushkilltest
