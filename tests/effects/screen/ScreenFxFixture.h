/*
 * Gives tests a small world in which a message sent to a data object reaches a real node and shows
 * up in a level record or a recorded billboard. SetUp imports a level, maps reference numbers to
 * its objects and to the fixture's nodes, loads the nodes and then the service through that map,
 * and swaps in its own 2D manager and clock. A test then loads data with LoadData, starts it with
 * Send and moves time with Frame or Run. References must be mapped before a record naming them is
 * loaded, and the service is reset while the level still exists.
 */
#pragma once
// The screen effects around their nodes: a level holding the post-rendering effect and
// its glow and blur records (found as a level finds them), the effect service with pools
// of filter, flash and blur nodes and the two global nodes, billboards standing in for the
// 2D interface's, the 2D manager's overlay scene and the engine clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/loading/CKLoadingManager.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "effects/FxTestClasses.h"
#include "effects/interfaces/CKBillboard2dInterface.h"
#include "effects/screen/CKBlurFxData.h"
#include "effects/screen/CKBlurNodeFx.h"
#include "effects/screen/CKFilterFxData.h"
#include "effects/screen/CKFilterNode2dFx.h"
#include "effects/screen/CKFlashFxData.h"
#include "effects/screen/CKFlashNode2dFx.h"
#include "effects/screen/CKHDRFxData.h"
#include "effects/screen/CKHDRNodeFx.h"
#include "effects/screen/CKTimeScalingFxData.h"
#include "effects/screen/CKTimeScalingNodeFx.h"
#include "effects/service/CKSrvFx.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "support/core/MapResolver.h"
#include "writers/effects/ScreenFxRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "support/effects/RecordingBillboard.h"

namespace screenfxtest {

using testdata::RecordData;

inline bool SameColour(const CColor& a_A, const CColor& a_B) {
    return a_A.r == a_B.r && a_A.g == a_B.g && a_A.b == a_B.b && a_A.a == a_B.a;
}
// Returns an AssertionResult, so a failing EXPECT_TRUE prints both colours. The tolerance counts
// per channel and is inclusive: with 1, a red of 127 or 129 passes for 128 and 126 does not.
inline testing::AssertionResult ColourIs(const CColor& a_Actual, const CColor& a_Expected, int a_iTolerance = 0) {
    const int aiA[4] = {a_Actual.r, a_Actual.g, a_Actual.b, a_Actual.a};
    const int aiE[4] = {a_Expected.r, a_Expected.g, a_Expected.b, a_Expected.a};
    for (int i = 0; i < 4; ++i)
        if (aiA[i] - aiE[i] > a_iTolerance || aiE[i] - aiA[i] > a_iTolerance)
            return testing::AssertionFailure() << "(" << aiA[0] << "," << aiA[1] << "," << aiA[2] << "," << aiA[3]
                                               << ") instead of (" << aiE[0] << "," << aiE[1] << "," << aiE[2] << ","
                                               << aiE[3] << ")";
    return testing::AssertionSuccess();
}

// A frame whose time-scaled and unscaled channels the test sets.
class ScreenTimer : public CKTimer {
public:
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
    // Puts game time in slot 0 and real time in slots 1 and 2, then returns the timer so that
    // Frame can pass it straight to Update. Unequal values let a test tell which time a node
    // follows.
    CKTimer* Step(float a_fScaled, float a_fUnscaled) {
        m_afDelta[0] = a_fScaled;
        m_afDelta[1] = a_fUnscaled;
        m_afDelta[2] = a_fUnscaled;
        m_ui32State = RUNNING;
        return this;
    }
};

// The 2D interface's billboard as the nodes see it: what they set, kept.
using FakeBillboard = testdata::RecordingBillboard;

class ScreenFx : public testdata::LoaderFixture {
protected:
    // These are keys of one map, so the ranges must stay apart. Arrays take consecutive numbers,
    // as in REF_FLASH + 1 = 611, and names without a value count on: the glows are 700 to 703.
    enum Ref : int32_t {
        REF_BILLBOARD = 500,  // four
        REF_FILTER = 600,     // two
        REF_FLASH = 610,      // two
        REF_BLUR_NODE = 620,  // two
        REF_HDR_NODE = 630,
        REF_TIME_NODE = 640,
        REF_GLOW_WARM = 700,
        REF_GLOW_COLD,
        REF_GLOW_STACK,
        REF_GLOW_DEFAULT,
        REF_BLUR_A = 710,
        REF_BLUR_B,
        REF_OTHER = 720,
    };
    // The glow records: two targets, then the node's stack and default records.
    static constexpr CColor kWarm{255, 140, 40, 255}, kCold{40, 120, 255, 200}, kWhite{255, 255, 255, 255};
    static constexpr float kWarmIntensity = 2.0f, kColdIntensity = 1.0f;

    void SetUp() override {
        LoaderFixture::SetUp();
        ClearLastRecordError();
        // The ASSERTs inside leave only that function; this wrapper stops SetUp too, before
        // missing level objects are mapped.
        ASSERT_NO_FATAL_FAILURE(ImportScreenLevel());
        for (int i = 0; i < 4; ++i) m_Resolver.m_Objects[REF_BILLBOARD + i] = &m_Billboards[i];
        for (int i = 0; i < 2; ++i) {
            m_Resolver.m_Objects[REF_FILTER + i] = &m_Filters[i];
            m_Resolver.m_Objects[REF_FLASH + i] = &m_Flashes[i];
            m_Resolver.m_Objects[REF_BLUR_NODE + i] = &m_Blurs[i];
        }
        m_Resolver.m_Objects[REF_HDR_NODE] = &m_HDR;
        m_Resolver.m_Objects[REF_TIME_NODE] = &m_TimeScaling;
        m_Resolver.m_Objects[REF_OTHER] = &m_Other;
        // Follows the order of the glow records in ImportScreenLevel: instance 2 becomes
        // REF_GLOW_STACK. Changing one list means changing the other, and the Glow indices below.
        const int32_t aRefs[] = {REF_GLOW_WARM, REF_GLOW_COLD, REF_GLOW_STACK, REF_GLOW_DEFAULT};
        for (int i = 0; i < 4; ++i) m_Resolver.m_Objects[aRefs[i]] = Glow(uint32_t(i));
        m_Resolver.m_Objects[REF_BLUR_A] = BlurRecord(0);
        m_Resolver.m_Objects[REF_BLUR_B] = BlurRecord(1);

        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(LoadNode(m_Filters[i], REF_BILLBOARD + i));
            // Filters take billboards 0 and 1 and flashes 2 and 3, so none of them share a layer;
            // the second flash gets 500 + 2 + 1 = 503.
            ASSERT_TRUE(LoadNode(m_Flashes[i], REF_BILLBOARD + 2 + i));
            ASSERT_TRUE(LoadNode(m_Blurs[i], testdata::kNoRef));
        }
        ASSERT_TRUE(scenetest::LoadRecord(&m_HDR, RecordData(testdata::HDRNodeRecord(REF_GLOW_STACK, REF_GLOW_DEFAULT)),
                                          &m_Resolver))
            << LastRecordError();
        ASSERT_TRUE(LoadNode(m_TimeScaling, testdata::kNoRef));
        testdata::FxServiceSpec service;
        service.classes = {{CKFilterNode2dFx::kClassId, {{0, {REF_FILTER, REF_FILTER + 1}}}},
                           {CKFlashNode2dFx::kClassId, {{0, {REF_FLASH, REF_FLASH + 1}}}},
                           {CKBlurNodeFx::kClassId, {{0, {REF_BLUR_NODE, REF_BLUR_NODE + 1}}}}};
        service.globals = {REF_HDR_NODE, REF_TIME_NODE};
        ASSERT_TRUE(scenetest::LoadRecord(&m_Service, RecordData(testdata::FxServiceRecord(service)), &m_Resolver))
            << LastRecordError();
        for (CKObject* pNode : std::initializer_list<CKObject*>{&m_HDR, &m_TimeScaling}) pNode->AfterLoad(0);
        m_Service.AfterLoad(0);
        // The manager and the clock are global, so the old pointers are kept for TearDown;
        // otherwise the globals would point into a destroyed fixture.
        m_pSavedManager2d = CKYellowPages::GetManager2d();
        CKYellowPages::SetManager2d(&m_Manager2d);
        m_pSavedClock = CKYellowPages::GetClock();
        CKYellowPages::SetClock(&m_Clock);
    }
    void TearDown() override {
        CKYellowPages::SetClock(m_pSavedClock);
        CKYellowPages::SetManager2d(m_pSavedManager2d);
        // The nodes let go of the level's records before the level goes.
        m_Service.StopRunning();
        LoaderFixture::TearDown();
    }

    // Builds a level file, writes it through the base fixture's m_Data and imports it with the
    // base's loader. The getters below count the records of a class in the order given here.
    void ImportScreenLevel() {
        using namespace testdata;
        LevelFileWriter level;
        level.Class(class_ids::CKLevel.m_ui16Category, class_ids::CKLevel.m_ui16ClassIndex).Existing(1).records = {
            LevelRecord(LevelSpec{})};
        // The return type is spelled out because a lambda would otherwise deduce a copy, and
        // records set on that copy would never reach the level.
        auto classOf = [&level](const CKClassIdentity& c) -> LevelFileWriter::ClassSpec& {
            return level.Class(c.m_ui16Category, c.m_ui16ClassIndex);
        };
        classOf(class_ids::CPostRenderingFx).Created(1, 1).records = {PostRenderingRecord({})};
        auto glow = [](const CColor& a_Colour, float a_fAlpha, uint32_t a_ui32Blend, uint8_t a_ui8Mode) {
            HDRDataSpec spec;
            spec.alpha = a_fAlpha;
            spec.blendMode = a_ui32Blend;
            spec.colour = {a_Colour.r, a_Colour.g, a_Colour.b, a_Colour.a};
            spec.mode = a_ui8Mode;
            return HDRDataRecord(spec);
        };
        // Warm's further values, 2 and 1, differ from the zeros of the last two records, so a test
        // can see them arrive with the target. The last two start white at intensity 0: a
        // two-second blend to warm stands at 1.0 after one second.
        classOf(class_ids::CHDRData).Created(4, 4).records = {glow(kWarm, kWarmIntensity, 2, 1), glow(kCold, kColdIntensity, 1, 0),
                                                              glow(kWhite, 0.0f, 0, 0), glow(kWhite, 0.0f, 0, 0)};
        BlurDataSpec blur;
        blur.opacity = 0.25f;
        classOf(class_ids::CBlurData).Created(2, 2).records = {BlurDataRecord(blur), BlurDataRecord(blur)};
        m_Data.Write(LevelFileName(1), level.Build());
        ASSERT_EQ(m_pLoading->ImportKLevel(1), 1) << m_pLoading->GetLastError();
        ASSERT_NE(PostRendering(), nullptr);
    }

    // The cast is unchecked and relies on T's own category and class index having selected the
    // object. Looking it up on each call means the fixture keeps no pointer into the level.
    template <class T>
    T* LevelObject(uint32_t a_ui32Instance) const {
        return static_cast<T*>(m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance));
    }
    CPostRenderingFx* PostRendering() const { return LevelObject<CPostRenderingFx>(0); }
    CHDRData* Glow(uint32_t a_ui32Index) const { return LevelObject<CHDRData>(a_ui32Index); }
    CHDRData* Warm() const { return Glow(0); }
    CHDRData* Cold() const { return Glow(1); }
    CHDRData* StackGlow() const { return Glow(2); }
    CHDRData* DefaultGlow() const { return Glow(3); }
    CBlurData* BlurRecord(uint32_t a_ui32Index) const { return LevelObject<CBlurData>(a_ui32Index); }

    bool LoadNode(CKNodeFx& a_Node, int32_t a_i32Object) {
        testdata::ByteWriter out;
        testdata::WriteFxNodePrefix(out, a_i32Object);
        const bool bOk = scenetest::LoadRecord(&a_Node, out.bytes, &m_Resolver);
        EXPECT_TRUE(bOk) << LastRecordError();
        return bOk;
    }
    // A data object loaded from its record and after-loaded, as the level does.
    template <class T>
    bool LoadData(T& a_Data, const testdata::Record& a_Record) {
        // AfterLoad runs whatever the result, so callers wrap the call in ASSERT_TRUE before they
        // play the data. Records meant to be refused go to LoadRecord directly, as the EXPECT here
        // would fail on them.
        const bool bOk = scenetest::LoadRecord(&a_Data, RecordData(a_Record), &m_Resolver);
        EXPECT_TRUE(bOk) << LastRecordError();
        a_Data.AfterLoad(0);
        return bOk;
    }

    // One frame of the effect service: a_fScaled seconds of game time, a_fUnscaled of real time.
    void Frame(float a_fScaled, float a_fUnscaled) { m_Service.Update(m_Timer.Step(a_fScaled, a_fUnscaled)); }
    void Frame(float a_fDelta) { Frame(a_fDelta, a_fDelta); }
    void Run(float a_fSeconds, float a_fStep = 0.05f) {
        // Rounds to the nearest whole number of frames, since a quotient just under 9 would
        // otherwise truncate to 8. No shorter last frame is added: Run(1.0f, 0.3f) gives 3 frames,
        // 0.9 seconds.
        const int iFrames = static_cast<int>(a_fSeconds / a_fStep + 0.5f);
        for (int i = 0; i < iFrames; ++i) Frame(a_fStep);
    }
    static int Send(CKObject& a_Object, uint16_t a_ui16Message, float* a_pfParam = nullptr) {
        return a_Object.HandleMessage(a_ui16Message, a_pfParam);
    }
    // Passes the address of its own copy, which is gone after the call. Write the value as a
    // float: a literal 0 fits this overload and the pointer one equally well and does not compile.
    static int Send(CKObject& a_Object, uint16_t a_ui16Message, float a_fParam) {
        return a_Object.HandleMessage(a_ui16Message, &a_fParam);
    }
    bool Shown(const FakeBillboard& a_Billboard) const {
        for (CKObject* pObject : m_Manager2d.m_Scene.m_Objects)
            if (pObject == &a_Billboard) return true;
        return false;
    }
    bool HDROn() const { return (PostRendering()->m_ui32Flags & CPostRenderingFx::kHDROn) != 0; }
    bool BlurOn() const { return (PostRendering()->m_ui32Flags & CPostRenderingFx::kBlurOn) != 0; }

    CKSrvFx m_Service;
    CKFilterNode2dFx m_Filters[2];
    CKFlashNode2dFx m_Flashes[2];
    CKBlurNodeFx m_Blurs[2];
    CKHDRNodeFx m_HDR;
    CKTimeScalingNodeFx m_TimeScaling;
    FakeBillboard m_Billboards[4];
    // Plays the object of the wrong class in the refusal tests.
    fxtest::CTestFxTarget m_Other;
    testdata::MapResolver m_Resolver;
    fxtest::FxManager2d m_Manager2d;
    CKManager2dInterface* m_pSavedManager2d = nullptr;
    CKClock m_Clock;
    CKClock* m_pSavedClock = nullptr;
    ScreenTimer m_Timer;
};

}  // namespace screenfxtest
