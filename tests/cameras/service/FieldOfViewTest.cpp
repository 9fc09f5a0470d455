// Scripted field-of-view changes: a zoom by a factor of the current camera's field of view
// with a preset's braking approach or at once, and the way back to the camera's own.
#include "BlendFixture.h"
#include "core/math/CBrakingApproach.h"

namespace blendtest {
namespace {

constexpr uint8_t kImmediate = 0xff;

class FieldOfView : public BlendFixture {
protected:
    void SetUp() override {
        BlendFixture::SetUp();
        m_Current.m_fFieldOfView = 60.0f;
        Service().m_pCurrentCamera = &m_Current;
        Service().m_Desired.m_fFieldOfView = 60.0f;
        // {deceleration, maximum speed, acceleration}
        Service().m_aFieldOfViewPresets[2] = {40.0f, 30.0f, 80.0f};
    }
    bool Changing() { return (Service().m_ui32Flags & CKSrvCamera::kFieldOfViewChange) != 0; }
    // Frames of 0.05 s until the change stops: their count, or -1 past the most.
    int RunUntilDone(int a_iMaxFrames) {
        for (int i = 1; i <= a_iMaxFrames; ++i) {
            Service().UpdateFieldOfView(0.05f);
            if (!Changing()) return i;
        }
        return -1;
    }
};

TEST_F(FieldOfView, ZoomWithAPresetBrakesTowardTheFactor) {
    Service().StartFieldOfViewChange(1.5f, 2);
    EXPECT_TRUE(Changing());
    CBrakingApproach expected{80.0f, 40.0f, 30.0f, 60.0f, 0.0f, 90.0f, 0.0f};
    expected.Update(0.05f);
    Service().UpdateFieldOfView(0.05f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, expected.m_fValue);
    EXPECT_GT(Service().m_Desired.m_fFieldOfView, 60.0f);
    EXPECT_LT(Service().m_Desired.m_fFieldOfView, 90.0f);
    for (int i = 0; i < 100; ++i) Service().UpdateFieldOfView(0.05f);
    // Held at the zoom: the change runs until the view is back on the camera's own.
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 90.0f);
    EXPECT_TRUE(Changing());
}

TEST_F(FieldOfView, ZoomAfterAReturnStartsFromRest) {
    Service().StartFieldOfViewChange(1.5f, 2);
    for (int i = 0; i < 100; ++i) Service().UpdateFieldOfView(0.05f);
    Service().StartFieldOfViewChange(1.0f, 2);
    ASSERT_GT(RunUntilDone(200), 0);
    // The way back ended moving; the next zoom starts from rest all the same.
    Service().StartFieldOfViewChange(1.5f, 2);
    CBrakingApproach expected{80.0f, 40.0f, 30.0f, 60.0f, 0.0f, 90.0f, 0.0f};
    expected.Update(0.05f);
    Service().UpdateFieldOfView(0.05f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, expected.m_fValue);
}

struct BackCase {
    const char* name;
    uint8_t zoomPreset;
    uint8_t backPreset;
    int minFrames, maxFrames;  // frames until the camera's own field of view
};

TEST_F(FieldOfView, FactorOneReturnsToTheCamerasOwn) {
    const BackCase aCases[] = {
        {"immediate both ways", kImmediate, kImmediate, 1, 1},
        {"preset both ways", 2, 2, 5, 100},
        {"zoom at once, back with the preset", kImmediate, 2, 5, 100},
        {"zoom with the preset, back at once", 2, kImmediate, 1, 1},
    };
    for (const BackCase& c : aCases) {
        Service().m_ui32Flags &= ~CKSrvCamera::kFieldOfViewChange;
        Service().m_Desired.m_fFieldOfView = 60.0f;
        Service().StartFieldOfViewChange(1.5f, c.zoomPreset);
        for (int i = 0; i < 100; ++i) Service().UpdateFieldOfView(0.05f);
        ASSERT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 90.0f) << c.name;
        Service().StartFieldOfViewChange(1.0f, c.backPreset);
        EXPECT_TRUE(Changing()) << c.name;
        const int iFrames = RunUntilDone(200);
        EXPECT_GE(iFrames, c.minFrames) << c.name;
        EXPECT_LE(iFrames, c.maxFrames) << c.name;
        EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 60.0f) << c.name;
    }
}

TEST_F(FieldOfView, ImmediateZoomIsThereInTheNextUpdate) {
    Service().StartFieldOfViewChange(1.5f, kImmediate);
    Service().UpdateFieldOfView(0.05f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 90.0f);
    // A second zoom during the change starts from where the view is.
    Service().StartFieldOfViewChange(0.5f, 2);
    Service().UpdateFieldOfView(0.05f);
    EXPECT_LT(Service().m_Desired.m_fFieldOfView, 90.0f);
    EXPECT_GT(Service().m_Desired.m_fFieldOfView, 30.0f);
}

TEST_F(FieldOfView, FactorOneWithoutAChangeDoesNothing) {
    const CBrakingApproach before = Service().m_FieldOfViewApproach;
    Service().StartFieldOfViewChange(1.0f, kImmediate);
    Service().StartFieldOfViewChange(1.0f, 2);
    EXPECT_FALSE(Changing());
    EXPECT_EQ(Service().m_FieldOfViewApproach.m_fTarget, before.m_fTarget);
    EXPECT_EQ(Service().m_FieldOfViewApproach.m_fValue, before.m_fValue);
    Service().m_Desired.m_fFieldOfView = 75.0f;
    Service().UpdateFieldOfView(0.05f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 75.0f);
}

TEST_F(FieldOfView, PresetPastTheTableChangesAtOnce) {
    Service().StartFieldOfViewChange(2.0f, 12);
    Service().UpdateFieldOfView(0.05f);
    EXPECT_FLOAT_EQ(Service().m_Desired.m_fFieldOfView, 120.0f);
}

}  // namespace
}  // namespace blendtest
