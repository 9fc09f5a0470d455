// The fog box node's record: what loading builds, what Save writes back, the records it
// refuses without keeping anything, and an after-load on the streaming thread.
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "FogBoxFixture.h"

using namespace fogboxtest;

namespace {

// Loads fog box nodes from records built in memory, each over a particle tank of its own, and
// checks the node's fields, the tank's contents and the bytes Save writes. The fixture's Load
// reads the record and then runs AfterLoad even when the record was refused, so a refused node has
// to get through that call and a following step without drawing. Most tests begin with the same
// two-box record and change a few values. The last one runs AfterLoad on a second thread to check
// which random stream it draws from.
class FogBoxLoad : public FogBoxFixture {};

// A record that loads: 2 boxes of 3 particles need 6 slots, with one chaser per particle and one
// alpha per slot. A sprite of 3 by 4 has a diagonal of 5, and the half size (1, 2, 3) has a length
// of sqrt(14), so the expected radius is sqrt(14) + 2.5. A change to the box or particle count
// must be carried into these tables too.
testdata::FogBoxSpec TwoBoxSpec() {
    testdata::FogBoxSpec spec;
    spec.boxes = {BoxAt(0, 0, 20), BoxAt(4, 0, 20)};
    spec.activeBoxes = 2;
    spec.particles = 3;
    spec.halfSize = {1, 2, 3};
    spec.frameRects = {{0, 0, 0.5f, 0.5f}, {0.5f, 0, 1, 0.5f}};
    spec.frameSequence = {1, 0};
    spec.sequenceCols = 2;
    spec.keyCount = 2;
    spec.keys = {{2.0f, 0.1f, {10, 20, 30, 40}, {50, 60, 70, 80}}, {1.0f, 0.0f, {1, 2, 3, 4}, {5, 6, 7, 8}}};
    spec.chasers = {{{1, 2, 3}, {4, 5, 6}, 7}, {{-1, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}, 1}};
    spec.fade = {0.5f, 2.0f, 0.25f};
    spec.width = 3.0f;
    spec.height = 4.0f;
    spec.nearStart = 2.0f;
    spec.nearLength = 4.0f;
    spec.alphas = {1, 2, 3, 4, 5, 6};
    return spec;
}

}  // namespace

// The colour checks at the end follow from the two keys: halfway between red 10 and red 1 is 5.5,
// which is stored as 5.
TEST_F(FogBoxLoad, ReadsTheRecordAndSetsUpTheTank) {
    testdata::FogBoxSpec spec = TwoBoxSpec();
    spec.mode = 4;
    spec.transparency = 2;
    CFogBoxNodeFx* pNode = Load(spec);
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    EXPECT_EQ(pNode->m_ui32BoxCount, 2u);
    EXPECT_EQ(pNode->m_ui32ActiveBoxes, 2u);
    EXPECT_EQ(pNode->m_ui32Particles, 3u);
    EXPECT_EQ(pNode->m_ui32Slots, 6u);
    EXPECT_EQ(pNode->m_pBoxes[1].m_pMatrix->m_Pos.x, 4.0f);
    EXPECT_EQ(pNode->m_pBoxes[1].m_fScale, 1.0f);
    EXPECT_EQ(pNode->m_pBoxes[1].m_pOwner, nullptr);
    EXPECT_EQ(pNode->m_aFrameRects[1][0], 0.5f);
    EXPECT_EQ(pNode->m_aui8FrameSequence[0], 1);
    EXPECT_EQ(pNode->m_aKeys[0].m_ColourB.a, 80);
    // The chaser's second vector is its current point; for chaser 0 that is (4, 5, 6).
    EXPECT_EQ(pNode->m_pChasers[0].m_vCurrent.z, 6.0f);
    EXPECT_EQ(pNode->m_pChasers[1].m_fSpeed, 2.0f);
    EXPECT_EQ(pNode->m_Fade.m_fValue, 0.25f);
    EXPECT_EQ(pNode->m_pAlphas[5], 6);
    // Half the box diagonal plus half the sprite diagonal.
    EXPECT_NEAR(pNode->m_fRadius, std::sqrt(14.0f) + 2.5f, 1e-5f);
    // The inverse of the near length: 1 / 4.
    EXPECT_EQ(pNode->m_fNearFadeInv, 0.25f);

    KitParticleTank* pTank = Tank();
    ASSERT_EQ(pNode->GetTank(), pTank);
    EXPECT_EQ(pTank->m_afSize[0], 3.0f);
    EXPECT_EQ(pTank->m_afSize[1], 4.0f);
    EXPECT_TRUE(pTank->m_ui32DataFlags & KIT_PRT_CONST_UV2);
    // The frame sequence begins with rectangle 1, whose third value is 1; rectangle 0 has 0.5
    // there.
    EXPECT_EQ(pTank->m_afTexCoords[2], 1.0f);
    EXPECT_EQ(m_pGeometry->GetTransparencyMode(), 2u);
    EXPECT_EQ(m_pGeometry->GetAtomic()->m_afBoundingSphere[3], 100000.0f);
    EXPECT_EQ(m_pGeometry->GetAtomic()->m_pFrame, nullptr) << "the sprites are written in world space";
    // Mode 4: the tank holds the loaded points in every box block, coloured by height.
    for (uint32_t b = 0; b < 2; ++b) {
        // Box 1 stands at x 4, yet its block holds the same points as that of box 0: in this mode
        // the loaded points are not shifted by the box's place.
        EXPECT_EQ(Position(b * 3 + 0).z, 6.0f);
        EXPECT_EQ(Position(b * 3 + 2).x, 0.5f);
    }
    // Particle 0 stands at y 5, above the box: the last key's first colour.
    EXPECT_EQ(Colour(0)[0], 1);
    // Particle 1 at y 0: halfway from key 0 to key 1.
    EXPECT_EQ(Colour(1)[0], 5);
}

TEST_F(FogBoxLoad, SaveWritesTheFullTablesAndReadsBackTheSame) {
    for (uint8_t ui8Mode : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE("mode " + std::to_string(ui8Mode));
        testdata::FogBoxSpec spec = TwoBoxSpec();
        spec.mode = ui8Mode;
        // In mode 2 the product of the grid must equal the particle count, here 3 * 1 * 1 = 3, or
        // the record is refused.
        if (ui8Mode == 2) spec.grid = {3, 1, 1};
        if (ui8Mode == 1) spec.startAngles = {0.5f, 1.0f, 1.5f};
        CFogBoxNodeFx* pNode = Load(spec);
        ASSERT_TRUE(m_bLoaded) << LastRecordError();
        const std::vector<uint8_t> saved = scenetest::SavedRecord(pNode);
        // After the fog byte: 72 atlas units (36 rectangles, 36 sequence bytes) and 8 keys.
        const size_t atUnits = 1 + 8 + 2 * 64 + 2 + 5 + 12 + 12 + 4;
        // Makes sure the four bytes copied next lie inside the saved record.
        ASSERT_GT(saved.size(), atUnits + 4);
        uint32_t ui32Units;
        std::memcpy(&ui32Units, saved.data() + atUnits, 4);
        EXPECT_EQ(ui32Units, 72u);
        // Skips the unit count and the full atlas tables: 72 * 8 = 576 bytes of rectangles and 36
        // of sequence. The spec fills 2 rectangles, 2 frames and 2 keys, but Save writes the
        // tables at full size.
        const size_t atKeys = atUnits + 4 + 72 * 8 + 36 + 2 + 4;
        uint32_t ui32Keys;
        std::memcpy(&ui32Keys, saved.data() + atKeys, 4);
        EXPECT_EQ(ui32Keys, 8u);

        // The saved record is a record again: loaded behind a scene node record, it saves the same.
        testdata::ByteWriter out;
        testdata::NodeSpec node;
        node.firstRenderable = 0;
        testdata::NodeRecord(node)(out);
        out.Raw(saved);
        CFogBoxNodeFx* pAgain = Make<CFogBoxNodeFx>();
        ASSERT_TRUE(scenetest::LoadRecord(pAgain, out.bytes, &m_Resolver)) << LastRecordError();
        // The second node gets no AfterLoad, so what it saves comes from loading alone.
        EXPECT_EQ(scenetest::SavedRecord(pAgain), saved);
        pAgain->Release();
    }
}

TEST_F(FogBoxLoad, BadRecordsAreRefusedAndNothingIsKept) {
    struct BadCase {
        const char* name;
        std::function<void(testdata::FogBoxSpec&)> spoil;
        // Part of the expected message. It ties each refusal to the fault the case planted, not to
        // some other check that failed earlier.
        const char* says;
    };
    // Some cases change several values to leave one fault. Without particles the slots and chasers
    // go as well; 5 slots fall short of 2 * 3 = 6; and frame 36 is the first past the rectangles 0
    // to 35.
    const BadCase cases[] = {
        {"more active boxes than boxes", [](auto& s) { s.activeBoxes = 3; }, "3 active boxes of 2"},
        {"box matrices past the stream", [](auto& s) { s.boxCount = 100000; }, "box matrices"},
        {"motion mode 5", [](auto& s) { s.mode = 5; }, "motion mode 5"},
        {"transparency mode 4", [](auto& s) { s.transparency = 4; }, "transparency mode 4"},
        {"no particles", [](auto& s) { s.particles = 0; s.slots = 0; s.chasers.clear(); }, "0 particles"},
        {"more sprites than a tank holds", [](auto& s) { s.particles = 9000; s.chasers.clear(); },
         "more than a tank holds"},
        {"fewer slots than the boxes need", [](auto& s) { s.slots = 5; }, "5 particle slots for 6"},
        {"a grid that is not the particle count", [](auto& s) { s.mode = 2; s.grid = {2, 2, 1}; },
         "a grid of 4 points for 3"},
        {"74 atlas units", [](auto& s) { s.frameUnits = 74; }, "74 atlas units"},
        {"a frame past the rectangles", [](auto& s) { s.frameSequence = {0, 36}; }, "names rectangle 36"},
        {"a sequence of 37 frames", [](auto& s) { s.sequenceCols = 37; s.sequenceRows = 1; }, "37 frames"},
        {"no colour key in use", [](auto& s) { s.keyCount = 0; }, "0 colour keys"},
        {"nine colour keys in use", [](auto& s) { s.keyCount = 9; }, "9 colour keys"},
        {"nine key records", [](auto& s) { s.keys.resize(9); }, "9 colour key records"},
        {"chasers past the stream", [](auto& s) { s.particles = 2000; s.slots = 4000; s.chaserCount = 1; s.alphaCount = 0; },
         "particle chasers"},
        {"alphas cut short", [](auto& s) { s.alphaCount = 4; }, "cut short"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        testdata::FogBoxSpec spec = TwoBoxSpec();
        c.spoil(spec);
        // The tank size is given because Load would otherwise work it out from the spoiled spec.
        // Eight is more than the 6 sprites of the good record, so the tank causes no refusal.
        CFogBoxNodeFx* pNode = Load(spec, 8);
        EXPECT_FALSE(m_bLoaded);
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("fog box node"), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(pNode->m_pBoxes, nullptr);
        EXPECT_EQ(pNode->m_pChasers, nullptr);
        EXPECT_EQ(pNode->m_pSlots, nullptr);
        EXPECT_EQ(pNode->m_ui32BoxCount, 0u);
        // AfterLoad has already run on the refused node and must not have attached the tank.
        EXPECT_EQ(pNode->GetTank(), nullptr);
        // A refused node stays in the scene and draws nothing.
        Step(pNode, 0.1f);
        EXPECT_EQ(Tank()->m_ui32Count, 0u);
    }
}

TEST_F(FogBoxLoad, ATankTooSmallForTheBoxesLeavesTheNodeDrawingNothing) {
    CFogBoxNodeFx* pNode = Load(TwoBoxSpec(), 5);
    // The record itself is good, so loading succeeds although 5 entries cannot hold 2 * 3 = 6
    // sprites. The shortage shows in the error text and the missing tank.
    EXPECT_TRUE(m_bLoaded);
    EXPECT_NE(std::string(LastRecordError()).find("fog box node"), std::string::npos) << LastRecordError();
    EXPECT_EQ(pNode->GetTank(), nullptr);
    Step(pNode, 0.1f);
    EXPECT_EQ(Tank()->m_ui32Count, 0u);
    EXPECT_EQ(m_Lists.Total(), 0u);
}

TEST_F(FogBoxLoad, AnAfterLoadOnAnotherThreadScattersFromThatThreadsStreamAndLeavesTheMainOneAlone) {
    // The scatter the main thread draws from seed 3, to compare with.
    CKVisualRandom::Seed(3);
    Load(TwoBoxSpec());
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    std::vector<CVector3> scatter;
    // Copied out now, because Position reads the current tank and that one is replaced below.
    for (uint32_t i = 0; i < 6; ++i) scatter.push_back(Position(i));

    // The same record, after-loaded on a thread of its own as a streamed sector is.
    m_pGeometry = MakeTank(6);
    m_Resolver.m_Objects = {m_pGeometry};
    CFogBoxNodeFx* pNode = Make<CFogBoxNodeFx>();
    ASSERT_TRUE(scenetest::LoadRecord(pNode, Bytes(TwoBoxSpec()), &m_Resolver)) << LastRecordError();
    // Seeded after the record is read, so the main stream stands at its start when the thread
    // begins. A draw from it during AfterLoad would change the value compared at the end.
    CKVisualRandom::Seed(40);
    uint32_t ui32State = 40;
    const uint32_t ui32MainNext = Random15Step(ui32State);
    std::thread streaming([pNode] {
        // The same seed as the first scatter, but set on this thread: equal positions then mean
        // that AfterLoad drew from this thread's stream.
        CKVisualRandom::Seed(3);
        pNode->AfterLoad(0);
    });
    // The tank may be read here only once the thread has finished writing it.
    streaming.join();
    for (uint32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(Position(i).x, scatter[i].x) << i;
        EXPECT_EQ(Position(i).y, scatter[i].y) << i;
        EXPECT_EQ(Position(i).z, scatter[i].z) << i;
    }
    EXPECT_EQ(CKVisualRandom::Next(), ui32MainNext) << "the main thread's stream did not move";
}
