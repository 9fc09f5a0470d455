#pragma once
// A sound manager on the silent audio twin, with waves, sounds and a frame clock the test
// turns: each Step plays the device for the frame time, then runs the manager's update.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/memory/CBlockPool.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "support/devices/KeptObjects.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKThreads.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundInstance.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundManager.h"
#include "devices/sound/CKSoundVoice.h"
#include "devices/sound/CKWave.h"
#include "platform/null/NullPlatform.h"
#include "support/core/PoolScope.h"
#include "support/devices/InputFakes.h"
#include "platform/Platform.h"
#include "platform/audio/AudioBufferKind.h"
#include "platform/audio/AudioWave.h"

namespace soundtest {


using testdata::PoolScope;

class SoundRig : public ::testing::Test {
protected:
    PoolScope m_Pools;
    // Voices the device offers; set before SetUp runs by a fixture's constructor.
    uint32_t m_uiSources = 4;

    void SetUp() override {
        platform::Platform::UseNull();
        platform::NullPlatform::Reset();
        Null().m_uiMaxSources = m_uiSources;
        if (platform::Audio* pOutput = Output()) platform::Get().audio = pOutput;
        ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
        m_pManager = static_cast<CKSoundManager*>(CreateObjectById(CKSoundManager::kClassId));
        ASSERT_NE(m_pManager, nullptr);
        CKYellowPages::SetSoundManager(m_pManager);
        ASSERT_EQ(m_pManager->Init(nullptr), 1);
        m_Frame.m_ui32State = CKTimer::RUNNING;
        // Waits for streams pump window messages until the window is active.
        m_bWasActive = IsWindowActive();
        SetWindowActive(true);
    }
    void TearDown() override {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it) DestroyObject(*it);
        for (AudioWave* wave : m_KitWaves) AudioWaveDestroy(wave);
        m_pManager->Shutdown();
        DestroyObject(m_pManager);
        CKYellowPages::SetSoundManager(nullptr);
        ShutdownFileDevices();
        platform::NullPlatform::Reset();
        platform::Platform::UseNull();  // lets go of a fixture's own output
        SetWindowActive(m_bWasActive);
    }

    // The output the manager opens; the silent twin unless a fixture gives another.
    virtual platform::Audio* Output() { return nullptr; }
    static platform::NullAudio& Null() { return platform::NullPlatform::Get().audio; }
    CKSoundInstanceManager* Instances() { return m_pManager->m_pInstances; }
    CKSoundListener* Listener() { return Instances()->m_pListener; }
    void PlaceListener(float x, float y, float z) { Listener()->m_pMatrix->m_Pos = {x, y, z}; }

    template <class T>
    T* Make() {
        return testdata::MakeKept<T>(m_Objects);
    }
    // A one-channel 16-bit wave of the length and rate, with its kit samples.
    CKWave* MakeWave(float seconds, uint16_t rate) {
        const uint32_t frames = static_cast<uint32_t>(seconds * rate);
        AudioWave* kit = AudioWaveCreate(&g_AudioMemoryBufferKind, frames * 2);
        kit->m_StoredFormat.m_ui32SampleRate = rate;
        kit->m_StoredFormat.m_ui8BitsPerSample = 16;
        kit->m_StoredFormat.m_ui8Channels = 1;
        kit->m_Format = kit->m_StoredFormat;
        m_KitWaves.push_back(kit);
        CKWave* wave = Make<CKWave>();
        wave->m_fDuration = seconds;
        wave->m_ui16SampleRate = rate;
        wave->m_pKitWave = kit;
        return wave;
    }
    // A 3D sound at a place, heard up to 100 units away.
    CKSound* MakeSound(CKWave* wave, float x = 0.0f, float y = 0.0f, float z = 0.0f) {
        CKSound* sound = Make<CKSound>();
        sound->m_pWave = wave;
        sound->m_Position = {x, y, z};
        sound->m_fFarDistance = 100.0f;
        sound->m_fNearDistance = 1.0f;
        return sound;
    }

    // Plays the device for the frame time, then runs one manager frame.
    void Step(float seconds) {
        Null().Advance(seconds);
        m_Frame.m_afDelta[1] = seconds;
        m_pManager->BeginFrame(&m_Frame);
        m_pManager->Update(&m_Frame);
        m_pManager->EndFrame(&m_Frame);
    }
    void Run(float seconds, float step = 0.05f) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) Step(step);
    }
    static float PlayedSeconds(const CKSoundInstance* instance) { return instance->GetPlayedTime(); }

    CKSoundManager* m_pManager = nullptr;
    bool m_bWasActive = false;
    inputtest::SetTimer m_Frame;  // the test sets the unscaled frame time itself
    std::vector<CKObject*> m_Objects;
    std::vector<AudioWave*> m_KitWaves;
};

}  // namespace soundtest
