// The sample heroes' cues with the level played: the leader that runs by the stick puts
// its feet down to the sound of its steps with a puff of dust at the foot, and its shadow
// lies on the arena's floor under it.
#include <gtest/gtest.h>

#include <cmath>

#include "DemonstrationFixture.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/CKSoundInstance.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"

namespace {

class SampleHeroCues : public DemonstrationTest {};

TEST_F(SampleHeroCues, TheRunningLeaderStepsWithDustAndSoundAndItsShadowLiesOnTheFloor) {
    ASSERT_NO_FATAL_FAILURE(Play(true, Scripted()));
    m_pServices->ResetToInitial();
    ASSERT_TRUE(LeaderNamed());
    platform::NullInput& devices = platform::NullPlatform::Get().input;
    devices.Reset();
    const int32_t i32Slot = devices.Attach(platform::PadLayout::Xbox);
    CKInputDeviceMaker maker;
    CKInput::SetDeviceFactory(&maker);
    CKInput input;
    ASSERT_EQ(input.Init(&m_Record), 1);
    {
        inputtest::BytesStream stream(testdata::InputMappingBytes(testdata::SampleGameInputMapping()));
        ASSERT_EQ(input.Load(stream.Get(), 1), 1);
    }
    CKYellowPages::SetInput(&input);
    struct InputOff {
        CKInput& input;
        platform::NullInput& devices;
        ~InputOff() {
            CKYellowPages::SetInput(nullptr);
            input.PreUnload();
            input.Shutdown();
            CKInput::SetDeviceFactory(nullptr);
            devices.Reset();
        }
    } inputOff{input, devices};

    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);
    auto* pSounds = dynamic_cast<CKSoundDictionaryID*>(pLeader->m_pObjectI);
    ASSERT_NE(pSounds, nullptr) << "the leader's sound list";
    ASSERT_GE(pSounds->m_ui32Count, 2u);
    CKSound* pStep = pSounds->m_ppSounds[0];
    auto* pDust = dynamic_cast<CParticlesNodeFx*>(pLeader->m_ppObjectListB[0]);
    ASSERT_NE(pDust, nullptr) << "the leader's dust";

    // A second of running to the right.
    devices.SetAxis(i32Slot, platform::PAD_AXIS_LEFT_X, 32767);
    int iSteps = 0, iStepSounds = 0, iPuffs = 0;
    float fNearestPuff = 1e9f;
    for (int i = 0; i < 20; ++i) {
        input.BeginFrame(&m_Timer);
        const size_t before = pStep->m_Instances.Count();
        const CKSoundInstance* pNewest = pStep->GetInstance(0);
        FrameWithSectors(kStep);
        const bool bStep =
            pLeader->TestFlag(CKHkY6HeroBase::MOTION, 27) || pLeader->TestFlag(CKHkY6HeroBase::MOTION, 28);
        iSteps += bStep;
        // A step started a new instance, the most recent first.
        iStepSounds += pStep->m_Instances.Count() > before || pStep->GetInstance(0) != pNewest;
        if (bStep) {
            ++iPuffs;
            const CVector3& at = pDust->GetModellingMatrix()->m_Pos;
            fNearestPuff =
                std::fmin(fNearestPuff, std::hypot(at.x - pLeader->m_Position.x, at.z - pLeader->m_Position.z));
        }
    }
    EXPECT_GE(iSteps, 2) << "its feet come down as it runs";
    EXPECT_GE(iStepSounds, 2) << "to the sound of its steps";
    EXPECT_TRUE(pStep->m_ui32Flags & CKSound::ATTACHED) << "heard where the leader is";
    EXPECT_LT(fNearestPuff, 0.5f) << "the dust puffs at its foot";
    EXPECT_GT(pDust->GetLiveCount(), 0u);

    // Its shadow: the first shadow point, drawn on the floor under it.
    auto* pShadows = CKSrvShadow::Get();
    ASSERT_NE(pShadows, nullptr);
    const CKShadowCaster* pPoint = &pLeader->m_aShadowPoints[0];
    bool bActive = false;
    for (auto* p = pShadows->GetActiveSlots(0); p; p = p->m_pNext) bActive |= p->m_pCaster == pPoint;
    EXPECT_TRUE(bActive);
    EXPECT_NEAR(pPoint->m_Position.y, 0.0f, 0.01f) << "on the floor";
    EXPECT_NEAR(pPoint->m_Position.x, pLeader->m_Position.x, 0.5f);
}

}  // namespace
