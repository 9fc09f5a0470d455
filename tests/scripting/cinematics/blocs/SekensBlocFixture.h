#pragma once
// What the tests of the blocs that use the sequence service share: a playing scene listed
// in the cinematic service, the real sequence service with sequences of timed blocks, a
// clock the test steps, the 2D manager's subtitle scene, an input manager with the "Flash
// Manager" map and a second action group, and stand-ins for interface movies, their
// elements, videos and picture blocs.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CMessageBox2d.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/video/CKVideo.h"
#include "platform/Video.h"
#include "scripting/cinematics/CKCinematicBloc.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/cinematics/blocs/CKPlayVideoCinematicBloc.h"
#include "scripting/interfaces/CKFlashUIInterface.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSekensItem.h"
#include "scripting/sequences/CKSrvSekensor.h"
#include "support/core/FakeManagers.h"
#include "support/core/RecordingManager2d.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "support/devices/VideoFakes.h"

namespace seqbloctest {

constexpr uint32_t kRuns = CKCinematicNode::kFlagPropagates | CKCinematicNode::kFlagUpdated;
constexpr float kFrame = 0.1f;

// ---------------------------------------------------------------- stand-ins

// An interface movie as the blocs drive it: it notes each call and tells its listeners
// of the messages the test raises.
class FakeMovie : public CKObject, public CKFlashUIInterface {
    K_DECLARE_CLASS_WITH(FakeMovie, CKObject, CKClassIdentity::Concrete(12, 2600, "SeqBlocTestMovie"))
public:
    enum EState { CLOSED, TRANSITION, OPEN };
    void Open(bool a_bShow) override {
        if (m_eState == OPEN) return;
        m_Calls.push_back(a_bShow ? "open shown" : "open hidden");
        m_eState = OPEN;
    }
    void Close(bool a_bHide) override {
        m_Calls.push_back(a_bHide ? "close hidden" : "close drawn");
        m_eState = CLOSED;
    }
    void Rewind(bool a_bApply) override { m_Calls.push_back(a_bApply ? "rewind applied" : "rewind"); }
    void PlayAllAnimations() override { ++m_iPlayAll; }
    void SetInTransition() override { m_eState = TRANSITION; }
    void SetOpen() override { m_eState = OPEN; }
    void SetHeld(bool a_bHeld) override { m_bHeld = a_bHeld; }
    bool IsHeld() const override { return m_bHeld; }
    void BroadcastMessage(CKObject* a_pElement) override {
        for (CKObject* pListener : m_Listeners) pListener->HandleMessage(0x2300, a_pElement);
    }
    int Notify(int a_iCode) override {
        m_Notified.push_back(a_iCode);
        return 1;
    }
    int Count(const std::string& a_Call) const { return int(std::count(m_Calls.begin(), m_Calls.end(), a_Call)); }

    EState m_eState = CLOSED;
    bool m_bHeld = false;
    int m_iPlayAll = 0;
    std::vector<std::string> m_Calls;
    std::vector<CKObject*> m_Listeners;
    std::vector<int> m_Notified;
};

// An element of a movie; a message element when the test says so.
class FakeElement : public CKObject, public CKFlashElementInterface {
    K_DECLARE_CLASS_WITH(FakeElement, CKObject, CKClassIdentity::Concrete(12, 2601, "SeqBlocTestElement"))
public:
    explicit FakeElement(bool a_bMessage = false) : m_bMessage(a_bMessage) {}
    bool IsMessageElement() const override { return m_bMessage; }
    int Notify(int a_iCode) override {
        m_Notified.push_back(a_iCode);
        return 1;
    }
    bool m_bMessage;
    std::vector<int> m_Notified;
};

// A video file of 1000 frames from frame 0, whose current frame the test sets.
using FrameFile = testdata::FrameVideoFile;

// A video that plays until the test ends it; its calls go to the shared log.
class FakeVideo : public CKVideo {
    K_DECLARE_CLASS_WITH(FakeVideo, CKVideo, CKClassIdentity::Concrete(12, 2602, "SeqBlocTestVideo"))
public:
    FakeVideo() {
        auto pFile = std::make_unique<FrameFile>(1000, 0);
        m_pFile = pFile.get();
        m_pBink = std::move(pFile);
    }
    KitRaster* CreateTexture(uint32_t, uint32_t, uint32_t) override { return nullptr; }
    int Play(int32_t a_i32First, CKVideoSegment*) override {
        Log("play " + m_Name + " from " + std::to_string(a_i32First) +
            ((m_ui32Flags & kCinematic) ? " for a cinematic" : ""));
        m_ui32Flags |= kPlaying;
        return 1;
    }
    void Stop() override {
        Log("stop " + m_Name);
        m_ui32Flags &= ~(kPlaying | kPaused);
    }
    int Notify(int a_iCode) override {
        m_Notified.push_back(a_iCode);
        return 1;
    }
    // The video came to its end.
    void End() { m_ui32Flags &= ~kPlaying; }
    void SetTime(float a_fSeconds) { m_pFile->m_ui32Frame = uint32_t(a_fSeconds * 25.0f + 0.5f); }
    void Log(const std::string& a_Entry) {
        if (m_pLog) m_pLog->push_back(a_Entry);
    }

    FrameFile* m_pFile = nullptr;
    std::string m_Name;
    std::vector<std::string>* m_pLog = nullptr;
    std::vector<int> m_Notified;
};

// A picture bloc of the scene: it notes what the videos ask of it.
class FakePicture : public CKCinematicBloc, public CKPictureBlocInterface {
    K_DECLARE_CLASS_WITH(FakePicture, CKCinematicBloc, CKClassIdentity::Concrete(8, 2603, "SeqBlocTestPicture"))
public:
    void Start() override { StartCommon(); }
    void HideForVideo(bool a_bHide) override {
        m_bHidden = a_bHide;
        m_Hides.push_back(a_bHide);
    }
    bool m_bHidden = false;
    std::vector<bool> m_Hides;
};

// A bloc of another kind, which the videos leave alone.
class OtherBloc : public CKCinematicBloc {
    K_DECLARE_CLASS_WITH(OtherBloc, CKCinematicBloc, CKClassIdentity::Concrete(8, 2604, "SeqBlocTestOther"))
public:
    void Start() override { StartCommon(); }
};

// A subtitle object of the 2D manager's subtitle scene.
using Subtitle = testdata::RecordingObject2d;

// A 2D manager with scenes of its own and the message box that asks whether to skip a
// video.
class Manager2d : public testdata::RecordingManager2d {
public:
    Manager2d() {
        m_pOverlay = &m_Overlay;
        m_pSubtitles = &m_Subtitles;
        m_pBox = &m_Box;
    }
    testdata::RecordingScene2d m_Overlay;
    testdata::RecordingScene2d m_Subtitles;
    testdata::RecordingMessageBox m_Box;
};

// A frame record the test steps: its reading is the clock's time.
class StepTimer : public CKTimer {
public:
    StepTimer() {
        m_ui32State = RUNNING;
        m_fLastReading = 0.0f;
        for (int i = 0; i < kChannelCount; ++i) m_afDelta[i] = m_afAccumulated[i] = 0.0f;
    }
    double GetTime() override { return m_fLastReading; }
    int Init() override { return 1; }
    void Release() override {}
    void Step(float a_fDt) {
        m_fLastReading += a_fDt;
        for (int i = 0; i < kChannelCount; ++i) {
            m_afDelta[i] = a_fDt;
            m_afAccumulated[i] += a_fDt;
        }
    }
};

// ---------------------------------------------------------------- fixture

class SekensBlocFixture : public testing::Test {
protected:
    // Input: the "Flash Manager" map's commands 0 to 14 are keys kFirstKey + c in group 0;
    // group 1 has one binding of its own.
    static constexpr uint8_t kFirstKey = 10;
    static constexpr uint32_t kSkipCommand = 14;

    void SetUp() override {
        ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
        m_pSaved2d = CKYellowPages::GetManager2d();
        m_pSavedClock = CKYellowPages::GetClock();
        m_pSavedInput = CKYellowPages::GetInput();
        m_pSavedCinematics = CKYellowPages::GetSrvCinematic();
        m_pSavedSekensor = CKYellowPages::GetSrvSekensor();
        CKYellowPages::SetManager2d(&m_2d);
        m_pTimer = new StepTimer();
        m_Clock.m_pTimer = m_pTimer;
        CKYellowPages::SetClock(&m_Clock);

        m_pCinematics = std::make_unique<CKSrvCinematic>();
        ASSERT_EQ(m_pCinematics->Init(), 1);
        m_pSekensor = std::make_unique<CKSrvSekensor>();
        ASSERT_EQ(m_pSekensor->Init(), 1);
        // Idle intervals index this table: 0 none, 1 five seconds of silence.
        m_pSekensor->m_pfDelays = new float[2]{0.0f, 5.0f};
        m_pSekensor->m_ui32DelayCount = 2;
        m_pSekensor->m_fQueueTimeoutInterruptible = m_pSekensor->m_fQueueTimeoutOther = 100.0f;
        m_pSekensor->m_fSilence = 0.0f;

        m_Scene.m_ui16State = CKCinematicScene::kStatePlaying;
        ListScenes({&m_Scene});
        for (int i = 0; i < 4; ++i) m_2d.m_Subtitles.Append(&m_aSubtitles[i]);
    }

    void TearDown() override {
        for (CKCinematicScene* pScene : m_Listed) {
            // The link arrays belong to the test, not to the scenes.
            pScene->m_pActiveList = nullptr;
            pScene->m_ppLinks = nullptr;
            pScene->m_ui32LinkCount = 0;
        }
        for (auto& pSekens : m_Sekens) m_pSekensor->Stop(pSekens.get());
        m_pSekensor->Shutdown();
        m_pSekensor.reset();
        m_pCinematics.reset();
        m_Sekens.clear();
        CKYellowPages::SetInput(m_pSavedInput);
        if (m_bInput) {
            m_Input.PreUnload();
            m_Input.Shutdown();
        }
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetManager2d(m_pSaved2d);
        CKYellowPages::SetClock(m_pSavedClock);
        CKYellowPages::SetSrvCinematic(m_pSavedCinematics);
        CKYellowPages::SetSrvSekensor(m_pSavedSekensor);
    }

    void ListScenes(std::vector<CKCinematicScene*> a_Scenes) {
        m_Listed = a_Scenes;
        auto** ppScenes = new CKCinematicScene*[a_Scenes.size()];
        for (size_t i = 0; i < a_Scenes.size(); ++i) ppScenes[i] = a_Scenes[i];
        delete[] m_pCinematics->m_ppScenes;
        m_pCinematics->m_ppScenes = ppScenes;
        m_pCinematics->m_ui32SceneCount = uint32_t(a_Scenes.size());
    }

    // The scene's link array, all of it a_pNode's start successors.
    void LinkStarts(CKCinematicNode* a_pNode, std::vector<CKCinematicNode*> a_Links) {
        m_Links = std::move(a_Links);
        m_Scene.m_ppLinks = m_Links.data();
        m_Scene.m_ui32LinkCount = uint32_t(m_Links.size());
        a_pNode->m_ui16FirstStartSuccessor = 0;
        a_pNode->m_ui16FirstStopSuccessor = CKCinematicNode::kNoSuccessor;
        a_pNode->m_ui16SuccessorCount = uint16_t(m_Links.size());
    }
    static bool Finished(const CKCinematicNode* a_pNode) {
        return (a_pNode->m_ui32Flags & CKCinematicNode::kFlagFinished) != 0;
    }

    // A bloc of the scene, owned by the test.
    template <class T>
    T* Add(uint32_t a_ui32Flags = kRuns, CKCinematicScene* a_pScene = nullptr) {
        auto pBloc = std::make_unique<T>();
        pBloc->m_ui32Flags = a_ui32Flags;
        pBloc->m_pScene = a_pScene ? a_pScene : &m_Scene;
        T* p = pBloc.get();
        m_Blocs.push_back(std::move(pBloc));
        return p;
    }

    // A sequence of the service whose blocks last these durations (negative: until
    // skipped), one line, without speech; its subtitle object is entry a_i32Subtitle of the
    // subtitle scene.
    CKSekens* AddSekens(std::vector<float> a_Durations, bool a_bInterruptible = true, int32_t a_i32Subtitle = -1) {
        auto pSekens = std::make_unique<CKSekens>();
        CKSekens* p = pSekens.get();
        p->m_ppItems = new CKSekensItem*[a_Durations.size()];
        p->m_ui32ItemCount = uint32_t(a_Durations.size());
        for (size_t i = 0; i < a_Durations.size(); ++i) {
            auto pBlock = std::make_unique<CKSekensBlock>();
            pBlock->m_fDuration = a_Durations[i];
            pBlock->m_bInterruptible = a_bInterruptible ? 1 : 0;
            pBlock->m_bLineStart = i == 0 ? 1 : 0;
            p->m_ppItems[i] = pBlock.get();
            m_Items.push_back(std::move(pBlock));
        }
        if (a_bInterruptible) p->m_ui32Flags |= CKSekens::kFlagInterruptible;
        p->m_i32SubtitleObject = a_i32Subtitle;
        m_pSekensor->AddSekens(p);
        m_Sekens.push_back(std::move(pSekens));
        return p;
    }

    // One frame: the clock moves on, the sequence service runs, then the scene updates
    // its active nodes as its run does (without ending itself once they are all done).
    void Frame(float a_fDt = kFrame) {
        m_pTimer->Step(a_fDt);
        m_pSekensor->Update(m_pTimer);
        for (CKCinematicScene* pScene : m_Listed) {
            std::vector<CKCinematicNode*> nodes;
            for (CKCinematicNode* p = pScene->m_pActiveList; p; p = p->m_pNextActive) nodes.push_back(p);
            for (CKCinematicNode* p : nodes)
                if (p->IsActive() && (p->m_ui32Flags & CKCinematicNode::kFlagUpdated)) p->Update(m_pTimer);
        }
    }
    void Frames(int a_iCount) {
        for (int i = 0; i < a_iCount; ++i) Frame();
    }

    // The input manager, published in the directory.
    void MakeInput() {
        testdata::InputMappingSpec mapping;
        mapping.keyboards = 1;
        mapping.mapHashes = {HashString("Flash Manager")};
        mapping.groups = 2;
        std::vector<uint8_t> group0;
        for (uint32_t c = 0; c <= kSkipCommand; ++c) {
            mapping.bindings.push_back(
                testdata::InputBindingSpec().Alt(1, testdata::kInputKeyboard, uint8_t(kFirstKey + c)).Continuous());
            group0.push_back(uint8_t(c));
        }
        mapping.bindings.push_back(testdata::InputBindingSpec().Alt(1, testdata::kInputKeyboard, 3).Continuous());
        mapping.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{uint8_t(group0.size()), 0}, {1, 0}};
        mapping.groupBindings = std::vector<std::vector<uint8_t>>{group0, {uint8_t(group0.size())}};
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
        inputtest::BytesStream stream(InputMappingBytes(mapping));
        ASSERT_EQ(m_Input.Load(stream.Get(), 1), 1);
        CKYellowPages::SetInput(&m_Input);
        m_bInput = true;
    }
    // The skip command held down (or let go) for the input's next frame.
    void SkipKey(bool a_bDown) {
        m_Input.OnKeyMessage(kFirstKey + kSkipCommand, 0, a_bDown ? 1 : 0);
        m_pTimer->Step(kFrame);
        m_Input.BeginFrame(m_pTimer);
    }

    Manager2d m_2d;
    Subtitle m_aSubtitles[4];
    CKClock m_Clock;  // owns the timer
    StepTimer* m_pTimer = nullptr;
    std::unique_ptr<CKSrvCinematic> m_pCinematics;
    std::unique_ptr<CKSrvSekensor> m_pSekensor;
    CKCinematicScene m_Scene;
    std::vector<CKCinematicScene*> m_Listed;
    std::vector<CKCinematicNode*> m_Links;
    std::vector<std::unique_ptr<CKCinematicNode>> m_Blocs;
    std::vector<std::unique_ptr<CKSekensItem>> m_Items;
    std::vector<std::unique_ptr<CKSekens>> m_Sekens;
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    bool m_bInput = false;

private:
    CKManager2dInterface* m_pSaved2d = nullptr;
    CKClock* m_pSavedClock = nullptr;
    CKInputInterface* m_pSavedInput = nullptr;
    CKService* m_pSavedCinematics = nullptr;
    CKSrvSekensorInterface* m_pSavedSekensor = nullptr;
};

}  // namespace seqbloctest
