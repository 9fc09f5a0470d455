/*
 * Runs a timed input gesture as a state machine: start delay, window, hold, an optional wait for
 * release and an optional success hold. Update advances one timer, which EnterState zeroes, and
 * asks the derived class through IsInputSatisfied and IsWrongInput whether the gesture goes on.
 * Succeed and Fail publish each result twice, on the output anchors and in the kSucceeded and
 * kFailed bits. Loading is split in two: ReadActionRecord fills a temporary record and
 * ApplyActionRecord commits it, so a derived Load can read its own fields in between.
 */
#include "devices/input/blocks/actions/CKInputBlockAction.h"

#include <cstdint>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "devices/input/blocks/CKInputBlockSequential.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKOutputAnchor.h"
#include "devices/input/blocks/InputBlockLoad.h"

CKInputBlockAction::CKInputBlockAction()
    : m_i32State(STATE_IDLE),
      m_i32PromptCode(-1),
      m_i32StepIndex(-1),
      m_fTimer(0.0f),
      m_fStartDelay(0.0f),
      m_fWindow(0.0f),
      m_fHoldTime(0.0f),
      m_fSuccessHold(0.0f),
      m_i32Progress(0),
      m_pSuccessAnchor(nullptr),
      m_pFailureAnchor(nullptr),
      m_ui8Flags(0) {}

void CKInputBlockAction::Release() {
    m_ForbiddenActions.clear();
    // clear() alone keeps the capacity, so the memory is only given up by this request.
    m_ForbiddenActions.shrink_to_fit();
}

namespace {
void SetActionAnchor(CKOutputAnchor* a_pAnchor, uint8_t a_ui8Value) {
    if (a_pAnchor) a_pAnchor->SetValue(a_ui8Value);
}
}  // namespace

void CKInputBlockAction::Start() {
    Enable();
    if (m_i32StepIndex != -1) CKInputBlockSequential::RecordActionBlock(this);
    EnterState(STATE_DELAY);
    SetActionAnchor(m_pSuccessAnchor, 0);
    SetActionAnchor(m_pFailureAnchor, 0);
}

void CKInputBlockAction::Stop() {
    Disable();
    EnterState(STATE_IDLE);
    SetActionAnchor(m_pSuccessAnchor, 0);
    SetActionAnchor(m_pFailureAnchor, 0);
    // Start leaves these bits for the next Update to clear; a stopped block drops them here
    // without waiting for one.
    SetFlag(kSucceeded | kFailed, false);
}

void CKInputBlockAction::Succeed() {
    // With a success hold the block stays enabled so that Update can time it; without one it is
    // disabled at once and m_i32State keeps its last value.
    if (m_fSuccessHold != 0.0f)
        EnterState(STATE_SUCCESS_HOLD);
    else
        Disable();
    SetActionAnchor(m_pSuccessAnchor, 1);
    SetFlag(kSucceeded, true);
    SetActionAnchor(m_pFailureAnchor, 0);
    SetFlag(kFailed, false);
}

void CKInputBlockAction::Fail() {
    Disable();
    SetActionAnchor(m_pSuccessAnchor, 0);
    SetFlag(kSucceeded, false);
    SetActionAnchor(m_pFailureAnchor, 1);
    SetFlag(kFailed, true);
}

void CKInputBlockAction::EndSuccessHold() { Fail(); }

void CKInputBlockAction::StoreProgress() {
    // A hold time of 0 (or bad data) counts as fully held rather than dividing by it.
    const double dPercent = m_fHoldTime > 0.0f ? double(m_fTimer) / double(m_fHoldTime) * 100.0 : 100.0;
    // The clamp keeps the cast defined for huge ratios, and a NaN ends as INT32_MIN. A timer of
    // 0.25 over a hold time of 0.5 stores 50; 0.625 stores 125, as overshoot is not cut to 100.
    m_i32Progress = dPercent >= 2147483647.0 ? INT32_MAX : dPercent > -2147483648.0 ? static_cast<int32_t>(dPercent) : INT32_MIN;
}

void CKInputBlockAction::Update(float a_fTimeStep) {
    m_fTimer += a_fTimeStep;
    // Results are cleared before the state runs, so a success hold keeps its anchor at 1 while
    // kSucceeded is already gone after the next update.
    SetFlag(kSucceeded | kFailed, false);
    switch (m_i32State) {
        case STATE_DELAY:
            // The frame that ends the delay counts in the window too.
            if (m_fTimer > m_fStartDelay) {
                // EnterState zeroes the timer and the nested call adds the whole step again. With
                // a delay of 0.5 and steps of 0.25, the third update (0.75) opens the window with
                // its timer at 0.25.
                EnterState(STATE_WINDOW);
                Update(a_fTimeStep);
            }
            break;
        case STATE_WINDOW:
            // The timeout comes first, so a window shorter than one step fails before the input is
            // looked at. A satisfied input is tested before a wrong one and wins when both hold.
            if (m_fTimer > m_fWindow) {
                Fail();
            } else if (IsInputSatisfied()) {
                EnterState(STATE_HOLD);
                // Must run between entering the state and the nested Update, which already does
                // the first hold step; the stick block resets its turn counter here.
                OnHoldBegins();
                Update(a_fTimeStep);
            } else if (IsWrongInput()) {
                Fail();
            }
            break;
        case STATE_HOLD:
            UpdateHold();
            break;
        case STATE_RELEASE:
            // Success waits for the input to be let go, with no time limit and no check for wrong
            // input.
            if (!IsInputSatisfied()) Succeed();
            break;
        case STATE_SUCCESS_HOLD:
            if (m_fTimer >= m_fSuccessHold) EndSuccessHold();
            break;
        default:
            break;
    }
}

void CKInputBlockAction::UpdateHold() {
    // Elapsed time is tested first, so a hold that completes on this update succeeds or moves to
    // release even if the input has just ended or a wrong one is pressed.
    if (m_fTimer >= m_fHoldTime) {
        StoreProgress();
        if (m_ui8Flags & kSucceedOnHold)
            Succeed();
        else
            m_i32State = STATE_RELEASE;
    } else if (!IsInputSatisfied()) {
        StoreProgress();
        Fail();
    } else if (IsWrongInput()) {
        // Unlike an early release, a wrong input leaves m_i32Progress at its earlier value.
        Fail();
    }
}

void CKInputBlockAction::CollectAnchors(CKInputAnchorList& a_Anchors) {
    CKInputBlock::CollectAnchors(a_Anchors);
    // Unset anchors are pushed as null, so users of the list must expect null entries.
    a_Anchors.push_back(m_pSuccessAnchor);
    a_Anchors.push_back(m_pFailureAnchor);
}

void CKInputBlockAction::UnlinkAnchors() {
    CKInputBlock::UnlinkAnchors();
    if (m_pSuccessAnchor) m_pSuccessAnchor->UnlinkAll();
    if (m_pFailureAnchor) m_pFailureAnchor->UnlinkAll();
}

void CKInputBlockAction::SetPromptCode(int32_t a_i32Code, bool a_bNotify) {
    m_i32PromptCode = a_i32Code;
    if (a_bNotify && m_pParent) m_pParent->RecomputePromptCode();
}

void CKInputBlockAction::SetStepIndex(int32_t a_i32Index, bool a_bNotify) {
    m_i32StepIndex = a_i32Index;
    if (a_bNotify && m_pParent) m_pParent->RecomputeStepIndex();
}

uint16_t CKInputBlockAction::GetPromptGlyph() {
    if (m_i32PromptCode == -1) return kUnknownGlyph;
    // Code 3072 gives (24 + 0) * 2 = 48 and code 3080 gives 64, so glyphs are even numbers
    // starting after the 24 pad controls.
    return static_cast<uint16_t>((kPadControlCount + m_i32PromptCode - kPromptCodeBase) * 2);
}

bool CKInputBlockAction::IsWrongInput() {
    CKInputGraphSource* pSource = GetSource();
    // Entries of -1 are empty slots; an empty list forbids nothing.
    for (int32_t i32Action : m_ForbiddenActions)
        if (i32Action != -1 && pSource->IsActionPressed(i32Action, m_ui8Player)) return true;
    return false;
}

bool CKInputBlockAction::IsForeignActionPressed(int32_t a_i32First, int32_t a_i32Second) {
    CKInputGraphSource* pSource = GetSource();
    const int32_t i32Count = pSource->GetActionsPerPlayer();
    for (int32_t i = 0; i < i32Count; ++i)
        if (i != a_i32First && i != a_i32Second && pSource->IsActionPressed(i, m_ui8Player)) return true;
    return false;
}

bool CKInputBlockAction::IsActionInRange(int32_t a_i32Action, uint8_t a_ui8Min, uint8_t a_ui8Max) {
    CKInputGraphSource* pSource = GetSource();
    const uint32_t ui32Action = static_cast<uint32_t>(a_i32Action);
    const uint8_t ui8State = pSource->IsActionDown(ui32Action, m_ui8Player);
    // Both bounds are inclusive, and a minimum above the maximum matches no state byte, which
    // leaves only the analogue test.
    if (a_ui8Min <= ui8State && ui8State <= a_ui8Max) return true;
    return (m_ui8Flags & kAnalog) && pSource->GetActionValue(ui32Action, m_ui8Player) > 0.0f;
}

bool CKInputBlockAction::ReadActionRecord(CKStream* a_pStream, const char* a_szRecord, ActionRecord& a_Record) {
    if (!ReadBlockRecord(a_pStream, a_szRecord, a_Record.m_Block)) return false;
    const uint32_t ui32Before = RecordRefusalCount();
    a_Record.m_i32PromptCode = a_pStream->ReadI32();
    a_Record.m_i32StepIndex = a_pStream->ReadI32();
    a_Record.m_ui8Flags = a_pStream->ReadU8();
    // Checked before the count is read, so that a short read is refused here and not taken for a
    // count.
    if (!InputRecordIntact(a_pStream, a_szRecord, ui32Before)) return false;
    uint32_t ui32Count = 0;
    if (!ReadInputCount(a_pStream, ui32Count, kMaxInputForbiddenActions, 4, a_szRecord, "forbidden action"))
        return false;
    a_Record.m_Forbidden.resize(ui32Count);
    for (int32_t& i32Action : a_Record.m_Forbidden) i32Action = a_pStream->ReadI32();
    for (float& f : a_Record.m_afTimes) f = a_pStream->ReadF32();
    if (!InputRecordIntact(a_pStream, a_szRecord, ui32Before)) return false;
    a_Record.m_pSuccess =
        StreamReadRecordRef<CKOutputAnchor>(a_pStream, a_szRecord, "success anchor", kInputBlockLoadFailed);
    if (!a_pStream->HasReadError())
        a_Record.m_pFailure =
            StreamReadRecordRef<CKOutputAnchor>(a_pStream, a_szRecord, "failure anchor", kInputBlockLoadFailed);
    return InputRecordIntact(a_pStream, a_szRecord, ui32Before);
}

void CKInputBlockAction::ApplyActionRecord(ActionRecord& a_Record) {
    ApplyBlockRecord(a_Record.m_Block);
    m_i32PromptCode = a_Record.m_i32PromptCode;
    m_i32StepIndex = a_Record.m_i32StepIndex;
    // Result bits in the file are dropped, so a freshly loaded block reports neither outcome:
    // stored flags 0x31 become 0x11.
    m_ui8Flags = a_Record.m_ui8Flags & ~(kSucceeded | kFailed);
    // The swap hands the old list to the record, which frees it when the caller's record goes out
    // of scope.
    m_ForbiddenActions.swap(a_Record.m_Forbidden);
    m_fStartDelay = a_Record.m_afTimes[0];
    m_fWindow = a_Record.m_afTimes[1];
    m_fHoldTime = a_Record.m_afTimes[2];
    m_fSuccessHold = a_Record.m_afTimes[3];
    m_pSuccessAnchor = a_Record.m_pSuccess;
    m_pFailureAnchor = a_Record.m_pFailure;
    m_i32State = STATE_IDLE;
    m_fTimer = 0.0f;
    m_i32Progress = 0;
}
