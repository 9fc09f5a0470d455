/*
 * Runs an animated node on a skeleton it only borrows. SetCrowdPlayer lends it the bone hierarchy,
 * the skeleton's frame, the crowd player and the player's sphere; Release and the destructor
 * forget the skeleton before the base class can treat it as its own. Update then animates the node
 * and marks the player with the frustum result.
 */
#include "graphics/scene/instances/CAnimatedClone.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/CDisplay.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CKAnmController.h"
#include "graphics/scene/instances/CClone.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitTeam.h"

K_REGISTER_CLASS(CAnimatedClone);

namespace {
constexpr const char* kCloneRecord = "animated clone";
}  // namespace

CAnimatedClone::CAnimatedClone() : m_ui16Value(0), m_ui16InstanceIndex(0), m_pfSphere(nullptr), m_pTeamPlayer(nullptr) {}

// The skeleton belongs to the clone manager: the animated node must not destroy it.
CAnimatedClone::~CAnimatedClone() { ForgetSkeleton(); }

void CAnimatedClone::ForgetSkeleton() {
    m_pHierarchy = nullptr;
    m_pSkeletonRoot = nullptr;
    // Reset along with the skeleton, here and in SetCrowdPlayer, so that a stamp made on one
    // skeleton is not carried over to another.
    m_ui16PoseStamp = 0;
}

void CAnimatedClone::Release() {
    // The manager may have gone first: the lent hierarchy is not touched, only forgotten.
    ForgetSkeleton();
    m_pfSphere = nullptr;
    m_pTeamPlayer = nullptr;
    CAnimatedNode::Release();
}

int CAnimatedClone::Load(CKStream* a_pStream, int a_iKind) {
    const int iNode = CNode::Load(a_pStream, a_iKind);
    if (iNode != 1) return iNode;
    // The id is in the record only when the flag is set, and the flag itself comes from the node
    // part, so CNode::Load has to run first.
    const uint32_t ui32Id = (m_ui32Flags & kFlagStoredAnimation) ? a_pStream->ReadU32() : CAnimationManager::kNoAnimation;
    CSGLeaf* pFirstBoneChild = StreamReadRecordRef<CSGLeaf>(a_pStream, kCloneRecord, "first bone child");
    const uint16_t ui16Value = a_pStream->ReadU16();
    const uint16_t ui16Index = a_pStream->ReadU16();
    CKAnmController* pController = StreamReadRecordRef<CKAnmController>(a_pStream, kCloneRecord, "controller");
    CBoneMask mask;
    a_pStream->ReadU32s(mask.m_aui32Words, 4);
    // One check covers the reads above, before any of their values reach LoadAnimation.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kCloneRecord, "short read before the animation");
    const int iAnimation = LoadAnimation(a_pStream, pFirstBoneChild, ui32Id, mask, pController, false);
    if (iAnimation != 1) return iAnimation;
    // Stored only once the animation has loaded, so a failed load leaves both members as they
    // were.
    m_ui16Value = ui16Value;
    m_ui16InstanceIndex = ui16Index;
    return 1;
}

void CAnimatedClone::SetCrowdPlayer(float* a_pfSphere, KitTeamPlayer* a_pPlayer, KitHAnimHierarchy* a_pHierarchy,
                                    KitFrame* a_pSkeletonFrame) {
    m_pfSphere = a_pfSphere;
    m_pTeamPlayer = a_pPlayer;
    m_pHierarchy = a_pHierarchy;
    m_pSkeletonRoot = a_pSkeletonFrame;
    m_ui16PoseStamp = 0;
}

void CAnimatedClone::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen()) return;
    float afLocal[4];
    float afOwnWorld[4];
    // Without a lent sphere the result goes to a local array and is dropped after the marking.
    float* pfWorld = m_pfSphere ? m_pfSphere : afOwnWorld;
    const int iFrustum = Animate(a_ppRenderLists, a_pFrame, afLocal, pfWorld, a_pCamera);
    MarkCrowdPlayer(this, m_pTeamPlayer, iFrustum, pfWorld);
    m_pFrame->m_ui8Private &= ~kSubtreeObjectsDirty;
}
