/*
 * Runs a screen colour fade as a small state machine kept in the flag bits. Start stores the
 * colours and turns the two times into speeds, and StartFromData does the same from a data object.
 * While the active bit is set, Update moves the current colour toward the goal and queues the
 * object, and Draw paints the quad. The list mode picks the render list, the sort key and whether
 * the quad may be skipped.
 */
#include "graphics/postfx/CColorizedScreenFx.h"

#include <cmath>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/CDisplay.h"
#include "graphics/postfx/CColorizedScreenData.h"
#include "graphics/render/CRenderer.h"

K_REGISTER_CLASS(CColorizedScreenFx);

namespace {

// Roughly 1/255. Speeds are stored on a 0 to 1 colour scale, and Update multiplies by 255 to get
// back to byte units.
constexpr float kInv255 = 0.003921569f;

bool SameColour(const CColor& a_A, const CColor& a_B) {
    return a_A.r == a_B.r && a_A.g == a_B.g && a_A.b == a_B.b && a_A.a == a_B.a;
}

void Channels(const CColor& a_Colour, float a_afOut[4]) {
    a_afOut[0] = a_Colour.r;
    a_afOut[1] = a_Colour.g;
    a_afOut[2] = a_Colour.b;
    a_afOut[3] = a_Colour.a;
}

}  // namespace

CColorizedScreenFx::CColorizedScreenFx()
    : m_StartColour{0, 0, 0, 0}, m_TargetColour{0, 0, 0, 0}, m_GoalColour{0, 0, 0, 0}, m_CurrentColour{0, 0, 0, 0},
      m_fSpeed(0.0f), m_afExact{0, 0, 0, 0}, m_ui32BlendMode(0), m_fBackSpeed(0.0f) {}

void CColorizedScreenFx::Start(const CColor& a_Start, uint32_t a_ui32BlendMode, uint32_t a_ui32ListMode,
                               uint32_t a_ui32FadeMode, const CColor& a_Target, float a_fFadeTime, float a_fBackTime) {
    if (a_ui32BlendMode > 3 || a_ui32ListMode > 3 || a_ui32FadeMode > 2) {
        ReportRecordFault("colour fade", "blend mode %u, list mode %u, fade mode %u: not 0-3, 0-3, 0-2",
                            a_ui32BlendMode, a_ui32ListMode, a_ui32FadeMode);
        return;
    }
    m_ui32Flags = (m_ui32Flags & ~kFadeMask) | (a_ui32FadeMode << kFadeShift);
    m_StartColour = a_Start;
    m_TargetColour = a_Target;
    m_ui32BlendMode = a_ui32BlendMode;
    m_CurrentColour = a_Start;
    Channels(a_Start, m_afExact);
    // Fade mode 0 makes the start colour its own goal, so it stands still until something else
    // clears the active bit.
    m_GoalColour = a_ui32FadeMode == 0 ? a_Start : a_Target;
    m_ui32Flags = (m_ui32Flags & ~kListModeMask) | (a_ui32ListMode << kListModeShift);
    float afStart[4], afTarget[4];
    Channels(a_Start, afStart);
    Channels(a_Target, afTarget);
    float fLengthSq = 0.0f;
    // The speed comes from the straight-line distance across all four channels, so they arrive
    // together. From alpha 0 to 255 with the other channels equal and a fade time of 2, the length
    // is 255 and the speed about 0.5; a frame of 0.1 then steps about 12.75 units.
    for (int i = 0; i < 4; ++i) fLengthSq += (afTarget[i] - afStart[i]) * (afTarget[i] - afStart[i]);
    const float fLength = std::sqrt(fLengthSq);
    m_fBackSpeed = fLength / a_fBackTime * kInv255;
    m_fSpeed = fLength / a_fFadeTime * kInv255;
    m_ui32Flags &= ~kHold;
}

void CColorizedScreenFx::StartFromData(const CColorizedScreenData* a_pData) {
    if (!a_pData) return;
    Start(a_pData->m_StartColour, a_pData->m_ui8BlendMode, a_pData->GetListMode(), a_pData->m_ui8FadeMode,
          a_pData->m_TargetColour, a_pData->m_fFadeTime, a_pData->m_fBackTime);
    // Has to follow Start, which clears the hold bit. Both bits are cleared first so that nothing
    // lingers from an earlier fade.
    m_ui32Flags &= ~(kRunWhileStopped | kHold);
    if (a_pData->m_ui8Flags & CColorizedScreenData::kRunWhileStopped) m_ui32Flags |= kRunWhileStopped;
    if (a_pData->m_ui8Flags & CColorizedScreenData::kHold) m_ui32Flags |= kHold;
}

int CColorizedScreenFx::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CColorizedScreenFx::AfterLoad(int a_iKind) {
    CRendable::AfterLoad(a_iKind);
    // A loaded fade does not resume by itself; the active bit has to be set again.
    if (a_iKind == 0) m_ui32Flags &= ~kActive;
    return 1;
}

void CColorizedScreenFx::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera*, int, float) {
    if (!(m_ui32Flags & kActive)) return;
    float fDt = 0.0f;
    // When the timer is not running the delta stays 0 and the colour freezes, but the quad is
    // still queued, unless kRunWhileStopped lets the fade go on.
    if (a_pFrame && ((m_ui32Flags & kRunWhileStopped) || a_pFrame->GetState() == CKTimer::RUNNING))
        fDt = a_pFrame->GetDelta(0);
    const uint32_t ui32Fade = GetFadeMode();
    // Arrival is tested before the move, so the Update that lands on the goal leaves the fade
    // active and the next one ends it. Hold keeps the final colour up instead.
    if (ui32Fade == 1) {
        if (SameColour(m_CurrentColour, m_GoalColour) && !(m_ui32Flags & kHold)) m_ui32Flags &= ~kActive;
    } else if (ui32Fade == 2 && SameColour(m_CurrentColour, m_GoalColour)) {
        // Reaching the target in fade mode 2 is the halfway point: the goal becomes the start
        // colour and the return speed takes over. Start computes m_fSpeed afresh for the next
        // fade.
        if (SameColour(m_GoalColour, m_TargetColour)) {
            m_GoalColour = m_StartColour;
            m_fSpeed = m_fBackSpeed;
        } else if (!(m_ui32Flags & kHold)) {
            m_ui32Flags &= ~kActive;
        }
    }
    if ((ui32Fade == 1 || ui32Fade == 2) && !SameColour(m_CurrentColour, m_GoalColour)) {
        float afGoal[4];
        Channels(m_GoalColour, afGoal);
        float fDistanceSq = 0.0f;
        for (int i = 0; i < 4; ++i) fDistanceSq += (afGoal[i] - m_afExact[i]) * (afGoal[i] - m_afExact[i]);
        const float fStep = fDt * m_fSpeed * 255.0f;
        // Snapping when the step would overshoot stops the colour from swinging around the goal,
        // and the zero test keeps the division below from dividing by zero.
        if (fDistanceSq < fStep * fStep || fDistanceSq == 0.0f) {
            // The last step lands on the goal's bytes; the exact floats stay where they were.
            m_CurrentColour = m_GoalColour;
        } else if (fStep > 0.0f) {
            const float fScale = fStep / std::sqrt(fDistanceSq);
            uint8_t* apBytes[4] = {&m_CurrentColour.r, &m_CurrentColour.g, &m_CurrentColour.b, &m_CurrentColour.a};
            for (int i = 0; i < 4; ++i) {
                // Progress accumulates in floats because the bytes drop fractions: a step of 0.4
                // added to a byte of 10 would truncate to 10 each frame and never advance.
                m_afExact[i] += (afGoal[i] - m_afExact[i]) * fScale;
                *apBytes[i] = static_cast<uint8_t>(static_cast<int32_t>(m_afExact[i]));
            }
        }
    }
    // List modes 0 and 1 share list 16 and are told apart by RefreshSortKey. Queuing also happens
    // in the call that has just cleared the active bit, which is why Draw tests that bit again.
    switch (GetListMode()) {
        case 2: QueueIn(a_ppRenderLists, 17); break;
        case 3: QueueIn(a_ppRenderLists, 21); break;
        default: QueueIn(a_ppRenderLists, 16); break;
    }
}

void CColorizedScreenFx::Draw(CKTimer*) {
    if (!(m_ui32Flags & kActive)) return;
    CRenderer* pRenderer = CRenderer::GetInstance();
    CDisplay* pDisplay = pRenderer ? pRenderer->GetDisplay() : nullptr;
    if (!pDisplay) return;
    const CColor white{255, 255, 255, 255};
    // The factor table holds the first factors in entries 0 to 3 and the second in 4 to 7, so
    // blend mode 2 uses entries 2 and 6. The mask keeps the index inside the table.
    pDisplay->DrawScreenQuad(0, uint32_t(s_ai32BlendFactors[m_ui32BlendMode & 3]),
                             uint32_t(s_ai32BlendFactors[4 + (m_ui32BlendMode & 3)]), 0.0f, 0.0f, &m_CurrentColour,
                             &white, nullptr);
}

// List modes 0 and 1 are never skipped. Modes 2 and 3 give way when the renderer skips overlays,
// and stay enabled when there is no renderer.
bool CColorizedScreenFx::IsEnabled() {
    if (GetListMode() < 2) return true;
    CRenderer* pRenderer = CRenderer::GetInstance();
    return !(pRenderer && (pRenderer->GetFlags() & CRenderer::kFlagSkipOverlay));
}

// Even list modes get the large key in pass 1 and odd ones in pass 2; otherwise the key is 0. The
// answer is the pass number less the passes used up: pass 3 leaves 2 for an even mode and 1 for an
// odd one.
int CColorizedScreenFx::RefreshSortKey(int a_iPass) {
    const bool bFirst = GetListMode() == 0 || GetListMode() == 2;
    if (a_iPass == 1) {
        m_fSortKey = bFirst ? kFirstSortKey : 0.0f;
        return 0;
    }
    if (a_iPass == 2) {
        m_fSortKey = bFirst ? 0.0f : kFirstSortKey;
        return bFirst ? 1 : 0;
    }
    m_fSortKey = 0.0f;
    return bFirst ? a_iPass - 1 : a_iPass - 2;
}
