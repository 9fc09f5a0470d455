// The radial gauge: the pie its node lays out for the data's value, its colour, fades,
// pulses, size and facing; the data's messages and methods; the display hook of the
// gameplay layer driving it; and the records of both classes with their refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OverlayFixture.h"
#include "core/objects/CKMessageRecord.h"
#include "core/objects/CKQueryBinding.h"
#include "gameplay/beacons/CKMarkerBeacon.h"
#include "gameplay/level/CKHkCounterWithDisplay.h"
#include "platform/kit/scene/KitScene.h"
#include "scripting/counters/CKIntegerCounter.h"

namespace overlaytest {
namespace {

constexpr float kTwoPi = 6.2831853f;

// Fixture for the gauge tests. A test calls Load first, then Spawn to take a node, and runs Frame
// before it looks at the pie, scale or alpha, since those are brought up to date by the node's
// update and not by the setters.
class CounterTest : public OverlayFixture {
protected:
    // Call it inside ASSERT_NO_FATAL_FAILURE: a failed ASSERT leaves Load but not the test, which
    // would then go on with a null m_pData. The vertex count includes the centre, so the default
    // 26 gives 25 rim vertices.
    void Load(const CounterFxDataSpec& a_Gauge, uint32_t a_ui32PieVertices = 26) {
        OverlayLevelSpec spec;
        spec.gauge = a_Gauge;
        spec.pieVertices = a_ui32PieVertices;
        ASSERT_NO_FATAL_FAILURE(Import(spec));
        m_pData = Object<CKCounterFxData>(0);
        ASSERT_NE(m_pData, nullptr);
    }
    // Index 0 is the first node a Spawn takes in a freshly loaded level; a second play while that
    // one is still reserved gets index 1.
    CKCounterNodeFx* NodeFx(uint32_t a_ui32Index) const { return Object<CKCounterNodeFx>(a_ui32Index); }
    CNode* Gauge(uint32_t a_ui32Index = 0) const { return Node(NODE_GAUGE_0 + a_ui32Index); }
    // The pie must be the first renderable of the gauge's scene node. Further geometries hang
    // behind it through m_pNextGeometry.
    CGeometry* Pie(uint32_t a_ui32Index = 0) const { return Gauge(a_ui32Index)->m_pFirstRenderable; }
    KitGeometry* PieMesh(uint32_t a_ui32Index = 0) const { return Pie(a_ui32Index)->GetRwGeometry(); }
    // Rim vertex i's angle from +y toward +x.
    float RimAngle(int32_t a_i32Vertex) const {
        // Positions are packed as three floats for each vertex, and vertex 0 is the centre, so rim
        // vertices start at 1.
        const float* pf = PieMesh()->m_pMorphTargets[0].m_pPositions + 3 * a_i32Vertex;
        // The arguments are x then y, the reverse of the usual order, which puts angle 0 at the
        // top: (0, 1) gives 0 and (1, 0) gives pi/2. Results lie between -pi and pi, so compare
        // them through SameAngle.
        return std::atan2(pf[0], pf[1]);
    }
    // Whether two angles name the same direction (0 and 2 pi do).
    static testing::AssertionResult SameAngle(float a_fActual, float a_fExpected) {
        // The remainder goes to the nearest whole turn and may be negative. A rim vertex at three
        // quarters of a turn is read back as -1.5708; against the expected 4.7124 the difference
        // is -6.2832, which leaves about 0.
        const float fApart = std::remainder(a_fActual - a_fExpected, kTwoPi);
        if (std::fabs(fApart) <= 2e-4f) return testing::AssertionSuccess();
        return testing::AssertionFailure() << a_fActual << " is not " << a_fExpected << " turned by whole turns";
    }
    // The rows carry the gauge's scale, so with a base scale of 0.5 each axis has length 0.5 and
    // not 1.
    CVector3 GaugeAxis(int a_iRow) const {
        const CMatrix* pMatrix = Gauge()->GetModellingMatrix();
        return a_iRow == 0 ? pMatrix->m_Right : a_iRow == 1 ? pMatrix->m_Up : pMatrix->m_At;
    }
    // A maximum of 4 makes fractions easy to read: value 1 is a quarter. Tests change single
    // fields of this spec before they load it.
    static CounterFxDataSpec Plain() {
        CounterFxDataSpec spec;
        spec.position = {1.0f, 0.0f, 2.0f};
        spec.heightOffset = 3.0f;
        spec.maximum = 4.0f;
        // Zero fade times make the gauge opaque on its first update, so colours and alpha can be
        // checked without waiting.
        spec.fadeIn = spec.fadeAway = 0.0f;
        spec.baseScale = 0.5f;
        return spec;
    }

    CKCounterFxData* m_pData = nullptr;
};

// ---------------------------------------------------------------- the pie

TEST_F(CounterTest, ThePieFillsFromItsTopClockwiseBackToItByTheFraction) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    m_pData->Spawn();
    ASSERT_TRUE(m_pData->HasNode());
    const int32_t n = PieMesh()->m_i32Vertices;
    ASSERT_EQ(n, 26);
    // The start angle is 2 pi * (1 - value / 4). Value 2 starts at pi, the bottom; 9 is held to 4
    // and starts at 0, a full circle; -1 is held to 0, where start and end meet and the whole rim
    // collapses onto the top.
    struct Case {
        float value;
        float from;  // the first rim vertex's angle; the last is always at 2 pi
    } const cases[] = {{0.0f, kTwoPi}, {2.0f, kTwoPi / 2.0f}, {4.0f, 0.0f}, {9.0f, 0.0f}, {-1.0f, kTwoPi}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        m_pData->SetValue(c.value);
        // SetValue stores the number; the vertices are laid out again during the frame.
        Frame(0.1f);
        const float* pCentre = PieMesh()->m_pMorphTargets[0].m_pPositions;
        EXPECT_EQ(pCentre[0], 0.0f);
        EXPECT_EQ(pCentre[1], 0.0f);
        EXPECT_EQ(PieMesh()->m_apTexCoords[0][0], 0.5f);
        EXPECT_EQ(PieMesh()->m_apTexCoords[0][1], 0.5f);
        // The n - 1 rim vertices have n - 2 gaps between them. With 26 vertices and value 2 the
        // step is pi / 24, about 0.131.
        const float fStep = (kTwoPi - c.from) / float(n - 2);
        for (int32_t i = 1; i < n; ++i) {
            EXPECT_TRUE(SameAngle(RimAngle(i), c.from + float(i - 1) * fStep)) << "rim vertex " << i;
            const float* pf = PieMesh()->m_pMorphTargets[0].m_pPositions + 3 * i;
            EXPECT_NEAR(pf[0] * pf[0] + pf[1] * pf[1], 1.0f, 1e-4f) << "on the unit circle";
            const float* pUv = PieMesh()->m_apTexCoords[0] + 2 * i;
            // The unit circle is mapped onto the whole texture, with v running downwards: the top
            // vertex (0, 1) gets (0.5, 0) and the centre gets (0.5, 0.5).
            EXPECT_NEAR(pUv[0], (pf[0] + 1.0f) * 0.5f, 1e-5f);
            EXPECT_NEAR(pUv[1], 0.5f - pf[1] * 0.5f, 1e-5f);
        }
    }
    // Half full: every rim vertex on the left half, from the bottom up to the top.
    m_pData->SetValue(2.0f);
    // Between pi and 2 pi the sine is not positive, so x must not be either. The small allowance
    // is for the bottom and top vertices, whose x is 0 except for rounding.
    Frame(0.1f);
    for (int32_t i = 1; i < n; ++i) EXPECT_LE(PieMesh()->m_pMorphTargets[0].m_pPositions[3 * i], 1e-4f) << i;
}

TEST_F(CounterTest, ThePieTakesTheColourCurveAtItsFraction) {
    CounterFxDataSpec spec = Plain();
    // Colours are interpolated linearly between keys. Value 1 is fraction 0.25, halfway between
    // the first two keys, so green is halfway from 0 to 200.
    spec.colourKeys = {{0.0f, {200, 0, 0, 255}}, {0.5f, {200, 200, 0, 255}}, {1.0f, {0, 200, 0, 128}}};
    ASSERT_NO_FATAL_FAILURE(Load(spec));
    m_pData->Spawn();
    struct Case {
        float value;
        CColor colour;
        bool translucent;
    } const cases[] = {{0.0f, {200, 0, 0, 255}, false}, {1.0f, {200, 100, 0, 255}, false},
                       {2.0f, {200, 200, 0, 255}, false}, {4.0f, {0, 200, 0, 128}, true}};
    for (const Case& c : cases) {
        m_pData->SetValue(c.value);
        Frame(0.1f);
        const CColor colour = Pie()->m_Colour;
        EXPECT_EQ(std::vector<int>({colour.r, colour.g, colour.b, colour.a}),
                  std::vector<int>({c.colour.r, c.colour.g, c.colour.b, c.colour.a}))
            << c.value;
        // The translucent flag has to follow the alpha in both directions: clear at 255, set at
        // 128. A stale flag would draw the pie in the wrong pass.
        EXPECT_EQ((Pie()->m_ui32Flags & CRendable::kTranslucent) != 0, c.translucent) << c.value;
    }
}

// ---------------------------------------------------------------- place, size, fades

TEST_F(CounterTest, ItHangsAtItsPositionOrOverItsNodeFacingTheCamera) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    m_pData->Spawn();
    EXPECT_EQ(Gauge()->m_pParent, static_cast<CSGBranch*>(Object<CSGRootNode>(0))) << "in the first sector's scene";
    EXPECT_EQ(Node(NODE_PART_A)->m_pParent, static_cast<CSGBranch*>(Gauge()));
    EXPECT_EQ(Node(NODE_PART_B)->m_pParent, static_cast<CSGBranch*>(Gauge()));
    EXPECT_FALSE(Node(NODE_PART_A)->IsFrozen());
    Frame(0.1f);
    EXPECT_FALSE(Gauge()->IsFrozen());
    // This pointer is read again after later frames, so it has to refer to the node's live matrix
    // and not to a copy.
    const CMatrix* pMatrix = Gauge()->GetModellingMatrix();
    EXPECT_EQ(pMatrix->m_Pos.x, 1.0f);
    EXPECT_EQ(pMatrix->m_Pos.y, 3.0f) << "the height offset above the position";
    EXPECT_EQ(pMatrix->m_Pos.z, 2.0f);
    // Seen along +z: its at axis points back at the camera, its up is the world's.
    EXPECT_NEAR(GaugeAxis(2).z, -0.5f, 1e-5f);
    // The facing at work, before scaling by 0.5: at is (0, 0, -1), up is (0, 1, 0), and up cross
    // at gives a right axis of (-1, 0, 0).
    EXPECT_NEAR(GaugeAxis(1).y, 0.5f, 1e-5f);
    EXPECT_NEAR(GaugeAxis(0).x, -0.5f, 1e-5f) << "its right is the screen's right";
    m_Camera.m_Direction = CVector3{1.0f, 0.0f, 0.0f};
    Frame(0.1f);
    EXPECT_NEAR(GaugeAxis(2).x, -0.5f, 1e-5f);
    // Straight down the facing cannot be built: the last one stays.
    m_Camera.m_Direction = CVector3{0.0f, -1.0f, 0.0f};
    // The view direction is now parallel to the world's up, so their cross product is zero and
    // there is no right axis to build from.
    Frame(0.1f);
    EXPECT_NEAR(GaugeAxis(2).x, -0.5f, 1e-5f);

    // Over a followed node, whose place it takes each frame.
    m_pData->SetFollow(Node(NODE_PART_A));
    EXPECT_TRUE(m_pData->m_ui8GaugeFlags & CKCounterFxData::kFollowNode);
    // Passing null here clears the flag as well, so the flag found set at the end of this test
    // must come from PlaceOnNode.
    m_pData->SetFollow(nullptr);
    EXPECT_FALSE(m_pData->m_ui8GaugeFlags & CKCounterFxData::kFollowNode);
    m_pData->PlaceOnNode(Node(NODE_QUAD));
    Frame(0.1f);
    EXPECT_EQ(pMatrix->m_Pos.x, kQuadNodeAt[0]);
    EXPECT_EQ(pMatrix->m_Pos.y, kQuadNodeAt[1] + 3.0f);
    // Following without a node leaves it where it was.
    m_pData->m_pFollowNode = nullptr;
    // The pointer was cleared directly because SetFollow(nullptr) would drop the flag too. With
    // the flag set and no node, the gauge must neither crash nor jump back to the data's own
    // position.
    Frame(0.1f);
    EXPECT_EQ(pMatrix->m_Pos.x, kQuadNodeAt[0]);
    m_pData->PlaceOnNode(nullptr);
    EXPECT_TRUE(m_pData->m_ui8GaugeFlags & CKCounterFxData::kFollowNode) << "null leaves it as it was";
}

TEST_F(CounterTest, AConstantScreenSizeScalesWithTheClampedDepth) {
    CounterFxDataSpec spec = Plain();
    spec.flags = CKCounterFxData::kConstantScreenSize;
    spec.position = {0.0f, 0.0f, 10.0f};
    spec.heightOffset = 0.0f;
    spec.depthMin = 4.0f;
    spec.depthMax = 30.0f;
    ASSERT_NO_FATAL_FAILURE(Load(spec));
    m_pData->Spawn();
    // No display: 70 degrees and 4:3.
    const float fFactor = std::tan(70.0f * 0.01745329f / 2.0f) * 0.5f * (4.0f / 3.0f) * 0.5f;
    // Depth is the distance along the view from the camera to the gauge at z 10, held between 4
    // and 30. Camera z -10 gives 20; 8 gives 2, raised to 4; -100 gives 110, cut to 30.
    struct Case {
        float cameraZ, depth;
    } const cases[] = {{-10.0f, 20.0f}, {8.0f, 4.0f}, {-100.0f, 30.0f}};
    for (const Case& c : cases) {
        m_Camera.m_Position = CVector3{0.0f, 0.0f, c.cameraZ};
        Frame(0.1f);
        // The factor is about 0.2334, its last 0.5 being the base scale. At depth 20 the scale is
        // therefore about 4.668.
        EXPECT_NEAR(NodeFx(0)->GetScale(), fFactor * c.depth, 1e-4f) << c.cameraZ;
    }
}

TEST_F(CounterTest, ItFadesInAndOutOverTheDatasTimesAndFadingOutGivesTheNodeBack) {
    CounterFxDataSpec spec = Plain();
    spec.fadeIn = 0.5f;
    spec.fadeAway = 0.25f;
    ASSERT_NO_FATAL_FAILURE(Load(spec));
    m_pData->Spawn();
    CKCounterNodeFx* pNode = NodeFx(0);
    EXPECT_EQ(pNode->GetState(), CKCounterNodeFx::STATE_FADE_IN);
    // Alpha is 255 * elapsed / 0.5, cut to a whole number: 0.125 s gives 63.75, kept as 63. The
    // first update counts as time zero, so a fade of four steps takes five frames.
    const uint8_t aui8In[] = {0, 63, 127, 191, 255};
    for (uint8_t ui8Alpha : aui8In) {
        Frame(0.125f);
        EXPECT_EQ(pNode->GetAlpha(), ui8Alpha) << "fading in";
        EXPECT_EQ(Pie(0)->m_Colour.a, pNode->GetAlpha());
        EXPECT_EQ(Pie(0)->m_pNextGeometry->m_Colour.a, pNode->GetAlpha()) << "every geometry of the gauge";
    }
    EXPECT_EQ(pNode->GetState(), CKCounterNodeFx::STATE_SHOWN);
    // Releasing splits the two sides: the data drops its handle at once, while the node keeps its
    // owner until the fade ends. Without that reservation another data could take the node while
    // it is still on screen.
    m_pData->ReleaseNode();
    EXPECT_FALSE(m_pData->HasNode()) << "forgotten at once";
    EXPECT_TRUE(pNode->IsOwnedBy(m_pData)) << "still reserved while it fades";
    EXPECT_EQ(pNode->GetState(), CKCounterNodeFx::STATE_FADE_OUT);
    EXPECT_TRUE(Node(NODE_PART_A)->IsFrozen()) << "the first part goes at once";
    Frame(0.125f);
    // The fade out also starts its clock on its first update, so this frame still shows full
    // alpha. At 0.125 of 0.25 s it is 127, and the next frame ends it.
    EXPECT_EQ(pNode->GetAlpha(), 255);
    Frame(0.125f);
    EXPECT_EQ(pNode->GetAlpha(), 127);
    EXPECT_FALSE(pNode->IsIdle());
    Frame(0.125f);
    EXPECT_TRUE(pNode->IsFree()) << "ended and given back";
    EXPECT_TRUE(Gauge()->IsFrozen());
    EXPECT_EQ(Gauge()->m_pParent, nullptr) << "out of the scene";
    EXPECT_TRUE(Node(NODE_PART_B)->IsFrozen());
}

TEST_F(CounterTest, WithoutFadeTimesItIsOpaqueAtOnceAndEndsOnTheFirstUpdateAfterItsRelease) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    m_pData->Spawn();
    Frame(0.1f);
    EXPECT_EQ(NodeFx(0)->GetAlpha(), 255);
    m_pData->ReleaseNode();
    // Even with no fade time the release itself does not end the node; the next update does, and
    // that is where it is given back.
    EXPECT_FALSE(NodeFx(0)->IsIdle());
    Frame(0.1f);
    EXPECT_TRUE(NodeFx(0)->IsFree());
}

TEST_F(CounterTest, APulseFollowsTheCurveOverItsDurationAndIsClampedToTen) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));  // pulse keys 0 -> 0, 0.5 -> 0.5, 1 -> 0 over 0.4 s
    m_pData->Spawn();
    CKCounterNodeFx* pNode = NodeFx(0);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(pNode->GetScale(), 0.5f);
    // Frozen by hand so that the effect of Bump can be seen; a spawned gauge may already show this
    // part.
    Node(NODE_PART_B)->SetFrozen(true);
    m_pData->Bump();
    EXPECT_FALSE(Node(NODE_PART_B)->IsFrozen()) << "a pulse shows the second part";
    // Scale is the base plus the curve at elapsed / 0.4. The frames land on fractions 0, 0.25,
    // 0.5, 0.75 and 1, adding 0, 0.25, 0.5, 0.25 and 0; the sixth is back at the plain base.
    const float afScale[] = {0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.5f};
    for (float fScale : afScale) {
        Frame(0.1f);
        EXPECT_NEAR(pNode->GetScale(), fScale, 1e-5f);
    }
    EXPECT_FALSE(pNode->m_ui8GaugeFlags & CKCounterNodeFx::kPulsing);
    // A curve far above ten gives ten.
    pNode->m_lPulseKeys[1].m_fValue = 50.0f;
    // The first frame after a bump is at fraction 0. The second is at 0.25, halfway to the key of
    // 50, so the sum would be 25.5 before the limit.
    m_pData->Bump();
    Frame(0.1f);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(pNode->GetScale(), 10.0f);

    // Edge cases of the curve: no keys give 0, a single key holds its value on either side of its
    // time, the last key holds after its time, and a fraction past 1 gives 0 whatever the keys
    // are.
    struct Case {
        std::vector<std::pair<float, float>> keys;
        float at, value;
    } const cases[] = {{{}, 0.5f, 0.0f},           {{{0.2f, 3.0f}}, 0.9f, 3.0f},
                       {{{0.2f, 3.0f}}, 1.5f, 0.0f}, {{{0.0f, 1.0f}, {0.5f, 2.0f}}, 0.25f, 1.5f},
                       {{{0.0f, 1.0f}, {0.5f, 2.0f}}, 0.75f, 2.0f}};
    for (const Case& c : cases) {
        // Setting the count to 0 empties the list, and Append then fills it from the start.
        pNode->m_lPulseKeys.m_ui32Count = 0;
        for (const auto& [t, v] : c.keys) {
            SCurveKey key;
            key.m_fTime = t;
            key.m_fValue = v;
            pNode->m_lPulseKeys.Append(key);
        }
        EXPECT_FLOAT_EQ(pNode->EvaluatePulse(c.at), c.value) << c.keys.size() << " keys at " << c.at;
    }
}

// ---------------------------------------------------------------- the data

TEST_F(CounterTest, TheDatasMessagesTable) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    CKMarkerBeacon beacon;
    beacon.m_afFirst[0] = 4.0f, beacon.m_afFirst[1] = 5.0f, beacon.m_afFirst[2] = 6.0f;
    CKObjectParam atBeacon(&beacon);
    CKObjectParam onNode(Node(NODE_PART_A));
    // Builds a message parameter whose first four bytes are the float. The buffer is as large as
    // an object parameter, so a handler that looks at it as one stays within bounds.
    auto floatParam = [](float a_fValue) {
        std::vector<uint8_t> slot(sizeof(CKObjectParam), 0);
        std::memcpy(slot.data(), &a_fValue, 4);
        return slot;
    };
    std::vector<uint8_t> three = floatParam(3.0f), one = floatParam(1.0f), ten = floatParam(10.0f);

    // Without a node: the plays that find no place spawn nothing; the value changes only
    // through a set.
    EXPECT_EQ(m_pData->HandleMessage(0x1B00, nullptr), 0);
    // The 0 returned by the play means that the message is known, not that it had an effect. An
    // unknown message gives 1.
    EXPECT_FALSE(m_pData->HasNode());
    EXPECT_EQ(m_pData->HandleMessage(0x1B02, three.data()), 0);
    EXPECT_EQ(m_pData->m_f32Value, 3.0f);
    EXPECT_EQ(m_pData->HandleMessage(0x1B03, one.data()), 0);
    EXPECT_EQ(m_pData->HandleMessage(0x1B04, one.data()), 0);
    EXPECT_EQ(m_pData->m_f32Value, 3.0f) << "adding and taking need a node";
    EXPECT_EQ(m_pData->HandleMessage(0x1B06, nullptr), 0);
    EXPECT_EQ(m_pData->m_f32Value, 3.0f) << "so does the refill";
    EXPECT_EQ(m_pData->HandleMessage(0x1B20, nullptr), 1) << "not its message";

    // A play at a beacon: full, there, on a node.
    EXPECT_EQ(m_pData->HandleMessage(0x1B00, &atBeacon), 0);
    // The value was 3 from the earlier set, so 4 shows that a play refills the gauge to its
    // maximum.
    EXPECT_EQ(m_pData->m_f32Value, 4.0f);
    EXPECT_EQ(m_pData->m_vPosition.x, 4.0f);
    EXPECT_EQ(m_pData->m_vPosition.z, 6.0f);
    CKCounterNodeFx* pFirst = m_pData->HeldNode();
    ASSERT_EQ(pFirst, NodeFx(0));
    // Taking 3 from 4 leaves 1 and starts a pulse. Adding 10 then gives 11, held to 4, and taking
    // 10 gives -6, held to 0.
    EXPECT_EQ(m_pData->HandleMessage(0x1B04, three.data()), 0);
    EXPECT_EQ(m_pData->m_f32Value, 1.0f);
    EXPECT_TRUE(pFirst->m_ui8GaugeFlags & CKCounterNodeFx::kPulsing);
    EXPECT_EQ(m_pData->HandleMessage(0x1B03, ten.data()), 0);
    EXPECT_EQ(m_pData->m_f32Value, 4.0f) << "up to the maximum";
    EXPECT_EQ(m_pData->HandleMessage(0x1B04, ten.data()), 0);
    EXPECT_EQ(m_pData->m_f32Value, 0.0f) << "down to 0";
    EXPECT_EQ(m_pData->HandleMessage(0x1B06, nullptr), 0);
    EXPECT_EQ(m_pData->m_f32Value, 4.0f);

    // A play while a node is held takes a second; the first stays reserved for the data.
    EXPECT_EQ(m_pData->HandleMessage(0x1B01, &onNode), 0);
    // The data's handle moves on to the second node without releasing the first, so from here on
    // messages act on the second alone.
    EXPECT_EQ(m_pData->HeldNode(), NodeFx(1));
    EXPECT_EQ(m_pData->m_pFollowNode, static_cast<CSGMovable*>(Node(NODE_PART_A)));
    EXPECT_FALSE(m_pData->m_ui8GaugeFlags & CKCounterFxData::kFollowNode) << "the flag is not changed";
    EXPECT_TRUE(pFirst->IsOwnedBy(m_pData));
    EXPECT_FALSE(pFirst->IsIdle());

    // Releases the node held now, the second one. The first has no handle left through which the
    // data could end it.
    EXPECT_EQ(m_pData->HandleMessage(0x1B05, nullptr), 0);
    EXPECT_FALSE(m_pData->HasNode());
    Frame(0.1f);
    EXPECT_TRUE(NodeFx(1)->IsFree()) << "released: faded out (no fade time) and given back";
    EXPECT_FALSE(pFirst->IsIdle()) << "the first plays on until the service resets it";
    m_pService->PlaceFromState();
    EXPECT_TRUE(pFirst->IsFree());
}

TEST_F(CounterTest, AValueIsKeptWithinItsMaximumAndANodeTheServiceTookBackIsForgotten) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    // The last case matters because comparisons with NaN are false: a plain pair of limit checks
    // would let it through, and it would spread into the angles of the pie.
    struct Case {
        float value, kept;
    } const cases[] = {{2.5f, 2.5f}, {-3.0f, 0.0f}, {40.0f, 4.0f}, {std::nanf(""), 0.0f}};
    for (const Case& c : cases) {
        m_pData->SetValue(c.value);
        EXPECT_EQ(m_pData->m_f32Value, c.kept) << c.value;
    }
    m_pData->SetValue(3.0f);
    // Lowering the maximum must pull the stored value down with it, from 3 to 2, or the fraction
    // would be 1.5.
    m_pData->SetMaximum(2.0f);
    EXPECT_EQ(m_pData->m_f32Value, 2.0f);
    EXPECT_EQ(m_pData->GetFraction(), 1.0f);
    m_pData->SetMaximum(0.0f);
    EXPECT_EQ(m_pData->GetFraction(), 0.0f) << "no maximum: an empty gauge, no division";

    m_pData->Spawn();
    ASSERT_TRUE(m_pData->HasNode());
    // The service takes the node back without a ReleaseNode from the data. HasNode must notice
    // this by itself, or the data would go on driving a node that may belong to someone else.
    m_pService->StopRunning();
    EXPECT_FALSE(m_pData->HasNode()) << "the level started over: the reservation went";
    // With the reservation gone, both calls must do nothing and must not touch the old node.
    m_pData->Bump();
    m_pData->Add(1.0f);
    EXPECT_EQ(m_pData->m_f32Value, 0.0f);
}

TEST_F(CounterTest, TheShownQueryTellsWhetherTheDataHoldsANode) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    CKQueryBinding other;
    other.m_ui32QueryId = 2;
    // BindQuery returns 0 when it has bound. A refusal, by id or by kind, returns another value
    // and leaves the binding unbound.
    EXPECT_NE(m_pData->BindQuery(&other, 0), 0);
    EXPECT_FALSE(other.IsBound());
    CKQueryBinding shown;
    shown.m_ui32QueryId = CKCounterFxData::kQueryShown;
    EXPECT_NE(m_pData->BindQuery(&shown, 1), 0) << "only kind 0 binds";
    ASSERT_EQ(m_pData->BindQuery(&shown, 0), 0);
    EXPECT_EQ(shown.m_pObject, m_pData);
    EXPECT_FALSE(shown.Evaluate(m_pData, 0));
    m_pData->Spawn();
    EXPECT_TRUE(shown.Evaluate(m_pData, 0));
    m_pData->ReleaseNode();
    // No frame has run since the release, so the answer follows the data's handle and not what is
    // still visible.
    EXPECT_FALSE(shown.Evaluate(m_pData, 0)) << "fading out is no longer shown";
}

// ---------------------------------------------------------------- the display hook

TEST_F(CounterTest, TheCounterDisplayHookDrivesARealGauge) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    CKIntegerCounter counter;
    counter.m_i32Maximum = 3;
    counter.m_i32Value = 0;
    CKHkCounterWithDisplay hook;
    hook.m_pCounter = &counter;
    hook.m_i32Type = CKHkCounterWithDisplay::INTEGER_COUNTER;
    // Converting to the interface in a typed variable makes sure that the hook is given the
    // address of the interface part of the object.
    CKCounterFxDataInterface* pDisplay = m_pData;
    hook.m_pDisplay = pDisplay;

    // The level loaded a maximum of 4; the reset replaces it with the counter's 3, and the
    // fractions below are counted in thirds.
    hook.ResetToInitial();
    EXPECT_EQ(m_pData->m_f32MaxValue, 3.0f) << "the counter's maximum";
    hook.HandleMessage(CKHkCounterWithDisplay::kShowMessage, nullptr);
    CKCounterNodeFx* pNode = m_pData->HeldNode();
    ASSERT_EQ(pNode, NodeFx(0));
    // The order matters: the hook's update passes the counter's value to the data, and the frame
    // then lays out the pie from it. The other way round the pie would lag one frame behind.
    hook.Update(&m_Timer);
    Frame(0.1f);
    EXPECT_EQ(m_pData->m_f32Value, 0.0f);
    EXPECT_TRUE(SameAngle(RimAngle(1), 0.0f)) << "an empty pie: every rim vertex at the top";
    EXPECT_TRUE(SameAngle(RimAngle(PieMesh()->m_i32Vertices - 1), 0.0f));
    // The first update brings the value from a full gauge to 0, yet it must not pulse: it sets the
    // starting state and is no change of the counter.
    EXPECT_FALSE(pNode->m_ui8GaugeFlags & CKCounterNodeFx::kPulsing);

    counter.m_i32Value = 2;
    hook.Update(&m_Timer);
    EXPECT_EQ(m_pData->m_f32Value, 2.0f);
    EXPECT_TRUE(pNode->m_ui8GaugeFlags & CKCounterNodeFx::kPulsing) << "a change bumps the gauge";
    Frame(0.1f);
    // With 2 of 3 the start angle is 2 pi * (1 - 2/3), which is 2 pi / 3; the arc from there to
    // the top covers two thirds.
    EXPECT_TRUE(SameAngle(RimAngle(1), kTwoPi / 3.0f)) << "two thirds of the pie";

    // The data's own play message would take a second node here, so the hook has to check whether
    // a gauge is already shown.
    hook.HandleMessage(CKHkCounterWithDisplay::kShowMessage, nullptr);
    EXPECT_EQ(m_pData->HeldNode(), pNode) << "shown already: no second node";
    hook.HandleMessage(CKHkCounterWithDisplay::kHideMessage, nullptr);
    EXPECT_FALSE(m_pData->HasNode());
    Frame(0.1f);
    EXPECT_TRUE(pNode->IsFree());
}

// ---------------------------------------------------------------- records

TEST_F(CounterTest, TheDataSavesExactlyWhatItLoads) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    scenetest::TableResolver resolver;
    // References in the records are indices into this table: 0 is a scene node, 1 is an object
    // that is none.
    resolver.m_Objects = {Node(NODE_PART_A), Object<CKDistortionFxData>(0)};
    CounterFxDataSpec keyed = Plain();
    keyed.followNode = 0;
    keyed.flags = CKCounterFxData::kFollowNode | CKCounterFxData::kConstantScreenSize;
    keyed.colourKeys = {{0.0f, {1, 2, 3, 4}}, {0.3f, {5, 6, 7, 8}}, {1.0f, {9, 10, 11, 12}}};
    CounterFxDataSpec noCurve = Plain();
    noCurve.curveFlag = 0;
    CounterFxDataSpec oddFlag = Plain();
    // A nonzero flag other than 1 still means that a curve follows, here one without keys, and the
    // 7 must come back unchanged when saved.
    oddFlag.curveFlag = 7;
    oddFlag.colourKeys = {};
    for (const CounterFxDataSpec& spec : {keyed, noCurve, oddFlag}) {
        const std::vector<uint8_t> bytes = RecordData(CounterFxDataRecord(spec));
        CKCounterFxData data;
        ASSERT_TRUE(scenetest::LoadRecord(&data, bytes, &resolver)) << LastRecordError();
        EXPECT_EQ(data.m_f32Value, data.m_f32MaxValue) << "loaded full";
        EXPECT_EQ(data.m_lColourKeys.Count(), spec.curveFlag ? spec.colourKeys.size() : 0u);
        // The writer gets the same table as the resolver, so pointers turn back into the indices
        // they were read from and the bytes can be compared directly.
        scenetest::TableWriter writer(resolver.m_Objects);
        EXPECT_EQ(scenetest::SavedRecord(&data, &writer), bytes) << spec.curveFlag;
    }
}

TEST_F(CounterTest, BadDataRecordsAreRefusedAndLeaveTheDataAsItWas) {
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    scenetest::TableResolver resolver;
    resolver.m_Objects = {Node(NODE_PART_A), Object<CKDistortionFxData>(0)};
    struct Case {
        const char* what;
        CounterFxDataSpec spec;
        // Number of bytes dropped from the end of the record; 0 leaves it whole.
        size_t cut;
    };
    std::vector<Case> cases;
    CounterFxDataSpec spec = Plain();
    // Changes the count written in the record but adds no keys, so the reader has to check it
    // against the bytes that are left before it allocates or reads.
    spec.keyCount = 100000;
    cases.push_back({"more colour keys than the record holds", spec, 0});
    spec = Plain();
    // Read as a signed number this is -2147483648, which would pass a check that looks for too
    // large a count and nothing else.
    spec.keyCount = 0x80000000u;
    cases.push_back({"a negative colour key count", spec, 0});
    spec = Plain();
    spec.followNode = 1;
    cases.push_back({"a followed object that is no scene node", spec, 0});
    spec = Plain();
    spec.maximum = -2.0f;
    cases.push_back({"a negative maximum", spec, 0});
    spec = Plain();
    // Needs its own refusal, as NaN is not less than 0 and passes a plain sign check.
    spec.maximum = std::nanf("");
    cases.push_back({"a maximum that is no number", spec, 0});
    cases.push_back({"cut in its flags", Plain(), 1});
    cases.push_back({"cut in its curve", Plain(), 20});
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = RecordData(CounterFxDataRecord(c.spec));
        bytes.resize(bytes.size() - c.cut);
        CKCounterFxData data;
        // A marker that differs from the record's 0.5. If it survives, the loader stored nothing
        // before it had accepted the whole record.
        data.m_f32BaseScale = 9.0f;
        // Cleared for each case, so that a message left by an earlier refusal cannot satisfy the
        // check below.
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&data, bytes, &resolver)) << c.what;
        EXPECT_NE(std::string(LastRecordError()).find("radial gauge data"), std::string::npos)
            << c.what << ": " << LastRecordError();
        EXPECT_EQ(data.m_f32BaseScale, 9.0f) << c.what;
        EXPECT_EQ(data.m_lColourKeys.Count(), 0u) << c.what;
    }
}

TEST_F(CounterTest, TheNodeRecordIsReadAndWrittenAndItsGaugeMustHaveRoomForItsPie) {
    struct Case {
        const char* what;
        // Three is the least that makes a pie. With two vertices the number of rim gaps, n - 2, is
        // 0, and the step between rim vertices would be a division by zero.
        uint32_t pieVertices;
        bool accepted;
    } const cases[] = {{"a centre and two rim vertices", 3, true}, {"a centre and one rim vertex", 2, false},
                       {"a centre alone", 1, false}};
    for (const Case& c : cases) {
        if (m_pService) {
            // The service is let go before the level is unloaded, because it hands out nodes that
            // belong to that level.
            m_pService->Release();
            m_pService.reset();
        }
        m_pLoading->UnloadKLevel();
        ClearLastRecordError();
        OverlayLevelSpec spec;
        spec.pieVertices = c.pieVertices;
        m_Data.Write(LevelFileName(1), OverlayLevel(spec).Build());
        EXPECT_EQ(m_pLoading->ImportKLevel(1) == 1, c.accepted) << c.what;
        if (!c.accepted)
            EXPECT_NE(std::string(LastRecordError()).find("radial gauge node"), std::string::npos)
                << c.what << ": " << LastRecordError();
    }

    // The last import above was refused, so a good level has to be loaded before its objects can
    // fill the table.
    ASSERT_NO_FATAL_FAILURE(Load(Plain()));
    scenetest::TableResolver resolver;
    // The indices used below: 0 is the gauge, 1 and 2 its parts, 3 a scene node of another effect,
    // and 4 an object that is no scene node.
    resolver.m_Objects = {Gauge(0), Node(NODE_PART_A), Node(NODE_PART_B), Node(NODE_QUAD), Object<CKQuadFxData>(0)};
    CounterNodeSpec good;
    good.gauge = 0, good.partA = 1, good.partB = 2;
    const std::vector<uint8_t> bytes = RecordData(CounterNodeRecord(good));
    CKCounterNodeFx node;
    ASSERT_TRUE(scenetest::LoadRecord(&node, bytes, &resolver)) << LastRecordError();
    EXPECT_EQ(node.m_pGaugeNode, Gauge(0));
    EXPECT_EQ(node.m_lPulseKeys.Count(), 3u);
    EXPECT_FLOAT_EQ(node.m_f32PulseDuration, 0.4f);
    scenetest::TableWriter writer(resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(&node, &writer), bytes);

    std::vector<std::pair<const char*, CounterNodeSpec>> bad;
    // Each case starts again from the good spec and spoils one field, so a refusal can be traced
    // to that field.
    CounterNodeSpec spec = good;
    // Index 3 is a real scene node, so checking the type of the node is not enough: its first
    // renderable must also be a geometry that can hold the pie.
    spec.gauge = 3;
    bad.push_back({"a gauge whose pie is a particle tank", spec});
    spec = good;
    spec.gauge = 4;
    bad.push_back({"a gauge that is no scene node", spec});
    spec = good;
    // Index 0 is the gauge itself. Parts are attached beneath the gauge when it is spawned, so
    // accepting this would make the node its own parent.
    spec.partB = 0;
    bad.push_back({"a part that is the gauge", spec});
    spec = good;
    spec.partA = 4;
    bad.push_back({"a part that is no scene node", spec});
    spec = good;
    spec.keyCount = 1000;
    bad.push_back({"more pulse keys than the record holds", spec});
    spec = good;
    spec.keyCount = 0xFFFFFFFFll;  // -1 as read
    bad.push_back({"a negative pulse key count", spec});
    for (const auto& [what, badSpec] : bad) {
        CKCounterNodeFx refused;
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&refused, RecordData(CounterNodeRecord(badSpec)), &resolver)) << what;
        EXPECT_NE(std::string(LastRecordError()).find("radial gauge node"), std::string::npos)
            << what << ": " << LastRecordError();
        // The gauge pointer comes from an index that resolves in several of these cases, so null
        // shows that a late refusal also leaves nothing half loaded.
        EXPECT_EQ(refused.m_pGaugeNode, nullptr) << what;
        EXPECT_EQ(refused.m_lPulseKeys.Count(), 0u) << what;
    }
}

}  // namespace
}  // namespace overlaytest
