/*
 * Gives effect code guarded access to the geometry, colours and matrix of a scene node. Calls that
 * take a node go through one type check, then walk its linked list of renderables; a node of
 * another kind gives an empty walk instead of an error. Vertex writers ask WritableMesh first,
 * lock the mesh, write and unlock through the owning CGeometry. The view helpers chain:
 * GetViewRows supplies axes to FaceView, whose rows WriteScaledRows stores. The functions keep no
 * state between calls.
 */
#include "effects/arcs/ArcNodeLooks.h"

#include <cmath>

#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/runtime/CKTimer.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "platform/kit/scene/KitScene.h"

namespace arc_looks {

namespace {

// The kind is tested before the static cast, so null and objects that are no CNode both come back
// as null.
const CNode* ArcLooksNode(const CKObject* a_pNode) {
    return a_pNode && a_pNode->IsKindOf(CNode::kClassId) ? static_cast<const CNode*>(a_pNode) : nullptr;
}

// Every renderable of the node in turn; the list read from a file is bounded.
template <class Visit>
void ArcLooksEachRenderable(CKObject* a_pNode, Visit&& a_fVisit) {
    const CNode* pNode = ArcLooksNode(a_pNode);
    uint32_t ui32Seen = 0;
    // The count ends the walk even if the list loops back on itself.
    for (CGeometry* p = pNode ? pNode->m_pFirstRenderable : nullptr; p && ui32Seen < CNode::kMaxRenderables;
         p = p->m_pNextGeometry, ++ui32Seen)
        a_fVisit(p);
}

}  // namespace

CGeometry* Renderable(const CKObject* a_pNode, uint32_t a_ui32Index) {
    const CNode* pNode = ArcLooksNode(a_pNode);
    CGeometry* pGeometry = pNode ? pNode->m_pFirstRenderable : nullptr;
    for (uint32_t i = 0; i < a_ui32Index && pGeometry; ++i) pGeometry = pGeometry->m_pNextGeometry;
    return pGeometry;
}

KitGeometry* WritableMesh(CGeometry* a_pGeometry, int32_t a_i32Vertices, bool a_bPositions, bool a_bTexCoords,
                          bool a_bColours) {
    KitGeometry* pMesh = a_pGeometry ? a_pGeometry->GetRwGeometry() : nullptr;
    // Callers write straight into the arrays, so each array they name is tested here. Only the
    // first morph target and the first texture coordinate set are looked at.
    if (!pMesh || pMesh->m_pNative || pMesh->m_i32Vertices < a_i32Vertices) return nullptr;
    if (a_bPositions && (!pMesh->m_pMorphTargets || !pMesh->m_pMorphTargets[0].m_pPositions)) return nullptr;
    if (a_bTexCoords && !pMesh->m_apTexCoords[0]) return nullptr;
    if (a_bColours && !pMesh->m_pColours) return nullptr;
    return pMesh;
}

void SetOpacity(CKObject* a_pNode, uint8_t a_ui8Alpha) {
    ArcLooksEachRenderable(a_pNode, [a_ui8Alpha](CGeometry* a_pGeometry) {
        a_pGeometry->m_Colour.a = a_ui8Alpha;
        // 255 counts as opaque and 254 already as translucent.
        a_pGeometry->SetTranslucent(a_ui8Alpha < 255);
    });
}

void SetTransparencyMode(CKObject* a_pNode, int a_iMode) {
    ArcLooksEachRenderable(a_pNode, [a_iMode](CGeometry* a_pGeometry) { a_pGeometry->SetTransparencyMode(a_iMode); });
}

void SetVertexColour(CKObject* a_pNode, const CColor& a_Colour) {
    ArcLooksEachRenderable(a_pNode, [&a_Colour](CGeometry* a_pGeometry) {
        // A minimum of 0 vertices is enough, because the loop runs to the mesh's own count. Each
        // vertex takes four bytes in the order r, g, b, a.
        KitGeometry* pMesh = WritableMesh(a_pGeometry, 0, false, false, true);
        if (!pMesh || !KitGeometryLock(pMesh, KIT_GEOMETRY_LOCK_PRELIGHT)) return;
        for (int32_t v = 0; v < pMesh->m_i32Vertices; ++v) {
            uint8_t* pColour = pMesh->m_pColours + 4 * v;
            pColour[0] = a_Colour.r, pColour[1] = a_Colour.g, pColour[2] = a_Colour.b, pColour[3] = a_Colour.a;
        }
        a_pGeometry->UnlockGeometry();
    });
}

void GetViewRows(CVector3* a_pRight, CVector3* a_pUp, CVector3* a_pAt) {
    const CVector3* pDirection = srv_camera::GetCameraDirection();
    CVector3 at = pDirection ? *pDirection : CVector3{0.0f, 0.0f, 1.0f};
    if (Vector3Normalize(&at) == 0.0f) at = CVector3{0.0f, 0.0f, 1.0f};
    // With at = (0, 0, 1) the cross products give right = (1, 0, 0) and up = (0, 1, 0).
    const CVector3 worldUp{0.0f, 1.0f, 0.0f};
    CVector3 right;
    Vector3Cross(&right, &worldUp, &at);
    // Looking straight up or down: any level right will do.
    if (Vector3Normalize(&right) == 0.0f) right = CVector3{1.0f, 0.0f, 0.0f};
    CVector3 up;
    Vector3Cross(&up, &at, &right);
    *a_pRight = right;
    *a_pUp = up;
    *a_pAt = at;
}

void FaceView(const CVector3& a_Along, const CVector3& a_ViewRight, const CVector3& a_ViewAt, CVector3* a_pRight,
              CVector3* a_pUp, CVector3* a_pAt) {
    CVector3 at = a_Along;
    if (Vector3Normalize(&at) == 0.0f) at = CVector3{0.0f, 0.0f, 1.0f};
    CVector3 right;
    // For a ribbon along (1, 0, 0) seen along (0, 0, 1), right is (0, -1, 0) and up is (0, 0, 1):
    // the flat side, whose normal is up, lies across the line of sight.
    Vector3Cross(&right, &at, &a_ViewAt);
    // Seen end on, the ribbon keeps the view's right as its width.
    if (Vector3Normalize(&right) == 0.0f) right = a_ViewRight;
    CVector3 up;
    Vector3Cross(&up, &right, &at);
    *a_pRight = right;
    *a_pUp = up;
    *a_pAt = at;
}

void WriteScaledRows(CMatrix* a_pMatrix, const CVector3& a_Right, const CVector3& a_Up, const CVector3& a_At,
                     const CVector3& a_Scale, const CVector3& a_Position) {
    Vector3Scale(&a_pMatrix->m_Right, &a_Right, a_Scale.x);
    Vector3Scale(&a_pMatrix->m_Up, &a_Up, a_Scale.y);
    Vector3Scale(&a_pMatrix->m_At, &a_At, a_Scale.z);
    a_pMatrix->m_Pos = a_Position;
    // The old flags described the rows just overwritten, so they are cleared with them.
    a_pMatrix->m_ui32Flags &= ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity);
}

float FrameStep(const CKTimer* a_pFrame) {
    const float fStep = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    return std::isfinite(fStep) && fStep > 0.0f ? fStep : 0.0f;
}

uint8_t AlphaByte(float a_fAlpha) {
    // Written as a negated test so that a value that is no number also gives 0. Fractions are cut
    // off: 254.9 becomes 254.
    if (!(a_fAlpha > 0.0f)) return 0;
    return a_fAlpha >= 255.0f ? 255 : static_cast<uint8_t>(a_fAlpha);
}

}  // namespace arc_looks
