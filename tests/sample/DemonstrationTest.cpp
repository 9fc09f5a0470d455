// The game manager on the sample level, frame by frame on a stepped clock: the camera's
// props cast shadows, and the level's script plays its screen effects in turns, each
// through its effect node (each on in its own turn and over when the next begins); a level
// without the effects plays on without them; a frame time that is not a number moves no
// demonstration; the
// chain swings; the lantern's hum follows the lantern; the chimes fade with the distance
// and ring while the second cut-scene plays; the crowd's colours move along; the player
// drives the leader and shakes the pad; the music loops its two segments in turn, the music
// detectors stop and play it, and the signpost's line ducks it; the platform shuttles along
// its line, and the streamed sectors' shuttles join the registry of active mechanisms while
// their sectors stream.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include "core/io/CKFileSystem.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKServiceManager.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTimer.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionary.h"
#include "devices/sound/CKSoundInstance.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/CKSoundOutput.h"
#include "devices/sound/CKSoundOutputEffect.h"
#include "devices/sound/CKSoundVoice.h"
#include "devices/sound/streams/CKMusicPlayList.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamObject.h"
#include "devices/sound/streams/CKStreamPlayer.h"
#include "devices/sound/streams/CKStreamWave.h"
#include "devices/sound/CKWave.h"
#include "collision/grounds/CGround.h"
#include "collision/grounds/CKRaySegment.h"
#include "collision/service/CKSrvCollision.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"
#include "puzzles/crumbly/CKHkCrumblyZoneAnimated.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "sample/runtime/CKHkShuttle.h"
#include "game/manager/CKY6GameManager.h"
#include "game/manager/SSettingsBlock.h"
#include "gameplay/CKGrpY6Meca.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/math/CMatrix.h"
#include "game/GameClassIds.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CAnimationPlayer.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "graphics/render/CCloneManager.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/instances/CSpawnAnimatedNode.h"
#include "graphics/spawn/CKSpawnPool.h"
#include "platform/kit/scene/KitTeam.h"
#include "graphics/CKGraphic.h"
#include "graphics/postfx/CBlurData.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CKPBuffer.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/null/NullPlatform.h"
#include "formats/audio/AudioStreamPlayer.h"
#include "platform/audio/AudioKit.h"
#include "platform/audio/AudioKitParts.h"
#include "graphics/CDisplay.h"
#include "support/core/EngineFixture.h"
#include "writers/core/KwnWriters.h"
#include "support/graphics/GraphicsServices.h"
#include "support/devices/InputFakes.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleCrumbly.h"
#include "sample/content/level/effects/SampleOverlays.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "sample/content/level/effects/SampleScreenShow.h"
#include "effects/overlays/CKDistortionNodeFx.h"
#include "effects/overlays/CKLensFlareNodeFx.h"
#include "effects/screen/CKBlurNodeFx.h"
#include "effects/screen/CKFilterFxData.h"
#include "effects/screen/CKFilterNode2dFx.h"
#include "effects/screen/CKFlashNode2dFx.h"
#include "effects/service/CKSrvFx.h"
#include "sample/content/devices/SampleInput.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "sample/content/formats/SampleSounds.h"
#include "DemonstrationFixture.h"
#include "SpeechFixture.h"

using namespace testdata;

namespace {

// The level's own screen show plays each effect through its node, in its turn.
class ScreenShow : public DemonstrationTest {
protected:
    void PlayShow(bool a_bScreenEffects) {
        m_bInterface = true;
        ASSERT_NO_FATAL_FAILURE(Play(a_bScreenEffects, [this](LevelFileWriter& a_Level) {
            Whole()(a_Level);
            AddSampleScreenFx(a_Level);
            AddSampleOverlays(a_Level);
            AddSampleScreenShow(a_Level);
        }));
    }
    template <class T>
    T* Object(uint32_t a_ui32Instance) const {
        return dynamic_cast<T*>(m_pLoading->GetObject(T::kCategory, T::kClassIndex, a_ui32Instance));
    }
    // The first node of the class that plays.
    static CKFxNodeInterface* Playing(uint32_t a_ui32NodeClass) {
        CKSrvFx* pService = CKSrvFx::GetService();
        uint8_t ui8Count = 0;
        CKFxNodeInterface* const* ppNodes =
            pService ? pService->FindFxNodes(static_cast<int32_t>(a_ui32NodeClass), &ui8Count, 0) : nullptr;
        for (uint8_t i = 0; i < ui8Count; ++i)
            if (!ppNodes[i]->IsIdle()) return ppNodes[i];
        return nullptr;
    }
};

TEST_F(ScreenShow, EachScreenEffectPlaysThroughItsNodeInItsTurnAndEndsAfterIt) {
    ASSERT_NO_FATAL_FAILURE(PlayShow(true));
    auto* pDistortion = Level<CDistortionScreenFx>();
    auto* pFlare = Level<CLensFlareFx>();
    auto* pPost = Level<CPostRenderingFx>();
    ASSERT_TRUE(pDistortion && pFlare && pPost) << "the level's screen effects";
    // What the player sees of each turn, and the node that plays it.
    struct Turn {
        const char* name;
        std::function<bool()> on;
    } turns[kSampleScreenTurns] = {
        {"tint", [] { return Playing(CKFilterNode2dFx::kClassId) != nullptr; }},
        {"distortion", [&] { return Playing(CKDistortionNodeFx::kClassId) && pDistortion->IsActive(); }},
        {"lens flare", [&] { return Playing(CKLensFlareNodeFx::kClassId) && pFlare->IsActive(); }},
        {"blur", [&] { return Playing(CKBlurNodeFx::kClassId) && (pPost->m_ui32Flags & CPostRenderingFx::kBlurOn); }},
        {"glow", [&] { return (pPost->m_ui32Flags & CPostRenderingFx::kHDROn) != 0; }},
        {"flash", [] { return Playing(CKFlashNode2dFx::kClassId) != nullptr; }},
    };
    // When each turn's effect was first seen, round by round, frame by frame.
    std::vector<std::vector<float>> begun(kSampleScreenTurns);
    std::vector<bool> wasOn(kSampleScreenTurns, false);
    const float kRound = float(kSampleScreenTurns) * kSampleScreenTurnSeconds;
    float fClock = 0.0f;
    for (; fClock < 2.0f * kRound + 3.0f; fClock += kStep) {
        Frame(kStep);
        for (uint32_t t = 0; t < kSampleScreenTurns; ++t) {
            const bool bOn = turns[t].on();
            if (bOn && !wasOn[t]) begun[t].push_back(fClock);
            wasOn[t] = bOn;
        }
    }
    for (uint32_t t = 0; t < kSampleScreenTurns; ++t) {
        SCOPED_TRACE(turns[t].name);
        ASSERT_EQ(begun[t].size(), 2u) << "once a round, two rounds";
        if (t > 0)
            for (uint32_t r = 0; r < 2; ++r) {
                // Each turn holds its seconds; the blocs' hand-overs add a frame or two.
                const float fGap = begun[t][r] - begun[t - 1][r];
                EXPECT_GE(fGap, kSampleScreenTurnSeconds - 1e-3f) << "round " << r;
                EXPECT_LE(fGap, kSampleScreenTurnSeconds + 4 * kStep + 1e-3f) << "round " << r;
            }
    }
    EXPECT_LE(begun[0][0], 2 * kStep) << "the show starts with the level";
}

TEST_F(ScreenShow, OneEffectAtATimeWellIntoEachTurn) {
    ASSERT_NO_FATAL_FAILURE(PlayShow(true));
    auto* pDistortion = Level<CDistortionScreenFx>();
    auto* pFlare = Level<CLensFlareFx>();
    auto* pPost = Level<CPostRenderingFx>();
    ASSERT_TRUE(pDistortion && pFlare && pPost);
    const bool kOn[kSampleScreenTurns][6] = {
        {true, false, false, false, false, false}, {false, true, false, false, false, false},
        {false, false, true, false, false, false}, {false, false, false, true, false, false},
        {false, false, false, false, true, false}, {false, false, false, false, false, true}};
    // Two seconds into each turn (the hand-overs' frames lag a little behind).
    Run(2.0f);
    for (uint32_t t = 0; t < kSampleScreenTurns; ++t) {
        SCOPED_TRACE(t);
        const bool abSeen[6] = {Playing(CKFilterNode2dFx::kClassId) != nullptr,
                                pDistortion->IsActive(),
                                pFlare->IsActive(),
                                (pPost->m_ui32Flags & CPostRenderingFx::kBlurOn) != 0,
                                (pPost->m_ui32Flags & CPostRenderingFx::kHDROn) != 0,
                                Playing(CKFlashNode2dFx::kClassId) != nullptr};
        for (uint32_t e = 0; e < 6; ++e) EXPECT_EQ(abSeen[e], kOn[t][e]) << "effect " << e;
        Run(kSampleScreenTurnSeconds + kStep);
    }
    // The two solid crates; not the columns (too big), the translucent pane or the particle clouds.
    EXPECT_EQ(Demos().GetCasterCount(), 2u) << "the props cast shadows";
}

TEST_F(ScreenShow, ALevelWithoutTheEffectsPlaysOnWithoutThem) {
    ASSERT_NO_FATAL_FAILURE(PlayShow(false));
    EXPECT_EQ(Level<CColorizedScreenFx>(), nullptr);
    EXPECT_EQ(Level<CPostRenderingFx>(), nullptr);
    EXPECT_EQ(Level<CKFilterFxData>(), nullptr) << "no data to play";
    const uint16_t ui16Frame = m_pGraphic->GetFrameNumber();
    Run(float(kSampleScreenTurns) * kSampleScreenTurnSeconds + 1.0f);
    EXPECT_GT(m_pGraphic->GetFrameNumber(), ui16Frame) << "the frames are drawn";
    EXPECT_EQ(Demos().GetCasterCount(), 2u);
}

TEST_F(DemonstrationTest, AFrameTimeThatIsNotANumberMovesNoDemonstration) {
    ASSERT_NO_FATAL_FAILURE(Play(true));
    Run(1.0f);
    const uint32_t ui32Step = Demos().GetCrowd().GetStep();
    for (float fBad : {std::numeric_limits<float>::quiet_NaN(), -1.0f, std::numeric_limits<float>::infinity()})
        Frame(fBad);
    EXPECT_EQ(Demos().GetCrowd().GetStep(), ui32Step);
    Run(CKCrowdDemo::kStepSeconds);
    EXPECT_EQ(Demos().GetCrowd().GetStep(), ui32Step + 1) << "the crowd's colours go on moving after them";
}

}  // namespace

TEST_F(DemonstrationTest, TheChainSwingsOnItsOwn) {
    ASSERT_NO_FATAL_FAILURE(Play(true));
    auto* pChain = dynamic_cast<CAnimatedNode*>(m_pLoading->GetObject(11, 21, 1));
    auto* pAnimations = CAnimationManager::Get();
    ASSERT_TRUE(pChain && pAnimations);
    Run(1.0f);
    // The chain plays its stored swing on its own, its time running with the frames.
    EXPECT_EQ(pChain->GetAnimation(),
              pAnimations->Resolve(CAnimationManager::MakeHandle(0, kSampleSwingAnimation)));
    const float fTime = pChain->GetKeyFrameController()->m_fTime;
    Run(0.5f);
    EXPECT_NEAR(pChain->GetKeyFrameController()->m_fTime - fTime, 0.5f, 1e-3f);
}

TEST_F(DemonstrationTest, TheChimesFadeWithTheDistanceAndTheCrowdWearsMovingColours) {
    ASSERT_NO_FATAL_FAILURE(Play(true));
    CKObject* pFound = nullptr;
    ASSERT_TRUE(m_pGraphic->FindObject(11, 5, 0, &pFound));
    auto* pCamera = dynamic_cast<CSGMovable*>(pFound);
    auto* pCrowd = dynamic_cast<CCloneManager*>(m_pGraphic->GetRenderer()->GetCloneManager());
    ASSERT_TRUE(pCamera && pCrowd && pCrowd->GetTeam());
    ASSERT_EQ(pCrowd->GetCloneCount(), int32_t(kSampleSpectators));
    std::vector<CSpawnAnimatedNode*> chimes;
    for (uint32_t i = 0; i < kSampleChimes; ++i) {
        chimes.push_back(dynamic_cast<CSpawnAnimatedNode*>(m_pLoading->GetObject(11, 36, i)));
        ASSERT_NE(chimes.back(), nullptr);
    }

    // Round the whole circle of the camera: each chime is drawn only within the far
    // distance, whole within the near one and fading between.
    uint32_t ui32Whole = 0, ui32Faded = 0, ui32Hidden = 0, ui32CrowdFrames = 0;
    std::set<int32_t> lent;
    const float fNear2 = kSampleChimesNear * kSampleChimesNear, fFar2 = kSampleChimesFar * kSampleChimesFar;
    // The camera circles the arena's centre, 17 out and 6 up, a quarter radian a second.
    constexpr float kRadiansPerSecond = 0.25f;
    const int iFrames = int(6.2831855f / kRadiansPerSecond / kStep) + 1;
    for (int f = 0; f < iFrames; ++f) {
        const float fAngle = kRadiansPerSecond * kStep * float(f);
        CMatrix circle;
        circle.SetIdentity();
        circle.m_Pos = CVector3{17.0f * std::sin(fAngle), 6.0f, 17.0f * std::cos(fAngle)};
        pCamera->SetMatrix(&circle);
        const CVector3 centre{0.0f, 1.5f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        pCamera->LookAt(&centre, &up);
        Frame(kStep);
        const uint16_t ui16Frame = m_pGraphic->GetFrameNumber();
        const CVector3 eye = pCamera->GetWorldMatrix()->m_Pos;
        for (CSpawnAnimatedNode* pChime : chimes) {
            const CVector3 at = pChime->GetWorldMatrix()->m_Pos;
            const float d2 = (at.x - eye.x) * (at.x - eye.x) + (at.y - eye.y) * (at.y - eye.y) +
                             (at.z - eye.z) * (at.z - eye.z);
            if (pChime->m_ui16FrameStamp != ui16Frame) {
                ui32Hidden += d2 > fFar2 ? 1 : 0;
                continue;
            }
            ASSERT_LE(d2, fFar2 * 1.001f) << "a chime beyond the far distance is not drawn";
            bool bTranslucent = false, bTested = false;
            uint8_t ui8Alpha = 0;
            int iMode = 0;
            pChime->m_pFirstRenderable->GetBlendInfo(&bTranslucent, &ui8Alpha, &bTested, &iMode);
            if (d2 <= fNear2 * 0.999f) {
                EXPECT_EQ(ui8Alpha, 255);
                ++ui32Whole;
            } else if (d2 >= fNear2 * 1.01f) {
                EXPECT_LT(ui8Alpha, 255);
                EXPECT_TRUE(bTranslucent);
                ++ui32Faded;
            }
            lent.insert(pChime->m_i32PoolAnimationIndex);
        }
        for (int32_t i = 0; i < pCrowd->GetCloneCount(); ++i)
            if (pCrowd->GetTeam()->m_pPlayers[i].m_ui32Flags & KIT_TEAM_PLAYER_ACTIVE) {
                ++ui32CrowdFrames;
                break;
            }
    }
    EXPECT_GT(ui32Whole, 0u);
    EXPECT_GT(ui32Faded, 0u);
    EXPECT_GT(ui32Hidden, 0u);
    EXPECT_EQ(lent, (std::set<int32_t>{0, 1})) << "the pool's two skeletons are lent in turn";
    EXPECT_GT(ui32CrowdFrames, 0u) << "the crowd is drawn while it is in view";

    // The shirts' colours move one spectator along at each step.
    const CKCrowdDemo& crowd = Demos().GetCrowd();
    ASSERT_TRUE(crowd.IsBound());
    const KitMaterial* pShirt = nullptr;
    {
        const KitGeometry* pGeometry = pCrowd->GetTeam()->m_pDictionary->m_pElements[0].m_apSlots[0]->m_pGeometry;
        pShirt = pGeometry->m_Materials.m_ppMaterials[pGeometry->m_Materials.m_i32Count - 1];
    }
    for (int step = 0; step < 2; ++step) {
        for (int32_t i = 0; i < pCrowd->GetCloneCount(); ++i) {
            uint8_t pWorn[4] = {};
            KitTeamPlayerGetMaterialColour(&pCrowd->GetTeam()->m_pPlayers[i], pShirt, pWorn);
            const uint8_t* pExpected = CKCrowdDemo::kPalette[crowd.ColourOf(i)];
            EXPECT_TRUE(std::equal(pWorn, pWorn + 4, pExpected)) << "spectator " << i;
        }
        const uint32_t ui32Step = crowd.GetStep();
        Run(CKCrowdDemo::kStepSeconds);
        EXPECT_EQ(crowd.GetStep(), (ui32Step + 1) % CKCrowdDemo::kPaletteSize);
    }
}

// The sample game's mapping data through the real devices on the null input twin: the pad's
// stick and the arrow keys drive the leading hero (the camera target follows it), and the
// A button or the space bar shakes the pad.
TEST_F(DemonstrationTest, ThePlayerDrivesTheLeaderAndShakesThePad) {
    ASSERT_NO_FATAL_FAILURE(Play(true, Scripted()));
    // This fixture's game loop holds no service manager: the level's start reaches the
    // services (the heroes' bundles start running) from here.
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
        inputtest::BytesStream stream(InputMappingBytes(SampleGameInputMapping()));
        ASSERT_EQ(input.Load(stream.Get(), 1), 1);
        ASSERT_FALSE(stream->HasReadError());
    }
    CKYellowPages::SetInput(&input);
    // Undone however the test ends, so that no later test meets this input.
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
    // Rumble requests are dated on the clock's timer, which the frames step here.
    inputtest::TestClock clock;
    float fNow = 0.0f;
    // Whether the interface sounds were heard (held a voice) since the test last looked.
    CKSound* pTone = Demos().GetGesture().GetTone();
    CKSound* pNoise = Demos().GetGesture().GetNoise();
    ASSERT_TRUE(pTone && pNoise);
    bool bToneHeard = false, bNoiseHeard = false;
    auto heard = [](CKSound* a_pSound) {
        CKSoundInstance* pInstance = a_pSound ? a_pSound->GetInstance(0) : nullptr;
        return pInstance && a_pSound->IsPlaying() && pInstance->m_pVoice;
    };
    auto run = [&](float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kStep)); ++i) {
            clock.Timer().At(fNow += kStep);
            input.BeginFrame(&m_Timer);
            FrameWithSectors(kStep);
            bToneHeard |= heard(pTone);
            bNoiseHeard |= heard(pNoise);
        }
    };
    // The stick drives the leading hero (the group names it on its first frame), and the
    // camera target follows it.
    run(kStep);
    CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
    ASSERT_NE(pLeader, nullptr);
    auto flat = [](const CVector3& a, const CVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); };
    const CVector3 start = pLeader->m_Position;
    devices.SetAxis(i32Slot, platform::PAD_AXIS_LEFT_X, 32767);  // full right
    run(1.0f);
    EXPECT_GT(flat(pLeader->m_Position, start), 2.0f) << "the leader runs";
    const CVector3* pTarget = m_pGame->GetCameraTargetPosition();
    ASSERT_NE(pTarget, nullptr);
    EXPECT_FLOAT_EQ(pTarget->x, pLeader->m_Position.x) << "the camera target follows";
    EXPECT_FLOAT_EQ(pTarget->z, pLeader->m_Position.z);
    devices.SetAxis(i32Slot, platform::PAD_AXIS_LEFT_X, 4000);  // inside the dead zone
    run(1.0f);  // it slows to a stop
    const CVector3 rested = pLeader->m_Position;
    run(1.0f);
    EXPECT_LT(flat(pLeader->m_Position, rested), 1e-4f) << "no stick, no walk";

    // The up arrow walks it too.
    devices.PushKey(platform::VKEY_UP, true, 0x48, true);
    run(0.5f);
    devices.PushKey(platform::VKEY_UP, false, 0x48, true);
    run(kStep);
    EXPECT_GT(flat(pLeader->m_Position, rested), 1.0f);

    // A press of A shakes both motors of the pad, once; held long enough, it completes the
    // level's input gesture, which starts again and, left alone, is missed.
    const CKInputGestureDemo& gesture = Demos().GetGesture();
    ASSERT_TRUE(gesture.IsBound());
    run(kSampleGestureWindow);  // whatever the gesture was doing, it has ended and begun again
    const uint32_t ui32Successes = gesture.GetSuccesses(), ui32Failures = gesture.GetFailures();
    EXPECT_FALSE(bToneHeard || bNoiseHeard) << "a missed gesture and no shake are silent";
    devices.m_Rumbles.clear();
    devices.SetButton(i32Slot, platform::PAD_BUTTON_A, true);
    run(kSampleGestureHold + 0.5f);
    devices.SetButton(i32Slot, platform::PAD_BUTTON_A, false);
    EXPECT_EQ(gesture.GetSuccesses(), ui32Successes + 1);
    EXPECT_TRUE(bNoiseHeard) << "the shake sounds the noise burst";
    EXPECT_TRUE(bToneHeard) << "the gesture's success sounds the tone";
    run(kSampleGestureWindow + 0.5f);
    // Started again while the button was still down, the gesture fails on the release;
    // then, left alone, it is missed when its window closes.
    EXPECT_EQ(gesture.GetFailures(), ui32Failures + 2);
    EXPECT_EQ(gesture.GetSuccesses(), ui32Successes + 1);
    EXPECT_EQ(gesture.GetRumblesStarted(), 1u);
    ASSERT_FALSE(devices.m_Rumbles.empty());
    bool bBoth = false;
    for (const auto& r : devices.m_Rumbles)
        bBoth |= r.low == CKInputGestureDemo::kRumbleLow * 257 && r.high == CKInputGestureDemo::kRumbleHigh * 257;
    EXPECT_TRUE(bBoth) << "both motors at their levels";
    EXPECT_EQ(devices.m_Rumbles.back().low, 0) << "stopped when the request ended";
    EXPECT_EQ(devices.m_Rumbles.back().high, 0);
}

TEST_F(DemonstrationTest, TheLanternHumsWhereTheCameraHearsIt) {
    ASSERT_NO_FATAL_FAILURE(Play(true));
    platform::NullAudio& audio = platform::NullPlatform::Get().audio;
    // The level's records: the room, the dictionary's waves with their samples, the sounds.
    CKSoundOutput* pOutput = m_pSound->m_pOutput;
    ASSERT_EQ(pOutput->m_ui32EffectCount, 1u);
    EXPECT_EQ(pOutput->m_pCurrentEffect, nullptr) << "the room waits for the pause screen to select it";
    auto* pDictionary = dynamic_cast<CKSoundDictionary*>(m_pLoading->GetObject(9, 3, 0));
    ASSERT_NE(pDictionary, nullptr);
    ASSERT_EQ(pDictionary->m_ui32WaveCount, kSampleWaveCount);
    for (uint32_t i = 0; i < kSampleWaveCount; ++i) {
        ASSERT_NE(pDictionary->m_ppWaves[i]->m_pKitWave, nullptr) << i;
        EXPECT_FLOAT_EQ(pDictionary->m_ppWaves[i]->m_fDuration, float(SampleWaveFrames(i)) / kSampleSoundRate);
    }
    auto* pHum = dynamic_cast<CKSound*>(m_pLoading->GetObject(CKSound::kIdentity.m_ui16Category,
                                                              CKSound::kIdentity.m_ui16ClassIndex, kSampleHumSound));
    ASSERT_NE(pHum, nullptr);
    auto* pCharacter = dynamic_cast<CAnimatedNode*>(m_pLoading->GetObject(11, 21, 0));
    ASSERT_TRUE(pCharacter && pCharacter->m_pFirstBoneChild);
    EXPECT_EQ(pHum->m_pAttachedObject, pCharacter->m_pFirstBoneChild) << "the hum follows the lantern";
    EXPECT_EQ(pHum->GetWave(), pDictionary->m_ppWaves[kSampleHum]);

    // The hum starts with the common sector (the sector broadcast reaches the sound
    // manager) and holds a voice; its source sits where the lantern is, seen from the
    // camera (both in the output's axes, x turned round).
    for (int i = 0; i < int(std::lround(1.0f / kStep)); ++i) FrameWithSectors(kStep);
    CKSoundInstance* pInstance = pHum->GetInstance(0);
    ASSERT_TRUE(pInstance && pInstance->m_pVoice);
    const uint32_t ui32Source = pInstance->m_pVoice->m_pKitVoice->m_ui32Source;
    const CSGLeaf* pLantern = pCharacter->m_pFirstBoneChild;
    ASSERT_NE(g_pCameraNode, nullptr);
    struct Heard {
        CVector3 offset;  // source minus listener, in the output's axes
        float gain;
    };
    auto hear = [&](const char* a_szWhen) {
        SCOPED_TRACE(a_szWhen);
        platform::NullAudio::Source source;
        EXPECT_TRUE(audio.GetSource(ui32Source, &source));
        EXPECT_EQ(source.state, platform::AudioSourceState::Playing);
        EXPECT_TRUE(source.looping);
        EXPECT_FLOAT_EQ(source.reference, kSampleHumNear);
        EXPECT_FLOAT_EQ(source.maximum, kSampleHumFar);
        const CVector3 offset{source.position[0] - audio.m_afListenerPosition[0],
                              source.position[1] - audio.m_afListenerPosition[1],
                              source.position[2] - audio.m_afListenerPosition[2]};
        const CVector3 lantern = pLantern->GetWorldMatrix()->m_Pos, camera = g_pCameraNode->GetWorldMatrix()->m_Pos;
        EXPECT_NEAR(offset.x, -(lantern.x - camera.x), 1e-3f);
        EXPECT_NEAR(offset.y, lantern.y - camera.y, 1e-3f);
        EXPECT_NEAR(offset.z, lantern.z - camera.z, 1e-3f);
        return Heard{offset, source.gain};
    };
    const Heard before = hear("after a second");
    EXPECT_FLOAT_EQ(before.gain, 0.7f) << "faded in to the sound's volume";
    // The character carries the lantern off: the hum goes with it.
    CMatrix* pPlace = pCharacter->GetModellingMatrix();
    const CVector3 moved{pPlace->m_Pos.x + 6.0f, pPlace->m_Pos.y, pPlace->m_Pos.z - 4.0f};
    MatrixSetPos(pPlace, &moved);
    pCharacter->MarkChanged();
    Run(1.0f);
    const Heard after = hear("carried off");
    EXPECT_NEAR(after.offset.x - before.offset.x, -6.0f, 1e-3f) << "x turned round in the output's axes";
    EXPECT_NEAR(after.offset.z - before.offset.z, -4.0f, 1e-3f);
    EXPECT_EQ(pHum->GetInstance(0), pInstance) << "one instance, looping";

}

// The chimes ring from the second cut-scene's play-sound bloc, on their rail: not before
// the scene, from its start until its start-event bloc's signal stops them, before its end.
TEST_F(DemonstrationTest, TheChimesRingFromTheCutSceneWhileItPlays) {
    m_bInterface = true;
    ASSERT_NO_FATAL_FAILURE(Play(true, Whole()));
    m_pServices->ResetToInitial();
    ASSERT_TRUE(LeaderNamed());
    platform::NullAudio& audio = platform::NullPlatform::Get().audio;
    auto* pChime = dynamic_cast<CKSound*>(m_pLoading->GetObject(CKSound::kIdentity.m_ui16Category,
                                                                CKSound::kIdentity.m_ui16ClassIndex, kSampleChimeSound));
    auto* pScene = dynamic_cast<CKCinematicScene*>(m_pLoading->GetObject(
        CKCinematicScene::kIdentity.m_ui16Category, CKCinematicScene::kIdentity.m_ui16ClassIndex, 1));
    ASSERT_TRUE(pChime && pScene);
    // A voice of the chime, at the rail (x turned round in the output's axes).
    auto ringing = [&] {
        for (uint32_t i = 0; i < 4; ++i) {
            CKSoundInstance* pRing = pChime->GetInstance(i);
            platform::NullAudio::Source source;
            if (pRing && pRing->m_pVoice && audio.GetSource(pRing->m_pVoice->m_pKitVoice->m_ui32Source, &source) &&
                source.state == platform::AudioSourceState::Playing) {
                EXPECT_FLOAT_EQ(source.position[0], -kSampleChimesX);
                return true;
            }
        }
        return false;
    };
    bool bRangBefore = false;
    for (int i = 0; i < int(std::lround(3.0f / kStep)); ++i) {
        FrameWithSectors(kStep);
        bRangBefore |= ringing();
    }
    EXPECT_FALSE(bRangBefore) << "no chime rings by itself";

    const float (&zone)[6] = kSampleCutSceneZone;
    ASSERT_TRUE(PlaceLeader(CVector3{(zone[0] + zone[3]) / 2.0f, 0.0f, (zone[2] + zone[5]) / 2.0f}));
    for (int i = 0; i < 10 && !pScene->IsPlaying(); ++i) FrameWithSectors(kStep);
    ASSERT_TRUE(pScene->IsPlaying()) << "a hero in the zone plays the scene";
    bool bRang = false, bStoppedWhilePlaying = false;
    for (int i = 0; i < int(std::lround(60.0f / kStep)) && pScene->IsPlaying(); ++i) {
        FrameWithSectors(kStep);
        const bool bRinging = ringing();
        bRang |= bRinging;
        bStoppedWhilePlaying |= bRang && !bRinging && pScene->IsPlaying();
    }
    EXPECT_TRUE(bRang) << "the chime rang while the scene played";
    EXPECT_TRUE(bStoppedWhilePlaying) << "the signal stopped it before the scene's end";
    EXPECT_FALSE(pScene->IsPlaying()) << "the scene ends by itself";
    EXPECT_FALSE(ringing());
}

// The game file's streams and the level's music list: the arena's music detector plays the
// list as the level starts, its track loops the music's first segment; in the quiet sector
// the level's other music detector stops the music, and back in the arena the first plays it
// again.
TEST_F(DemonstrationTest, TheLevelsMusicDetectorsPlayAndStopTheMusic) {
    ASSERT_NO_FATAL_FAILURE(Play(true, Scripted()));
    // The music service steps by the game's clock. The leader stays in the arena until the
    // test moves it.
    FrameClock frameClock(&m_Timer);
    PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
    CKStreamManager* pStreams = m_pSound->m_pStreams;
    ASSERT_NE(pStreams, nullptr);
    ASSERT_EQ(pStreams->m_ui32WaveCount, uint32_t(kSampleStreamWaveCount));
    const char* const aszFiles[kSampleStreamWaveCount] = {kSampleMusicFile, kSampleSpeechFile};
    for (uint32_t i = 0; i < kSampleStreamWaveCount; ++i) {
        auto* pWave = dynamic_cast<CKStreamWave*>(pStreams->m_ppStreamWaves[i]);
        ASSERT_NE(pWave, nullptr) << i;
        EXPECT_STREQ(pWave->m_szFileName, aszFiles[i]);
        EXPECT_FLOAT_EQ(pWave->m_fDuration, SampleStreamDuration(i));
    }
    EXPECT_NEAR(SampleStreamDuration(kSampleMusicWave), 5.2f, 0.01f) << "two segments of 2.6 s";
    CKStreamGroup* pMusics = pStreams->FindGroup("Musics");
    ASSERT_NE(pMusics, nullptr);
    EXPECT_FLOAT_EQ(pMusics->m_fDuckLevel, kSampleMusicDuckLevel);
    EXPECT_EQ(pMusics->GetPlayerCount(), 2u) << "the music service's second player";

    CKSrvMusic* pMusic = CKSrvMusic::GetCurrent();
    ASSERT_NE(pMusic, nullptr);
    CKMusicPlayList* pList = pMusic->GetPlayList(0);
    ASSERT_NE(pList, nullptr);
    // The common sector's activation makes the heroes present to the detectors.
    FrameWithSectors(kStep);
    FrameWithSectors(kStep);
    EXPECT_EQ(pMusic->m_pCurrent, pList) << "the list plays from the level's start";
    ASSERT_LT(pList->m_ui8CurrentTrack, pList->m_ui8Count);
    CKStreamObject* pTrack = pList->m_pTracks[pList->m_ui8CurrentTrack].m_pObject;
    ASSERT_NE(pTrack, nullptr);
    EXPECT_TRUE(pTrack->m_bLoop) << "a repeating list of one track loops it in the player";

    float fElapsed = 3.0f * kStep;  // since the level's first frame
    auto until = [&](const std::function<bool()>& a_Ready, float a_fLimit) {
        for (float t = 0.0f; t < a_fLimit; t += kStep) {
            FrameWithSectors(kStep);
            fElapsed += kStep;
            if (a_Ready()) return true;
        }
        return false;
    };
    ASSERT_TRUE(until([&] {
        CKStreamPlayer* pPlayer = pTrack->m_pPlayer;
        return pPlayer && pPlayer->m_ui8State == CKStreamPlayer::PLAYING && pPlayer->GetKitState() == AUDIO_STREAM_PLAYING;
    }, 3.0f)) << "a Musics player plays the track";
    EXPECT_EQ(pTrack->m_pGroup, pMusics);
    EXPECT_STREQ(pTrack->m_pWave->m_szFullPath, (m_Data.Path() / kSampleMusicFile).string().c_str());
    EXPECT_FLOAT_EQ(m_pSound->GetMusicCoefficient(), 1.0f) << "nothing is said in the arena's middle";
    ASSERT_TRUE(until([&] { return fElapsed > 3.0f; }, 3.0f));
    int32_t i32Segment = -1;
    float fTime = 0.0f;
    pTrack->GetPosition(&i32Segment, &fTime);
    EXPECT_EQ(i32Segment, 0) << "the first segment loops past its 2.6 s";

    // The leader goes to the quiet sector's middle, and back.
    const BoxSpec quiet = SampleSectorBox(kSampleQuietSector);
    PlaceLeader(CVector3{(quiet.maxX + quiet.minX) / 2.0f, 0.0f, (quiet.maxZ + quiet.minZ) / 2.0f});
    ASSERT_TRUE(until([&] { return pMusic->m_pCurrent == nullptr; }, 1.0f)) << "the music stops there";
    PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(until([&] { return pMusic->m_pCurrent == pList; }, 1.0f)) << "and plays again";
    EXPECT_TRUE(until([&] { return pTrack->m_pPlayer && pTrack->m_pPlayer->m_ui8State == CKStreamPlayer::PLAYING; }, 2.0f));
}

// At the game's default volumes, the leader taken to the signpost: the signpost's sequence
// speaks its line from the level's speech bank in the "Speech" group while the music dips
// to half its level or less; the subtitle line shows the line's text meanwhile and hides
// after; the music comes back.
TEST_F(SpokenDemonstrationTest, TheSignpostSpeaksOverTheDuckedMusicAndItsLineShowsThenHides) {
    ASSERT_NO_FATAL_FAILURE(PlaySpoken());
    FrameClock frameClock(&m_Timer);
    const SSettingsBlock defaults;
    m_pSound->SetVolumes(1.0f, defaults.m_fMusicVolume, defaults.m_fSpeechVolume, defaults.m_fEffectsVolume);
    PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
    CKSrvMusic* pMusic = CKSrvMusic::GetCurrent();
    ASSERT_TRUE(pMusic && pMusic->GetPlayList(0));
    const float fLevel = defaults.m_fMusicVolume;
    ASSERT_TRUE(Until(3.0f, [&] { return pMusic->m_pCurrent && std::fabs(m_pSound->GetMusicCoefficient() - fLevel) < 1e-4f; }))
        << "the music plays at its level";
    CKStreamGroup* pSpeech = m_pSound->m_pStreams->FindGroup("Speech");
    ASSERT_NE(pSpeech, nullptr);
    CKSrvSekensor* pService = Sekensor();
    CKSekens* pSignpost = Sekens(kSampleSignpostSekens);
    ASSERT_TRUE(pService && pSignpost);
    // The bank's stream sounds in a player of the group.
    auto speaking = [&] {
        for (CKStreamPlayer* pPlayer : pSpeech->m_Players)
            if (pPlayer->m_pObject && pPlayer->m_pObject->m_pWave == pService->GetSpeechBank() &&
                pPlayer->GetKitState() == AUDIO_STREAM_PLAYING)
                return true;
        return false;
    };
    PlaceLeader(CVector3{kSampleSignpost[0], 0.0f, kSampleSignpost[1]});
    ASSERT_TRUE(Until(1.0f, [&] { return pService->GetCurrent() == pSignpost; })) << "the signpost starts speaking";
    ASSERT_TRUE(Until(2.0f, speaking)) << "from the level's speech bank";
    EXPECT_STREQ(pService->GetSpeechBank()->m_szFileName, SampleSpeechBankName(1, m_iLanguage).c_str());
    float fLowest = fLevel;
    bool bShown = false;
    ASSERT_TRUE(Until(3.0f, [&] {
        fLowest = std::min(fLowest, m_pSound->GetMusicCoefficient());
        bShown = bShown || Shown() == Subtitle(kSampleSignpostWelcome);
        return pService->GetCurrent() == nullptr;
    })) << "the line ends";
    EXPECT_TRUE(bShown) << "its text showed while it was said";
    EXPECT_LE(fLowest, 0.5f * fLevel) << "the music dipped under it";
    EXPECT_EQ(Shown(), u"") << "and hides after";
    // Away from the signpost, the music comes back to its level.
    PlaceLeader(CVector3{0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(Until(kSampleMusicUnduckTime + 1.0f,
                      [&] { return std::fabs(m_pSound->GetMusicCoefficient() - fLevel) < 1e-4f; }));
}

// The level's own frame as well: it activates the sectors (and with them the hooks), streams
// them in and out after the camera target, and steps their collision cells.
TEST_F(DemonstrationTest, ThePlatformShuttlesAndTheSectorsShuttlesJoinTheRegistryWhileTheirSectorsStream) {
    // The heroes' leader is the camera target that streams the sectors.
    ASSERT_NO_FATAL_FAILURE(Play(true, [this](testdata::LevelFileWriter& a_Level) {
        testdata::AddSampleHeroes(a_Level);
        testdata::AddSampleCrumbly(a_Level, m_ui32CrateNode);
    }));
    CKLevel* pLevel = CKYellowPages::GetLevel();
    ASSERT_NE(pLevel, nullptr);
    auto* pGroup = dynamic_cast<CKGrpY6Meca*>(m_pGame->GetMecaGroup());
    ASSERT_NE(pGroup, nullptr) << "the game manager keeps the level's mechanism group";
    CKHkShuttle* apShuttles[1 + kSampleStreamedSectors] = {};
    for (uint32_t i = 0; i <= kSampleStreamedSectors; ++i) {
        apShuttles[i] = dynamic_cast<CKHkShuttle*>(m_pLoading->GetObject(2, CKHkShuttle::kClassIndex, i));
        ASSERT_NE(apShuttles[i], nullptr) << i;
    }
    CKHkShuttle* pPlatform = apShuttles[0];
    ASSERT_NE(pPlatform->GetNode(), nullptr);
    ASSERT_NE(pPlatform->GetGround(0), nullptr) << "the platform carries its moving ground";
    // The registry in order, up to its first empty entry.
    auto registered = [&] {
        std::vector<CKHook*> hooks;
        for (CKHook* const* pp = pGroup->GetRegistry(); pp && *pp; ++pp) hooks.push_back(*pp);
        return hooks;
    };
    auto frame = [&] { FrameWithSectors(kStep); };
    auto* pCrate = dynamic_cast<CKHkCrumblyZone*>(m_pLoading->GetObject(2, CKHkCrumblyZone::kClassIndex, 0));
    ASSERT_NE(pCrate, nullptr);
    ASSERT_NE(pCrate->m_pIntactModel, nullptr);
    frame();
    std::vector<CKHook*> expected = {pPlatform, apShuttles[kSampleArenaSector]};
    for (uint32_t i = 0; i < kSampleCrumblyFirstTile + kSampleCrumblyTileCount - 1; ++i)
        expected.push_back(static_cast<CKHook*>(m_pLoading->GetObject(2, CKHkCrumblyZone::kClassIndex, i)));
    expected.push_back(static_cast<CKHook*>(m_pLoading->GetObject(2, CKHkCrumblyZoneAnimated::kClassIndex, 0)));
    EXPECT_THAT(registered(), testing::UnorderedElementsAreArray(expected))
        << "the level starts in the arena's sector, beside the common one";
    EXPECT_EQ(pLevel->GetCurrentSector(), kSampleArenaSector);

    // The platform goes from its start to its end in half a period and comes back, on its line.
    const CMatrix* pWorld = pPlatform->GetNode()->GetWorldMatrix();
    float fLeast = 1e9f, fMost = -1e9f;
    for (int i = 0; i < int(kSamplePlatformPeriod / kStep); ++i) {
        frame();
        m_pGraphic->UpdateSceneTransforms();
        EXPECT_NEAR(pWorld->m_Pos.y, kSamplePlatformStart[1], 1e-4f);
        EXPECT_NEAR(pWorld->m_Pos.z, kSamplePlatformStart[2], 1e-4f);
        fLeast = std::fmin(fLeast, pWorld->m_Pos.x);
        fMost = std::fmax(fMost, pWorld->m_Pos.x);
    }
    EXPECT_NEAR(fLeast, kSamplePlatformStart[0], 0.1f);
    EXPECT_NEAR(fMost, kSamplePlatformEnd[0], 0.1f);
    EXPECT_GE(fLeast, kSamplePlatformStart[0] - 1e-4f);
    EXPECT_LE(fMost, kSamplePlatformEnd[0] + 1e-4f);

    // The crate is a crumbly tile: the leader runs into it, and it shakes on its quake, swaying
    // sideways and back to rest in place; the third time it crumbles into a heap.
    const CMatrix* pCrateMatrix = pCrate->m_pIntactModel->GetModellingMatrix();
    const CVector3 byTheCrate = {kSampleCrateAt[0] - kSampleCrateHalf - 0.2f, 0.0f, kSampleCrateAt[1]};
    const CVector3 awayFromIt = {kSampleCrateAt[0] - 4.0f, 0.0f, kSampleCrateAt[1]};
    for (uint16_t ui16Hit = 1; ui16Hit <= kSampleCrateLife; ++ui16Hit) {
        ASSERT_TRUE(PlaceLeader(byTheCrate));
        int iFrames = 0;
        while (pCrate->GetLife() > kSampleCrateLife - ui16Hit && iFrames++ < 10) frame();
        ASSERT_EQ(pCrate->GetLife(), kSampleCrateLife - ui16Hit) << "hit " << ui16Hit;
        ASSERT_TRUE(PlaceLeader(awayFromIt));
        if (ui16Hit == kSampleCrateLife) break;
        EXPECT_TRUE(pCrate->IsShaking() && pCrate->IsDamageShake()) << "hit " << ui16Hit;
        float fWidestSway = 0.0f;
        for (iFrames = 0; pCrate->IsShaking() && iFrames < 100; ++iFrames) {
            frame();
            fWidestSway = std::fmax(fWidestSway, std::fabs(pCrateMatrix->m_Pos.z));
        }
        EXPECT_GT(fWidestSway, 0.05f) << "it swayed across the hit";
        EXPECT_LE(fWidestSway, 0.15f + 1e-4f) << "the sway's amplitude";
        EXPECT_NEAR(iFrames * kStep, kSampleCrateShake, 2.5f * kStep) << "as long as its quake";
        EXPECT_FLOAT_EQ(pCrateMatrix->m_Pos.z, 0.0f) << "at rest in its place again";
    }
    EXPECT_FALSE(pCrate->IsIntact()) << "the third hit crumbles it";
    EXPECT_TRUE(pCrate->m_pIntactModel->IsFrozen()) << "the crate is gone";
    ASSERT_NE(pCrate->m_pCrumbledModel, nullptr);
    EXPECT_FALSE(pCrate->m_pCrumbledModel->IsFrozen()) << "a heap lies in its place";

    // The post slides its whole travel along z and back, turning all the while.
    auto* pPost = dynamic_cast<CKHkDynamicObject*>(m_pLoading->GetObject(2, CKHkDynamicObject::kClassIndex, 0));
    ASSERT_NE(pPost, nullptr);
    ASSERT_NE(pPost->m_pNode, nullptr);
    const CMatrix* pPostMatrix = pPost->m_pNode->GetModellingMatrix();
    float fNearZ = 1e9f, fFarZ = -1e9f, fTurned = 0.0f;
    for (int i = 0; i < int(2.5f * kSamplePostTravel / kSamplePostSpeed / kStep); ++i) {
        frame();
        EXPECT_NEAR(pPostMatrix->m_Pos.x, kSamplePostAt[0], 1e-4f);
        fNearZ = std::fmin(fNearZ, pPostMatrix->m_Pos.z);
        fFarZ = std::fmax(fFarZ, pPostMatrix->m_Pos.z);
        fTurned = std::fmax(fTurned, std::fabs(pPostMatrix->m_Right.z));
        EXPECT_NEAR(pPostMatrix->m_Up.y, 1.0f, 1e-4f) << "it turns about its upright axis only";
    }
    EXPECT_NEAR(fNearZ, kSamplePostAt[1], 0.1f);
    EXPECT_NEAR(fFarZ, kSamplePostAt[1] + kSamplePostTravel, 0.1f);
    EXPECT_GT(fTurned, 0.9f) << "a quarter turn and more";

    // The collision service answers as the arena is drawn: the floor under a point above
    // it, the platform's top over wherever the platform is now, and walls round the arena
    // and the stone columns that stop a cylinder walking into them.
    auto* pCollision = CKSrvCollision::Get();
    ASSERT_NE(pCollision, nullptr);
    auto* pArena = dynamic_cast<CGround*>(m_pLoading->GetObject(12, CGround::kClassIndex, 0));
    ASSERT_NE(pArena, nullptr);
    const CKCollisionFilter filter{0.5f, 1.0f, 1, 8};
    const CVector3 aPoints[2] = {{0.0f, 1.0f, -20.0f},
                                 {pWorld->m_Pos.x + 0.3f, pWorld->m_Pos.y + 1.0f, pWorld->m_Pos.z - 0.2f}};
    CKGroundContact aContacts[2];
    pCollision->FindGround(&filter, aContacts, aPoints, 2);
    EXPECT_EQ(aContacts[0].m_i32State, CKGroundContact::STATE_ON_OR_ABOVE);
    EXPECT_EQ(aContacts[0].m_pGround, static_cast<CKGroundObject*>(pArena));
    EXPECT_NEAR(aContacts[0].m_Point.y, 0.001f, 1e-5f);
    EXPECT_EQ(aContacts[1].m_i32State, CKGroundContact::STATE_ON_OR_ABOVE);
    EXPECT_EQ(aContacts[1].m_pGround, dynamic_cast<CKGroundObject*>(pPlatform->GetGround(0)));
    CVector3 onPlatform;
    aContacts[1].GetWorldPoint(&onPlatform);
    EXPECT_NEAR(onPlatform.x, aPoints[1].x, 1e-4f);
    EXPECT_NEAR(onPlatform.y, pWorld->m_Pos.y + kSamplePlatformHalf[1] + 0.001f, 1e-4f);
    const uint32_t aMasks[2] = {1, 8};
    struct Walk {
        const char* m_szWhat;
        CKRaySegment m_Move;
        float m_fStopZ;  // where the cylinder's centre stops
    } walks[] = {{"into the -z wall", {{0.0f, 0.01f, -20.0f}, {0.0f, 0.0f, -10.0f}}, -kSampleArenaInner + 0.5f + 0.002f},
                 {"into a stone column",
                  {{kSampleColumnAt, 0.01f, -14.0f}, {0.0f, 0.0f, 5.0f}},
                  -kSampleColumnAt - kSampleColumnHalf - 0.5f - 0.002f}};
    for (const Walk& walk : walks) {
        CKMoveResult result{};
        EXPECT_EQ(pCollision->MoveCylinder(&walk.m_Move, 0.5f, 1.8f, &result, nullptr, aMasks, 1), 2) << walk.m_szWhat;
        EXPECT_NEAR(walk.m_Move.m_Origin.z + walk.m_Move.m_Delta.z + result.m_Correction.z, walk.m_fStopZ, 1e-4f)
            << walk.m_szWhat;
        EXPECT_NEAR(result.m_Correction.x, 0.0f, 1e-5f) << walk.m_szWhat << ": straight in, no slide";
    }

    // The leader goes through the streamed sectors: each sector's shuttle joins the registry
    // behind the platform while its sector is active, and leaves it after.
    std::set<CKHook*> seen;
    ASSERT_TRUE(LeaderNamed());
    for (int i = 0; i < 400 && seen.size() < kSampleStreamedSectors; ++i) {
        if (i % 50 == 0) {
            const BoxSpec box = SampleSectorBox(1 + (i / 50) % kSampleStreamedSectors);
            PlaceLeader(CVector3{(box.maxX + box.minX) / 2.0f, 0.0f, (box.maxZ + box.minZ) / 2.0f});
        }
        frame();
        // The shuttles among the registered (the crumbly zones of the common sector stay).
        std::vector<CKHook*> hooks;
        for (CKHook* pHook : registered())
            if (pHook->IsKindOf(CKHkShuttle::kClassId)) hooks.push_back(pHook);
        ASSERT_FALSE(hooks.empty());
        EXPECT_EQ(hooks[0], pPlatform);
        ASSERT_LE(hooks.size(), 2u) << "one streamed sector at a time";
        if (hooks.size() == 2) {
            const int32_t i32Current = pLevel->GetCurrentSector();
            ASSERT_GT(i32Current, 0);
            EXPECT_EQ(hooks[1], apShuttles[i32Current]);
            seen.insert(hooks[1]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(seen.size(), size_t(kSampleStreamedSectors)) << "every sector's shuttle took its turn";
}
