/*
 * Blends the picture's glow through two records: a default one driven by plain requests and a
 * stack one driven by the newest stacked request. Play, StopDefault and RemoveStacked work out
 * rates for intensity and colour, and Update steps the records by them until they arrive. Update
 * then gives the post rendering the stack record while the stack holds entries, else the default
 * one. Rates of zero mean that no blend is under way. When a stopped default has faded out and
 * nothing is stacked, Update calls End, which idles the node.
 */
#include "effects/screen/CKHDRNodeFx.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "effects/screen/CKHDRFxData.h"
#include "effects/screen/LevelPostRendering.h"
#include "graphics/postfx/CHDRData.h"
#include "graphics/postfx/CPostRenderingFx.h"

K_REGISTER_CLASS(CKHDRNodeFx);

namespace {

constexpr const char* kHDRNodeRecord = "HDR node";
constexpr CColor kHDRWhite{255, 255, 255, 255};

// Colour and intensity.
void HDRCopyLook(CHDRData* a_pTo, const CHDRData* a_pFrom) {
    if (!a_pTo || !a_pFrom) return;
    a_pTo->m_Colour = a_pFrom->m_Colour;
    a_pTo->m_fAlpha = a_pFrom->m_fAlpha;
}

// The two values the node copies without knowing them: the blending and the mode.
void HDRCopyFurther(CHDRData* a_pTo, const CHDRData* a_pFrom) {
    if (!a_pTo || !a_pFrom) return;
    a_pTo->m_ui32BlendMode = a_pFrom->m_ui32BlendMode;
    a_pTo->m_ui8Mode = a_pFrom->m_ui8Mode;
}

// Without a target the goal is white at intensity 0, which is how a glow fades to nothing.
CColor HDRGoalColour(const CHDRData* a_pTarget) { return a_pTarget ? a_pTarget->m_Colour : kHDRWhite; }
float HDRGoalIntensity(const CHDRData* a_pTarget) { return a_pTarget ? a_pTarget->m_fAlpha : 0.0f; }

// The rates that bring a record to a goal in a_fTime: none for a time not above 0.
void HDRRatesToward(const CHDRData& a_From, const CHDRData* a_pGoal, float a_fTime, float* a_pfIntensityRate,
                    float* a_pfColourRate) {
    *a_pfColourRate = CKColourBlendState::RateOver(CKColourBlendState::Distance(HDRGoalColour(a_pGoal), a_From.m_Colour), a_fTime);
    *a_pfIntensityRate = a_fTime > 0.0f ? std::fabs(a_From.m_fAlpha - HDRGoalIntensity(a_pGoal)) / a_fTime : 0.0f;
}

// Both rates must be stopped, since a blend may change only the colour or only the intensity. A
// negative rate counts as stopped.
bool HDRRatesStopped(float a_fIntensityRate, float a_fColourRate) { return !(a_fIntensityRate > 0.0f) && !(a_fColourRate > 0.0f); }

CHDRData* HDRTargetOf(const CKHDRFxData* a_pData) { return a_pData ? a_pData->m_pHDRData : nullptr; }

}  // namespace

// Moves a record one frame toward the target and answers true once both colour and intensity are
// there. From intensity 0.2 toward 1.0, a rate of 0.5 over 0.1 seconds gives 0.25. A missing
// record answers false.
bool StepHDRBlend(CHDRData* a_pRecord, const CHDRData* a_pTarget, CKColourBlendState& a_State, float a_fIntensityRate,
                  float a_fColourRate, float a_fDt) {
    if (!a_pRecord) return false;
    const CColor goal = HDRGoalColour(a_pTarget);
    const float fGoal = HDRGoalIntensity(a_pTarget);
    // A record written directly (taken at once, copied) is where its colour moves from.
    if (!CKColourBlendState::SameColour(a_State.m_colCurrent, a_pRecord->m_Colour)) a_State.SetCurrent(a_pRecord->m_Colour);
    a_State.m_colTarget = goal;
    a_State.m_f32Rate = a_fColourRate;
    a_State.Step(a_fDt);
    a_pRecord->m_Colour = a_State.m_colCurrent;
    const float fStep = a_fIntensityRate * a_fDt;
    const float fGap = fGoal - a_pRecord->m_fAlpha;
    // Landing exactly on the goal prevents swinging around it and makes the equality test in the
    // return value reliable.
    if (std::fabs(fGap) <= std::fabs(fStep))
        a_pRecord->m_fAlpha = fGoal;
    else
        a_pRecord->m_fAlpha += fGap > 0.0f ? std::fabs(fStep) : -std::fabs(fStep);
    return a_State.HasArrived() && a_pRecord->m_fAlpha == fGoal;
}

CKHDRNodeFx::~CKHDRNodeFx() { m_lStack.Clear(); }

// Null after StopDefault, which is how Update tells a default that is fading out from one with a
// request.
CKHDRFxData* CKHDRNodeFx::GetPlainData() const { return dynamic_cast<CKHDRFxData*>(m_pFxData); }

// The front is the newest request, because Play pushes there. Null on an empty stack.
const CKHDRNodeFx::SStackEntry* CKHDRNodeFx::GetStackFront() const {
    return m_lStack.GetHead() ? &m_lStack.GetHead()->m_Value : nullptr;
}

int CKHDRNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // Each a glow record or none.
    CHDRData* apGlows[2] = {nullptr, nullptr};
    const char* const aszFields[2] = {"stack glow", "default glow"};
    for (int i = 0; i < 2; ++i) {
        if (!StreamReadRecordRef(a_pStream, kHDRNodeRecord, aszFields[i], &apGlows[i])) return kSceneLoadFailed;
        if (a_pStream->HasReadError())
            return RefuseRecord(a_pStream, kHDRNodeRecord, "the record ends inside its %s reference", aszFields[i]);
    }
    m_pStackHDR = apGlows[0];
    m_pDefaultHDR = apGlows[1];
    return 1;
}

void CKHDRNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    StreamWriteObjectRef(a_pStream, m_pStackHDR);
    StreamWriteObjectRef(a_pStream, m_pDefaultHDR);
}

// Passes each code on to both records, unlike CKHDRFxData::Notify, which passes only code 0.
int CKHDRNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    CKNodeFx3d::Notify(a_iCode);
    if (m_pStackHDR) m_pStackHDR->Notify(a_iCode);
    if (m_pDefaultHDR) m_pDefaultHDR->Notify(a_iCode);
    return 1;
}

int CKHDRNodeFx::AfterLoad(int a_iKind) {
    if (a_iKind == 0) {
        // Requests and rates belong to a running game, so a load begins with no plain request and
        // no blend under way.
        m_pFxData = nullptr;
        ClearRates();
    }
    return CKNodeFx3d::AfterLoad(a_iKind);
}

void CKHDRNodeFx::Release() {
    m_lStack.Clear();
    m_pFxData = nullptr;
    m_pStackHDR = m_pDefaultHDR = nullptr;
    CKNodeFx3d::Release();
}

void CKHDRNodeFx::ClearRates() {
    m_f32DefaultIntensityRate = m_f32DefaultColourRate = 0.0f;
    m_f32StackIntensityRate = m_f32StackColourRate = 0.0f;
}

// Answers 0 for data of another class or when the stack cannot grow, else 1, even if a missing
// record or target means that no blend starts.
int CKHDRNodeFx::Play(CKFxDataInterface* a_pData, void* a_pOwner) {
    auto* pData = dynamic_cast<CKHDRFxData*>(a_pData);
    if (!pData) return 0;
    const CHDRData* pTarget = pData->m_pHDRData;
    const float fTime = pData->m_f32Time;
    if (!pData->IsStacked()) {
        // A plain request replaces the one before it; only stacked requests are remembered side by
        // side.
        m_pFxData = pData;
        m_pOwner = a_pOwner;
        if (!m_pDefaultHDR || !pTarget) return 1;
        if (fTime == 0.0f)
            m_f32DefaultIntensityRate = m_f32DefaultColourRate = 0.0f;
        else
            HDRRatesToward(*m_pDefaultHDR, pTarget, fTime, &m_f32DefaultIntensityRate, &m_f32DefaultColourRate);
        // The blend starts from where the record stands now. A record at intensity 0 with a goal
        // of 1 and a time of 2 gets a rate of 0.5 per second.
        m_DefaultColourState.SetCurrent(m_pDefaultHDR->m_Colour);
        // The blending and the mode cannot be blended, so they switch at the start while colour
        // and intensity move.
        HDRCopyFurther(m_pDefaultHDR, pTarget);
        // Covers both a request without a time and a record already at its goal: Update does not
        // step a blend without rates, so the look is set here.
        if (HDRRatesStopped(m_f32DefaultIntensityRate, m_f32DefaultColourRate)) HDRCopyLook(m_pDefaultHDR, pTarget);
        return 1;
    }
    // Must be asked before the push, after which the stack is no longer empty.
    const bool bWasEmpty = m_lStack.IsEmpty();
    if (!m_lStack.PushFront(SStackEntry{pData, a_pOwner}).m_pCurrent) return 0;
    if (!m_pStackHDR || !pTarget) return 1;
    // The first stacked request starts from the picture drawn until now, the default
    // record, so that switching records does not jump.
    if (bWasEmpty) HDRCopyLook(m_pStackHDR, m_pDefaultHDR);
    // On the first request the stack record has just been given the default's look. A later
    // request starts from the stack record, even in the middle of a blend, so the picture does not
    // jump.
    const CHDRData* pSource = bWasEmpty && m_pDefaultHDR ? m_pDefaultHDR : m_pStackHDR;
    if (fTime > 0.0f) {
        HDRRatesToward(*pSource, pTarget, fTime, &m_f32StackIntensityRate, &m_f32StackColourRate);
        m_StackColourState.SetCurrent(pSource->m_Colour);
    } else {
        // Clears what an earlier request may have left, so that the test below sees a stopped
        // blend and copies the target at once.
        m_f32StackIntensityRate = m_f32StackColourRate = 0.0f;
    }
    HDRCopyFurther(m_pStackHDR, pTarget);
    if (HDRRatesStopped(m_f32StackIntensityRate, m_f32StackColourRate)) HDRCopyLook(m_pStackHDR, pTarget);
    return 1;
}

void CKHDRNodeFx::Update(CKTimer* a_pFrame) {
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    const bool bStackWasEmpty = m_lStack.IsEmpty();
    // The stack test also guards GetStackFront, whose result is used without a null check.
    if (!bStackWasEmpty && (m_f32StackIntensityRate != 0.0f || m_f32StackColourRate != 0.0f)) {
        const CHDRData* pTarget = HDRTargetOf(GetStackFront()->m_pData);
        if (StepHDRBlend(m_pStackHDR, pTarget, m_StackColourState, m_f32StackIntensityRate, m_f32StackColourRate, fDt)) {
            // With the rates at zero, later frames skip this step until a new request sets them.
            m_f32StackIntensityRate = m_f32StackColourRate = 0.0f;
            HDRCopyLook(m_pStackHDR, pTarget);
        }
    }
    // Runs under a stacked request too, so the default goes on blending while it is not drawn.
    if (m_f32DefaultIntensityRate != 0.0f || m_f32DefaultColourRate != 0.0f) {
        CKHDRFxData* pPlain = GetPlainData();
        const CHDRData* pTarget = HDRTargetOf(pPlain);
        if (StepHDRBlend(m_pDefaultHDR, pTarget, m_DefaultColourState, m_f32DefaultIntensityRate,
                         m_f32DefaultColourRate, fDt)) {
            m_f32DefaultIntensityRate = m_f32DefaultColourRate = 0.0f;
            if (pPlain) {
                HDRCopyLook(m_pDefaultHDR, pTarget);
                HDRCopyFurther(m_pDefaultHDR, pTarget);
            } else if (bStackWasEmpty) {
                // The default was stopped and has reached white at intensity 0. Returning here
                // matters, because the code below would switch the glow on again. With requests
                // still stacked, the node keeps running.
                End();
                return;
            }
        }
    }
    // Set anew each frame, so a change between stacked and plain shows in the next update without
    // other steps.
    if (CPostRenderingFx* pPost = GetLevelPostRendering()) {
        pPost->m_ui32Flags |= CPostRenderingFx::kHDROn;
        pPost->m_pHDRData = m_lStack.IsEmpty() ? m_pDefaultHDR : m_pStackHDR;
    }
}

void CKHDRNodeFx::End() {
    m_ui8Flags |= kIdle;
    // The glow goes off only while it draws this node's records.
    if (CPostRenderingFx* pPost = GetLevelPostRendering())
        if ((pPost->m_ui32Flags & CPostRenderingFx::kHDROn) &&
            (pPost->m_pHDRData == m_pDefaultHDR || pPost->m_pHDRData == m_pStackHDR))
            pPost->m_ui32Flags &= ~CPostRenderingFx::kHDROn;
    Freeze();
    m_lStack.Clear();
    m_pFxData = nullptr;
    ClearRates();
    // The next plain blend then rises from nothing and not from the old intensity.
    if (m_pDefaultHDR) m_pDefaultHDR->m_fAlpha = 0.0f;
}

// Fades the default out at a_fRate intensity units per second and drops every stacked request.
// Update finishes the fade and ends the node.
void CKHDRNodeFx::StopDefault(float a_fRate) {
    m_f32DefaultIntensityRate = a_fRate;
    if (!m_lStack.IsEmpty()) {
        // The stack record was being drawn, so the default takes over its look before fading;
        // otherwise the picture would jump.
        if (a_fRate > 0.0f) {
            HDRCopyFurther(m_pDefaultHDR, m_pStackHDR);
            HDRCopyLook(m_pDefaultHDR, m_pStackHDR);
        }
        m_lStack.Clear();
    }
    // Without data Update finds no target and heads for white at intensity 0.
    m_pFxData = nullptr;
    m_pOwner = nullptr;
    if (!m_pDefaultHDR) return;
    m_DefaultColourState.SetCurrent(m_pDefaultHDR->m_Colour);
    // The colour has to reach white too for the node to end: without a colour rate of its
    // own it arrives with the intensity.
    if (a_fRate > 0.0f && !(m_f32DefaultColourRate > 0.0f)) {
        // The time the intensity needs, spent on the colour as well: an intensity of 0.8 at a rate
        // of 0.4 takes 2 seconds.
        const float fTime = std::fabs(m_pDefaultHDR->m_fAlpha) / a_fRate;
        if (fTime > 0.0f) {
            m_f32DefaultColourRate =
                CKColourBlendState::RateOver(CKColourBlendState::Distance(kHDRWhite, m_pDefaultHDR->m_Colour), fTime);
        } else {
            // At intensity 0 there is no time to spread the colour over, so it is set to white at
            // once.
            m_pDefaultHDR->m_Colour = kHDRWhite;
            m_DefaultColourState.SetCurrent(kHDRWhite);
        }
    }
}

// Takes the matching entry nearest the front; if none matches, nothing changes. The blend that
// follows uses the time stored in the data, which CKHDRFxData sets just before this call.
void CKHDRNodeFx::RemoveStacked(CKHDRFxData* a_pData, void* a_pOwner) {
    const SStackEntry wanted{a_pData, a_pOwner};
    auto it = m_lStack.Begin();
    while (it.m_pCurrent && !(it.m_pCurrent->m_Value == wanted)) it.Advance();
    if (!it.m_pCurrent) return;
    const float fTime = a_pData ? a_pData->m_f32Time : 0.0f;
    // No neighbour on either side means that the stack will be empty afterwards.
    const bool bOnly = !it.m_pPrevious && !it.m_pCurrent->m_pNext;
    if (bOnly) {
        // The picture goes back to the default record from where the stack record stands,
        // and the default blend heads on for its own goal over the time.
        if (m_pDefaultHDR && m_pStackHDR) {
            HDRCopyFurther(m_pDefaultHDR, m_pStackHDR);
            HDRCopyLook(m_pDefaultHDR, m_pStackHDR);
        }
        if (m_pDefaultHDR) {
            // If no plain request is set, the goal is white at intensity 0, so the glow fades out
            // over the time.
            HDRRatesToward(*m_pDefaultHDR, HDRTargetOf(GetPlainData()), fTime, &m_f32DefaultIntensityRate,
                           &m_f32DefaultColourRate);
            m_DefaultColourState.SetCurrent(m_pDefaultHDR->m_Colour);
        }
        m_pOwner = a_pOwner;
    } else if (HDRRatesStopped(m_f32StackIntensityRate, m_f32StackColourRate)) {
        // The stack record heads for the request that is newest once this one is gone.
        const SStackEntry& next = it.m_pPrevious ? m_lStack.GetHead()->m_Value : it.m_pCurrent->m_pNext->m_Value;
        const CHDRData* pGoal = HDRTargetOf(next.m_pData);
        if (m_pStackHDR && pGoal) {
            HDRRatesToward(*m_pStackHDR, pGoal, fTime, &m_f32StackIntensityRate, &m_f32StackColourRate);
            m_StackColourState.SetCurrent(m_pStackHDR->m_Colour);
            HDRCopyFurther(m_pStackHDR, pGoal);
            if (HDRRatesStopped(m_f32StackIntensityRate, m_f32StackColourRate)) HDRCopyLook(m_pStackHDR, pGoal);
        }
    }
    // Erased last, because the steps above still read the entry's neighbours through the iterator.
    m_lStack.EraseAt(it);
}
