// Billboards: the picture's rectangle and drawing by anchors and size units, blend modes
// and the outline, the visibility source, a texture going away, and the picture record.
#include <cstring>
#include <string>
#include <vector>

#include "Ui2dFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CColor.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "writers/platform/ByteWriter.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"
#include "writers/formats/TwoDChunks.h"
#include "ui/2d/CBillboard2d.h"

using namespace ui2dtest;
using testdata::ByteWriter;
using testsupport::Recorded2dCall;
using testsupport::RecordingToolkit2d;

namespace {

// A point of the unit square through a recorded transform.
void Apply(const KitMatrix& a_M, float a_fX, float a_fY, float* a_pfOutX, float* a_pfOutY) {
    *a_pfOutX = a_M.m_afPos[0] + a_fX * a_M.m_afRight[0] + a_fY * a_M.m_afUp[0];
    *a_pfOutY = a_M.m_afPos[1] + a_fX * a_M.m_afRight[1] + a_fY * a_M.m_afUp[1];
}

// Every expected number in the tests on this fixture starts from the values set here: position
// (0.5, 0.6), size 0.4 by 0.2, on a screen of 800 x 400. A change to any of them means working all
// the case tables out again.
class BillboardTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        m_Picture.Show();
        m_Picture.SetPosition(0.5f, 0.6f);
        m_Picture.SetSize(0.4f, 0.2f);
    }
    CBillboard2d m_Picture;
};

// Shared by the rectangle tests, so the unit of the four floats depends on the test: screen
// fractions for GetRect, pixels for GetPixelRect and GetScreenRect.
struct PictureRectCase {
    uint8_t ax, ay, absolute;
    float minX, minY, maxX, maxY;
};

// Screen aspect 2: a width of 0.4 screen heights is 0.2 of the screen width.
TEST_F(BillboardTest, RectangleFollowsTheAnchorsAndTheWidthUnits) {
    // The two anchors run in opposite senses. Horizontal 0 starts the picture at the position and
    // 2 ends it there, while vertical 0 puts the picture below the position and 2 above it. Row
    // two, centred: the width is 0.4 / 2 = 0.2, so x runs from 0.4 to 0.6, and y is 0.6 plus or
    // minus 0.1. With absolute set the width stays 0.4 of the screen, as in row four, 0.5 to 0.9.
    const PictureRectCase cases[] = {
        {0, 0, 0, 0.5f, 0.4f, 0.7f, 0.6f}, {1, 1, 0, 0.4f, 0.5f, 0.6f, 0.7f}, {2, 2, 0, 0.3f, 0.6f, 0.5f, 0.8f},
        {0, 2, 1, 0.5f, 0.6f, 0.9f, 0.8f}, {2, 0, 1, 0.1f, 0.4f, 0.5f, 0.6f}, {1, 0, 1, 0.3f, 0.4f, 0.7f, 0.6f},
    };
    for (const PictureRectCase& c : cases) {
        m_Picture.m_ui8AnchorX = c.ax, m_Picture.m_ui8AnchorY = c.ay, m_Picture.m_bAbsoluteSize = c.absolute;
        CObject2dBase::SRect rect;
        m_Picture.GetRect(&rect);
        const std::string what = "anchors " + std::to_string(c.ax) + "," + std::to_string(c.ay) + " absolute " +
                                 std::to_string(c.absolute);
        EXPECT_FLOAT_EQ(rect.m_fMinX, c.minX) << what;
        EXPECT_FLOAT_EQ(rect.m_fMinY, c.minY) << what;
        EXPECT_FLOAT_EQ(rect.m_fMaxX, c.maxX) << what;
        EXPECT_FLOAT_EQ(rect.m_fMaxY, c.maxY) << what;
    }
}

// Each case's anchors and width units given to the picture, and the rectangle a_Rect
// answers for it compared with the case's.
template <class F>
void ExpectRects(CBillboard2d* a_pPicture, const std::vector<PictureRectCase>& a_Cases, F a_Rect) {
    for (const PictureRectCase& c : a_Cases) {
        a_pPicture->m_ui8AnchorX = c.ax, a_pPicture->m_ui8AnchorY = c.ay, a_pPicture->m_bAbsoluteSize = c.absolute;
        // The callback takes no arguments and reads the picture itself, so it has to be called
        // after the three fields of the case are in place.
        const CObject2dBase::SRect rect = a_Rect();
        // The trace lasts until the end of this pass of the loop and adds the anchors to each
        // failure below, which saves a message on every check.
        SCOPED_TRACE("anchors " + std::to_string(c.ax) + "," + std::to_string(c.ay));
        EXPECT_FLOAT_EQ(rect.m_fMinX, c.minX);
        EXPECT_FLOAT_EQ(rect.m_fMinY, c.minY);
        EXPECT_FLOAT_EQ(rect.m_fMaxX, c.maxX);
        EXPECT_FLOAT_EQ(rect.m_fMaxY, c.maxY);
    }
}

// The screen is 800 x 400 pixels: GetPixelRect puts the rectangle's corners through the
// 2D manager's conversion, y down from the top.
TEST_F(BillboardTest, PixelRectangleIsTheRectangleInPixelsFromTheTop) {
    // Row one by hand: x is 0.4 * 800 = 320 and 0.6 * 800 = 480; y is (1 - 0.5) * 400 = 200 and (1
    // - 0.7) * 400 = 120. The flip leaves the minimum y larger than the maximum y, so code that
    // takes a height from this rectangle must expect the sign.
    ExpectRects(&m_Picture,
                {{1, 1, 0, 320.0f, 200.0f, 480.0f, 120.0f},
                 {0, 0, 0, 400.0f, 240.0f, 560.0f, 160.0f},
                 {2, 2, 1, 80.0f, 160.0f, 400.0f, 80.0f}},
                [this] {
                    CObject2dBase::SRect rect;
                    m_Picture.GetPixelRect(&rect);
                    return rect;
                });
}

// GetScreenRect: the position times the screen size, y up from the bottom, and half the
// picture's size times the screen size either side, whatever the anchors and size units.
TEST_F(BillboardTest, ScreenRectangleIsCentredOnThePositionWithYNotFlipped) {
    auto screenRect = [this] {
        // The corners start at -1, a value no case expects, so a call that left them unwritten
        // would fail the comparison.
        float afMin[2] = {-1, -1}, afMax[2] = {-1, -1};
        m_Picture.GetScreenRect(afMin, afMax);
        return CObject2dBase::SRect{afMin[0], afMin[1], afMax[0], afMax[1]};
    };
    // The centre is 0.5 * 800 = 400 and 0.6 * 400 = 240; the half sizes are 0.4 * 800 / 2 = 160
    // and 0.2 * 400 / 2 = 40. All three rows expect the same box although their anchors and units
    // differ.
    ExpectRects(&m_Picture,
                {{1, 1, 0, 240.0f, 200.0f, 560.0f, 280.0f},
                 {0, 0, 0, 240.0f, 200.0f, 560.0f, 280.0f},
                 {2, 0, 1, 240.0f, 200.0f, 560.0f, 280.0f}},
                screenRect);
    // On a screen of another shape the box follows the screen, not the screen's height.
    m_Aspect.m_fWidth = 1000.0f;
    m_Aspect.m_fHeight = 500.0f;
    m_Picture.SetPosition(0.25f, 0.75f);
    // The expected values are written as centre and half size: 0.25 * 1000 = 250 with 200 either
    // side, and 0.75 * 500 = 375 with 50 either side.
    ExpectRects(&m_Picture, {{1, 1, 0, 250.0f - 200.0f, 375.0f - 50.0f, 250.0f + 200.0f, 375.0f + 50.0f}}, screenRect);
}

TEST_F(BillboardTest, ScreenRectangleOfAnObjectWithoutAPictureOrAScreenIsAPoint) {
    LogObject2d object;
    object.SetPosition(0.5f, 0.25f);
    float afMin[2] = {-1, -1}, afMax[2] = {-1, -1};
    // An object with no size of its own gives its position in both corners: 0.5 * 800 = 400 and
    // 0.25 * 400 = 100.
    object.GetScreenRect(afMin, afMax);
    EXPECT_FLOAT_EQ(afMin[0], 400.0f);
    EXPECT_FLOAT_EQ(afMin[1], 100.0f);
    EXPECT_FLOAT_EQ(afMax[0], 400.0f);
    EXPECT_FLOAT_EQ(afMax[1], 100.0f);
    // This has to follow the first half of the test, which needs the screen size. The corners
    // still hold 400 and 100 here, so the zeros checked below can only come from the next call
    // writing them.
    CKYellowPages::SetManager2d(nullptr);
    m_Picture.GetScreenRect(afMin, afMax);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(afMin[i], 0.0f);
        EXPECT_EQ(afMax[i], 0.0f);
    }
}

struct PictureDrawCase {
    uint8_t ax, ay, absolute;
    float scaleX, scaleY;
    float centreX, centreY;  // in view units (x from 0 to the aspect)
    float width, height;     // drawn, in view units
};

TEST_F(BillboardTest, DrawPlacesTheUnitSquareAtTheAnchoredCentre) {
    // The position is 0.5 * 2 = 1.0 across in view units. Row one starts there with a width of
    // 0.4, so its centre is 1.2. In the last row the scale makes the picture 0.8 by 0.1 and the
    // centre is 1.0 - 0.4 = 0.6 and 0.6 - 0.05 = 0.55: the anchor works on the scaled size, so the
    // anchored edge stays at the position.
    const PictureDrawCase cases[] = {
        {0, 0, 0, 1, 1, 1.2f, 0.5f, 0.4f, 0.2f},   {1, 1, 0, 1, 1, 1.0f, 0.6f, 0.4f, 0.2f},
        {2, 2, 0, 1, 1, 0.8f, 0.7f, 0.4f, 0.2f},   {0, 1, 1, 1, 1, 1.4f, 0.6f, 0.8f, 0.2f},
        {2, 0, 0, 2, 0.5f, 0.6f, 0.55f, 0.8f, 0.1f},
    };
    for (const PictureDrawCase& c : cases) {
        m_Picture.m_ui8AnchorX = c.ax, m_Picture.m_ui8AnchorY = c.ay, m_Picture.m_bAbsoluteSize = c.absolute;
        m_Picture.m_afScale[0] = c.scaleX, m_Picture.m_afScale[1] = c.scaleY;
        m_Picture.m_fRotation = 0.0f;
        // A new recorder for each row makes the counts of fills and scales below belong to one
        // draw.
        RecordingToolkit2d toolkit;
        ASSERT_TRUE(m_Picture.Draw(nullptr));
        const auto fills = toolkit.Of("fill");
        // This stops the test before fills[0] is read, should nothing have been drawn.
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].m_pObject, m_Picture.m_pShape);
        EXPECT_EQ(fills[0].m_pBrush, m_Picture.m_pBrush);
        float x0, y0, x1, y1;
        // Two opposite corners are enough to recover the centre (half their sum) and the size
        // (their difference), but only because the rotation was set to 0 above.
        Apply(fills[0].m_Transform, -0.5f, -0.5f, &x0, &y0);
        Apply(fills[0].m_Transform, 0.5f, 0.5f, &x1, &y1);
        const std::string what = "anchors " + std::to_string(c.ax) + "," + std::to_string(c.ay);
        EXPECT_NEAR((x0 + x1) / 2, c.centreX, 1e-5f) << what;
        EXPECT_NEAR((y0 + y1) / 2, c.centreY, 1e-5f) << what;
        EXPECT_NEAR(x1 - x0, c.width, 1e-5f) << what;
        EXPECT_NEAR(y1 - y0, c.height, 1e-5f) << what;
        EXPECT_EQ(toolkit.m_iDepth, 0) << "pushes and pops pair up";
        // Screen-height widths take the display's horizontal factor; screen-width ones do not.
        EXPECT_EQ(toolkit.Of("scale").size(), c.absolute ? 1u : 2u) << what;
    }
}

TEST_F(BillboardTest, HorizontalAnchorTwoEndsExactlyAtThePosition) {
    m_Picture.m_ui8AnchorX = 2;
    CObject2dBase::SRect rect;
    m_Picture.GetRect(&rect);
    EXPECT_FLOAT_EQ(rect.m_fMaxX, 0.5f);
    RecordingToolkit2d toolkit;
    m_Picture.Draw(nullptr);
    float x, y;
    // The point (0.5, 0) is the middle of the unit square's right edge. GetRect gives that edge as
    // 0.5 of the screen width and drawing puts it at 1.0 view units, so the two paths must agree
    // on the anchor.
    Apply(toolkit.Of("fill").at(0).m_Transform, 0.5f, 0.0f, &x, &y);
    EXPECT_NEAR(x, 2.0f * 0.5f, 1e-6f) << "the right edge at the aspect times the position";
}

TEST_F(BillboardTest, RotationTurnsTheSquareAboutItsCentre) {
    m_Picture.m_ui8AnchorX = m_Picture.m_ui8AnchorY = 1;
    // The angle is in degrees and turns counterclockwise. Taken as radians, 90 would leave the
    // tested point off x = 1.0.
    m_Picture.m_fRotation = 90.0f;
    RecordingToolkit2d toolkit;
    m_Picture.Draw(nullptr);
    float x, y;
    // The right-hand middle of the square goes straight up from the centre.
    Apply(toolkit.Of("fill").at(0).m_Transform, 0.5f, 0.0f, &x, &y);
    EXPECT_NEAR(x, 1.0f, 1e-5f);
    EXPECT_GT(y, 0.6f);
}

TEST_F(BillboardTest, EachBlendModeIsSetForThePictureThenModeOneComesBack) {
    // The row index is the blend mode, and each row holds the source factor, then the destination
    // factor. Mode 0 replaces what is behind, 1 is ordinary alpha blending, 2 adds light, and 3
    // darkens by the source colour.
    const EKitBlend expected[4][2] = {{KIT_BLEND_ONE, KIT_BLEND_ZERO},
                                      {KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA},
                                      {KIT_BLEND_SRCALPHA, KIT_BLEND_ONE},
                                      {KIT_BLEND_ZERO, KIT_BLEND_INVSRCCOLOR}};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        m_Picture.m_ui8BlendMode = mode;
        RecordingToolkit2d toolkit;
        m_Picture.Draw(nullptr);
        const auto blends = toolkit.Of("blend");
        // One call sets the mode and one restores mode one. The restore is expected even when the
        // picture itself uses mode one, so what is drawn next can count on that state.
        ASSERT_EQ(blends.size(), 2u);
        EXPECT_EQ(blends[0].m_afArgs[0], float(expected[mode][0])) << "mode " << int(mode);
        EXPECT_EQ(blends[0].m_afArgs[1], float(expected[mode][1])) << "mode " << int(mode);
        EXPECT_EQ(blends[1].m_afArgs[0], float(KIT_BLEND_SRCALPHA));
        EXPECT_EQ(blends[1].m_afArgs[1], float(KIT_BLEND_INVSRCALPHA));
        // The blend is set before the fill and put back after it.
        EXPECT_EQ(toolkit.m_Calls.front().m_Op, "blend");
        EXPECT_EQ(toolkit.m_Calls.back().m_Op, "blend");
    }
}

TEST_F(BillboardTest, OutlineIsTheSquareClosedInTheOutlineColourAtDepthOne) {
    m_Picture.m_bOutline = 1;
    const uint8_t aui8Outline[4] = {10, 20, 30, 40};
    std::memcpy(m_Picture.m_aui8OutlineColour, aui8Outline, 4);
    RecordingToolkit2d toolkit;
    m_Picture.Draw(nullptr);
    const auto lines = toolkit.Of("polyline");
    ASSERT_EQ(lines.size(), 1u);
    // The points are x, y pairs in the unit square: bottom left, top left, top right, bottom
    // right, then the first again, because a polyline does not close itself.
    EXPECT_EQ(lines[0].m_Points, (std::vector<float>{-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0.5f, -0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(std::memcmp(lines[0].m_aui8Rgba, aui8Outline, 4), 0);
    EXPECT_EQ(lines[0].m_afArgs[0], 1.0f);
    // The matrices are compared byte for byte, so the outline has to use the very same transform
    // as the fill and not one worked out again with other rounding.
    EXPECT_EQ(std::memcmp(&lines[0].m_Transform, &toolkit.Of("fill").at(0).m_Transform, sizeof(KitMatrix)), 0)
        << "drawn through the picture's transform";
    m_Picture.m_bOutline = 0;
    // Without this the polyline of the first draw would still be in the record and the last check
    // would fail.
    toolkit.Clear();
    m_Picture.Draw(nullptr);
    EXPECT_TRUE(toolkit.Of("polyline").empty());
}

TEST_F(BillboardTest, HiddenPictureDrawsNothing) {
    m_Picture.Hide();
    RecordingToolkit2d toolkit;
    EXPECT_FALSE(m_Picture.Draw(nullptr));
    // The visibility test comes before anything reaches the toolkit: not even the blend mode is
    // touched for a hidden picture.
    EXPECT_TRUE(toolkit.m_Calls.empty());
}

TEST_F(BillboardTest, VisibilitySourceIsFollowedAtEveryDraw) {
    LogObject2d source;
    m_Picture.m_pVisibilitySource = &source;
    RecordingToolkit2d toolkit;
    source.Hide();
    EXPECT_FALSE(m_Picture.Draw(nullptr));
    // Draw copies the source's state into the picture, so the picture's own flag changes too. It
    // was shown in SetUp and only the source was hidden.
    EXPECT_FALSE(m_Picture.IsVisible());
    source.Show();
    EXPECT_TRUE(m_Picture.Draw(nullptr));
    EXPECT_TRUE(m_Picture.IsVisible());
    EXPECT_EQ(toolkit.Of("fill").size(), 1u);
}

TEST_F(BillboardTest, TextureGoingAwayLeavesTheBrushOnlyWhenItIsTheOne) {
    KitTexture* pMine = MakeTexture("MINE");
    KitTexture* pOther = MakeTexture("OTHER");
    ASSERT_TRUE(m_Picture.SetTexture(pMine));
    // One use belongs to the test, which made the texture, and one to the picture.
    EXPECT_EQ(KitTextureRefCount(pMine), 2);
    // The notice carries the texture that is going, and the picture compares it with its own; a
    // notice about another texture must leave the brush alone.
    m_Picture.OnNotify(CObject2dBase::CHANGE_TEXTURE_GOES, pOther);
    EXPECT_EQ(m_Picture.GetTexture(), pMine);
    m_Picture.OnNotify(CObject2dBase::CHANGE_TEXTURE_GOES, pMine);
    EXPECT_EQ(m_Picture.GetTexture(), nullptr);
    EXPECT_EQ(KitTextureRefCount(pMine), 1) << "the picture's use is given back";
}

TEST_F(BillboardTest, PackedColourGoesToEveryCornerOfTheBrush) {
    const uint8_t aui8Colour[4] = {1, 2, 3, 4};
    m_Picture.SetPackedColor(aui8Colour);
    uint8_t aui8Back[4] = {};
    ASSERT_TRUE(m_Picture.GetPackedColor(aui8Back));
    EXPECT_EQ(std::memcmp(aui8Back, aui8Colour, 4), 0);
    EXPECT_EQ(std::memcmp(m_Picture.m_pBrush->m_aui8Colour, aui8Colour, 4), 0);
    // The flag marks a brush whose corners have different colours, so setting a single colour has
    // to leave it clear.
    EXPECT_FALSE(m_Picture.m_pBrush->m_ui32Flags & BRUSH2D_COLOURS_DIFFER);
}

// ---------------------------------------------------------------- record

struct PictureRecord {
    // The defaults make a record that Load accepts. The name matches the texture made in SetUp,
    // and each refused case departs from these values in one respect.
    std::string texture = "PIC";
    uint8_t blend = 2;
    bool brush = true;
    bool cutShort = false;
};

// The base record, then the picture record, then the visibility source.
std::vector<uint8_t> BillboardRecord(const PictureRecord& a_Record) {
    ByteWriter w;
    w.U8(CObject2dBase::KIND_PICTURE).U8(CObject2dBase::FLAG_VISIBLE).U8(2).U8(1);
    w.I32(testdata::kNoRef).I32(testdata::kNoRef).I32(testdata::kNoRef);
    // The base part ends here: 4 single bytes, 3 references and 3 floats, 28 bytes in all. The
    // save test cuts the record at this length.
    w.F32(0.25f).F32(0.75f).F32(15.0f);
    testdata::BrushSpec brush;
    brush.m_afGroups[0][0] = 100.0f;  // corner 3 red
    if (a_Record.brush)
        w.Raw(testdata::BrushChunk(brush));
    else
        w.Zeros(12);
    w.String16(a_Record.texture);
    w.U8(9).U8(8).U8(7).U8(6);      // colour
    w.U8(5).U8(4).U8(3).U8(2);      // outline colour
    w.F32(0.3f).F32(0.1f);          // size
    w.U8(1).U8(1);                  // absolute size, outline
    // Eight different values from 0 to 7/8, all exact in binary, so a coordinate read into the
    // wrong place shows up.
    for (int i = 0; i < 8; ++i) w.F32(float(i) / 8.0f);
    w.U8(a_Record.blend);
    // This is the key under which SetUp registers m_Source with the resolver.
    w.I32(7);                       // visibility source
    // Cut in the blend byte: the picture part itself is incomplete.
    if (a_Record.cutShort) w.bytes.resize(w.bytes.size() - 5);
    return w.bytes;
}

class BillboardRecordTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        m_Resolver.m_Objects[7] = &m_Source;
        m_pTexture = MakeTexture("PIC");
    }
    void Load(const std::vector<uint8_t>& a_Bytes, int a_iKind = 0) {
        inputtest::BytesStream stream(a_Bytes);
        stream->SetReferenceResolver(&m_Resolver);
        // The last error outlives a load, so it is cleared here; otherwise a message from an
        // earlier case could pass for one from this load.
        ClearLastRecordError();
        m_Picture.Load(stream.Get(), a_iKind);
        m_bRefused = stream->HasReadError();
    }

    testdata::MapResolver m_Resolver;
    LogObject2d m_Source;
    CBillboard2d m_Picture;
    KitTexture* m_pTexture = nullptr;
    bool m_bRefused = false;
};

TEST_F(BillboardRecordTest, LoadTakesEveryFieldAndTheNamedTextureWithAUse) {
    Load(BillboardRecord({}));
    ASSERT_FALSE(m_bRefused) << LastRecordError();
    EXPECT_EQ(m_Picture.m_ui8Kind, CObject2dBase::KIND_PICTURE);
    EXPECT_EQ(m_Picture.m_ui8AnchorX, 2);
    EXPECT_FLOAT_EQ(m_Picture.m_afPosition[1], 0.75f);
    EXPECT_EQ(m_Picture.GetTexture(), m_pTexture);
    EXPECT_EQ(KitTextureRefCount(m_pTexture), 2);
    // The colour bytes 9, 8, 7, 6 are packed with the first one lowest, which gives 0x06070809.
    EXPECT_EQ(m_Picture.GetColour(), 0x06070809u);
    EXPECT_EQ(m_Picture.m_aui8OutlineColour[0], 5);
    EXPECT_FLOAT_EQ(m_Picture.m_afSize[0], 0.3f);
    EXPECT_EQ(m_Picture.m_bAbsoluteSize, 1);
    EXPECT_EQ(m_Picture.m_bOutline, 1);
    EXPECT_FLOAT_EQ(m_Picture.m_afTextureCoordinates[7], 7.0f / 8.0f);
    EXPECT_EQ(m_Picture.m_ui8BlendMode, 2);
    EXPECT_EQ(m_Picture.m_pVisibilitySource, &m_Source);
    // The brush is the record's (its colour), with the coordinates applied.
    EXPECT_EQ(m_Picture.m_pBrush->m_aui8Colour[0], 100);
    // Group 0 of the brush is corner 3, whose coordinates are the last pair, numbers 6 and 7 of
    // the eight. Its U is therefore 6/8.
    EXPECT_FLOAT_EQ(m_Picture.m_pBrush->m_aGroups[0].m_fU, 6.0f / 8.0f);
    EXPECT_NE(m_Picture.m_pShape, nullptr);
}

TEST_F(BillboardRecordTest, OtherKindsReadNoVisibilitySource) {
    std::vector<uint8_t> bytes = BillboardRecord({});
    // The last 4 bytes are the visibility source. A load of kind 1 must succeed without them,
    // where kind 0 would run off the end.
    bytes.resize(bytes.size() - 4);
    Load(bytes, 1);
    EXPECT_FALSE(m_bRefused);
    EXPECT_EQ(m_Picture.m_pVisibilitySource, nullptr);
    EXPECT_EQ(m_Picture.GetTexture(), m_pTexture);
}

TEST_F(BillboardRecordTest, BadRecordsAreRefusedAndChangeNothing) {
    struct Case {
        const char* name;
        PictureRecord record;
    };
    const Case cases[] = {
        {"a texture name of 32 characters", {std::string(32, 'P'), 2, true, false}},
        {"blend mode 4", {"PIC", 4, true, false}},
        {"no brush chunk", {"PIC", 2, false, false}},
        {"a record cut short", {"PIC", 2, true, true}},
    };
    for (const Case& c : cases) {
        // The size is set to something other than the record's 0.3, so a load that wrote fields
        // before it had checked the whole record would be caught.
        m_Picture.SetSize(0.5f, 0.5f);
        Brush2d* pBrush = m_Picture.m_pBrush;
        Load(BillboardRecord(c.record));
        EXPECT_TRUE(m_bRefused) << c.name;
        EXPECT_NE(std::string(LastRecordError()).find("K_Err"), std::string::npos) << c.name;
        EXPECT_FLOAT_EQ(m_Picture.m_afSize[0], 0.5f) << c.name;
        EXPECT_EQ(m_Picture.m_pBrush, pBrush) << c.name;
        EXPECT_EQ(m_Picture.m_ui8BlendMode, 1) << c.name;
        // The count is back to the test's own use, so a load refused late, as with the short
        // record, must not keep a use of the texture it names.
        EXPECT_EQ(KitTextureRefCount(m_pTexture), 1) << c.name << ": no use left behind";
    }
}

TEST_F(BillboardRecordTest, SaveWritesThePictureRecordWithoutTheBaseAndTheTextureByName) {
    Load(BillboardRecord({}));
    ASSERT_FALSE(m_bRefused);
    inputtest::BytesStream out({}, CKStream::ACCESS_WRITE);
    // Kind 1 leaves the visibility source out, so the copy below has to be loaded with the same
    // kind.
    m_Picture.Save(out.Get(), 1);
    const std::vector<uint8_t> saved = out.Written();
    // A second billboard reads it back after a base record of its own.
    std::vector<uint8_t> again = BillboardRecord({});
    const size_t baseSize = 4 + 12 + 12;
    // Only the base part of the built record is kept, and the saved picture part is put behind it,
    // since Save wrote no base.
    again.resize(baseSize);
    again.insert(again.end(), saved.begin(), saved.end());
    CBillboard2d copy;
    inputtest::BytesStream in(again);
    in->SetReferenceResolver(&m_Resolver);
    copy.Load(in.Get(), 1);
    ASSERT_FALSE(in->HasReadError()) << LastRecordError();
    // Checking the position as well as the error flag catches a Save that writes more than Load
    // reads.
    EXPECT_EQ(in->Tell(), int32_t(again.size())) << "the whole saved record is read";
    EXPECT_EQ(copy.GetTexture(), m_pTexture);
    EXPECT_EQ(copy.GetColour(), m_Picture.GetColour());
    EXPECT_EQ(std::memcmp(copy.m_afTextureCoordinates, m_Picture.m_afTextureCoordinates, 32), 0);
    // The brush gets its texture back through the name in the picture record.
    EXPECT_EQ(copy.m_pBrush->m_pTexture, m_pTexture);
    EXPECT_EQ(copy.m_ui8BlendMode, 2);
    // The texture chunk stays out of the brush chunk: its size is the bare record.
    const uint32_t ui32BrushSize = uint32_t(saved[4]) | uint32_t(saved[5]) << 8;
    EXPECT_EQ(ui32BrushSize, 112u);
}

}  // namespace

// The cinematic bands move and colour a picture through the 2D object interface.
TEST_F(BillboardTest, TheObjectInterfaceSetsThePicturesSizeColourAndPosition) {
    // The calls go through the interface pointer and the results are read from the billboard,
    // which shows that the interface reaches the billboard's own fields.
    CKObject2dInterface* pObject = &m_Picture;
    // A width above 1 is kept as given; the check below expects 1.5 and not a value cut to the
    // screen.
    pObject->SetElementSize(1.5f, 0.1f);
    pObject->SetElementColour(CColor{10, 20, 30, 40});
    pObject->SetPosition(0.5f, 0.95f);
    EXPECT_FLOAT_EQ(m_Picture.m_afSize[0], 1.5f);
    EXPECT_FLOAT_EQ(m_Picture.m_afSize[1], 0.1f);
    uint8_t aui8Colour[4] = {};
    m_Picture.CopyColour(aui8Colour);
    EXPECT_EQ(std::vector<uint8_t>(aui8Colour, aui8Colour + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
    float fX = 0.0f, fY = 0.0f;
    pObject->GetPosition(&fX, &fY);
    EXPECT_FLOAT_EQ(fX, 0.5f);
    EXPECT_FLOAT_EQ(fY, 0.95f);
    pObject->Hide();
    EXPECT_FALSE(m_Picture.IsVisible());
    pObject->Show();
    EXPECT_TRUE(m_Picture.IsVisible());
}
