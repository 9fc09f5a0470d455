/*
 * Keeps one focus point that trails a followed object. SwitchCamera picks the object and decides
 * between blend and cut; Update then moves the focus each frame, by the blend while its clock runs
 * and straight to the object afterwards. The focus counts as valid once SetFocus or a readable
 * followed position has supplied it.
 */
#include "sample/CKSampleCameraFocus.h"

#include <algorithm>
#include <cmath>

#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "graphics/scene/CSGMovable.h"

// As without a camera service: opaque white.
void CKSampleCameraFocus::GetMainFogColor(CColor* a_pOut) { *a_pOut = CColor::White; }

void CKSampleCameraFocus::GetFogColor(CColor* a_pOut) { *a_pOut = CColor::White; }

void CKSampleCameraFocus::Reset() {
    m_pFollowed = nullptr;
    m_Focus = m_BlendStart = CVector3{0.0f, 0.0f, 0.0f};
    m_fBlendTime = m_fBlendClock = 0.0f;
    m_bHasFocus = false;
    m_ui32Switches = m_ui32Cuts = 0;
}

bool CKSampleCameraFocus::FollowedPosition(CVector3* a_pOut) const {
    // The cast yields null both for no followed object and for one that is not a CSGMovable, so
    // one test covers both.
    auto* pNode = dynamic_cast<CSGMovable*>(m_pFollowed);
    const CMatrix* pWorld = pNode ? pNode->GetWorldMatrix() : nullptr;
    if (!pWorld) return false;
    *a_pOut = pWorld->m_Pos;
    return true;
}

void CKSampleCameraFocus::SwitchCamera(CKObject* a_pCamera, float a_fBlendTime, bool a_bFollow) {
    if (!a_bFollow || !a_pCamera) return;
    m_pFollowed = a_pCamera;
    ++m_ui32Switches;
    // A blend needs a finite, positive time and a valid focus to start from; anything else is a
    // cut.
    const bool bBlend = a_fBlendTime > 0.0f && std::isfinite(a_fBlendTime) && m_bHasFocus;
    if (!bBlend) ++m_ui32Cuts;
    // Taken from the current focus before a cut can overwrite it, so a switch in the middle of a
    // blend goes on from the point reached.
    m_BlendStart = m_Focus;
    m_fBlendTime = bBlend ? a_fBlendTime : 0.0f;
    m_fBlendClock = 0.0f;
    if (!bBlend && FollowedPosition(&m_Focus)) m_bHasFocus = true;
}

bool CKSampleCameraFocus::Update(float a_fDelta) {
    CVector3 target;
    if (!FollowedPosition(&target)) return m_bHasFocus;
    if (IsBlending()) {
        m_fBlendClock += a_fDelta;
        // Eased in and out: a cosine blend.
        const float fT = std::clamp(m_fBlendClock / m_fBlendTime, 0.0f, 1.0f);
        // Maps 0 to 0, 0.5 to 0.5 and 1 to 1, with slow ends: a quarter of the time gives about
        // 0.146 of the way. The target is read anew each frame, so the blend ends on a moving
        // object.
        const float fW = 0.5f - 0.5f * std::cos(3.1415927f * fT);
        m_Focus = CVector3{m_BlendStart.x + (target.x - m_BlendStart.x) * fW,
                           m_BlendStart.y + (target.y - m_BlendStart.y) * fW,
                           m_BlendStart.z + (target.z - m_BlendStart.z) * fW};
    } else {
        m_Focus = target;
    }
    m_bHasFocus = true;
    return true;
}
