// The electric arc as its owner plays it and the player sees it: the ribbon's vertices and
// texture frame, its branch, the node stretched between the points and facing the view,
// the fades frame by frame, its life, and the owner's hold on it.
#include <gtest/gtest.h>

#include <cmath>

#include "ArcFixture.h"
#include "core/math/CMatrix.h"
#include "effects/arcs/CKElectricArcFxData.h"
#include "effects/arcs/CKElectricArcNodeFx.h"

namespace arctest {
namespace {

// Plays arcs by hand and reads the results from the meshes, the node's matrix and the arc's own
// fields. Each test sets up the shared data object first, then makes an arc over fresh meshes,
// borrows it and steps it with chosen frame times. The order matters, since starting already fixes
// the life, the fade times and the first ribbon from the data. Times and speeds are picked so that
// the expected opacity or position can be worked out by hand. The ribbon helpers read the meshes
// of the arc made last.
class ElectricArcTest : public ArcFixture {
protected:
    // Plain defaults that keep the effects apart: no jitter gives a straight ribbon, a reshape
    // interval of 100 s outlasts the lives used here, and fades of 1000 a second are over in 255 /
    // 1000 = 0.255 s. A test changes only what it is about.
    void SetUp() override {
        ArcFixture::SetUp();
        m_pData = Make<CKElectricArcFxData>();
        m_pData->m_fLife = 5.0f;
        m_pData->m_fHalfWidth = 0.1f;
        m_pData->m_fJitter = 0.0f;
        m_pData->m_fReshapeInterval = 100.0f;
        m_pData->m_fFadeInSpeed = 1000.0f;
        m_pData->m_fFadeOutSpeed = 1000.0f;
        m_pData->m_ui8Frame = 1;
    }
    // A node of a_ui8Segments segments (and branch segments) whose ribbon geometry has
    // a_i32Vertices vertices (just enough by default) and a second geometry of two quads.
    CKElectricArcNodeFx* MakeArc(uint8_t a_ui8Segments, uint8_t a_ui8Branch = 0, int32_t a_i32Vertices = 0) {
        // Zero asks for the exact room, so a vertex written past the needed count would fall
        // outside the mesh. A test that wants to see untouched vertices passes a larger count.
        const int32_t i32Vertices =
            a_i32Vertices ? a_i32Vertices : CKElectricArcNodeFx::RibbonVertices(a_ui8Segments, a_ui8Branch);
        // Each call replaces these members, so a test with two arcs has to keep the first ribbon's
        // pointer itself.
        m_pRibbon = MakeMesh(i32Vertices);
        m_pQuads = MakeMesh(CKElectricArcNodeFx::kQuadVertices);
        m_pNode = MakeNodeWith({m_pRibbon, m_pQuads});
        auto* pArc = Make<CKElectricArcNodeFx>();
        pArc->m_pNode = m_pNode;
        pArc->m_ui8Segments = a_ui8Segments;
        pArc->m_ui8BranchSegments = a_ui8Branch;
        // Called once the node and segment counts are in place, in the order a loader would
        // follow. The flags are set after it, so the arc begins idle whatever this call did to
        // them.
        pArc->AfterLoad(0);
        pArc->m_ui8Flags = CKFxNodeInterface::kIdle;
        return pArc;
    }
    // Borrowed as the potion does: reserved for this test, started.
    void Borrow(CKElectricArcNodeFx* a_pArc) {
        // Data, flag and owner come before the start, as the start works from the data. The owned
        // flag is added to the flags already there, so that the others are kept.
        a_pArc->SetFxData(m_pData);
        a_pArc->SetFxFlags(a_pArc->GetFxFlags() | CKFxNodeInterface::kOwned);
        a_pArc->SetOwner(this);
        a_pArc->Start();
    }
    void Frames(CKElectricArcNodeFx* a_pArc, int a_iCount, float a_fStep) {
        for (int i = 0; i < a_iCount; ++i) a_pArc->Update(m_Frame.Step(a_fStep));
    }
    // The middle and the half-width vector of ribbon pair a_i32Pair.
    CVector3 PairCentre(int32_t a_i32Pair) const {
        // Pair k is made of vertices 2k and 2k + 1. The branch pairs follow the ribbon's, so with
        // 4 segments the first branch pair is number 5.
        const CVector3 a = Vertex(m_pRibbon, 2 * a_i32Pair), b = Vertex(m_pRibbon, 2 * a_i32Pair + 1);
        return CVector3{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    }
    // Points from the odd vertex to the even one, and its length is the whole width: a half width
    // of 0.1 gives 0.2.
    CVector3 PairSpan(int32_t a_i32Pair) const {
        const CVector3 a = Vertex(m_pRibbon, 2 * a_i32Pair), b = Vertex(m_pRibbon, 2 * a_i32Pair + 1);
        return CVector3{a.x - b.x, a.y - b.y, a.z - b.z};
    }

    CKElectricArcFxData* m_pData = nullptr;
    CGeometry* m_pRibbon = nullptr;
    CGeometry* m_pQuads = nullptr;
    CNode* m_pNode = nullptr;
};

// No update is run, so this also shows that starting alone shapes the ribbon. With 4 segments
// there are 5 pairs spread along z from -0.5 to 0.5, and the curve rises from 0 to 0.4.
TEST_F(ElectricArcTest, TheRibbonRunsFromTheStartPairThroughTheCurveToThePinnedEnd) {
    m_pData->m_ui8DataFlags = CKElectricArcFxData::kFlagJitterCurve;
    m_pData->m_aJitterKeys.Append({0.0f, 0.0f});
    m_pData->m_aJitterKeys.Append({1.0f, 0.4f});
    m_pData->m_ui8Frame = 2;
    CKElectricArcNodeFx* pArc = MakeArc(4);
    pArc->m_ui8FrameCount = 2;
    Borrow(pArc);
    EXPECT_FALSE(pArc->IsIdle());
    EXPECT_FALSE(m_pNode->IsFrozen());
    for (int32_t i = 0; i <= 4; ++i) {
        SCOPED_TRACE(i);
        // Inner points sit on the curve; the ends on the axis.
        const float fX = i == 0 || i == 4 ? 0.0f : 0.4f * float(i) / 4.0f;
        // For pair 2 the curve is read at 2 / 4, which puts the centre at x = 0.2 and z = 0. At
        // pair 4 the curve would give 0.4, but the end is pinned to the axis and stays at 0.
        const CVector3 centre = PairCentre(i), span = PairSpan(i);
        EXPECT_NEAR(centre.x, fX, 1e-5f);
        EXPECT_NEAR(centre.y, 0.0f, 1e-6f);
        EXPECT_NEAR(centre.z, -0.5f + float(i) / 4.0f, 1e-5f);
        EXPECT_NEAR(span.x, 0.2f, 1e-5f) << "vertex 2k at + half width, 2k + 1 at -";
        EXPECT_NEAR(span.y, 0.0f, 1e-6f);
        EXPECT_NEAR(span.z, 0.0f, 1e-6f);
        // Frame 2 of 2, mirrored on every other segment.
        const float fV = i % 2 ? 1.0f : 0.5f;
        // Frame 2 of 2 covers V from 0.5 to 1. Swapping the two edges on alternate pairs mirrors
        // the picture from segment to segment, so neighbours meet without a jump.
        EXPECT_FLOAT_EQ(U(m_pRibbon, 2 * i), 0.0f);
        EXPECT_FLOAT_EQ(U(m_pRibbon, 2 * i + 1), 1.0f);
        EXPECT_FLOAT_EQ(V(m_pRibbon, 2 * i), fV);
        EXPECT_FLOAT_EQ(V(m_pRibbon, 2 * i + 1), fV);
    }
    // Corner order of one quad: both V edges at U = 0, then both at U = 1. The second quad repeats
    // it, hence the index modulo 4.
    const float afQuadV[4] = {0.5f, 1.0f, 0.5f, 1.0f}, afQuadU[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    for (int32_t v = 0; v < CKElectricArcNodeFx::kQuadVertices; ++v) {
        EXPECT_FLOAT_EQ(U(m_pQuads, v), afQuadU[v % 4]) << v;
        EXPECT_FLOAT_EQ(V(m_pQuads, v), afQuadV[v % 4]) << v;
    }
    EXPECT_EQ(pArc->m_ui8Frame, 2);
}

// The data asks for frame 3 of a texture with 2. Both meshes must keep the sentinel, which can be
// compared exactly because it was stored and never computed with.
TEST_F(ElectricArcTest, AFrameTheTextureLacksLeavesTheCoordinates) {
    m_pData->m_ui8Frame = 3;
    CKElectricArcNodeFx* pArc = MakeArc(2);
    pArc->m_ui8FrameCount = 2;
    Borrow(pArc);
    EXPECT_EQ(V(m_pRibbon, 0), kUnwritten);
    EXPECT_EQ(V(m_pQuads, 0), kUnwritten);
}

// The smallest arc: two pairs, so 4 vertices, in a mesh of 8. The jitter must move neither end,
// and the last 4 vertices must keep their sentinel.
TEST_F(ElectricArcTest, AOneSegmentArcWritesOnlyTheStartAndEndPairs) {
    m_pData->m_fJitter = 0.3f;  // no inner point to move
    CKElectricArcNodeFx* pArc = MakeArc(1, 0, 8);
    Borrow(pArc);
    EXPECT_NEAR(PairCentre(0).z, -0.5f, 1e-6f);
    EXPECT_NEAR(PairCentre(0).x, 0.0f, 1e-6f);
    EXPECT_NEAR(PairCentre(1).z, 0.5f, 1e-6f);
    EXPECT_NEAR(PairCentre(1).x, 0.0f, 1e-6f);
    for (int32_t v = 4; v < 8; ++v) EXPECT_EQ(Vertex(m_pRibbon, v).x, kUnwritten) << v;
}

// Checks the matrix that places the unit arc in the world. In the last case the points lie along
// the camera's direction, where a plain cross product of the two is zero, and the width must still
// come out as a unit vector across the view.
TEST_F(ElectricArcTest, TheNodeStretchesBetweenThePointsAndFacesTheView) {
    struct Case {
        const char* what;
        CVector3 start, end;
        bool wide;
    } cases[] = {{"across the view", {1.0f, 2.0f, 5.0f}, {4.0f, 2.0f, 5.0f}, false},
                 {"slanting away", {0.0f, 0.0f, 3.0f}, {0.0f, 4.0f, 6.0f}, false},
                 {"width growing", {-2.0f, 1.0f, 4.0f}, {2.0f, 1.0f, 4.0f}, true},
                 {"along the view", {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 7.0f}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pData->m_ui8DataFlags = c.wide ? CKElectricArcFxData::kFlagWidthGrows : 0;
        CKElectricArcNodeFx* pArc = MakeArc(3);
        Borrow(pArc);
        // Comes after the borrowing, because the ends are taken only from the owner. The update
        // that follows brings the matrix up to the new ends.
        pArc->SetEnds(&c.start, &c.end, this);
        Frames(pArc, 1, 0.01f);
        const CMatrix* pMatrix = m_pNode->GetModellingMatrix();
        const CVector3 along{c.end.x - c.start.x, c.end.y - c.start.y, c.end.z - c.start.z};
        const float fDistance = Length(along);
        EXPECT_NEAR(pMatrix->m_Pos.x, 0.5f * (c.start.x + c.end.x), 1e-5f);
        EXPECT_NEAR(pMatrix->m_Pos.y, 0.5f * (c.start.y + c.end.y), 1e-5f);
        EXPECT_NEAR(pMatrix->m_Pos.z, 0.5f * (c.start.z + c.end.z), 1e-5f);
        // The unit arc's z runs along the points (one way or the other), its length theirs.
        EXPECT_NEAR(Length(pMatrix->m_At), fDistance, 1e-4f);
        // The product reaches the squared distance only if both vectors are parallel: for the
        // slanting case the way is (0, 4, 3), its length 5 and the product 25. The absolute value
        // allows either direction.
        EXPECT_NEAR(std::fabs(Dot(pMatrix->m_At, along)), fDistance * fDistance, 1e-3f);
        // With the growing width the scale across equals the distance, 4 in that case; otherwise
        // it stays 1 however far apart the points are.
        EXPECT_NEAR(Length(pMatrix->m_Right), c.wide ? fDistance : 1.0f, 1e-4f);
        EXPECT_NEAR(Length(pMatrix->m_Up), 1.0f, 1e-4f);
        EXPECT_NEAR(Dot(pMatrix->m_Right, pMatrix->m_At), 0.0f, 1e-4f);
        // The ribbon's face turns to the view: its width lies across the way the view looks.
        EXPECT_NEAR(Dot(pMatrix->m_Right, m_Camera.m_Direction), 0.0f, 1e-4f);
    }
}

// The owner is told by address alone, so any other variable serves as a stranger. Calls from it
// are ignored without an error, and the ends stay at the unit arc from z = 0 to z = 1.
TEST_F(ElectricArcTest, OnlyTheOwnerMovesTheEnds) {
    CKElectricArcNodeFx* pArc = MakeArc(2);
    Borrow(pArc);
    int other = 0;
    const CVector3 a{1.0f, 1.0f, 1.0f}, b{2.0f, 2.0f, 2.0f}, c{3.0f, 3.0f, 3.0f};
    pArc->SetEnds(&a, &b, &other);
    pArc->SetStart(&c, &other);
    EXPECT_FLOAT_EQ(pArc->m_vStart.x, 0.0f);
    EXPECT_FLOAT_EQ(pArc->m_vEnd.z, 1.0f);
    pArc->SetEnds(&a, &b, this);
    // Replaces the start that the line before had set and leaves the end alone, so x reads 3 at
    // the start and 2 at the end.
    pArc->SetStart(&c, this);
    EXPECT_FLOAT_EQ(pArc->m_vStart.x, 3.0f);
    EXPECT_FLOAT_EQ(pArc->m_vEnd.x, 2.0f);
    // Given back, it plays on but no longer listens.
    pArc->CKNodeFx::Release(this);
    // Would bring x down to 1 if it were still heard.
    pArc->SetStart(&a, this);
    EXPECT_FLOAT_EQ(pArc->m_vStart.x, 3.0f);
    EXPECT_FALSE(pArc->IsIdle());
}

// The opacity is a byte, and 30 a second at 60 frames is only 0.5 a frame, 12 a second only 0.2.
// If each frame were cut to a whole number, the fade would never move, so the fractions have to
// add up over the frames.
TEST_F(ElectricArcTest, SlowFadesMoveAtSixtyFramesASecond) {
    constexpr float kStep = 1.0f / 60.0f;
    struct Case {
        const char* what;
        float fadeIn, fadeOut, life;
        int framesBefore, frames;  // frames run before the measure, then measured
        float from, change;        // the opacity before the measured frames, and its change
    } cases[] = {
        {"fade-in of 30 a second", 30.0f, 1000.0f, 20.0f, 0, 60, 0.0f, 30.0f},
        {"fade-in of 12 a second", 12.0f, 1000.0f, 20.0f, 0, 120, 0.0f, 24.0f},
        // 255 / 40 = 6.375 s of fade-out before the end of a 10 s life: it starts at 3.625 s.
        {"fade-out of 40 a second", 1000.0f, 40.0f, 10.0f, 3 * 60 + 37, 60, 255.0f, -40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_pData->m_fFadeInSpeed = c.fadeIn;
        m_pData->m_fFadeOutSpeed = c.fadeOut;
        m_pData->m_fLife = c.life;
        // A new arc for each case, made after the data was changed, so no opacity or elapsed time
        // carries over.
        CKElectricArcNodeFx* pArc = MakeArc(2);
        Borrow(pArc);
        EXPECT_EQ(pArc->m_ui8Alpha, 0);
        // For the fade-out this is 217 frames, about 3.617 s, just before the fade starts at 3.625
        // s. The 60 measured frames then hold almost a full second of it, which the tolerance of
        // 1.5 allows for.
        Frames(pArc, c.framesBefore, kStep);
        EXPECT_NEAR(pArc->m_ui8Alpha, c.from, 1.0f);
        Frames(pArc, c.frames, kStep);
        EXPECT_NEAR(float(pArc->m_ui8Alpha), c.from + c.change, 1.5f);
        // What the player sees: every geometry at that opacity, blended while below 255.
        for (CGeometry* p : {m_pRibbon, m_pQuads}) {
            EXPECT_EQ(p->m_Colour.a, pArc->m_ui8Alpha);
            EXPECT_NE(p->m_ui32Flags & CRendable::kTranslucent, 0u);
        }
    }
}

// With a life of 1 s and 2.55 s of fade-out, the fade would have to start at 1 - 2.55 = -1.55 s.
// It therefore applies from the first frame and the fade-in never shows.
TEST_F(ElectricArcTest, AFadeOutLongerThanTheLifeBeginsAtOnceAndTheArcEndsWithItsLife) {
    m_pData->m_fLife = 1.0f;
    m_pData->m_fFadeOutSpeed = 100.0f;  // 2.55 s of fade-out
    CKElectricArcNodeFx* pArc = MakeArc(2);
    Borrow(pArc);
    EXPECT_LT(pArc->m_fFadeOutStart, 0.0f);
    int iFrames = 0;
    // The count of 100 ends the loop if the arc never becomes idle, so a failure is reported
    // instead of hanging.
    while (!pArc->IsIdle() && iFrames < 100) {
        // Steps of 0.125 s add up exactly in binary, so the eighth update lands on 1.0 with no
        // rounding to shift the count.
        pArc->Update(m_Frame.Step(0.125f));
        EXPECT_EQ(pArc->m_ui8Alpha, 0) << "never seen";
        ++iFrames;
    }
    EXPECT_EQ(iFrames, 8) << "it ends when its life is over";
    EXPECT_TRUE(m_pNode->IsFrozen());
    EXPECT_TRUE(pArc->IsOwnedBy(this)) << "ended, still reserved until its owner lets go";
}

// A life of 2 with a variation of 0.5 may fall anywhere from 1.5 to 2.5. The life is drawn anew at
// each start, so borrowing and stopping the one arc 40 times samples it without any update.
TEST_F(ElectricArcTest, AVaryingLifeStaysWithinItsVariation) {
    m_pData->m_ui8DataFlags = CKElectricArcFxData::kFlagLifeVaries;
    m_pData->m_fLife = 2.0f;
    m_pData->m_fLifeVariation = 0.5f;
    CKElectricArcNodeFx* pArc = MakeArc(2);
    // Both begin outside the allowed range, on the far side, so the first life drawn replaces
    // them.
    float fLow = 10.0f, fHigh = 0.0f;
    for (int i = 0; i < 40; ++i) {
        Borrow(pArc);
        fLow = std::fmin(fLow, pArc->m_fLife);
        fHigh = std::fmax(fHigh, pArc->m_fLife);
        pArc->Stop(this);
    }
    EXPECT_GE(fLow, 1.5f);
    EXPECT_LE(fHigh, 2.5f);
    EXPECT_GT(fHigh - fLow, 0.3f) << "it does vary";
}

// The branch has 4 pairs after the ribbon's 5, so vertices 10 to 17. They are laid on the centre
// while no point is chosen, which keeps the branch from showing, and get their place when the
// ribbon is next shaped.
TEST_F(ElectricArcTest, TheBranchIsCollapsedUntilItsPointIsChosenThenLiesAcrossItsWay) {
    // Inner points on the diagonal x = z + 0.5: every segment runs at 45 degrees.
    m_pData->m_ui8DataFlags = CKElectricArcFxData::kFlagJitterCurve | CKElectricArcFxData::kFlagSignedBranch;
    m_pData->m_aJitterKeys.Append({0.0f, 0.0f});
    m_pData->m_aJitterKeys.Append({1.0f, 1.0f});
    m_pData->m_fBranchLength = 0.6f;
    m_pData->m_fBranchWidth = 0.5f;
    m_pData->m_fBranchJitter = 0.3f;
    // Shorter than the single step of 0.02 s below, so that one update both picks the point and
    // reshapes the ribbon.
    m_pData->m_fReshapeInterval = 0.01f;
    constexpr uint8_t kSegments = 4, kBranch = 3;
    CKElectricArcNodeFx* pArc = MakeArc(kSegments, kBranch);
    Borrow(pArc);
    EXPECT_EQ(pArc->m_i16BranchPoint, CKElectricArcNodeFx::kNoBranchPoint);
    for (int32_t k = 0; k <= kBranch; ++k) {
        const CVector3 a = Vertex(m_pRibbon, 2 * (kSegments + 1 + k));
        EXPECT_NEAR(Length(a), 0.0f, 1e-6f) << "no point yet: the branch lies on the centre";
    }
    // The first update picks an inner point and, past the interval, shapes the ribbon anew.
    pArc->Update(m_Frame.Step(0.02f));
    // Points 0 and 4 are the pinned ends, so only 1 to 3 can carry a branch. These are asserts
    // because the pair lookups below depend on the number.
    ASSERT_GE(pArc->m_i16BranchPoint, 1);
    ASSERT_LE(pArc->m_i16BranchPoint, kSegments - 1);
    const CVector3 from = PairCentre(pArc->m_i16BranchPoint);
    EXPECT_NEAR(PairCentre(kSegments + 1).x, from.x, 1e-5f) << "the branch starts at its point";
    EXPECT_NEAR(PairCentre(kSegments + 1).z, from.z, 1e-5f);
    // The branch width is a share of the ribbon's half width: 0.5 of 0.1 is 0.05, so a pair of the
    // branch spans 0.1.
    const float fHalf = 0.5f * 0.1f;
    const CVector3 way{0.70710678f, 0.0f, 0.70710678f};
    for (int32_t k = 0; k <= kBranch; ++k) {
        SCOPED_TRACE(k);
        const CVector3 span = PairSpan(kSegments + 1 + k);
        // The jitter may shift a pair's centre but not turn its width, so the span has to stay at
        // right angles to the way at each pair.
        EXPECT_NEAR(Dot(span, way), 0.0f, 1e-5f) << "across the branch's way";
        EXPECT_NEAR(Length(span), 2.0f * fHalf, 1e-5f);
        EXPECT_NEAR(span.y, 0.0f, 1e-6f) << "in the ribbon's plane";
    }
}

// The data object is shared, so opacity, elapsed time and ends must live in the node. The first
// arc is played and then left alone while the second one moves; any change in the first means that
// state leaked through the data.
TEST_F(ElectricArcTest, TwoNodesPlayingOneDataKeepTheirOwnState) {
    CKElectricArcNodeFx* pFirst = MakeArc(2);
    // Kept before the second arc is made, since that call points m_pRibbon at a new mesh.
    CGeometry* pFirstRibbon = m_pRibbon;
    CKElectricArcNodeFx* pSecond = MakeArc(2);
    m_pData->m_fFadeInSpeed = 80.0f;
    Borrow(pFirst);
    Frames(pFirst, 10, 0.125f);
    const uint8_t ui8FirstAlpha = pFirst->m_ui8Alpha;
    // Ten steps of 0.125 s are 1.25 s, and at 80 a second that gives exactly 100. The second arc
    // has three steps, 0.375 s, and reaches 30.
    EXPECT_EQ(ui8FirstAlpha, 100);
    Borrow(pSecond);
    const CVector3 start{5.0f, 0.0f, 0.0f};
    pSecond->SetStart(&start, this);
    Frames(pSecond, 3, 0.125f);
    EXPECT_EQ(pFirst->m_ui8Alpha, ui8FirstAlpha);
    EXPECT_EQ(pFirstRibbon->m_Colour.a, ui8FirstAlpha);
    EXPECT_FLOAT_EQ(pFirst->m_fElapsed, 1.25f);
    EXPECT_FLOAT_EQ(pFirst->m_vStart.x, 0.0f);
    EXPECT_EQ(pSecond->m_ui8Alpha, 30);
    pSecond->Stop(this);
    EXPECT_FALSE(pFirst->IsIdle());
}

// Starting without data is accepted and the arc counts as playing, but the first update finds
// nothing to play, returns it to idle and freezes its node.
TEST_F(ElectricArcTest, WithoutDataItEndsAtItsFirstUpdate) {
    CKElectricArcNodeFx* pArc = MakeArc(2);
    pArc->SetOwner(this);
    pArc->Start();
    EXPECT_FALSE(pArc->IsIdle());
    pArc->Update(m_Frame.Step(0.1f));
    EXPECT_TRUE(pArc->IsIdle());
    EXPECT_TRUE(m_pNode->IsFrozen());
}

// Between the keys (0.25, 1) and (0.75, 3), time 0.7 gives 1 + 2 * 0.45 / 0.5 = 2.8. A time before
// the first key also takes the last key's value, so 0.0 gives 3 and not 1.
TEST_F(ElectricArcTest, TheCurveIsLinearBetweenItsKeysAndTheLastValueElsewhere) {
    m_pData->m_ui8DataFlags = CKElectricArcFxData::kFlagJitterCurve;
    EXPECT_EQ(m_pData->CurveAt(0.5f), 0.0f) << "no key";
    m_pData->m_aJitterKeys.Append({0.25f, 1.0f});
    EXPECT_EQ(m_pData->CurveAt(0.0f), 1.0f);
    m_pData->m_aJitterKeys.Append({0.75f, 3.0f});
    const struct {
        float t, value;
    } cases[] = {{0.25f, 1.0f}, {0.5f, 2.0f}, {0.7f, 2.8f}, {0.75f, 3.0f}, {1.0f, 3.0f}, {0.0f, 3.0f}};
    for (const auto& c : cases) EXPECT_NEAR(m_pData->CurveAt(c.t), c.value, 1e-5f) << c.t;
    // The keys stay in the list, so the 0 below comes from the cleared flag alone.
    m_pData->m_ui8DataFlags = 0;
    EXPECT_EQ(m_pData->CurveAt(0.5f), 0.0f) << "the curve is not used without its flag";
}

}  // namespace
}  // namespace arctest
