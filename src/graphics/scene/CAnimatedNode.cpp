/*
 * Loads, poses and draws a node whose skeleton is a kit bone hierarchy. Animate advances the
 * animation, tests the bounding sphere and, when a pose is due, has the controller evaluate one
 * that PoseBones turns into bone matrices; children hung on bones are then placed from those
 * matrices. Update calls Animate, passes the sphere to the geometries and collects what is
 * visible. The pose stamp tells whether the matrices belong to the current frame, the frame stamp
 * when the node was last collected. Load reads the record, and AfterLoad must follow to check the
 * bone children, resolve the animation and bind the skins.
 */
#include "graphics/scene/CAnimatedNode.h"

#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "formats/BinStream.h"
#include "formats/scene/FrameListStream.h"
#include "formats/KitError.h"
#include "graphics/anim/CAnimationManager.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "graphics/anim/CKBlenderController.h"
#include "graphics/render/CGeometry.h"
#include "graphics/scene/SceneLoadErrors.h"
#include "graphics/scene/SceneLock.h"
#include "graphics/textures/KitChunkReader.h"
#include "platform/kit/anim/KitAnimation.h"
#include "platform/kit/scene/KitCamera.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/anim/KitSkin.h"

K_REGISTER_CLASS(CAnimatedNode);

namespace {

constexpr const char* kNodeRecord = "animated node";
// The kit's identity matrix type: orthonormal and known to be the identity.
constexpr uint32_t kIdentityFlags = 0x20003;

// Engine and kit matrices are treated as one layout, so these casts copy nothing and the result
// points at the same matrix.
const KitMatrix* AsKit(const CMatrix* a_pMatrix) { return reinterpret_cast<const KitMatrix*>(a_pMatrix); }
const CMatrix* AsEngine(const KitMatrix* a_pMatrix) { return reinterpret_cast<const CMatrix*>(a_pMatrix); }

}  // namespace

CAnimatedNode::CAnimatedNode()
    : m_pSkeletonRoot(nullptr), m_pFirstBoneChild(nullptr), m_pHierarchy(nullptr), m_pController(nullptr),
      m_ui32AnimationId(CAnimationManager::kNoAnimation), m_pAnimation(nullptr), m_fAnimationSpeed(1.0f),
      m_ui16PoseStamp(0) {}

CAnimatedNode::~CAnimatedNode() { DestroySkeleton(); }

void CAnimatedNode::DestroySkeleton() {
    if (m_pHierarchy) {
        // The interpolator lets go of its animation while the hierarchy still exists, also when
        // the hierarchy belongs to someone else.
        if (m_pHierarchy->m_pInterpolator) KitAnimInterpolatorSetCurrentAnim(m_pHierarchy->m_pInterpolator, nullptr);
        // The frame that carries the hierarchy owns it; a hierarchy handed over without a
        // frame belongs to whoever made it.
        if (KitFrame* pCarrier = m_pHierarchy->m_pParentFrame) {
            SceneLock lock;
            // When the carrier is the root itself, the pointer is cleared so that the branch below
            // does not destroy the same frames twice.
            if (pCarrier == m_pSkeletonRoot) m_pSkeletonRoot = nullptr;
            KitFrameDestroyHierarchy(pCarrier);
        }
    }
    // The root is still set here when another frame carries the hierarchy, when none does, or when
    // there is no hierarchy.
    if (m_pSkeletonRoot) {
        SceneLock lock;
        KitFrameDestroyHierarchy(m_pSkeletonRoot);
    }
    m_pSkeletonRoot = nullptr;
    m_pHierarchy = nullptr;
    // A stamp of 0 means no pose. Left as they were, the two marks would vouch for matrices that
    // are gone.
    m_ui16PoseStamp = 0;
    m_bEverPosed = false;
}

void CAnimatedNode::Release() {
    // The skeleton's frames hang under the node's own frame, so they go before the base class does
    // its release.
    DestroySkeleton();
    // Only the head of the list is dropped; the children themselves are not touched.
    m_pFirstBoneChild = nullptr;
    if (GetMode() == MODE_PLAYER) m_Player.Detach();
    CNode::Release();
}

// ---------------------------------------------------------------- the record

int CAnimatedNode::ReadSkeleton(CKStream* a_pStream, const char* a_szRecord, KitFrame** a_ppRoot,
                                KitHAnimHierarchy** a_ppHierarchy) {
    *a_ppRoot = nullptr;
    *a_ppHierarchy = nullptr;
    // The number only says whether a skeleton follows, as the frame list carries its own count.
    // Read unsigned and cast, 0xFFFFFFFF becomes -1 and means none. In that case the answer is 1
    // with both outputs null, which callers must tell apart from a skeleton that was read.
    const int32_t i32Count = int32_t(a_pStream->ReadU32());
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, a_szRecord, "short read of the skeleton");
    if (i32Count <= 0) return 1;  // no skeleton

    KitErrorClear();
    BinStream* pBin = OpenKitChunkReader(a_pStream);
    uint32_t ui32Size = 0;
    uint64_t ui64Start = 0;
    if (!pBin || !FindWholeChunk(pBin, CHUNK_FRAME_LIST, &ui32Size, &ui64Start)) {
        CloseKitChunkReader(pBin);
        return RefuseRecord(a_pStream, a_szRecord, "no whole frame list follows a skeleton of %d frames", i32Count);
    }
    KitFrameList list;
    KitFrameList* pRead = nullptr;
    {
        BinStreamChunkScope chunk(pBin, ui32Size);
        pRead = FrameListStreamRead(pBin, &list);
    }
    // The chunk is left by its recorded start and size, not by how far the reader got, so the
    // record's next field is read from the right place.
    LeaveChunk(pBin, ui64Start, ui32Size);
    CloseKitChunkReader(pBin);
    if (!pRead || list.m_i32Count <= 0) {
        KitFrameListRelease(&list);
        return RefuseRecord(a_pStream, a_szRecord, "unreadable skeleton: %s",
                            KitLastError().m_szMessage[0] ? KitLastError().m_szMessage : "no frames");
    }
    // The first frame is the root of the skeleton. Releasing the list does not destroy its frames,
    // which from here on are held through pRoot.
    KitFrame* pRoot = list.m_ppFrames[0];
    KitFrameListRelease(&list);
    KitHAnimHierarchy* pHierarchy = KitFrameGetHierarchy(pRoot);
    const char* szWhy = nullptr;
    // The order matters: the later tests read the hierarchy and rely on the first one having found
    // it.
    if (!pHierarchy)
        szWhy = "its first frame carries no bone hierarchy";
    else if (pHierarchy->m_i32NodeCount <= 0 || pHierarchy->m_i32NodeCount > int32_t(CBoneMask::kMaxBones))
        szWhy = "the bone count is past what a skeleton mask holds";
    else if (!pHierarchy->m_pMatrices)
        szWhy = "the bone hierarchy keeps no matrices";
    if (szWhy) {
        // The count is taken before the frames are destroyed, because the hierarchy goes with the
        // frame that carries it.
        const int32_t i32Bones = pHierarchy ? pHierarchy->m_i32NodeCount : 0;
        KitFrameDestroyHierarchy(pRoot);
        return RefuseRecord(a_pStream, a_szRecord, "%s (%d bones, at most %u)", szWhy, i32Bones, CBoneMask::kMaxBones);
    }
    // Bones start at identity, so a matrix asked for before the first pose still has a defined
    // value.
    for (int32_t i = 0; i < pHierarchy->m_i32NodeCount; ++i) {
        pHierarchy->m_pMatrices[i] = KitMatrix{};
        pHierarchy->m_pMatrices[i].m_ui32Flags = kIdentityFlags;
    }
    *a_ppRoot = pRoot;
    *a_ppHierarchy = pHierarchy;
    return 1;
}

// Does for a hierarchy held outside a node what DestroySkeleton does for the node's own, and
// touches no member. A hierarchy without a carrier frame is not destroyed.
void CAnimatedNode::DestroyHierarchyFrame(KitHAnimHierarchy* a_pHierarchy) {
    if (!a_pHierarchy) return;
    if (a_pHierarchy->m_pInterpolator) KitAnimInterpolatorSetCurrentAnim(a_pHierarchy->m_pInterpolator, nullptr);
    if (KitFrame* pCarrier = a_pHierarchy->m_pParentFrame) {
        SceneLock lock;
        KitFrameDestroyHierarchy(pCarrier);
    }
}

int CAnimatedNode::ReadOwnSkeleton(CKStream* a_pStream) {
    KitFrame* pRoot = nullptr;
    KitHAnimHierarchy* pHierarchy = nullptr;
    const int iRead = ReadSkeleton(a_pStream, kNodeRecord, &pRoot, &pHierarchy);
    // An answer of 1 without a root is a record with no skeleton; the node then keeps the one it
    // has.
    if (iRead != 1 || !pRoot) return iRead;
    // The old skeleton is destroyed only once the new one has been read whole, so an unreadable
    // one does not cost the node its present skeleton.
    DestroySkeleton();
    m_pSkeletonRoot = pRoot;
    m_pHierarchy = pHierarchy;
    SceneLock lock;
    KitFrameAddChild(m_pFrame, pRoot);
    return 1;
}

int CAnimatedNode::Load(CKStream* a_pStream, int a_iKind) {
    const int iNode = CNode::Load(a_pStream, a_iKind);
    if (iNode != 1) return iNode;
    CSGLeaf* pFirstBoneChild = StreamReadRecordRef<CSGLeaf>(a_pStream, kNodeRecord, "first bone child");
    // The id is in the record only when the flag is set. Reading it regardless would shift every
    // later field by four bytes.
    const uint32_t ui32Id = (m_ui32Flags & kFlagStoredAnimation) ? a_pStream->ReadU32() : CAnimationManager::kNoAnimation;
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kNodeRecord, "short read before the skeleton");
    const int iSkeleton = ReadOwnSkeleton(a_pStream);
    if (iSkeleton != 1) return iSkeleton;
    CBoneMask mask;
    // A short read from here on is caught in LoadAnimation before it assigns any field.
    a_pStream->ReadU32s(mask.m_aui32Words, 4);
    CKAnmController* pController = StreamReadRecordRef<CKAnmController>(a_pStream, kNodeRecord, "controller");
    return LoadAnimation(a_pStream, pFirstBoneChild, ui32Id, mask, pController, true);
}

// Reads and checks into locals and assigns members only at the end, so a refusal leaves the
// animation fields as they were. With a_bOwnSkeleton set, a refusal also destroys the node's
// skeleton, which a skeleton handed over later must be spared.
int CAnimatedNode::LoadAnimation(CKStream* a_pStream, CSGLeaf* a_pFirstBoneChild, uint32_t a_ui32Id,
                                 const CBoneMask& a_Mask, CKAnmController* a_pController, bool a_bOwnSkeleton) {
    auto drop = [&] {
        if (a_bOwnSkeleton) DestroySkeleton();
    };
    const bool bPlayer = GetMode() == MODE_PLAYER;
    CAnimationPlayer player;
    if (bPlayer && !a_pStream->HasReadError()) {
        if (player.Load(a_pStream, 0) != 1) {
            drop();
            return RefuseRecord(a_pStream, kNodeRecord, "unreadable animation player");
        }
        // A player without a blender has nothing to fade; without a resolver none is named.
        if (!player.m_pBlender && a_pStream->GetReferenceResolver()) {
            drop();
            return RefuseRecord(a_pStream, kNodeRecord, "its animation player names no blender");
        }
    }
    const float fSpeed = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) {
        drop();
        return RefuseRecord(a_pStream, kNodeRecord, "short read after the skeleton");
    }
    // Or-ing the mask with the full range must add nothing. With 3 bones the range is binary 111,
    // so a mask of 1001 gives 1111 and is refused, while 101 passes.
    const CBoneMask bones = CBoneMask::Range(0, uint32_t(GetBoneCount()));
    // A skeleton handed over later is checked by whoever hands it.
    if (a_bOwnSkeleton && (a_Mask | bones) != bones) {
        // Counted before the drop, after which GetBoneCount would answer 0.
        const int32_t i32Bones = GetBoneCount();
        drop();
        return RefuseRecord(a_pStream, kNodeRecord, "its skeleton mask names bones past its %d", i32Bones);
    }
    // A player hands the stored animation to its own sources.
    if (!bPlayer && (m_ui32Flags & kFlagStoredAnimation) && a_pController &&
        !a_pController->IsKindOf(CKAnmKeyFrameController::kClassId)) {
        drop();
        return RefuseRecord(a_pStream, kNodeRecord, "a stored animation needs a key-frame controller");
    }
    m_pFirstBoneChild = a_pFirstBoneChild;
    m_ui32AnimationId = a_ui32Id;
    // Only the id is known at this point; AfterLoad turns it into a pointer.
    m_pAnimation = nullptr;
    m_SkeletonMask = a_Mask;
    m_pController = a_pController;
    m_fAnimationSpeed = fSpeed;
    if (bPlayer) {
        // These five fields are taken over one by one, so whatever else m_Player holds stays in
        // place.
        m_Player.m_pBlender = player.m_pBlender;
        m_Player.m_fFadeTime = player.m_fFadeTime;
        m_Player.m_fRemaining = player.m_fRemaining;
        m_Player.m_ui32Current = player.m_ui32Current;
        m_Player.m_ui32Mode = player.m_ui32Mode;
    }
    return 1;
}

// Must run again whenever the hierarchy changes. A null hierarchy is passed on as well, so the
// atomics do not keep pointing at the former one.
void CAnimatedNode::SetSkinHierarchy() {
    for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry)
        if (KitAtomic* pAtomic = pGeometry->GetAtomic()) KitSkinAtomicSetHAnimHierarchy(pAtomic, m_pHierarchy);
}

int CAnimatedNode::AfterLoad(int a_iKind) {
    CNode::AfterLoad(a_iKind);
    if (a_iKind != 0) return 1;
    // Bone children are walked every frame and index the bone matrices: a loop is cut, a
    // bone past the skeleton drops the child from the list.
    if (CutListLoop(m_pFirstBoneChild, &CSGLeaf::m_pNext))
        ReportRecordFault(kNodeRecord, "its bone-child list loops; the list is cut where it closes");
    const int32_t i32Bones = GetBoneCount();
    uint32_t ui32Count = 0;
    // The walk holds the link and not the child, so dropping a child rewrites whichever pointer
    // led to it, the list head included. After a drop the same link is tested again with its new
    // target.
    for (CSGLeaf** ppLink = &m_pFirstBoneChild; *ppLink;) {
        CSGLeaf* pChild = *ppLink;
        // Counted before the bone test, so dropped children use up the limit too; a list of
        // exactly kMaxChildren still passes.
        if (++ui32Count > kMaxChildren) {
            ReportRecordFault(kNodeRecord, "more than %u bone children; the list is cut there", kMaxChildren);
            *ppLink = nullptr;
            break;
        }
        if (pChild->m_ui8BoneIndex == kNoBone || pChild->m_ui8BoneIndex >= i32Bones) {
            ReportRecordFault(kNodeRecord, "a bone child on bone %u of a skeleton of %d bones is dropped",
                                pChild->m_ui8BoneIndex, i32Bones);
            *ppLink = pChild->m_pNext;
            // Parent and bone index are cleared along with the link, as in DetachFromBone, so the
            // child no longer claims to be in this list.
            pChild->m_pNext = nullptr;
            pChild->m_pParent = nullptr;
            pChild->m_ui8BoneIndex = kNoBone;
            continue;
        }
        pChild->m_pParent = this;
        ppLink = &pChild->m_pNext;
    }
    // Comes before the animation is set, because in player mode GetKeyFrameController goes through
    // m_Player.
    if (GetMode() == MODE_PLAYER) m_Player.AfterLoad(a_iKind);
    if (m_ui32Flags & kFlagStoredAnimation) {
        const CAnimationManager* pManager = CAnimationManager::Get();
        // Without a manager the animation is null, and the controller is given that null too.
        m_pAnimation = pManager ? pManager->Resolve(m_ui32AnimationId) : nullptr;
        if (CKAnmKeyFrameController* pKeyFrame = GetKeyFrameController()) pKeyFrame->SetAnimation(m_pAnimation, 0.0f);
    }
    SetSkinHierarchy();
    return 1;
}

// ---------------------------------------------------------------- the frame

void CAnimatedNode::PoseBones(KitAnimInterpolator* a_pPose) {
    KitHAnimHierarchy* pHierarchy = m_pHierarchy;
    KitAnimInterpolator* pOwn = pHierarchy->m_pCurrentAnim;
    // The pose is lent to the hierarchy for this one update. The hierarchy's own interpolator goes
    // back even when the update fails, so no pointer to the controller's pose stays behind.
    pHierarchy->m_pCurrentAnim = a_pPose;
    const bool bPosed = KitHAnimHierarchyUpdateMatrices(pHierarchy);
    pHierarchy->m_pCurrentAnim = pOwn;
    // The stamp is left alone on failure, so Animate sees an unposed node and hangs the bone
    // children on the node's own matrix.
    if (!bPosed) return;
    // Relative to the skeleton's root so far; the skinned draw wants world space, unless the
    // skeleton is posed in its own space (a spawn pool's, shown by many nodes at once: each
    // drawn atomic carries it into the world by its own frame). A root that is the first
    // bone is placed by that bone's key frames, not by its own matrix as well.
    KitMatrix base;
    if (pHierarchy->m_ui32Flags & KIT_HANIM_LOCAL_SPACE_MATRICES)
        base.m_ui32Flags = KIT_MATRIX_ORTHONORMAL;
    else
        base = *AsKit(GetWorldMatrix());
    // The products run bone, then root, then node: a point passes through its bone first and
    // reaches the world last.
    if (m_pSkeletonRoot && !KitHAnimFrameIsFirstNode(m_pSkeletonRoot, pHierarchy))
        KitMatrixMultiply(&base, &m_pSkeletonRoot->m_Modelling, &base);
    for (int32_t i = 0; i < pHierarchy->m_i32NodeCount; ++i)
        KitMatrixMultiply(&pHierarchy->m_pMatrices[i], &pHierarchy->m_pMatrices[i], &base);
    // Set only after a completed pose. Animate compares it with the current frame number so as not
    // to pose twice in one frame.
    m_ui16PoseStamp = CurrentFrameNumber();
    m_bEverPosed = true;
}

void CAnimatedNode::PoseNow() {
    // Refreshed first because PoseBones multiplies the node's world matrix into the bones.
    UpdateWorldMatrix();
    if (!m_pController || !m_pHierarchy) return;
    m_pController->RefreshState();
    if (!m_pController->HasFlag(CKAnmController::kFlagDrives)) return;
    KitAnimInterpolator* pPose = m_pController->Evaluate(nullptr, nullptr, 0);
    if (!pPose) return;
    // The stamp is put back so that this extra pose does not count as the frame's own and Animate
    // still makes one. The mark that the node was once posed does stay set.
    const uint16_t ui16Kept = m_ui16PoseStamp;
    PoseBones(pPose);
    m_ui16PoseStamp = ui16Kept;
}

// Falls back to the node's world matrix when there is no pose to use or the bone does not exist.
// The pointer leads into live data and changes with the next pose.
const CMatrix* CAnimatedNode::HangingMatrix(uint8_t a_ui8Bone, bool a_bPosed) {
    if (a_bPosed && m_pHierarchy && a_ui8Bone < m_pHierarchy->m_i32NodeCount)
        return AsEngine(&m_pHierarchy->m_pMatrices[a_ui8Bone]);
    return GetWorldMatrix();
}

void CAnimatedNode::PlaceBoneChildren(bool a_bPosed) {
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild; pChild = pChild->m_pNext) {
        // A frozen child keeps the world matrix it had.
        if (pChild->IsFrozen()) continue;
        const CMatrix* pHang = HangingMatrix(pChild->m_ui8BoneIndex, a_bPosed);
        pChild->GetWorldMatrix()->SetProduct(pChild->GetModellingMatrix(), pHang);
        KitFrame* pFrame = pChild->GetFrame();
        // The world matrix was written directly, so the frame's own recompute bit is cleared; left
        // set, the kit would rebuild the matrix from the parent frames and lose the bone. The bits
        // that are set announce the change to what depends on this frame.
        pFrame->m_ui8Private = uint8_t((pFrame->m_ui8Private | kHierarchyNeedsUpdate | kHierarchyObjectsDirty) &
                                       ~kSubtreeNeedsUpdate);
        // The frames below recompute from this one at the kit's next query of it.
        for (KitFrame* pBelow = pFrame->m_pChild; pBelow; pBelow = pBelow->m_pNext)
            pBelow->m_ui8Private |= kSubtreeNeedsUpdate | kSubtreeObjectsDirty;
    }
}

int CAnimatedNode::Animate(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, float* a_pfLocalSphere,
                           float* a_pfWorldSphere, KitCamera* a_pCamera) {
    CKAnmKeyFrameController* pKeyFrame = GetKeyFrameController();
    // The time moves only while the timer runs and kFlagHoldTime is clear: a delta of 0.02 at
    // speed 2 adds 0.04. It is not wrapped to the duration here.
    if ((m_ui32Flags & kFlagStoredAnimation) && !(m_ui32Flags & kFlagHoldTime) && pKeyFrame && a_pFrame &&
        a_pFrame->GetState() == CKTimer::RUNNING)
        pKeyFrame->m_fTime += a_pFrame->GetDelta() * m_fAnimationSpeed;
    // The fade runs on the frame's own time, whatever the speed or the timer's state.
    if (GetMode() == MODE_PLAYER && a_pFrame) m_Player.Update(a_pFrame->GetDelta());

    // Without a sphere from the controller the node counts as seen.
    int iAnswer = 2;
    const CMatrix* pWorld = GetWorldMatrix();
    // A radius of 0 tells Update that there is no sphere, and it then leaves the atomics' own
    // spheres alone.
    float afLocal[4] = {0, 0, 0, 0};
    float afWorld[4] = {pWorld->m_Pos.x, pWorld->m_Pos.y, pWorld->m_Pos.z, 0.0f};
    if (const float* pfSphere = m_pController ? m_pController->GetBoundingSphere() : nullptr) {
        std::memcpy(afLocal, pfSphere, sizeof(afLocal));
        CVector3 centre{afLocal[0], afLocal[1], afLocal[2]}, worldCentre{};
        GetWorldBoundingSphere(&worldCentre, &afWorld[3], &centre, afLocal[3]);
        afWorld[0] = worldCentre.x, afWorld[1] = worldCentre.y, afWorld[2] = worldCentre.z;
        // An answer of 0 means out of view and makes Update stop. Without a camera the answer
        // stays 2 even when there is a sphere.
        if (a_pCamera) iAnswer = KitCameraFrustumTestSphere(a_pCamera, afWorld);
    }
    if (a_pfLocalSphere) std::memcpy(a_pfLocalSphere, afLocal, sizeof(afLocal));
    if (a_pfWorldSphere) std::memcpy(a_pfWorldSphere, afWorld, sizeof(afWorld));

    // The test against 0 keeps a node that was never posed from passing as posed when the frame
    // number itself is 0.
    bool bPosed = m_ui16PoseStamp != 0 && m_ui16PoseStamp == CurrentFrameNumber();
    if (m_pController && !bPosed) {
        // Refreshed before the drive flag is read, so that the choice below rests on the current
        // state.
        m_pController->RefreshState();
        if (m_pController->HasFlag(CKAnmController::kFlagDrives) && m_pHierarchy &&
            ((m_ui32Flags & kFlagAlwaysAnimate) || iAnswer != 0)) {
            if (KitAnimInterpolator* pPose = m_pController->Evaluate(nullptr, nullptr, 0)) PoseBones(pPose);
            // Asked again and not assumed, since there may be no pose or PoseBones may fail, and
            // neither sets the stamp.
            bPosed = m_ui16PoseStamp != 0 && m_ui16PoseStamp == CurrentFrameNumber();
        } else {
            // No bone matrices are made on this path, yet the controller still gets its call, with
            // a last argument of 1 and the result ignored.
            m_pController->Evaluate(nullptr, nullptr, 1);
        }
    }

    // Children are placed before they are updated, so they work from this frame's matrices. This
    // happens whatever the sphere test said, as a child can be in view when its node is not.
    PlaceBoneChildren(bPosed);
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild; pChild = pChild->m_pNext) {
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
        // The dirty bit that PlaceBoneChildren set is cleared once the child has been updated.
        pChild->GetFrame()->m_ui8Private &= ~kHierarchyObjectsDirty;
    }
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
    return iAnswer;
}

void CAnimatedNode::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    if (IsFrozen()) return;
    float afLocal[4], afWorld[4];
    // Out of view nothing is collected and the frame stamp keeps its older number.
    if (Animate(a_ppRenderLists, a_pFrame, afLocal, afWorld, a_pCamera) == 0) return;
    for (CGeometry* pGeometry = m_pFirstRenderable; pGeometry; pGeometry = pGeometry->m_pNextGeometry) {
        KitAtomic* pAtomic = pGeometry->GetAtomic();
        if (!pAtomic) continue;
        // Comes before the copy below, so a sphere from the controller, when there is one, has the
        // last word.
        if (pAtomic->m_ui32InterpolatorFlags & 0x2) pGeometry->UpdateMorph();  // a morph moved its sphere
        // Kept in the node's space: preparing the draw takes it to world space.
        if (afLocal[3] > 0.0f) std::memcpy(pAtomic->m_afBoundingSphere, afLocal, sizeof(afLocal));
        pAtomic->m_ui8Private |= 0x1;  // world bounds dirty
    }
    if (CollectVisible(a_ppRenderLists, a_pFrame, a_pCamera) == 1) m_ui16FrameStamp = CurrentFrameNumber();
}

void CAnimatedNode::UpdateChildWorldMatrix(CSGLeaf* a_pChild) {
    if (!m_pParent) {
        // Without a parent the modelling matrix is the world matrix, so the recompute bit can be
        // cleared along with it.
        GetWorldMatrix()->Copy(GetModellingMatrix());
        m_pFrame->m_ui8Private &= ~kSubtreeNeedsUpdate;
    } else {
        UpdateWorldMatrix();
    }
    // A pose from an earlier frame will do here, unlike in Animate, so a child stays on its bone's
    // last matrix and does not jump to the node's.
    const bool bPosed = a_pChild->m_ui8BoneIndex != kNoBone && (m_ui16FrameStamp != 0 || m_bEverPosed);
    const CMatrix* pHang = HangingMatrix(a_pChild->m_ui8BoneIndex, bPosed);
    CMatrix hang = *pHang;
    a_pChild->GetWorldMatrix()->SetProduct(a_pChild->GetModellingMatrix(), &hang);
    a_pChild->GetFrame()->m_ui8Private &= ~kSubtreeNeedsUpdate;
}

bool CAnimatedNode::UpdateTransform(bool a_bForce) {
    const bool bChanged = CNode::UpdateTransform(a_bForce);
    // Forced whether or not the node moved, because a pose moves the bones without changing the
    // node's transform.
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild; pChild = pChild->m_pNext) pChild->UpdateTransform(true);
    return bChanged;
}

int CAnimatedNode::CollectMarkedChildren(CSGLeaf** a_ppOut, int a_iMax) {
    int iCount = CNode::CollectMarkedChildren(a_ppOut, a_iMax);
    // Bone children go after those the base class found; once a_iMax is reached, further marked
    // ones are left out without notice.
    for (CSGLeaf* pChild = m_pFirstBoneChild; pChild && iCount < a_iMax; pChild = pChild->m_pNext)
        if (pChild->m_ui32Flags & kFlagMarked) a_ppOut[iCount++] = pChild;
    return iCount;
}

// ---------------------------------------------------------------- bones

int32_t CAnimatedNode::GetBoneCount() const { return m_pHierarchy ? m_pHierarchy->m_i32NodeCount : 0; }

// Gives the matrix as last written, which can date from an earlier frame. The answer is null
// without matrices or for a bone past the last, so callers must test it.
const CMatrix* CAnimatedNode::GetBoneMatrix(uint8_t a_ui8Bone) {
    if (!m_pHierarchy || !m_pHierarchy->m_pMatrices || a_ui8Bone >= m_pHierarchy->m_i32NodeCount) return nullptr;
    return AsEngine(&m_pHierarchy->m_pMatrices[a_ui8Bone]);
}

int32_t CAnimatedNode::GetBoneSubtreeSize(uint8_t a_ui8Bone) const {
    const int32_t i32Bones = GetBoneCount();
    if (i32Bones == 0 || a_ui8Bone >= i32Bones) return 0;
    if (a_ui8Bone == 0) return i32Bones;
    const KitHAnimNode* pNodes = m_pHierarchy->m_pNodes;
    if (pNodes[a_ui8Bone].m_ui32Flags & KIT_HANIM_POP_PARENT) return 1;
    // The depth rises on a push and falls on a pop, and the walk ends at depth 0 or at the last
    // bone. Starting on a bone with no flag, followed by one with both and one with a pop, the
    // depth runs 1, 1, 0 and the answer is 3.
    int32_t i32Depth = 1;
    int32_t i = a_ui8Bone;
    for (; i < i32Bones && i32Depth > 0; ++i) {
        if (pNodes[i].m_ui32Flags & KIT_HANIM_PUSH_PARENT) ++i32Depth;
        if (pNodes[i].m_ui32Flags & KIT_HANIM_POP_PARENT) --i32Depth;
    }
    return i - a_ui8Bone;
}

bool CAnimatedNode::AttachToBone(uint8_t a_ui8Bone, CSGLeaf* a_pChild) {
    // Without a skeleton the bone count is 0, so this refuses every bone.
    if (!a_pChild || a_pChild == this || a_ui8Bone >= GetBoneCount()) return false;
    // A node is in one child list at a time: hung again, or hung from elsewhere, it first
    // leaves the list it is in (linking it twice would loop the list).
    if (a_pChild->m_pParent) a_pChild->m_pParent->RemoveChild(a_pChild);
    // Children of one bone stay side by side: the new one goes right after the first child already
    // on that bone, or to the head of the list. With A on bone 2 and B on bone 5, adding C to bone
    // 2 gives A, C, B.
    CSGLeaf* pSame = m_pFirstBoneChild;
    while (pSame && pSame->m_ui8BoneIndex != a_ui8Bone) pSame = pSame->m_pNext;
    if (pSame) {
        a_pChild->m_pNext = pSame->m_pNext;
        pSame->m_pNext = a_pChild;
    } else {
        a_pChild->m_pNext = m_pFirstBoneChild;
        m_pFirstBoneChild = a_pChild;
    }
    a_pChild->m_pParent = this;
    // RemoveChild picks the list to search by this index, so it must change together with the
    // parent and the link.
    a_pChild->m_ui8BoneIndex = a_ui8Bone;
    return true;
}

bool CAnimatedNode::AttachToBoneKeepWorld(uint8_t a_ui8Bone, CSGLeaf* a_pChild) {
    if (!AttachToBone(a_ui8Bone, a_pChild)) return false;
    const bool bPosed = (m_ui16FrameStamp != 0 && m_ui16FrameStamp == CurrentFrameNumber()) ||
                        (m_ui32Flags & kFlagAlwaysAnimate);
    KitMatrix inverse;
    // When the matrix has no inverse the child stays attached with its old modelling matrix, and
    // the answer is still true.
    if (!KitMatrixInvert(&inverse, AsKit(HangingMatrix(a_ui8Bone, bPosed)))) return true;
    KitMatrix modelling;
    // Solves for the modelling matrix in the product PlaceBoneChildren makes. With an unrotated
    // bone at x = 10 and the child at x = 12, the new offset is 2 and the child does not move.
    KitMatrixMultiply(&modelling, AsKit(a_pChild->GetWorldMatrix()), &inverse);
    a_pChild->SetMatrix(AsEngine(&modelling));
    return true;
}

// A child that is not in the bone list is left untouched.
void CAnimatedNode::DetachFromBone(CSGLeaf* a_pChild) {
    for (CSGLeaf** ppLink = &m_pFirstBoneChild; *ppLink; ppLink = &(*ppLink)->m_pNext) {
        if (*ppLink != a_pChild) continue;
        *ppLink = a_pChild->m_pNext;
        a_pChild->m_pNext = nullptr;
        a_pChild->m_pParent = nullptr;
        a_pChild->m_ui8BoneIndex = kNoBone;
        return;
    }
}

void CAnimatedNode::RemoveChild(CSGLeaf* a_pChild) {
    if (a_pChild && a_pChild->m_ui8BoneIndex != kNoBone)
        DetachFromBone(a_pChild);
    else
        CNode::RemoveChild(a_pChild);
}

// ---------------------------------------------------------------- animation

CKAnmKeyFrameController* CAnimatedNode::GetKeyFrameController() const {
    // In player mode this is the player's current source, so the time and animation calls below do
    // not reach the other one. Callers must test for null.
    if (GetMode() == MODE_PLAYER) return CAnimationPlayer::AsKeyFrame(m_Player.GetCurrentSource());
    return CAnimationPlayer::AsKeyFrame(m_pController);
}

void CAnimatedNode::SetAnimation(const KitAnimation* a_pAnimation, float a_fStartTime) {
    if (GetMode() == MODE_PLAYER && m_Player.m_pBlender) {
        // A cut: the fade stops and only the current source shows.
        m_Player.m_ui32Mode = CAnimationCrossFade::kIdle;
        m_Player.m_fRemaining = 0.0f;
        // The weight is the share of source 1, so showing only source 0 takes 0 and showing only
        // source 1 takes 1.
        m_Player.m_pBlender->m_fWeight = m_Player.m_ui32Current ? 1.0f : 0.0f;
    }
    if (CKAnmKeyFrameController* p = GetKeyFrameController()) p->SetAnimation(a_pAnimation, a_fStartTime);
}

uint32_t CAnimatedNode::PlayAnimation(const KitAnimation* a_pAnimation, uint32_t a_ui32Mode, float a_fFadeTime,
                                      float a_fStartTime) {
    // Only mode 1 fades from the frozen pose; any other value lets the old animation run on during
    // the fade.
    const uint32_t ui32Fade =
        a_ui32Mode == 1 ? CAnimationCrossFade::kFromFrozen : CAnimationCrossFade::kWhilePlaying;
    return m_Player.Play(a_pAnimation, ui32Fade, a_fFadeTime, a_fStartTime);
}

void CAnimatedNode::PlayBlend(const KitAnimation* a_pA, const KitAnimation* a_pB, float a_fTimeA, float a_fTimeB,
                              float a_fWeight) {
    m_Player.PlayBlend(a_pA, a_pB, a_fTimeA, a_fTimeB, a_fWeight);
}

const KitAnimation* CAnimatedNode::GetAnimation() const {
    const CKAnmKeyFrameController* p = GetKeyFrameController();
    return p ? p->m_pAnimation : nullptr;
}

const KitAnimation* CAnimatedNode::GetAppliedAnimation() const {
    const CKAnmKeyFrameController* p = GetKeyFrameController();
    return p ? p->m_pAppliedAnimation : nullptr;
}

float CAnimatedNode::GetAnimationDuration() const {
    const CKAnmKeyFrameController* p = GetKeyFrameController();
    return p ? p->GetDuration() : 1.0f;
}

// Stores the time as given, even past the duration; IsAnimationEnding does its own wrapping.
void CAnimatedNode::SetAnimationTime(float a_fTime) {
    if (CKAnmKeyFrameController* p = GetKeyFrameController()) p->m_fTime = a_fTime;
}

// Moves the time whatever the speed, the timer's state or kFlagHoldTime, all of which Animate
// respects.
void CAnimatedNode::AdvanceAnimationTime(float a_fDelta) {
    if (CKAnmKeyFrameController* p = GetKeyFrameController()) p->m_fTime += a_fDelta;
}

float CAnimatedNode::GetLocalAnimationTime() const {
    const CKAnmKeyFrameController* p = GetKeyFrameController();
    return p ? p->m_fLocalTime : 0.0f;
}

bool CAnimatedNode::IsAnimationEnding(float a_fDelta) const {
    const CKAnmKeyFrameController* p = GetKeyFrameController();
    if (!p || !p->m_pAnimation) return false;
    const float fDuration = p->GetDuration();
    if (fDuration <= 0.0f) return true;  // an empty animation ends at once
    // Takes whole loops off the time. With a duration of 2 and a time of 5.5, two loops go and 1.5
    // is left, so a delta of 0.5 reaches the end and 0.4 does not.
    const float fWrapped = p->m_fTime - std::trunc(p->m_fTime / fDuration) * fDuration;
    return fWrapped + a_fDelta >= fDuration;
}

void CAnimatedNode::SetSkeleton(KitHAnimHierarchy* a_pHierarchy, CKAnmController* a_pController, bool a_bForce,
                                bool a_bAttach) {
    // Forcing redoes the binding for an unchanged hierarchy. The former hierarchy is not destroyed
    // here, so its owner must still hold it.
    if (a_pHierarchy != m_pHierarchy || a_bForce) {
        m_pHierarchy = a_pHierarchy;
        // This node has not posed the new matrices yet, so both marks start over.
        m_ui16PoseStamp = 0;
        m_bEverPosed = false;
        if (a_bAttach && m_pSkeletonRoot && a_pHierarchy) {
            SceneLock lock;
            KitFrameSetHierarchy(m_pSkeletonRoot, a_pHierarchy);
        }
        SetSkinHierarchy();
    }
    // Set even when the hierarchy is unchanged; null takes the controller away.
    m_pController = a_pController;
}

bool CAnimatedNode::ReadAnimationBounds(KitAnimation* a_pAnimation, CKStream* a_pStream) {
    float afSphere[4];  // radius, centre
    uint8_t aui8Rest[16];
    a_pStream->ReadF32s(afSphere, 4);
    a_pStream->ReadBytes(aui8Rest, sizeof(aui8Rest));
    if (a_pStream->HasReadError()) return false;
    // All the bytes have been read by now, so the stream stays in step even when the animation is
    // null or has no room for them.
    if (a_pAnimation && a_pAnimation->m_pCustomData && a_pAnimation->m_ui32CustomSize >= kBoundsBytes) {
        // The bounds fill the tail of the custom data in the reverse of the stream's order: the 16
        // plain bytes first, then the sphere.
        uint8_t* pBounds = a_pAnimation->m_pCustomData + a_pAnimation->m_ui32CustomSize - kBoundsBytes;
        std::memcpy(pBounds, aui8Rest, sizeof(aui8Rest));
        std::memcpy(pBounds + sizeof(aui8Rest), afSphere, sizeof(afSphere));
    }
    return true;
}
