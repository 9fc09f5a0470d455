#pragma once
// What the sequence tests share: the sequence service with its delay table, sequences
// made from their records (items, level and localisation parts) with one subtitle object
// each in the 2D manager's subtitle scene, speech channels that the test drives (whether
// they play, which segment and where), a game manager whose skip command the test
// presses, a trigger service that counts the event lists fired, and a clock the test
// turns one frame at a time.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSekensItem.h"
#include "scripting/sequences/CKSekensSpeech.h"
#include "scripting/sequences/CKSrvSekensor.h"
#include "support/core/FakeManagers.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/SekensRecords.h"
#include "support/core/RecordingManager2d.h"
#include "support/core/RecordingTriggers.h"

namespace sekenstest {

// A speech channel the test steers; it logs what the sequence asked of it.
class Speech : public CKSekensSpeech {
public:
    void Play(float a_fVolume) override {
        m_Played.push_back(a_fVolume);
        m_bIdle = false;
    }
    void Stop() override {
        ++m_iStops;
        m_bPlaying = false;
        m_bIdle = true;
    }
    void Pause() override { ++m_iPauses; }
    void Resume() override { ++m_iResumes; }
    void SetNextSegment(int32_t a_i32Segment, float a_fTime) override { m_Segments.push_back({a_i32Segment, a_fTime}); }
    void SetVolume(float a_fTarget, float, bool a_bAtOnce) override {
        m_Volumes.push_back(a_fTarget);
        m_bVolumeAtOnce = a_bAtOnce;
    }
    void GetPosition(int32_t* a_pi32Segment, float* a_pfTime) const override {
        *a_pi32Segment = m_i32Segment;
        *a_pfTime = m_fPosition;
    }
    bool IsIdle() const override { return m_bIdle; }
    bool IsPlaying() const override { return m_bPlaying; }

    // Heard from now on, at that segment and position.
    void Hear(int32_t a_i32Segment, float a_fPosition) {
        m_bPlaying = true;
        m_bIdle = false;
        m_i32Segment = a_i32Segment;
        m_fPosition = a_fPosition;
    }
    void End() {
        m_bPlaying = false;
        m_bIdle = true;
        m_i32Segment = -1;
        m_fPosition = 0.0f;
    }

    struct Segment {
        int32_t segment;
        float time;
    };
    std::vector<float> m_Played;
    std::vector<Segment> m_Segments;
    std::vector<float> m_Volumes;
    bool m_bVolumeAtOnce = false;
    int m_iStops = 0, m_iPauses = 0, m_iResumes = 0;
    bool m_bPlaying = false;
    bool m_bIdle = true;
    int32_t m_i32Segment = -1;
    float m_fPosition = 0.0f;
};

// A subtitle object of the 2D layer: shown or hidden, and the last text it was given.
using Subtitle = testdata::RecordingObject2d;

// Any level object: a speaker, or something that is no sequence.
class Thing : public CKObject {
    K_DECLARE_CLASS_WITH(Thing, CKObject, CKClassIdentity::Concrete(12, 2641, "SekensTestThing"))
};

// A 2D manager whose subtitle scene is its own.
class Manager2d : public testdata::RecordingManager2d {
public:
    Manager2d() { m_pSubtitles = &m_Scene; }
    testdata::RecordingScene2d m_Scene;
};

class Game : public testdata::FakeGameManager {
public:
    uint8_t GetPlayerCommandState(int a_iPlayer) override { return a_iPlayer == 0 ? m_ui8Command : 0; }
    int GetCurrentLevelNumber() override { return m_iLevel; }
    uint8_t m_ui8Command = 0;
    int m_iLevel = 1;
};

// One item of a sequence and its localisation entry.
struct Item {
    bool block = true;
    float duration = 0.0f;
    uint8_t interruptible = 1;
    uint8_t lineStart = 0;
    float spoken = 0.0f;
    float volume = 1.0f;
    uint8_t segment = 0;
    bool text = true;
};
inline Item Block(float a_fDuration, uint8_t a_ui8LineStart = 0, float a_fSpoken = 0.0f, uint8_t a_ui8Segment = 0) {
    Item item;
    item.duration = a_fDuration;
    item.lineStart = a_ui8LineStart;
    item.spoken = a_fSpoken;
    item.segment = a_ui8Segment;
    return item;
}
inline Item Marker(float a_fDuration = 0.0f) {
    Item item;
    item.block = false;
    item.duration = a_fDuration;
    item.text = false;
    return item;
}

struct Seq {
    std::vector<Item> items;
    uint8_t skippable = 0, interruptible = 0, playOnce = 0, background = 0;
    uint32_t replayDelay = 0xFFFFFFFFu, idleInterval = 0xFFFFFFFFu;
    uint32_t mode = 0;
    uint8_t hasSpeech = 0;
    uint32_t segmentBase = 0;
    bool withSubtitle = true;
    bool add = true;  // listed in the service's array
};

class SekensRig : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;
    // The service's delay table: 0 none, 1 five seconds, 2 ten seconds.
    static constexpr uint32_t kNoDelay = 0, kFiveSeconds = 1, kTenSeconds = 2;

    void SetUp() override {
        ClearLastRecordError();
        ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
        m_pSavedGame = CKYellowPages::GetGameManager();
        m_pSaved2d = CKYellowPages::GetManager2d();
        m_pSavedClock = CKYellowPages::GetClock();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        m_pSavedSekensor = CKYellowPages::GetSrvSekensor();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetManager2d(&m_2d);
        CKYellowPages::SetSrvTrigger(&m_Signals);
        m_Clock.m_pTimer = &m_Timer;
        CKYellowPages::SetClock(&m_Clock);
        m_Timer.Set(m_fNow, kDt);
        m_pfnSavedFactory = CKSekensSpeech::SetFactory(&MakeSpeech);
        m_pService = std::make_unique<CKSrvSekensor>();
        ASSERT_EQ(m_pService->Init(), 1);
        ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(),
                                          testdata::RecordData(testdata::SekensorDelayRecord({{0.0f, 5.0f, 10.0f}})),
                                          &m_Resolver, 1))
            << LastRecordError();
        m_pService->ResetToInitial();
    }

    void TearDown() override {
        if (m_pService) m_pService->Shutdown();
        m_pService.reset();
        m_Sekens.clear();
        m_Objects.clear();
        CKSekensSpeech::SetFactory(m_pfnSavedFactory);
        m_Clock.m_pTimer = nullptr;
        CKYellowPages::SetGameManager(m_pSavedGame);
        CKYellowPages::SetManager2d(m_pSaved2d);
        CKYellowPages::SetClock(m_pSavedClock);
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        CKYellowPages::SetSrvSekensor(m_pSavedSekensor);
        ClearLastRecordError();
    }

    // A new object under a new reference word.
    template <class T>
    T* Add(int32_t* a_pi32Ref = nullptr) {
        auto pObject = std::make_unique<T>();
        T* pRaw = pObject.get();
        const int32_t i32Ref = m_i32NextRef++;
        m_Resolver.m_Objects[i32Ref] = pRaw;
        m_Objects.push_back(std::move(pObject));
        if (a_pi32Ref) *a_pi32Ref = i32Ref;
        return pRaw;
    }
    int32_t RefOf(CKObject* a_pObject) const {
        for (const auto& [i32Ref, pObject] : m_Resolver.m_Objects)
            if (pObject == a_pObject) return i32Ref;
        return testdata::kNoRef;
    }

    // Loads a record (kind) into the object; false when it was refused.
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record, int a_iKind = 0) {
        return scenetest::LoadRecord(a_pObject, testdata::RecordData(a_Record), &m_Resolver, a_iKind);
    }

    // A sequence made from its records, after-loaded, its event lists counted by the
    // trigger service, and (unless told not to) listed in the service.
    CKSekens* Make(const Seq& a_Spec) {
        std::vector<int32_t> items;
        for (const Item& item : a_Spec.items) {
            testdata::SekensItemSpec spec;
            spec.block = item.block;
            spec.duration = item.duration;
            spec.interruptible = item.interruptible;
            spec.lineStart = item.lineStart;
            if (item.text) Add<CKLocText>(&spec.text);
            int32_t i32Ref = 0;
            CKObject* pItem = item.block ? static_cast<CKObject*>(Add<CKSekensBlock>(&i32Ref))
                                         : static_cast<CKObject*>(Add<CKSekensMarker>(&i32Ref));
            EXPECT_TRUE(Load(pItem, testdata::SekensItemRecord(spec))) << LastRecordError();
            items.push_back(i32Ref);
        }
        testdata::SekensSpec spec;
        spec.items = items;
        spec.skippable = a_Spec.skippable;
        spec.interruptible = a_Spec.interruptible;
        spec.playOnce = a_Spec.playOnce;
        spec.background = a_Spec.background;
        spec.replayDelay = a_Spec.replayDelay;
        spec.idleInterval = a_Spec.idleInterval;
        spec.selectionMode = a_Spec.mode;
        if (a_Spec.withSubtitle) {
            Subtitle* pSubtitle = Add<Subtitle>();
            spec.subtitle = m_2d.m_Scene.Append(pSubtitle);
        }
        m_Sekens.push_back(std::make_unique<CKSekens>());
        CKSekens* pSekens = m_Sekens.back().get();
        m_Resolver.m_Objects[m_i32NextRef++] = pSekens;
        EXPECT_TRUE(Load(pSekens, testdata::SekensRecord(spec))) << LastRecordError();
        testdata::SekensLocSpec loc;
        loc.hasSpeech = a_Spec.hasSpeech;
        loc.segmentBase = a_Spec.segmentBase;
        for (const Item& item : a_Spec.items) loc.entries.push_back({item.spoken, item.volume, item.segment});
        EXPECT_TRUE(Load(pSekens, testdata::SekensLocRecord(loc), 2)) << LastRecordError();
        pSekens->AfterLoad(0);
        pSekens->m_OnStart = CKEventList{&m_pEntry, 1};
        pSekens->m_OnEnd = CKEventList{&m_pEntry, 1};
        if (a_Spec.add) m_pService->AddSekens(pSekens);
        return pSekens;
    }

    // A line of blocks without speech, each with the duration.
    CKSekens* Simple(std::vector<float> a_Durations, uint8_t a_ui8Interruptible = 0) {
        Seq spec;
        spec.interruptible = a_ui8Interruptible;
        for (size_t i = 0; i < a_Durations.size(); ++i) {
            Item item = Block(a_Durations[i], i == 0 ? 1 : 0);
            item.interruptible = a_ui8Interruptible;
            spec.items.push_back(item);
        }
        return Make(spec);
    }

    // One service frame.
    void Frame(float a_fDt = kDt) {
        m_fNow += a_fDt;
        m_Timer.Set(m_fNow, a_fDt);
        m_pService->Update(&m_Timer);
    }
    void Frames(int a_iCount, float a_fDt = kDt) {
        for (int i = 0; i < a_iCount; ++i) Frame(a_fDt);
    }
    // Frames until the sequence is no longer the current or background one; the frames
    // it took, or -1 past the limit.
    int FramesUntilOver(CKSekens* a_pSekens, int a_iLimit = 2000) {
        for (int i = 1; i <= a_iLimit; ++i) {
            Frame();
            if (m_pService->GetCurrent() != a_pSekens && m_pService->GetBackground() != a_pSekens) return i;
            if (a_pSekens->m_i32CurrentItem < 0) return i;
        }
        return -1;
    }

    Speech* SpeechOf(const CKSekens* a_pSekens) { return static_cast<Speech*>(a_pSekens->m_pSpeechChannel); }
    Subtitle* SubtitleOf(const CKSekens* a_pSekens) {
        return static_cast<Subtitle*>(m_2d.m_Scene.GetAt(static_cast<uint32_t>(a_pSekens->m_i32SubtitleObject)));
    }
    CKSekensBlock* BlockAt(const CKSekens* a_pSekens, int32_t a_i32Item) {
        return static_cast<CKSekensBlock*>(a_pSekens->m_ppItems[a_i32Item]);
    }
    int Started(const CKSekens* a_pSekens) const { return m_Signals.Count(a_pSekens->m_OnStart); }
    int Ended(const CKSekens* a_pSekens) const { return m_Signals.Count(a_pSekens->m_OnEnd); }

    Game m_Game;
    Manager2d m_2d;
    testdata::RecordingTriggers m_Signals{0};
    scenetest::TestTimer m_Timer;
    CKClock m_Clock;
    float m_fNow = 100.0f;
    testdata::MapResolver m_Resolver;
    Thing m_EventOperand;
    CKObject* m_pEntry = &m_EventOperand;
    std::unique_ptr<CKSrvSekensor> m_pService;
    // Sequences go before the objects their items and texts are.
    std::vector<std::unique_ptr<CKObject>> m_Objects;
    std::vector<std::unique_ptr<CKSekens>> m_Sekens;

private:
    static CKSekensSpeech* MakeSpeech(CKSekens*) { return new Speech(); }

    int32_t m_i32NextRef = 1000;
    CKSekensSpeech::Factory m_pfnSavedFactory = nullptr;
    CKGameManagerInterface* m_pSavedGame = nullptr;
    CKManager2dInterface* m_pSaved2d = nullptr;
    CKClock* m_pSavedClock = nullptr;
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    CKSrvSekensorInterface* m_pSavedSekensor = nullptr;
};

}  // namespace sekenstest
