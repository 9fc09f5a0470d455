// The actor operations of the bloc base: the animation of the actor's animated node, its
// place and scale, the ground under it and its blob shadow.
#include <cmath>

#include "core/math/CMatrix.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKHookRoot.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/scene/CSGSectorRoot.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKShadowInstance.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "scripting/cinematics/CKCinematicBloc.h"
#include "scripting/cinematics/CKCinematicSceneData.h"

namespace {

// Null covers a missing record, no dictionary and an object of another class, so callers need a
// single test.
const CAnimationDictionary* ActorBlocDictionary(const CKCinematicSceneData* a_pRecord) {
    CKObject* p = a_pRecord ? a_pRecord->m_pAnimations : nullptr;
    return p && p->IsKindOf(CAnimationDictionary::kClassId) ? static_cast<const CAnimationDictionary*>(p) : nullptr;
}

// A negative index means no animation and is caught before the cast, where -1 would become
// 4294967295. The null result is passed on to the node as it is.
const KitAnimation* ActorBlocAnimation(const CKCinematicSceneData* a_pRecord, int32_t a_i32Index) {
    const CAnimationDictionary* pDictionary = ActorBlocDictionary(a_pRecord);
    return pDictionary && a_i32Index >= 0 ? pDictionary->GetAnimation(static_cast<uint32_t>(a_i32Index)) : nullptr;
}

// The shadow records the shadow service draws for this component on this node: the hook
// owns them, the service lists them, in its slots or waiting for one.
template <class Fn>
void ForEachActorBlocCaster(CKObject* a_pShadow, const CSGLeaf* a_pNode, Fn a_Fn) {
    // Without the service or a shadow component no record is visited.
    auto* pService = CKSrvShadow::Get();
    if (!pService || !a_pShadow) return;
    auto visit = [&](CKShadowCpnt* a_pComponent, const CSGLeaf* a_pCasterNode, CKShadowCaster* a_pCaster) {
        // Both must match: a record listed for the same component on another node is left alone.
        if (static_cast<CKObject*>(a_pComponent) == a_pShadow && a_pCasterNode == a_pNode && a_pCaster)
            a_Fn(a_pCaster);
    };
    // Each of the two classes has a list of active slots and a list of waiting entries. The
    // waiting ones are visited too, so a shadow that gets its slot later already has its current
    // place.
    for (int iClass = 0; iClass < 2; ++iClass) {
        for (auto* p = pService->GetActiveSlots(iClass); p; p = p->m_pNext)
            visit(p->m_pComponent, p->m_pNode, p->m_pCaster);
        for (auto* p = pService->GetPending(iClass); p; p = p->m_pNext)
            visit(p->m_pComponent, p->m_pNode, p->m_pCaster);
    }
}

}  // namespace

// Only a hook root carries a node, and its node may itself be null, so callers have to test the
// result.
CNode* CKCinematicBloc::GetActorNode() const {
    CKObject* pActor = m_pActor ? m_pActor->m_pActor : nullptr;
    return pActor && pActor->IsKindOf(CKHookRoot::kClassId) ? static_cast<CKHookRoot*>(pActor)->m_pNode : nullptr;
}

CAnimatedNode* CKCinematicBloc::GetActorAnimatedNode() const {
    CNode* pNode = GetActorNode();
    return pNode && pNode->IsKindOf(CAnimatedNode::kClassId) ? static_cast<CAnimatedNode*>(pNode) : nullptr;
}

void CKCinematicBloc::SetActorAnimation(int32_t a_i32Index) {
    if (CAnimatedNode* pNode = GetActorAnimatedNode())
        pNode->SetAnimation(ActorBlocAnimation(m_pActor, a_i32Index), 0.0f);
}

void CKCinematicBloc::PlayActorAnimation(int32_t a_i32Index, uint32_t a_ui32Mode, float a_fFadeTime,
                                         float a_fStartTime) {
    if (CAnimatedNode* pNode = GetActorAnimatedNode())
        pNode->PlayAnimation(ActorBlocAnimation(m_pActor, a_i32Index), a_ui32Mode, a_fFadeTime, a_fStartTime);
}

float CKCinematicBloc::GetActorAnimationTime() const {
    const CAnimatedNode* pNode = GetActorAnimatedNode();
    return pNode ? pNode->GetLocalAnimationTime() : 0.0f;
}

// The animation is tested before its duration is asked for, as an animated node may have nothing
// playing.
float CKCinematicBloc::GetActorAnimationLength() const {
    const CAnimatedNode* pNode = GetActorAnimatedNode();
    return pNode && pNode->GetAnimation() ? pNode->GetAnimationDuration() : 0.0f;
}

void CKCinematicBloc::AdvanceActorAnimation(float a_fDelta) {
    if (CAnimatedNode* pNode = GetActorAnimatedNode()) pNode->AdvanceAnimationTime(a_fDelta);
}

bool CKCinematicBloc::IsActorAnimationEnding(float a_fDelta) const {
    // Nothing playing has nothing left to play: a bloc waiting for the end goes on.
    const CAnimatedNode* pNode = GetActorAnimatedNode();
    return !pNode || !pNode->GetAnimation() || pNode->IsAnimationEnding(a_fDelta);
}

void CKCinematicBloc::PlayBlocAnimation(int32_t a_i32Index, float a_fStartTime) {
    if (m_fBlendTime != 0.0f) {
        PlayActorAnimation(a_i32Index, 1, m_fBlendTime, a_fStartTime);
        return;
    }
    // A cut starts at 0; a later start (a segment's offset) is reached from there.
    SetActorAnimation(a_i32Index);
    if (a_fStartTime != 0.0f) AdvanceActorAnimation(a_fStartTime);
}

void CKCinematicBloc::PlaceShadow(const CVector3* a_pPosition, const CVector3* a_pNormal, float a_fHeight) {
    // The actor record has to be tested before its shadow is read for the call below.
    if (!m_pActor || !m_pActor->m_pShadow) return;
    ForEachActorBlocCaster(m_pActor->m_pShadow, GetActorNode(), [&](CKShadowCaster* a_pCaster) {
        a_pCaster->m_Position = *a_pPosition;
        a_pCaster->m_Normal = *a_pNormal;
        a_pCaster->m_fHeight = a_fHeight;
    });
}

void CKCinematicBloc::PlaceShadowAt(const CVector3* a_pPosition) {
    const CVector3 up{0.0f, 1.0f, 0.0f};
    PlaceShadow(a_pPosition, &up, 0.2f);
}

// Works in two passes over the same shadow records: PlaceShadow sets their place, then the loop
// below sets whether they are hidden.
void CKCinematicBloc::PlaceShadowOnContact(const CKGroundContact* a_pContact) {
    CVector3 point, normal;
    a_pContact->GetWorldPoint(&point);
    a_pContact->GetWorldNormal(&normal);
    // The contact's distance serves as the shadow's height.
    PlaceShadow(&point, &normal, a_pContact->m_fDistance);
    if (!m_pActor || !m_pActor->m_pShadow) return;
    // A contact without a ground object counts as ground that allows a shadow.
    const bool bNoShadow =
        a_pContact->m_pGround && (a_pContact->m_pGround->GetGroundFlags() & CKGroundObject::kFlagNoShadow);
    ForEachActorBlocCaster(m_pActor->m_pShadow, GetActorNode(), [&](CKShadowCaster* a_pCaster) {
        // The hidden bit is cleared before it is set again, so the shadow comes back once the
        // actor leaves no-shadow ground. The other flags are kept.
        a_pCaster->m_ui8Flags = static_cast<uint8_t>((a_pCaster->m_ui8Flags & ~CKShadowCaster::kFlagHidden) |
                                                     (bNoShadow ? CKShadowCaster::kFlagHidden : 0));
    });
}

float CKCinematicBloc::GetHeading(const CVector3* a_pVector) {
    const float x = a_pVector->x, z = a_pVector->z;
    // Handled apart because the division below needs a nonzero x. Straight along -Z gives pi/2; +Z
    // gives 3 pi/2, and so does a zero vector.
    if (x == 0.0f) return z < 0.0f ? kPi / 2.0f : 3.0f * kPi / 2.0f;
    float fAngle = std::atan(-z / x);
    // The arctangent covers only the half turn around +X, so the other half is reached by adding
    // pi. For (-1, 1) the ratio is 1, and pi/4 becomes 5 pi/4.
    if (x < 0.0f) fAngle += kPi;
    // For (1, 1) the ratio is -1, and -pi/4 becomes 7 pi/4.
    if (fAngle < 0.0f) fAngle += kTwoPi;
    // A tiny negative angle plus 2 pi can round to 2 pi itself, which lies outside the range; it
    // becomes 0.
    if (fAngle >= kTwoPi) fAngle -= kTwoPi;
    return fAngle;
}

bool CKCinematicBloc::GetActorPosition(CVector3* a_pOut) const {
    CNode* pNode = GetActorNode();
    // The matrices are read only when the node has a frame. On false the output is left untouched.
    if (!pNode || !pNode->GetFrame()) return false;
    // Under a sector root (or no parent) the local row is the world one; deeper, the
    // world matrix says where the actor stands.
    const bool bLocal = !pNode->m_pParent || pNode->m_pParent->IsKindOf(CSGSectorRoot::kClassId);
    *a_pOut = bLocal ? pNode->GetModellingMatrix()->m_Pos : pNode->GetWorldMatrix()->m_Pos;
    return true;
}

// Writes the local row whatever the parent, so the point is relative to the parent. It equals the
// world position only with no parent or directly under a sector root.
void CKCinematicBloc::SetActorPosition(const CVector3* a_pPosition) {
    CNode* pNode = GetActorNode();
    if (!pNode || !pNode->GetFrame()) return;
    MatrixSetPos(pNode->GetModellingMatrix(), a_pPosition);
    // The matrix was written directly, so the node has to be told that it changed.
    pNode->MarkChanged();
}

// Multiplies the axes the node has now, so it belongs after they have been rebuilt at unit length.
// On axes that still carry a scale of 2, another 2 would make 4.
void CKCinematicBloc::ApplyActorScale() {
    CNode* pNode = GetActorNode();
    if (pNode && pNode->GetFrame()) pNode->ScaleBy(&m_ActorScale);
}

bool CKCinematicBloc::QueryGround(const CKCollisionFilter* a_pFilter, CKGroundContact* a_pContact,
                                  const CVector3* a_pPoint) {
    srv_collision::FindGround(a_pFilter, a_pContact, a_pPoint, 1);
    // Both tests are needed: callers may use m_pGround after a true answer, and a contact that
    // reports ground without an object answers false.
    return a_pContact->HasGround() && a_pContact->m_pGround;
}
