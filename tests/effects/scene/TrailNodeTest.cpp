// The trail node: its record and the records it refuses, its place and sphere once loaded,
// recording, stopping and shrinking, restarting, the strip blocks of several trails, paused
// frames and bone endpoints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/math/CMatrix.h"
#include "core/runtime/CoreUtilities.h"
#include "effects/scene/CTrailNodeFx.h"
#include "effects/scene/CameraSceneFixture.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/effects/TrailRecords.h"

namespace {

// Drives a trail ribbon one frame at a time and reads its history entries and vertex buffer back
// after each update. The fixture builds a geometry of known size filled with a marker position,
// Load() makes a node from a record, and Step() runs one update with emptied render lists. Tests
// place the ends first, then call StartTrail(), which fills the history from them, then place and
// step in turn. A trail of n points keeps 2n history entries, end A's before end B's and newest
// first in each half; its vertices are split between the ends the same way.
constexpr uint32_t kFixedEnds = CTrailNodeFx::FIXED_ENDS << CTrailNodeFx::kModeShift;
// Vertices in the test mesh, shared by the trails of a node. The refusal test also expects this
// number in the error text, so changing it means changing "geometry holds 16" as well.
constexpr int32_t kGeometryRoom = 16;
// Marker position no test places an end at, so a vertex that still holds it was not written by the
// node.
const CVector3 kUntouched{-7.0f, -7.0f, -7.0f};

// A parent whose bones the test places (world-space matrices, as the animated node keeps them).
class BoneRig : public CNode {
public:
    // Only bones 0 and 1 exist; a higher index gets null rather than an address past the array.
    const CMatrix* GetBoneMatrix(uint8_t a_ui8Bone) override { return a_ui8Bone < 2 ? &m_aBones[a_ui8Bone] : nullptr; }
    CMatrix m_aBones[2];
};

// Compares each component on its own against an absolute, inclusive tolerance. A NaN in either
// vector makes the result false.
bool Same(const CVector3& a_A, const CVector3& a_B, float a_fTolerance = 1e-5f) {
    return std::fabs(a_A.x - a_B.x) <= a_fTolerance && std::fabs(a_A.y - a_B.y) <= a_fTolerance &&
           std::fabs(a_A.z - a_B.z) <= a_fTolerance;
}

class TrailNodeTest : public effectstest::CameraSceneFixture {
protected:
    TrailNodeTest() : CameraSceneFixture(3) {}
    void SetUp() override {
        CameraSceneFixture::SetUp();
        // Sized in 64-bit elements so that the byte buffer handed out below is aligned for 8-byte
        // values.
        m_Scratch.resize(kScratchBufferSize / sizeof(uint64_t));
        SetScratchBuffer(m_Scratch.data());
        m_pGeometry = MakeGeometry(0, 0, 0, 1);
        // Replaces the mesh MakeGeometry() gave with one of exactly kGeometryRoom vertices that
        // has both positions and per-vertex colours, the two arrays the tests read back.
        KitGeometry* pMesh = KitGeometryCreate(kGeometryRoom, 1, KIT_GEOMETRY_POSITIONS | KIT_GEOMETRY_PRELIT, true);
        KitAtomicSetGeometry(m_pGeometry->m_pAtomic, pMesh);
        KitGeometryDestroy(pMesh);  // the atomic holds it
        // Has to follow the mesh swap, because Vertices() looks the positions up through
        // m_pGeometry.
        for (int32_t v = 0; v < kGeometryRoom; ++v) Vertices()[v] = kUntouched;
        // The position in this table is the reference number used in the records: 0 is the
        // geometry, 1 and 2 are the hot spots.
        m_Resolver.m_Objects = {m_pGeometry, &m_HotSpotA, &m_HotSpotB};
    }
    void TearDown() override {
        // Null when a test has already released its node, as the refusal test does after each
        // case.
        if (m_pNode) m_pNode->Release();
        // Withdraws the pointer before m_Scratch is destroyed along with the fixture.
        SetScratchBuffer(nullptr);
        CameraSceneFixture::TearDown();
    }

    static testdata::TrailNodeSpec Spec(uint32_t a_ui32Mode, std::vector<testdata::TrailSpec> a_Trails) {
        testdata::TrailNodeSpec spec;
        // Reference 0 is the geometry in the resolver's table, so the strip goes into the
        // 16-vertex mesh.
        spec.node.firstRenderable = 0;
        // The endpoint mode travels inside the node's flag word, shifted up by kModeShift, and has
        // no field of its own.
        spec.node.flags = a_ui32Mode << CTrailNodeFx::kModeShift;
        spec.trails = std::move(a_Trails);
        return spec;
    }
    static testdata::TrailSpec Trail(uint32_t a_ui32Points, uint32_t a_ui32Vertices) {
        testdata::TrailSpec trail;
        trail.points = a_ui32Points;
        trail.vertices = a_ui32Vertices;
        return trail;
    }
    // Loads and after-loads the node; false when the record was refused.
    bool Load(const testdata::TrailNodeSpec& a_Spec) {
        // Overwrites m_pNode without releasing the old one, so a test that loads more than once
        // must release and clear it in between.
        m_pNode = Make<CTrailNodeFx>();
        const bool bLoaded = scenetest::LoadRecord(m_pNode, testdata::RecordData(testdata::TrailNodeRecord(a_Spec)),
                                                   &m_Resolver);
        // Runs after a refused record too, so a node left without trails has to get through
        // AfterLoad() as well.
        m_pNode->AfterLoad(0);
        return bLoaded;
    }
    void Step(uint32_t a_ui32State = CKTimer::RUNNING) {
        // Without this, entries from the previous frame would still count and Drawn() could not
        // tell whether this update drew anything.
        m_Lists.Clear();
        NextFrame();
        // The time step is the same each call, and the tests count updates rather than seconds: a
        // shrinking trail loses one point per running Step().
        m_Timer.Set(0.0f, 1.0f / 30.0f, a_ui32State);
        m_pNode->Update(m_Lists.Get(), &m_Timer, m_pCamera, 0, 0.0f);
    }
    CVector3* Vertices() const {
        // Points into the live mesh, not a copy: writes through it change the mesh, and a later
        // Step() changes what it shows.
        return reinterpret_cast<CVector3*>(m_pGeometry->GetRwGeometry()->m_pMorphTargets[0].m_pPositions);
    }
    // Four bytes per vertex, in the order r, g, b, a; vertex 8 therefore starts at byte 32.
    const uint8_t* Colour(uint32_t a_ui32Vertex) const { return m_pGeometry->GetRwGeometry()->m_pColours + 4 * a_ui32Vertex; }
    bool Drawn() const { return m_Lists.Total() > 0; }
    // Fixed endpoints a unit apart along y, at x.
    static void PlaceEnds(CTrail* a_pTrail, float a_fX) {
        a_pTrail->m_vPointA = CVector3{a_fX, 0.0f, 0.0f};
        a_pTrail->m_vPointB = CVector3{a_fX, 1.0f, 0.0f};
    }

    std::vector<uint64_t> m_Scratch;
    CGeometry* m_pGeometry = nullptr;
    CTrailNodeFx* m_pNode = nullptr;
    CSGHotSpot m_HotSpotA, m_HotSpotB;
    scenetest::TableResolver m_Resolver;
};

TEST_F(TrailNodeTest, ReadsItsTrailsAndSavesTheSameRecord) {
    testdata::TrailSpec first = Trail(4, 8);
    first.boneA = 3;
    first.boneB = 7;
    first.colour = {1, 2, 3, 4};
    first.hotSpotA = 1;
    first.hotSpotB = 2;
    ASSERT_TRUE(Load(Spec(CTrailNodeFx::HOT_SPOT_ENDS, {first, Trail(2, 4)}))) << LastRecordError();
    ASSERT_EQ(m_pNode->m_ui32TrailCount, 2u);
    const CTrail* pTrail = m_pNode->GetTrail(0);
    EXPECT_EQ(pTrail->m_ui8BoneB, 7);
    EXPECT_EQ(pTrail->m_Colour.a, 4);
    EXPECT_EQ(pTrail->m_pHotSpotA, &m_HotSpotA);
    EXPECT_EQ(pTrail->m_pHotSpotB, &m_HotSpotB);
    EXPECT_EQ(pTrail->m_ui32Tail, 0u);
    EXPECT_EQ(pTrail->m_ui8TrailFlags, 0);
    // One zeroed history block shared out in order.
    EXPECT_EQ(pTrail->m_pHistory, m_pNode->m_pHistory);
    // The first trail has 4 points for each of two ends, so it takes entries 0 to 7 and the second
    // trail starts at 8.
    EXPECT_EQ(m_pNode->GetTrail(1)->m_pHistory, m_pNode->m_pHistory + 8);
    // Entry 3 is the last one the second trail owns: 2 points times 2 ends.
    EXPECT_TRUE(Same(m_pNode->GetTrail(1)->m_pHistory[3], CVector3{0, 0, 0}));
    // An index equal to the trail count gives null, not an address past the array.
    EXPECT_EQ(m_pNode->GetTrail(2), nullptr);

    // Built on the same object table as the resolver, so saved pointers turn back into the
    // reference numbers they were loaded from.
    scenetest::TableWriter writer(m_Resolver.m_Objects);
    testdata::TrailNodeSpec expected = Spec(CTrailNodeFx::HOT_SPOT_ENDS, {first, Trail(2, 4)});
    const std::vector<uint8_t> whole = testdata::RecordData(testdata::TrailNodeRecord(expected));
    const std::vector<uint8_t> node = testdata::RecordData(testdata::NodeRecord(expected.node));
    // The node's own part is cut off the front of the expected bytes, so the comparison covers
    // just what follows it in the record.
    EXPECT_EQ(scenetest::SavedRecord(m_pNode, &writer), std::vector<uint8_t>(whole.begin() + long(node.size()), whole.end()));
}

TEST_F(TrailNodeTest, RefusesCountsTheRecordOrTheGeometryCannotHold) {
    struct BadCase {
        const char* name;
        std::function<void(testdata::TrailNodeSpec&)> spoil;
        const char* says;
    };
    // Each case spoils one value of a valid two-trail record using 12 of 16 vertices. For "more
    // vertices than the geometry" the second trail asks for 10, which fits alone but makes 18 with
    // the first trail's 8. For the wrapping case, 8 + 0xFFFFFFFE is 6 in 32 bits, so a 32-bit sum
    // would seem to fit. The hot spot case refers to object 0, the geometry, and is refused even
    // though the node uses fixed ends.
    const BadCase cases[] = {
        {"more trails than bytes", [](auto& s) { s.trailCount = 3; }, "more than"},
        {"an absurd trail count", [](auto& s) { s.trailCount = 0xFFFFFFF0u; }, "trails"},
        {"no history", [](auto& s) { s.trails[0].points = 0; }, "history points"},
        {"too long a history", [](auto& s) { s.trails[0].points = CTrailNodeFx::kMaxPoints + 1; }, "history points"},
        {"an odd vertex count", [](auto& s) { s.trails[1].vertices = 5; }, "odd"},
        {"more vertices than the geometry",
         [](auto& s) { s.trails[1].vertices = kGeometryRoom - 6; },
         "geometry holds 16"},
        {"a vertex count that wraps", [](auto& s) { s.trails[1].vertices = 0xFFFFFFFEu; }, "geometry holds"},
        {"a hot spot of another kind", [](auto& s) { s.trails[0].hotSpotA = 0; }, "hot spot"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the text left by an earlier case could satisfy the search below.
        ClearLastRecordError();
        testdata::TrailNodeSpec spec = Spec(CTrailNodeFx::FIXED_ENDS, {Trail(4, 8), Trail(4, 4)});
        c.spoil(spec);
        EXPECT_FALSE(Load(spec));
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        // Some cases go wrong only in the second trail, so this also shows that a good first trail
        // is not kept.
        EXPECT_EQ(m_pNode->m_ui32TrailCount, 0u);
        EXPECT_EQ(m_pNode->m_pHistory, nullptr);
        Step();  // a refused node is a quiet one
        EXPECT_FALSE(Drawn());
        m_pNode->Release();
        m_pNode = nullptr;
    }
}

TEST_F(TrailNodeTest, AStoppedTrailOfSixteenPointsVanishesAfterSixteenFrames) {
    ASSERT_TRUE(Load(Spec(CTrailNodeFx::FIXED_ENDS, {Trail(16, 8)}))) << LastRecordError();
    CTrail* pTrail = m_pNode->GetTrail(0);
    PlaceEnds(pTrail, 0.0f);
    m_pNode->StartTrail(pTrail);
    for (int i = 1; i <= 20; ++i) {
        PlaceEnds(pTrail, float(i));
        Step();
    }
    EXPECT_TRUE(Drawn());
    // Recording keeps the whole length: the curve runs from the newest end to one 15 back.
    EXPECT_TRUE(Same(Vertices()[0], CVector3{20, 0, 0}));
    EXPECT_TRUE(Same(Vertices()[3], CVector3{5, 0, 0}));
    EXPECT_TRUE(Same(Vertices()[7], CVector3{5, 1, 0}));

    m_pNode->StopTrail(pTrail);
    for (uint32_t k = 1; k <= 16; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        // The ends keep moving after the stop and the head still follows them, which is why the
        // ribbon finishes at x = 36 and not at 20.
        PlaceEnds(pTrail, 20.0f + float(k));
        Step();
        EXPECT_TRUE(Drawn());
        // An assertion, since the tail is used as a history index just below.
        ASSERT_EQ(pTrail->m_ui32Tail, 16u - k);
        // The old end has collapsed onto the last entry still shown.
        const uint32_t ui32Last = pTrail->m_ui32Tail;
        // Empty on the first frame, when the tail is 15; on the last the tail is 0 and entries 1
        // to 15 must all equal entry 0.
        for (uint32_t j = ui32Last + 1; j < 16; ++j) {
            EXPECT_TRUE(Same(pTrail->m_pHistory[j], pTrail->m_pHistory[ui32Last]));
            EXPECT_TRUE(Same(pTrail->m_pHistory[16 + j], pTrail->m_pHistory[16 + ui32Last]));
        }
        // With the ends moving one unit a frame, frame 15 still shows a length of 1, and frame 16
        // shows none.
        const float fLength = Vertices()[0].x - Vertices()[3].x;
        if (k < 16)
            EXPECT_GT(fLength, 0.5f);
        else
            EXPECT_EQ(fLength, 0.0f);
    }
    // Gone: every vertex on the newest ends, and no more work or drawing.
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{36, 0, 0}));
    for (int v = 4; v < 8; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{36, 1, 0}));
    // Moving the ends once the tail has reached 0 must leave the strip alone, so the vertices stay
    // at 36.
    PlaceEnds(pTrail, 50.0f);
    Step();
    EXPECT_FALSE(Drawn());
    EXPECT_TRUE(Same(Vertices()[0], CVector3{36, 0, 0}));
}

TEST_F(TrailNodeTest, AStoppedTrailWhoseEndsStayStillShowsWhatItRecordedAndShrinksFrameByFrame) {
    ASSERT_TRUE(Load(Spec(CTrailNodeFx::FIXED_ENDS, {Trail(8, 8)}))) << LastRecordError();
    CTrail* pTrail = m_pNode->GetTrail(0);
    PlaceEnds(pTrail, 0.0f);
    m_pNode->StartTrail(pTrail);
    for (int i = 1; i <= 12; ++i) {
        PlaceEnds(pTrail, float(i));
        Step();
    }
    // The owner stops and no longer moves the ends, as a ball that has come to rest.
    m_pNode->StopTrail(pTrail);
    EXPECT_FALSE(pTrail->m_ui8TrailFlags & CTrail::kRecording);
    // StopTrail() leaves the strip as the last update wrote it: x = 12 back to x = 5.
    EXPECT_NEAR(Vertices()[0].x - Vertices()[3].x, 7.0f, 1e-4f) << "the newest end to the one 7 back";
    // Each frame the history moves one on and its old end loses one more: the ribbon from
    // x = 12 back to 6, 8 and 10, then nothing.
    const float afLengths[8] = {6, 4, 2, 0, 0, 0, 0, 0};
    for (uint32_t k = 1; k <= 8; ++k) {
        SCOPED_TRACE("frame " + std::to_string(k));
        Step();
        EXPECT_TRUE(Drawn());
        EXPECT_EQ(pTrail->m_ui32Tail, 8u - k);
        EXPECT_TRUE(Same(Vertices()[0], CVector3{12, 0, 0})) << "the head stays where it stopped";
        EXPECT_TRUE(Same(Vertices()[4], CVector3{12, 1, 0}));
        EXPECT_NEAR(Vertices()[0].x - Vertices()[3].x, afLengths[k - 1], 1e-4f);
        EXPECT_NEAR(Vertices()[4].x - Vertices()[7].x, afLengths[k - 1], 1e-4f);
        if (k == 2) {
            // Stopping again does not lengthen a trail already shrinking.
            m_pNode->StopTrail(pTrail);
            EXPECT_EQ(pTrail->m_ui32Tail, 6u);
        }
    }
    Step();
    EXPECT_FALSE(Drawn());
}

TEST_F(TrailNodeTest, TheLoadPutsTheNodeOnItsParentWithASphereNeverCulled) {
    testdata::TrailNodeSpec spec = Spec(CTrailNodeFx::FIXED_ENDS, {Trail(4, 8)});
    // A place away from the origin, so that the identity found below must come from the load
    // replacing the record's matrix.
    spec.node.matrix = testdata::NodeMatrix::At(3.0f, 4.0f, 5.0f);
    ASSERT_TRUE(Load(spec)) << LastRecordError();
    // Before any frame: the strip is written in the parent's space.
    const CMatrix* pMatrix = m_pNode->GetModellingMatrix();
    EXPECT_TRUE(pMatrix->m_ui32Flags & CMatrix::kFlagIdentity);
    EXPECT_TRUE(Same(pMatrix->m_Pos, CVector3{0, 0, 0}));
    const KitAtomic* pAtomic = m_pGeometry->GetAtomic();
    EXPECT_EQ(pAtomic->m_afBoundingSphere[0], 0.0f);
    EXPECT_EQ(pAtomic->m_afBoundingSphere[3], CTrailNodeFx::kBoundRadius);
    // The sphere was changed directly on the atomic, so its world-space bounds must be marked for
    // recalculation.
    EXPECT_TRUE(pAtomic->m_ui8Private & KIT_ATOMIC_WORLD_BOUNDS_DIRTY);
}

TEST_F(TrailNodeTest, StartingAgainBeforeTheTrailVanishesLeavesNoRibbonFromTheOldPlace) {
    ASSERT_TRUE(Load(Spec(CTrailNodeFx::FIXED_ENDS, {Trail(16, 8)}))) << LastRecordError();
    CTrail* pTrail = m_pNode->GetTrail(0);
    PlaceEnds(pTrail, 0.0f);
    m_pNode->StartTrail(pTrail);
    for (int i = 1; i <= 16; ++i) {
        PlaceEnds(pTrail, float(i));
        Step();
    }
    m_pNode->StopTrail(pTrail);
    for (int i = 0; i < 5; ++i) Step();
    // Five of the sixteen shrinking frames have passed, so old positions are still in the history
    // when the trail starts again.
    ASSERT_GT(pTrail->m_ui32Tail, 0u);

    // The ends must be placed before StartTrail(), which copies them into every history entry of
    // both halves.
    PlaceEnds(pTrail, 100.0f);
    m_pNode->StartTrail(pTrail);
    for (uint32_t j = 0; j < 16; ++j) {
        EXPECT_TRUE(Same(pTrail->m_pHistory[j], CVector3{100, 0, 0}));
        EXPECT_TRUE(Same(pTrail->m_pHistory[16 + j], CVector3{100, 1, 0}));
    }
    Step();
    for (int v = 0; v < 4; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{100, 0, 0}));
    for (int v = 4; v < 8; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{100, 1, 0}));
}

// With one point the newest and oldest entries are the same, so there is no curve to spread the
// vertices along and each half sits on its current end.
TEST_F(TrailNodeTest, AOnePointHistoryDrawsADegenerateStripAtItsEnds) {
    ASSERT_TRUE(Load(Spec(CTrailNodeFx::FIXED_ENDS, {Trail(1, 6)}))) << LastRecordError();
    CTrail* pTrail = m_pNode->GetTrail(0);
    PlaceEnds(pTrail, 2.0f);
    m_pNode->StartTrail(pTrail);
    for (int i = 3; i <= 5; ++i) {
        PlaceEnds(pTrail, float(i));
        Step();
        EXPECT_TRUE(Drawn());
        for (int v = 0; v < 3; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{float(i), 0, 0}));
        for (int v = 3; v < 6; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{float(i), 1, 0}));
    }
    // The trail owns vertices 0 to 5; the next one shows that nothing is written past its block.
    EXPECT_TRUE(Same(Vertices()[6], kUntouched));
}

TEST_F(TrailNodeTest, EachTrailWritesItsPositionsAndColoursIntoItsOwnBlock) {
    ASSERT_TRUE(Load(Spec(CTrailNodeFx::FIXED_ENDS, {Trail(4, 8), Trail(2, 4)}))) << LastRecordError();
    CTrail* pFirst = m_pNode->GetTrail(0);
    CTrail* pSecond = m_pNode->GetTrail(1);
    PlaceEnds(pFirst, 1.0f);
    PlaceEnds(pSecond, 5.0f);
    pFirst->m_Colour = CColor{10, 20, 30, 40};
    pSecond->m_Colour = CColor{50, 60, 70, 80};
    // The flag goes up together with the new colour; the update writes the colour to the trail's
    // vertices and takes the flag down, as checked at the end.
    pFirst->m_ui8TrailFlags |= CTrail::kColourChanged;
    pSecond->m_ui8TrailFlags |= CTrail::kColourChanged;
    m_pNode->StartTrail(pFirst);
    m_pNode->StartTrail(pSecond);
    Step();

    const uint8_t aFirst[4] = {10, 20, 30, 40}, aSecond[4] = {50, 60, 70, 80};
    for (uint32_t v = 0; v < 8; ++v) EXPECT_EQ(std::memcmp(Colour(v), aFirst, 4), 0) << v;
    for (uint32_t v = 8; v < 12; ++v) EXPECT_EQ(std::memcmp(Colour(v), aSecond, 4), 0) << v;
    for (uint32_t v = 0; v < 4; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{1, 0, 0})) << v;
    for (uint32_t v = 4; v < 8; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{1, 1, 0})) << v;
    for (uint32_t v = 8; v < 10; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{5, 0, 0})) << v;
    for (uint32_t v = 10; v < 12; ++v) EXPECT_TRUE(Same(Vertices()[v], CVector3{5, 1, 0})) << v;
    // The blocks are packed one after the other, 0 to 7 and 8 to 11, which leaves the last four
    // vertices of the mesh alone.
    for (uint32_t v = 12; v < uint32_t(kGeometryRoom); ++v) EXPECT_TRUE(Same(Vertices()[v], kUntouched)) << v;
    EXPECT_EQ(pFirst->m_ui8TrailFlags & CTrail::kColourChanged, 0);
    EXPECT_EQ(pSecond->m_ui8TrailFlags & CTrail::kColourChanged, 0);
}

TEST_F(TrailNodeTest, APausedFrameFreezesEveryTrail) {
    ASSERT_TRUE(Load(Spec(CTrailNodeFx::FIXED_ENDS, {Trail(8, 8), Trail(8, 8)}))) << LastRecordError();
    CTrail* pRecording = m_pNode->GetTrail(0);
    CTrail* pShrinking = m_pNode->GetTrail(1);
    PlaceEnds(pRecording, 0.0f);
    PlaceEnds(pShrinking, 0.0f);
    m_pNode->StartTrail(pRecording);
    m_pNode->StartTrail(pShrinking);
    for (int i = 1; i <= 4; ++i) {
        PlaceEnds(pRecording, float(i));
        PlaceEnds(pShrinking, float(i));
        Step();
    }
    m_pNode->StopTrail(pShrinking);
    Step();
    // Copies, because updates rewrite both arrays in place. Two trails of 8 points and two ends
    // make 32 history entries, and their strips fill the 16 vertices.
    const std::vector<CVector3> history(m_pNode->m_pHistory, m_pNode->m_pHistory + 32);
    const std::vector<CVector3> strip(Vertices(), Vertices() + 16);
    const uint32_t ui32Tail = pShrinking->m_ui32Tail;
    // Moves the ends far away first, so that a sample taken during a paused frame would show up in
    // the history or the strip.
    PlaceEnds(pRecording, 40.0f);
    PlaceEnds(pShrinking, 40.0f);
    for (uint32_t ui32State : {uint32_t(CKTimer::SUSPENDED), uint32_t(CKTimer::STOPPED), uint32_t(CKTimer::PAUSED)}) {
        Step(ui32State);
        EXPECT_FALSE(Drawn());
        EXPECT_EQ(pShrinking->m_ui32Tail, ui32Tail);
        for (size_t i = 0; i < history.size(); ++i) EXPECT_TRUE(Same(m_pNode->m_pHistory[i], history[i])) << i;
        for (size_t v = 0; v < strip.size(); ++v) EXPECT_TRUE(Same(Vertices()[v], strip[v])) << v;
    }
    // The first running frame picks up where the trails were frozen: one new sample at x = 40 and
    // one point less on the shrinking trail.
    Step();
    EXPECT_TRUE(Same(pRecording->m_pHistory[0], CVector3{40, 0, 0}));
    EXPECT_EQ(pShrinking->m_ui32Tail, ui32Tail - 1);
}

TEST_F(TrailNodeTest, BoneEndsAreBroughtIntoTheStripOnceAndNeverAgain) {
    BoneRig* pRig = Make<BoneRig>();
    // The parent stands at (10, 0, 0) turned a quarter about y.
    CMatrix world;
    world.SetRotationAxisAngle(&CVector3::YAxis, 90.0f);
    world.m_Pos = CVector3{10.0f, 0.0f, 0.0f};
    pRig->GetModellingMatrix()->Copy(&world);
    pRig->MarkChanged();
    pRig->UpdateWorldMatrix();
    CMatrix toParent;
    // Taken after UpdateWorldMatrix(), since the inverse of an outdated world matrix would give
    // wrong expected positions.
    ASSERT_TRUE(toParent.SetInverse(pRig->GetWorldMatrix()));

    ASSERT_TRUE(Load(Spec(CTrailNodeFx::BONE_ENDS, {Trail(4, 8)}))) << LastRecordError();
    // Set before StartTrail(), which already samples the bones through the parent.
    m_pNode->m_pParent = pRig;
    CTrail* pTrail = m_pNode->GetTrail(0);
    auto placeBones = [&](float a_fX) {
        pRig->m_aBones[0].SetIdentity();
        pRig->m_aBones[1].SetIdentity();
        pRig->m_aBones[0].m_Pos = CVector3{a_fX, 2.0f, 3.0f};
        pRig->m_aBones[1].m_Pos = CVector3{a_fX, 5.0f, 3.0f};
    };
    placeBones(0.0f);
    m_pNode->StartTrail(pTrail);
    for (int i = 1; i <= 6; ++i) {
        placeBones(float(i));
        Step();
        // The history keeps the world samples as they were taken, frame after frame.
        for (int k = 0; k < 4; ++k) {
            // StartTrail() filled the history with x = 0, so entries older than the first step
            // stay at 0: after step 1 the row is 1, 0, 0, 0 and after step 6 it is 6, 5, 4, 3.
            // Converting the history itself would transform old samples again on each frame and
            // break this.
            const float fX = float(std::max(i - k, 0));
            EXPECT_TRUE(Same(pTrail->m_pHistory[k], CVector3{fX, 2, 3})) << i << " " << k;
            EXPECT_TRUE(Same(pTrail->m_pHistory[4 + k], CVector3{fX, 5, 3})) << i << " " << k;
        }
    }
    // Both halves' ends are the parent-space images of the newest and oldest samples.
    CVector3 aExpected[4] = {{6, 2, 3}, {3, 2, 3}, {6, 5, 3}, {3, 5, 3}};
    // Converts the expected points in place with the inverse of the parent's world matrix; the
    // wider tolerance below allows for rounding in the matrix work.
    toParent.TransformPoints(aExpected, aExpected, 4);
    EXPECT_TRUE(Same(Vertices()[0], aExpected[0], 1e-4f));
    EXPECT_TRUE(Same(Vertices()[3], aExpected[1], 1e-4f));
    EXPECT_TRUE(Same(Vertices()[4], aExpected[2], 1e-4f));
    EXPECT_TRUE(Same(Vertices()[7], aExpected[3], 1e-4f));
    // The node's own matrix is the identity, its sphere never culled about the parent.
    EXPECT_TRUE(m_pNode->GetModellingMatrix()->m_ui32Flags & CMatrix::kFlagIdentity);
    EXPECT_EQ(m_pGeometry->GetAtomic()->m_afBoundingSphere[3], CTrailNodeFx::kBoundRadius);
}

}  // namespace
