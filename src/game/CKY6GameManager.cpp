/*
 * Runs the level frame by frame. Update first lets the base class handle its requests, then, while
 * the timer runs and a level exists, moves the camera on its circle, registers the shadow casters
 * once, counts down to the next tint and walks the target through the sectors. ResetToInitial
 * takes this state back to the start, but leaves the fade object and the tint count alone. The
 * shadow components and the fade are created and destroyed here, and the service or renderer must
 * let go of them before they are destroyed.
 */
#include "game/CKY6GameManager.h"

#include <cmath>

#include "core/interfaces/CKGraphicInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/postfx/CColorizedScreenFx.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGBranch.h"
#include "graphics/scene/CSGMovable.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"

K_REGISTER_CLASS(CKY6GameManager);

int CKY6GameManager::Load(CKStream* a_pStream, int a_iKind) {
    // Other kinds read nothing from the stream and still answer 1.
    if (a_iKind == 1) {
        m_i32FirstLevel = a_pStream->ReadI32();
        RequestLevel(m_i32FirstLevel);
    }
    return 1;
}

CKY6GameManager::~CKY6GameManager() {
    RemoveCasters();
    RemoveFade();
}

void CKY6GameManager::RemoveFade() {
    if (!m_pFade) return;
    // The renderer was handed this pointer, so it is taken off the list before the object goes.
    // Without a renderer only the destroying is left to do.
    if (CRenderer* pRenderer = CRenderer::GetInstance()) pRenderer->RemoveRendable(m_pFade);
    DestroyObject(m_pFade);
    m_pFade = nullptr;
}

void CKY6GameManager::StartNextTint() {
    // Returning early leaves the tint count as it is, so a tint that could not start is not
    // skipped in the cycle.
    CRenderer* pRenderer = CRenderer::GetInstance();
    if (!pRenderer) return;
    if (!m_pFade) {
        m_pFade = dynamic_cast<CColorizedScreenFx*>(CreateObjectById(CColorizedScreenFx::kClassId));
        if (!m_pFade) return;
    }
    // A level change empties the renderer's list; adding again is harmless.
    pRenderer->AddRendable(m_pFade);
    struct Tint {
        CColor colour;
        float out, back;
    };
    // A warm glow, a cold flash and a dip toward black.
    static const Tint kTints[kTintCount] = {{CColor{255, 150, 60, 120}, 2.0f, 2.0f},
                                            {CColor{120, 190, 255, 140}, 0.5f, 2.5f},
                                            {CColor{0, 0, 0, 200}, 1.5f, 1.5f}};
    // The count picks the tint: after 4 starts, 4 % 3 = 1 gives the cold flash.
    const Tint& tint = kTints[m_ui32TintsStarted % kTintCount];
    // Same colour with zero alpha, so the fade changes only its strength and does not pass through
    // another hue.
    CColor clear = tint.colour;
    clear.a = 0;
    // Alpha blending over the finished picture, there and back again.
    m_pFade->Start(clear, 1, 0, 2, tint.colour, tint.out, tint.back);
    m_pFade->m_ui32Flags |= CColorizedScreenFx::kActive;
    ++m_ui32TintsStarted;
}

// Leaves all slots empty and the count at 0, so calling it twice does no harm. A caster is
// unregistered before its component is destroyed, because the service was given both pointers.
void CKY6GameManager::RemoveCasters() {
    CKSrvShadow* pShadows = dynamic_cast<CKSrvShadow*>(CKYellowPages::GetSrvShadow());
    for (uint32_t i = 0; i < m_ui32Casters; ++i) {
        if (pShadows && m_aCasters[i].m_ui8Registered) pShadows->RemoveCaster(&m_aCasters[i], m_apShadowCpnts[i]);
        DestroyObject(m_apShadowCpnts[i]);
        m_apShadowCpnts[i] = nullptr;
        m_apCasterNodes[i] = nullptr;
        m_aCasters[i] = CKShadowCaster();
    }
    m_ui32Casters = 0;
}

void CKY6GameManager::RegisterCasters() {
    // Set before the checks: if the service or scene root is not ready, there is no second try
    // until ResetToInitial clears the flag.
    m_bCastersTried = true;
    CKSrvShadow* pShadows = dynamic_cast<CKSrvShadow*>(CKYellowPages::GetSrvShadow());
    CRenderer* pRenderer = CRenderer::GetInstance();
    CSGBranch* pRoot = pRenderer ? pRenderer->GetSceneRootA() : nullptr;
    if (!pShadows || !pShadows->IsLoaded() || !pRoot) return;
    // Only direct children of the root are looked at, and only the first renderable of each. The
    // walk stops once all caster slots are filled.
    for (CSGLeaf* pLeaf = pRoot->m_pFirstChild; pLeaf && m_ui32Casters < kMaxCasters; pLeaf = pLeaf->m_pNext) {
        CNode* pNode = dynamic_cast<CNode*>(pLeaf);
        CGeometry* pGeometry = pNode ? dynamic_cast<CGeometry*>(pNode->m_pFirstRenderable) : nullptr;
        const float* pfSphere = pGeometry ? pGeometry->GetWorldSphere() : nullptr;
        // Translucent panes let the light through.
        if (!pfSphere || pfSphere[3] <= 0.0f || pfSphere[3] > kPropRadius ||
            (pGeometry->m_ui32Flags & CRendable::kTranslucentByData))
            continue;
        CKShadowCpnt* pComponent = dynamic_cast<CKShadowCpnt*>(CreateObjectById(CKShadowCpnt::kClassId));
        if (!pComponent) break;
        // The sphere's diameter and 30 percent more: a radius of 1 gives a shadow 2.6 wide and
        // long.
        pComponent->m_fWidth = pComponent->m_fLength = 2.6f * pfSphere[3];
        pComponent->m_fMaxHeight = 6.0f;
        pComponent->m_fMinScale = 0.5f;
        pComponent->m_fMaxDistance = pComponent->m_fFadeStart = 100.0f;
        pComponent->m_Color = CColor{0, 0, 0, 190};
        pComponent->m_fColorRate = pComponent->m_fDirectionRate = 1.0f;
        pComponent->m_ui8Always = 1;
        // The shadow lies on the floor under the sphere's centre, lifted off it a little.
        CKShadowCaster& caster = m_aCasters[m_ui32Casters];
        caster = CKShadowCaster();
        caster.m_Position = CVector3{pfSphere[0], kArenaFloorY + 0.02f, pfSphere[2]};
        // The gap between the sphere's lowest point and the floor: centre at 3 with radius 1 gives
        // 2. A prop sunk into the floor gets 0 rather than a negative height.
        caster.m_fHeight = std::fmax(0.0f, pfSphere[1] - pfSphere[3] - kArenaFloorY);
        m_apShadowCpnts[m_ui32Casters] = pComponent;
        m_apCasterNodes[m_ui32Casters] = pNode;
        ++m_ui32Casters;
        // The service receives the address of the array entry, so entries must not be moved or
        // reordered while registered. The component, node and caster of one prop share the same
        // index, which RemoveCasters relies on.
        pShadows->AddCaster(pComponent, pNode, &caster);
    }
}

void CKY6GameManager::ResetToInitial() {
    CKGameManagerBase::ResetToInitial();
    RemoveCasters();
    // Lets Update register the props again, now that the old casters are gone.
    m_bCastersTried = false;
    m_fEffectClock = 0.0f;
    m_i32TargetSector = 0;
    m_fDwell = 0.0f;
    m_fCameraAngle = 0.0f;
    MoveTargetTo(0);
    PlaceCamera();
}

void CKY6GameManager::PlaceCamera() {
    CKGraphicInterface* pGraphic = CKYellowPages::GetGraphic();
    CKObject* pFound = nullptr;
    // The display's camera node (category 11, class 5).
    if (!pGraphic || !pGraphic->FindObject(11, 5, 0, &pFound)) return;
    CSGMovable* pCamera = dynamic_cast<CSGMovable*>(pFound);
    if (!pCamera) return;
    CMatrix matrix;
    // Starting from identity drops the turn of the previous frame. Angle 0 puts the camera at (0,
    // 6, 17), a quarter turn at (17, 6, 0); LookAt then turns it to a point 1.5 above the origin.
    matrix.SetIdentity();
    matrix.m_Pos = CVector3{kCameraRadius * std::sin(m_fCameraAngle), kCameraHeight,
                            kCameraRadius * std::cos(m_fCameraAngle)};
    pCamera->SetMatrix(&matrix);
    const CVector3 centre{0.0f, 1.5f, 0.0f};
    const CVector3 up{0.0f, 1.0f, 0.0f};
    pCamera->LookAt(&centre, &up);
}

void CKY6GameManager::MoveTargetTo(int32_t a_i32Sector) {
    m_i32TargetSector = a_i32Sector;
    CKSector* pSector = m_pLevel ? m_pLevel->GetSector(a_i32Sector) : nullptr;
    // Sector 0 and a sector that does not exist both put the target at the origin, though the
    // index is still recorded. Other sectors use the middle of their box: x from -10 to 30 gives
    // 10.
    if (a_i32Sector == 0 || !pSector) {
        m_CameraTarget = CVector3{0.0f, 0.0f, 0.0f};
        return;
    }
    const CAxisAlignedBox& box = pSector->m_Box;
    m_CameraTarget = CVector3{(box.m_Max.x + box.m_Min.x) * 0.5f, (box.m_Max.y + box.m_Min.y) * 0.5f,
                              (box.m_Max.z + box.m_Min.z) * 0.5f};
}

void CKY6GameManager::Update(CKTimer* a_pFrame) {
    // Comes before the tests, so requests are handled even with a stopped timer or no level, and
    // the level test sees the result.
    ProcessRequests(a_pFrame);
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING || !m_pLevel) return;
    // Wrapping at a full turn keeps the angle small, so adding a tiny step does not lose
    // precision. One circle takes about 25 seconds.
    m_fCameraAngle = std::fmod(m_fCameraAngle + kCameraRadiansPerSecond * a_pFrame->GetDelta(0), 6.2831855f);
    PlaceCamera();
    // The props' spheres are known once the renderer has prepared a frame.
    if (!m_bCastersTried && CRenderer::GetInstance() && CRenderer::GetInstance()->GetFrameNumber() > 1)
        RegisterCasters();
    m_fEffectClock += a_pFrame->GetDelta(0);
    if (m_fEffectClock >= kEffectSeconds) {
        m_fEffectClock = 0.0f;
        StartNextTint();
    }
    m_fDwell += a_pFrame->GetDelta(0);
    // Frames within the dwell time end here, so work needed on every running frame belongs above
    // this line.
    if (m_fDwell < kDwellSeconds) return;
    m_fDwell = 0.0f;
    int32_t i32Count = static_cast<int32_t>(m_pLevel->GetSectorCount());
    // With 3 sectors the target goes 0, 1, 2, 0. A count of 0 or 1 stays at sector 0, which also
    // avoids a modulo by zero.
    MoveTargetTo(i32Count > 1 ? (m_i32TargetSector + 1) % i32Count : 0);
}
