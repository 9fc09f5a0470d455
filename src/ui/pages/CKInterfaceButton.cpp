/*
 * Runs a menu button whose sizes, colours, pictures and actions come from one record per state.
 * Load fills the records, Open resets the animation and enters the first state, and later requests
 * and disabling all pass through SetDisplayState, which sets new size targets, changes the looks
 * and runs the state's actions. Update moves the sizes towards those targets and goes idle once
 * nothing changes, so code that sets a target must also raise FLAG_ANIMATING. The pictures and
 * lists in the records are freed by FreeStateRecords, while the label, parts and sounds are only
 * referred to.
 */
#include "ui/pages/CKInterfaceButton.h"

#include <limits>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/loc/CKLocText.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/postfx/FxDataColour.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/2d/CTextBox2d.h"
#include "ui/pages/CKMenuBase.h"

K_REGISTER_CLASS(CKInterfaceButton);

namespace {
constexpr const char* kButtonRecord = "interface button";
}  // namespace

CKInterfaceButton::CKInterfaceButton() = default;

CKInterfaceButton::~CKInterfaceButton() { FreeStateRecords(); }

// Visits the label and then the parts, skipping absent ones, so the callers' lambdas need no null
// test. Render has its own loop because it needs the label last.
template <class F>
void CKInterfaceButton::ForEachObject(F a_Do) {
    if (m_pLabel) a_Do(m_pLabel);
    for (CObject2dBase* pPart : m_apParts)
        if (pPart) a_Do(pPart);
}

// ------------------------------------------------------------------ loading

bool CKInterfaceButton::LoadStateRecord(CKStream* a_pStream, int a_iKind, CKButtonStateRecord* a_pRecord,
                                        bool* a_pRefused) {
    // The reads follow the order of the stream, so moving one shifts everything after it. On false
    // the record may be half filled; Load then frees it.
    CKStream& s = *a_pStream;
    a_pRecord->m_LabelColour = ReadFxColour(a_pStream);
    a_pRecord->m_pLabelText = StreamReadRef<CKObject>(a_pStream);
    for (auto& afSize : a_pRecord->m_afPartSize) s.ReadF32s(afSize, 2);
    s.ReadBytes(a_pRecord->m_aui8PartBlend, 3);
    for (CColor& rColour : a_pRecord->m_aPartColours) rColour = ReadFxColour(a_pStream);
    // Pictures are stored last part first, unlike the sizes and colours above, hence the falling
    // index.
    for (int i = kPartCount - 1; i >= 0 && !s.HasReadError(); --i)
        a_pRecord->m_apPictures[i] = widget::ReadPicture(a_pStream);
    if (s.HasReadError()) return false;

    // Game-structure objects are only in the records that can name them.
    const bool bWithStructure = a_iKind == 0 || a_iKind == 1 || a_iKind == 7;
    uint32_t ui32Count = 0;
    if (bWithStructure) {
        if (!widget::ReadListCount(a_pStream, kButtonRecord, "spawn-point", 4, &ui32Count, a_pRefused)) return false;
        // An empty list allocates nothing. For a kind without this list the array stays as
        // FreeStateRecords left it, and RunStateActions finds no entry.
        if (ui32Count && !(a_pRecord->m_SpawnPoints.Allocate(ui32Count) && a_pRecord->m_SpawnPoints.SetCount(ui32Count)))
            return false;
        // Stored last entry first: a count of 3 fills 2, 1, 0. Testing before the decrement ends
        // the unsigned index at 0 without wrapping into the loop.
        for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();)
            a_pRecord->m_SpawnPoints[i] = StreamReadRef<CKObject>(a_pStream);
    }
    if (!widget::ReadListCount(a_pStream, kButtonRecord, "next-menu", 1, &ui32Count, a_pRefused)) return false;
    if (ui32Count && !(a_pRecord->m_NextMenus.Allocate(ui32Count) && a_pRecord->m_NextMenus.SetCount(ui32Count)))
        return false;
    for (uint32_t i = ui32Count; i-- > 0 && !s.HasReadError();) a_pRecord->m_NextMenus[i] = s.ReadU8();
    if (s.HasReadError() || !widget::ReadActionLists(a_pStream, a_iKind, kButtonRecord, a_pRecord, a_pRefused))
        return false;
    a_pRecord->m_pBurst = StreamReadRef<CKObject>(a_pStream);
    return !s.HasReadError();
}

int CKInterfaceButton::Load(CKStream* a_pStream, int a_iKind) {
    // The records are filled in place, so the pictures and lists of an earlier load must go first
    // or they would leak.
    FreeStateRecords();
    // The widget's part is taken only with the button's.
    SBaseRecord base;
    if (!ReadBaseRecord(a_pStream, a_iKind, &base)) return 1;
    CKStream& s = *a_pStream;
    const float fScaleRate = s.ReadF32();
    const uint8_t ui8Shortcut = s.ReadU8();
    bool bIntact = !s.HasReadError(), bRefused = false;
    // States are stored last first. The loop stops at the first failure, because the stream no
    // longer stands at the start of a record.
    for (int i = kStateCount - 1; i >= 0 && bIntact; --i)
        bIntact = LoadStateRecord(a_pStream, a_iKind, &m_aStates[i], &bRefused);
    // These reads also run after a failed state; their values wait in locals and are thrown away
    // by the test below.
    const float fReadyDelay = s.ReadF32();
    CObject2dBase* pLabel = StreamReadRef<CObject2dBase>(a_pStream);
    CObject2dBase* apParts[kPartCount];
    for (CObject2dBase*& rPart : apParts) rPart = StreamReadRef<CObject2dBase>(a_pStream);
    CKObject* pSounds = StreamReadRef<CKObject>(a_pStream);
    if (!bIntact || s.HasReadError()) {
        // A refused list has said why already.
        if (!bRefused) RefuseRecord(a_pStream, kButtonRecord, "short read or a reference of the wrong kind");
        // Only the state records were written directly, so only they are undone. The other members
        // still hold what they had before the call.
        FreeStateRecords();
        return 1;
    }
    // From here nothing can fail, so the widget's part and the button's change together.
    TakeBaseRecord(base);
    m_fScaleRate = fScaleRate;
    m_ui8Shortcut = ui8Shortcut;
    m_fReadyDelay = fReadyDelay;
    m_pLabel = pLabel;
    for (int i = 0; i < kPartCount; ++i) m_apParts[i] = apParts[i];
    m_pSounds = pSounds;
    return 1;
}

// Load, Release and the destructor all call this, so it has to cope with records that are already
// empty and leave them ready to be filled again.
void CKInterfaceButton::FreeStateRecords() {
    for (CKButtonStateRecord& rState : m_aStates) {
        for (KitTexture*& rPicture : rState.m_apPictures) widget::DropPicture(&rPicture);
        widget::FreeActionLists(&rState);
        FreePtrArray(rState.m_SpawnPoints);
        FreeArrayStorage(rState.m_NextMenus);
        // The count goes with the storage; a count left behind would send RunStateActions into
        // freed memory.
        rState.m_NextMenus.m_ui32Count = 0;
        // Text and burst belong to others and are only forgotten here, so that Notify and
        // SetDisplayState skip them.
        rState.m_pLabelText = nullptr;
        rState.m_pBurst = nullptr;
    }
}

void CKInterfaceButton::Release() {
    FreeStateRecords();
    CKInterfaceWidget::Release();
}

int CKInterfaceButton::Notify(int a_iCode) {
    ForEachObject([a_iCode](CObject2dBase* a_pObject) { a_pObject->Notify(a_iCode); });
    if (m_pSounds) m_pSounds->Notify(a_iCode);
    // Goes through all states, not just the current one, since any of them may be entered later.
    for (CKButtonStateRecord& rState : m_aStates) {
        if (rState.m_pLabelText) rState.m_pLabelText->Notify(a_iCode);
        if (rState.m_pBurst) rState.m_pBurst->Notify(a_iCode);
        for (CKObject* pSpawn : rState.m_SpawnPoints)
            if (pSpawn) pSpawn->Notify(a_iCode);
        widget::NotifyActionLists(rState, a_iCode);
    }
    return 1;
}

// ------------------------------------------------------------------ life on the page

void CKInterfaceButton::Open(bool a_bSelected) {
    // Unset first, because SetDisplayState ignores a state equal to the current one: a button
    // closed while selected and opened selected again would otherwise get no sizes, looks or
    // actions.
    m_ui8State = kNoState;
    if (m_pOwner) m_pOwner->InitWidget(this);
    m_ui8ButtonFlags &= uint8_t(~BUTTON_NO_ACTIONS);
    CKInterfaceWidget::Open(a_bSelected);
    m_ui8ButtonFlags &= uint8_t(~BUTTON_FIXED_LABEL);
    Show();
    m_fReadyTimer = m_fReadyDelay;
    // Width and height start at zero, so the button grows into its first state.
    for (int i = 0; i < kPartCount; ++i)
        for (CLinearApproach* pSize : {&m_aPartWidth[i], &m_aPartHeight[i]}) *pSize = {0.0f, m_fScaleRate, 0.0f};
    // Switched off in all states, as a burst from an earlier opening may belong to any of them.
    for (CKButtonStateRecord& rState : m_aStates) widget::SwitchOffNode(rState.m_pBurst);
    // Comes last because the reset above would wipe out the size targets it sets.
    SetDisplayState(a_bSelected ? STATE_SELECTED : STATE_NORMAL);
}

void CKInterfaceButton::Close() {
    CKInterfaceWidget::Close();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Hide(); });
    // Videos are stopped in every state, not only in the one being left.
    for (CKButtonStateRecord& rState : m_aStates) widget::StopVideos(rState);
}

void CKInterfaceButton::Update(CKTimer* a_pFrame) {
    CKInterfaceWidget::Update(a_pFrame);
    // Skips the work for a button at rest. A running ready delay counts as work even without the
    // flag.
    if (!(m_ui8Flags & FLAG_ANIMATING) && !(m_fReadyTimer > 0.0f)) return;
    // Cleared first and raised again by whatever is unfinished: sizes or delay below, alpha inside
    // ApplyAlpha.
    m_ui8Flags &= uint8_t(~FLAG_ANIMATING);
    const float fDt = FrameTime(a_pFrame);
    // Sizes hold still while the ready delay runs.
    bool bMoving = false;
    for (int i = 0; i < kPartCount; ++i) {
        for (CLinearApproach* pSize : {&m_aPartWidth[i], &m_aPartHeight[i]}) {
            if (!(m_fReadyTimer > 0.0f)) pSize->Update(fDt);
            // Also true during the delay when a target differs from its value, although nothing
            // moves yet.
            bMoving |= pSize->m_fValue != pSize->m_fTarget;
        }
        if (m_apParts[i]) widget::SetObjectSize(m_apParts[i], m_aPartWidth[i].m_fValue, m_aPartHeight[i].m_fValue);
    }
    // The label's box is where part 1 is going, so its text is laid out once per state.
    if (CTextBox2d* pLabel = widget::AsText(m_pLabel))
        pLabel->SetBoxSize(m_aPartWidth[1].m_fTarget, m_aPartHeight[1].m_fTarget);
    if (bMoving || m_fReadyTimer > 0.0f) m_ui8Flags |= FLAG_ANIMATING;
    m_Alpha.Update(fDt);
    // ApplyAlpha calls Show for any alpha but zero, which would bring back a button that was
    // hidden.
    if (IsShown()) ApplyAlpha(false);
    // Lowered after its last use, so the frame in which it runs out still holds the sizes. A delay
    // of 0.02 with steps of 0.016 holds for two frames, and the third one moves.
    if (m_fReadyTimer > 0.0f) m_fReadyTimer -= fDt;
}

void CKInterfaceButton::SetPosition(float a_fX, float a_fY) {
    CKInterfaceWidget::SetPosition(a_fX, a_fY);
    ForEachObject([this, a_fX, a_fY](CObject2dBase* a_pObject) { SetObjectOffset(a_pObject, a_fX, a_fY); });
}

void CKInterfaceButton::ApplyAlpha(bool a_bUseNormalState) {
    // While Open runs the state is still unset: the normal state's colours stand in.
    const uint8_t ui8State = a_bUseNormalState || m_ui8State >= kStateCount ? uint8_t(STATE_NORMAL) : m_ui8State;
    // The replacement above keeps the index in range, as kNoState would point past the array.
    const CKButtonStateRecord& rState = m_aStates[ui8State];
    const float fAlpha = m_Alpha.m_fValue;
    widget::SetObjectColour(m_pLabel, rState.m_LabelColour, fAlpha);
    for (int i = 0; i < kPartCount; ++i) widget::SetObjectColour(m_apParts[i], rState.m_aPartColours[i], fAlpha);
    // Keeps Update working until the alpha arrives, even when the sizes are already still.
    if (m_Alpha.m_fValue != m_Alpha.m_fTarget) m_ui8Flags |= FLAG_ANIMATING;
    if (fAlpha != 0.0f)
        Show();
    else
        Hide();
}

void CKInterfaceButton::Show() {
    CKInterfaceWidget::Show();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Show(); });
}

void CKInterfaceButton::Hide() {
    CKInterfaceWidget::Hide();
    ForEachObject([](CObject2dBase* a_pObject) { a_pObject->Hide(); });
}

// Sends all sizes back to zero. The restarted delay holds them first, so the button shrinks only
// after m_fReadyDelay has passed.
void CKInterfaceButton::OnNextMenu() {
    m_ui8Flags |= FLAG_ANIMATING;
    m_fReadyTimer = m_fReadyDelay;
    for (int i = 0; i < kPartCount; ++i) m_aPartWidth[i].m_fTarget = m_aPartHeight[i].m_fTarget = 0.0f;
}

// Draws back to front: part 2, part 1, part 0, then the label on top.
void CKInterfaceButton::Render(CKTimer* a_pFrame) {
    for (int i = kPartCount - 1; i >= 0; --i)
        if (m_apParts[i]) m_apParts[i]->Draw(a_pFrame);
    if (m_pLabel) m_pLabel->Draw(a_pFrame);
}

// ------------------------------------------------------------------ states

void CKInterfaceButton::SetState(uint8_t a_ui8Request) {
    // The arrow requests mean nothing to a button.
    const uint8_t ui8State = RequestedState(a_ui8Request, STATE_PRESSED);
    if (ui8State != kNoState) SetDisplayState(ui8State);
}

void CKInterfaceButton::SetDisabled(bool a_bDisabled) {
    // Without a change nothing is redone, so repeated calls do not restart the state or its
    // actions.
    if (IsDisabled() == a_bDisabled) return;
    CKInterfaceWidget::SetDisabled(a_bDisabled);
    const uint8_t ui8State = StateWithDisabled(m_ui8State, a_bDisabled, kStateCount);
    if (ui8State != kNoState) SetDisplayState(ui8State);
}

// The one place where the shown state changes. A repeated or out-of-range state is dropped, so
// looks, sound and actions follow only a real change.
void CKInterfaceButton::SetDisplayState(uint8_t a_ui8State) {
    if (a_ui8State == m_ui8State || a_ui8State >= kStateCount) return;
    const uint8_t ui8Previous = m_ui8State;
    // Set before the actions run, so code they reach finds the new state; the old one is kept
    // above for the hold button.
    m_ui8State = a_ui8State;
    m_ui8Flags |= FLAG_ANIMATING;
    const CKButtonStateRecord& rState = m_aStates[a_ui8State];

    // Every size arrives together with part 1's width.
    CLinearApproach* apSizes[2 * kPartCount] = {&m_aPartWidth[1], &m_aPartHeight[1], &m_aPartWidth[0],
                                                &m_aPartHeight[0], &m_aPartWidth[2], &m_aPartHeight[2]};
    // The order must match apSizes entry by entry: width then height, with part 1 in front because
    // the others take their timing from it.
    const float afTargets[2 * kPartCount] = {rState.m_afPartSize[1][0], rState.m_afPartSize[1][1],
                                             rState.m_afPartSize[0][0], rState.m_afPartSize[0][1],
                                             rState.m_afPartSize[2][0], rState.m_afPartSize[2][1]};
    widget::RetargetTogether(apSizes, afTargets, 2 * kPartCount, m_fScaleRate);

    if (CTextBox2d* pLabel = widget::AsText(m_pLabel)) {
        CKLocText* pText = dynamic_cast<CKLocText*>(rState.m_pLabelText);
        // A state without a text leaves the label with the one it had; a fixed label keeps its
        // text through all states.
        if (!(m_ui8ButtonFlags & BUTTON_FIXED_LABEL) && pText) pLabel->SetLocText(pText);
    }
    // Full alpha only for the moment: FLAG_ANIMATING is up, so the next Update applies the real
    // alpha if the button is shown.
    widget::SetObjectColour(m_pLabel, rState.m_LabelColour, 1.0f);
    for (int i = kPartCount - 1; i >= 0; --i)
        widget::SetPictureLooks(m_apParts[i], rState.m_apPictures[i], rState.m_apPictures[i] != nullptr,
                                rState.m_aPartColours[i], rState.m_aui8PartBlend[i]);

    // A state entered while the page opens plays nothing.
    if (IsLive() && a_ui8State >= STATE_SELECTED) widget::PlayListSound(m_pSounds, a_ui8State - STATE_SELECTED);
    widget::BurstNode(rState.m_pBurst);

    // A hold button completes its press when it leaves the pressed state.
    if (!IsHold()) {
        RunStateActions(a_ui8State);
    } else if (a_ui8State != STATE_PRESSED) {
        // Pressing a hold button runs no actions yet. On release to selected, the pressed actions
        // run first and then the selected ones.
        if (ui8Previous == STATE_PRESSED) RunStateActions(STATE_PRESSED);
        RunStateActions(a_ui8State);
    }
}

void CKInterfaceButton::RunStateActions(uint8_t a_ui8State) {
    if ((m_ui8ButtonFlags & BUTTON_NO_ACTIONS) || a_ui8State >= kStateCount) return;
    const CKButtonStateRecord& rState = m_aStates[a_ui8State];
    // Only a button that has lived a frame moves the game: a state entered while the
    // page opens changes no page.
    if (IsLive() && m_pOwner) {
        CKMenuGameManagerInterface* pGame = m_pOwner->GetGameManager();
        if (pGame)
            for (uint32_t i = rState.m_SpawnPoints.Count(); i-- > 0;) pGame->EnterSpawnPoint(rState.m_SpawnPoints[i]);
        // Runs from the last entry to the first, so the final SetNextMenu call carries entry 0.
        // Without a game manager the stored number is passed on unmapped.
        for (uint32_t i = rState.m_NextMenus.Count(); i-- > 0;) {
            const uint8_t ui8Menu = rState.m_NextMenus[i];
            m_pOwner->SetNextMenu(pGame ? pGame->MapMenuId(ui8Menu) : ui8Menu);
        }
    }
    // Outside the test above: these lists also run while the page opens and for a button without
    // an owner.
    widget::RunActionLists(rState);
}

bool CKInterfaceButton::GetButtonRect(float a_afMin[2], float a_afMax[2]) {
    if (m_ui8State >= kStateCount) {
        // An inside-out rectangle, minimum above maximum, which contains no point even if the
        // caller ignores the false.
        constexpr float kHuge = std::numeric_limits<float>::max();
        a_afMin[0] = a_afMin[1] = kHuge;
        a_afMax[0] = a_afMax[1] = -kHuge;
        return false;
    }
    // The centre comes from part 1, else part 0, else the label; with none of them it is the
    // origin.
    CObject2dBase* pCentre = m_apParts[1] ? m_apParts[1] : m_apParts[0] ? m_apParts[0] : m_pLabel;
    const float afCentre[2] = {pCentre ? pCentre->m_afPosition[0] : 0.0f, pCentre ? pCentre->m_afPosition[1] : 0.0f};
    // The state's full size, not the animated one, so the rectangle does not grow with the button.
    // A centre at 100 and a width of 40 give 80 to 120.
    const float(&afSize)[2] = m_aStates[m_ui8State].m_afPartSize[1];
    for (int i = 0; i < 2; ++i) {
        a_afMin[i] = afCentre[i] - 0.5f * afSize[i];
        a_afMax[i] = afCentre[i] + 0.5f * afSize[i];
    }
    return true;
}
