// The framing that keeps the followed point inside the margins of the view, and the limit
// on how fast the view twists while it looks steeply up or down.
#include "BlendFixture.h"
#include "core/math/MathConstants.h"

namespace blendtest {
namespace {

// Index into the per-preset margin arrays. SetUp also puts it in m_Current, so GetFramingPoint,
// which goes through the current camera, and FrameTarget, which is given the preset, read the same
// slot.
constexpr uint8_t kPreset = 3;
constexpr float kDepth = 10.0f;

class FiltersFraming : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        CKSrvCamera& s = Service();
        // Four different margins, so that a mix-up of two sides would move an edge and show in the
        // tests.
        s.m_afFramingTopMargin[kPreset] = 2.5f;
        s.m_afFramingBottomMargin[kPreset] = 1.5f;
        s.m_afFramingRightMargin[kPreset] = 4.0f;
        s.m_afFramingLeftMargin[kPreset] = 3.0f;
        s.m_afFramingAimHeight[kPreset] = 0.5f;
        m_Current.m_ui8FramingPreset = kPreset;
        SetView(&s.m_Desired, {0, 0, 0}, {0, 0, kDepth});
        s.m_Desired.m_fFieldOfView = 90.0f;
        // Has to follow the setting of the desired view: ResetMotion copies the desired target
        // into m_PreviousFramedTarget, from which the framing spring starts.
        s.ResetMotion();
        // The window's edges at the depth of 10, as the view's 90 degrees give them.
        const float fTan = std::tan(90.0f * kDegToRad * 0.5f);
        // Half of 90 degrees has a tangent of 1, so at depth 10 the view reaches 7.5 up and down
        // and 10 to each side.
        const float fHalfHeight = 0.75f * fTan * kDepth;
        const float fHalfWidth = fTan * kDepth * 1.0f;
        m_fTop = fHalfHeight - 2.5f;
        m_fBottom = -(fHalfHeight - 1.5f);
        m_fRight = fHalfWidth - 4.0f;
        // Taking off the margins leaves a window from -6 to 5 in height and from -7 to 6 in width.
        // It is deliberately lopsided, and it holds only at kDepth.
        m_fLeft = -(fHalfWidth - 3.0f);
    }
    // The identity frame stands at the origin with right along +x, up along +y and at along +z, so
    // a point's coordinates are also what Seen gives for it.
    static CMatrix Looking() {
        CMatrix frame;
        frame.SetIdentity();
        return frame;
    }
    // Where the point lies seen from the frame: lateral, vertical, depth.
    static CVector3 Seen(const CMatrix& a_Frame, const CVector3& a_Point) {
        CVector3 d;
        Vector3Subtract(&d, &a_Point, &a_Frame.m_Pos);
        return {Vector3Dot(&d, &a_Frame.m_Right), Vector3Dot(&d, &a_Frame.m_Up), Vector3Dot(&d, &a_Frame.m_At)};
    }
    float m_fTop = 0, m_fBottom = 0, m_fRight = 0, m_fLeft = 0;
};

TEST_F(FiltersFraming, FramingPointIsTheFollowedPointRaisedByThePresetsAim) {
    CKSrvCamera& s = Service();
    s.m_RawFollowedPoint = {1, 2, 3};
    CVector3 point;
    s.GetFramingPoint(&point);
    // Without a current camera there is no preset to take an aim height from, so the point comes
    // back as it is.
    EXPECT_TRUE(Near(point, {1, 2, 3}));
    s.m_pCurrentCamera = &m_Current;
    s.GetFramingPoint(&point);
    EXPECT_TRUE(Near(point, {1, 2.5f, 3}));
    // With an override, half way to the override point.
    s.m_ui8OverrideActive = 1;
    s.m_OverridePoint = {3, 4, 3};
    s.GetFramingPoint(&point);
    // The half-way point is taken first and raised afterwards: (2 + 4) / 2 + 0.5 = 3.5. Raising
    // before halving would give 3.25.
    EXPECT_TRUE(Near(point, {2, 3.5f, 3}));
}

TEST_F(FiltersFraming, PointOnAMarginGivesNoTurn) {
    const CVector3 aPoints[] = {
        {0, m_fTop, kDepth},  {0, m_fBottom, kDepth},     {m_fRight, 0, kDepth},
        {m_fLeft, 0, kDepth}, {m_fRight, m_fTop, kDepth}, {m_fLeft, m_fBottom, kDepth},
    };
    for (const CVector3& point : aPoints) {
        CMatrix frame = Looking();
        // An edge counts as inside. The corner points check that two limits reached together still
        // give no turn, and the zero tolerances below that the frame is not even rounded.
        EXPECT_EQ(Service().FrameTarget(&frame, 90.0f, kPreset, point, 0.02f), 0u) << point.x << ", " << point.y;
        EXPECT_TRUE(Near(frame.m_At, {0, 0, 1}, 0.0f));
        EXPECT_TRUE(Near(frame.m_Up, {0, 1, 0}, 0.0f));
    }
}

TEST_F(FiltersFraming, PointOutsideTurnsTheViewUntilItIsSeenOnTheEdge) {
    const struct {
        const char* name;
        CVector3 point;
        // The count FrameTarget returns: one turn for a point off in height, two for one off
        // sideways, even though the height was within its limits.
        uint32_t turns;
        // Ratios, because turning keeps the distance to the point but changes its depth. The point
        // above, at height 6 and depth 10, ends at a depth of about 10.43 and a height of 5.22,
        // which is still the edge's ratio of 0.5.
        float lateral, vertical;  // where it is then seen, over its depth
    } aCases[] = {
        {"above", {0, m_fTop + 1, kDepth}, 1, 0, m_fTop / kDepth},
        {"below", {0, m_fBottom - 1, kDepth}, 1, 0, m_fBottom / kDepth},
        {"right", {m_fRight + 1, 0, kDepth}, 2, m_fRight / kDepth, 0},
        {"left", {m_fLeft - 2, 0, kDepth}, 2, m_fLeft / kDepth, 0},
    };
    for (const auto& c : aCases) {
        CMatrix frame = Looking();
        EXPECT_EQ(Service().FrameTarget(&frame, 90.0f, kPreset, c.point, 0.02f), c.turns) << c.name;
        const CVector3 seen = Seen(frame, c.point);
        // A point behind the view could give the same ratios with both signs flipped, so the depth
        // is checked first.
        EXPECT_GT(seen.z, 0.0f) << c.name;
        EXPECT_NEAR(seen.x / seen.z, c.lateral, 1e-4f) << c.name;
        EXPECT_NEAR(seen.y / seen.z, c.vertical, 1e-4f) << c.name;
        EXPECT_TRUE(Near(frame.m_Pos, {0, 0, 0}, 0.0f)) << c.name;
    }
}

TEST_F(FiltersFraming, PointBehindTurnsTheViewAround) {
    CMatrix frame = Looking();
    EXPECT_EQ(Service().FrameTarget(&frame, 90.0f, kPreset, {0, 1, -kDepth}, 0.02f), 1u);
    EXPECT_GT(Seen(frame, {0, 1, -kDepth}).z, 0.0f);
    // Tilting over the top would also bring the point in front, but would leave the view upside
    // down.
    EXPECT_GT(frame.m_Up.y, 0.0f);
}

TEST_F(FiltersFraming, UpsideDownViewIsTurnedUpright) {
    CMatrix frame = Looking();
    // Negating both right and up is a half roll about the viewing axis: the frame stays
    // right-handed and at does not change. As the point lies on that axis, inside the margins, the
    // one turn counted below is the righting alone.
    const CVector3 right{-1, 0, 0}, up{0, -1, 0};
    MatrixSetRight(&frame, &right);
    MatrixSetUp(&frame, &up);
    EXPECT_EQ(Service().FrameTarget(&frame, 90.0f, kPreset, {0, 0, kDepth}, 0.02f), 1u);
    EXPECT_TRUE(Near(frame.m_Up, {0, 1, 0}));
    EXPECT_TRUE(Near(frame.m_Right, {1, 0, 0}));
    EXPECT_TRUE(Near(frame.m_At, {0, 0, 1}));
}

TEST_F(FiltersFraming, OverrideSetOutsideABlendLeavesTheFrame) {
    Service().m_ui8OverrideActive = 1;
    CMatrix frame = Looking();
    // The point is 3 above the top edge and would need a turn, so the 0 comes from the override
    // alone. The same call gives 1 once the override is marked as set in a blend.
    EXPECT_EQ(Service().FrameTarget(&frame, 90.0f, kPreset, {0, m_fTop + 3, kDepth}, 0.02f), 0u);
    Service().m_ui8OverrideSetInBlend = 1;
    EXPECT_EQ(Service().FrameTarget(&frame, 90.0f, kPreset, {0, m_fTop + 3, kDepth}, 0.02f), 1u);
}

TEST_F(FiltersFraming, FramedTargetComesAfterTheIdealOneOnItsSpring) {
    CKSrvCamera& s = Service();
    const CVector3 point{0, m_fTop + 3, kDepth};
    // A point within the margins returns false and leaves the desired target exactly where it was.
    EXPECT_FALSE(s.ApplyFraming(kPreset, {0, 0, kDepth}, 0.05f));
    EXPECT_TRUE(Near(s.m_Desired.m_Target, {0, 0, kDepth}, 0.0f));

    CMatrix ideal = Looking();
    s.FrameTarget(&ideal, 90.0f, kPreset, point, 0.05f);
    // The ideal target lies on the turned viewing axis, as deep as the point is along it. The view
    // stands at the origin, so the point itself serves as the offset.
    const float fIdealDepth = Vector3Dot(&point, &ideal.m_At);
    CVector3 idealTarget;
    Vector3Scale(&idealTarget, &ideal.m_At, fIdealDepth);
    EXPECT_TRUE(s.ApplyFraming(kPreset, point, 0.05f));
    // The spring of stiffness 15 lets the target go 15 x 0.05 x 0.05 of the way at first.
    const float fWay = Distance(s.m_Desired.m_Target, {0, 0, kDepth}) / Distance(idealTarget, {0, 0, kDepth});
    EXPECT_NEAR(fWay, 0.0375f, 1e-4f);
    // The next frame's spring starts from the eased target, not from the ideal one.
    EXPECT_TRUE(Near(s.m_PreviousFramedTarget, s.m_Desired.m_Target, 0.0f));
}

class FiltersTwist : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        CKSrvCamera& s = Service();
        // One radian a second, so the 0.1 second frames of these tests allow 0.1 radian of twist
        // each.
        s.m_fMaxTwistSpeed = 1.0f;
        s.m_pCurrentCamera = &m_Current;
        // Looking straight down from 10 up; the desired view has turned a quarter about
        // the vertical.
        SetBasis(&s.m_Output, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        SetBasis(&s.m_Desired, {0, 0, -1}, {1, 0, 0}, {0, -1, 0});
    }
    // The axes are given outright because, looking straight down, position and target do not
    // settle the roll. Callers must keep right x up equal to at.
    static void SetBasis(CKCameraView* a_pView, const CVector3& a_Right, const CVector3& a_Up, const CVector3& a_At) {
        a_pView->m_Position = {0, 10, 0};
        a_pView->m_Target = {0, 0, 0};
        a_pView->m_Right = a_Right;
        a_pView->m_Up = a_Up;
        a_pView->m_At = a_At;
    }
};

TEST_F(FiltersTwist, LookingDownTheRightAxisTurnsAtMostTheMaximumSpeed) {
    CKSrvCamera& s = Service();
    s.LimitTwist(0.1f);
    EXPECT_TRUE(s.m_ui32Flags & CKSrvCamera::kTwistLimiting);
    // Of the quarter turn wanted, about 1.571 radians, only 1.0 x 0.1 is let through. The
    // tolerance is wide since acos enlarges rounding errors about tenfold at so small an angle.
    EXPECT_NEAR(std::acos(Vector3Dot(&s.m_Desired.m_Right, &s.m_Output.m_Right)), 0.1f, 1e-3f);
    // Toward the desired right, about the vertical, still looking down at the same point.
    EXPECT_LT(s.m_Desired.m_Right.z, 0.0f);
    EXPECT_TRUE(Near(s.m_Desired.m_At, {0, -1, 0}));
    EXPECT_TRUE(Near(s.m_Desired.m_Target, {0, 0, 0}));
    CVector3 rightXUp;
    Vector3Cross(&rightXUp, &s.m_Desired.m_Right, &s.m_Desired.m_Up);
    // Right and up must turn together, or the view would be skewed.
    EXPECT_TRUE(Near(rightXUp, s.m_Desired.m_At));
}

TEST_F(FiltersTwist, StopsOnceTheRightAxesAgree) {
    CKSrvCamera& s = Service();
    s.LimitTwist(0.1f);
    ASSERT_TRUE(s.m_ui32Flags & CKSrvCamera::kTwistLimiting);
    // A twist within the limit is left as it is, and the limiting goes on.
    SetBasis(&s.m_Output, {std::cos(0.1f), 0, -std::sin(0.1f)}, {std::sin(0.1f), 0, std::cos(0.1f)}, {0, -1, 0});
    // The output has twisted 0.1 radian and the desired view 0.15, so the 0.05 between them fits
    // in the frame's 0.1.
    SetBasis(&s.m_Desired, {std::cos(0.15f), 0, -std::sin(0.15f)}, {std::sin(0.15f), 0, std::cos(0.15f)}, {0, -1, 0});
    const CVector3 right = s.m_Desired.m_Right;
    s.LimitTwist(0.1f);
    EXPECT_TRUE(s.m_ui32Flags & CKSrvCamera::kTwistLimiting);
    EXPECT_TRUE(Near(s.m_Desired.m_Right, right, 0.0f));
    // Only with no angle left between the right axes does the limiting end.
    s.m_Desired = s.m_Output;
    s.LimitTwist(0.1f);
    EXPECT_FALSE(s.m_ui32Flags & CKSrvCamera::kTwistLimiting);
}

TEST_F(FiltersTwist, LevelBlendingOrUncorrectableViewsAreNotLimited) {
    struct Case {
        const char* name;
        bool level, blending, correctable;
    } aCases[] = {
        {"level view", true, false, true},
        {"blending", false, true, true},
        {"camera that takes no correction", false, false, false},
    };
    for (const Case& c : aCases) {
        CKSrvCamera& s = Service();
        // The blending case starts with the limiting on, to show that a blend switches it off. The
        // others start with it off and must not switch it on.
        s.m_ui32Flags = c.blending ? CKSrvCamera::kBlending | CKSrvCamera::kTwistLimiting : 0;
        m_Current.m_bAllowsCorrection = c.correctable;
        SetBasis(&s.m_Output, {1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        SetBasis(&s.m_Desired, {0, 0, -1}, {1, 0, 0}, {0, -1, 0});
        if (c.level) {
            // The level views also differ by a quarter turn, from +z to +x, so it is the level
            // look and not a small angle that spares them.
            SetView(&s.m_Output, {0, 0, 0}, {0, 0, 1});
            SetView(&s.m_Desired, {0, 0, 0}, {1, 0, 0});
        }
        const CKCameraView before = s.m_Desired;
        s.LimitTwist(0.1f);
        EXPECT_FALSE(s.m_ui32Flags & CKSrvCamera::kTwistLimiting) << c.name;
        EXPECT_TRUE(Near(s.m_Desired.m_Right, before.m_Right, 0.0f)) << c.name;
        EXPECT_TRUE(Near(s.m_Desired.m_Target, before.m_Target, 0.0f)) << c.name;
    }
}

}  // namespace
}  // namespace blendtest
