/*
 * Runs a menu page frame by frame against a simulated keyboard and clock, and records what the
 * page asks of its game manager. SetUp puts the fixture's clock and input manager into
 * CKYellowPages, and TearDown puts the earlier ones back. A test adds buttons, hands them to the
 * page with GiveWidgets, opens the page, then alternates Command and Frame. GameManager logs
 * requests in m_Calls, while TestPage keeps a snapshot per update frame. Resolver and LoadFrom
 * serve a separate path, in which an object is loaded from bytes.
 */
#include "PageFixture.h"

#include <cstring>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/memory/CKMemoryManager.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKSrvInput.h"

namespace pagetest {

using namespace testdata;

// The result points into m_aFresh, so a later call for the same player can change what it shows.
// Without a root position block the entry keeps its last value, which starts as (-1, -1).
const CKMenuGameManagerInterface::SPointerPosition* GameManager::GetPointerPosition(int a_iPlayer) {
    const int iPlayer = a_iPlayer > 0 ? 1 : 0;
    CKSrvInput* pService = CKSrvInput::Get();
    auto* pRoot = pService ? dynamic_cast<CKInputBlockPosition*>(pService->GetRootBlock(static_cast<uint32_t>(iPlayer)))
                           : nullptr;
    if (pRoot) m_aFresh[iPlayer] = {pRoot->m_afPosition[0], pRoot->m_afPosition[1]};
    return &m_aFresh[iPlayer];
}

bool GameManager::IsAnyMenuInputDown() {
    CKInput* pInput = CKInput::Get();
    const int32_t i32Map = pInput ? pInput->FindActionMap(CKMenuBase::kActionMapName) : -1;
    // A missing input manager or an unknown map leaves pMap null; the loop condition tests that,
    // so the answer is then false.
    const CKActionMap* pMap = i32Map >= 0 ? pInput->GetActionMap(static_cast<uint32_t>(i32Map), 0) : nullptr;
    for (uint32_t c = 0; pMap && c < CKMenuBase::kCommandsPerPlayer; ++c)
        if (pMap->GetCommandState(c)) return true;
    return false;
}

bool GameManager::GetEditedSettings(uint8_t a_aui8Block[kSettingsBlockSize]) {
    std::memcpy(a_aui8Block, m_aui8Settings, kSettingsBlockSize);
    return true;
}

void GameManager::SetEditedSettings(const uint8_t a_aui8Block[kSettingsBlockSize]) {
    std::memcpy(m_aui8Settings, a_aui8Block, kSettingsBlockSize);
    // Logged in the same list as "apply", so a test can check that the write came before the
    // apply.
    m_Calls.push_back("write");
}

bool GameManager::StepAspect(bool a_bBackward) {
    m_Calls.push_back(a_bBackward ? "aspect<" : "aspect>");
    // Stepping back adds 3 rather than subtracting 1, which keeps the remainder from going
    // negative: from 0, (0 + 3) % 4 gives 3.
    PutSettingI32(12, (SettingI32(12) + (a_bBackward ? 3 : 1)) % 4);
    return true;
}

bool GameManager::FindVideoModeByAspect(bool a_bBackward, int32_t a_i32Start, int32_t a_i32AspectIndex,
                                        int32_t* a_pMode) {
    // The start mode itself can match, and the search stops at either end without wrapping. For
    // aspect 2 from mode 5, forward finds 6 and backward finds 2. On failure *a_pMode is left
    // untouched.
    for (int32_t m = a_i32Start; m >= 0 && m < 10; m += a_bBackward ? -1 : 1) {
        if (m % 4 != a_i32AspectIndex) continue;
        if (a_pMode) *a_pMode = m;
        return true;
    }
    return false;
}

// Copying bytes lets a_ui32At be any offset, aligned or not. There is no range check: the four
// bytes must lie inside the settings block.
int32_t GameManager::SettingI32(uint32_t a_ui32At) const {
    int32_t i32;
    std::memcpy(&i32, m_aui8Settings + a_ui32At, 4);  // the tests run on little-endian machines
    return i32;
}

float GameManager::SettingF32(uint32_t a_ui32At) const {
    float f;
    std::memcpy(&f, m_aui8Settings + a_ui32At, 4);
    return f;
}

void GameManager::PutSettingI32(uint32_t a_ui32At, int32_t a_i32Value) {
    std::memcpy(m_aui8Settings + a_ui32At, &a_i32Value, 4);
}

void GameManager::PutSettingF32(uint32_t a_ui32At, float a_fValue) {
    std::memcpy(m_aui8Settings + a_ui32At, &a_fValue, 4);
}

uint8_t TestPage::Update(int a_iMode, uint8_t) {
    if (a_iMode == FRAME_UPDATE) {
        const GameManager* pGame = dynamic_cast<const GameManager*>(m_pGameManager);
        // Both lists are copied, so changes made after this frame don't alter what was recorded.
        // With another kind of game manager the menu list is empty.
        m_Seen.push_back({std::vector<uint8_t>(m_aui8Flags, m_aui8Flags + kMessages),
                          pGame ? pGame->m_NextMenus : std::vector<uint8_t>{}});
    }
    return GetResult();
}

int32_t Resolver::ReadObjectRef(CKStream* a_pStream, CKObject** a_ppOut) {
    // Words count from 1, matching what Map returns: word 1 is m_Objects[0]. Zero, negative words
    // and words past the end give null.
    const int32_t i32Word = a_pStream->ReadI32();
    *a_ppOut = i32Word > 0 && static_cast<size_t>(i32Word) <= m_Objects.size() ? m_Objects[i32Word - 1] : nullptr;
    return 4;
}

int32_t Resolver::ReadObjectRefs(CKStream* a_pStream, CKObject** a_ppArray, uint32_t a_ui32Count) {
    for (uint32_t i = 0; i < a_ui32Count; ++i) ReadObjectRef(a_pStream, &a_ppArray[i]);
    // The count returned is in bytes, so three references give 12.
    return static_cast<int32_t>(4 * a_ui32Count);
}

int32_t Resolver::ReadTextureRef(CKStream* a_pStream, void** a_ppTexture) {
    char szName[32];
    *a_ppTexture = nullptr;
    // The name is read only to move the stream on to the next field; the texture stays null.
    return a_pStream->ReadString(szName, sizeof(szName));
}

bool LoadFrom(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes, CKReferenceResolver* a_pResolver, int a_iKind) {
    inputtest::BytesStream stream(a_Bytes);
    stream->SetReferenceResolver(a_pResolver);
    // Load must answer 1 even when the bytes run out. A short record shows up only as the stream's
    // read error, which becomes this function's result.
    EXPECT_EQ(a_pObject->Load(stream.Get(), a_iKind), 1) << "a page's or widget's load never fails";
    const bool bIntact = !stream->HasReadError();
    if (bIntact) {
        EXPECT_EQ(stream->Remaining(), 0) << "the whole record is read";
    }
    return bIntact;
}

// ------------------------------------------------------------------ fixture

void PageFixture::SetUp() {
    ASSERT_NE(CKYellowPages::GetInstance(), nullptr);
    m_pTimer = new inputtest::SetTimer();
    m_pTimer->m_ui32State = CKTimer::RUNNING;
    m_Clock.m_pTimer = m_pTimer;
    m_pSavedClock = CKYellowPages::GetClock();
    CKYellowPages::SetClock(&m_Clock);

    // Command c of the menu map is key kFirstKey + c, held for as long as the key is.
    InputMappingSpec mapping;
    mapping.keyboards = 1;
    mapping.mapHashes = {HashString(CKMenuBase::kActionMapName)};
    for (uint32_t c = 0; c < kCommands; ++c)
        mapping.bindings.push_back(
            InputBindingSpec().Alt(1, kInputKeyboard, static_cast<uint8_t>(kFirstKey + c)).Continuous());
    // The factory is set before Init and removed only after Shutdown, so it is in place for the
    // manager's whole life.
    CKInput::SetDeviceFactory(&m_Factory);
    ASSERT_EQ(m_Input.Init(nullptr), 1);
    inputtest::BytesStream stream(InputMappingBytes(mapping));
    ASSERT_EQ(m_Input.Load(stream.Get(), 1), 1);
    m_pSavedInput = CKYellowPages::GetInput();
    CKYellowPages::SetInput(&m_Input);

    // The movie plays in an active sector.
    m_Sector.m_ui16Flags |= CKSector::kActiveBit;
    m_Movie.m_pSector = &m_Sector;
    m_Movie.SetPlayer(new IdlePlayer());
    m_Page.m_pGameManager = &m_Game;
    m_Page.m_pFlashUI = &m_Movie;
    m_Page.SetVisible(true);
}

void PageFixture::TearDown() {
    // The page is released first, while the input, clock and game manager it works with are still
    // in place. The earlier input manager is then restored before m_Input shuts down, so
    // CKYellowPages never hands out a closed one.
    m_Page.Release();
    CKYellowPages::SetInput(m_pSavedInput);
    m_Input.PreUnload();
    m_Input.Shutdown();
    CKInput::SetDeviceFactory(nullptr);
    CKYellowPages::SetClock(m_pSavedClock);
}

CKInterfaceButton* PageFixture::AddButton(const ButtonLayout& a_Layout) {
    // Labels and buttons are held through unique_ptr, so the raw pointers given out stay valid
    // when the vectors grow.
    m_Labels.push_back(
        std::make_unique<Sprite>(a_Layout.rect[0], a_Layout.rect[1], a_Layout.rect[2], a_Layout.rect[3]));
    auto pButton = std::make_unique<CKInterfaceButton>();
    pButton->m_pOwner = &m_Page;
    pButton->m_pLabel = m_Labels.back().get();
    // The button is hit where its label sits, as large as the rectangle in every state.
    const float* r = a_Layout.rect;
    // The position is the rectangle's centre: for 10, 20, 50, 40 it is (30, 30), and the size set
    // below is 40 by 20.
    m_Labels.back()->SetPosition(0.5f * (r[0] + r[2]), 0.5f * (r[1] + r[3]));
    for (CKButtonStateRecord& rState : pButton->m_aStates) {
        rState.m_afPartSize[1][0] = r[2] - r[0];
        rState.m_afPartSize[1][1] = r[3] - r[1];
    }
    for (int d = 0; d < 4; ++d) pButton->m_aui8Neighbours[d] = a_Layout.neighbours[d];
    pButton->m_fPressDuration = a_Layout.press;
    if (a_Layout.hold) pButton->m_ui8Flags |= CKInterfaceWidget::FLAG_HOLD;
    pButton->m_ui8Shortcut = a_Layout.shortcut;
    m_Buttons.push_back(std::move(pButton));
    return m_Buttons.back().get();
}

void PageFixture::GiveWidgets() {
    // Widgets follow the order of the AddButton calls, the same order State and States use. Call
    // this once, after the last button, since another call appends them all again. The fixture
    // keeps ownership.
    for (auto& pButton : m_Buttons) m_Page.m_apWidgets.Append(pButton.get());
}

void PageFixture::OpenPage(int a_iSettleFrames) {
    m_Page.OnFrame(CKMenuBase::FRAME_OPEN, 0);
    // The default five frames of 0.125 s advance the clock by 0.625 s.
    for (int i = 0; i < a_iSettleFrames; ++i) Frame();
}

void PageFixture::Frame(float a_fDt) {
    m_fNow += a_fDt;
    m_pTimer->At(m_fNow);
    m_Input.BeginFrame(m_pTimer);
    // Cleared before the page runs, so a flag that is true after Frame was set during this update.
    m_Game.m_abReady[0] = m_Game.m_abReady[1] = false;
    m_Page.OnFrame(CKMenuBase::FRAME_UPDATE, 0);
}

void PageFixture::Command(uint32_t a_ui32Command, bool a_bDown, int a_iPlayer) {
    // Player 1's commands follow player 0's in one key range. The sum without kFirstKey must stay
    // below kCommands, or no binding exists for the key. A key stays down over later frames until
    // it is released here.
    const uint32_t ui32Key =
        kFirstKey + a_ui32Command + CKMenuBase::kCommandsPerPlayer * static_cast<uint32_t>(a_iPlayer);
    m_Input.OnKeyMessage(ui32Key, 0, a_bDown ? 1 : 0);
}

std::vector<uint8_t> PageFixture::States() const {
    std::vector<uint8_t> states;
    for (const auto& pButton : m_Buttons) states.push_back(pButton->m_ui8State);
    return states;
}

}  // namespace pagetest
