/*
 * Tests one crowd instance for visibility and passes the answer to its crowd player. Update places
 * the player's sphere with the node's world matrix, tests it against the frustum and gives the
 * result to MarkCrowdPlayer, which stamps node and player with the frame number. Until
 * SetCrowdPlayer has supplied a sphere, Update just visits the children. Sphere and player are
 * borrowed pointers, so Release clears them without destroying anything.
 */
#include "graphics/scene/instances/CClone.h"

#include "core/io/CKStream.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitTeam.h"

K_REGISTER_CLASS(CClone);

CClone::CClone() : m_ui16Value(0), m_ui16InstanceIndex(0), m_pfSphere(nullptr), m_pTeamPlayer(nullptr) {}

CClone::~CClone() = default;

void CClone::Release() {
    m_pfSphere = nullptr;
    m_pTeamPlayer = nullptr;
    // Both lists are cut before the base call, which goes straight to the leaf's Release, so
    // CNode's own Release does not run here.
    m_pFirstRenderable = nullptr;
    m_pFirstChild = nullptr;
    CSGLeaf::Release();
}

int CClone::Load(CKStream* a_pStream, int a_iKind) {
    const int iNode = CNode::Load(a_pStream, a_iKind);
    if (iNode != 1) return iNode;
    // Both numbers go into locals first, so a short read leaves these two members unchanged.
    const uint16_t ui16Value = a_pStream->ReadU16();
    const uint16_t ui16Index = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "clone", "short read of the instance index");
    m_ui16Value = ui16Value;
    m_ui16InstanceIndex = ui16Index;
    return 1;
}

int CClone::AfterLoad(int a_iKind) { return CSGLeaf::AfterLoad(a_iKind); }

void CClone::SetCrowdPlayer(float* a_pfSphere, KitTeamPlayer* a_pPlayer) {
    m_pfSphere = a_pfSphere;
    m_pTeamPlayer = a_pPlayer;
}

void MarkCrowdPlayer(CNode* a_pNode, KitTeamPlayer* a_pPlayer, int a_iFrustum, const float* a_pfWorldSphere) {
    if (a_iFrustum == 0 || !a_pPlayer) return;
    // Distances are compared squared and from the sphere's centre: an offset of (3, 4, 0) from the
    // camera gives 25, so a limit of 16 leaves both stamps untouched. Without a main camera or a
    // frame on it, this check is skipped.
    if (a_pNode->IsDistanceCulled() && g_pMainCamera) {
        if (KitFrame* pCameraFrame = KitCameraGetFrame(g_pMainCamera)) {
            const KitMatrix* pLtm = KitFrameGetLTM(pCameraFrame);
            float fDistanceSq = 0.0f;
            for (int i = 0; i < 3; ++i) {
                const float d = a_pfWorldSphere[i] - pLtm->m_afPos[i];
                fDistanceSq += d * d;
            }
            if (fDistanceSq > a_pNode->m_fMaxDistanceSq) return;
        }
    }
    const CRenderer* pRenderer = CRenderer::GetInstance();
    const uint16_t ui16Frame = pRenderer ? pRenderer->GetFrameNumber() : 1;
    a_pNode->m_ui16FrameStamp = ui16Frame;
    a_pPlayer->m_ui32VisibleStamp = ui16Frame;
    // Result 0 has already returned, so 1 asks for clipping and 2 does not.
    KitTeamPlayerSetClip(a_pPlayer, a_iFrustum == 1);
    // The transform pass wrote the node's world matrix itself: the crowd's frames under it
    // recompute from it at the draw's query of their world matrices.
    KitFrame* pFrame = a_pNode->GetFrame();
    pFrame->m_pRoot->m_ui8Private |= CSGMovable::kHierarchyNeedsUpdate;
    for (KitFrame* pBelow = pFrame->m_pChild; pBelow; pBelow = pBelow->m_pNext)
        pBelow->m_ui8Private |= CSGMovable::kSubtreeNeedsUpdate | CSGMovable::kSubtreeObjectsDirty;
}

void CClone::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen()) return;
    if (m_pfSphere) {
        const CMatrix* pWorld = GetWorldMatrix();
        const CVector3 centre{m_pfSphere[0], m_pfSphere[1], m_pfSphere[2]};
        CVector3 world{};
        pWorld->TransformPoints(&world, &centre, 1);
        const float afSphere[4] = {world.x, world.y, world.z, m_pfSphere[3]};
        // The crowd is drawn with the main camera, whichever camera this pass has.
        KitCamera* pCamera = g_pMainCamera ? g_pMainCamera : a_pCamera;
        // With no camera at all the result is 2, so the player is stamped and left unclipped.
        const int iFrustum = pCamera ? KitCameraFrustumTestSphere(pCamera, afSphere) : 2;
        MarkCrowdPlayer(this, m_pTeamPlayer, iFrustum, afSphere);
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
    m_pFrame->m_ui8Private &= ~kSubtreeObjectsDirty;
}
