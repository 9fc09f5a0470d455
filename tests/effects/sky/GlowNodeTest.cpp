// The glow node: its record (saved as it was read, refused when it lies), the tank it sets
// up, the facing test sprite by sprite and for the whole node, and the flicker.
#include <cmath>
#include <functional>

#include "core/math/CKRandom15.h"
#include "core/math/CMatrix.h"

#include "SkyFixture.h"

using namespace skytest;

namespace {

class GlowNode : public SkyFixture {
protected:
    // Glows over a tank of positions, colours, sizes and rotations (table entry 0).
    CGlowNodeFx* LoadGlow(testdata::GlowNodeSpec a_Spec, uint32_t a_ui32Room = 16) {
        m_pGeometry = MakeTank(a_ui32Room, 0x1 | 0x2 | 0x4 | 0x20);
        m_Resolver.m_Objects = {m_pGeometry};
        a_Spec.node.firstRenderable = 0;
        return LoadNode<CGlowNodeFx>(Bytes(testdata::GlowNodeRecord(a_Spec)));
    }
};

constexpr uint32_t kPerPoint = CGlowNodeFx::kFacingGlow | CGlowNodeFx::kPerPointDirections |
                               CGlowNodeFx::kFacingSize | CGlowNodeFx::kFacingAlpha | CGlowNodeFx::kFacingRotation;

}  // namespace

TEST_F(GlowNode, SavesExactlyWhatItLoads) {
    for (uint32_t ui32Flags : {0u, kPerPoint, kPerPoint | CGlowNodeFx::kMovingPoints}) {
        SCOPED_TRACE(ui32Flags);
        testdata::GlowNodeSpec spec;
        spec.node.flags = ui32Flags;
        spec.fogged = 1;
        spec.points = {{1, 2, 3}, {4, 5, 6}};
        if (ui32Flags & CGlowNodeFx::kPerPointDirections) spec.directions = {{0, 0, -1}, {0, 1, 0}};
        // Textures are not resolved here: the name would come back empty.
        spec.sizeKeep = 0.25f;
        spec.sizeJitter = 0.5f;
        spec.alphaKeep = 0.75f;
        spec.alphaCentre = 100;
        spec.alphaJitter = 20;
        CGlowNodeFx* pNode = LoadGlow(spec);
        ASSERT_TRUE(m_bLoaded) << LastRecordError();
        EXPECT_EQ(pNode->m_ui32PointCount, 2u);
        EXPECT_EQ(pNode->m_pPoints[1].y, 5.0f);
        spec.node.firstRenderable = 0;
        const std::vector<uint8_t> record = Bytes(testdata::GlowNodeRecord(spec));
        const std::vector<uint8_t> expected(record.begin() + long(NodeRecordSize(spec.node)), record.end());
        EXPECT_EQ(scenetest::SavedRecord(pNode), expected);
    }
}

TEST_F(GlowNode, RecordsThatLieAreRefusedAndNothingIsKept) {
    struct BadCase {
        const char* name;
        std::function<void(testdata::GlowNodeSpec&)> spoil;
        const char* says;
    };
    const BadCase cases[] = {
        {"more points than a tank draws", [](auto& s) { s.pointCount = 16385; }, "past the 16384"},
        {"more points than the record holds", [](auto& s) { s.pointCount = 40; }, "more than the record holds"},
        {"directions missing", [](auto& s) { s.node.flags = kPerPoint; s.points.resize(3); }, "more than the record holds"},
        {"cut short after the points", [](auto& s) { s.cutAfterPoints = true; }, "cut short after"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        testdata::GlowNodeSpec spec;
        spec.points = {{0, 0, 5}, {1, 0, 5}};
        c.spoil(spec);
        CGlowNodeFx* pNode = LoadGlow(spec);
        EXPECT_FALSE(m_bLoaded);
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        EXPECT_EQ(pNode->m_pPoints, nullptr);
        EXPECT_EQ(pNode->m_ui32PointCount, 0u);
        EXPECT_EQ(pNode->GetTank(), nullptr);
        Step(pNode, 0.1f);
    }
    // A tank too small for the points: kept, drawing nothing.
    ClearLastRecordError();
    testdata::GlowNodeSpec spec;
    spec.points = {{0, 0, 5}, {1, 0, 5}, {2, 0, 5}};
    CGlowNodeFx* pNode = LoadGlow(spec, 2);
    EXPECT_TRUE(m_bLoaded);
    EXPECT_EQ(pNode->GetTank(), nullptr);
    EXPECT_NE(std::string(LastRecordError()).find("for 3 sprites"), std::string::npos);
}

TEST_F(GlowNode, AfterLoadingTheTankHoldsThePoints) {
    testdata::GlowNodeSpec spec;
    spec.points = {{1, 2, 3}, {-1, 0, 8}};
    spec.size = 1.5f;
    spec.colour = {10, 20, 30, 40};
    CGlowNodeFx* pNode = LoadGlow(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    ASSERT_EQ(pNode->GetTank(), Tank());
    EXPECT_EQ(Tank()->m_ui32Count, 2u);
    EXPECT_EQ(At<Vec3>(KIT_PRT_POSITION, 1).z, 8.0f);
    EXPECT_EQ(Tank()->m_afSize[0], 1.5f);
    EXPECT_EQ(Tank()->m_aui8Colour[3], 40);
    EXPECT_TRUE(Tank()->m_ui32DataFlags & KIT_PRT_CONST_ROTATION);
}

TEST_F(GlowNode, EachSpriteShowsAsMuchAsItFacesTheCamera) {
    // The camera at the origin; three glows ahead on +z: one faces it head-on, one at an
    // angle (o = -0.8), one turns away.
    testdata::GlowNodeSpec spec;
    spec.node.flags = kPerPoint;
    spec.points = {{0, 0, 10}, {0, 0, 12}, {0, 0, 14}};
    spec.directions = {{0, 0, -1}, {0, 0.6f, -0.8f}, {0, 0, 1}};
    spec.size = 2.0f;
    spec.colour = {255, 200, 100, 200};
    CGlowNodeFx* pNode = LoadGlow(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    Step(pNode, 0.1f);
    EXPECT_EQ(pNode->m_ui16FrameStamp, m_pRenderer->GetFrameNumber());
    EXPECT_FLOAT_EQ(At<Size2>(KIT_PRT_SIZE, 0).w, 2.0f);
    EXPECT_EQ(At<Rgba>(KIT_PRT_COLOUR, 0).a, 200);
    EXPECT_FLOAT_EQ(At<float>(KIT_PRT_ROTATION, 0), 3.14159265f);
    EXPECT_NEAR(At<Size2>(KIT_PRT_SIZE, 1).h, 0.64f * 2.0f, 1e-5f);
    EXPECT_EQ(At<Rgba>(KIT_PRT_COLOUR, 1).a, 128);  // 0.64 x 200
    EXPECT_EQ(At<Rgba>(KIT_PRT_COLOUR, 1).r, 255);
    EXPECT_EQ(At<Size2>(KIT_PRT_SIZE, 2).w, 0.0f);
    EXPECT_EQ(At<Rgba>(KIT_PRT_COLOUR, 2).a, 0);

    // A paused frame changes nothing.
    pNode->m_pDirections[2] = {0, 0, -1};
    Step(pNode, 0.1f, CKTimer::PAUSED);
    EXPECT_EQ(At<Size2>(KIT_PRT_SIZE, 2).w, 0.0f);
    Step(pNode, 0.1f);
    EXPECT_FLOAT_EQ(At<Size2>(KIT_PRT_SIZE, 2).w, 2.0f);
}

TEST_F(GlowNode, AWholeNodeFacingAwayKeepsWhatItShowedLast) {
    // Without directions of its own the node's x axis is the one the glow faces along.
    testdata::GlowNodeSpec spec;
    spec.node.flags = CGlowNodeFx::kFacingGlow | CGlowNodeFx::kFacingSize | CGlowNodeFx::kFacingAlpha;
    spec.node.matrix = testdata::NodeMatrix::At(0, 0, 10);
    spec.points = {{0, 0, 0}};
    spec.size = 3.0f;
    spec.colour = {255, 255, 255, 100};
    CGlowNodeFx* pNode = LoadGlow(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    // Turns the node about y so that its x axis is the one given (in the xz plane).
    auto turn = [pNode](float x, float z) {
        CMatrix* pMatrix = pNode->GetModellingMatrix();
        pMatrix->m_Right = {x, 0, z};
        pMatrix->m_Up = {0, 1, 0};
        pMatrix->m_At = {-z, 0, x};
        pNode->MarkChanged();
        pNode->UpdateTransform(true);
    };
    turn(0.0f, -1.0f);  // head-on
    Step(pNode, 0.1f);
    EXPECT_FLOAT_EQ(Tank()->m_afSize[0], 3.0f);
    EXPECT_EQ(Tank()->m_aui8Colour[3], 100);
    turn(0.6f, -0.8f);  // o = -0.8
    Step(pNode, 0.1f);
    EXPECT_NEAR(Tank()->m_afSize[0], 0.64f * 3.0f, 1e-4f);
    EXPECT_EQ(Tank()->m_aui8Colour[3], 64);
    turn(0.0f, 1.0f);  // facing away: the constants stay as they were
    Step(pNode, 0.1f);
    EXPECT_EQ(pNode->m_ui16FrameStamp, m_pRenderer->GetFrameNumber());
    EXPECT_NEAR(Tank()->m_afSize[0], 0.64f * 3.0f, 1e-4f);
    EXPECT_EQ(Tank()->m_aui8Colour[3], 64);
}

// The flicker draws from the stream of what is only drawn: the stream the game's rules take
// from (and a replay repeats) is left as it was, however often the glow is drawn.
TEST_F(GlowNode, FlickerDisturbsAlphaAndSizeWithinTheirSpreads) {
    CKRandom15::Seed(9);
    uint32_t ui32State = 9;
    const uint32_t ui32RulesNext = Random15Step(ui32State);
    for (bool bUniform : {false, true}) {
        SCOPED_TRACE(bUniform ? "one factor" : "two factors");
        testdata::GlowNodeSpec spec;
        spec.node.flags = CGlowNodeFx::kFlicker | (bUniform ? CGlowNodeFx::kUniformJitter : 0u);
        spec.points = {{0, 0, 10}};
        spec.size = 2.0f;
        spec.colour = {255, 255, 255, 100};
        spec.alphaKeep = 0.0f;  // every frame
        spec.sizeKeep = 0.0f;
        spec.sizeJitter = 0.25f;
        spec.alphaCentre = 100;
        spec.alphaJitter = 30;
        CGlowNodeFx* pNode = LoadGlow(spec);
        ASSERT_TRUE(m_bLoaded) << LastRecordError();
        bool bDiffers = false, bChanged = false;
        for (int i = 0; i < 50; ++i) {
            Step(pNode, 0.02f);
            const uint8_t a = Tank()->m_aui8Colour[3];
            const float w = Tank()->m_afSize[0], h = Tank()->m_afSize[1];
            EXPECT_GE(a, 70);
            EXPECT_LE(a, 130);
            EXPECT_GE(w, 1.5f - 1e-5f);
            EXPECT_LE(w, 2.5f + 1e-5f);
            if (bUniform) EXPECT_EQ(w, h);
            bDiffers |= w != h;
            bChanged |= a != 100 || w != 2.0f;
        }
        EXPECT_EQ(bDiffers, !bUniform);
        EXPECT_TRUE(bChanged);
    }
    EXPECT_EQ(CKRandom15::Next(), ui32RulesNext);
}
