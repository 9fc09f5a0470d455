/*
 * Plays a ball that its owner starts, steers and fades. Start resets the play and drops the
 * followed node and the direction, so SetFollowNode and SetDirection have to come after it. Each
 * Update then scrolls the texture, places the node and moves the opacity; a finished fade in turns
 * the ball's own light on, a finished fade out calls End. The flag byte carries the state between
 * these calls, and m_Turn keeps the last good orientation when a frame yields no new one.
 */
#include "effects/arcs/CKFireBallNodeFx.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "effects/arcs/ArcNodeLooks.h"
#include "effects/arcs/CKFireBallFxData.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CMaterial.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/scene/nodes/CSGLight.h"

K_REGISTER_CLASS(CKFireBallNodeFx);

namespace {

constexpr const char* kFireBallNodeRecord = "fire ball node";

// The rows of a matrix without their lengths; false when one has none.
bool FireBallUnitRows(const CMatrix& a_Source, CMatrix* a_pOut) {
    // Normalising works on a copy, so a row of zero length leaves the output untouched and Place
    // keeps the ball's last turn.
    CMatrix m = a_Source;
    if (Vector3Normalize(&m.m_Right) == 0.0f || Vector3Normalize(&m.m_Up) == 0.0f ||
        Vector3Normalize(&m.m_At) == 0.0f)
        return false;
    a_pOut->m_Right = m.m_Right;
    a_pOut->m_Up = m.m_Up;
    a_pOut->m_At = m.m_At;
    return true;
}

// An offset that runs past 1 starts again at 0.
float FireBallScroll(float a_fOffset, float a_fAdd) {
    const float f = a_fOffset + a_fAdd;
    // The excess is dropped: 0.95 + 0.1 gives 0, not 0.05, while exactly 1 stays 1.
    return f > 1.0f ? 0.0f : f;
}

}  // namespace

int CKFireBallNodeFx::LoadFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKObject* pLight = nullptr;
    StreamReadObjectRef(a_pStream, &pLight);
    const int32_t i32Extra = a_pStream->ReadI32();
    const uint8_t ui8Flags = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kFireBallNodeRecord, "the record ends inside its fields");
    if (pLight && !pLight->IsKindOf(CSGLight::kClassId))
        return RefuseRecord(a_pStream, kFireBallNodeRecord, "a light reference that names no scene-graph light");
    m_pLight = static_cast<CSGLight*>(pLight);
    m_i32Extra = i32Extra;
    m_ui8Flags = ui8Flags;
    return 1;
}

void CKFireBallNodeFx::SaveFields(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return;
    StreamWriteObjectRef(a_pStream, m_pLight);
    a_pStream->WriteI32(m_i32Extra);
    a_pStream->WriteU8(m_ui8Flags);
}

int CKFireBallNodeFx::AfterLoad(int a_iKind) {
    if (m_pNode) arc_looks::SetTransparencyMode(m_pNode, kTransparencyMode);
    m_pFollowNode = nullptr;
    return CKNodeFx3d::AfterLoad(a_iKind);
}

int CKFireBallNodeFx::Notify(int a_iCode) {
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    if (m_pLight) m_pLight->Notify(a_iCode);
    return CKNodeFx3d::Notify(a_iCode);
}

void CKFireBallNodeFx::Release() {
    m_pLight = nullptr;
    m_pFollowNode = nullptr;
    CKNodeFx3d::Release();
}

int CKFireBallNodeFx::SetFxData(CKFxDataInterface* a_pData) {
    // Data of another class gives null here: Start then does nothing and Update goes straight to
    // End.
    m_pBallData = dynamic_cast<const CKFireBallFxData*>(a_pData);
    return CKNodeFx3d::SetFxData(a_pData);
}

// ---------------------------------------------------------------- steering

void CKFireBallNodeFx::SetFollowNode(CSGLeaf* a_pNode, void* a_pOwner) {
    if (IsOwnedBy(a_pOwner)) m_pFollowNode = a_pNode;
}

void CKFireBallNodeFx::SetDirection(const CVector3* a_pDirection, void* a_pOwner) {
    // Stored reversed but not normalised, as Place takes the length off its own copy: flying along
    // (0, 0, 5) stores (0, 0, -5).
    if (IsOwnedBy(a_pOwner) && a_pDirection) Vector3Negate(a_pDirection, &m_vDirection);
}

void CKFireBallNodeFx::FadeOut(void* a_pOwner) {
    // Only the bit is set. kFadingIn may still be on, since Update tests the fade out first and
    // the opacity falls from wherever it stands.
    if (IsOwnedBy(a_pOwner)) m_ui8Flags |= kFadingOut;
}

// ---------------------------------------------------------------- life

void CKFireBallNodeFx::SwitchLight(bool a_bOn) {
    if (!m_pLight) return;
    if (a_bOn) {
        m_pLight->SetFrozen(false);
        m_pLight->m_ui32Flags |= kLightEnabled;
    } else {
        m_pLight->m_ui32Flags &= ~kLightEnabled;
    }
}

void CKFireBallNodeFx::Start() {
    CSGLeaf* pLeaf = GetSceneNode();
    if (!pLeaf || !m_pBallData) return;
    m_ui8Flags &= ~kIdle;
    m_ui8Alpha = 0;
    m_fAlpha = 0.0f;
    // A ball started again in mid fade out must not go on fading, so that bit goes as the fade in
    // begins.
    m_ui8Flags = uint8_t((m_ui8Flags | kFadingIn) & ~kFadingOut);
    Unfreeze();
    m_vDirection = CVector3{0.0f, 0.0f, 0.0f};
    m_pFollowNode = nullptr;
    m_Turn.SetIdentity();
    const CVector3 origin{0.0f, 0.0f, 0.0f};
    // Without a followed node Place keeps the matrix's own position, so the place of the last play
    // would show again.
    MatrixSetPos(pLeaf->GetModellingMatrix(), &origin);
    pLeaf->MarkChanged();
    arc_looks::SetOpacity(m_pNode, 0);
}

void CKFireBallNodeFx::End() {
    m_ui8Flags |= kIdle;
    if (!(m_ui8Flags & kLightExternal) && m_pLight) {
        SwitchLight(false);
        m_pLight->SetFrozen(true);
    }
    m_ui8Flags &= uint8_t(~(kLightOn | kFadingOut));
    Freeze();
    m_pFollowNode = nullptr;
    m_vDirection = CVector3{0.0f, 0.0f, 0.0f};
}

void CKFireBallNodeFx::ScrollTexture(float a_fStep) {
    CGeometry* pGeometry = arc_looks::Renderable(m_pNode, 0);
    CMaterial* pMaterial = pGeometry ? pGeometry->GetMaterial() : nullptr;
    CMatrix* pTransform = pMaterial ? pMaterial->GetUVTransform() : nullptr;
    if (!pTransform) return;
    pTransform->m_Pos.x = FireBallScroll(pTransform->m_Pos.x, a_fStep * m_pBallData->m_fUSpeed);
    pTransform->m_Pos.y = FireBallScroll(pTransform->m_Pos.y, a_fStep * m_pBallData->m_fVSpeed);
    // With an offset the matrix is no longer an identity; left set, the flag would let users of
    // the matrix skip the offset.
    pTransform->m_ui32Flags &= ~CMatrix::kFlagIdentity;
}

// A direction wins over the followed node's rotation, but the position comes from the followed
// node whenever there is one. With neither, turn and position stay as they were. Needs a scene
// node and data, which Update has checked.
void CKFireBallNodeFx::Place() {
    CSGLeaf* pLeaf = GetSceneNode();
    CMatrix* pModelling = pLeaf->GetModellingMatrix();
    CVector3 direction = m_vDirection;
    if (Vector3Normalize(&direction) != 0.0f) {
        CMatrix turn = m_Turn;
        CVector3 right = turn.m_Right;
        Vector3Normalize(&right);
        // A way nearly along the right row takes the at row as reference.
        if (std::fabs(Vector3Dot(&right, &direction)) < 0.01f) {
            if (turn.BuildUpFixedAtFromCross(&direction, &right)) m_Turn = turn;
        } else {
            CVector3 at = turn.m_At;
            Vector3Normalize(&at);
            if (turn.BuildUpFixedRightFromCross(&direction, &at)) m_Turn = turn;
        }
    } else if (m_pFollowNode) {
        FireBallUnitRows(*m_pFollowNode->GetWorldMatrix(), &m_Turn);
    }
    CVector3 position = pModelling->m_Pos;
    if (m_pFollowNode) {
        // Brought up to date: its owner may have moved it this frame.
        m_pFollowNode->UpdateWorldMatrix();
        position = m_pFollowNode->GetWorldMatrix()->m_Pos;
        if ((m_ui8Flags & kLightOn) && !(m_ui8Flags & kLightExternal) && m_pLight) {
            MatrixSetPos(m_pLight->GetModellingMatrix(), &position);
            m_pLight->MarkChanged();
        }
    }
    const CVector3 scale{m_pBallData->m_fWidth, m_pBallData->m_fHeight, m_pBallData->m_fWidth};
    // m_Turn holds no scale, so the size is applied afresh each frame. Taking the rows back from
    // the scaled matrix would compound it: a width of 2 would be 4 on the next frame.
    arc_looks::WriteScaledRows(pModelling, m_Turn.m_Right, m_Turn.m_Up, m_Turn.m_At, scale, position);
    pLeaf->MarkChanged();
}

void CKFireBallNodeFx::Update(CKTimer* a_pFrame) {
    if (!GetSceneNode() || !m_pBallData) {
        End();
        return;
    }
    const float fStep = arc_looks::FrameStep(a_pFrame);
    ScrollTexture(fStep);
    Place();
    // The opacity moves in floats: a slow fade adds less than one a frame.
    if (m_ui8Flags & kFadingOut) {
        // End leaves an external light alone, so its enabled bit is cleared here, from the first
        // frame of the fade.
        if (m_ui8Flags & kLightExternal) SwitchLight(false);
        m_ui8Flags &= uint8_t(~kLightOn);
        m_fAlpha -= fStep * m_pBallData->m_fFadeOutSpeed;
        // At speed 500 and steps of 0.1 s, 255 falls to 205, 155, 105, 55, 5 and then -45, which
        // is set to 0 and ends the play on the sixth update.
        if (m_fAlpha < 0.0f) {
            m_fAlpha = 0.0f;
            m_ui8Flags &= uint8_t(~(kFadingOut | kLightOn));
            End();
        }
    } else if (m_ui8Flags & kFadingIn) {
        m_fAlpha += fStep * m_pBallData->m_fFadeInSpeed;
        // The test is strict: an opacity of exactly 255 needs one more step before the light comes
        // on.
        if (m_fAlpha > 255.0f) {
            m_fAlpha = 255.0f;
            m_ui8Flags &= uint8_t(~kFadingIn);
            if (!(m_ui8Flags & kLightExternal)) SwitchLight(true);
            m_ui8Flags |= kLightOn;
        }
    }
    m_ui8Alpha = arc_looks::AlphaByte(m_fAlpha);
    arc_looks::SetOpacity(m_pNode, m_ui8Alpha);
}
