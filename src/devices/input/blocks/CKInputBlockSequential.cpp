/*
 * Runs a group of child nodes as one timed sequence with progress, success and failure. Start
 * enters a delay, Update then moves to the running state and updates the enabled children, and
 * results come back through the child-success and child-failure anchors into OnAnchorChanged. Two
 * child lists exist: m_Children holds all loaded children and serves settings and searches, while
 * m_pEnabledChildren is a chain through m_pNext of those now enabled. Running blocks record
 * themselves in their ancestors, so a sequence can answer for the current step, prompt and
 * position without searching. A root sequence passes questions about its result to its active
 * child sequence.
 */
#include "devices/input/blocks/CKInputBlockSequential.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "devices/input/blocks/CKInputAnchor.h"
#include "devices/input/blocks/actions/CKInputBlockAction.h"
#include "devices/input/blocks/positions/CKInputBlockPosition.h"
#include "devices/input/blocks/CKInputGraphSource.h"
#include "devices/input/blocks/CKOutputAnchor.h"
#include "devices/input/blocks/InputBlockLoad.h"

K_REGISTER_CLASS(CKInputBlockSequential);

namespace {
constexpr const char* kSequenceRecord = "CKInputBlockSequential";

// The depth is shared by all sequences on a thread, so it measures the whole chain of nested walks
// and not one object's part of it.
thread_local int t_iNesting = 0;
class NestingGuard {
public:
    // A guard past the limit does not count itself, so its destructor must not count down either;
    // m_bEntered remembers which case applies.
    NestingGuard() : m_bEntered(t_iNesting < CKInputNode::kMaxDepth) {
        if (m_bEntered) ++t_iNesting;
    }
    ~NestingGuard() {
        if (m_bEntered) --t_iNesting;
    }
    bool Entered() const { return m_bEntered; }

private:
    bool m_bEntered;
};

bool IsSequence(CKInputNode* a_pNode) { return a_pNode && a_pNode->IsKindOf(CKInputBlockSequential::kClassId); }

void SetSequenceAnchor(CKOutputAnchor* a_pAnchor, uint8_t a_ui8Value) {
    if (a_pAnchor) a_pAnchor->SetValue(a_ui8Value);
}
void SetSequenceAnchor(CKInputAnchor* a_pAnchor, uint8_t a_ui8Value) {
    if (a_pAnchor) a_pAnchor->SetValue(a_ui8Value);
}
}  // namespace

// Visits all loaded children that are blocks, enabled or not, and skips null entries and other
// nodes. Past the nesting limit it does nothing, which also ends the recursion if sequences
// contain each other.
template <class F>
void CKInputBlockSequential::ForEachChildBlock(F a_Do) {
    NestingGuard guard;
    if (!guard.Entered()) return;
    for (CKInputNode* pChild : m_Children)
        if (pChild && pChild->IsKindOf(CKInputBlock::kClassId)) a_Do(static_cast<CKInputBlock*>(pChild));
}

CKInputBlockSequential::CKInputBlockSequential()
    : m_i32State(STATE_IDLE),
      m_i32PromptCode(-1),
      m_i32StepIndex(-1),
      m_i32StepCount(0),
      m_fTimer(0.0f),
      m_pEnabledChildren(nullptr),
      m_pCurrentPositionBlock(nullptr),
      m_pCurrentActionBlock(nullptr),
      m_pCurrentStepSequence(nullptr),
      m_pActiveChildSequence(nullptr),
      m_fRateFactor(1.0f),
      m_fStartDelay(0.0f),
      m_fSuccessHold(0.0f),
      m_fProgress(0.0f),
      m_fSavedProgress(0.0f),
      m_fDuration(0.0f),
      m_pStartedAnchor(nullptr),
      m_pStoppedAnchor(nullptr),
      m_pChildSuccessAnchor(nullptr),
      m_pChildFailureAnchor(nullptr),
      m_pSuccessAnchor(nullptr),
      m_pFailureAnchor(nullptr),
      m_ui8Flags(0) {}

// The lists give up their storage, as clear alone would keep it. The child nodes themselves are
// not deleted.
void CKInputBlockSequential::Release() {
    m_ForbiddenActions.clear();
    m_ForbiddenActions.shrink_to_fit();
    m_Children.clear();
    m_Children.shrink_to_fit();
    m_pEnabledChildren = nullptr;
}

// Everything is read into locals first and applied only after the last check, so a refused record
// leaves the sequence unchanged. The order of the reads is the record's layout.
int CKInputBlockSequential::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    BlockRecord block;
    if (!ReadBlockRecord(a_pStream, kSequenceRecord, block)) return kInputBlockLoadFailed;
    const uint32_t ui32Before = RecordRefusalCount();
    const int32_t i32PromptCode = a_pStream->ReadI32();
    const int32_t i32StepIndex = a_pStream->ReadI32();
    const int32_t i32StepCount = a_pStream->ReadI32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    if (!InputRecordIntact(a_pStream, kSequenceRecord, ui32Before)) return kInputBlockLoadFailed;
    uint32_t ui32Count = 0;
    if (!ReadInputCount(a_pStream, ui32Count, kMaxInputForbiddenActions, 4, kSequenceRecord, "forbidden action"))
        return kInputBlockLoadFailed;
    std::vector<int32_t> forbidden(ui32Count);
    for (int32_t& i32Action : forbidden) i32Action = a_pStream->ReadI32();
    if (!ReadInputCount(a_pStream, ui32Count, kMaxInputChildren, 4, kSequenceRecord, "child"))
        return kInputBlockLoadFailed;
    std::vector<CKInputNode*> children;
    children.reserve(ui32Count);
    for (uint32_t i = 0; i < ui32Count && !a_pStream->HasReadError(); ++i) {
        CKInputNode* pChild =
            StreamReadRecordRef<CKInputNode>(a_pStream, kSequenceRecord, "child", kInputBlockLoadFailed);
        // A sequence that is its own child would make every walk over the children enter itself
        // again.
        if (pChild == this) return RefuseInputRecord(a_pStream, kSequenceRecord, "child %u is the sequence itself", i);
        if (pChild) children.push_back(pChild);
    }
    if (!InputRecordIntact(a_pStream, kSequenceRecord, ui32Before)) return kInputBlockLoadFailed;
    float afTimes[3];
    for (float& f : afTimes) f = a_pStream->ReadF32();
    CKOutputAnchor *pStarted = nullptr, *pStopped = nullptr, *pSuccess = nullptr, *pFailure = nullptr;
    CKInputAnchor *pChildSuccess = nullptr, *pChildFailure = nullptr;
    // A refusal or a short read marks the stream, which reads every later reference as none.
    StreamReadRecordRef(a_pStream, kSequenceRecord, "started anchor", &pStarted, kInputBlockLoadFailed);
    StreamReadRecordRef(a_pStream, kSequenceRecord, "stopped anchor", &pStopped, kInputBlockLoadFailed);
    StreamReadRecordRef(a_pStream, kSequenceRecord, "child-success anchor", &pChildSuccess, kInputBlockLoadFailed);
    StreamReadRecordRef(a_pStream, kSequenceRecord, "child-failure anchor", &pChildFailure, kInputBlockLoadFailed);
    StreamReadRecordRef(a_pStream, kSequenceRecord, "success anchor", &pSuccess, kInputBlockLoadFailed);
    StreamReadRecordRef(a_pStream, kSequenceRecord, "failure anchor", &pFailure, kInputBlockLoadFailed);
    if (!InputRecordIntact(a_pStream, kSequenceRecord, ui32Before)) return kInputBlockLoadFailed;

    ApplyBlockRecord(block);
    m_i32PromptCode = i32PromptCode;
    m_i32StepIndex = i32StepIndex;
    m_i32StepCount = i32StepCount;
    // The result flags belong to a run, so a loaded sequence starts with neither success nor
    // failure whatever the record holds.
    m_ui8Flags = ui8Flags & ~(kSucceeded | kFailed);
    m_ForbiddenActions.swap(forbidden);
    m_Children.swap(children);
    m_fRateFactor = afTimes[0];
    m_fStartDelay = afTimes[1];
    m_fSuccessHold = afTimes[2];
    m_pStartedAnchor = pStarted;
    m_pStoppedAnchor = pStopped;
    m_pChildSuccessAnchor = pChildSuccess;
    m_pChildFailureAnchor = pChildFailure;
    m_pSuccessAnchor = pSuccess;
    m_pFailureAnchor = pFailure;
    m_i32State = STATE_IDLE;
    m_fTimer = 0.0f;
    m_pEnabledChildren = nullptr;
    ForgetRun();
    return 1;
}

// Clears pointers and progress only. The blocks pointed to belong elsewhere, and state and timer
// are set by the callers.
void CKInputBlockSequential::ForgetRun() {
    m_pCurrentPositionBlock = nullptr;
    m_pCurrentActionBlock = nullptr;
    m_pCurrentStepSequence = nullptr;
    m_pActiveChildSequence = nullptr;
    m_fProgress = m_fSavedProgress = m_fDuration = 0.0f;
}

// Anchors are brought back to 0 so that the next 1 on them registers as a change.
void CKInputBlockSequential::ClearOwnAnchors() {
    SetSequenceAnchor(m_pStartedAnchor, 0);
    SetSequenceAnchor(m_pStoppedAnchor, 0);
    SetSequenceAnchor(m_pChildSuccessAnchor, 0);
    SetSequenceAnchor(m_pChildFailureAnchor, 0);
    SetSequenceAnchor(m_pSuccessAnchor, 0);
    SetSequenceAnchor(m_pFailureAnchor, 0);
}

void CKInputBlockSequential::Start() {
    Enable();
    // Only a nested sequence with both a step index and a prompt code presents itself as the
    // current step.
    if (m_i32StepIndex != -1 && m_i32PromptCode != -1 && m_pParent) {
        m_pCurrentStepSequence = this;
        CKInputBlockSequential* pAncestor = m_pParent;
        for (int i = 0; pAncestor && i < kMaxDepth; ++i, pAncestor = pAncestor->m_pParent) {
            // An ancestor that is a step itself keeps its own entry, and so do those above it. The
            // root has no parent and therefore does not stop the climb, even with a step index.
            if (pAncestor->m_i32StepIndex != -1 && pAncestor->m_pParent) break;
            pAncestor->m_pCurrentStepSequence = this;
        }
    }
    // Only a direct child of the root becomes the active child, the one the root's result and
    // progress queries are passed to.
    if (m_pParent && !m_pParent->m_pParent) m_pParent->m_pActiveChildSequence = this;
    // Fail goes back to this value, so a failed attempt keeps none of the progress it made.
    m_fSavedProgress = m_fProgress;
    m_i32State = STATE_DELAY;
    m_fTimer = 0.0f;
    // ComputeStepCount only ever raises the number, so it has to begin at 0.
    m_i32StepCount = 0;
    ComputeStepCount(&m_i32StepCount, 1);
    ClearOwnAnchors();
    // The pulse comes after the clearing, which would otherwise wipe it out.
    if (m_pStartedAnchor) m_pStartedAnchor->Pulse();
}

void CKInputBlockSequential::Stop() {
    Disable();
    m_i32State = STATE_IDLE;
    m_fTimer = 0.0f;
    {
        NestingGuard guard;
        if (guard.Entered()) {
            for (CKInputNode* pChild = m_pEnabledChildren; pChild;) {
                // The successor is read before the call because RemoveChild clears m_pNext on a
                // node that leaves the chain.
                CKInputNode* pNext = pChild->m_pNext;
                pChild->Stop();
                pChild = pNext;
            }
        }
    }
    // Progress drops to 0 here, unlike in Fail, which restores the value saved by Start.
    ForgetRun();
    ClearOwnAnchors();
    SetFlag(kSucceeded | kFailed, false);
    if (m_pStoppedAnchor) m_pStoppedAnchor->Pulse();
}

void CKInputBlockSequential::Fail() {
    m_fProgress = m_fSavedProgress;
    Disable();
    // Success is withdrawn before failure is raised, so the two anchors are not both at 1 when
    // listeners hear of the failure.
    SetSequenceAnchor(m_pSuccessAnchor, 0);
    SetFlag(kSucceeded, false);
    SetSequenceAnchor(m_pFailureAnchor, 1);
    SetFlag(kFailed, true);
}

void CKInputBlockSequential::Update(float a_fTimeStep) {
    m_fTimer += a_fTimeStep;
    // Results from before this update are dropped first; a flag seen afterwards was set during it.
    SetFlag(kSucceeded | kFailed, false);
    switch (m_i32State) {
        case STATE_DELAY:
            // The comparison is strict: with a delay of 0.5 and steps of 0.2 the timer reads 0.2,
            // 0.4, 0.6, and the third update starts the run.
            if (m_fTimer > m_fStartDelay) {
                m_i32State = STATE_RUNNING;
                m_fTimer = 0.0f;
                // The nested call runs the children in the same frame. It adds the time step
                // again, so the running timer begins at one step and not at 0.
                Update(a_fTimeStep);
            }
            break;
        case STATE_RUNNING: {
            // Forbidden input is tested before the children run, so it fails the sequence even in
            // a frame where a child would have succeeded.
            if (IsForbiddenInputDown()) {
                Fail();
                break;
            }
            const int32_t i32Before = GetCurrentStepIndex();
            {
                NestingGuard guard;
                if (guard.Entered()) {
                    for (CKInputNode* pChild = m_pEnabledChildren; pChild;) {
                        CKInputNode* pNext = pChild->m_pNext;
                        // A child updated earlier in this pass may have disabled this one after
                        // its pointer was saved.
                        if (pChild->m_ui8Enabled) pChild->Update(a_fTimeStep);
                        pChild = pNext;
                    }
                }
            }
            // A move from step 1 to step 2 of 4 adds 0.25. A jump over several steps within one
            // update still adds a single share, and a step back adds nothing.
            if (m_i32StepCount > 0 && GetCurrentStepIndex() > i32Before) m_fProgress += 1.0f / float(m_i32StepCount);
            break;
        }
        case STATE_SUCCESS_HOLD:
            if (m_fTimer >= m_fSuccessHold) Fail();
            break;
        default:
            break;
    }
}

void CKInputBlockSequential::CollectAnchors(CKInputAnchorList& a_Anchors) {
    CKInputBlock::CollectAnchors(a_Anchors);
    // Null anchors are added as well, so the list has a fixed order but may contain empty entries.
    a_Anchors.insert(a_Anchors.end(), {m_pStartedAnchor, m_pStoppedAnchor, m_pChildSuccessAnchor, m_pChildFailureAnchor,
                                       m_pSuccessAnchor, m_pFailureAnchor});
}

void CKInputBlockSequential::UnlinkAnchors() {
    CKInputBlock::UnlinkAnchors();
    // The casts give input and output anchors one common type, which the braced list needs for its
    // element type to be deduced.
    for (CKInputAnchorBase* pAnchor : {static_cast<CKInputAnchorBase*>(m_pStartedAnchor),
                                       static_cast<CKInputAnchorBase*>(m_pStoppedAnchor),
                                       static_cast<CKInputAnchorBase*>(m_pChildSuccessAnchor),
                                       static_cast<CKInputAnchorBase*>(m_pChildFailureAnchor),
                                       static_cast<CKInputAnchorBase*>(m_pSuccessAnchor),
                                       static_cast<CKInputAnchorBase*>(m_pFailureAnchor)})
        if (pAnchor) pAnchor->UnlinkAll();
}

void CKInputBlockSequential::OnAnchorChanged(uint8_t a_ui8Value) {
    if (a_ui8Value != 1) return;
    // The base handles start and stop first. Both end up clearing the child anchors, so a result
    // that arrived together with a stop is not acted on below.
    CKInputBlock::OnAnchorChanged(a_ui8Value);
    if (m_pChildFailureAnchor && m_pChildFailureAnchor->GetValue() == 1) {
        // Failure wins when both results are present; the success is cleared so that it cannot be
        // taken up later.
        SetSequenceAnchor(m_pChildSuccessAnchor, 0);
        m_pChildFailureAnchor->SetValue(0);
        Fail();
    } else if (m_pChildSuccessAnchor && m_pChildSuccessAnchor->GetValue() == 1) {
        m_pChildSuccessAnchor->SetValue(0);
        // With 4 steps a success adds 0.25; without any indexed step it counts as the whole, 1.0.
        m_fProgress += m_i32StepCount > 0 ? 1.0f / float(m_i32StepCount) : 1.0f;
        // Taken before the timer is reused for the hold. The timer restarted when the run began,
        // so the start delay is not part of the duration.
        m_fDuration = m_fTimer;
        if (m_fSuccessHold != 0.0f) {
            m_i32State = STATE_SUCCESS_HOLD;
            m_fTimer = 0.0f;
        } else {
            Disable();
        }
        SetSequenceAnchor(m_pSuccessAnchor, 1);
        SetFlag(kSucceeded, true);
        SetSequenceAnchor(m_pFailureAnchor, 0);
        SetFlag(kFailed, false);
    }
}

void CKInputBlockSequential::SetPlayerOne(bool a_bPlayerOne) {
    CKInputBlock::SetPlayerOne(a_bPlayerOne);
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetPlayerOne(a_bPlayerOne); });
}

// Children are told not to notify, since each would otherwise make this sequence recompute its
// code while only some of them have the new one. Only the outermost call informs the parent.
void CKInputBlockSequential::SetPromptCode(int32_t a_i32Code, bool a_bNotify) {
    m_i32PromptCode = a_i32Code;
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetPromptCode(a_i32Code, false); });
    if (a_bNotify && m_pParent) m_pParent->RecomputePromptCode();
}

void CKInputBlockSequential::SetPromptBlinking(bool a_b) {
    SetFlag(kBlinking, a_b);
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetPromptBlinking(a_b); });
}

void CKInputBlockSequential::SetPromptEnlarged(bool a_b) {
    SetFlag(kEnlarged, a_b);
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetPromptEnlarged(a_b); });
}

uint16_t CKInputBlockSequential::GetPromptGlyph() {
    // Beyond this point glyphs follow those of the pad controls, two per code: the code 3 above
    // the base gives (kPadControlCount + 3) * 2.
    if (m_i32PromptCode == -1) return kUnknownGlyph;
    return static_cast<uint16_t>(
        (CKInputBlockAction::kPadControlCount + m_i32PromptCode - CKInputBlockAction::kPromptCodeBase) * 2);
}

// Unlike the prompt code, the index is not handed to the children, as they carry step indices of
// their own.
void CKInputBlockSequential::SetStepIndex(int32_t a_i32Index, bool a_bNotify) {
    m_i32StepIndex = a_i32Index;
    if (a_bNotify && m_pParent) m_pParent->RecomputeStepIndex();
}

// This setter and those after it, up to SetHoldTime, store nothing in the sequence; nested
// sequences pass the value further down to their own blocks.
void CKInputBlockSequential::SetAnalogAccepted(bool a_b) {
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetAnalogAccepted(a_b); });
}
void CKInputBlockSequential::SetSucceedOnHold(bool a_b) {
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetSucceedOnHold(a_b); });
}
void CKInputBlockSequential::SetMinState(uint8_t a_ui8) {
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetMinState(a_ui8); });
}
void CKInputBlockSequential::SetMaxState(uint8_t a_ui8) {
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetMaxState(a_ui8); });
}
void CKInputBlockSequential::SetWindow(float a_f) {
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetWindow(a_f); });
}
void CKInputBlockSequential::SetHoldTime(float a_f) {
    ForEachChildBlock([&](CKInputBlock* pChild) { pChild->SetHoldTime(a_f); });
}

CKInputBlockSequential* CKInputBlockSequential::GetAnsweringSequence() {
    CKInputBlockSequential* pSequence = this;
    // Only a sequence without a parent hands the question on, so the walk normally ends after one
    // hop at the root's child. The depth limit bounds it in any case.
    for (int i = 0; i < kMaxDepth && !pSequence->m_pParent && pSequence->m_pActiveChildSequence; ++i)
        pSequence = pSequence->m_pActiveChildSequence;
    return pSequence;
}

bool CKInputBlockSequential::HasSucceeded() {
    // A nested sequence answers from its own flags; the root does so only while no child sequence
    // is active.
    if (!m_pParent && m_pActiveChildSequence) return m_pActiveChildSequence->HasSucceeded();
    return (m_ui8Flags & kSucceeded) != 0;
}

bool CKInputBlockSequential::HasFailed() {
    if (!m_pParent && m_pActiveChildSequence) return m_pActiveChildSequence->HasFailed();
    return (m_ui8Flags & kFailed) != 0;
}

float CKInputBlockSequential::GetRateFactor() { return GetAnsweringSequence()->m_fRateFactor; }

float CKInputBlockSequential::GetProgress() { return GetAnsweringSequence()->m_fProgress; }

void CKInputBlockSequential::SetProgress(float a_fProgress) {
    if (!m_pParent && m_pActiveChildSequence && m_pActiveChildSequence != this)
        m_pActiveChildSequence->SetProgress(a_fProgress);
    // Both values are set so that a later Fail returns to this progress and not to the one from
    // before the call.
    m_fProgress = m_fSavedProgress = a_fProgress;
}

void CKInputBlockSequential::AddChild(CKInputNode* a_pNode) {
    // New nodes go to the front, so the child enabled last is updated first. The node must not be
    // in the chain already: adding the head again would make it point to itself.
    a_pNode->m_pNext = m_pEnabledChildren;
    m_pEnabledChildren = a_pNode;
}

void CKInputBlockSequential::RemoveChild(CKInputNode* a_pNode) {
    // Walking over the links instead of the nodes lets the head be removed like any other entry. A
    // node that is not in the chain leaves it unchanged.
    for (CKInputNode** ppLink = &m_pEnabledChildren; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        if (*ppLink == a_pNode) {
            *ppLink = a_pNode->m_pNext;
            break;
        }
    }
    a_pNode->m_pNext = nullptr;
}

// Raises the count to the highest step index plus one over all nested blocks: indices 0, 2 and -1
// give 3. Gaps are counted, and an index of -1 changes nothing.
void CKInputBlockSequential::ComputeStepCount(int32_t* a_pCount, int a_iFlag) {
    ForEachChildBlock([&](CKInputBlock* pChild) {
        const int32_t i32Index = pChild->GetStepIndex();
        // INT32_MAX is left out because adding one to it would overflow.
        if (i32Index != INT32_MAX && i32Index + 1 > *a_pCount) *a_pCount = i32Index + 1;
        if (IsSequence(pChild)) static_cast<CKInputBlockSequential*>(pChild)->ComputeStepCount(a_pCount, a_iFlag);
    });
}

// The recorded pointers outlast the blocks' runs, so each counts only while its block is enabled.
// A step sequence takes precedence over a single action; -1 means no current step.
int32_t CKInputBlockSequential::GetCurrentStepIndex() {
    if (m_pCurrentStepSequence && m_pCurrentStepSequence->IsEnabled()) return m_pCurrentStepSequence->GetStepIndex();
    if (m_pCurrentActionBlock && m_pCurrentActionBlock->IsEnabled()) return m_pCurrentActionBlock->GetStepIndex();
    return -1;
}

CKInputBlock* CKInputBlockSequential::GetCurrentPromptBlock(uint16_t* a_pGlyph) {
    CKInputBlock* pBlock = nullptr;
    if (m_pCurrentStepSequence && m_pCurrentStepSequence->IsEnabled())
        pBlock = m_pCurrentStepSequence;
    else if (m_pCurrentActionBlock && m_pCurrentActionBlock->IsEnabled())
        pBlock = m_pCurrentActionBlock;
    // The glyph is written only when a block is found; on a null result the caller's value is
    // untouched.
    if (pBlock) *a_pGlyph = pBlock->GetPromptGlyph();
    return pBlock;
}

// Searches depth first in child order. A matching block without a usable glyph is passed over, and
// its unknown glyph may remain in a_pGlyph, so only the returned pointer tells whether the search
// succeeded.
CKInputBlock* CKInputBlockSequential::FindBlockForStep(int32_t a_i32Step, uint16_t* a_pGlyph) {
    NestingGuard guard;
    if (!guard.Entered()) return nullptr;
    for (CKInputNode* pChild : m_Children) {
        if (!pChild || !pChild->IsKindOf(CKInputBlock::kClassId)) continue;
        CKInputBlock* pBlock = static_cast<CKInputBlock*>(pChild);
        if (pBlock->GetStepIndex() == a_i32Step) {
            *a_pGlyph = pBlock->GetPromptGlyph();
            if (*a_pGlyph != kUnknownGlyph) return pBlock;
        }
        if (IsSequence(pBlock)) {
            CKInputBlock* pFound = static_cast<CKInputBlockSequential*>(pBlock)->FindBlockForStep(a_i32Step, a_pGlyph);
            if (pFound && *a_pGlyph != kUnknownGlyph) return pFound;
        }
    }
    return nullptr;
}

const float* CKInputBlockSequential::GetCurrentPosition() {
    // Callers get a valid pair of zeros when no position block is enabled, so the result need not
    // be checked for null here.
    static const float s_afNone[2] = {0.0f, 0.0f};
    if (m_pCurrentPositionBlock && m_pCurrentPositionBlock->IsEnabled()) return m_pCurrentPositionBlock->GetPosition();
    return s_afNone;
}

// A sequence takes the code its child sequences agree on: 5 and 5 give 5, 5 and 7 give -1, and so
// do 5 and -1. Other kinds of children have no say.
void CKInputBlockSequential::RecomputePromptCode() {
    CKInputBlockSequential* pSequence = this;
    for (int i = 0; pSequence && i < kMaxDepth; ++i) {
        int32_t i32Code = -1;
        bool bFound = false, bMixed = false;
        for (CKInputNode* pChild : pSequence->m_Children) {
            if (!IsSequence(pChild)) continue;
            const int32_t i32Child = static_cast<CKInputBlockSequential*>(pChild)->m_i32PromptCode;
            if (!bFound && i32Child != -1) {
                i32Code = i32Child;
                bFound = true;
            }
        }
        for (CKInputNode* pChild : pSequence->m_Children)
            if (bFound && IsSequence(pChild) && static_cast<CKInputBlockSequential*>(pChild)->m_i32PromptCode != i32Code)
                bMixed = true;
        if (bMixed) i32Code = -1;
        // An unchanged code cannot alter the parent's result, so the climb ends early.
        if (i32Code == pSequence->m_i32PromptCode) break;
        pSequence->m_i32PromptCode = i32Code;
        pSequence = pSequence->m_pParent;
    }
}

// Works like RecomputePromptCode, but every child block takes part and not only sequences, so one
// block without an index makes the result -1.
void CKInputBlockSequential::RecomputeStepIndex() {
    CKInputBlockSequential* pSequence = this;
    for (int i = 0; pSequence && i < kMaxDepth; ++i) {
        int32_t i32Index = -1;
        bool bFound = false, bMixed = false;
        for (CKInputNode* pChild : pSequence->m_Children) {
            if (!pChild || !pChild->IsKindOf(CKInputBlock::kClassId)) continue;
            const int32_t i32Child = static_cast<CKInputBlock*>(pChild)->GetStepIndex();
            if (!bFound && i32Child != -1) {
                i32Index = i32Child;
                bFound = true;
            }
        }
        for (CKInputNode* pChild : pSequence->m_Children)
            if (bFound && pChild && pChild->IsKindOf(CKInputBlock::kClassId) &&
                static_cast<CKInputBlock*>(pChild)->GetStepIndex() != i32Index)
                bMixed = true;
        if (bMixed) i32Index = -1;
        if (i32Index == pSequence->m_i32StepIndex) break;
        pSequence->m_i32StepIndex = i32Index;
        pSequence = pSequence->m_pParent;
    }
}

bool CKInputBlockSequential::IsForbiddenInputDown() {
    CKInputGraphSource* pSource = GetSource();
    // Entries of -1 are empty slots. The others are tested for this sequence's player only.
    for (int32_t i32Action : m_ForbiddenActions)
        if (i32Action != -1 && pSource->IsActionPressed(i32Action, m_ui8Player)) return true;
    return false;
}

// Every ancestor up to the root gets the pointer, so GetCurrentPosition works at each level. The
// latest caller replaces the one before.
void CKInputBlockSequential::RecordPositionBlock(CKInputBlockPosition* a_pBlock) {
    CKInputBlockSequential* pAncestor = a_pBlock->GetParent();
    for (int i = 0; pAncestor && i < kMaxDepth; ++i, pAncestor = pAncestor->m_pParent)
        pAncestor->m_pCurrentPositionBlock = a_pBlock;
}

// Unlike the step entry made in Start, this one does not stop at an ancestor that is a step
// itself. GetCurrentStepIndex and GetCurrentPromptBlock fall back on it when no step sequence is
// enabled.
void CKInputBlockSequential::RecordActionBlock(CKInputBlockAction* a_pBlock) {
    CKInputBlockSequential* pAncestor = a_pBlock->GetParent();
    for (int i = 0; pAncestor && i < kMaxDepth; ++i, pAncestor = pAncestor->m_pParent)
        pAncestor->m_pCurrentActionBlock = a_pBlock;
}
