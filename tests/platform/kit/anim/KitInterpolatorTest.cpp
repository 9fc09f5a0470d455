// Kit animation: interpolators over both key-frame schemes, the hierarchy's matrices from
// their frames, and skinning by those matrices. Every expected pose is worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"

namespace kitinterp {

constexpr float kEps = 1e-4f;
const float kS45 = std::sqrt(0.5f);  // sin and cos of 45 degrees

struct Key {
    // Index in the same list of the key this one follows, or -1 for a node's first key. A key does
    // not name its node; the link leads there.
    int32_t m_i32Previous;
    float m_fTime;
    float m_afRotation[4];
    float m_afTranslation[3];
};

// The keys keep their order, so the m_i32Previous links stay valid as indices. The caller owns the
// result and normally hands it to an Anim.
KitAnimation* Standard(const std::vector<Key>& a_Keys, float a_fDuration) {
    KitAnimation* pAnim = KitAnimationCreate(KIT_ANIM_STANDARD, uint32_t(a_Keys.size()));
    for (size_t k = 0; k < a_Keys.size(); ++k) {
        KitKeyFrameStandard& key = pAnim->m_pStandard[k];
        key.m_i32Previous = a_Keys[k].m_i32Previous;
        key.m_fTime = a_Keys[k].m_fTime;
        for (int c = 0; c < 4; ++c) key.m_afRotation[c] = a_Keys[k].m_afRotation[c];
        for (int c = 0; c < 3; ++c) key.m_afTranslation[c] = a_Keys[k].m_afTranslation[c];
    }
    pAnim->m_fDuration = a_fDuration;
    return pAnim;
}

// One node turning about z, 90 degrees a second, while moving: (0,0,0), (2,0,0), (2,4,0).
KitAnimation* Turn() {
    // A rotation is x, y, z, w with the sine and cosine of half the angle: (0, 0, kS45, kS45) is
    // 90 degrees about z, and (0, 0, 1, 0) is 180.
    return Standard({{-1, 0, {0, 0, 0, 1}, {0, 0, 0}},
                     {0, 1, {0, 0, kS45, kS45}, {2, 0, 0}},
                     {1, 2, {0, 0, 1, 0}, {2, 4, 0}}},
                    2.0f);
}

// Takes the angle in degrees. Signs are compared too, so a quaternion and its negative, though the
// same rotation, do not both pass.
void ExpectFrame(const KitAnimInterpFrame* a_pFrame, float a_fAngleZ, const float a_afPos[3]) {
    // Degrees to radians and halved in one step: 90 gives 0.785, whose sine and cosine are both
    // kS45.
    float fHalf = a_fAngleZ * 3.14159265f / 360.0f;
    EXPECT_NEAR(a_pFrame->m_afRotation[0], 0.0f, kEps);
    EXPECT_NEAR(a_pFrame->m_afRotation[1], 0.0f, kEps);
    EXPECT_NEAR(a_pFrame->m_afRotation[2], std::sin(fHalf), kEps) << "angle " << a_fAngleZ;
    EXPECT_NEAR(a_pFrame->m_afRotation[3], std::cos(fHalf), kEps) << "angle " << a_fAngleZ;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a_pFrame->m_afTranslation[c], a_afPos[c], kEps) << "axis " << c;
}

void ExpectPos(const KitMatrix& a_Matrix, float x, float y, float z) {
    EXPECT_NEAR(a_Matrix.m_afPos[0], x, kEps);
    EXPECT_NEAR(a_Matrix.m_afPos[1], y, kEps);
    EXPECT_NEAR(a_Matrix.m_afPos[2], z, kEps);
}

// Destroys its interpolator at the end of the scope, also when a failing ASSERT returns from the
// test early.
struct Interp {
    KitAnimInterpolator* p;
    explicit Interp(int32_t a_i32Nodes) : p(KitAnimInterpolatorCreate(a_i32Nodes, 36)) {}
    ~Interp() { KitAnimInterpolatorDestroy(p); }
};

// Takes ownership of the animation it is given, so that animation must not be destroyed elsewhere.
struct Anim {
    KitAnimation* p;
    explicit Anim(KitAnimation* a_p) : p(a_p) {}
    ~Anim() { KitAnimationDestroy(p); }
};

TEST(KitInterpolator, StandardKeysSlerpRotationsAndLerpTranslations) {
    // Declared before the interpolator and so destroyed after it, which keeps the animation alive
    // for as long as the interpolator refers to it.
    Anim anim(Turn());
    Interp interp(1);
    ASSERT_TRUE(KitAnimInterpolatorSetCurrentAnim(interp.p, anim.p));
    // Fetched once and read after each change of time: the test relies on the frame being updated
    // in place.
    const KitAnimInterpFrame* pFrame = KitAnimInterpolatorGetFrame(interp.p, 0);
    struct Case {
        float m_fTime, m_fAngle, m_afPos[3];
        int32_t m_i32Key1, m_i32Key2;
    } cases[] = {
        {0.0f, 0, {0, 0, 0}, 0, 1},    {0.5f, 45, {1, 0, 0}, 0, 1},    {1.0f, 90, {2, 0, 0}, 0, 1},
        {1.5f, 135, {2, 2, 0}, 1, 2},  {2.0f, 180, {2, 4, 0}, 1, 2},   {0.25f, 22.5f, {0.5f, 0, 0}, 0, 1},
    };
    // At exactly 1.0 the pair is still keys 0 and 1, because the node moves on only when the time
    // goes past its second key. The last case goes from 2.0 back to 0.25, so the keys must also be
    // found again backwards.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_fTime);
        ASSERT_TRUE(KitAnimInterpolatorSetCurrentTime(interp.p, c.m_fTime));
        EXPECT_FLOAT_EQ(interp.p->m_fCurrentTime, c.m_fTime);
        EXPECT_EQ(pFrame->m_i32KeyFrame1, c.m_i32Key1);
        EXPECT_EQ(pFrame->m_i32KeyFrame2, c.m_i32Key2);
        ExpectFrame(pFrame, c.m_fAngle, c.m_afPos);
    }
}

// The node of a later key is found by following its links: key 4 follows key 3, which follows key
// 1, so it belongs to node 1. Key 5 follows key 2 and then key 0, so it belongs to node 0.
TEST(KitInterpolator, LaterKeysGoToTheNodeTheyFollow) {
    // Node 0 keys at 0, 1, 2 (x 0, 10, 20); node 1 at 0, 0.5, 1, 2 (x 0, 1, 3, 5); the keys
    // past the first two per node come in the order of the times of the keys they follow.
    Anim anim(Standard({{-1, 0, {0, 0, 0, 1}, {0, 0, 0}},
                        {-1, 0, {0, 0, 0, 1}, {0, 0, 0}},
                        {0, 1, {0, 0, 0, 1}, {10, 0, 0}},
                        {1, 0.5f, {0, 0, 0, 1}, {1, 0, 0}},
                        {3, 1, {0, 0, 0, 1}, {3, 0, 0}},
                        {2, 2, {0, 0, 0, 1}, {20, 0, 0}},
                        {4, 2, {0, 0, 0, 1}, {5, 0, 0}}},
                       2.0f));
    Interp interp(2);
    ASSERT_TRUE(KitAnimInterpolatorSetCurrentAnim(interp.p, anim.p));
    // The keys are listed in pairs, node 0's two and then node 1's. At 0.75 node 1 is halfway
    // between key 3 (0.5, x 1) and key 4 (1, x 3), giving x 2, while node 0 is three quarters of
    // the way to x 10.
    struct Case {
        float m_fTime, m_fX0, m_fX1;
        int32_t m_ai32Keys[4];
    } cases[] = {
        {0.25f, 2.5f, 0.5f, {0, 2, 1, 3}},
        {0.75f, 7.5f, 2.0f, {0, 2, 3, 4}},
        {1.5f, 15.0f, 4.0f, {2, 5, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_fTime);
        // Reached by adding time from the start, as a playing animation reaches it.
        ASSERT_TRUE(KitAnimInterpolatorSetCurrentTime(interp.p, 0.0f));
        ASSERT_TRUE(KitAnimInterpolatorAddAnimTime(interp.p, c.m_fTime));
        for (int32_t n = 0; n < 2; ++n) {
            EXPECT_EQ(interp.p->m_pFrames[n].m_i32KeyFrame1, c.m_ai32Keys[2 * n]) << "node " << n;
            EXPECT_EQ(interp.p->m_pFrames[n].m_i32KeyFrame2, c.m_ai32Keys[2 * n + 1]) << "node " << n;
        }
        EXPECT_NEAR(interp.p->m_pFrames[0].m_afTranslation[0], c.m_fX0, kEps);
        EXPECT_NEAR(interp.p->m_pFrames[1].m_afTranslation[0], c.m_fX1, kEps);
    }
}

TEST(KitInterpolator, CompressedKeysDecodePackedRealsWithOffsetAndScale) {
    KitAnimation* pRaw = KitAnimationCreate(KIT_ANIM_COMPRESSED, 2);
    Anim anim(pRaw);
    pRaw->m_fDuration = 1.0f;
    // The offsets come first, then the scales; a decoded component is offset + packed * scale.
    pRaw->m_Compressed = {{10, 0, -1}, {0.5f, 1, 2}};
    // Key 0: no turn, translation packed 0 (so the offsets); key 1: half a turn about z,
    // translation packed (1.0, 0.5, -1.0).
    pRaw->m_pCompressed[0] = {-1, 0.0f, {0, 0, 0, 0x7800}, {0x0000, 0x0000, 0x0000}};
    pRaw->m_pCompressed[1] = {0, 1.0f, {0, 0, 0x7800, 0}, {0x7800, 0x7000, 0xF800}};
    Interp interp(1);
    ASSERT_TRUE(KitAnimInterpolatorSetCurrentAnim(interp.p, pRaw));
    EXPECT_EQ(interp.p->m_ui32KeyFrameType, uint32_t(KIT_ANIM_COMPRESSED));
    const float afStart[3] = {10, 0, -1};
    // No time has been set yet: making the animation current already poses the frames at its
    // start.
    ExpectFrame(interp.p->m_pFrames, 0, afStart);
    ASSERT_TRUE(KitAnimInterpolatorSetCurrentTime(interp.p, 1.0f));
    // x is 10 + 1.0 * 0.5, y is 0 + 0.5 * 1 and z is -1 + -1.0 * 2.
    const float afEnd[3] = {10.5f, 0.5f, -3};
    ExpectFrame(interp.p->m_pFrames, 180, afEnd);
    ASSERT_TRUE(KitAnimInterpolatorSetCurrentTime(interp.p, 0.5f));
    // Halfway between the decoded ends, (10, 0, -1) and (10.5, 0.5, -3).
    const float afMiddle[3] = {10.25f, 0.25f, -2};
    ExpectFrame(interp.p->m_pFrames, 90, afMiddle);
}

// What the two callbacks below record; its address travels through the interpolator as their user
// data, so it must stay alive while they are registered.
struct Calls {
    int m_iLoops = 0;
    int m_iAnim = 0;
    // Starts at -1, which is no time in the animation, so a callback that never ran cannot look
    // like one that did.
    float m_fTimeAtAnim = -1;
    // Decides whether CountAnim answers the interpolator, which keeps it registered, or null,
    // which removes it.
    bool m_bKeep = true;
};

KitAnimInterpolator* CountLoop(KitAnimInterpolator* a_pInterp, void* a_pData) {
    ++static_cast<Calls*>(a_pData)->m_iLoops;
    return a_pInterp;
}

KitAnimInterpolator* CountAnim(KitAnimInterpolator* a_pInterp, void* a_pData) {
    Calls* pCalls = static_cast<Calls*>(a_pData);
    ++pCalls->m_iAnim;
    // Read during the call, since the time moves on to its final value afterwards when the step
    // goes further.
    pCalls->m_fTimeAtAnim = a_pInterp->m_fCurrentTime;
    return pCalls->m_bKeep ? a_pInterp : nullptr;
}

// The turning animation playing from its start, its loops counted.
struct TurnPlayer : ::testing::Test {
    // Members are destroyed in reverse order, so the interpolator goes before the animation it
    // plays.
    Anim anim{Turn()};
    Interp interp{1};
    Calls calls;
    // The set-up is here and not in a constructor because a fatal ASSERT needs a function
    // returning void.
    void SetUp() override {
        ASSERT_TRUE(KitAnimInterpolatorSetCurrentAnim(interp.p, anim.p));
        KitAnimInterpolatorSetAnimLoopCallBack(interp.p, CountLoop, &calls);
    }
};

TEST_F(TurnPlayer, AddTimeLoopsPastTheEndWithTheLoopCallBack) {
    KitAnimInterpolatorSetAnimCallBack(interp.p, CountAnim, 1.0f, &calls);
    // Each step starts where the one before it ended, and both counts are running totals. The last
    // step goes from 0.5 to 5.0, which is two durations of 2.0 and 1.0 left over: two more loops,
    // and the callback time is met three more times, the last by landing exactly on it.
    struct Step {
        float m_fDelta, m_fTime, m_fAngle, m_afPos[3];
        int m_iLoops, m_iAnim;
    } steps[] = {
        {1.5f, 1.5f, 135, {2, 2, 0}, 0, 1},  // passes the callback time
        {0.5f, 2.0f, 180, {2, 4, 0}, 0, 1},  // the end itself does not loop
        {0.5f, 0.5f, 45, {1, 0, 0}, 1, 1},   // loops back to the start
        {4.5f, 1.0f, 90, {2, 0, 0}, 3, 4},   // two loops; passes 1.0 on each pass
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.m_fDelta);
        ASSERT_TRUE(KitAnimInterpolatorAddAnimTime(interp.p, s.m_fDelta));
        EXPECT_NEAR(interp.p->m_fCurrentTime, s.m_fTime, kEps);
        ExpectFrame(interp.p->m_pFrames, s.m_fAngle, s.m_afPos);
        EXPECT_EQ(calls.m_iLoops, s.m_iLoops);
        EXPECT_EQ(calls.m_iAnim, s.m_iAnim);
    }
    EXPECT_NEAR(calls.m_fTimeAtAnim, 1.0f, kEps) << "the callback sees the time it stood for on the last pass";
    // A callback answering null is removed.
    calls.m_bKeep = false;
    // From 1.0, each addition of 2.0 crosses the end once and comes back to 1.0. The first calls
    // CountAnim a fifth time and drops it; the second calls only CountLoop.
    ASSERT_TRUE(KitAnimInterpolatorAddAnimTime(interp.p, 2.0f));
    ASSERT_TRUE(KitAnimInterpolatorAddAnimTime(interp.p, 2.0f));
    EXPECT_EQ(calls.m_iAnim, 5);
    EXPECT_EQ(calls.m_iLoops, 5);
}

TEST_F(TurnPlayer, SubtractTimeRewindsAndWrapsBelowZero) {
    ASSERT_TRUE(KitAnimInterpolatorAddAnimTime(interp.p, 1.5f));
    ASSERT_TRUE(KitAnimInterpolatorSubAnimTime(interp.p, 1.0f));
    EXPECT_NEAR(interp.p->m_fCurrentTime, 0.5f, kEps);
    const float afHalf[3] = {1, 0, 0};
    ExpectFrame(interp.p->m_pFrames, 45, afHalf);
    EXPECT_EQ(interp.p->m_pFrames[0].m_i32KeyFrame2, 1) << "rewound to the keys of the earlier time";
    // 0.5 - 1.0 is -0.5, and adding the duration of 2.0 brings it to 1.5.
    ASSERT_TRUE(KitAnimInterpolatorSubAnimTime(interp.p, 1.0f));
    EXPECT_NEAR(interp.p->m_fCurrentTime, 1.5f, kEps);
    const float afLate[3] = {2, 2, 0};
    ExpectFrame(interp.p->m_pFrames, 135, afLate);
    // Wrapping backwards through the start does not count as a loop.
    EXPECT_EQ(calls.m_iLoops, 0);
}

// Only frame 1 is posed and checked, which also shows that the blend goes past the first node.
TEST(KitInterpolator, BlendTakesTheShorterArc) {
    Interp a(2), b(2), out(2), other(3);
    a.p->m_pFrames[1] = {0, 0, {0, 0, 0, 1}, {0, 0, 0}};
    // Both negated, this is the same turn as (0, 0, kS45, kS45). Its dot product with the identity
    // is negative, so one side must change sign or the blend would go the long way round.
    b.p->m_pFrames[1] = {0, 0, {0, 0, -kS45, -kS45}, {2, 0, 4}};  // 90 degrees, the far sign
    struct Case {
        float m_fAlpha, m_fAngle, m_afPos[3];
    } cases[] = {{0.0f, 0, {0, 0, 0}}, {0.5f, 45, {1, 0, 2}}, {1.0f, 90, {2, 0, 4}}, {0.25f, 22.5f, {0.5f, 0, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_fAlpha);
        // Even at alpha 1 the result has the sign nearer to a, not the one stored in b, as
        // ExpectFrame would reject the negative.
        ASSERT_TRUE(KitAnimInterpolatorBlend(out.p, a.p, b.p, c.m_fAlpha));
        ExpectFrame(&out.p->m_pFrames[1], c.m_fAngle, c.m_afPos);
    }
    EXPECT_FALSE(KitAnimInterpolatorBlend(out.p, a.p, other.p, 0.5f)) << "node counts differ";
    // Here the inputs agree and the output has the wrong number of nodes.
    EXPECT_FALSE(KitAnimInterpolatorBlend(other.p, a.p, b.p, 0.5f));
}

TEST(KitInterpolator, SubInterpolatorPlaysItsOwnNodesOfTheParent) {
    Interp parent(3);
    KitAnimInterpolator* pSub = KitAnimInterpolatorCreateSubInterpolator(parent.p, 1, 2, 36);
    ASSERT_NE(pSub, nullptr);
    EXPECT_EQ(pSub->m_i32NodeCount, 2);
    EXPECT_EQ(pSub->m_i32Offset, 1);
    EXPECT_EQ(pSub->m_pParent, parent.p);
    EXPECT_NE(pSub->m_pFrames, parent.p->m_pFrames + 1) << "its frames are its own";
    // A two-node animation fits the sub-interpolator, not the three-node parent.
    Anim anim(Standard({{-1, 0, {0, 0, 0, 1}, {0, 0, 0}},
                        {-1, 0, {0, 0, 0, 1}, {0, 0, 0}},
                        {0, 1, {0, 0, 0, 1}, {4, 0, 0}},
                        {1, 1, {0, 0, 0, 1}, {0, 8, 0}}},
                       1.0f));
    // The parent has three nodes, and the animation has starting keys for two.
    EXPECT_FALSE(KitAnimInterpolatorSetCurrentAnim(parent.p, anim.p));
    ASSERT_TRUE(KitAnimInterpolatorSetCurrentAnim(pSub, anim.p));
    // A quarter of the way through the one second: x is 4 * 0.25 and y is 8 * 0.25. The
    // sub-interpolator numbers its frames from 0, though they stand for the parent's nodes 1 and
    // 2.
    ASSERT_TRUE(KitAnimInterpolatorAddAnimTime(pSub, 0.25f));
    EXPECT_NEAR(pSub->m_pFrames[0].m_afTranslation[0], 1.0f, kEps);
    EXPECT_NEAR(pSub->m_pFrames[1].m_afTranslation[1], 2.0f, kEps);
    // It has no owner in this test, so it is destroyed by hand, before the parent it points to.
    KitAnimInterpolatorDestroy(pSub);
    // Valid ranges lie within nodes 0 to 2 and are not empty. {2, 2} runs one node past the end
    // and {3, 1} starts there. {1, INT32_MAX} has a sum too large for an int32_t, so a plain first
    // + count test could wrap and let it through.
    struct Range {
        int32_t m_i32First, m_i32Count;
    } refused[] = {{2, 2}, {-1, 1}, {0, 0}, {0, 4}, {3, 1}, {1, INT32_MAX}};
    for (const Range& r : refused)
        EXPECT_EQ(KitAnimInterpolatorCreateSubInterpolator(parent.p, r.m_i32First, r.m_i32Count, 36), nullptr)
            << r.m_i32First << "+" << r.m_i32Count;
}

TEST(KitInterpolator, RefusesAnimationsAndSizesItCannotPlay) {
    Interp interp(2);
    const Key kStart = {-1, 0, {0, 0, 0, 1}, {0, 0, 0}};
    // With two nodes, keys 0 and 1 start them, and keys 2 and 3 must follow those two in that
    // order. Any later key must follow one already listed, and no key may be earlier than the one
    // it follows. Each case breaks one of these rules.
    struct Case {
        const char* m_szWhat;
        std::vector<Key> m_Keys;
    } cases[] = {
        {"one key per node", {kStart, kStart}},
        {"three keys for two nodes", {kStart, kStart, {0, 1, {0, 0, 0, 1}, {}}}},
        {"second key linked to the wrong node", {kStart, kStart, {1, 1, {0, 0, 0, 1}, {}}, {0, 1, {0, 0, 0, 1}, {}}}},
        {"later key linked forward",
         {kStart, kStart, {0, 1, {0, 0, 0, 1}, {}}, {1, 1, {0, 0, 0, 1}, {}}, {7, 2, {0, 0, 0, 1}, {}}}},
        {"later key linked to nothing",
         {kStart, kStart, {0, 1, {0, 0, 0, 1}, {}}, {1, 1, {0, 0, 0, 1}, {}}, {-1, 2, {0, 0, 0, 1}, {}}}},
        {"key before the key it follows", {kStart, kStart, {0, -1, {0, 0, 0, 1}, {}}, {1, 1, {0, 0, 0, 1}, {}}}},
    };
    for (const Case& c : cases) {
        Anim anim(Standard(c.m_Keys, 2.0f));
        EXPECT_FALSE(KitAnimInterpolatorSetCurrentAnim(interp.p, anim.p)) << c.m_szWhat;
        // A refusal leaves no current animation behind, which the AddAnimTime check after the loop
        // depends on.
        EXPECT_EQ(interp.p->m_pCurrentAnim, nullptr) << c.m_szWhat;
    }
    EXPECT_FALSE(KitAnimInterpolatorAddAnimTime(interp.p, 0.1f)) << "no animation to play";
    EXPECT_EQ(KitAnimInterpolatorCreate(0, 36), nullptr);
    EXPECT_EQ(KitAnimInterpolatorCreate(2, 0), nullptr);
    EXPECT_EQ(KitAnimInterpolatorCreate(2, 37), nullptr);
    // Two nodes have indices 0 and 1, so these are the nearest ones outside on either side.
    EXPECT_EQ(KitAnimInterpolatorGetFrame(interp.p, 2), nullptr);
    EXPECT_EQ(KitAnimInterpolatorGetFrame(interp.p, -1), nullptr);
    EXPECT_FALSE(KitAnimInterpolatorSetKeyFrameCallBacks(interp.p, 3));
    EXPECT_TRUE(KitAnimInterpolatorSetKeyFrameCallBacks(interp.p, KIT_ANIM_COMPRESSED));
}

TEST(KitAnimation, EnginesRegisterCustomBytesPerScheme) {
    // The registrations are shared by the whole process. They are cleared before the test so the
    // offsets start at 0, and again at its end so later animations do not carry these bytes.
    KitAnimResetCustomData();
    // The answer is the offset of the new block, or -1 when refused. 16 bytes at 0 and 5 at 16 end
    // at 21, which rounds up to 24 for the third block; its 4 bytes bring the total to 28.
    EXPECT_EQ(KitAnimRegisterCustomData(KIT_ANIM_COMPRESSED, 16), 0);
    EXPECT_EQ(KitAnimRegisterCustomData(KIT_ANIM_COMPRESSED, 5), 16);
    EXPECT_EQ(KitAnimRegisterCustomData(KIT_ANIM_COMPRESSED, 4), 24) << "blocks start on 4 bytes";
    EXPECT_EQ(KitAnimRegisterCustomData(3, 4), -1);
    EXPECT_EQ(KitAnimRegisterCustomData(KIT_ANIM_STANDARD, 0x10001), -1);
    Anim compressed(KitAnimationCreate(KIT_ANIM_COMPRESSED, 2));
    Anim standard(KitAnimationCreate(KIT_ANIM_STANDARD, 2));
    ASSERT_NE(compressed.p->m_pCustomData, nullptr);
    EXPECT_EQ(compressed.p->m_ui32CustomSize, 28u);
    for (uint32_t i = 0; i < 28; ++i) EXPECT_EQ(compressed.p->m_pCustomData[i], 0) << i;
    // The compressed registrations do not reach the standard scheme, and its own one was refused.
    EXPECT_EQ(standard.p->m_pCustomData, nullptr);
    EXPECT_EQ(standard.p->m_ui32CustomSize, 0u);
    KitAnimResetCustomData();
    EXPECT_EQ(KitAnimCustomDataSize(KIT_ANIM_COMPRESSED), 0u);
}

TEST(KitHAnimMatrices, QuatRotateAppliesTheNewTurnFirst) {
    KitAnimInterpFrame frame;
    // The axes have lengths 2 and 3, so they must be normalised for the turns to come out as plain
    // rotations.
    const float afZ[3] = {0, 0, 2}, afX[3] = {3, 0, 0};
    // The frame is used as constructed, so this counts on it starting with no turn and no
    // translation.
    KitQuatRotate(frame.m_afRotation, afZ, 90.0f);
    const float afNone[3] = {};
    ExpectFrame(&frame, 90, afNone);
    KitQuatRotate(frame.m_afRotation, afX, 90.0f);
    KitMatrix m;
    KitHAnimKeyFrameToMatrix(&m, &frame);
    // x stays x under the turn about x, then goes to y; y goes to z, which the turn about z keeps.
    const float afRight[3] = {0, 1, 0}, afUp[3] = {0, 0, 1}, afAt[3] = {1, 0, 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(m.m_afRight[c], afRight[c], kEps);
        EXPECT_NEAR(m.m_afUp[c], afUp[c], kEps);
        EXPECT_NEAR(m.m_afAt[c], afAt[c], kEps);
    }
    EXPECT_EQ(m.m_ui32Flags, uint32_t(KIT_MATRIX_ORTHONORMAL));
}

// Node 0 turns 90 degrees about z at (1, 0, 0); node 1 sits at (0, 2, 0) and node 2 at
// (3, 0, 0) from their parents.
void PoseThree(KitAnimInterpolator* a_pInterp) {
    // The pose is written straight into the frames, with no animation behind it; the interpolator
    // must have at least three.
    a_pInterp->m_pFrames[0] = {0, 0, {0, 0, kS45, kS45}, {1, 0, 0}};
    a_pInterp->m_pFrames[1] = {0, 0, {0, 0, 0, 1}, {0, 2, 0}};
    a_pInterp->m_pFrames[2] = {0, 0, {0, 0, 0, 1}, {3, 0, 0}};
}

TEST(KitHAnimMatrices, ThreeBonesFollowThePushPopWalk) {
    // Without flags a node becomes the parent of the next one. A push saves the current parent
    // first, and a pop goes back to the saved one after the node, so push and pop together make
    // the next node a sibling. In the chain, node 1's (0, 2, 0) turns to (-2, 0, 0) and lands at
    // (-1, 0, 0); node 2's (3, 0, 0) turns to (0, 3, 0) and lands at (-1, 3, 0).
    struct Case {
        const char* m_szWhat;
        uint32_t m_aui32Flags[3];
        float m_aafPos[3][3];
    } cases[] = {
        {"chain 0-1-2", {0, 0, KIT_HANIM_POP_PARENT}, {{1, 0, 0}, {-1, 0, 0}, {-1, 3, 0}}},
        {"1 and 2 both children of 0",
         {0, KIT_HANIM_PUSH_PARENT | KIT_HANIM_POP_PARENT, KIT_HANIM_POP_PARENT},
         {{1, 0, 0}, {-1, 0, 0}, {1, 3, 0}}},
        {"pops with nothing pushed fall back to the root",
         {KIT_HANIM_POP_PARENT, KIT_HANIM_POP_PARENT, 0},
         {{1, 0, 0}, {0, 2, 0}, {3, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        KitHAnimHierarchy* pH = KitHAnimHierarchyCreate(3, 0, 36);
        ASSERT_NE(pH, nullptr);
        for (int i = 0; i < 3; ++i) pH->m_pNodes[i].m_ui32Flags = c.m_aui32Flags[i];
        PoseThree(pH->m_pInterpolator);
        ASSERT_TRUE(KitHAnimHierarchyUpdateMatrices(pH));
        for (int i = 0; i < 3; ++i) ExpectPos(pH->m_pMatrices[i], c.m_aafPos[i][0], c.m_aafPos[i][1], c.m_aafPos[i][2]);
        // Node 0's turn carries to its children: their right axis is y.
        EXPECT_NEAR(pH->m_pMatrices[1].m_afRight[1], c.m_aui32Flags[0] & KIT_HANIM_POP_PARENT ? 0.0f : 1.0f, kEps);
        // In world space everything moves with the parent frame.
        KitFrame* pFrame = KitFrameCreate();
        pFrame->m_Modelling.m_afPos[2] = 5;
        // The modelling matrix was written directly, so the frame is brought up to date before the
        // world matrices are built from it.
        KitFrameUpdateObjects(pFrame);
        ASSERT_TRUE(KitFrameSetHierarchy(pFrame, pH));
        // The results go into the same array as before and replace the local ones checked above.
        ASSERT_TRUE(KitHAnimHierarchyUpdateWorldMatrices(pH));
        for (int i = 0; i < 3; ++i)
            ExpectPos(pH->m_pMatrices[i], c.m_aafPos[i][0], c.m_aafPos[i][1], c.m_aafPos[i][2] + 5);
        KitFrameDestroyHierarchy(pFrame);
    }
}

// The hierarchy's frame stands 100 up z under a frame 5 up z. Above the nodes, it carries
// them; as the first node itself (tagged with its identifier), the first node's key frame
// stands for its matrix, so the nodes hang from its parent, or from nothing at the top.
TEST(KitHAnimMatrices, AFrameThatIsTheFirstNodeHangsTheNodesFromItsParent) {
    // The rise is the z the nodes end up with: 5 + 100 below both frames, and 100 without the
    // parent. When the frame is the first node its own 100 drops out, leaving the parent's 5 or
    // nothing.
    const struct {
        const char* m_szWhat;
        bool m_bFirstNode;
        bool m_bParent;
        float m_fRise;
    } cases[] = {{"above the nodes", false, true, 105}, {"above the nodes, at the top", false, false, 100},
                 {"the first node", true, true, 5}, {"the first node, at the top", true, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_szWhat);
        KitHAnimHierarchy* pH = KitHAnimHierarchyCreate(3, 0, 36);
        ASSERT_NE(pH, nullptr);
        // The identifiers are 10, 11 and 12, so the tag 10 set on the frame below matches node 0.
        for (int32_t i = 0; i < 3; ++i) pH->m_pNodes[i].m_i32Id = 10 + i;
        pH->m_pNodes[2].m_ui32Flags = KIT_HANIM_POP_PARENT;
        PoseThree(pH->m_pInterpolator);
        KitFrame* pParent = KitFrameCreate();
        KitFrame* pFrame = KitFrameCreate();
        pParent->m_Modelling.m_afPos[2] = 5;
        pFrame->m_Modelling.m_afPos[2] = 100;
        if (c.m_bParent) KitFrameAddChild(pParent, pFrame);
        KitFrameUpdateObjects(pParent);
        // Needed for the cases where pFrame is not a child and the update of pParent does not
        // reach it.
        KitFrameUpdateObjects(pFrame);
        if (c.m_bFirstNode) ASSERT_TRUE(KitFrameSetNodeId(pFrame, 10));
        ASSERT_TRUE(KitFrameSetHierarchy(pFrame, pH));
        EXPECT_EQ(KitHAnimFrameIsFirstNode(pFrame, pH), c.m_bFirstNode);
        ASSERT_TRUE(KitHAnimHierarchyUpdateWorldMatrices(pH));
        ExpectPos(pH->m_pMatrices[0], 1, 0, c.m_fRise);
        ExpectPos(pH->m_pMatrices[1], -1, 0, c.m_fRise);
        ExpectPos(pH->m_pMatrices[2], -1, 3, c.m_fRise);
        // Linked, the frame goes down with its parent; unlinked, each of the two is the top of its
        // own tree and needs its own call.
        KitFrameDestroyHierarchy(c.m_bParent ? pParent : pFrame);
        if (!c.m_bParent) KitFrameDestroyHierarchy(pParent);
    }
}

TEST(KitHAnimMatrices, SubInterpolatorDrivesItsRangeAndNoMore) {
    KitHAnimHierarchy* pH = KitHAnimHierarchyCreate(3, 0, 36);
    ASSERT_NE(pH, nullptr);
    // This poses the hierarchy's own interpolator, which must be ignored while another is current:
    // node 0 would otherwise stand at (1, 0, 0) and turn its children.
    PoseThree(pH->m_pInterpolator);
    KitAnimInterpolator* pSub = KitAnimInterpolatorCreateSubInterpolator(pH->m_pInterpolator, 1, 2, 36);
    pSub->m_pFrames[0] = {0, 0, {0, 0, 0, 1}, {0, 2, 0}};
    pSub->m_pFrames[1] = {0, 0, {0, 0, 0, 1}, {3, 0, 0}};
    // The flags are left unset, so the nodes form a chain, and node 2 adds its (3, 0, 0) to node
    // 1's (0, 2, 0).
    pH->m_pCurrentAnim = pSub;
    ASSERT_TRUE(KitHAnimHierarchyUpdateMatrices(pH));
    ExpectPos(pH->m_pMatrices[0], 0, 0, 0);  // outside the range: no local transform
    ExpectPos(pH->m_pMatrices[1], 0, 2, 0);
    ExpectPos(pH->m_pMatrices[2], 3, 2, 0);
    // An interpolator reaching past the nodes is refused.
    Interp big(5);
    // Offset 3 and count 2 reach to 5, past the three nodes, although the count alone would fit.
    KitAnimInterpolator* pFar = KitAnimInterpolatorCreateSubInterpolator(big.p, 3, 2, 36);
    pH->m_pCurrentAnim = pFar;
    EXPECT_FALSE(KitHAnimHierarchyUpdateMatrices(pH));
    pH->m_pCurrentAnim = big.p;
    EXPECT_FALSE(KitHAnimHierarchyUpdateMatrices(pH));
    // Put back before the other interpolators are destroyed, so the hierarchy is not left pointing
    // at one of them.
    pH->m_pCurrentAnim = pH->m_pInterpolator;
    KitAnimInterpolatorDestroy(pFar);
    KitAnimInterpolatorDestroy(pSub);
    KitHAnimHierarchyDestroy(pH);
    KitHAnimHierarchy* pNoMatrices = KitHAnimHierarchyCreate(3, KIT_HANIM_NO_MATRICES, 36);
    // Created without matrices, it has nowhere to write the result.
    EXPECT_FALSE(KitHAnimHierarchyUpdateMatrices(pNoMatrices));
    KitHAnimHierarchyDestroy(pNoMatrices);
}

TEST(KitHAnimMatrices, AttachBindsNodesToTheFramesOfTheirIds) {
    KitFrame* pRoot = KitFrameCreate();
    KitFrame* pA = KitFrameCreate();
    KitFrame* pB = KitFrameCreate();
    KitFrameAddChild(pRoot, pA);
    KitFrameAddChild(pA, pB);
    ASSERT_TRUE(KitFrameSetNodeId(pA, 7));
    ASSERT_TRUE(KitFrameSetNodeId(pB, 9));
    KitHAnimHierarchy* pH = KitHAnimHierarchyCreate(3, 0, 36);
    // The nodes are listed in another order than the frames stand in the tree, so a binding by
    // position would fail the test.
    pH->m_pNodes[0].m_i32Id = 9;
    pH->m_pNodes[1].m_i32Id = 7;
    pH->m_pNodes[2].m_i32Id = 4;  // no frame carries it
    EXPECT_FALSE(KitHAnimHierarchyAttach(pH)) << "no parent frame yet";
    ASSERT_TRUE(KitFrameSetHierarchy(pRoot, pH));
    // An identifier with no frame does not make the attach fail; that node is left with null.
    ASSERT_TRUE(KitHAnimHierarchyAttach(pH));
    EXPECT_EQ(pH->m_pNodes[0].m_pFrame, pB);
    EXPECT_EQ(pH->m_pNodes[1].m_pFrame, pA);
    EXPECT_EQ(pH->m_pNodes[2].m_pFrame, nullptr);
    KitHAnimHierarchyDetach(pH);
    EXPECT_EQ(pH->m_pNodes[0].m_pFrame, nullptr);
    KitFrameDestroyHierarchy(pRoot);
}

// Bone 0 at (1, 0, 0); bone 1 bound at (0, 1, 0) and now turned 90 degrees about z at the
// origin; the whole in a world 10 along z. One vertex at (0, 2, 0), a quarter on bone 0.
struct SkinScene {
    KitHAnimHierarchy* m_pH = KitHAnimHierarchyCreate(2, 0, 36);
    KitSkin* m_pSkin = KitSkinCreate(2, 1);
    KitMatrix m_World;
    SkinScene() {
        // With these flags both bones hang from the root, so bone 0's move does not carry bone 1.
        m_pH->m_pNodes[0].m_ui32Flags = KIT_HANIM_PUSH_PARENT | KIT_HANIM_POP_PARENT;
        m_pH->m_pNodes[1].m_ui32Flags = KIT_HANIM_POP_PARENT;
        m_pH->m_pInterpolator->m_pFrames[0] = {0, 0, {0, 0, 0, 1}, {1, 0, 0}};
        m_pH->m_pInterpolator->m_pFrames[1] = {0, 0, {0, 0, kS45, kS45}, {0, 0, 0}};
        // The flags and frames must be set first, because this turns them into the matrices that
        // the skinning reads.
        KitHAnimHierarchyUpdateMatrices(m_pH);
        // The inverse of bone 1's binding at (0, 1, 0): it takes a vertex into the bone's own
        // space before the bone moves it.
        m_pSkin->m_pInverseMatrices[1].m_afPos[1] = -1;
        // One byte per slot, lowest first: slot 0 names bone 0 and slot 1 names bone 1. The
        // weights below follow the same slots and add up to 1.
        m_pSkin->m_pIndices[0] = 0 | (1u << 8);
        m_pSkin->m_pWeights[0] = 0.25f;
        m_pSkin->m_pWeights[1] = 0.75f;
        m_World.m_afPos[2] = 10;
    }
    ~SkinScene() {
        KitSkinDestroy(m_pSkin);
        KitHAnimHierarchyDestroy(m_pH);
    }
};

TEST(KitSkinning, SkinMatricesAndTwoWeightsOnOneVertex) {
    SkinScene scene;
    KitMatrix aMatrices[2];
    // Each matrix applies the inverse binding, then the bone, then the world, which adds the 10
    // along z.
    ASSERT_TRUE(KitSkinBuildMatrices(scene.m_pSkin, scene.m_pH, &scene.m_World, aMatrices, 2));
    ExpectPos(aMatrices[0], 1, 0, 10);
    ExpectPos(aMatrices[1], 1, 0, 10);  // (0, -1, 0) turned onto x
    const float afPos[3] = {0, 2, 0}, afNormal[3] = {1, 0, 0};
    float afOutPos[3], afOutNormal[3];
    ASSERT_TRUE(KitSkinVertices(scene.m_pSkin, aMatrices, 2, afPos, afNormal, afOutPos, afOutNormal));
    // Bone 0 puts it at (1, 2, 10), bone 1 at (-1, 0, 10); the normal goes to x and to y.
    const float afWantPos[3] = {-0.5f, 0.5f, 10}, afWantNormal[3] = {0.25f / std::sqrt(0.625f), 0.75f / std::sqrt(0.625f), 0};
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(afOutPos[c], afWantPos[c], kEps);
        EXPECT_NEAR(afOutNormal[c], afWantNormal[c], kEps);
    }
    float afOnly[3] = {};
    // Normals are optional: with null for both, the position comes out as before.
    ASSERT_TRUE(KitSkinVertices(scene.m_pSkin, aMatrices, 2, afPos, nullptr, afOnly, nullptr));
    EXPECT_NEAR(afOnly[0], -0.5f, kEps);
}

TEST(KitSkinning, RefusesBonesPastWhatItWasGiven) {
    SkinScene scene;
    KitMatrix aMatrices[3];
    EXPECT_FALSE(KitSkinBuildMatrices(scene.m_pSkin, scene.m_pH, nullptr, aMatrices, 1)) << "room for one matrix";
    KitSkin* pBig = KitSkinCreate(3, 1);
    EXPECT_FALSE(KitSkinBuildMatrices(pBig, scene.m_pH, nullptr, aMatrices, 3)) << "three bones, two nodes";
    KitSkinDestroy(pBig);
    // A null world leaves the matrices in the hierarchy's own space, so the 10 along z is missing
    // from here on.
    ASSERT_TRUE(KitSkinBuildMatrices(scene.m_pSkin, scene.m_pH, nullptr, aMatrices, 2));
    const float afPos[3] = {0, 2, 0};
    // The 7s are a marker that shows whether a refused call has written to its output.
    float afOut[3] = {7, 7, 7};
    // One matrix is given, but the vertex also uses bone 1.
    EXPECT_FALSE(KitSkinVertices(scene.m_pSkin, aMatrices, 1, afPos, nullptr, afOut, nullptr));
    // Slot 1 now names bone 200, far past the two bones of the skin.
    scene.m_pSkin->m_pIndices[0] = 0 | (200u << 8);
    EXPECT_FALSE(KitSkinVertices(scene.m_pSkin, aMatrices, 2, afPos, nullptr, afOut, nullptr));
    EXPECT_EQ(afOut[0], 7.0f) << "nothing written";
    // A bone named by a slot of weight 0 is never used.
    scene.m_pSkin->m_pWeights[1] = 0.0f;
    // Slot 1 still names bone 200, but the full weight is on bone 0, which moves (0, 2, 0) to (1,
    // 2, 0).
    scene.m_pSkin->m_pWeights[0] = 1.0f;
    EXPECT_TRUE(KitSkinVertices(scene.m_pSkin, aMatrices, 2, afPos, nullptr, afOut, nullptr));
    const float afWant[3] = {1, 2, 0};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(afOut[c], afWant[c], kEps);
}

TEST(KitSkinning, AtomicKeepsItsHierarchyWithoutOwningIt) {
    KitAtomic* pAtomic = KitAtomicCreate();
    KitHAnimHierarchy* pH = KitHAnimHierarchyCreate(1, 0, 36);
    EXPECT_EQ(KitSkinAtomicGetHAnimHierarchy(pAtomic), nullptr);
    ASSERT_TRUE(KitSkinAtomicSetHAnimHierarchy(pAtomic, pH));
    EXPECT_EQ(KitSkinAtomicGetHAnimHierarchy(pAtomic), pH);
    ASSERT_TRUE(KitSkinAtomicSetHAnimHierarchy(pAtomic, nullptr));
    EXPECT_EQ(KitSkinAtomicGetHAnimHierarchy(pAtomic), nullptr);
    // Set again after being cleared, so that the atomic is destroyed while it still refers to the
    // hierarchy.
    ASSERT_TRUE(KitSkinAtomicSetHAnimHierarchy(pAtomic, pH));
    KitAtomicDestroy(pAtomic);
    EXPECT_EQ(pH->m_i32NodeCount, 1) << "still alive after the atomic went";
    KitHAnimHierarchyDestroy(pH);
}

}  // namespace kitinterp
