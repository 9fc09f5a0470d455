/*
 * Works out one caster's blob shadow: whether it shows and, if so, its matrix, texture cell and
 * colour. Start ties the instance to a component, node and caster; Update then returns 1 when
 * there is nothing to draw, or 0 with its three outputs filled. Update sets target values for
 * colour and direction, outputs the current ones and eases current toward target last, so an eased
 * change shows from the next call on. A ground search also writes its results back into the
 * caster.
 */
#include "graphics/shadows/CKShadowInstance.h"

#include <cmath>
#include <cstring>

#include "core/runtime/CKTimer.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/render/CMaterial.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/scene/CSGLeaf.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"

namespace {
// Snap 0.2, no climb, layer 1 without layer 8.
const CKCollisionFilter kShadowInstanceGroundFilter = {0.2f, 0.0f, 1, 8};

uint8_t ShadowAlphaByte(float a_fValue) {
    // The negated test sends NaN to 0 as well, and the two limits keep the cast within a byte.
    // Fractions are cut: 127.9 becomes 127.
    if (!(a_fValue > 0.0f)) return 0;
    if (a_fValue >= 255.0f) return 255;
    return static_cast<uint8_t>(a_fValue);
}

// The axis of the node's frame, normalised unless the frame says it already is.
CVector3 ShadowFrameAxis(const CMatrix* a_pWorld, const CVector3& a_Axis) {
    CVector3 axis = a_Axis;
    if ((a_pWorld->m_ui32Flags & CMatrix::kTypeMask) != CMatrix::kTypeOrthonormal) Vector3Normalize(&axis);
    return axis;
}
}  // namespace

CKShadowInstance::CKShadowInstance(CKSrvShadow* a_pService)
    : m_pService(a_pService),
      m_pComponent(nullptr),
      m_pNode(nullptr),
      m_pCaster(nullptr),
      m_TargetColor{0, 0, 0, 0},
      m_CurrentColor{0, 0, 0, 0},
      m_fColorRate(0.0f),
      m_afCurrentColor{0.0f, 0.0f, 0.0f, 0.0f},
      m_TargetDirection{0.0f, 1.0f, 0.0f},
      m_CurrentDirection{0.0f, 1.0f, 0.0f},
      m_fDirectionRate(0.0f),
      m_ui8Visible(0),
      m_GroundFilter(kShadowInstanceGroundFilter) {
    m_Matrix.SetIdentity();
}

CKShadowInstance::~CKShadowInstance() = default;

void CKShadowInstance::Unused() {}

void CKShadowInstance::Start(CKShadowCpnt* a_pComponent, CSGLeaf* a_pNode, CKShadowCaster* a_pCaster) {
    m_pComponent = a_pComponent;
    m_pNode = a_pNode;
    m_pCaster = a_pCaster;
    CParticleGeometry* pParticles = m_pService ? m_pService->GetParticles() : nullptr;
    if (pParticles && pParticles->GetMaterial()) pParticles->GetMaterial()->SetTexture(m_pService->GetTexture());
    m_TargetColor = a_pComponent->m_Color;
    m_CurrentColor = a_pComponent->m_Color;
    const uint8_t* pBytes = &a_pComponent->m_Color.r;
    // The float copy keeps the fractions that bytes would lose; at 0.3 a step, a byte channel
    // would never move.
    for (int i = 0; i < 4; ++i) m_afCurrentColor[i] = pBytes[i];
    m_fColorRate = a_pComponent->m_fColorRate;
    m_fDirectionRate = a_pComponent->m_fDirectionRate;
    m_TargetDirection = {0.0f, 1.0f, 0.0f};
    m_CurrentDirection = {0.0f, 1.0f, 0.0f};
    m_GroundFilter = kShadowInstanceGroundFilter;
    m_GroundContact = CKGroundContact();
}

void CKShadowInstance::Reset(int a_iFlag) {
    if (a_iFlag != 0) return;
    // Both forms of the alpha are cleared together, because EaseColor continues from the float
    // one. The target alpha is left alone.
    m_CurrentColor.a = 0;
    m_afCurrentColor[3] = 0.0f;
}

int CKShadowInstance::Update(CKTimer* a_pFrame, CMatrix* a_pMatrixOut, float* a_pfTexCoordsOut,
                             CColor* a_pColorOut) {
    CKShadowCpnt* pCpnt = m_pComponent;
    CKShadowCaster* pCaster = m_pCaster;
    if (!pCpnt || !pCaster || !m_pNode || !m_pService) return 1;
    if (pCaster->m_ui8Flags & CKShadowCaster::kFlagHidden) return 1;
    if (!CKSrvShadow::WasDrawn(m_pNode) && !pCpnt->m_ui8Always) return 1;
    // Load can check the cell only against a service that is already loaded, so the index is
    // tested again before GetCell uses it.
    if (pCpnt->m_ui8Cell >= m_pService->GetCellCount()) return 1;

    const CMatrix* pWorld = m_pNode->GetWorldMatrix();
    // Without this flag the position, normal and height already in the caster are used as they
    // stand.
    if (pCaster->m_ui8Flags & CKShadowCaster::kFlagFindGround) {
        // The position is where the search starts; once ground is found, the contact point
        // replaces it.
        if (pCaster->m_ui8Flags & CKShadowCaster::kFlagPositionFromNode) pCaster->m_Position = pWorld->m_Pos;
        srv_collision::FindGround(&m_GroundFilter, &m_GroundContact, &pCaster->m_Position, 1);
        if (!m_GroundContact.HasGround()) return 1;
        if (m_GroundContact.m_pGround &&
            (m_GroundContact.m_pGround->GetGroundFlags() & CKGroundObject::kFlagNoShadow))
            return 1;
        m_GroundContact.GetWorldPoint(&pCaster->m_Position);
        if (!(pCaster->m_ui8Flags & CKShadowCaster::kFlagKeepNormal)) m_GroundContact.GetWorldNormal(&pCaster->m_Normal);
        if (!(pCaster->m_ui8Flags & CKShadowCaster::kFlagKeepHeight)) pCaster->m_fHeight = m_GroundContact.m_fDistance;
    }

    const CVector3& camera = *m_pService->GetCameraPosition();
    float fDistance = m_pService->DistanceToCamera(m_pNode);
    if (fDistance >= pCpnt->m_fMaxDistance && !pCpnt->m_ui8Always) return 1;

    CVector3 normal = pCaster->m_Normal;
    // A smoothed quad lies along the eased direction, and the caster's normal only becomes the
    // target that EaseDirection moves toward.
    if (pCpnt->m_ui8Smooth) {
        m_TargetDirection = normal;
        normal = m_CurrentDirection;
    }

    // Rows: right across the forward axis, up along it, at the normal.
    Vector3Normalize(&normal);
    CVector3 axis = ShadowFrameAxis(pWorld, pWorld->m_At);
    CVector3 right;
    Vector3Cross(&right, &axis, &normal);
    // A forward axis almost parallel to the normal, as when the caster points straight up from
    // flat ground, leaves hardly any cross product, so the node's up axis is tried instead.
    if (Vector3LengthSquared(&right) < kParallelLimit) {
        axis = ShadowFrameAxis(pWorld, pWorld->m_Up);
        Vector3Cross(&right, &axis, &normal);
    }
    // If both axes fail, m_Matrix keeps the rotation of the last update that succeeded, or the
    // constructor's identity.
    if (Vector3LengthSquared(&right) >= kParallelLimit) {
        Vector3Normalize(&right);
        m_Matrix.m_Right = right;
        Vector3Cross(&m_Matrix.m_Up, &normal, &right);
        m_Matrix.m_At = normal;
    }
    // Scaling and position go into a copy, so the axes kept in m_Matrix stay at unit length for
    // later calls.
    CMatrix matrix = m_Matrix;

    CVector3 toCamera = {camera.x - pCaster->m_Position.x, camera.y - pCaster->m_Position.y,
                         camera.z - pCaster->m_Position.z};
    Vector3Normalize(&toCamera);
    // Moving along the line of sight, a positive lift brings the quad nearer to the camera without
    // shifting its centre on the screen.
    Vector3AddScaled(&matrix.m_Pos, &pCaster->m_Position, &toCamera, m_pService->GetLift());

    float fHeight = pCaster->m_fHeight;
    if (fHeight > kGroundHeight) {
        // With a maximum height of 4, a height of 1 gives 0.75, so a width of 2 is drawn as 1.5.
        // Above the maximum the value turns negative and the minimum scale takes over.
        float fScale = 1.0f - fHeight / pCpnt->m_fMaxHeight;
        if (fScale < pCpnt->m_fMinScale) fScale = pCpnt->m_fMinScale;
        Vector3ScaleInPlace(&matrix.m_Right, fScale * pCpnt->m_fWidth);
        Vector3ScaleInPlace(&matrix.m_Up, fScale * pCpnt->m_fLength);
        m_CurrentColor.a = ShadowAlphaByte(m_CurrentColor.a * fScale);
        m_afCurrentColor[3] = m_CurrentColor.a;
        m_TargetColor.a = ShadowAlphaByte(m_TargetColor.a * fScale);
    } else {
        Vector3ScaleInPlace(&matrix.m_Right, pCpnt->m_fWidth);
        Vector3ScaleInPlace(&matrix.m_Up, pCpnt->m_fLength);
    }

    // The second test keeps an empty fade range from dividing by zero.
    if (fDistance > pCpnt->m_fFadeStart && pCpnt->m_fMaxDistance != pCpnt->m_fFadeStart) {
        // Alpha 200 with a fade from 10 to 30 gives 200 / 20 * 5 = 50 at distance 25. Past the
        // maximum, which only an always-drawn shadow reaches, the result is negative and clamps to
        // 0.
        m_TargetColor.a = ShadowAlphaByte(pCpnt->m_Color.a / (pCpnt->m_fMaxDistance - pCpnt->m_fFadeStart) *
                                    (pCpnt->m_fMaxDistance - fDistance));
    } else {
        // Before the fade starts, full alpha is set in all three places at once, which leaves
        // EaseColor no alpha to ease.
        m_CurrentColor.a = pCpnt->m_Color.a;
        m_afCurrentColor[3] = pCpnt->m_Color.a;
        m_TargetColor.a = pCpnt->m_Color.a;
    }

    *a_pColorOut = m_CurrentColor;
    const float* pCell = m_pService->GetCell(pCpnt->m_ui8Cell);
    for (int i = 0; i < 4; ++i) a_pfTexCoordsOut[i] = pCell[i];
    // The copied flags described the unscaled axes; a matrix still marked orthonormal or identity
    // could be handled without its scale or position.
    matrix.m_ui32Flags &= ~(CMatrix::kTypeMask | CMatrix::kFlagIdentity);
    *a_pMatrixOut = matrix;

    // Without a timer both steps are 0 and the current values stay put.
    float fFrameTime = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    EaseDirection(fFrameTime * m_fDirectionRate);
    // The rate counts full channel ranges per second: 0.5 over 0.02 seconds is a step of 2.55 out
    // of 255.
    EaseColor(fFrameTime * m_fColorRate * 255.0f);
    return 0;
}

void CKShadowInstance::EaseDirection(float a_fStep) {
    CVector3 diff = {m_TargetDirection.x - m_CurrentDirection.x, m_TargetDirection.y - m_CurrentDirection.y,
                     m_TargetDirection.z - m_CurrentDirection.z};
    if (diff.x == 0.0f && diff.y == 0.0f && diff.z == 0.0f) return;
    // Less than one step away, the direction lands on the target instead of overshooting it.
    if (Vector3LengthSquared(&diff) < a_fStep * a_fStep) {
        m_CurrentDirection = m_TargetDirection;
        return;
    }
    Vector3Normalize(&diff);
    // The path is a straight line between two directions, so the result is generally not of unit
    // length; Update normalises its copy before use.
    Vector3AddScaledInPlace(&m_CurrentDirection, &diff, a_fStep);
}

void CKShadowInstance::EaseColor(float a_fStep) {
    // The channels as arrays: red, green, blue, alpha in the colour's byte order.
    uint8_t aui8Target[4], aui8Current[4];
    std::memcpy(aui8Target, &m_TargetColor, 4);
    std::memcpy(aui8Current, &m_CurrentColor, 4);
    if (std::memcmp(aui8Target, aui8Current, 4) == 0) return;
    float afDiff[4];
    float fSquares = 0.0f;
    for (int i = 0; i < 4; ++i) {
        afDiff[i] = aui8Target[i] - m_afCurrentColor[i];
        fSquares += afDiff[i] * afDiff[i];
    }
    if (fSquares < a_fStep * a_fStep) {
        m_CurrentColor = m_TargetColor;
        return;
    }
    // The step is one distance shared by the four channels. With red 30 and green 40 short of the
    // target, the distance is 50; a step of 5 gives a scale of 0.1 and moves them by 3 and 4.
    float fScale = a_fStep / std::sqrt(fSquares);
    for (int i = 0; i < 4; ++i) {
        m_afCurrentColor[i] += afDiff[i] * fScale;
        aui8Current[i] = ShadowAlphaByte(m_afCurrentColor[i]);
    }
    std::memcpy(&m_CurrentColor, aui8Current, 4);
}
