#pragma once
// The game manager on the sample level, frame by frame on a stepped clock: the graphics
// manager and the services on the null platform, the sound manager on the silent twin, a
// game loop holding the game manager with the sample's demonstrations, and the sample
// level in the data folder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/CKSector.h"
#include "core/runtime/CKClock.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKServiceManager.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSoundManager.h"
#include "formats/audio/AudioStreamPlayer.h"
#include "game/interfaces/CKLevelDemosInterface.h"
#include "game/manager/CKY6GameManager.h"
#include "graphics/CKGraphic.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "platform/null/NullPlatform.h"
#include "sample/runtime/CKInputGestureDemo.h"
#include "sample/runtime/CKLevelDemos.h"
#include "support/graphics/GraphicsServices.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCameras.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleCutScene.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleNavigation.h"
#include "sample/content/frontend/SampleInterface.h"
#include "sample/content/level/SampleScripts.h"
#include "sample/content/level/SampleSpeech.h"
#include "sample/content/frontend/SampleDataFiles.h"
#include "sample/content/devices/SampleInput.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "sample/content/formats/SampleSounds.h"
#include "game/manager/GameLoopFixture.h"

// A frame record that moves by the step the test gives it.
class SteppedTimer : public CKTimer {
public:
    double GetTime() override { return m_afAccumulated[0]; }
    int Init() override { return 1; }
    void Release() override {}
    void Step(float a_fDelta) {
        for (int i = 0; i < kChannelCount; ++i) {
            m_afDelta[i] = a_fDelta;
            if (std::isfinite(a_fDelta)) m_afAccumulated[i] += a_fDelta;
        }
        m_ui32State = RUNNING;
    }
};

// The graphics manager and the services on the null platform, a game loop holding the
// game manager, and the sample level in the data folder. The window is active: a level
// import starts the "Loading" thread, and the main thread waits for an inactive window to
// come back before it goes on.
class DemonstrationTest : public GameLoopFixture {
protected:
    static constexpr float kStep = 0.1f;

    void SetUp() override {
        CKInputGestureDemo::SetTelling(false);
        platform::NullPlatform::Reset();
        // The stream players move with the frames, not on their own clock.
        AudioStreamPlayersSetManual(true);
        LoaderFixture::SetUp();
        SetWindowActive(true);
        platform::NullPlatform& null = platform::NullPlatform::Get();
        m_Record.Reset();
        null.window.RegisterClass("Demonstration", &WindowProc);
        m_Record.m_pWindow = null.window.Create("Demonstration", "demonstration", 320, 240, false);
        m_Record.m_i32Width = 320;
        m_Record.m_i32Height = 240;
        m_Record.m_aui8BackColor[3] = 255;
        ASSERT_TRUE(m_Managers.Start(&m_Record));
        m_pGraphic = m_Managers.m_pGraphic;
        m_pServices = m_Managers.m_pServices;
        // The sound manager on the silent twin, as the game loop starts it.
        m_pSound = static_cast<CKSoundManager*>(CreateObjectById(CKSoundManager::kClassId));
        ASSERT_NE(m_pSound, nullptr);
        CKYellowPages::SetSoundManager(m_pSound);
        ASSERT_EQ(m_pSound->Init(&m_Record), 1);
        // The game file makes the game manager and reads the sound side of the game: the
        // stream waves, their groups and the music service's flag; the stream files lie beside.
        m_pSavedLoop = CKYellowPages::GetGameLoop();
        m_pLoop = new CKGameLoop();
        CKYellowPages::SetGameLoop(m_pLoop);
        testdata::GameFileWriter game;
        game.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
        // Listed, so that the level's script can send it messages.
        game.Existing(class_ids::CKY6GameManager.Id(), 1, {testdata::GameManagerRecord(testdata::GameManagerGameSpec())});
        // The texts the level's menus and sequences name; no localisation manager lists them.
        testdata::AddSampleGameTexts(game, false);
        testdata::AddSampleGameSounds(game);
        // The video of the level's second cut-scene (its file is not in the folder: the scene's
        // video bloc finds it will not open and goes on).
        testdata::AddSampleCutSceneVideo(game);
        testdata::AddSampleGameSpeech(game);
        m_Data.Write("GAME.KWN", game.Build());
        std::string unwritten;
        ASSERT_TRUE(testdata::WriteSampleStreams(m_Data.Path().string(), &unwritten)) << unwritten;
        ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
        m_pGame = CKY6GameManager::Get();
        ASSERT_NE(m_pGame, nullptr);
        if (GetLevelDemosMaker()) ASSERT_NE(CKLevelDemos::Of(m_pGame), nullptr) << "the sample's demonstrations";
    }
    void TearDown() override {
        // The level's sounds leave the sound manager, which goes before the list-node pools;
        // the game file's stream waves go before the manager that lists them. The game file
        // lists the game manager: it goes after the file.
        m_pLoading->UnloadKLevel();
        m_pLoading->ReleaseKGame();
        if (m_pLoop) EndGame();
        if (m_pSound) {
            m_pSound->Shutdown();
            DestroyObject(m_pSound);
            CKYellowPages::SetSoundManager(nullptr);
            ShutdownFileDevices();
        }
        LoaderFixture::TearDown();
        m_Managers.Stop();
        SetWindowActive(false);
        AudioStreamPlayersSetManual(false);
        platform::NullPlatform::Reset();
    }

    static intptr_t WindowProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

    // The demonstrations the sample library gave the game manager (checked in SetUp).
    CKLevelDemos& Demos() { return *CKLevelDemos::Of(m_pGame); }

    // Puts the main leader at the point, as a scripted teleport does; it stays there while
    // nobody steers it. False without a leader.
    // The hero group names its leader on its first frame, once its sector is active: a few
    // frames at most after a level starts.
    bool LeaderNamed() {
        for (int i = 0; i < 10 && !CKLevelDemos::GetLeader(); ++i) FrameWithSectors(kStep);
        return CKLevelDemos::GetLeader() != nullptr;
    }
    static bool PlaceLeader(const CVector3& a_Position) {
        CKHkY6Hero* pLeader = CKLevelDemos::GetLeader();
        if (!pLeader) return false;
        const CVector3 facing = pLeader->m_Facing;
        pLeader->PlaceHero(&a_Position, &facing, false, false, -1, false);
        return true;
    }

    // While it lives, the clock in the directory runs on the frames' timer: the fades and
    // the ducking of the streams move on it.
    struct FrameClock {
        CKClock clock;
        explicit FrameClock(CKTimer* a_pTimer) {
            clock.m_pTimer = a_pTimer;
            CKYellowPages::SetClock(&clock);
        }
        ~FrameClock() {
            clock.m_pTimer = nullptr;
            CKYellowPages::SetClock(nullptr);
        }
    };

    // What Play's a_Extra adds for the level's script: the characters it sees (with the
    // effects, whose prompt one of them shows), the heroes, the cameras it takes, and the
    // script.
    std::function<void(testdata::LevelFileWriter&)> Scripted() {
        return [this](testdata::LevelFileWriter& a_Level) {
            testdata::AddSampleCharacters(a_Level);
            testdata::AddSampleEffects(a_Level);
            testdata::AddSampleHeroes(a_Level);
            testdata::AddSampleCameras(a_Level, m_ui32CrateNode);
            testdata::AddSampleScripts(a_Level);
        };
    }
    // The level as the sample data has it, but for its menus: its navigation, beacons and
    // bonuses, the interface (whose overlay shows the cut-scenes' pictures; it draws with
    // m_bInterface set), then what Scripted() adds.
    std::function<void(testdata::LevelFileWriter&)> Whole() {
        return [this](testdata::LevelFileWriter& a_Level) {
            testdata::AddSampleNavigation(a_Level);
            testdata::AddSampleBonuses(a_Level);
            testdata::AddSampleInterface(a_Level, false);
            Scripted()(a_Level);
        };
    }
    // Writes the sample level (with what a_Extra adds last) and has the game manager play it.
    void Play(bool a_bScreenEffects, const std::function<void(testdata::LevelFileWriter&)>& a_Extra = {}) {
        using namespace testdata;
        LevelFileWriter level;
        BuildSampleLevel(level, a_bScreenEffects, 1, m_bInterface);
        AddSampleInputGesture(level);
        AddSampleSounds(level);
        m_ui32CrateNode = AddSampleCollision(level);
        if (a_Extra) a_Extra(level);
        m_Data.Write(LevelFileName(1), level.Build());
        for (int k = 1; k <= kSampleStreamedSectors; ++k)
            m_Data.Write(SectorFileName(1, k), SampleSectorFile(level, k, AddSampleSectorCollision));
        m_pGame->RequestLevel(1);
        Frame(kStep);
        ASSERT_TRUE(m_pLoading->IsLevelLoaded()) << m_pLoading->GetLastError();
    }
    // One frame as the game loop runs it: the game manager, the services, the picture and
    // the sounds (the silent output plays for the frame time first).
    void Frame(float a_fDelta) {
        m_Timer.Step(a_fDelta);
        m_pSound->BeginFrame(&m_Timer);
        m_pGame->Update(&m_Timer);
        m_pServices->Update(&m_Timer);
        m_pGraphic->UpdateSceneTransforms();
        m_pGraphic->Update(&m_Timer);
        if (std::isfinite(a_fDelta) && a_fDelta > 0.0f) platform::NullPlatform::Get().audio.Advance(a_fDelta);
        AudioStreamPlayersPoll();
        m_pSound->Update(&m_Timer);
        m_pSound->EndFrame(&m_Timer);
    }
    // A frame that also steps the level. This fixture's game loop holds no service manager
    // nor sound manager, which the level's sector broadcasts would reach: they are passed on
    // here.
    void FrameWithSectors(float a_fDelta) {
        Frame(a_fDelta);
        CKLevel* pLevel = CKYellowPages::GetLevel();
        if (!pLevel) return;
        // A level read afresh starts with its sectors inactive.
        if (std::memcmp(pLevel->GetLevelId().m_aui32Words, m_aui32SectorsLevel, sizeof(m_aui32SectorsLevel)) != 0) {
            std::fill(std::begin(m_abSectorActive), std::end(m_abSectorActive), false);
            std::memcpy(m_aui32SectorsLevel, pLevel->GetLevelId().m_aui32Words, sizeof(m_aui32SectorsLevel));
        }
        pLevel->Update(&m_Timer);
        for (int k = 0; k <= testdata::kSampleStreamedSectors; ++k) {
            const CKSector* pSector = pLevel->GetSector(k);
            const bool bActive = pSector && pSector->IsActive();
            if (bActive && !m_abSectorActive[k]) {
                m_pServices->OnSectorLoaded(k);
                m_pServices->ActivateIf(k);
                // The sector's automatic sounds start, as they do in the game loop.
                m_pSound->OnSectorLoaded(k);
            }
            if (!bActive && m_abSectorActive[k]) m_pServices->DeactivateIf(k);
            m_abSectorActive[k] = bActive;
        }
    }
    // A level read again under the same id starts with its sectors inactive too: the next
    // frame with sectors takes them as new.
    void ForgetSectors() { std::fill(std::begin(m_aui32SectorsLevel), std::end(m_aui32SectorsLevel), 0u); }
    void Run(float a_fSeconds) {
        for (int i = 0; i < int(std::lround(a_fSeconds / kStep)); ++i) Frame(kStep);
    }
    template <class T>
    static T* Level() {
        return dynamic_cast<T*>(CKYellowPages::GetCoreManager()->GetObjectById(T::kClassId));
    }

    CApplicationRecord m_Record;
    // The renderer draws the 2D manager (the level carries the interface).
    bool m_bInterface = false;
    // The crate's node, as the level's collision answered it (for a_Extra of Play).
    uint32_t m_ui32CrateNode = 0;
    testdata::GraphicsServices m_Managers;
    CKGraphic* m_pGraphic = nullptr;
    CKServiceManager* m_pServices = nullptr;
    CKSoundManager* m_pSound = nullptr;
    SteppedTimer m_Timer;
    bool m_abSectorActive[1 + testdata::kSampleStreamedSectors] = {};
    uint32_t m_aui32SectorsLevel[4] = {};  // the level id they are of
};
