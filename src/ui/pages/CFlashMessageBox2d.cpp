/*
 * Asks the player a question and waits for the answer inside the call: ShowModal opens the page
 * and runs game-loop frames until HandleMessage has stored a choice, a callback or the time limit
 * ends the wait, or the loop has to stop. Notices take two calls: ShowNotice puts the text up, and
 * FinishNotice later holds it for its minimum time and closes it. Both work on the one page behind
 * m_pPage, which may be null, and the movie's held flag tells whether that page is showing. Render
 * draws from m_fFade and m_fFadeEnd, so the darkness outlasts the closed box.
 */
#include "ui/pages/CFlashMessageBox2d.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CLocManager.h"
#include "core/math/CColor.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/CKInput.h"
#include "graphics/CDisplay.h"
#include "graphics/interfaces/CKFlashManagerInterface.h"
#include "graphics/render/CRenderer.h"
#include "platform/kit/KitRenderState.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/Scoped2dRenderStates.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKInterfaceWidget.h"
#include "ui/pages/CKMenuMessageBox.h"

K_REGISTER_CLASS(CFlashMessageBox2d);

namespace {

constexpr const char* kBoxRecord = "message box";
// The clock channel that runs whatever state the game is in.
constexpr int kRawChannel = 2;
// Stands in for a missing text, so the two lookups below return a readable string and never null.
constexpr char16_t kEmptyText[1] = {0};

// Not owned: Install only swaps the pointer, and Get prefers it to the box of the 2D manager.
CFlashMessageBox2d* g_pInstalled = nullptr;

// Null without a clock. Now and FrameTime turn that into 0, so a positive time limit then never
// runs out.
CKTimer* ClockTimer() {
    CKClock* pClock = CKYellowPages::GetClock();
    return pClock ? pClock->GetTimer() : nullptr;
}

// Seconds of the clock; 0 without one.
float Now() {
    CKTimer* pTimer = ClockTimer();
    return pTimer ? static_cast<float>(pTimer->GetTime()) : 0.0f;
}

float FrameTime() {
    CKTimer* pTimer = ClockTimer();
    return pTimer ? pTimer->GetDelta(kRawChannel) : 0.0f;
}

void SetFlashModal(bool a_bModal) {
    if (CKFlashManagerInterface* pFlash = GetFlashManagerInterface()) pFlash->SetModal(a_bModal);
}

// The cast gives null for a null object and for one of another class, so both read as empty text.
// The result points into the text object and must not outlive its text.
const char16_t* LocalisedString(const CKObject* a_pText) {
    const CKText* pText = dynamic_cast<const CKText*>(a_pText);
    return pText && pText->m_pText ? reinterpret_cast<const char16_t*>(pText->m_pText) : kEmptyText;
}

// The sign is tested before the cast, which would turn -1 into 4294967295 and look that up.
const char16_t* GlobalString(int32_t a_i32TextId) {
    const CLocManager* pLoc = CKYellowPages::GetLocManager();
    return LocalisedString(pLoc && a_i32TextId >= 0 ? pLoc->FindText(static_cast<uint32_t>(a_i32TextId)) : nullptr);
}

// Reading p[1] is within the string because p stands on a non-zero unit; at the end p[1] is the
// terminator, which fails the surrogate test.
std::string ToUtf8(const char16_t* a_pText) {
    std::string out;
    for (const char16_t* p = a_pText; p && *p; ++p) {
        uint32_t c = *p;
        // A surrogate pair is one character; a lone surrogate becomes the replacement one.
        if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0
            // 9F 98 80. The extra step skips the second half, which would otherwise be read as a
            // lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // 0xE9 becomes C3 A9: the upper bits go into the lead byte and the low six into the
            // one that follows.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool IsSystemMessageDue() {
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    return pQueue && pQueue->GetBlockingState();
}

}  // namespace

CFlashMessageBox2d::CFlashMessageBox2d() = default;

CKMenuGameManagerInterface* CFlashMessageBox2d::GameManager() const {
    return m_pPage ? m_pPage->GetGameManager() : nullptr;
}

CKFlashUI* CFlashMessageBox2d::GetFlashUI() { return m_pPage ? m_pPage->m_pFlashUI : nullptr; }

// ------------------------------------------------------------------ records and messages

int CFlashMessageBox2d::Notify(int a_iCode) {
    if (a_iCode != 0) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (m_pPage && m_pPage->m_pFlashUI) m_pPage->Notify(0);
    return 1;
}

// The page is taken only when the stream reports no error. After a refusal m_pPage is null and the
// box behaves as one without a page; the result is 1 either way, so the refusal shows only through
// RefuseRecord.
int CFlashMessageBox2d::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKMenuMessageBox* pPage = StreamReadRef<CKMenuMessageBox>(a_pStream);
    if (a_pStream->HasReadError()) {
        m_pPage = nullptr;
        return RefuseRecord(a_pStream, kBoxRecord, "short read or a page of the wrong kind"), 1;
    }
    m_pPage = pPage;
    return 1;
}

int CFlashMessageBox2d::AfterLoad(int a_iKind) {
    if (a_iKind != 0) return 1;
    if (CKFlashUI* pMovie = GetFlashUI()) {
        pMovie->SetHidden(true);
        m_pPage->HoldMovie();
    }
    m_fFade = 0.0f;
    // The largest float lies beyond any clock time, so no fade can start before KeepDark sets a
    // real end.
    m_fFadeEnd = 3.4028235e38f;
    return 1;
}

int CFlashMessageBox2d::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message == kMsgButtonChosen) {
        // The pointer's value is the button number itself, not an address, so it must not be
        // dereferenced. ShowModal looks at it once the frame that delivered it is over.
        m_i32Choice = static_cast<int32_t>(reinterpret_cast<uintptr_t>(a_pParam));
        // The press must not reach whatever reads the input after the box.
        if (CKInput* pInput = CKInput::Get()) pInput->ClearAllStates();
    }
    return 1;
}

// ------------------------------------------------------------------ the page

void CFlashMessageBox2d::OpenBox(bool a_bLock) {
    if (CKInput* pInput = CKInput::Get()) pInput->SetActionGroupEnabled(1, true);
    SetFlashModal(true);
    if (!m_pPage) return;
    if (CKFlashUI* pMovie = GetFlashUI()) {
        // AfterLoad set both hidden and held, so both are lifted here; ShowPage lifts only the
        // second.
        pMovie->SetHidden(false);
        pMovie->m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_HELD);
    }
    m_pPage->Reopen();
    m_pPage->Open();
    if (a_bLock) {
        m_pPage->m_ui32Flags |= CKMenuBase::FLAG_INPUT_LOCKED;
        m_pPage->m_fLockTimer = m_pPage->m_fLockTime;
    } else {
        // Clears the flag and timer an earlier locked box may have left, or this one would open
        // locked too.
        m_pPage->m_ui32Flags &= ~uint32_t(CKMenuBase::FLAG_INPUT_LOCKED);
        m_pPage->m_fLockTimer = 0.0f;
    }
    m_pPage->OnFrame(CKMenuBase::FRAME_OPEN, 0);
}

void CFlashMessageBox2d::CloseBox() {
    if (CKMenuGameManagerInterface* pGame = GameManager())
        for (int iPlayer = CKMenuBase::kPlayerCount - 1; iPlayer >= 0; --iPlayer)
            if (CObject2dBase* pSprite = pGame->GetPointerSprite(iPlayer)) pSprite->Hide();
    if (m_pPage) m_pPage->ClosePage();
    SetFlashModal(false);
    // Forgets the notice, so the same one shown after this close is told again.
    m_i32ToldNotice = -1;
}

// ShowModal calls this after each frame that goes on, so a HidePage made from its callback is
// undone on the next pass.
void CFlashMessageBox2d::ShowPage() {
    if (CKFlashUI* pMovie = GetFlashUI()) pMovie->m_ui32Flags &= ~uint32_t(CKFlashUI::FLAG_HELD);
    SetFlashModal(true);
}

void CFlashMessageBox2d::HidePage() {
    if (m_pPage) m_pPage->HoldMovie();
    SetFlashModal(false);
}

bool CFlashMessageBox2d::IsPageShown() {
    const CKFlashUI* pMovie = GetFlashUI();
    return pMovie && !(pMovie->m_ui32Flags & CKFlashUI::FLAG_HELD);
}

void CFlashMessageBox2d::SetLayout(int a_iKind, int a_iDefault) {
    if (m_pPage) m_pPage->SetLayout(a_iKind, a_iDefault);
}

void CFlashMessageBox2d::SetText(const char16_t* a_pText, int a_iKind) {
    if (m_pPage) m_pPage->SetText(a_pText, a_iKind);
}

void CFlashMessageBox2d::SetText(CKObject* a_pText, int a_iKind) { SetText(LocalisedString(a_pText), a_iKind); }

// ------------------------------------------------------------------ modal frames

bool CFlashMessageBox2d::ModalFrame() {
    CKGameLoop* pLoop = CKYellowPages::GetGameLoop();
    return pLoop && pLoop->RunModalFrame();
}

bool CFlashMessageBox2d::NoticeFrame() {
    CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
    // A queue that is switched off (suspended) is left as it is.
    const bool bHoldDevices = pQueue && pQueue->m_bEnabled;
    // The old value is put back rather than a plain 1, so a caller that had already forbidden
    // device messages finds them still forbidden.
    const uint8_t ui8Allowed = pQueue ? pQueue->m_bDeviceMessagesAllowed.load() : 0;
    if (bHoldDevices) pQueue->m_bDeviceMessagesAllowed = 0;
    // The answer is kept until the setting is restored, which therefore also happens on the frame
    // that ends the loop.
    const bool bGoOn = ModalFrame();
    if (bHoldDevices) pQueue->m_bDeviceMessagesAllowed = ui8Allowed;
    return bGoOn;
}

void CFlashMessageBox2d::Tell(const char16_t* a_pText) {
    std::printf("Message box: %s\n", ToUtf8(a_pText).c_str());
    // Output to a pipe is buffered, and ShowModal may now wait for long; without the flush a
    // script would not see the question it has to follow.
    std::fflush(stdout);
}

// ------------------------------------------------------------------ questions

int CFlashMessageBox2d::ShowModalText(CKObject* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback,
                                      float a_fScale, float a_fTimeOut) {
    return ShowModal(LocalisedString(a_pText), a_iKind, a_iDefault, a_pfnCallback, a_fScale, a_fTimeOut, false);
}

// Returns only when the question is settled, and can be entered again from its own callback. All
// nested boxes share the page and m_i32Choice, and m_i32Depth tells which of them is the
// outermost.
int CFlashMessageBox2d::ShowModal(const char16_t* a_pText, int a_iKind, int a_iDefault, Callback a_pfnCallback,
                                  float, float a_fTimeOut, bool a_bLock) {
    const char16_t* pText = a_pText ? a_pText : kEmptyText;
    // Told before the page is checked, so the question also reaches the standard output when the
    // default is answered at once.
    Tell(pText);
    m_i32ToldNotice = -1;
    // Without a page that can play, nothing could ever answer.
    if (!m_pPage || !m_pPage->IsMovieLoaded()) {
        std::fprintf(stderr, "[message box %d] %s (no box in the data: answered %d)\n", a_iKind,
                     ToUtf8(pText).c_str(), a_iDefault);
        return a_iDefault;
    }

    enum EEnd { END_CHOICE, END_DEFAULT, END_CALLBACK };
    // Drops a choice that arrived while no question was open; it would otherwise answer this one.
    m_i32Choice = kNoChoice;
    const float fStart = Now();
    OpenBox(a_bLock);
    ShowPage();
    SetText(pText, a_iKind);
    SetLayout(a_iKind, a_iDefault);
    m_pPage->StepLock(true);
    // Counted before the first frame: a box opened within it goes from 1 to 2 and back to 1, and
    // so leaves the page open for this one.
    ++m_i32Depth;
    EEnd eEnd = END_CHOICE;
    for (;;) {
        // The frames run here do not wear the lock down: only the box's own steps do.
        const float fLockTimer = m_pPage->m_fLockTimer;
        const bool bGoOn = ModalFrame();
        m_pPage->m_fLockTimer = fLockTimer;
        // A system message ends the box so that the game loop can show it; a loop that
        // ends (the game quits) takes the box with it.
        if (!bGoOn || IsSystemMessageDue()) {
            eEnd = END_DEFAULT;
            break;
        }
        // A box opened inside a callback may have laid the page out for itself.
        ShowPage();
        SetText(pText, a_iKind);
        SetLayout(a_iKind, a_iDefault);
        // Zero means that no notice is up, so a FinishNotice called from the callback returns at
        // once instead of closing the question.
        m_fShownTime = 0.0f;
        m_pPage->StepLock(false);
        // The order of the tests decides a tie: the callback wins over the time limit, and both
        // win over a button pressed in the same frame.
        if (a_pfnCallback && a_pfnCallback()) {
            eEnd = END_CALLBACK;
            break;
        }
        // With a limit of 5 and a start at 100, the first pass at or after 105 answers the
        // default.
        if (a_fTimeOut != kNoTimeOut && Now() - fStart >= a_fTimeOut) {
            eEnd = END_DEFAULT;
            break;
        }
        if (m_i32Choice != kNoChoice) break;
    }
    if (--m_i32Depth == 0) CloseBox();
    const int32_t i32Choice = m_i32Choice;
    // Cleared however the box ended, so an outer box still waiting does not take the inner answer
    // for its own.
    m_i32Choice = kNoChoice;
    if (eEnd == END_DEFAULT) return a_iDefault;
    if (eEnd == END_CALLBACK) return RESULT_CALLBACK;
    // Only a real press gets this far, and what is recorded is the button number, not the result
    // it maps to.
    if (CKMenuGameManagerInterface* pGame = GameManager()) pGame->RecordBoxChoice(i32Choice);
    const int iResult = CKMenuMessageBox::ButtonResult(a_iKind, i32Choice);
    // A button without a result in this kind of box gives a negative value, replaced by the
    // overridable no-choice result.
    return iResult < 0 ? GetNoChoiceResult() : iResult;
}

// ------------------------------------------------------------------ notices

void CFlashMessageBox2d::ShowNotice(int32_t a_i32TextId, float, bool a_bWait) {
    const char16_t* pText = GlobalString(a_i32TextId);
    if (a_i32TextId != m_i32ToldNotice) Tell(pText);
    m_i32ToldNotice = a_i32TextId;
    if (!m_pPage) return;
    // Calling this frame after frame opens the page once; later calls only refresh the text and
    // the time.
    if (!m_pPage->IsMovieOpen()) OpenBox(false);
    ShowPage();
    // The minimum time counts from the latest call: shown at 10.0 and again at 10.4, a notice
    // stays until 11.4.
    m_fShownTime = Now();
    SetText(pText, 0);
    SetLayout(0, RESULT_NO_CHOICE);
    if (!a_bWait) return;
    // Two frames put the notice on screen before the caller goes on.
    if (NoticeFrame()) NoticeFrame();
}

// Each call moves the end of the darkness ahead, so brightening starts only once the calls stop.
// With the last call at 10.0 the screen stays dark until 10.25.
void CFlashMessageBox2d::KeepDark(float a_fNow) {
    m_fFade = kFullFade;
    m_fFadeEnd = a_fNow + kFadeHold;
}

// Does nothing unless a notice is showing. A notice already up for a second is closed without a
// further frame or callback; at 999 ms one more frame runs.
void CFlashMessageBox2d::FinishNotice(Callback a_pfnCallback) {
    if (!IsPageShown() || m_fShownTime == 0.0f) return;
    KeepDark(Now());
    // Whole milliseconds, as the player sees them.
    while (static_cast<int32_t>((Now() - m_fShownTime) * 1000.0f) < static_cast<int32_t>(kNoticeSeconds * 1000.0f)) {
        // When the loop ends the wait is cut short, but the box is still closed below.
        if (!NoticeFrame()) break;
        KeepDark(Now());
        if (a_pfnCallback && a_pfnCallback()) break;
    }
    CloseBox();
}

// ------------------------------------------------------------------ drawing

void CFlashMessageBox2d::Render(CKTimer* a_pFrame) {
    CKFlashUI* pMovie = GetFlashUI();
    if (!pMovie) return;
    // The cap keeps one slow frame from swallowing the fade: 0.1 s would take off 90 at once, the
    // capped step takes 15.
    const float fDt = std::min(FrameTime(), kLongestStep);
    const float fNow = Now();
    // Must come before the test of m_fFade, since it is what raises the fade from 0 on the first
    // frame of an open box.
    if (m_pPage->IsMovieOpen() && !(pMovie->m_ui32Flags & CKFlashUI::FLAG_HELD)) KeepDark(fNow);
    if (!(m_fFade > 0.0f)) return;
    pMovie->Update(a_pFrame);
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr) {
        // m_fFade stays between 0 and 225, so it fits the byte; the fraction is dropped.
        const CColor dark{0, 0, 0, static_cast<uint8_t>(m_fFade)};
        pDisplay->DrawScreenQuad(0, KIT_BLEND_SRCALPHA, KIT_BLEND_INVSRCALPHA, 0.5f, 0.5f, &dark, &dark, nullptr);
    }
    // Lowered after the quad is drawn, so the change shows on the next frame. At 60 frames a
    // second 225 falls by 15 a frame and is gone after 15 frames.
    if (fNow >= m_fFadeEnd) m_fFade = std::max(0.0f, m_fFade - kFadeSpeed * fDt);
    // Lives until the method returns, so it spans the movie, the buttons, the text and the
    // pointers but not the dark quad above.
    Scoped2dRenderStates states;
    pMovie->Render();
    for (int i = CKMenuMessageBox::kButtonCount - 1; i >= 0; --i)
        if (CKInterfaceWidget* pButton = m_pPage->GetWidget(static_cast<uint32_t>(i))) pButton->Render(a_pFrame);
    if (CObject2dBase* pText = dynamic_cast<CObject2dBase*>(m_pPage->m_TextLink.m_pSecond)) pText->Draw(a_pFrame);
    m_pPage->RenderPointers(a_pFrame);
}

// ------------------------------------------------------------------ the box in force

CFlashMessageBox2d* CFlashMessageBox2d::Get() {
    if (g_pInstalled) return g_pInstalled;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    if (CFlashMessageBox2d* pBox = p2d ? dynamic_cast<CFlashMessageBox2d*>(p2d->GetSystemMessageBox()) : nullptr)
        return pBox;
    // Built on the first call that finds no other box. Because of it Get never returns null, and
    // callers need no test.
    static CFlashMessageBox2d s_WithoutPage;
    return &s_WithoutPage;
}

// Handing the returned pointer, null included, to a second call restores the earlier state.
CFlashMessageBox2d* CFlashMessageBox2d::Install(CFlashMessageBox2d* a_pBox) {
    CFlashMessageBox2d* pOld = g_pInstalled;
    g_pInstalled = a_pBox;
    return pOld;
}
