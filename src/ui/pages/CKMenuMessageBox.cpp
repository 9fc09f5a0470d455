/*
 * Drives the page behind the message box from a constant table in which the box kind selects the
 * shown buttons, the triggered element, the label texts and the answers. SetLayout and SetText
 * apply a row to the page, and StepLock then runs down the input lock and gives the page its
 * update frame. A press arrives in OnButton, which forwards the button index to the menu manager's
 * overlay; ButtonResult turns kind and index into an answer. m_i32Layout ties these together: it
 * gates input and pointer drawing through HasButtons, and HoldMovie resets it so that the next
 * SetLayout takes effect.
 */
#include "ui/pages/CKMenuMessageBox.h"

#include <cmath>
#include <cstdint>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKText.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKClock.h"
#include "core/runtime/CKTimer.h"
#include "ui/2d/CMenuManager.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CTextBox2d.h"
#include "ui/flash/CKFlashElementBase.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKInterfaceButton.h"

K_REGISTER_CLASS(CKMenuMessageBox);

namespace {

constexpr const char* kBoxPageRecord = "message box page";

struct SLayout {
    uint8_t m_ui8Buttons;  // shown, from button 0
    uint8_t m_ui8Element;  // triggered when the layout is set
    int32_t m_ai32Labels[CKMenuMessageBox::kButtonCount];
    int8_t m_ai8Results[CKMenuMessageBox::kButtonCount];  // -1 no such button
};

// The kind is the row index, so the order of rows matters. SetLayout uses the second number
// unchecked as an index into m_apElements, so it must stay below kElementCount. Rows carry three
// labels even where fewer buttons are shown.
constexpr SLayout kLayouts[CKMenuMessageBox::kKindCount] = {
    {0, 2, {2, 3, 3}, {-1, -1, -1}}, {1, 3, {2, 3, 3}, {0, -1, -1}}, {2, 4, {2, 3, 3}, {0, 1, -1}},
    {2, 4, {0, 1, 3}, {5, 6, -1}},   {2, 4, {5, 3, 3}, {3, 1, -1}},  {3, 5, {0, 1, 3}, {5, 6, 1}},
    {3, 5, {4, 5, 6}, {2, 3, 4}},
};

bool IsKnownKind(int a_iKind) { return a_iKind >= 0 && a_iKind < CKMenuMessageBox::kKindCount; }

// Never null: a negative identifier, no text manager or an absent text all give the static empty
// string, so the result can go straight to a text box.
const uint16_t* LocalisedUnits(int32_t a_i32Text) {
    static const uint16_t kEmpty[1] = {0};
    const CLocManager* pLoc = CKYellowPages::GetLocManager();
    const CKText* pText = pLoc && a_i32Text >= 0 ? pLoc->FindText(static_cast<uint32_t>(a_i32Text)) : nullptr;
    return pText && pText->m_pText ? pText->m_pText : kEmpty;
}

CTextBox2d* AsTextBox(CKObject* a_pObject) { return dynamic_cast<CTextBox2d*>(a_pObject); }

float LockFrameTime() {
    CKClock* pClock = CKYellowPages::GetClock();
    CKTimer* pTimer = pClock ? pClock->GetTimer() : nullptr;
    return CKInterfaceWidget::FrameTime(pTimer);
}

}  // namespace

CKMenuMessageBox::CKMenuMessageBox() = default;

int CKMenuMessageBox::ButtonResult(int a_iKind, int a_iButton) {
    if (!IsKnownKind(a_iKind) || a_iButton < 0 || a_iButton >= kButtonCount) return -1;
    return kLayouts[a_iKind].m_ai8Results[a_iButton];
}

// The default is an answer, not a button index, and the cases invert the result table. With two
// buttons, 1 and 6 occur just as answers of button 1. With three, 1 and 4 belong to button 2, and
// 3 and 6 to button 1: kind 5 with default 6 starts on button 1. Other defaults fall to button 0.
uint8_t CKMenuMessageBox::FirstSelection(int a_iKind, int a_iDefault) {
    if (!IsKnownKind(a_iKind)) return 0;
    switch (kLayouts[a_iKind].m_ui8Buttons) {
        case 2:
            return a_iDefault == 1 || a_iDefault == 6 ? 1 : 0;
        case 3:
            if (a_iDefault == 1 || a_iDefault == 4) return 2;
            return a_iDefault == 3 || a_iDefault == 6 ? 1 : 0;
        default:
            return 0;
    }
}

int32_t CKMenuMessageBox::LabelText(int a_iKind, int a_iButton) {
    if (!IsKnownKind(a_iKind) || a_iButton < 0 || a_iButton >= kButtonCount) return -1;
    return kLayouts[a_iKind].m_ai32Labels[a_iButton];
}

// A negative index is refused before the cast, which would turn it into a huge unsigned one. The
// class check is what makes the static_cast valid.
CKInterfaceButton* CKMenuMessageBox::GetButton(int a_iIndex) const {
    CKInterfaceWidget* pWidget = a_iIndex >= 0 ? GetWidget(static_cast<uint32_t>(a_iIndex)) : nullptr;
    return pWidget && pWidget->IsKindOf(CKInterfaceButton::kClassId) ? static_cast<CKInterfaceButton*>(pWidget)
                                                                     : nullptr;
}

// ------------------------------------------------------------------ records

void CKMenuMessageBox::Release() { CKMenuBase::Release(); }

// Returns 1 on every path, so the return value does not tell a caller of a refused record; that
// goes through RefuseRecord.
int CKMenuMessageBox::Load(CKStream* a_pStream, int a_iKind) {
    CKMenuBase::Load(a_pStream, a_iKind);
    if (a_iKind != 0 || a_pStream->HasReadError()) return 1;
    const float fLockTime = a_pStream->ReadF32();
    // An infinite time is refused too: counting down from it would never reach zero.
    if (!a_pStream->HasReadError() && std::isfinite(fLockTime)) {
        m_fLockTime = fLockTime;
        return 1;
    }
    if (a_pStream->HasReadError())
        RefuseRecord(a_pStream, kBoxPageRecord, "the record ends before its lock time");
    else
        RefuseRecord(a_pStream, kBoxPageRecord, "its lock time is not a number of seconds");
    // Nothing of a refused record stays: the page is left as an empty one.
    CKMenuBase::Release();
    m_pGameManager = nullptr;
    m_pFlashUI = nullptr;
    m_TextLink = {nullptr, nullptr};
    for (CKFlashMessageIn*& pMessage : m_apMessages) pMessage = nullptr;
    for (CKFlashElementBase*& pElement : m_apElements) pElement = nullptr;
    m_fLockTime = 0.0f;
    return 1;
}

// ------------------------------------------------------------------ opening and input

void CKMenuMessageBox::Open() {
    CKMenuBase::Open();
    // The labels keep the texts SetText gives them whatever state the buttons enter.
    for (int i = 0; i < kButtonCount; ++i)
        if (CKInterfaceButton* pButton = GetButton(i)) pButton->m_ui8ButtonFlags |= CKInterfaceButton::BUTTON_FIXED_LABEL;
    m_aui8Selected[0] = m_aui8Selected[1] = 0;
    // OnButton ignores presses until StepLock is called with false, so the press that opened the
    // box cannot also answer it.
    m_bJustOpened = 1;
}

void CKMenuMessageBox::OnButton(uint8_t a_ui8Index, uint8_t a_ui8State, int a_iPhase) {
    if (a_iPhase != 1 || a_ui8State != CKInterfaceButton::STATE_PRESSED || m_bJustOpened || !HasButtons()) return;
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    CMenuManager* pMenus = p2d ? dynamic_cast<CMenuManager*>(p2d->GetMenuManager()) : nullptr;
    // The index itself travels in the pointer parameter; the receiver must convert it back, not
    // dereference it. Without an overlay the press is dropped.
    if (pMenus && pMenus->m_pOverlay)
        pMenus->m_pOverlay->HandleMessage(kMsgButtonChosen, reinterpret_cast<void*>(static_cast<uintptr_t>(a_ui8Index)));
}

void CKMenuMessageBox::StepLock(bool a_bJustOpened) {
    // The flag is cleared by the call after the one that uses up the timer: from 0.05 with frames
    // of 0.02 the timer reads 0.03, 0.01, -0.01, and the fourth call unlocks.
    if (m_fLockTimer > 0.0f)
        m_fLockTimer -= LockFrameTime();
    else
        m_ui32Flags &= ~FLAG_INPUT_LOCKED;
    m_bJustOpened = a_bJustOpened ? 1 : 0;
    if (!HasButtons()) return;
    // Input is stepped before the update frame so that the frame works with current input.
    if (CKMenuGameManagerInterface* pGame = GetGameManager()) pGame->UpdateInputRoots();
    OnFrame(FRAME_UPDATE, 0);
}

// ------------------------------------------------------------------ layout and texts

void CKMenuMessageBox::SetLayout(int a_iKind, int a_iDefault) {
    // The same kind returns here even with a different default, leaving the players' selection as
    // it is.
    if (a_iKind == m_i32Layout) return;
    const uint8_t ui8First = FirstSelection(a_iKind, a_iDefault);
    if (IsKnownKind(a_iKind)) {
        const SLayout& rLayout = kLayouts[a_iKind];
        if (CKFlashElementBase* pElement = m_apElements[rLayout.m_ui8Element]) pElement->Trigger();
        for (int i = 0; i < kButtonCount; ++i) {
            CKInterfaceWidget* pButton = GetWidget(static_cast<uint32_t>(i));
            if (!pButton) continue;
            // A notice keeps button 0 navigable, hidden: the selection has somewhere to be.
            const bool bNavigable = i < rLayout.m_ui8Buttons || (a_iKind == 0 && i == 0);
            pButton->SetSkipped(!bNavigable);
            if (i < rLayout.m_ui8Buttons)
                pButton->Show();
            else
                pButton->Hide();
        }
    }
    for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer) {
        if (!IsTakingPart(iPlayer)) continue;
        // The old button has to be deselected before its index is overwritten. Both players start
        // on the same button.
        SelectButton(m_aui8Selected[iPlayer], REQUEST_DESELECT);
        m_aui8Selected[iPlayer] = ui8First;
        SelectButton(ui8First, REQUEST_SELECT);
    }
    m_i32Layout = a_iKind;
}

void CKMenuMessageBox::SetText(const char16_t* a_pText, int a_iKind) {
    static const uint16_t kEmpty[1] = {0};
    if (CTextBox2d* pText = AsTextBox(m_TextLink.m_pSecond))
        pText->SetTextW(a_pText ? reinterpret_cast<const uint16_t*>(a_pText) : kEmpty);
    // Hidden buttons get their labels as well: kind 1 shows button 0 alone, but buttons 1 and 2
    // still receive text 3. An unknown kind blanks all three.
    for (int i = 0; i < kButtonCount; ++i) {
        CKInterfaceButton* pButton = GetButton(i);
        CTextBox2d* pLabel = pButton ? AsTextBox(pButton->m_pLabel) : nullptr;
        if (!pLabel) continue;
        pLabel->SetTextW(IsKnownKind(a_iKind) ? LocalisedUnits(LabelText(a_iKind, i)) : kEmpty);
    }
}

// ------------------------------------------------------------------ closing and drawing

void CKMenuMessageBox::HoldMovie() {
    if (m_pFlashUI) {
        m_pFlashUI->m_ui32Flags |= CKFlashUI::FLAG_HELD;
        m_pFlashUI->HideHotSpots();
    }
    // With no layout HasButtons is false, which stops presses and pointers, and even the same kind
    // is laid out afresh next time.
    m_i32Layout = kNoLayout;
}

void CKMenuMessageBox::ClosePage() {
    // The closing frame comes first, while m_i32Layout still names the kind on show; HoldMovie
    // wipes it.
    OnFrame(FRAME_CLOSE, 0);
    if (m_pFlashUI) m_pFlashUI->SetHidden(true);
    HoldMovie();
    Close();
    Clear();
}

void CKMenuMessageBox::RenderPointers(CKTimer* a_pFrame) {
    // A notice has nothing to choose, so no pointer is drawn over it.
    if (!HasButtons()) return;
    CKMenuGameManagerInterface* pGame = GetGameManager();
    if (!pGame) return;
    for (int iPlayer = 0; iPlayer < kPlayerCount; ++iPlayer)
        if (CObject2dBase* pSprite = pGame->GetPointerSprite(iPlayer)) pSprite->Draw(a_pFrame);
}
