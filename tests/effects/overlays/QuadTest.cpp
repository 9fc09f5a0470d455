// The textured quad: one particle of its node's tank, placed where its data's source
// points (or where the node stands without one), spun, sized with its jitter, coloured;
// and the records of its data and node.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OverlayFixture.h"
#include "platform/kit/particles/KitParticleTank.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/effects/FogBoxRecords.h"

namespace overlaytest {
namespace {

// Plays one quad effect node by hand and reads the particle it writes straight out of the node's
// tank. Start imports a level built from the given quad data and borrows the node with the fixture
// as owner; each Frame then updates the particle, and Position, Size and Rotation read it back.
// The same owner has to be passed to Stop to give the node back. The record tests at the end load
// data and nodes on their own, without playing them.
class QuadTest : public OverlayFixture {
protected:
    // A failed ASSERT only returns from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to keep a test from going on with null pointers.
    void Start(const QuadFxDataSpec& a_Spec) {
        OverlayLevelSpec spec;
        spec.quad = a_Spec;
        ASSERT_NO_FATAL_FAILURE(Import(spec));
        m_pData = Object<CKQuadFxData>(0);
        m_pNode = Object<CKQuadNodeFx>(0);
        ASSERT_NE(m_pData, nullptr);
        ASSERT_NE(m_pNode, nullptr);
        // Played by code, for its owner.
        ASSERT_EQ(BorrowFxNode(m_pData, this, true), static_cast<CKFxNodeInterface*>(m_pNode));
    }
    KitParticleTank* Tank() const { return m_pNode->GetTank(); }
    // Takes a flag with a single bit set and uses the position of that bit as the array index:
    // 0x20 picks array 5. Zero must not be passed, because __builtin_ctz is undefined for it. The
    // particle count is not checked, so the value means something only while the quad is shown.
    template <class T>
    T First(uint32_t a_ui32Kind) const {
        T value;
        const uint8_t* pArray = Tank()->m_apArrays[__builtin_ctz(a_ui32Kind)];
        // The arrays are raw bytes, so copying avoids reading them through a pointer of another
        // type or alignment.
        std::memcpy(&value, pArray, sizeof(T));
        return value;
    }
    CVector3 Position() const { return First<CVector3>(KIT_PRT_POSITION); }
    std::array<float, 2> Size() const { return First<std::array<float, 2>>(KIT_PRT_SIZE); }
    float Rotation() const { return First<float>(KIT_PRT_ROTATION); }

    CKQuadFxData* m_pData = nullptr;
    CKQuadNodeFx* m_pNode = nullptr;
};

TEST_F(QuadTest, ItShowsOneParticleWhereItsNodeStandsUntilASourceIsGiven) {
    QuadFxDataSpec spec;
    spec.width = 2.0f, spec.height = 0.5f;
    spec.colour = {10, 20, 30, 40};
    ASSERT_NO_FATAL_FAILURE(Start(spec));
    CNode* pQuadNode = Node(NODE_QUAD);
    EXPECT_FALSE(pQuadNode->IsFrozen());
    EXPECT_EQ(Tank()->m_ui32Count, 1u);
    EXPECT_EQ(KitParticleTankGetMaterial(Tank())->m_pTexture, m_pData->m_pTexture);
    EXPECT_EQ(std::vector<float>(Tank()->m_afTexCoords, Tank()->m_afTexCoords + 4), (std::vector<float>{0, 0, 1, 1}))
        << "the whole picture";
    EXPECT_EQ(m_pNode->GetTankGeometry()->GetAtomic()->m_pFrame, nullptr) << "drawn in world space";
    // Nothing pointed the data anywhere: the quad keeps to its node's place.
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Position().x, kQuadNodeAt[0]);
    EXPECT_FLOAT_EQ(Position().y, kQuadNodeAt[1]);
    EXPECT_FLOAT_EQ(Position().z, kQuadNodeAt[2]);
    EXPECT_EQ(Size(), (std::array<float, 2>{2.0f, 0.5f}));
    // Array 1 holds the colour as four bytes in the order red, green, blue, alpha.
    const uint8_t* pColour = Tank()->m_apArrays[1];
    EXPECT_EQ(std::vector<uint8_t>(pColour, pColour + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
    // Its owner points it at a position; it follows that position from then on.
    CVector3 target{-3.0f, 4.0f, 5.0f};
    // The data keeps the address and not a copy: changing target.y below moves the quad without
    // another call. The variable must therefore outlive its use as source.
    m_pData->SetPositionSource(&target);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Position().x, -3.0f);
    target.y = 6.0f;
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Position().y, 6.0f);
    // Without the source again it stays where it was last.
    m_pData->SetPositionSource(nullptr);
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Position().y, 6.0f);
    EXPECT_EQ(Tank()->m_ui32Count, 1u);
    // Stopping frees the node, freezes its scene node again and empties the tank.
    m_pNode->Stop(this);
    EXPECT_TRUE(m_pNode->IsFree());
    EXPECT_TRUE(pQuadNode->IsFrozen());
    EXPECT_EQ(Tank()->m_ui32Count, 0u);
}

TEST_F(QuadTest, NoMessagePlaysTheQuadCodeDoes) {
    ASSERT_NO_FATAL_FAILURE(Import());
    CKQuadFxData* pData = Object<CKQuadFxData>(0);
    for (uint16_t ui16Message : {uint16_t(0x1B00), uint16_t(0x1B01), uint16_t(0x1B91)})
        EXPECT_EQ(pData->HandleMessage(ui16Message, nullptr), 1) << std::hex << ui16Message << ": not consumed";
    EXPECT_TRUE(Object<CKQuadNodeFx>(0)->IsFree()) << "nothing played";
    EXPECT_TRUE(Node(NODE_QUAD)->IsFrozen());
}

TEST_F(QuadTest, TheTurnFollowsTheSpinDirectionAndSpeed) {
    ASSERT_NO_FATAL_FAILURE(Start({}));
    struct Case {
        // Five frames of 0.1 s make 0.5 s, so a speed of 2 turns the quad by 2 * 0.5 = 1, with the
        // sign of the direction. Direction 0 cancels even a speed of 50.
        int8_t direction;
        float speed, after;
    } const cases[] = {{1, 2.0f, 1.0f}, {-1, 2.0f, -1.0f}, {0, 50.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.direction));
        // Start has already borrowed the node, so every round gives it back before changing the
        // spin and borrowing it anew.
        m_pNode->Stop(this);
        m_pData->m_i8SpinDirection = c.direction;
        m_pData->m_f32SpinSpeed = c.speed;
        ASSERT_EQ(BorrowFxNode(m_pData, this, true), static_cast<CKFxNodeInterface*>(m_pNode));
        EXPECT_EQ(m_pNode->m_f32Angle, 0.0f) << "each play starts unturned";
        for (int i = 0; i < 5; ++i) Frame(0.1f);
        EXPECT_NEAR(m_pNode->m_f32Angle, c.after, 1e-5f);
        EXPECT_NEAR(Rotation(), c.after, 1e-5f);
    }
}

TEST_F(QuadTest, ARandomSizeJittersEveryFrameWithinTheJitterAndKeepsItsShape) {
    QuadFxDataSpec spec;
    spec.width = 2.0f, spec.height = 1.0f;
    spec.randomSize = 1;
    // A jitter of 0.5 scales both sides by one factor between 0.5 and 1.5, so the width of 2
    // ranges from 1 to 3 and the height of 1 from 0.5 to 1.5.
    spec.sizeJitter = 0.5f;
    ASSERT_NO_FATAL_FAILURE(Start(spec));
    // The starting values lie outside the possible widths, so the first frame replaces both limits
    // and counts as a change.
    float fLow = 10.0f, fHigh = 0.0f, fLast = -1.0f;
    int iChanges = 0;
    for (int i = 0; i < 300; ++i) {
        Frame(1.0f / 30.0f);
        const std::array<float, 2> size = Size();
        ASSERT_GE(size[0], 1.0f - 1e-5f) << "half the width at least";
        ASSERT_LE(size[0], 3.0f + 1e-5f) << "one and a half times at most";
        ASSERT_NEAR(size[0], 2.0f * size[1], 1e-5f) << "both sides by one factor";
        fLow = std::min(fLow, size[0]);
        fHigh = std::max(fHigh, size[0]);
        iChanges += size[0] != fLast ? 1 : 0;
        fLast = size[0];
    }
    // Up to nine of the 300 frames may repeat the width before them, which leaves room for chance
    // repeats.
    EXPECT_GT(iChanges, 290) << "drawn anew every frame";
    // The limits 1.2 and 2.8 cut off a tenth of the span from 1 to 3 at either end; 300 draws
    // spread over it should reach both.
    EXPECT_LT(fLow, 1.2f) << "the whole span is used";
    EXPECT_GT(fHigh, 2.8f);
}

TEST_F(QuadTest, TheDataRecordSavesWhatItLoadsAndIsRefusedCutShort) {
    QuadFxDataSpec spec;
    spec.variant = 2;
    spec.spinDirection = -1;
    spec.randomSize = 1;
    spec.sizeJitter = 0.25f;
    spec.colour = {1, 2, 3, 4};
    scenetest::TableResolver resolver;
    const std::vector<uint8_t> bytes = RecordData(QuadFxDataRecord(spec));
    CKQuadFxData data;
    CVector3 source;
    // A source is set before loading so that the check below can show the load clearing it.
    data.SetPositionSource(&source);
    ASSERT_TRUE(scenetest::LoadRecord(&data, bytes, &resolver)) << LastRecordError();
    EXPECT_EQ(data.m_pPositionSource, nullptr) << "forgotten on every load";
    EXPECT_EQ(data.m_i8SpinDirection, -1);
    EXPECT_EQ(data.m_f32SizeJitter, 0.25f);
    EXPECT_EQ(data.m_col.a, 4);
    EXPECT_EQ(data.GetNodeFxClassId(), int32_t(CKQuadNodeFx::kClassId));
    EXPECT_EQ(scenetest::SavedRecord(&data, nullptr), bytes);
    // Cutting 1, 4 and 10 bytes off the end makes the record run out at different depths.
    for (size_t cut : {1u, 4u, 10u}) {
        // The last error is shared between loads, so it is cleared to make sure the text found
        // below comes from this one.
        ClearLastRecordError();
        CKQuadFxData refused;
        std::vector<uint8_t> shortened = bytes;
        shortened.resize(bytes.size() - cut);
        EXPECT_FALSE(scenetest::LoadRecord(&refused, shortened, &resolver)) << cut;
        EXPECT_NE(std::string(LastRecordError()).find("quad data"), std::string::npos) << LastRecordError();
        // The full record carries a direction of -1, so a zero here shows that a refused load
        // leaves no half-read values behind.
        EXPECT_EQ(refused.m_i8SpinDirection, 0) << "nothing kept";
    }
}

TEST_F(QuadTest, ANodeWithoutATankForOneQuadIsRefused) {
    ASSERT_NO_FATAL_FAILURE(Import());
    struct Case {
        const char* what;
        // The last two cases have room for four particles and lack one array each, so the missing
        // array is the only reason to refuse them.
        uint32_t maxCount, arrays;
        bool accepted;
    } const cases[] = {{"room for one, every array", 1, CKQuadNodeFx::kTankArrays, true},
                       {"no room", 0, CKQuadNodeFx::kTankArrays, false},
                       {"no rotations", 4, CKQuadNodeFx::kTankArrays & ~0x20u, false},
                       {"no sizes", 4, CKQuadNodeFx::kTankArrays & ~0x4u, false}};
    for (const Case& c : cases) {
        scenetest::TableResolver resolver;
        CParticleGeometry tank;
        ASSERT_TRUE(scenetest::LoadRecord(&tank, RecordData(FogBoxTankRecord(c.maxCount, c.arrays)), &resolver))
            << c.what << ": " << LastRecordError();
        CNode node;
        node.m_pFirstRenderable = &tank;
        resolver.m_Objects = {&node};
        ClearLastRecordError();
        CKQuadNodeFx quad;
        EXPECT_EQ(scenetest::LoadRecord(&quad, RecordData(PlainFxNodeRecord(0)), &resolver), c.accepted) << c.what;
        // A refused node must not keep the scene node it was checking.
        EXPECT_EQ(quad.m_pNode, c.accepted ? &node : nullptr) << c.what;
        if (!c.accepted)
            EXPECT_NE(std::string(LastRecordError()).find("quad node"), std::string::npos) << LastRecordError();
        // The tank is detached before the locals are destroyed, so the node does not go while
        // still pointing at a tank on the stack.
        node.m_pFirstRenderable = nullptr;
    }
    // A node whose first renderable is a plain mesh.
    scenetest::TableResolver resolver;
    resolver.m_Objects = {Node(NODE_GAUGE_0)};
    CKQuadNodeFx quad;
    EXPECT_FALSE(scenetest::LoadRecord(&quad, RecordData(PlainFxNodeRecord(0)), &resolver));
}

}  // namespace
}  // namespace overlaytest
