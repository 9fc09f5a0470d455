/*
 * Runs a screen flash on a 2D billboard. Start places the sprite from the CKFlashFxData and leaves
 * the phase at PHASE_NONE; the first Update then asks PhaseAfter for a phase and enters it. On
 * each frame UpdatePhase steps the colour or the hold timer, lets Animate change size, rotation
 * and position, and answers the next phase. Update pushes the results to the billboard, or calls
 * End when no phase is left. Both the data and the billboard are looked up by cast and may be
 * null, so Start and Update check them before the phase methods use them.
 */
#include "effects/screen/CKFlashNode2dFx.h"

#include <cmath>

#include "core/math/CKVisualRandom.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "effects/interfaces/CKBillboard2dInterface.h"
#include "effects/screen/CKFlashFxData.h"

K_REGISTER_CLASS(CKFlashNode2dFx);

namespace {

// Compared with a squared length, so sizes snap once they are within about 0.003 of the end size.
constexpr float kFlashSizeSnapSq = 0.00001f;

bool FlashPairsDiffer(const float a_afA[2], const float a_afB[2]) { return a_afA[0] != a_afB[0] || a_afA[1] != a_afB[1]; }

}  // namespace

// Null when no data is set or when it is of another class.
const CKFlashFxData* CKFlashNode2dFx::GetFlashData() const { return dynamic_cast<const CKFlashFxData*>(m_pFxData); }

CKBillboard2dInterface* CKFlashNode2dFx::GetBillboard() const { return dynamic_cast<CKBillboard2dInterface*>(m_pNode); }

// Takes only nodes that offer the billboard interface, the same cast that GetBillboard relies on.
bool CKFlashNode2dFx::AcceptsNode(const CKObject* a_pNode) const {
    return dynamic_cast<const CKBillboard2dInterface*>(a_pNode) != nullptr;
}

// The phase is run-time state, so a loaded node begins without one and the next Update chooses it
// afresh.
int CKFlashNode2dFx::AfterLoad(int a_iKind) {
    m_ui8Phase = PHASE_NONE;
    return CKNodeFx2d::AfterLoad(a_iKind);
}

void CKFlashNode2dFx::Start() {
    CKNodeFx2d::Start();
    const CKFlashFxData* pData = GetFlashData();
    CKBillboard2dInterface* pBillboard = GetBillboard();
    if (!pData || !pBillboard) {
        End();
        return;
    }
    m_vSize[0] = pData->m_vStartSize[0];
    m_vSize[1] = pData->m_vStartSize[1];
    // One random fraction for both axes and both ends.
    const float fJitter = CKVisualRandom::NextSigned();
    for (int i = 0; i < 2; ++i) {
        m_vPos[i] = pData->m_vStartPos[i] + fJitter * pData->m_vJitter[i];
        m_vTargetPos[i] = pData->m_vEndPos[i] + fJitter * pData->m_vJitter[i];
    }
    m_f32Rotation = pData->m_f32StartAngle;
    if (KitTexture* pTexture = pData->GetTexture()) {
        pBillboard->SetBrushTexture(pTexture);
        pBillboard->SetBrushColour(pData->m_col);
    }
    pBillboard->SetBrushBlendMode(pData->m_ui8BlendMode);
    pBillboard->SetBillboardCentre(m_vPos[0], m_vPos[1]);
    pBillboard->SetBillboardRotation(m_f32Rotation);
    pBillboard->SetBrushSize(m_vSize[0], m_vSize[1]);
    // PHASE_NONE makes the next Update choose the first phase, also when the node is started again
    // in the middle of a flash.
    m_ui8Phase = PHASE_NONE;
    Unfreeze();
}

// Also reached from Start and Update when the data or billboard is missing, hence the null check
// on the billboard here.
void CKFlashNode2dFx::End() {
    CKNodeFx2d::End();
    m_ui8Phase = PHASE_NONE;
    if (CKBillboard2dInterface* pBillboard = GetBillboard()) pBillboard->RebuildBrush();
    Freeze();
}

// Tries the later phases in order and skips those whose value is not above 0. With no fade-in, a
// hold of 2 and a fade-away of 1, PHASE_NONE leads to hold, hold to fade-away, and fade-away back
// to PHASE_NONE. That value therefore means both not begun and finished.
uint8_t CKFlashNode2dFx::PhaseAfter(const CKFlashFxData& a_Data, uint8_t a_ui8Phase) {
    if (a_ui8Phase == PHASE_NONE && a_Data.m_f32FadeIn > 0.0f) return PHASE_FADE_IN;
    if ((a_ui8Phase == PHASE_NONE || a_ui8Phase == PHASE_FADE_IN) && a_Data.m_f32HoldTime > 0.0f) return PHASE_HOLD;
    if (a_ui8Phase != PHASE_FADE_AWAY && a_Data.m_f32FadeAway > 0.0f) return PHASE_FADE_AWAY;
    return PHASE_NONE;
}

// Sets the starting state of a phase. The caller must have checked the billboard, which is used
// here without a test.
void CKFlashNode2dFx::EnterPhase(const CKFlashFxData& a_Data, uint8_t a_ui8Phase) {
    m_ui8Phase = a_ui8Phase;
    CKBillboard2dInterface* pBillboard = GetBillboard();
    // The same colour with zero alpha, so a fade changes the alpha and leaves red, green and blue
    // as they are.
    CColor clear = a_Data.m_col;
    clear.a = 0;
    switch (a_ui8Phase) {
        case PHASE_FADE_IN:
            m_ColourState.m_colTarget = a_Data.m_col;
            m_ColourState.SetCurrent(clear);
            // Speeds are in alpha units of 0 to 255, while the blend state's rate is a fraction of
            // that range: a speed of 510 becomes 2.0 per second.
            m_ColourState.m_f32Rate = a_Data.m_f32FadeInSpeed / 255.0f;
            pBillboard->SetBrushColour(m_ColourState.m_colCurrent);
            break;
        case PHASE_HOLD:
            pBillboard->SetBrushColour(a_Data.m_col);
            // The timer counts from the entry into the phase; time left over from the fade-in is
            // not carried across.
            m_f32HoldTimer = 0.0f;
            break;
        case PHASE_FADE_AWAY:
            m_ColourState.SetCurrent(a_Data.m_col);
            m_ColourState.m_colTarget = clear;
            m_ColourState.m_f32Rate = a_Data.m_f32FadeAwaySpeed / 255.0f;
            pBillboard->SetBrushColour(m_ColourState.m_colCurrent);
            break;
        default: break;
    }
}

uint8_t CKFlashNode2dFx::UpdatePhase(const CKFlashFxData& a_Data, float a_fDt) {
    CKBillboard2dInterface* pBillboard = GetBillboard();
    switch (m_ui8Phase) {
        case PHASE_FADE_IN:
            m_ColourState.Step(a_fDt);
            pBillboard->SetBrushColour(m_ColourState.m_colCurrent);
            Animate(a_Data, CKFlashFxData::kPhaseFadeIn, a_fDt);
            // Compares with the target's alpha and not with 255, since the data's colour may
            // itself be partly transparent.
            return m_ColourState.m_colCurrent.a == m_ColourState.m_colTarget.a ? PhaseAfter(a_Data, PHASE_FADE_IN)
                                                                               : uint8_t(PHASE_FADE_IN);
        case PHASE_HOLD:
            m_f32HoldTimer += a_fDt;
            Animate(a_Data, CKFlashFxData::kPhaseHold, a_fDt);
            return m_f32HoldTimer > a_Data.m_f32HoldTime ? PhaseAfter(a_Data, PHASE_HOLD) : uint8_t(PHASE_HOLD);
        case PHASE_FADE_AWAY:
            m_ColourState.Step(a_fDt);
            pBillboard->SetBrushColour(m_ColourState.m_colCurrent);
            Animate(a_Data, CKFlashFxData::kPhaseFadeAway, a_fDt);
            return m_ColourState.m_colCurrent.a == 0 ? PHASE_NONE : PHASE_FADE_AWAY;
        default: return PHASE_NONE;
    }
}

// Each of the three motions runs only if its mask holds the bit of the current phase. The bits are
// 1, 2 and 4 while the phases are numbered 0, 1 and 2, so callers pass the bit and not the phase.
void CKFlashNode2dFx::Animate(const CKFlashFxData& a_Data, uint8_t a_ui8PhaseBit, float a_fDt) {
    if ((a_Data.m_ui8SizePhases & a_ui8PhaseBit) && FlashPairsDiffer(m_vSize, a_Data.m_vEndSize)) {
        float fSquared = 0.0f;
        for (int i = 0; i < 2; ++i) {
            // The speed is signed and applied per axis, so shrinking needs a negative value.
            m_vSize[i] += a_fDt * a_Data.m_vSizeSpeed[i];
            const float fGap = a_Data.m_vEndSize[i] - m_vSize[i];
            fSquared += fGap * fGap;
        }
        if (fSquared < kFlashSizeSnapSq) {
            m_vSize[0] = a_Data.m_vEndSize[0];
            m_vSize[1] = a_Data.m_vEndSize[1];
        }
    }
    if ((a_Data.m_ui8SpinPhases & a_ui8PhaseBit) && a_Data.m_f32SpinSpeed != 0.0f)
        m_f32Rotation += a_fDt * a_Data.m_f32SpinSpeed;
    if ((a_Data.m_ui8MovePhases & a_ui8PhaseBit) && FlashPairsDiffer(m_vPos, m_vTargetPos)) {
        const float fDx = m_vTargetPos[0] - m_vPos[0], fDy = m_vTargetPos[1] - m_vPos[1];
        const float fDistance = std::sqrt(fDx * fDx + fDy * fDy);
        const float fStep = a_fDt * a_Data.m_f32PosSpeed;
        // A step that would reach or pass the target lands on it exactly, which lets the
        // comparison above stop the movement from then on.
        if (fStep >= fDistance) {
            m_vPos[0] = m_vTargetPos[0];
            m_vPos[1] = m_vTargetPos[1];
        } else if (fDistance > 0.0f) {
            // Splits the step along the direction to the target. For a gap of {0.3, 0.4} the
            // distance is 0.5, and a step of 0.1 moves by {0.06, 0.08}.
            m_vPos[0] += fDx * fStep / fDistance;
            m_vPos[1] += fDy * fStep / fDistance;
        }
    }
}

void CKFlashNode2dFx::Update(CKTimer* a_pFrame) {
    const CKFlashFxData* pData = GetFlashData();
    CKBillboard2dInterface* pBillboard = GetBillboard();
    if (!pData || !pBillboard) {
        End();
        return;
    }
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    // The first phase is entered and also stepped in this same frame. Data without a phase ends
    // the flash at once.
    if (m_ui8Phase == PHASE_NONE) {
        const uint8_t ui8First = PhaseAfter(*pData, PHASE_NONE);
        if (ui8First == PHASE_NONE) {
            End();
            return;
        }
        EnterPhase(*pData, ui8First);
    }
    const uint8_t ui8Next = UpdatePhase(*pData, fDt);
    if (ui8Next == PHASE_NONE) {
        End();
        return;
    }
    // Entering resets the timer or colour blend, so it happens only on a change; repeating it each
    // frame would hold the phase at its beginning.
    if (ui8Next != m_ui8Phase) EnterPhase(*pData, ui8Next);
    pBillboard->SetBrushSize(m_vSize[0], m_vSize[1]);
    pBillboard->SetBillboardCentre(m_vPos[0], m_vPos[1]);
    pBillboard->SetBillboardRotation(m_f32Rotation);
}
