#pragma once
// The sound manager of SoundRig with its stream groups on kit stream players that move
// only when a frame polls them, the sample streams in a data folder, and a clock whose
// timer is the frame: each Step plays the output for the frame time, polls the players,
// then runs the manager's update (and the music service's, when there is one).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/runtime/CKClock.h"
#include "devices/sound/streams/CKSrvMusic.h"
#include "devices/sound/streams/CKStreamGroup.h"
#include "devices/sound/streams/CKStreamManager.h"
#include "devices/sound/streams/CKStreamObject.h"
#include "devices/sound/streams/CKStreamPlayer.h"
#include "devices/sound/streams/CKStreamWave.h"
#include "formats/audio/AudioStreamPlayer.h"
#include "devices/sound/SoundRig.h"
#include "writers/platform/ByteWriter.h"
#include "sample/content/formats/SampleSounds.h"

namespace soundtest {

// The data folder with the sample streams, and a clock the test turns.
class StreamWorld {
public:
    void Open(const std::string& a_Tag) {
        m_Folder = std::filesystem::temp_directory_path() /
                   ("streams_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" + a_Tag);
        std::string error;
        ASSERT_TRUE(testdata::WriteSampleStreams(m_Folder.string(), &error)) << error;
        m_pFiles = CKYellowPages::GetFileSystem();
        if (!m_pFiles) {
            m_pOwnFiles = std::make_unique<CKFileSystem>();
            m_pFiles = m_pOwnFiles.get();
            CKYellowPages::SetFileSystem(m_pFiles);
        }
        m_SavedDataPath = m_pFiles->GetDataPath();
        m_pFiles->SetDataPath((m_Folder.string() + "/").c_str());
        m_Clock.m_pTimer = m_pTimer = new inputtest::SetTimer();
        m_pTimer->m_ui32State = CKTimer::RUNNING;
        CKYellowPages::SetClock(&m_Clock);
    }
    void Close() {
        CKYellowPages::SetClock(nullptr);
        if (m_pFiles) m_pFiles->SetDataPath(m_SavedDataPath.c_str());
        if (m_pOwnFiles) CKYellowPages::SetFileSystem(nullptr);
        m_pOwnFiles.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }
    std::string Path(const std::string& a_Name) const { return (m_Folder / a_Name).string(); }

    std::filesystem::path m_Folder;
    CKFileSystem* m_pFiles = nullptr;
    std::unique_ptr<CKFileSystem> m_pOwnFiles;
    std::string m_SavedDataPath;
    CKClock m_Clock;  // releases the timer
    inputtest::SetTimer* m_pTimer = nullptr;
    float m_fNow = 0.0f;
};

// The game record of the sound manager: mix, stream wave references, then the groups
// (name, base volume, duck level, unduck time, duck time).
struct GroupSpec {
    std::string name;
    float base = 1.0f, duckLevel = 0.8f, unduck = 0.8f, duck = 0.8f;
};
inline testdata::ByteWriter GameRecord(const std::vector<int32_t>& a_Waves, const std::vector<GroupSpec>& a_Groups) {
    testdata::ByteWriter w;
    w.F32(1.0f).F32(1.0f).F32(1.0f);
    w.U32(static_cast<uint32_t>(a_Waves.size()));
    for (int32_t r : a_Waves) w.Ref(r);
    w.U32(static_cast<uint32_t>(a_Groups.size()));
    for (const GroupSpec& g : a_Groups) {
        w.U16(static_cast<uint16_t>(g.name.size()));
        for (char c : g.name) w.U8(static_cast<uint8_t>(c));
        w.F32(g.base).F32(g.duckLevel).F32(g.unduck).F32(g.duck);
    }
    return w;
}

class StreamRig : public SoundRig {
protected:
    StreamRig() { m_uiSources = 16; }

    void SetUp() override {
        AudioStreamPlayersSetManual(true);
        SoundRig::SetUp();
        m_World.Open(::testing::UnitTest::GetInstance()->current_test_info()->name());
        inputtest::BytesStream in(GameRecord({}, {{"Musics"}, {"Speech"}}).bytes);
        ASSERT_EQ(m_pManager->Load(in.Get(), 1), 1);
    }
    void TearDown() override {
        if (m_pService) {
            DestroyObject(m_pService);
            m_pService = nullptr;
        }
        SoundRig::TearDown();
        m_World.Close();
        AudioStreamPlayersSetManual(false);
    }

    CKStreamManager* Streams() { return m_pManager->m_pStreams; }
    CKStreamGroup* Group(const char* a_szName) { return Streams()->FindGroup(a_szName); }
    CKStreamGroup* Music() { return Group("Musics"); }
    CKStreamGroup* Speech() { return Group("Speech"); }
    CKTimer* Timer() { return m_World.m_pTimer; }

    CKStreamWave* StreamWave(const char* a_szFile, float a_fDuration) {
        CKStreamWave* wave = Make<CKStreamWave>();
        wave->SetFileName(a_szFile);
        wave->m_fDuration = a_fDuration;
        return wave;
    }
    CKStreamObject* StreamObject(CKStreamWave* a_pWave, float a_fFadeIn = 0.0f, float a_fFadeOut = 0.0f,
                                 bool a_bLoop = false) {
        CKStreamObject* object = Make<CKStreamObject>();
        object->m_pWave = a_pWave;
        object->m_fFadeInTime = a_fFadeIn;
        object->m_fFadeOutTime = a_fFadeOut;
        object->m_bLoop = a_bLoop;
        object->Reset();
        return object;
    }
    CKSrvMusic* Service() {
        if (!m_pService) m_pService = static_cast<CKSrvMusic*>(CreateObjectById(CKSrvMusic::kClassId));
        return m_pService;
    }

    // One frame of the given length.
    void Frame(float a_fSeconds = 0.02f) {
        Null().Advance(a_fSeconds);
        AudioStreamPlayersPoll();
        m_World.m_fNow += a_fSeconds;
        m_World.m_pTimer->At(m_World.m_fNow);
        m_pManager->BeginFrame(Timer());
        if (m_pService) m_pService->Update(Timer());
        m_pManager->Update(Timer());
        m_pManager->EndFrame(Timer());
    }
    // Frames until the condition holds (checked after each); false after the time limit.
    bool FramesUntil(const std::function<bool()>& a_Ready, float a_fLimit = 10.0f, float a_fStep = 0.02f) {
        for (float t = 0.0f; t < a_fLimit; t += a_fStep) {
            Frame(a_fStep);
            if (a_Ready()) return true;
        }
        return false;
    }
    static bool KitPlaying(const CKStreamPlayer* a_pPlayer) {
        return a_pPlayer->m_ui8State == CKStreamPlayer::PLAYING && a_pPlayer->GetKitState() == AUDIO_STREAM_PLAYING;
    }

    StreamWorld m_World;
    CKSrvMusic* m_pService = nullptr;
};

}  // namespace soundtest
