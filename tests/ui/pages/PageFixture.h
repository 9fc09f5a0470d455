#pragma once
// What the page tests share: a page class with its own message, element, link and marker
// tables; a game manager that keeps the players' flags, pointers and the next-menu list;
// 2D objects with rectangles the test sets; particle nodes and movie elements that record
// what they were given; and a fixture that drives frames through a real input manager
// whose "Flash Manager" map binds command c to keyboard key kFirstKey + c.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/io/CKReferenceResolver.h"
#include "core/io/CKStream.h"
#include "core/loading/CKSector.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "platform/kit/2d/KitPlayer2d.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "support/gameplay/RecordingEmitter.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/flash/CKFlashElementBase.h"
#include "ui/flash/CKFlashMessageIn.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKInterfaceButton.h"
#include "ui/pages/CKMenuBase.h"
#include "ui/pages/CKMenuGameManagerInterface.h"

namespace pagetest {

// A 2D object whose rectangle the test sets; it keeps the last colour it was given.
class Sprite : public CObject2dBase {
    K_DECLARE_CLASS_WITH(Sprite, CObject2dBase, CKClassIdentity::Concrete(13, 2101, "PageTestSprite"))
public:
    Sprite() = default;
    Sprite(float a_fMinX, float a_fMinY, float a_fMaxX, float a_fMaxY) {
        m_Rect = {a_fMinX, a_fMinY, a_fMaxX, a_fMaxY};
        Show();
    }
    void Scale(float, float) override {}
    bool Draw(CKTimer*) override { return IsVisible(); }
    void GetRect(SRect* a_pRect) override { *a_pRect = m_Rect; }
    void SetPackedColor(const uint8_t a_aui8Colour[4]) override {
        for (int i = 0; i < 4; ++i) m_aui8Colour[i] = a_aui8Colour[i];
    }
    SRect m_Rect;
    uint8_t m_aui8Colour[4] = {0, 0, 0, 0};
};

// A particle node that queues at most 64 points, as the real ones do.
using Particles = testdata::RecordingEmitter;

// A movie element that answers the screen position the test gives it (none by default).
class Element : public CKFlashElementBase {
    K_DECLARE_CLASS_WITH(Element, CKFlashElementBase, CKClassIdentity::Concrete(13, 2103, "PageTestElement"))
public:
    bool GetScreenPosition(float a_afPosition[2], float a_afSize[2], uint8_t[4]) override {
        if (!m_bOnScreen) return false;
        a_afPosition[0] = m_afPosition[0];
        a_afPosition[1] = m_afPosition[1];
        a_afSize[0] = a_afSize[1] = 0.0f;
        return true;
    }
    bool m_bOnScreen = false;
    float m_afPosition[2] = {0.0f, 0.0f};
};

// A player that only makes the movie a loaded one and keeps the labels pressed.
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
    void PressButtonLabel(int32_t a_i32Label, uint32_t) override { m_Pressed.push_back(a_i32Label); }
    bool ProcessMessages() override { return true; }
    void SetHandler(Handler, void*) override {}
    bool DefaultHandle(int32_t, const Message2d*) override { return true; }
    std::vector<int32_t> m_Pressed;
};

// The game manager as the pages see it.
class GameManager : public CKObject, public CKMenuGameManagerInterface {
    K_DECLARE_CLASS_WITH(GameManager, CKObject, CKClassIdentity::Concrete(12, 2104, "PageTestGameManager"))
public:
    bool IsMenuPlayer(int a_iPlayer) override { return a_iPlayer >= 0 && a_iPlayer < 2 && m_abMenuPlayer[a_iPlayer]; }
    bool IsPlayerReadyFlag(int a_iPlayer) override { return m_abReady[a_iPlayer > 0 ? 1 : 0]; }
    void SetPlayerReadyFlag(int a_iPlayer, bool a_bValue) override { m_abReady[a_iPlayer > 0 ? 1 : 0] = a_bValue; }
    CKVideo* GetMenuVideo() override { return m_pMenuVideo; }
    int GetMainPlayer() override { return 0; }
    // The pointer of a player comes from its root position block when the test gives
    // one, else from the position the test sets.
    const SPointerPosition* GetPointerPosition(int a_iPlayer) override;
    SPointerPosition* GetPointerPositionRecord(int a_iPlayer) override { return &m_aKept[a_iPlayer > 0 ? 1 : 0]; }
    CObject2dBase* GetPointerSprite(int a_iPlayer) override { return &m_aSprites[a_iPlayer > 0 ? 1 : 0]; }
    // Any command of the menu map held.
    bool IsAnyMenuInputDown() override;
    void SetNextMenu(uint8_t a_ui8Menu) override { m_NextMenus.assign(1, a_ui8Menu); }
    uint8_t MapMenuId(uint8_t a_ui8Menu) override { return static_cast<uint8_t>(a_ui8Menu + 100); }
    bool IsModalFrame() override { return m_bModal; }

    // The widgets' part: a settings block in its stored layout that the value kinds edit,
    // and a log of the operations they ask for (with their direction, "<" backward).
    void EnterSpawnPoint(CKObject* a_pSpawnPoint) override { m_SpawnPoints.push_back(a_pSpawnPoint); }
    bool GetEditedSettings(uint8_t a_aui8Block[kSettingsBlockSize]) override;
    void SetEditedSettings(const uint8_t a_aui8Block[kSettingsBlockSize]) override;
    void ApplyEditedSettings() override { m_Calls.push_back("apply"); }
    void StepLanguage(bool a_bBackward) override { m_Calls.push_back(a_bBackward ? "language<" : "language>"); }
    void StepSpeakerMode(bool a_bBackward) override { m_Calls.push_back(a_bBackward ? "speakers<" : "speakers>"); }
    void ToggleVibration() override { m_Calls.push_back("vibration"); }
    void ToggleSettingsByte4() override { m_Calls.push_back("byte4"); }
    void ToggleSettingsByte29() override { m_Calls.push_back("byte29"); }
    void ToggleSettingsByte30() override { m_Calls.push_back("byte30"); }
    // Steps the aspect by one, wrapping over four, and says so.
    bool StepAspect(bool a_bBackward) override;
    // Modes 0 to 9; mode m has the aspect m % 4.
    bool FindVideoModeByAspect(bool a_bBackward, int32_t a_i32Start, int32_t a_i32AspectIndex,
                               int32_t* a_pMode) override;
    int32_t GetDisplayMode() override { return m_i32DisplayMode; }
    void SetDisplayMode(int32_t a_i32Mode) override { m_i32DisplayMode = a_i32Mode; }
    // Mode m is 100 m + 640 by 480.
    bool GetDisplayModeSize(int32_t a_i32Mode, int32_t* a_pi32Width, int32_t* a_pi32Height) override {
        *a_pi32Width = 640 + 100 * a_i32Mode;
        *a_pi32Height = 480;
        return true;
    }
    uint32_t GetMultiSampleLevelCount() override { return m_ui32MultiSampleLevels; }
    void ApplyMultiSampleLevel() override { m_Calls.push_back("multisample"); }
    void StepPadChoice(int a_iPlayer, bool a_bBackward) override {
        m_Calls.push_back((a_iPlayer ? "pad1" : "pad0") + std::string(a_bBackward ? "<" : ">"));
    }
    void ReadPadChoice(int a_iPlayer) override { m_Calls.push_back(a_iPlayer ? "read pad1" : "read pad0"); }
    CKObject* GetSpeakerModeText(int32_t a_i32Index) override {
        m_Calls.push_back("speaker text " + std::to_string(a_i32Index));
        return nullptr;
    }
    float SettingF32(uint32_t a_ui32At) const;
    int32_t SettingI32(uint32_t a_ui32At) const;
    void PutSettingF32(uint32_t a_ui32At, float a_fValue);
    void PutSettingI32(uint32_t a_ui32At, int32_t a_i32Value);

    uint8_t m_aui8Settings[kSettingsBlockSize] = {};
    int32_t m_i32DisplayMode = -1;
    uint32_t m_ui32MultiSampleLevels = 4;
    std::vector<std::string> m_Calls;
    std::vector<CKObject*> m_SpawnPoints;

    bool m_abMenuPlayer[2] = {true, false};
    bool m_abReady[2] = {false, false};
    bool m_bModal = false;
    CKVideo* m_pMenuVideo = nullptr;
    SPointerPosition m_aFresh[2] = {{-1.0f, -1.0f}, {-1.0f, -1.0f}};
    SPointerPosition m_aKept[2];
    Sprite m_aSprites[2];
    std::vector<uint8_t> m_NextMenus;
};

// A page with every table a page class can declare.
class TestPage : public CKMenuBase {
    K_DECLARE_CLASS_WITH(TestPage, CKMenuBase, CKClassIdentity::Concrete(12, 2105, "PageTestPage"))
public:
    static constexpr uint8_t kMessages = 7;  // 3 commit, 4 hold, 5 close, 6 and 0-2 the page's
    static constexpr uint8_t kElements = 2;
    static constexpr uint32_t kMarkerCapacity = 70;

    TestPage() { m_aRecords[0] = {nullptr, 0, 0, 0, kMarkerCapacity}; }
    const char* GetPageName() override { return "Page de test"; }
    uint8_t GetResult() override { return m_ui8Result; }
    uint32_t GetLinkCount() override { return 1; }
    CKMenuClassLink* GetLinks() override { return m_aLinks; }
    uint8_t GetRecordCount() override { return 1; }
    CKMenuMarkerRecord* GetRecords() override { return m_aRecords; }
    CKFlashElementBase** GetRecordObjects(uint8_t) override { return m_apMarkerElements; }
    CVector2* GetRecordOffsets(uint8_t) override { return m_bWithOffsets ? m_aOffsets : nullptr; }
    uint8_t GetElementCount() override { return kElements; }
    CKFlashElementBase** GetElements() override { return m_apElements; }
    uint8_t GetMessageCount() override { return kMessages; }
    CKFlashMessageIn** GetMessageTable() override { return m_apMessages; }
    uint8_t* GetMessageFlags() override { return m_aui8Flags; }
    uint8_t GetSelectedButton(int a_iPlayer) override { return m_aui8Start[a_iPlayer > 0 ? 1 : 0]; }
    // Keeps, per update frame, the message flags the page saw and the game manager's
    // next-menu list at that moment.
    uint8_t Update(int a_iMode, uint8_t) override;
    void OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) override {
        if (a_iPhase != 0) m_Buttons.push_back({a_ui8Index, a_ui8State, a_iPhase});
    }

    struct ButtonCall {
        uint8_t index, state;
        int phase;
        bool operator==(const ButtonCall&) const = default;
    };
    struct Seen {
        std::vector<uint8_t> flags;
        std::vector<uint8_t> nextMenus;
    };

    uint8_t m_ui8Result = 42;
    uint8_t m_aui8Start[2] = {0, 0};
    CKMenuClassLink m_aLinks[1] = {{nullptr, nullptr}};
    CKMenuMarkerRecord m_aRecords[1];
    CKFlashElementBase* m_apMarkerElements[kMarkerCapacity] = {};
    CVector2 m_aOffsets[kMarkerCapacity] = {};
    bool m_bWithOffsets = false;
    CKFlashElementBase* m_apElements[kElements] = {};
    CKFlashMessageIn* m_apMessages[kMessages] = {};
    uint8_t m_aui8Flags[kMessages] = {};
    std::vector<ButtonCall> m_Buttons;
    std::vector<Seen> m_Seen;
};

// A resolver that answers the objects the test maps reference words to; texture
// references are names, read and answered as none.
class Resolver : public CKReferenceResolver {
    K_DECLARE_CLASS_WITH(Resolver, CKReferenceResolver, CKClassIdentity::Concrete(12, 2106, "PageTestResolver"))
public:
    int32_t ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) override;
    int32_t ReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) override;
    int32_t ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) override;
    // Reference words 1 and up; 0 is no object.
    int32_t Map(CKObject* a_pObject) {
        m_Objects.push_back(a_pObject);
        return static_cast<int32_t>(m_Objects.size());
    }
    std::vector<CKObject*> m_Objects;
};

// Reads a_Bytes into a_pObject with a_pResolver; answers whether the stream was left intact.
bool LoadFrom(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, CKReferenceResolver* a_pResolver,
              int a_iKind = 0);

// A button of a page: a label sprite at a rectangle (the button's hit area), no parts, the given neighbours (255
// none) in directions 0 to 3, a press duration and a shortcut.
struct ButtonLayout {
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t neighbours[4] = {255, 255, 255, 255};
    float press = 0.25f;
    bool hold = false;
    uint8_t shortcut = CKInterfaceButton::kNoShortcut;
};

// The page, its movie, its game manager and the input, driven frame by frame.
class PageFixture : public ::testing::Test {
protected:
    static constexpr uint8_t kFirstKey = 10;
    static constexpr uint32_t kCommands = 40;

    void SetUp() override;
    void TearDown() override;

    // Adds a button to the page (its label is owned by the fixture).
    CKInterfaceButton* AddButton(const ButtonLayout& a_Layout);
    // The page's widget table made from the buttons added.
    void GiveWidgets();
    // The game manager's open frame, then frames until the input delay has passed.
    void OpenPage(int a_iSettleFrames = 5);
    // One update frame of a_fDt seconds: the input is read, the game manager clears the
    // pointers' ready flags and runs the page.
    void Frame(float a_fDt = 0.125f);
    // Command c of player p held (true) or released.
    void Command(uint32_t a_ui32Command, bool a_bDown, int a_iPlayer = 0);
    uint8_t State(int a_iButton) const { return m_Buttons[a_iButton]->m_ui8State; }
    std::vector<uint8_t> States() const;

    GameManager m_Game;
    CKSector m_Sector;
    CKFlashUI m_Movie;
    TestPage m_Page;
    std::vector<std::unique_ptr<CKInterfaceButton>> m_Buttons;
    std::vector<std::unique_ptr<Sprite>> m_Labels;
    inputtest::FakeFactory m_Factory;
    CKInput m_Input;
    CKClock m_Clock;
    inputtest::SetTimer* m_pTimer = nullptr;
    float m_fNow = 0.0f;

private:
    CKInputInterface* m_pSavedInput = nullptr;
    CKClock* m_pSavedClock = nullptr;
};

}  // namespace pagetest
