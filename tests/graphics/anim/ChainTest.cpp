// IK and animated chains over a small skeleton built with the kit: what their records
// build (and refuse), how the solvers move the bones' frames, joint limits, aiming, and
// the animated chain's grid and rate of turn.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/GraphicsErrors.h"
#include "graphics/SceneFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CQuaternion.h"
#include "core/math/CVector3.h"
#include "graphics/anim/CKAnimatedChain.h"
#include "graphics/anim/CKIKChain.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "writers/graphics/ChainRecords.h"

using namespace scenetest;
using graphicstest::LastReportIsGraphicsError;
using testdata::AnimatedChainSpec;
using testdata::IKChainSpec;
using testdata::JointLimitSpec;
using testdata::LimitSetSpec;

namespace chaintest {
namespace {

// A Record is a callable that writes itself into a ByteWriter, so running it gives the exact bytes
// that Load feeds to an object and that the save test compares against.
std::vector<uint8_t> RecordBytes(const testdata::Record& a_Record) {
    testdata::ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// The root is left out on purpose: the chains' m_fTolerance is compared with this squared
// distance, so a tolerance of 0.05 means about 0.22 units.
float DistanceSq(const float a_afA[3], const float a_afB[3]) {
    float f = 0.0f;
    for (int i = 0; i < 3; ++i) f += (a_afA[i] - a_afB[i]) * (a_afA[i] - a_afB[i]);
    return f;
}

CQuaternion FromEuler(float a_fX, float a_fY, float a_fZ) {
    const CVector3 angles{a_fX, a_fY, a_fZ};
    CQuaternion q;
    q.SetFromEulerDegrees(&angles);
    return q;
}
CQuaternion AboutZ(float a_fDegrees) { return FromEuler(0.0f, 0.0f, a_fDegrees); }

// The four floats of a frame's rotation are in the order x, y, z, w.
CVector3 EulerOf(const float a_afRotation[4]) {
    const CQuaternion q{a_afRotation[0], a_afRotation[1], a_afRotation[2], a_afRotation[3]};
    CVector3 angles;
    q.ToEulerDegrees(&angles);
    return angles;
}

// The same rotation (either sign).
void ExpectRotation(const float a_afRotation[4], const CQuaternion& a_Q, const std::string& a_Why,
                    float a_fTolerance = 1e-4f) {
    // For unit quaternions this dot product is the cosine of half the angle between the rotations,
    // and q and -q turn alike, hence the absolute value. The default tolerance of 1e-4 lets
    // through about 1.6 degrees of difference, and the 1e-3 used by many callers about 5 degrees.
    const float fDot = a_afRotation[0] * a_Q.x + a_afRotation[1] * a_Q.y + a_afRotation[2] * a_Q.z +
                       a_afRotation[3] * a_Q.w;
    EXPECT_NEAR(std::fabs(fDot), 1.0f, a_fTolerance) << a_Why;
}

constexpr float kRadiansPerDegree = 0.01745329f;

// The bytes with the 4-byte reference words at the offsets zeroed.
std::vector<uint8_t> WithoutReferences(std::vector<uint8_t> a_Bytes, std::initializer_list<size_t> a_Offsets) {
    // An offset at or past the end changes nothing, so a record that is too short still reaches
    // the comparison and fails there on its length.
    for (size_t at : a_Offsets)
        for (size_t i = at; i < at + 4 && i < a_Bytes.size(); ++i) a_Bytes[i] = 0;
    return a_Bytes;
}

class ChainTest : public SceneFixture {
protected:
    // Nodes keep raw pointers to the hierarchies made by MakeArm, so these are destroyed only
    // after the base fixture has torn down.
    void TearDown() override {
        SceneFixture::TearDown();
        for (KitHAnimHierarchy* p : m_Hierarchies) KitHAnimHierarchyDestroy(p);
    }
    // The returned index is what a spec writes as its object reference and what the resolver looks
    // up during Load. Adding a node again, as repeated TwoLinks calls do, just gives it a second
    // index leading to the same object.
    int32_t Add(CKObject* a_pObject) {
        m_Resolver.m_Objects.push_back(a_pObject);
        return static_cast<int32_t>(m_Resolver.m_Objects.size() - 1);
    }
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record) {
        return LoadRecord(a_pObject, RecordBytes(a_Record), &m_Resolver);
    }
    // A straight arm of a_i32Bones bones along x: the root at the origin, each bone one unit
    // past its parent.
    CAnimatedNode* MakeArm(int32_t a_i32Bones) {
        // The hierarchy belongs to the fixture, not the node: it goes into m_Hierarchies and
        // TearDown frees it.
        CAnimatedNode* pNode = Make<CAnimatedNode>();
        KitHAnimHierarchy* pHierarchy = KitHAnimHierarchyCreate(a_i32Bones, 0, kKitHAnimKeyFrameSize);
        m_Hierarchies.push_back(pHierarchy);
        for (int32_t i = 0; i < a_i32Bones; ++i) {
            pHierarchy->m_pNodes[i].m_i32Index = i;
            // Only the last bone pops its parent, so every other bone is followed by its own child
            // and the nodes form one unbranched chain.
            pHierarchy->m_pNodes[i].m_ui32Flags = i + 1 == a_i32Bones ? KIT_HANIM_POP_PARENT : 0;
            KitAnimInterpFrame* pFrame = KitAnimInterpolatorGetFrame(pHierarchy->m_pInterpolator, i);
            // Only the x translation is written. The identity rotation the tests start from is the
            // one the frame has when the hierarchy is created.
            pFrame->m_afTranslation[0] = i == 0 ? 0.0f : 1.0f;
        }
        // Brings the bone matrices into line with the frames just written, since links point
        // straight at these matrices for their parents.
        KitHAnimHierarchyUpdateMatrices(pHierarchy);
        pNode->m_pHierarchy = pHierarchy;
        return pNode;
    }
    // The pointer leads into the interpolator itself, so writing through it poses the bone and
    // reading it after Solve shows what the solver left.
    KitAnimInterpFrame* Frame(CAnimatedNode* a_pNode, int32_t a_i32Bone) {
        return KitAnimInterpolatorGetFrame(a_pNode->m_pHierarchy->m_pInterpolator, a_i32Bone);
    }
    // An IK chain over bones 1 and 2 of a three-bone arm, one limit set over both links
    // with no axis limited.
    IKChainSpec TwoLinks(CAnimatedNode* a_pNode, uint8_t a_ui8MaxIterations = 10) {
        // Link numbers and bone numbers differ by one here: link 0 is bone 1 and link 1 is bone 2.
        // A set's firstLink and lastLink are link numbers, both inclusive, so 0 and 1 cover the
        // whole chain.
        IKChainSpec spec;
        spec.node = Add(a_pNode);
        spec.rootBone = 0;
        spec.bones = {1, 2};
        LimitSetSpec set;
        set.limits.resize(2);
        set.firstLink = 0;
        set.lastLink = 1;
        set.effectorOffset = 1.0f;
        spec.sets = {set};
        spec.maxIterations = a_ui8MaxIterations;
        return spec;
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // load the caller still gets the chain, in its refused state.
    CKIKChain* MakeIK(const IKChainSpec& a_Spec) {
        CKIKChain* p = Make<CKIKChain>();
        EXPECT_TRUE(Load(p, testdata::IKChainRecord(a_Spec))) << LastRecordError();
        return p;
    }
    // The effector of the arm posed with bone 1 and bone 2 turned about z, as the chain
    // sees it.
    std::array<float, 3> EffectorOfPose(CAnimatedNode* a_pNode, float a_fFirst, float a_fSecond) {
        // Uses the solver itself to measure: the pose is written into the frames, then the
        // tolerance solver runs with so large a tolerance that it finds itself arrived and turns
        // nothing, leaving only m_afEffector filled in. Targets made this way are sure to be
        // within the arm's reach.
        CKIKChain* p = MakeIK(TwoLinks(a_pNode));
        const CQuaternion q1 = AboutZ(a_fFirst), q2 = AboutZ(a_fSecond);
        std::memcpy(Frame(a_pNode, 1)->m_afRotation, &q1, sizeof(q1));
        std::memcpy(Frame(a_pNode, 2)->m_afRotation, &q2, sizeof(q2));
        // These fields are set after loading because a chain loads disabled. The tolerance of 1e9
        // is a squared distance, so whatever target the chain holds near the arm counts as
        // reached.
        p->m_ui8Enabled = 1, p->m_ui32Type = 2, p->m_ui32SubMode = 0, p->m_fTolerance = 1e9f;
        EXPECT_EQ(p->Solve(&m_Timer), 1u);
        // Puts bones 1 and 2 back to identity so that the measuring leaves no bend behind for the
        // test's own solve. Any pose a test had on these bones is lost, so results must be read
        // before calling this.
        for (int b : {1, 2}) {
            const CQuaternion identity{0, 0, 0, 1};
            std::memcpy(Frame(a_pNode, b)->m_afRotation, &identity, sizeof(identity));
        }
        return {p->m_afEffector[0], p->m_afEffector[1], p->m_afEffector[2]};
    }

    // Holds the objects a record may refer to, looked up by the index Add returned.
    TableResolver m_Resolver;
    TestTimer m_Timer;
    // Owned by the fixture; the nodes only borrow them.
    std::vector<KitHAnimHierarchy*> m_Hierarchies;

    // Resets the rotations of all bones but neither the translations nor the matrices, so the arm
    // keeps its shape and the matrices stay as last computed.
    void ResetPose(CAnimatedNode* a_pNode) {
        for (int32_t b = 0; b < a_pNode->m_pHierarchy->m_i32NodeCount; ++b) {
            const CQuaternion identity{0, 0, 0, 1};
            std::memcpy(Frame(a_pNode, b)->m_afRotation, &identity, sizeof(identity));
        }
    }
    void SetTarget(CKIKChain* a_pChain, const std::array<float, 3>& a_Target) {
        std::memcpy(a_pChain->m_afTarget, a_Target.data(), sizeof(a_pChain->m_afTarget));
    }
    // Each Solve sees a step of 0.1 seconds, and the speed and rate expectations below are worked
    // out for that step.
    void SetUp() override {
        SceneFixture::SetUp();
        m_Timer.Set(0.0f, 0.1f);
    }
};

// ---------------------------------------------------------------- IK chains

TEST_F(ChainTest, ToleranceSolverReachesAReachablePointAndStopsAtTheLimitOtherwise) {
    CAnimatedNode* pNode = MakeArm(3);
    // Taking the target from a real pose of this arm proves it reachable, so a failure in the
    // first case is the solver's and not the target's.
    const std::array<float, 3> reachable = EffectorOfPose(pNode, 30.0f, 40.0f);
    struct Case {
        const char* name;
        std::array<float, 3> target;
        uint8_t maxIterations;
        float expected;
    } cases[] = {
        {"a pose the arm can take", reachable, 12, 1.0f},
        {"far past the arm's reach", {0.0f, 40.0f, 0.0f}, 12, 0.0f},
        {"too few iterations for the pose", reachable, 1, 0.0f},
    };
    for (const Case& c : cases) {
        ResetPose(pNode);
        CKIKChain* p = MakeIK(TwoLinks(pNode, c.maxIterations));
        p->m_ui8Enabled = 1, p->m_ui32Type = 2, p->m_ui32SubMode = 0, p->m_fTolerance = 0.05f;
        SetTarget(p, c.target);
        // Solve returns 1 whether or not the target was reached; success is told by m_fResult
        // alone.
        EXPECT_EQ(p->Solve(&m_Timer), 1u) << c.name;
        EXPECT_EQ(p->m_fResult, c.expected) << c.name;
        // Ties the reported result to the effector the chain stored: it must lie within the
        // squared tolerance exactly when the chain claims success.
        EXPECT_EQ(DistanceSq(p->m_afEffector, c.target.data()) <= p->m_fTolerance, c.expected == 1.0f) << c.name;
    }
}

// The target is 0.05 units from the resting effector, a squared distance of 0.0025 against a
// tolerance of 0.01, so it counts as reached from the start. Finding that out still takes an
// iteration: with a maximum of 0 the result is 0 although the effector is close enough. Neither
// run may turn a bone.
TEST_F(ChainTest, ToleranceSolverAlreadyThereRotatesNothingAndNoIterationsAnswerNo) {
    CAnimatedNode* pNode = MakeArm(3);
    const std::array<float, 3> rest = EffectorOfPose(pNode, 0.0f, 0.0f);
    for (uint8_t ui8Max : {uint8_t(5), uint8_t(0)}) {
        ResetPose(pNode);
        CKIKChain* p = MakeIK(TwoLinks(pNode, ui8Max));
        p->m_ui8Enabled = 1, p->m_ui32Type = 2, p->m_ui32SubMode = 0, p->m_fTolerance = 0.01f;
        SetTarget(p, {rest[0], rest[1] + 0.05f, rest[2]});
        p->Solve(&m_Timer);
        EXPECT_EQ(p->m_fResult, ui8Max ? 1.0f : 0.0f) << int(ui8Max) << " iterations";
        for (int b : {1, 2}) ExpectRotation(Frame(pNode, b)->m_afRotation, CQuaternion{0, 0, 0, 1}, "untouched");
    }
}

// The two reasons for not solving have different return values: a disabled chain gives 0, a paused
// timer gives its own state back. The target lies well off the straight arm, so a solver that ran
// anyway would show in the bones.
TEST_F(ChainTest, DisabledChainsAndAStoppedClockDoNothing) {
    CAnimatedNode* pNode = MakeArm(3);
    CKIKChain* p = MakeIK(TwoLinks(pNode));
    p->m_ui32Type = 2, p->m_fTolerance = 0.01f;
    SetTarget(p, {0.0f, 2.0f, 0.0f});
    EXPECT_EQ(p->Solve(&m_Timer), 0u) << "a chain is loaded disabled";
    p->m_ui8Enabled = 1;
    m_Timer.Set(0.0f, 0.1f, CKTimer::PAUSED);
    EXPECT_EQ(p->Solve(&m_Timer), uint32_t(CKTimer::PAUSED));
    for (int b : {1, 2}) ExpectRotation(Frame(pNode, b)->m_afRotation, CQuaternion{0, 0, 0, 1}, "untouched");
}

TEST_F(ChainTest, SweepSolverReachesAPoseAndAChainPastFiftyLinksOnlyTestsTheTip) {
    CAnimatedNode* pArm = MakeArm(3);
    const std::array<float, 3> reachable = EffectorOfPose(pArm, 40.0f, 60.0f);
    CKIKChain* p = MakeIK(TwoLinks(pArm));
    // Type 1 with sub-mode 1 picks a sweeping solver, which pays no heed to m_fTolerance; that is
    // why none is set here. By the step count used further down, two links get 50 - 50 mod 2 = 50
    // steps.
    p->m_ui8Enabled = 1, p->m_ui32Type = 1, p->m_ui32SubMode = 1;
    SetTarget(p, reachable);
    p->Solve(&m_Timer);
    EXPECT_EQ(p->m_fResult, 1.0f);
    // The sweeps stop on the tip's alignment (within about 11 degrees) and leave turns of under
    // 6 degrees; they do not measure a distance. Within half a unit, from more than a unit away.
    EXPECT_LT(DistanceSq(p->m_afEffector, reachable.data()), 0.25f);
    // This must stay after the checks on p, because EffectorOfPose puts the arm's bones back to
    // identity. It shows that the half unit allowed above is not met by an arm that never moved.
    EXPECT_GT(DistanceSq(EffectorOfPose(pArm, 0.0f, 0.0f).data(), reachable.data()), 1.0f) << "it had far to go";

    // 60 links: 50 - 50 mod 60 = no steps; the tip's alignment alone decides.
    CAnimatedNode* pLong = MakeArm(61);
    IKChainSpec spec;
    spec.node = Add(pLong);
    // Bones 1 to 60 become links 0 to 59, so the last link of the set is 59.
    for (uint32_t b = 1; b <= 60; ++b) spec.bones.push_back(b);
    LimitSetSpec set;
    set.limits.resize(60);
    set.lastLink = 59;
    spec.sets = {set};
    // The targets are far away compared with the arm's 60 units, so the direction from the tip is
    // what differs: along the arm for the first, about 97 degrees off it for the second.
    struct Case {
        const char* name;
        std::array<float, 3> target;
        float expected;
    } cases[] = {{"straight ahead", {500.0f, 0.0f, 0.0f}, 1.0f}, {"off to the side", {0.0f, 500.0f, 0.0f}, 0.0f}};
    for (const Case& c : cases) {
        // The cases share one arm without a reset between them, which works only because no bone
        // may turn in either.
        CKIKChain* pChain = MakeIK(spec);
        pChain->m_ui8Enabled = 1, pChain->m_ui32Type = 0, pChain->m_ui32SubMode = 1;
        SetTarget(pChain, c.target);
        pChain->Solve(&m_Timer);
        EXPECT_EQ(pChain->m_fResult, c.expected) << c.name;
        for (int b = 1; b <= 60; ++b)
            ExpectRotation(Frame(pLong, b)->m_afRotation, CQuaternion{0, 0, 0, 1}, c.name);
    }
}

// The target needs 60 degrees at both joints while each may turn only 10 about z, so the 40
// iterations are bound to run out. The final angles must show the limits held and were actually
// met, not merely that the solver gave up early.
TEST_F(ChainTest, JointLimitsClampEveryStep) {
    CAnimatedNode* pNode = MakeArm(3);
    const std::array<float, 3> target = EffectorOfPose(pNode, 60.0f, 60.0f);
    IKChainSpec spec = TwoLinks(pNode, 40);
    JointLimitSpec limit;
    limit.limited = {1, 1, 1};
    // Minimum and maximum in pairs for x, y and z. The equal pairs of zeros pin x and y, leaving z
    // free between -10 and 10.
    limit.angles = {0, 0, 0, 0, -10, 10};
    spec.sets[0].limits = {limit, limit};
    CKIKChain* p = MakeIK(spec);
    p->m_ui8Enabled = 1, p->m_ui32Type = 2, p->m_ui32SubMode = 0, p->m_fTolerance = 0.01f;
    SetTarget(p, target);
    p->Solve(&m_Timer);
    EXPECT_EQ(p->m_fResult, 0.0f) << "the limits keep the arm from the pose";
    float fLargest = 0.0f;
    for (int b : {1, 2}) {
        const CVector3 angles = EulerOf(Frame(pNode, b)->m_afRotation);
        EXPECT_NEAR(angles.x, 0.0f, 1e-3f);
        EXPECT_NEAR(angles.y, 0.0f, 1e-3f);
        EXPECT_LE(std::fabs(angles.z), 10.0f + 1e-3f);
        fLargest = std::max(fLargest, std::fabs(angles.z));
    }
    // At least one joint has to end at its limit; otherwise an arm that never bent would pass the
    // checks in the loop.
    EXPECT_NEAR(fLargest, 10.0f, 1e-3f) << "the arm bends as far as it may";
}

// The free run supplies the solved pose and the squared distance moved, and the second run gets a
// speed derived from them. The share of the turn allowed is a ratio of squares: if the squared
// move is 1.0, the speed is 0.5 / 0.1 = 5, a step covers 0.5 units, and 0.25 / 1.0 gives a blend
// of a quarter, not a half.
TEST_F(ChainTest, SpeedLimitedSweepsBlendFromTheSavedPose) {
    CAnimatedNode* pNode = MakeArm(3);
    const std::array<float, 3> rest = EffectorOfPose(pNode, 0.0f, 0.0f);
    const std::array<float, 3> target = EffectorOfPose(pNode, 25.0f, 35.0f);
    // Unlimited first: the solved pose and how far the effector moved.
    CKIKChain* pFree = MakeIK(TwoLinks(pNode));
    // At this speed a step could cover 100000 units, so the limit never takes hold.
    pFree->m_ui8Enabled = 1, pFree->m_ui32Type = 0, pFree->m_ui32SubMode = 0, pFree->m_fSpeed = 1e6f;
    SetTarget(pFree, target);
    pFree->Solve(&m_Timer);
    const float fMoved = DistanceSq(rest.data(), pFree->m_afEffector);
    // A move near zero would make the derived speed meaningless, so the test stops here.
    ASSERT_GT(fMoved, 0.1f);
    // Copied by value, because ResetPose overwrites these frames before the rotations are
    // compared.
    const CQuaternion solved1 = *reinterpret_cast<const CQuaternion*>(Frame(pNode, 1)->m_afRotation);
    const CQuaternion solved2 = *reinterpret_cast<const CQuaternion*>(Frame(pNode, 2)->m_afRotation);
    ExpectRotation(pFree->m_ppLinks[1]->m_afSaved, solved2, "the solved pose is kept");

    // Allowed a quarter of the squared move: a quarter of the way from the saved pose.
    ResetPose(pNode);
    // A new chain is needed, since pFree has already saved the solved pose and would blend from
    // that. The saved rotations of a freshly loaded chain are identity, the starting point of the
    // expected Slerp below.
    CKIKChain* p = MakeIK(TwoLinks(pNode));
    p->m_ui8Enabled = 1, p->m_ui32Type = 0, p->m_ui32SubMode = 0;
    p->m_fSpeed = std::sqrt(fMoved / 4.0f) / 0.1f;
    SetTarget(p, target);
    p->Solve(&m_Timer);
    const CQuaternion identity{0, 0, 0, 1};
    CQuaternion quarter1, quarter2;
    quarter1.Slerp(&identity, &solved1, 0.25f);
    quarter2.Slerp(&identity, &solved2, 0.25f);
    ExpectRotation(Frame(pNode, 1)->m_afRotation, quarter1, "bone 1 a quarter of the way", 1e-3f);
    ExpectRotation(Frame(pNode, 2)->m_afRotation, quarter2, "bone 2 a quarter of the way", 1e-3f);
    // What is saved is the blended rotation, not the solved one, so the next frame carries on from
    // where this one stopped.
    ExpectRotation(p->m_ppLinks[0]->m_afSaved, quarter1, "carried to the next frame", 1e-3f);
}

// Expected angles follow from the offset: (1, 0, 1) lies 45 degrees to the side, which a yaw limit
// of 20 cuts to 20 and a speed of 1 over the 0.1 second step cuts to 10. A speed of 100 is high
// enough not to matter. Upward pitch is negative here, the opposite of the animated chain's target
// angles.
TEST_F(ChainTest, AimTurnsTheFirstLinkByPitchAndYawWithinLimitsAndSpeed) {
    struct Case {
        const char* name;
        std::array<float, 3> offset;  // from the bone
        float yMax;                   // yaw limit
        float speed;
        CVector3 angles;
    } cases[] = {
        {"yaw to the side", {1, 0, 1}, 90, 100, {0, 45, 0}},
        {"pitch up", {0, 1, 1}, 90, 100, {-45, 0, 0}},
        {"pitch down", {0, -1, 1}, 90, 100, {45, 0, 0}},
        {"yaw the other way", {-1, 0, 1}, 90, 100, {0, -45, 0}},
        {"yaw limited", {1, 0, 1}, 20, 100, {0, 20, 0}},
        {"speed limited", {1, 0, 1}, 90, 1, {0, 10, 0}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh arm and chain, so neither pose nor saved rotation carries over
        // into the speed-limited case.
        CAnimatedNode* pNode = MakeArm(3);
        IKChainSpec spec = TwoLinks(pNode);
        JointLimitSpec limit;
        // Pitch about x and yaw about y are limited; z is not, so its zero pair has no effect.
        limit.limited = {1, 1, 0};
        limit.angles = {-90, 90, -c.yMax, c.yMax, 0, 0};
        spec.sets[0].limits = {limit, limit};
        CKIKChain* p = MakeIK(spec);
        p->m_ui8Enabled = 1, p->m_ui32Type = 4, p->m_ui32SubMode = 0, p->m_fSpeed = c.speed;
        // Bone 1 sits at (1, 0, 0) facing +z.
        SetTarget(p, {1.0f + c.offset[0], c.offset[1], c.offset[2]});
        p->Solve(&m_Timer);
        const CQuaternion expected = FromEuler(c.angles.x, c.angles.y, c.angles.z);
        ExpectRotation(Frame(pNode, 1)->m_afRotation, expected, c.name, 1e-3f);
        ExpectRotation(p->m_ppLinks[0]->m_afSaved, expected, c.name, 1e-3f);
        ExpectRotation(Frame(pNode, 2)->m_afRotation, CQuaternion{0, 0, 0, 1}, "only the first link turns");
    }
}

// ---------------------------------------------------------------- animated chains

class AnimatedChainTest : public ChainTest {
protected:
    // One link over bone 1, keys at -60, 0, 60 both ways; the grid's pose at (pitch, yaw)
    // is that rotation.
    CKAnimatedChain* MakeLooker(CAnimatedNode* a_pNode) {
        AnimatedChainSpec spec;
        spec.node = Add(a_pNode);
        spec.bones = {1};
        spec.yawKeys = {-60, 0, 60};
        spec.pitchKeys = {-60, 0, 60};
        CKAnimatedChain* p = Make<CKAnimatedChain>();
        EXPECT_TRUE(Load(p, testdata::AnimatedChainRecord(spec))) << LastRecordError();
        // Rows run over pitch and columns over yaw. Swapping the indices would still build a valid
        // 3 by 3 grid, but with the two angles exchanged.
        for (int i = 0; i < 3; ++i) {
            m_aRows[i] = m_aaGrid[i];
            for (int j = 0; j < 3; ++j) m_aaGrid[i][j] = FromEuler(spec.pitchKeys[i], spec.yawKeys[j], 0.0f);
        }
        m_pppGrid = m_aRows;
        // The chain gets the address of a fixture member, not a copy, so the grid must stay in
        // place for as long as the chain is solved. A later MakeLooker rewrites the same grid with
        // the same poses.
        p->m_pppPoseGrid = &m_pppGrid;
        // With the angles given, Solve takes m_fTargetYaw and m_fTargetPitch as set by the test
        // instead of working them out from a target point.
        p->m_ui16Flags = CKAnimatedChain::kFlagLookAt | CKAnimatedChain::kFlagAnglesGiven;
        return p;
    }
    CQuaternion m_aaGrid[3][3];
    CQuaternion* m_aRows[3];
    CQuaternion** m_pppGrid = nullptr;
};

// A target between keys is interpolated: yaw 30 lies halfway from key 0 to key 60. One past the
// keys is held at the edge, so 70 gives the pose for 60, and the chain then reports itself outside
// and not arrived, even though it has gone as far as it can. Without smoothing, one Solve is
// enough to get there.
TEST_F(AnimatedChainTest, GridPosesAreClampedToTheKeys) {
    struct Case {
        const char* name;
        float yaw, pitch;
        CVector3 pose;
        bool outside;
    } cases[] = {
        {"between keys", 30, 0, {0, 30, 0}, false},
        {"on a key", -60, 60, {60, -60, 0}, false},
        {"10 degrees past the last yaw key", 70, 0, {0, 60, 0}, true},
        {"below the first pitch key", 0, -80, {-60, 0, 0}, true},
    };
    for (const Case& c : cases) {
        CAnimatedNode* pNode = MakeArm(3);
        CKAnimatedChain* p = MakeLooker(pNode);
        p->m_fTargetYaw = c.yaw, p->m_fTargetPitch = c.pitch;
        EXPECT_EQ(p->Solve(&m_Timer), 1u) << c.name;
        ExpectRotation(Frame(pNode, 1)->m_afRotation, FromEuler(c.pose.x, c.pose.y, c.pose.z), c.name, 1e-3f);
        EXPECT_EQ((p->m_ui16Flags & CKAnimatedChain::kFlagOutside) != 0, c.outside) << c.name;
        EXPECT_EQ((p->m_ui16Flags & CKAnimatedChain::kFlagArrived) != 0, !c.outside) << c.name;
        EXPECT_EQ(Frame(pNode, 2)->m_afRotation[3], 1.0f) << "bones off the chain stay";
    }
}

// The signs are the reverse of the aiming IK solver's: from bone 1 at (1, 0, 0) the point (2, 0,
// 1) is offset by (1, 0, 1) and gives yaw -45 here, +45 there. A direction is used without
// subtracting the bone's position; read as a point, (0, 1, 1) would be offset by (-1, 1, 1) and
// get a yaw as well.
TEST_F(AnimatedChainTest, TargetAnglesAreSeenFromTheReferenceBone) {
    struct Case {
        const char* name;
        std::array<float, 3> point;
        uint16_t flags;
        float yaw, pitch;
    } cases[] = {
        {"a point ahead and to the side", {2, 0, 1}, 0, -45, 0},
        {"a point ahead and above", {1, 1, 1}, 0, 0, 45},
        {"a point ahead and below", {1, -1, 1}, 0, 0, -45},
        {"a direction, not a point", {0, 1, 1}, CKAnimatedChain::kFlagDirection, 0, 45},
        {"straight ahead", {1, 0, 5}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CAnimatedNode* pNode = MakeArm(3);
        CKAnimatedChain* p = MakeLooker(pNode);
        // Bone 1 at (1, 0, 0) aims; the root bone's frame is the reference.
        p->m_ui16Flags = uint16_t(CKAnimatedChain::kFlagLookAt | c.flags);
        std::memcpy(p->m_afTargetPoint, c.point.data(), sizeof(p->m_afTargetPoint));
        p->Solve(&m_Timer);
        // The flags no longer include kFlagAnglesGiven, so Solve has written both angles itself
        // from the target point.
        EXPECT_NEAR(p->m_fTargetYaw, c.yaw, 1e-2f) << c.name;
        EXPECT_NEAR(p->m_fTargetPitch, c.pitch, 1e-2f) << c.name;
        ExpectRotation(Frame(pNode, 1)->m_afRotation, FromEuler(c.pitch, c.yaw, 0.0f), c.name, 1e-3f);
    }
}

// At 2 radians per second a step covers 0.2 radians. The turn of 0.5 therefore stands at 0.2, then
// 0.4, then arrives on the third Solve, whose last step is cut short.
TEST_F(AnimatedChainTest, SmoothTurnsMoveAtTheLimitedRate) {
    CAnimatedNode* pNode = MakeArm(3);
    CKAnimatedChain* p = MakeLooker(pNode);
    p->m_ui16Flags |= CKAnimatedChain::kFlagSmooth;
    // Half a radian of yaw at 2 radians per second: a tenth of a second covers 0.4 of it.
    const float fYaw = 0.5f / kRadiansPerDegree;
    p->m_fTargetYaw = fYaw;
    p->Solve(&m_Timer);
    EXPECT_NEAR(p->m_fCurrentYaw, 0.4f * fYaw, 1e-3f);
    EXPECT_FALSE(p->m_ui16Flags & CKAnimatedChain::kFlagArrived);
    CQuaternion target = FromEuler(0, fYaw, 0), partial;
    const CQuaternion identity{0, 0, 0, 1};
    partial.Slerp(&identity, &target, 0.4f);
    ExpectRotation(Frame(pNode, 1)->m_afRotation, partial, "0.4 of the way", 1e-3f);
    p->Solve(&m_Timer);
    EXPECT_FALSE(p->m_ui16Flags & CKAnimatedChain::kFlagArrived) << "0.1 radians still to go";
    p->Solve(&m_Timer);
    EXPECT_TRUE(p->m_ui16Flags & CKAnimatedChain::kFlagArrived);
    // Compared exactly: on arrival the current yaw is set to the target and must not overshoot or
    // stop a rounding error short.
    EXPECT_EQ(p->m_fCurrentYaw, fYaw);
    ExpectRotation(Frame(pNode, 1)->m_afRotation, target, "arrived", 1e-3f);

    // Returning to the animation at the same rate, then dropping the return bit.
    p->m_ui16Flags = CKAnimatedChain::kFlagReturn;
    // The plain assignment above also drops the look-at, smooth and angles-given bits, leaving
    // only the return. Going back covers the same 0.5 radians, with 0.3, 0.1 and then 0 left,
    // which is why three frames are expected.
    p->m_fTargetYaw = 0.0f;
    int iFrames = 0;
    // The cap of 10 frames keeps the test from hanging if the return bit is never dropped.
    while ((p->m_ui16Flags & CKAnimatedChain::kFlagReturn) && iFrames < 10) {
        // Solve writes its blend into this same frame, so the animation's pose has to be put back
        // before each step, as a playing animation would do.
        std::memcpy(Frame(pNode, 1)->m_afRotation, &identity, sizeof(identity));  // the animation's pose
        p->Solve(&m_Timer);
        ++iFrames;
    }
    EXPECT_EQ(iFrames, 3);
    ExpectRotation(Frame(pNode, 1)->m_afRotation, identity, "back on the animation", 1e-3f);
}

// ---------------------------------------------------------------- records

TEST_F(ChainTest, BadRecordsAreRefusedWholly) {
    // The arm has bones 0 to 2, so bone 3 is the first one out of range, and with two links so is
    // link 2. Each case copies a good spec and breaks one thing, so the refusal can only come from
    // that.
    CAnimatedNode* pNode = MakeArm(3);
    const IKChainSpec good = TwoLinks(pNode);
    struct IKCase {
        const char* name;
        IKChainSpec spec;
    };
    std::vector<IKCase> cases;
    cases.push_back({"a link past the skeleton", good});
    cases.back().spec.bones = {1, 9};
    cases.push_back({"a root past the skeleton", good});
    cases.back().spec.rootBone = 3;
    cases.push_back({"a set's last link past the links", good});
    cases.back().spec.sets[0].lastLink = 2;
    cases.push_back({"a set whose last link precedes its first", good});
    cases.back().spec.sets[0].firstLink = 1, cases.back().spec.sets[0].lastLink = 0;
    cases.push_back({"more sets than the record holds", good});
    // Only the count written in the record changes; the data for a single set follows it, so
    // reading 40 sets would run off the end.
    cases.back().spec.setCount = 40;
    cases.push_back({"no links", good});
    cases.back().spec.linkCount = 0;
    for (const IKCase& c : cases) {
        CKIKChain* p = Make<CKIKChain>();
        // Clears the report of the case before, which would otherwise satisfy the check on this
        // one.
        ClearLastRecordError();
        EXPECT_FALSE(Load(p, testdata::IKChainRecord(c.spec))) << c.name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.name;
        // A refusal has to leave the chain empty, node included, even when the bad value comes
        // after parts that had already been read.
        EXPECT_EQ(p->m_ppLinks, nullptr) << c.name;
        EXPECT_EQ(p->m_ppLimitSets, nullptr) << c.name;
        EXPECT_EQ(p->m_pNode, nullptr) << c.name;
    }

    AnimatedChainSpec animated;
    animated.node = Add(pNode);
    animated.bones = {1, 2};
    animated.yawKeys = {-30, 30};
    animated.pitchKeys = {-30, 30};
    struct AnimatedCase {
        const char* name;
        AnimatedChainSpec spec;
    };
    std::vector<AnimatedCase> animatedCases;
    animatedCases.push_back({"yaw and pitch keys past the record", animated});
    // The key count is shared by yaw and pitch, while only two of each are written.
    animatedCases.back().spec.keyCount = 30;
    animatedCases.push_back({"link bones past the record", animated});
    animatedCases.back().spec.linkCount = 200;
    animatedCases.push_back({"a link past the skeleton", animated});
    animatedCases.back().spec.bones = {1, 3};
    animatedCases.push_back({"a single key", animated});
    // One key leaves no interval to interpolate over, so two is the least a record may have.
    animatedCases.back().spec.keyCount = 1;
    for (const AnimatedCase& c : animatedCases) {
        CKAnimatedChain* p = Make<CKAnimatedChain>();
        ClearLastRecordError();
        EXPECT_FALSE(Load(p, testdata::AnimatedChainRecord(c.spec))) << c.name;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.name;
        EXPECT_EQ(p->m_pui32LinkBones, nullptr) << c.name;
        EXPECT_EQ(p->m_pfYawKeys, nullptr) << c.name;
        EXPECT_EQ(p->m_pTargetPose, nullptr) << c.name;
    }
}

TEST_F(ChainTest, RecordsLoadAsWrittenAndClearForgetsTheArrays) {
    CAnimatedNode* pNode = MakeArm(3);
    IKChainSpec spec = TwoLinks(pNode, 7);
    // The second set starts as a copy of the first and is then changed, so reading one set's
    // values into the other would show.
    spec.sets.push_back(spec.sets[0]);
    spec.sets[1].firstLink = 1;
    spec.sets[1].effectorOffset = 0.5f;
    spec.sets[1].limits[1].limited = {1, 0, 1};
    spec.sets[1].limits[1].angles = {-1, 1, -2, 2, -3, 3};
    CKIKChain* p = MakeIK(spec);
    EXPECT_EQ(p->m_pNode, pNode);
    EXPECT_EQ(p->m_ui8LinkCount, 2);
    EXPECT_EQ(p->m_ui8LimitSetCount, 2);
    EXPECT_EQ(p->m_ui8MaxIterations, 7);
    EXPECT_EQ(p->GetLinkBone(1), 2u);
    // A link's parent matrix is that of the bone before it in the chain: the root bone for link 0,
    // and link 0's own bone for link 1. These are pointers into the hierarchy's array, so the
    // hierarchy must outlive any solving.
    EXPECT_EQ(p->m_ppLinks[0]->m_pParentMatrix, &pNode->m_pHierarchy->m_pMatrices[0]);
    EXPECT_EQ(p->m_ppLinks[1]->m_pParentMatrix, &pNode->m_pHierarchy->m_pMatrices[1]);
    const CKIKJointLimit* pLimit = p->m_ppLimitSets[1]->m_ppJointLimits[1];
    EXPECT_EQ(pLimit->m_aui8Limited[1], 0);
    // The fifth of the six angles, the minimum for z.
    EXPECT_EQ(pLimit->m_fZMin, -3.0f);
    EXPECT_EQ(p->m_ppLimitSets[1]->m_fEffectorOffset, 0.5f);
    EXPECT_EQ(p->m_ppLimitSets[1]->m_ui8FirstLink, 1);
    p->Clear();
    // Clear puts the limit set count back to 1, not 0; the link count does go to 0, and Solve then
    // has nothing to do and returns 0.
    EXPECT_EQ(p->m_ui8LimitSetCount, 1);
    EXPECT_EQ(p->m_ui8LinkCount, 0);
    EXPECT_EQ(p->m_ppLinks, nullptr);
    EXPECT_EQ(p->m_pNode, nullptr);
    EXPECT_EQ(p->Solve(&m_Timer), 0u) << "nothing left to bend";

    AnimatedChainSpec animated;
    animated.node = Add(pNode);
    // Deliberately out of order, to show that the links keep the record's order and are not sorted
    // by bone.
    animated.bones = {2, 1};
    animated.yawKeys = {-30, 0, 30};
    animated.pitchKeys = {-10, 0, 10};
    CKAnimatedChain* pChain = Make<CKAnimatedChain>();
    ASSERT_TRUE(Load(pChain, testdata::AnimatedChainRecord(animated)));
    EXPECT_EQ(pChain->GetLinkBone(0), 2u);
    EXPECT_EQ(pChain->m_ui8KeyCount, 3);
    EXPECT_EQ(pChain->m_pfPitchKeys[2], 10.0f);
    EXPECT_EQ(pChain->m_ui8AimBone, CKAnimatedChain::kFirstLinkBone);
    EXPECT_EQ(pChain->m_fCurrentRate, 2.0f);
    // Unlike a disabled IK chain, which returns 0, an animated chain with no flags set returns 1.
    EXPECT_EQ(pChain->Solve(&m_Timer), 1u) << "no flags: nothing to do";
}

// Nothing is added to the resolver, so the chains load without a node, and bones such as 5 to 7
// have no skeleton to be checked against.
TEST_F(ChainTest, SaveWritesTheRecordItRead) {
    IKChainSpec spec;
    spec.rootBone = 4;
    spec.bones = {5, 6, 7};
    LimitSetSpec set;
    set.limits.resize(3);
    set.limits[2] = {{1, 0, 1}, {-1, 1, -2, 2, -3, 3}};
    set.firstLink = 1, set.lastLink = 2, set.effectorOffset = 0.25f, set.offset = {1, 2, 3};
    spec.sets = {set, set};
    spec.maxIterations = 9;
    const std::vector<uint8_t> ikRecord = RecordBytes(testdata::IKChainRecord(spec));
    CKIKChain* pIK = Make<CKIKChain>();
    ASSERT_TRUE(Load(pIK, testdata::IKChainRecord(spec)));
    // The reference words are blanked on both sides, since only the other bytes are expected to
    // match. Whole vectors are compared, so a saved record of the wrong length fails too.
    EXPECT_EQ(WithoutReferences(SavedRecord(pIK), {0, 4}), WithoutReferences(ikRecord, {0, 4}));

    AnimatedChainSpec animated;
    animated.bones = {3, 1};
    animated.yawKeys = {-45, 0, 45, 90};
    animated.pitchKeys = {-20, -10, 0, 10};
    const std::vector<uint8_t> chainRecord = RecordBytes(testdata::AnimatedChainRecord(animated));
    CKAnimatedChain* pChain = Make<CKAnimatedChain>();
    ASSERT_TRUE(Load(pChain, testdata::AnimatedChainRecord(animated)));
    // The second reference sits at offset 5 in this record, not at 4 as in the IK chain's.
    EXPECT_EQ(WithoutReferences(SavedRecord(pChain), {0, 5}), WithoutReferences(chainRecord, {0, 5}));
}

}  // namespace
}  // namespace chaintest
