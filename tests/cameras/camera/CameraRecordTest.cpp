// The free camera's and the fog data's level records: what they keep, what they write back,
// what they refuse; and what the camera answers the service and the scripts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cameras/camera/CKCamera.h"
#include "cameras/camera/CKCameraFogDatas.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/SceneTestSupport.h"
#include "writers/cameras/CameraRecords.h"

namespace cameratest {
namespace {

using testdata::CameraRecord;
using testdata::CameraSpec;
using testdata::FogDatasRecord;
using testdata::FogDatasSpec;
using testdata::RecordData;

// A fog data that notes the codes it is told.
class NotedFog : public CKCameraFogDatas {
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

// References: 0 the fog data, 1 an object of another kind (followed by the camera).
class CameraRecordTest : public testing::Test {
protected:
    void SetUp() override {
        m_Resolver.m_Objects = {&m_Fog, &m_Other};
        m_Fog.m_Colour1 = m_Fog.m_Colour2 = CColor::White;
        m_Fog.m_fValue1 = m_Fog.m_fValue2 = m_Fog.m_fValue3 = m_Fog.m_fValue4 = m_Fog.m_fValue5 = 0.0f;
        ClearLastRecordError();
    }

    // Every field away from its default.
    static CameraSpec FullSpec() {
        CameraSpec spec;
        testdata::CameraBlockSpec& b = spec.block;
        b.flags = CKCameraBase::kFlagWallCollision | CKCameraBase::kFlagFraming | 0x80000u;
        b.positionSmoothing = 12;
        b.targetSmoothing = 3;
        b.framing = 9;
        b.farDistance = 250.0f;
        b.fieldOfView = 55.0f;
        b.position[0] = 4.0f, b.position[1] = 5.0f, b.position[2] = -6.0f;
        b.target[0] = 1.0f, b.target[1] = 2.0f, b.target[2] = 3.0f;
        b.followed = 1;
        b.collisionProfile = 9;
        b.fogDatas = 0;
        b.transitionOverride = 1;
        b.transitionKind = 0x10203;
        b.swayAmplitude = 2.5f;
        b.swayFrequency = 0.75f;
        b.occlusionTest = 1;
        spec.roll = 12.0f;
        spec.moveDuration = 1.5f;
        spec.moveSideways = -1.0f, spec.moveUpward = 0.5f, spec.moveForward = 3.0f;
        return spec;
    }

    std::vector<uint8_t> Saved(CKObject* a_pObject) {
        scenetest::TableWriter writer(m_Resolver.m_Objects);
        return scenetest::SavedRecord(a_pObject, &writer);
    }

    NotedFog m_Fog;
    CKCamera m_Other;
    scenetest::TableResolver m_Resolver;
};

TEST_F(CameraRecordTest, LoadKeepsEveryFieldAndSaveWritesTheSameBytes) {
    const std::vector<uint8_t> bytes = RecordData(CameraRecord(FullSpec()));
    ASSERT_EQ(bytes.size(), CKCameraBase::kBlockBytes + 20u);
    CKCamera camera;
    int32_t i32Read = 0;
    ASSERT_TRUE(scenetest::LoadRecord(&camera, bytes, &m_Resolver, 0, &i32Read)) << LastRecordError();
    EXPECT_EQ(i32Read, static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(camera.m_ui32Flags, FullSpec().block.flags);
    EXPECT_EQ(camera.m_ui8PositionSmoothingPreset, 12);
    EXPECT_EQ(camera.m_ui8TargetSmoothingPreset, 3);
    EXPECT_EQ(camera.m_ui8FramingPreset, 9);
    EXPECT_FLOAT_EQ(camera.m_fFarDistance, 250.0f);
    EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 55.0f);
    EXPECT_FLOAT_EQ(camera.m_Position.z, -6.0f);
    EXPECT_FLOAT_EQ(camera.m_Target.y, 2.0f);
    EXPECT_EQ(camera.m_pFollowedObject, &m_Other);
    EXPECT_EQ(camera.m_ui8CollisionProfile, 9);
    EXPECT_EQ(camera.m_pFogDatas, &m_Fog);
    EXPECT_EQ(camera.m_ui8TransitionOverride, 1);
    EXPECT_EQ(camera.m_ui32TransitionKind, 0x10203u);
    EXPECT_FLOAT_EQ(camera.m_fSwayAmplitude, 2.5f);
    EXPECT_FLOAT_EQ(camera.m_fSwayFrequency, 0.75f);
    EXPECT_EQ(camera.m_ui8OcclusionTest, 1);
    EXPECT_FLOAT_EQ(camera.m_fRoll, 0.0f) << "the run-time roll is not in the record";
    EXPECT_FLOAT_EQ(camera.GetRoll(), 12.0f) << "the free camera answers its loaded roll";
    EXPECT_FLOAT_EQ(camera.m_fMoveDuration, 1.5f);
    EXPECT_FLOAT_EQ(camera.m_fMoveSideways, -1.0f);
    EXPECT_FLOAT_EQ(camera.m_fMoveUpward, 0.5f);
    EXPECT_FLOAT_EQ(camera.m_fMoveForward, 3.0f);
    EXPECT_EQ(Saved(&camera), bytes);
}

TEST_F(CameraRecordTest, OtherKindsReadAndWriteNothing) {
    CKCamera camera;
    ASSERT_TRUE(scenetest::LoadRecord(&camera, RecordData(CameraRecord(FullSpec())), &m_Resolver));
    const std::vector<uint8_t> before = Saved(&camera);
    CameraSpec other = FullSpec();
    other.block.flags = 0;
    other.block.position[0] = 99.0f;
    other.moveDuration = 7.0f;
    for (int iKind = 1; iKind <= 7; ++iKind) {
        int32_t i32Read = -1;
        EXPECT_TRUE(scenetest::LoadRecord(&camera, RecordData(CameraRecord(other)), &m_Resolver, iKind, &i32Read));
        EXPECT_EQ(i32Read, 0) << "kind " << iKind;
        EXPECT_EQ(Saved(&camera), before) << "kind " << iKind;
        CKMemoryBuffer buffer;
        ASSERT_TRUE(buffer.Create(16, 16));
        CKMemoryStream stream;
        stream.SetAccess(CKStream::ACCESS_WRITE);
        ASSERT_TRUE(stream.Open(&buffer, 0, 0));
        EXPECT_EQ(camera.Save(&stream, iKind), 1);
        stream.Close();
        EXPECT_EQ(buffer.GetSize(), 0u) << "kind " << iKind;
    }
}

TEST_F(CameraRecordTest, BadRecordsAreRefusedAndLeaveTheCameraAsItWas) {
    struct Case {
        const char* name;
        CameraSpec spec;
        size_t cut;  // bytes left off the end
    };
    std::vector<Case> cases;
    auto add = [&](const char* a_szName, auto a_fnChange, size_t a_Cut = 0) {
        CameraSpec spec = FullSpec();
        a_fnChange(spec);
        cases.push_back({a_szName, spec, a_Cut});
    };
    add("collision profile 10", [](CameraSpec& s) { s.block.collisionProfile = 10; });
    add("collision profile 255", [](CameraSpec& s) { s.block.collisionProfile = 255; });
    add("no fog data", [](CameraSpec& s) { s.block.fogDatas = testdata::kNoRef; });
    add("a fog data that is a camera", [](CameraSpec& s) { s.block.fogDatas = 1; });
    add("position smoothing 13", [](CameraSpec& s) { s.block.positionSmoothing = 13; });
    add("target smoothing 13", [](CameraSpec& s) { s.block.targetSmoothing = 13; });
    add("framing preset 10", [](CameraSpec& s) { s.block.framing = 10; });
    add(
        "block cut short", [](CameraSpec&) {}, 21);
    add(
        "move cut short", [](CameraSpec&) {}, 4);
    for (const Case& c : cases) {
        CKCamera camera;
        camera.m_Position = {7.0f, 8.0f, 9.0f};
        const std::vector<uint8_t> before = Saved(&camera);
        std::vector<uint8_t> bytes = RecordData(CameraRecord(c.spec));
        bytes.resize(bytes.size() - c.cut);
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(&camera, bytes, &m_Resolver)) << c.name;
        EXPECT_NE(std::string(LastRecordError()).find("camera"), std::string::npos)
            << c.name << ": " << LastRecordError();
        EXPECT_EQ(Saved(&camera), before) << c.name;
    }
}

TEST_F(CameraRecordTest, WithoutAResolverTheReferencesNameNothing) {
    CKCamera camera;
    const std::vector<uint8_t> bytes = RecordData(CameraRecord(FullSpec()));
    ASSERT_TRUE(scenetest::LoadRecord(&camera, bytes, nullptr)) << LastRecordError();
    EXPECT_EQ(camera.m_pFollowedObject, nullptr);
    EXPECT_EQ(camera.m_pFogDatas, nullptr);
    EXPECT_EQ(camera.m_ui8CollisionProfile, 9);
    EXPECT_EQ(camera.Notify(0), 1) << "a camera without fog data forwards nothing";
}

TEST_F(CameraRecordTest, NotifyRegistersOnCodeZeroAndTellsTheFogData) {
    CKCamera camera;
    ASSERT_TRUE(scenetest::LoadRecord(&camera, RecordData(CameraRecord(FullSpec())), &m_Resolver));
    CKSavingManager* pPrevious = CKYellowPages::GetSavingManager();
    auto pSaving = std::make_unique<CKSavingManager>();
    CKYellowPages::SetSavingManager(pSaving.get());
    pSaving->BeginPass(4);
    EXPECT_EQ(camera.Notify(5), 1);
    EXPECT_EQ(pSaving->GetRegisteredCount(), 0u);
    EXPECT_EQ(camera.Notify(0), 1);
    ASSERT_EQ(pSaving->GetRegisteredCount(), 1u);
    EXPECT_EQ(pSaving->GetRegistered(0), &camera);
    pSaving->EndPass();
    CKYellowPages::SetSavingManager(pPrevious);
    EXPECT_EQ(m_Fog.m_Codes, (std::vector<int>{5, 0}));
}

TEST_F(CameraRecordTest, FogDataKeepsItsTwentyEightBytesAndWritesThemBack) {
    FogDatasSpec spec;
    spec.colour1 = {10, 20, 30, 40};
    spec.value1 = 35.0f, spec.value2 = 0.02f;
    spec.colour2 = {50, 60, 70, 80};
    spec.value3 = 0.5f, spec.value4 = 80.0f, spec.value5 = 0.001f;
    const std::vector<uint8_t> bytes = RecordData(FogDatasRecord(spec));
    ASSERT_EQ(bytes.size(), 28u);
    CKCameraFogDatas fog;
    ASSERT_TRUE(scenetest::LoadRecord(&fog, bytes, &m_Resolver)) << LastRecordError();
    EXPECT_EQ(fog.m_Colour1.r, 10);
    EXPECT_EQ(fog.m_Colour1.a, 40);
    EXPECT_EQ(fog.m_Colour2.g, 60);
    EXPECT_FLOAT_EQ(fog.m_fValue1, 35.0f);
    EXPECT_FLOAT_EQ(fog.m_fValue2, 0.02f);
    EXPECT_FLOAT_EQ(fog.m_fValue3, 0.5f);
    EXPECT_FLOAT_EQ(fog.m_fValue4, 80.0f);
    EXPECT_FLOAT_EQ(fog.m_fValue5, 0.001f);
    EXPECT_EQ(scenetest::SavedRecord(&fog), bytes);
}

TEST_F(CameraRecordTest, FogDataOfAnotherKindOrCutShortKeepsWhatItHeld) {
    const std::vector<uint8_t> bytes = RecordData(FogDatasRecord(FogDatasSpec{}));
    CKCameraFogDatas fog;
    fog.m_Colour1 = fog.m_Colour2 = CColor::Red;
    fog.m_fValue1 = fog.m_fValue2 = fog.m_fValue3 = fog.m_fValue4 = fog.m_fValue5 = 42.0f;
    const std::vector<uint8_t> before = scenetest::SavedRecord(&fog);
    int32_t i32Read = -1;
    EXPECT_TRUE(scenetest::LoadRecord(&fog, bytes, &m_Resolver, 1, &i32Read));
    EXPECT_EQ(i32Read, 0);
    EXPECT_EQ(scenetest::SavedRecord(&fog), before);
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(&fog, std::vector<uint8_t>(bytes.begin(), bytes.end() - 1), &m_Resolver));
    EXPECT_NE(std::string(LastRecordError()).find("fog"), std::string::npos) << LastRecordError();
    EXPECT_EQ(scenetest::SavedRecord(&fog), before);
}

// ---------------------------------------------------------------- what the camera answers

TEST_F(CameraRecordTest, QueryZeroAsksWhetherTheCameraIsCurrent) {
    CKSrvCamera service;
    CKCamera camera;
    CKQueryBinding binding;
    binding.m_ui32QueryId = CKCameraBase::kIsCurrentQuery;
    ASSERT_EQ(camera.BindQuery(&binding, 0), 0);
    EXPECT_EQ(binding.m_ui32Kind, CKQueryBinding::PREDICATE);
    ASSERT_EQ(binding.m_pObject, &camera);
    EXPECT_FALSE(binding.Evaluate(binding.m_pObject, 0));
    service.m_pCurrentCamera = &camera;
    EXPECT_TRUE(binding.Evaluate(binding.m_pObject, 0));
    service.m_pCurrentCamera = &m_Other;
    EXPECT_FALSE(binding.Evaluate(binding.m_pObject, 0));

    for (auto [query, flag] : {std::pair<uint32_t, int>{1, 0}, {0, 1}}) {
        CKQueryBinding other;
        other.m_ui32QueryId = query;
        EXPECT_EQ(camera.BindQuery(&other, flag), 1) << query << "/" << flag;
        EXPECT_FALSE(other.IsBound());
    }
}

TEST_F(CameraRecordTest, TheServiceGivesTheHeightSpringAndTheFramingFollowsTheFocus) {
    CKCamera camera;
    camera.m_ui8FramingPreset = 4;
    float fStiffness = -1.0f, fDamping = -1.0f;
    camera.GetHeightSpring(&fStiffness, &fDamping);
    EXPECT_EQ(fStiffness, 0.0f) << "no service";
    EXPECT_EQ(fDamping, 0.0f);
    EXPECT_EQ(camera.GetFramingPreset(), 4);
    EXPECT_FALSE(camera.IsCurrentCamera());

    CKSrvCamera service;
    service.m_fHeightSpringStiffness = 30.0f;
    service.m_fHeightSpringDamping = 8.0f;
    camera.GetHeightSpring(&fStiffness, &fDamping);
    EXPECT_EQ(fStiffness, 30.0f);
    EXPECT_EQ(fDamping, 8.0f);
    service.m_ui8FocusOn = 1;
    EXPECT_EQ(camera.GetFramingPreset(), 4) << "the focus is on, but no beacon has it";
    service.m_ui8FocusOn = 0;
    EXPECT_EQ(camera.GetFramingPreset(), 4);
}

TEST_F(CameraRecordTest, TheFreeCameraTakesBeaconFocusOnlyWithFraming) {
    CKCamera camera;
    EXPECT_FALSE(camera.AllowsBeaconFocus());
    camera.m_ui32Flags = CKCameraBase::kFlagFraming;
    EXPECT_TRUE(camera.AllowsBeaconFocus());
    camera.m_ui32Flags = CKCameraBase::kFlagGroundCollision;
    EXPECT_TRUE(camera.HasGroundCollision());
    EXPECT_FALSE(camera.AllowsBeaconFocus());
    EXPECT_TRUE(camera.IsKindOf(CKCameraBase::kClassId));
    EXPECT_EQ(CKCamera::kClassId, 71u);
}

}  // namespace
}  // namespace cameratest
