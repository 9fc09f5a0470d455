/*
 * Culls, places, fades and draws a node that shows one entry of a spawn pool. Load fills the
 * record and AfterLoad copies the node's matrix as its home. On each call TestSpawn checks
 * distance and frustum, lets ChooseSpawnPoint follow or restart, has PlaceSpawn set the matrix
 * when needed, and writes the fade alpha; the node classes call DrawSpawn after it answers true.
 * The current instance, the followed spawn point and the pending flag carry the state from one
 * frame to the next.
 */
#include "graphics/scene/instances/CSpawnRecord.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "graphics/CDisplay.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/CNode.h"
#include "graphics/spawn/CKSpawnPool.h"
#include "graphics/spawn/CKSpawnPoolParams.h"
#include "graphics/spawn/CSpawnManager.h"
#include "graphics/spawn/CSpawnPoolRenderParam.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/scene/KitScene.h"

namespace {

// Renderable flag bit 18: drawn at any distance, never faded.
constexpr uint32_t kSpawnNoFade = 0x40000;
// Below this a direction component counts as zero.
constexpr float kSpawnTinyComponent = 1.1754944e-38f;
constexpr uint8_t kSpawnAtomicBoundsDirty = 0x1;
constexpr uint32_t kSpawnInterpolatorSphere = 0x2;

bool SpawnMainCameraPosition(CVector3* a_pOut) {
    KitFrame* pFrame = g_pMainCamera ? KitCameraGetFrame(g_pMainCamera) : nullptr;
    if (!pFrame) return false;
    const KitMatrix* pLtm = KitFrameGetLTM(pFrame);
    *a_pOut = {pLtm->m_afPos[0], pLtm->m_afPos[1], pLtm->m_afPos[2]};
    return true;
}

}  // namespace

CSpawnRecord::~CSpawnRecord() { DestroyHomeMatrix(); }

void CSpawnRecord::DestroyHomeMatrix() {
    CMatrix::Destroy(m_pHomeMatrix);
    // Release, Load, AfterLoad and the destructor can each get here, so the pointer is cleared to
    // keep one matrix from being destroyed twice.
    m_pHomeMatrix = nullptr;
}

int CSpawnRecord::Load(CKStream* a_pStream, const char* a_szRecord) {
    // The home matrix stays null until AfterLoad makes a new one, and PlaceSpawn does nothing
    // meanwhile.
    DestroyHomeMatrix();
    CKSpawnPool* pPool = StreamReadRecordRef<CKSpawnPool>(a_pStream, a_szRecord, "spawn pool");
    const int32_t i32Entry = a_pStream->ReadI32();
    float afWorld[4], afLocal[4], afBox[6];
    a_pStream->ReadF32s(afWorld, 4);
    a_pStream->ReadF32s(afLocal, 4);
    a_pStream->ReadF32s(afBox, 6);
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, a_szRecord, "short read of the spawn record");
    m_pPool = pPool;
    m_i32EntryIndex = i32Entry;
    std::memcpy(m_afWorldSphere, afWorld, sizeof(afWorld));
    std::memcpy(m_afLocalSphere, afLocal, sizeof(afLocal));
    // The stream holds the maximum corner first: afBox[0] to [2] are the maximum and afBox[3] to
    // [5] the minimum.
    std::memcpy(m_afBoxMax, afBox, sizeof(m_afBoxMax));
    std::memcpy(m_afBoxMin, afBox + 3, sizeof(m_afBoxMin));
    return 1;
}

void CSpawnRecord::AfterLoad(CNode* a_pNode) {
    DestroyHomeMatrix();
    m_pHomeMatrix = CMatrix::Create();
    if (m_pHomeMatrix) m_pHomeMatrix->Copy(a_pNode->GetModellingMatrix());
    // With -1 the next ChooseSpawnPoint answers true at once, which leads PlaceSpawn to take an
    // instance from the entry.
    m_i32CurrentInstance = -1;
    m_i32SpawnPoint = -1;
    m_ui8PlacementPending = 0;
    m_LastDirection = CVector3::XAxis;
}

bool CSpawnRecord::IsInBox(const CVector3& a_Point) const {
    return a_Point.x >= m_afBoxMin[0] && a_Point.x <= m_afBoxMax[0] && a_Point.y >= m_afBoxMin[1] &&
           a_Point.y <= m_afBoxMax[1] && a_Point.z >= m_afBoxMin[2] && a_Point.z <= m_afBoxMax[2];
}

bool CSpawnRecord::TestSpawn(CNode* a_pNode, CKTimer* a_pFrame) {
    CKSpawnPoolParams* pParams = m_pPool ? m_pPool->GetParams(m_i32EntryIndex) : nullptr;
    CSpawnPoolRenderParam* pRender = m_pPool ? m_pPool->GetRenderParam(m_i32EntryIndex) : nullptr;
    CGeometry* pFirst = a_pNode->m_pFirstRenderable;
    CVector3 camera;
    // The first renderable decides the fade: a node without one draws nothing.
    if (!pParams || !pRender || !pFirst || !SpawnMainCameraPosition(&camera)) return false;
    const CVector3& position = a_pNode->GetWorldMatrix()->m_Pos;
    const CVector3 offset{position.x - camera.x, position.y - camera.y, position.z - camera.z};
    const float fDistanceSq = Vector3LengthSquared(&offset);
    const bool bNoFade = (pFirst->m_ui32Flags & kSpawnNoFade) != 0;
    // The no-fade flag lifts the distance limit but not the frustum test. The sphere is the one
    // left by Load or the last PlaceSpawn, since placement comes later in this call.
    if ((fDistanceSq > pRender->m_fFarSq && !bNoFade) || KitCameraFrustumTestSphere(g_pMainCamera, m_afWorldSphere) == 0)
        return false;
    const uint8_t ui8Alpha = bNoFade ? 255 : pRender->FadeAlpha(fDistanceSq);

    // ChooseSpawnPoint must stay the first operand, because it can set or clear the pending flag
    // that the last one reads.
    if (ChooseSpawnPoint(pParams) || (pParams->m_ui32Flags & CKSpawnPoolParams::kFlagLooping) || m_ui8PlacementPending)
        PlaceSpawn(a_pNode, pParams, a_pFrame);

    // The first renderable's alpha stands for the whole list: if it already matches, no renderable
    // is touched.
    if (ui8Alpha == pFirst->m_Colour.a) return true;
    for (CGeometry* pGeometry = pFirst; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
        const uint32_t ui32Kind = pGeometry->GetMaterialKind();
        // At a fade alpha of 120, a renderable flagged kTranslucentByData with material kind 3
        // keeps 255, while one with kind 0 or 7 takes 120 and is marked translucent.
        const bool bKeepOpaque =
            (pGeometry->m_ui32Flags & CRendable::kTranslucentByData) && ui32Kind >= 1 && ui32Kind <= 6;
        pGeometry->m_Colour.a = bKeepOpaque ? 255 : ui8Alpha;
        pGeometry->SetTranslucent(pGeometry->m_Colour.a < 255);
    }
    return true;
}

bool CSpawnRecord::ChooseSpawnPoint(CKSpawnPoolParams* a_pParams) {
    if (m_i32CurrentInstance == -1) return true;
    const bool bRunning = a_pParams->IsInstanceRunning(m_i32CurrentInstance);
    // A finished shake has nothing left to place, so the pending flag falls with it.
    if (!bRunning) m_ui8PlacementPending = 0;
    if (!(a_pParams->m_ui32Flags & CKSpawnPoolParams::kFlagEnabled) ||
        (a_pParams->m_ui32Flags & CKSpawnPoolParams::kFlagLooping))
        return false;
    CSpawnManager* pManager = CSpawnManager::GetCurrent();
    if (!pManager) return false;

    if (CSpawnManager::SpawnPoint* pPoint = m_i32SpawnPoint >= 0 ? pManager->GetSpawnPoint(uint32_t(m_i32SpawnPoint)) : nullptr) {
        // The followed point is kept while its object stays in the box. A running shake is simply
        // placed again; a stopped one restarts, unless the point's direction is zero, and then
        // PlaceSpawn puts the node back at home.
        if (pPoint->m_pObject && IsInBox(pPoint->m_pObject->GetWorldMatrix()->m_Pos)) {
            if (bRunning) return true;
            const CVector3& direction = pPoint->m_Direction;
            if (std::fabs(direction.x) < kSpawnTinyComponent && std::fabs(direction.y) < kSpawnTinyComponent &&
                std::fabs(direction.z) < kSpawnTinyComponent)
                return true;
            m_LastDirection = direction;
            a_pParams->RestartInstance(m_i32CurrentInstance);
            return true;
        }
        m_i32SpawnPoint = -1;
        // The point has left the box, but a shake still running goes on being placed through the
        // pending flag, although this call answers false.
        m_ui8PlacementPending = bRunning ? 1 : 0;
        return false;
    }
    m_i32SpawnPoint = -1;
    for (uint32_t i = 0; i < pManager->GetSpawnPointCount(); ++i) {
        CSpawnManager::SpawnPoint* pPoint = pManager->GetSpawnPoint(i);
        if (!pPoint->m_pObject || !IsInBox(pPoint->m_pObject->GetWorldMatrix()->m_Pos)) continue;
        m_i32SpawnPoint = int32_t(i);
        // A point found during a running shake is followed from now on but does not interrupt it;
        // a restart has to wait until the shake has stopped.
        if (bRunning) return false;
        a_pParams->RestartInstance(m_i32CurrentInstance);
        m_LastDirection = pPoint->m_Direction;
        return true;
    }
    return false;
}

void CSpawnRecord::PlaceSpawn(CNode* a_pNode, CKSpawnPoolParams* a_pParams, CKTimer* a_pFrame) {
    if (!(a_pParams->m_ui32Flags & CKSpawnPoolParams::kFlagEnabled) || !m_pHomeMatrix) return;
    // The instance is taken on the first placement and kept until AfterLoad resets it.
    if (m_i32CurrentInstance == -1) m_i32CurrentInstance = a_pParams->NextInstance();
    if (!a_pParams->IsInstanceRunning(m_i32CurrentInstance)) {
        a_pNode->SetMatrix(m_pHomeMatrix);
        return;
    }
    const CMatrix* pShake = nullptr;
    if (a_pParams->m_ui32Flags & CKSpawnPoolParams::kFlagLooping) {
        pShake = a_pParams->GetInstanceMatrix(m_i32CurrentInstance, nullptr, false, a_pFrame);
    } else {
        CVector3 direction;
        // The shake is applied before the home matrix, so the direction is first turned back
        // through the home rotation into that same space.
        m_pHomeMatrix->InverseRotateVectors(&direction, &m_LastDirection, 1);
        Vector3Normalize(&direction);
        pShake = a_pParams->GetInstanceMatrix(m_i32CurrentInstance, &direction, true, a_pFrame);
    }
    if (!pShake) return;
    CMatrix placed;
    // Shake first, then home: the node moves about its resting place, and starting from the home
    // matrix each time keeps shakes from adding up.
    placed.SetProduct(pShake, m_pHomeMatrix);
    a_pNode->SetMatrix(&placed);
    // The transform is brought up to date before the world sphere is taken from the node; the next
    // TestSpawn culls with that sphere.
    a_pNode->UpdateTransform(true);
    CVector3 centre{m_afLocalSphere[0], m_afLocalSphere[1], m_afLocalSphere[2]}, worldCentre;
    a_pNode->GetWorldBoundingSphere(&worldCentre, &m_afWorldSphere[3], &centre, m_afLocalSphere[3]);
    m_afWorldSphere[0] = worldCentre.x, m_afWorldSphere[1] = worldCentre.y, m_afWorldSphere[2] = worldCentre.z;
}

void CSpawnRecord::DrawSpawn(CNode* a_pNode, CRenderList** a_ppRenderLists, CKTimer* a_pFrame, const float* a_pfSphere,
                             KitCamera* a_pCamera) {
    for (CGeometry* pGeometry = a_pNode->m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
        KitAtomic* pAtomic = pGeometry->GetAtomic();
        if (a_pfSphere && pAtomic) {
            // UpdateMorph runs before the copy, so the sphere given by the caller is the one that
            // remains; the flag is then cleared so that the next draw does not repeat this.
            if (pAtomic->m_ui32InterpolatorFlags & kSpawnInterpolatorSphere) pGeometry->UpdateMorph();
            std::memcpy(pAtomic->m_afBoundingSphere, a_pfSphere, sizeof(float) * 4);
            pAtomic->m_ui32InterpolatorFlags &= ~kSpawnInterpolatorSphere;
            pAtomic->m_ui8Private |= kSpawnAtomicBoundsDirty;
        }
        pGeometry->PrepareDraw(a_pNode);
    }
    a_pNode->GetFrame()->m_ui8Private &= ~CSGMovable::kSubtreeObjectsDirty;
    // Queuing is a second pass, so the whole list has been prepared and the frame's flag cleared
    // before the first renderable is updated.
    for (CGeometry* pGeometry = a_pNode->m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry)
        pGeometry->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
}
