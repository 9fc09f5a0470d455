#pragma once
// What the game pages' tests share: the game manager the pages serve, a movie that counts
// as loaded, a real input manager whose "Flash Manager" map binds command c to keyboard
// key kFirstKey + c, the interface's clock stepped by the test, a message box that answers
// what the test says, a video whose frames the test sets, and a text object that keeps
// the localised text it was given.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/loading/CKSector.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInput.h"
#include "devices/video/CKVideo.h"
#include "game/manager/CKY6GameManager.h"
#include "platform/Video.h"
#include "platform/kit/2d/KitPlayer2d.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "support/devices/VideoFakes.h"
#include "ui/2d/CText2d.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CFlashMessageBox2d.h"
#include "ui/pages/CKMenuBase.h"

namespace gamemenus {

// A player that only makes the movie a loaded one.
class IdlePlayer : public Kit2dPlayer {
public:
    Graphic2d* GetScene() override { return nullptr; }
    int32_t FindLabel(uint32_t, const char*) override { return -1; }
    int32_t GetLabelValue(int32_t) override { return -1; }
    uint32_t GetAnimationCount() override { return 0; }
    Graphic2d* GetAnimationTarget(uint32_t) override { return nullptr; }
    bool IsAnimationVisible(uint32_t) override { return false; }
    void SetInterpolation(bool) override {}
    void Advance(float) override {}
    void ApplyVisibleKeyframes() override {}
    bool Post(int32_t, const Message2d&) override { return true; }
    void PressButtonLabel(int32_t, uint32_t) override {}
    bool ProcessMessages() override { return true; }
    void SetHandler(Handler, void*) override {}
    bool DefaultHandle(int32_t, const Message2d*) override { return true; }
};

// A video file of 100 frames whose current frame the test sets.
using FrameFile = testdata::FrameVideoFile;

// Playing means open and playing on its file; it counts its starts and stops.
class Video : public CKVideo {
    K_DECLARE_CLASS_WITH(Video, CKVideo, CKClassIdentity::Concrete(12, 2110, "GameMenusVideo"))
public:
    Video() {
        auto pFile = std::make_unique<FrameFile>();
        m_pFile = pFile.get();
        m_pBink = std::move(pFile);
    }
    KitRaster* CreateTexture(uint32_t, uint32_t, uint32_t) override { return nullptr; }
    int Play(int32_t a_i32First, CKVideoSegment*) override {
        ++m_iPlays;
        m_ui32Flags |= kPlaying | kOpen;
        m_pFile->m_ui32Frame = static_cast<uint32_t>(a_i32First);
        return 1;
    }
    void Stop() override {
        ++m_iStops;
        m_ui32Flags &= ~(kPlaying | kPaused);
    }
    bool Playing() const { return (m_ui32Flags & kPlaying) != 0; }
    FrameFile* m_pFile = nullptr;
    int m_iPlays = 0, m_iStops = 0;
};

// A 2D text that keeps the localised text it was last given.
class ShownText : public CText2d {
public:
    void SetLocText(CKLocText* a_pText) override { m_pShown = a_pText; }
    CKLocText* m_pShown = nullptr;
};

// Answers m_iAnswer (the box's default when negative) and records what was asked.
class AnsweringBox : public CFlashMessageBox2d {
public:
    struct Asked {
        CKObject* text;
        int kind, defaultAnswer;
        float scale, timeOut;
    };
    int ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback, float a_fScale,
                      float a_fTimeOut) override {
        m_Asked.push_back({a_pText, a_iKind, a_iDefault, a_fScale, a_fTimeOut});
        return m_iAnswer < 0 ? a_iDefault : m_iAnswer;
    }
    int m_iAnswer = -1;
    std::vector<Asked> m_Asked;
};

// A list of n localised texts, text i being m_Texts[i].
struct TextList {
    explicit TextList(uint32_t a_ui32Count) : m_Texts(a_ui32Count), m_Entries(a_ui32Count) {
        for (uint32_t i = 0; i < a_ui32Count; ++i) m_Entries[i] = &m_Texts[i];
        m_Accessor.m_ppTexts = m_Entries.data();
        m_Accessor.m_ui32Count = a_ui32Count;
    }
    ~TextList() {
        // The entries are the test's.
        m_Accessor.m_ppTexts = nullptr;
        m_Accessor.m_ui32Count = 0;
    }
    CKLocText* At(uint32_t a_ui32Index) { return &m_Texts[a_ui32Index]; }
    std::vector<CKLocText> m_Texts;
    std::vector<CKObject*> m_Entries;
    CKLocTextAccessor m_Accessor;
};

class GameMenusFixture : public ::testing::Test {
protected:
    static constexpr uint8_t kFirstKey = 10;
    static constexpr uint32_t kCommands = 40;

    void SetUp() override {
        ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
        m_pTimer = new inputtest::SetTimer();
        m_pTimer->m_ui32State = CKTimer::RUNNING;
        m_Clock.m_pTimer = m_pTimer;
        m_pSavedClock = CKYellowPages::GetClock();
        CKYellowPages::SetClock(&m_Clock);

        testdata::InputMappingSpec mapping;
        mapping.keyboards = 1;
        mapping.mapHashes = {HashString(CKMenuBase::kActionMapName)};
        for (uint32_t c = 0; c < kCommands; ++c)
            mapping.bindings.push_back(testdata::InputBindingSpec()
                                           .Alt(1, testdata::kInputKeyboard, static_cast<uint8_t>(kFirstKey + c))
                                           .Continuous());
        CKInput::SetDeviceFactory(&m_Factory);
        ASSERT_EQ(m_Input.Init(nullptr), 1);
        inputtest::BytesStream stream(testdata::InputMappingBytes(mapping));
        ASSERT_EQ(m_Input.Load(stream.Get(), 1), 1);
        m_pSavedInput = CKYellowPages::GetInput();
        CKYellowPages::SetInput(&m_Input);

        m_Sector.m_ui16Flags |= CKSector::kActiveBit;
        m_Movie.m_pSector = &m_Sector;
        m_Movie.SetPlayer(new IdlePlayer());
        m_pSavedBox = CFlashMessageBox2d::Install(&m_Box);
        m_Game.m_pTexts = &m_ManagerTexts.m_Accessor;
    }
    void TearDown() override {
        m_Game.m_pTexts = nullptr;
        CFlashMessageBox2d::Install(m_pSavedBox);
        CKYellowPages::SetInput(m_pSavedInput);
        m_Input.PreUnload();
        m_Input.Shutdown();
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetClock(m_pSavedClock);
    }

    // The page serves the fixture's game manager on the fixture's movie.
    void Attach(CKMenuBase* a_pPage) {
        a_pPage->m_pGameManager = &m_Game;
        a_pPage->m_pFlashUI = &m_Movie;
        a_pPage->SetVisible(true);
    }
    void Open(CKMenuBase* a_pPage, uint8_t a_ui8From = 0) { a_pPage->OnFrame(CKMenuBase::FRAME_OPEN, a_ui8From); }
    // One update frame of a_fDt seconds.
    void Frame(CKMenuBase* a_pPage, float a_fDt = kStep) {
        m_fNow += a_fDt;
        m_pTimer->At(m_fNow);
        m_Input.BeginFrame(m_pTimer);
        a_pPage->OnFrame(CKMenuBase::FRAME_UPDATE, 0);
    }
    // Frames of kStep until a_fSeconds have passed.
    void Run(CKMenuBase* a_pPage, float a_fSeconds) {
        for (int i = 0, n = static_cast<int>(a_fSeconds / kStep + 0.5f); i < n; ++i) Frame(a_pPage);
    }
    // Command c of the menu map held (true) or released.
    void Command(uint32_t a_ui32Command, bool a_bDown) {
        m_Input.OnKeyMessage(kFirstKey + a_ui32Command, 0, a_bDown ? 1 : 0);
    }
    // The command pressed in one frame and released in the next.
    void Tap(CKMenuBase* a_pPage, uint32_t a_ui32Command) {
        Command(a_ui32Command, true);
        Frame(a_pPage);
        Command(a_ui32Command, false);
        Frame(a_pPage);
    }
    bool Flag2(uint32_t a_ui32Bit) const { return (m_Game.m_ui32Flags2 & a_ui32Bit) != 0; }

    static constexpr float kStep = 0.125f;
    CKY6GameManager m_Game;
    TextList m_ManagerTexts{40};
    AnsweringBox m_Box;
    CKSector m_Sector;
    CKFlashUI m_Movie;
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    CKClock m_Clock;
    inputtest::SetTimer* m_pTimer = nullptr;
    float m_fNow = 0.0f;

private:
    CKInputInterface* m_pSavedInput = nullptr;
    CKClock* m_pSavedClock = nullptr;
    CFlashMessageBox2d* m_pSavedBox = nullptr;
};

}  // namespace gamemenus
