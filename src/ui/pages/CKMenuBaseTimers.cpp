// The page's running time and what follows it: the node and sprite animations, the timed
// highlights and the screen markers.
#include <cmath>

#include "core/math/CMatrix.h"
#include "core/math/CQuaternion.h"
#include "core/runtime/CKTimer.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/CDisplay.h"
#include "graphics/scene/CSGLeaf.h"
#include "ui/2d/CObject2dBase.h"
#include "ui/flash/CFlashHotSpot.h"
#include "ui/flash/CKFlashElementBase.h"
#include "ui/flash/CKFlashUI.h"
#include "ui/pages/CKMenuBase.h"

namespace {

bool IsOffScreen(const CFlashHotSpot* a_pHotSpot) { return a_pHotSpot && a_pHotSpot->IsOffScreen(); }

// Null for an empty slot as well as for a node of another class, so callers test this one result
// before they touch emission.
CKParticlesNodeInterface* ParticleNode(CKObject* a_pNode) { return dynamic_cast<CKParticlesNodeInterface*>(a_pNode); }

// The display's height-to-width ratio (that of a 4:3 screen without a display).
float HeightWidthRatio() {
    CDisplay* pDisplay = CDisplay::Get();
    return pDisplay && pDisplay->GetHeightWidthRatio() > 0.0f ? pDisplay->GetHeightWidthRatio() : 0.75f;
}

}  // namespace

// The steps run in a fixed order: m_fTime moves first, because UpdateHighlights compares end times
// with it. It also moves while no movie is open; the return below skips just the visual work.
void CKMenuBase::AdvanceTimers() {
    CKTimer* pTimer = Timer();
    // A missing or stopped timer gives a step of 0: phases, approaches and m_fTime stand still,
    // yet the passes below still run, so markers keep following their elements during a pause.
    const float fDt = pTimer && pTimer->GetState() == CKTimer::RUNNING ? FrameTime() : 0.0f;
    m_fTime += fDt;
    if (!IsMovieOpen()) return;
    const bool bHeld = (m_pFlashUI->m_ui32Flags & CKFlashUI::FLAG_HELD) != 0;
    AnimateNodes(fDt);
    AnimateSprites(fDt);
    UpdateHighlights(bHeld);
    UpdateMarkers(bHeld);
}

void CKMenuBase::AnimateNodes(float a_fDt) {
    for (uint32_t i = m_aNodeAnims.Count(); i-- > 0;) {
        CKMenuNodeAnim& r = m_aNodeAnims[i];
        // An entry without a hot spot counts as on screen. An off-screen one is skipped before its
        // phase moves, so it later resumes where it stopped.
        if (IsOffScreen(r.m_pHotSpot) || !r.m_pNode) continue;
        const float fSpeed = r.m_SpeedApproach.Update(a_fDt);
        // Phase time adds up speed times step, so a change of speed bends the motion without a
        // jump. At speed 2 a step of 0.5 adds 1.0.
        r.m_fPhaseTime += fSpeed * a_fDt;
        const float t = r.m_fPhaseTime;
        CMatrix* pMatrix = r.m_pNode->GetModellingMatrix();
        if (!pMatrix) continue;
        // Kept aside while the matrix is rewritten and put back afterwards, so the animation turns
        // the node in place.
        const CVector3 position = pMatrix->m_Pos;
        // With no frequency the formula below would leave a fixed tilt of -amplitude * sin(phase);
        // the identity avoids that.
        if (IsZero(r.m_vAmplitude) || IsZero(r.m_vFrequency)) {
            pMatrix->SetIdentity();
        } else {
            // Amplitudes are degrees, the sine's argument radians: amplitude 10, frequency 2, t
            // 0.5 and phase 0 give 10 * sin(1), about 8.4 degrees.
            const CVector3 angles{r.m_vAmplitude.x * std::sin(r.m_vFrequency.x * t - r.m_vPhase.x),
                                  r.m_vAmplitude.y * std::sin(r.m_vFrequency.y * t - r.m_vPhase.y),
                                  r.m_vAmplitude.z * std::sin(r.m_vFrequency.z * t - r.m_vPhase.z)};
            CQuaternion rotation;
            rotation.SetFromEulerDegrees(&angles);
            rotation.Normalize();
            rotation.ToMatrix(pMatrix);
        }
        pMatrix->m_Pos = position;
        pMatrix->m_ui32Flags &= ~CMatrix::kFlagIdentity;
        r.m_pNode->MarkChanged();
        const float fScale = r.m_ScaleApproach.Update(a_fDt) * r.m_fBaseScale;
        r.m_pNode->ScaleXYZ(fScale, fScale, -fScale);
        // A pulse climbs to its peak, then returns to 1.
        if (fSpeed == r.m_fSpeedPeak) r.m_SpeedApproach.m_fTarget = 1.0f;
        if (r.m_ScaleApproach.m_fValue == r.m_fScalePeak) r.m_ScaleApproach.m_fTarget = 1.0f;
    }
}

void CKMenuBase::AnimateSprites(float a_fDt) {
    for (uint32_t i = m_aSpriteAnims.Count(); i-- > 0;) {
        CKMenuSpriteAnim& r = m_aSpriteAnims[i];
        if (IsOffScreen(r.m_pHotSpot)) continue;
        float f = r.m_bUseTimeFactor == 1 ? r.m_fTimeFactor : 1.0f;
        // During a pulse the first approach multiplies the scale and the second the speed at which
        // the phase advances.
        if (r.m_bPulse) {
            r.m_FirstApproach.Update(a_fDt);
            r.m_SecondApproach.Update(a_fDt);
            f *= r.m_SecondApproach.m_fValue;
        }
        r.m_fPhaseTime += f * a_fDt;
        const float t = r.m_fPhaseTime;
        float x = r.m_fBaseScale, y = r.m_fBaseScale;
        const bool bStill = (r.m_vAmplitude.x == 0.0f && r.m_vAmplitude.y == 0.0f) ||
                            (r.m_vFrequency.x == 0.0f && r.m_vFrequency.y == 0.0f);
        // A pulse swings the sprite even when its wobble flag is off.
        if ((r.m_bWobble || r.m_bPulse) && !bStill) {
            x = r.m_vAmplitude.x * std::sin(t * r.m_vFrequency.x - r.m_vPhase.x) + r.m_fBaseScale;
            y = r.m_vAmplitude.y * std::sin(t * r.m_vFrequency.y - r.m_vPhase.y) + r.m_fBaseScale;
        }
        if (r.m_bPulse) {
            x *= r.m_FirstApproach.m_fValue;
            y *= r.m_FirstApproach.m_fValue;
        }
        if (r.m_pObject2d) {
            // An amplitude above the base scale can drive the sum below zero: base 1, amplitude
            // 1.5 and sine -1 give -0.5, stored as 0.5 so the sprite is not mirrored.
            r.m_pObject2d->m_afScale[0] = std::fabs(x);
            r.m_pObject2d->m_afScale[1] = std::fabs(y);
        }
        // Both approaches must have arrived; ending on the first alone would cut the other one
        // short.
        if (r.m_bPulse && r.m_FirstApproach.m_fValue == r.m_FirstApproach.m_fTarget &&
            r.m_SecondApproach.m_fValue == r.m_SecondApproach.m_fTarget)
            r.m_bPulse = 0;
    }
}

void CKMenuBase::UpdateHighlights(bool a_bHeld) {
    for (uint32_t i = m_aHighlights.Count(); i-- > 0;) {
        CKMenuHighlight& r = m_aHighlights[i];
        CKParticlesNodeInterface* pNode = ParticleNode(r.m_pNode);
        if (r.m_fEndTime <= m_fTime) {
            r.m_fEndTime = kIdleTime;
            if (pNode) pNode->SetEmitting(false);
        }
        // Holding stops the emission but leaves the end time alone, so the expiry above still
        // comes at its own moment.
        if (a_bHeld && pNode) pNode->SetEmitting(false);
    }
}

void CKMenuBase::UpdateMarkers(bool a_bHeld) {
    CKMenuMarkerRecord* pRecords = GetRecords();
    // Without records the count is 0, so neither loop below touches pRecords.
    const uint8_t ui8Count = pRecords ? GetRecordCount() : 0;
    const float fRatio = HeightWidthRatio();
    for (uint8_t i = ui8Count; i-- > 0;) {
        CKMenuMarkerRecord& r = pRecords[i];
        CKParticlesNodeInterface* pNode = ParticleNode(r.m_pNode);
        CKFlashElementBase** ppObjects = GetRecordObjects(i);
        CVector2* pOffsets = GetRecordOffsets(i);
        if (pNode && ppObjects) {
            for (uint32_t j = r.m_ui32SlotCount; j-- > 0;) {
                float afPosition[2], afSize[2];
                uint8_t aui8Colour[4];
                if (!ppObjects[j] || !ppObjects[j]->GetScreenPosition(afPosition, afSize, aui8Colour)) continue;
                if (pOffsets) {
                    // Scaling x by the height-to-width ratio keeps the offset's proportions on any
                    // display: at 0.75 an x offset of 0.2 adds 0.15.
                    afPosition[0] += pOffsets[j].x * fRatio;
                    afPosition[1] += pOffsets[j].y;
                }
                // The node takes 64 positions until its queue is emptied; later ones are dropped.
                if (pNode->GetEmissionPointCount() < kMaxQueuedPositions) {
                    const CVector3 point{afPosition[0], afPosition[1], 0.0f};
                    const CVector3 direction{0.0f, 0.0f, 0.0f};
                    pNode->AddEmissionPoint(&point, &direction);
                }
            }
        }
        if (pNode) {
            // Points still queued from before count too, so a node can go on emitting when no slot
            // added one.
            pNode->SetEmitting(pNode->GetEmissionPointCount() > 0);
            pNode->SetVisible(!a_bHeld);
        }
        // Must follow the slot loop, which reads these entries.
        if (r.m_bClearEachFrame) ZeroMarkerEntries(i);
    }
    // The pass above may have switched emission on for queued points, so a held movie needs this
    // second pass to switch it off again.
    if (!a_bHeld) return;
    for (uint8_t i = ui8Count; i-- > 0;) {
        if (CKParticlesNodeInterface* pNode = ParticleNode(pRecords[i].m_pNode)) {
            pNode->SetEmitting(false);
            pNode->SetVisible(false);
        }
    }
}
