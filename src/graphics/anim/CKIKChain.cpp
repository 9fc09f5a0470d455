/*
 * Bends a chain of bones so that its end, the effector, nears a target, by cyclic coordinate
 * descent. Load builds the links and limit sets and ties each link to matrices in the skeleton's
 * own array. Solve runs Prepare to bring matrices, joints and effector up to date, then lets
 * SolveSweeps or SolveTolerance walk from the last link of the current set to the first and round
 * again. Step turns one link, clamps it and calls Rebuild, so the next step sees the new effector.
 * Aim instead turns the first link alone.
 */
#include "graphics/anim/CKIKChain.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CQuaternion.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/KitMatrix.h"

K_REGISTER_CLASS(CKIKChain);

namespace {
constexpr const char* kIKRecord = "IK chain";

void CopyQuat(float a_afOut[4], const float a_afIn[4]) { std::memcpy(a_afOut, a_afIn, 4 * sizeof(float)); }

void ReadJointLimit(CKStream* a_pStream, CKIKJointLimit* a_pLimit) {
    for (uint8_t& ui8Flag : a_pLimit->m_aui8Limited) ui8Flag = a_pStream->ReadU8();
    a_pLimit->m_fXMin = a_pStream->ReadF32(), a_pLimit->m_fXMax = a_pStream->ReadF32();
    a_pLimit->m_fYMin = a_pStream->ReadF32(), a_pLimit->m_fYMax = a_pStream->ReadF32();
    a_pLimit->m_fZMin = a_pStream->ReadF32(), a_pLimit->m_fZMax = a_pStream->ReadF32();
}

void WriteJointLimit(CKStream* a_pStream, const CKIKJointLimit* a_pLimit) {
    for (uint8_t ui8Flag : a_pLimit->m_aui8Limited) a_pStream->WriteU8(ui8Flag);
    for (float f : {a_pLimit->m_fXMin, a_pLimit->m_fXMax, a_pLimit->m_fYMin, a_pLimit->m_fYMax, a_pLimit->m_fZMin,
                    a_pLimit->m_fZMax})
        a_pStream->WriteF32(f);
}

float Clamp(float a_f, float a_fMin, float a_fMax) { return a_f < a_fMin ? a_fMin : (a_f > a_fMax ? a_fMax : a_f); }

void ClampAngles(CVector3* a_pAngles, const CKIKJointLimit* a_pLimit) {
    // Only a flag of exactly 1 limits its axis; with another value the angle passes unchanged.
    if (a_pLimit->m_aui8Limited[0] == 1) a_pAngles->x = Clamp(a_pAngles->x, a_pLimit->m_fXMin, a_pLimit->m_fXMax);
    if (a_pLimit->m_aui8Limited[1] == 1) a_pAngles->y = Clamp(a_pAngles->y, a_pLimit->m_fYMin, a_pLimit->m_fYMax);
    if (a_pLimit->m_aui8Limited[2] == 1) a_pAngles->z = Clamp(a_pAngles->z, a_pLimit->m_fZMin, a_pLimit->m_fZMax);
}
}  // namespace

CKIKChain::CKIKChain()
    : m_ui32RootBone(0), m_ui8LimitSetCount(0), m_ui8CurrentSet(0), m_ppLimitSets(nullptr), m_ui8LinkCount(0),
      m_ppLinks(nullptr), m_afEffector{0, 0, 0}, m_ui8Enabled(0), m_ui32SubMode(0), m_ui32Type(0),
      m_afTarget{0, 0, 0}, m_fTolerance(0.0f), m_ui8MaxIterations(0), m_fSpeed(0.0f), m_fResult(0.0f) {}

CKIKChain::~CKIKChain() { FreeArrays(); }

void CKIKChain::FreeArrays() {
    // The counts must still be those the arrays were made with, so Load frees before it sets new
    // ones. The pointers are nulled afterwards, which lets Release, Clear and the destructor
    // follow one another.
    if (m_ppLinks)
        for (uint32_t i = 0; i < m_ui8LinkCount; ++i) delete m_ppLinks[i];
    delete[] m_ppLinks;
    m_ppLinks = nullptr;
    if (m_ppLimitSets)
        for (uint32_t i = 0; i < m_ui8LimitSetCount; ++i) delete m_ppLimitSets[i];
    delete[] m_ppLimitSets;
    m_ppLimitSets = nullptr;
}

void CKIKChain::Release() { FreeArrays(); }

void CKIKChain::Clear() {
    FreeArrays();
    // The set count is 1 here with no array behind it, so a loop over the sets has to test
    // m_ppLimitSets as well, as Save and Prepare do.
    m_ui8LimitSetCount = 1;
    m_ui8LinkCount = 0;
    m_ui8CurrentSet = 0;
    m_pNode = nullptr;
    m_pHierarchy = nullptr;
}

uint32_t CKIKChain::GetLinkBone(uint32_t a_ui32Link) {
    return a_ui32Link < m_ui8LinkCount && m_ppLinks ? m_ppLinks[a_ui32Link]->m_ui32Bone : 0;
}

int CKIKChain::Load(CKStream* a_pStream, int) {
    CKObject* pLinked = StreamReadRecordRef<CKObject>(a_pStream, kIKRecord, "linked object");
    CAnimatedNode* pNode = StreamReadRecordRef<CAnimatedNode>(a_pStream, kIKRecord, "owner node");
    const uint8_t ui8Links = a_pStream->ReadU8();
    const uint32_t ui32Root = a_pStream->ReadU32();
    const uint8_t ui8Sets = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    if (ui8Links == 0 || ui8Sets == 0)
        return RefuseRecord(a_pStream, kIKRecord, "%u links in %u limit sets: a chain needs both", ui8Links, ui8Sets);
    // Each set holds 27 bytes per link and 14 more; each link a bone; then the iteration count.
    if (!a_pStream->CheckCount(uint64_t(ui8Sets) * (27u * ui8Links + 14u) + 4u * ui8Links + 1u, 1))
        return RefuseRecord(a_pStream, kIKRecord, "%u limit sets of %u links run past the record", ui8Sets, ui8Links);

    // The record is known to be long enough by now: two sets of three links need 2 * (81 + 14) +
    // 12 + 1 = 203 bytes. The new arrays are held in locals and the chain keeps its old ones until
    // the checks have passed, so a refusal deletes only what was built here.
    CKIKLimitSet** ppSets = new CKIKLimitSet*[ui8Sets];
    CKIKLink** ppLinks = new CKIKLink*[ui8Links];
    for (uint32_t s = 0; s < ui8Sets; ++s) {
        CKIKLimitSet* pSet = ppSets[s] = new CKIKLimitSet(ui8Links);
        for (uint32_t l = 0; l < ui8Links; ++l) ReadJointLimit(a_pStream, pSet->m_ppJointLimits[l]);
        pSet->m_ui8FirstLink = a_pStream->ReadU8();
        pSet->m_ui8LastLink = a_pStream->ReadU8();
        pSet->m_fEffectorOffset = a_pStream->ReadF32();
        a_pStream->ReadF32s(pSet->m_afOffset, 3);
    }
    for (uint32_t l = 0; l < ui8Links; ++l) {
        ppLinks[l] = new CKIKLink();
        ppLinks[l]->m_ui32Bone = a_pStream->ReadU32();
    }
    const uint8_t ui8MaxIterations = a_pStream->ReadU8();

    KitHAnimHierarchy* pHierarchy = pNode ? pNode->GetHierarchy() : nullptr;
    int iRefusal = 0;
    if (a_pStream->HasReadError()) iRefusal = kSceneLoadFailed;
    for (uint32_t s = 0; s < ui8Sets && !iRefusal; ++s) {
        const CKIKLimitSet* pSet = ppSets[s];
        // The solvers walk down from the last link to the first and index the links with both, so
        // first <= last < link count has to hold for each set.
        if (pSet->m_ui8LastLink >= ui8Links || pSet->m_ui8FirstLink > pSet->m_ui8LastLink)
            iRefusal = RefuseRecord(a_pStream, kIKRecord, "limit set %u runs from link %u to link %u of %u", s,
                                    pSet->m_ui8FirstLink, pSet->m_ui8LastLink, ui8Links);
    }
    // Without a skeleton that has matrices the bone numbers can't be checked. The chain still
    // loads, but its links get null matrices and Prepare then declines to solve.
    const int32_t i32Bones = pHierarchy && pHierarchy->m_pMatrices ? pHierarchy->m_i32NodeCount : -1;
    if (!iRefusal && i32Bones >= 0 && int64_t(ui32Root) >= i32Bones)
        iRefusal = RefuseRecord(a_pStream, kIKRecord, "root bone %u of a skeleton of %d", ui32Root, i32Bones);
    for (uint32_t l = 0; l < ui8Links && !iRefusal && i32Bones >= 0; ++l)
        if (int64_t(ppLinks[l]->m_ui32Bone) >= i32Bones)
            iRefusal = RefuseRecord(a_pStream, kIKRecord, "link %u names bone %u of a skeleton of %d", l,
                                    ppLinks[l]->m_ui32Bone, i32Bones);
    if (iRefusal) {
        for (uint32_t s = 0; s < ui8Sets; ++s) delete ppSets[s];
        for (uint32_t l = 0; l < ui8Links; ++l) delete ppLinks[l];
        delete[] ppSets;
        delete[] ppLinks;
        return iRefusal;
    }

    FreeArrays();
    // The bone lookups in the loop below go through the hierarchy that Adopt sets, so it has to
    // come first.
    Adopt(pLinked, pNode);
    m_ui8LinkCount = ui8Links;
    m_ui32RootBone = ui32Root;
    m_ui8LimitSetCount = ui8Sets;
    m_ppLimitSets = ppSets;
    m_ppLinks = ppLinks;
    m_ui8MaxIterations = ui8MaxIterations;
    for (uint32_t l = 0; l < ui8Links; ++l) {
        CKIKLink* pLink = ppLinks[l];
        pLink->m_pMatrix = MatrixOfBone(pLink->m_ui32Bone);
        // A link hangs from the one before it, and the first from the root bone. With root 3 and
        // links on bones 4 and 5, link 1 points at bone 4's matrix itself, so it sees what Rebuild
        // has just written there.
        pLink->m_pParentMatrix = l == 0 ? MatrixOfBone(ui32Root) : ppLinks[l - 1]->m_pMatrix;
        // The saved rotation starts as the frame's present one, so the first RestoreRotations has
        // a real pose to put back.
        if (const KitAnimInterpFrame* pFrame = FrameOfBone(pLink->m_ui32Bone))
            CopyQuat(pLink->m_afSaved, pFrame->m_afRotation);
    }
    m_ui8CurrentSet = 0;
    m_ui8Enabled = 0;
    return 1;
}

int CKIKChain::Save(CKStream* a_pStream, int) {
    // The order is the one Load reads. The current set and the enabled flag are not written; Load
    // starts both at 0.
    StreamWriteObjectRef(a_pStream, m_pLinkedObject);
    StreamWriteObjectRef(a_pStream, m_pNode);
    a_pStream->WriteU8(m_ui8LinkCount);
    a_pStream->WriteU32(m_ui32RootBone);
    a_pStream->WriteU8(m_ui8LimitSetCount);
    for (uint32_t s = 0; s < m_ui8LimitSetCount && m_ppLimitSets; ++s) {
        const CKIKLimitSet* pSet = m_ppLimitSets[s];
        for (uint32_t l = 0; l < m_ui8LinkCount; ++l) WriteJointLimit(a_pStream, pSet->m_ppJointLimits[l]);
        a_pStream->WriteU8(pSet->m_ui8FirstLink);
        a_pStream->WriteU8(pSet->m_ui8LastLink);
        a_pStream->WriteF32(pSet->m_fEffectorOffset);
        for (float f : pSet->m_afOffset) a_pStream->WriteF32(f);
    }
    for (uint32_t l = 0; l < m_ui8LinkCount && m_ppLinks; ++l) a_pStream->WriteU32(m_ppLinks[l]->m_ui32Bone);
    a_pStream->WriteU8(m_ui8MaxIterations);
    return 1;
}

bool CKIKChain::Prepare() {
    if (!m_ppLinks || !m_ppLimitSets || m_ui8CurrentSet >= m_ui8LimitSetCount) return false;
    // Matrix and frame lookups share BoneCount, so a link without a matrix has no frame either.
    // The routines that run after Prepare use the frames without testing them.
    for (uint32_t l = 0; l < m_ui8LinkCount; ++l)
        if (!m_ppLinks[l]->m_pMatrix || !m_ppLinks[l]->m_pParentMatrix) return false;
    // The skeleton is first rebuilt from its frames, since Rebuild starts from the parent matrix
    // of the set's first link.
    if (!KitHAnimHierarchyUpdateMatrices(m_pHierarchy)) return false;
    Rebuild(CurrentSet()->m_ui8FirstLink);
    // The links before the set keep their matrices but need their joints.
    for (uint32_t l = 0; l < CurrentSet()->m_ui8FirstLink; ++l)
        std::memcpy(m_ppLinks[l]->m_afJoint, m_ppLinks[l]->m_pMatrix->m_afPos, sizeof(m_ppLinks[l]->m_afJoint));
    return true;
}

void CKIKChain::Rebuild(uint32_t a_ui32FromLink) {
    const CKIKLimitSet* pSet = CurrentSet();
    // The links go in rising order because each multiplies by its predecessor's matrix, which has
    // to be fresh already.
    for (uint32_t l = a_ui32FromLink; l <= pSet->m_ui8LastLink; ++l) {
        CKIKLink* pLink = m_ppLinks[l];
        KitMatrix local;
        KitHAnimKeyFrameToMatrix(&local, FrameOfBone(pLink->m_ui32Bone));
        KitMatrixMultiply(pLink->m_pMatrix, &local, pLink->m_pParentMatrix);
    }
    // A link turns about its bone's origin: the joint is where the bone's matrix puts it.
    // (The frame's translation carried once more by the bone's matrix lands on the next
    // bone instead, and descent about that point wanders off the target.)
    for (uint32_t l = a_ui32FromLink; l < m_ui8LinkCount; ++l)
        std::memcpy(m_ppLinks[l]->m_afJoint, m_ppLinks[l]->m_pMatrix->m_afPos, sizeof(m_ppLinks[l]->m_afJoint));
    const CKIKLink* pLast = m_ppLinks[pSet->m_ui8LastLink];
    float afOffset[3];
    std::memcpy(afOffset, FrameOfBone(pLast->m_ui32Bone)->m_afTranslation, sizeof(afOffset));
    // The frame's translation gives only the direction and m_fEffectorOffset the length; a zero
    // translation stays zero.
    Normalise(afOffset);
    for (float& f : afOffset) f *= pSet->m_fEffectorOffset;
    KitMatrixTransformPoint(pLast->m_pMatrix, afOffset, m_afEffector);
    for (int i = 0; i < 3; ++i) m_afEffector[i] += afOffset[i];
}

void CKIKChain::ClampToLimit(float a_afRotation[4], uint32_t a_ui32Link) const {
    CQuaternion q{a_afRotation[0], a_afRotation[1], a_afRotation[2], a_afRotation[3]};
    CVector3 angles;
    q.ToEulerDegrees(&angles);
    ClampAngles(&angles, CurrentSet()->m_ppJointLimits[a_ui32Link]);
    q.SetFromEulerDegrees(&angles);
    a_afRotation[0] = q.x, a_afRotation[1] = q.y, a_afRotation[2] = q.z, a_afRotation[3] = q.w;
}

float CKIKChain::Step(uint32_t a_ui32Link, float a_fBand, bool* a_pbRotated) {
    *a_pbRotated = false;
    const CKIKLink* pLink = m_ppLinks[a_ui32Link];
    KitMatrix inverse;
    // A matrix that can't be inverted reads as aligned, with a cosine of 1 and nothing rotated.
    if (!KitMatrixInvert(&inverse, pLink->m_pMatrix)) return 1.0f;
    float afToTarget[3], afToEffector[3], a[3], b[3];
    Sub(afToTarget, m_afTarget, pLink->m_afJoint);
    Sub(afToEffector, m_afEffector, pLink->m_afJoint);
    KitMatrixTransformVector(&inverse, afToTarget, a);
    KitMatrixTransformVector(&inverse, afToEffector, b);
    Normalise(a);
    Normalise(b);
    const float c = Dot(a, b);
    // c is the cosine between the directions to target and effector, seen from the joint. Outside
    // the band the link is left alone: near 1 or -1 the two lie almost on one line and their cross
    // product gives no steady axis.
    if (!(c > -a_fBand && c < a_fBand)) return c;
    float afAxis[3];
    // By the right-hand rule b turns into a about this axis. With b = (1, 0, 0) and a = (0, 1, 0)
    // the axis is (0, 0, 1), c is 0 and the angle 90 degrees.
    Cross(afAxis, b, a);
    KitAnimInterpFrame* pFrame = FrameOfBone(pLink->m_ui32Bone);
    KitQuatRotate(pFrame->m_afRotation, afAxis, AcosDegrees(c));
    ClampToLimit(pFrame->m_afRotation, a_ui32Link);
    Rebuild(a_ui32Link);
    *a_pbRotated = true;
    return c;
}

uint8_t CKIKChain::SolveTolerance() {
    const CKIKLimitSet* pSet = CurrentSet();
    uint32_t ui32Link = pSet->m_ui8LastLink;
    for (uint32_t ui32Done = 0; ui32Done < m_ui8MaxIterations;) {
        float afGap[3];
        Sub(afGap, m_afEffector, m_afTarget);
        // The gap is squared, so m_fTolerance acts as a squared distance: 0.04 accepts a gap of
        // 0.2.
        if (Dot(afGap, afGap) <= m_fTolerance) return 1;
        bool bRotated;
        Step(ui32Link, kToleranceBand, &bRotated);
        ui32Link = ui32Link == pSet->m_ui8FirstLink ? pSet->m_ui8LastLink : ui32Link - 1;
        // One iteration is one link's turn, not a whole sweep: 10 iterations over 4 links make two
        // and a half sweeps.
        ++ui32Done;
    }
    return 0;
}

uint8_t CKIKChain::SolveSweeps() {
    const CKIKLimitSet* pSet = CurrentSet();
    const uint32_t n = uint32_t(pSet->m_ui8LastLink - pSet->m_ui8FirstLink) + 1;
    // The step count is cut to whole sweeps, so the links get equally many turns: a budget of 20
    // over 3 links would become 18.
    const uint32_t ui32Steps = kSweepSteps - kSweepSteps % n;
    uint32_t ui32Link = pSet->m_ui8LastLink;
    bool bStop = false;
    for (uint32_t ui32Made = 0; ui32Made < ui32Steps; ++ui32Made) {
        if (bStop) return 1;
        bool bRotated;
        Step(ui32Link, kSweepBand, &bRotated);
        // From the seventh step on, a last link that needs no turn ends the search.
        if (!bRotated && ui32Made > 5 && ui32Link == pSet->m_ui8LastLink) bStop = true;
        ui32Link = ui32Link == pSet->m_ui8FirstLink ? pSet->m_ui8LastLink : ui32Link - 1;
    }
    if (bStop) return 1;
    bool bRotated;
    // No cosine lies inside a band of 0, so this Step turns nothing and only measures how the last
    // link points at the target. Being in line counts either way, towards it or away.
    const float c = Step(pSet->m_ui8LastLink, 0.0f, &bRotated);
    return c >= kAlignedCos || c <= -kAlignedCos ? 1 : 0;
}

void CKIKChain::SaveRotations(uint32_t a_ui32First, uint32_t a_ui32Last) {
    for (uint32_t l = a_ui32First; l <= a_ui32Last; ++l)
        CopyQuat(m_ppLinks[l]->m_afSaved, FrameOfBone(m_ppLinks[l]->m_ui32Bone)->m_afRotation);
}

void CKIKChain::RestoreRotations(uint32_t a_ui32First, uint32_t a_ui32Last) {
    for (uint32_t l = a_ui32First; l <= a_ui32Last; ++l)
        CopyQuat(FrameOfBone(m_ppLinks[l]->m_ui32Bone)->m_afRotation, m_ppLinks[l]->m_afSaved);
}

void CKIKChain::LimitSpeed(const float a_afStart[3], float a_fFrameTime) {
    const float fReach = a_fFrameTime * m_fSpeed;
    const float fAllowed = fReach * fReach;
    float afMoved[3];
    Sub(afMoved, a_afStart, m_afEffector);
    const float fMoved = Dot(afMoved, afMoved);
    if (fAllowed >= fMoved) return;
    // Both terms are squares: with 1 unit allowed and 2 moved, t is 1/4. fMoved is above fAllowed
    // here and so can't be 0.
    const float t = Clamp(fAllowed / fMoved, 0.0f, 1.0f);
    for (uint32_t l = 0; l < m_ui8LinkCount; ++l) {
        float* pfRotation = FrameOfBone(m_ppLinks[l]->m_ui32Bone)->m_afRotation;
        const float* pfSaved = m_ppLinks[l]->m_afSaved;
        // Each link goes from its saved rotation towards the solved one by the same t. Only the
        // frames change; the matrices follow at the end of Solve.
        const CQuaternion from{pfSaved[0], pfSaved[1], pfSaved[2], pfSaved[3]};
        const CQuaternion to{pfRotation[0], pfRotation[1], pfRotation[2], pfRotation[3]};
        CQuaternion q;
        q.Slerp(&from, &to, t);
        pfRotation[0] = q.x, pfRotation[1] = q.y, pfRotation[2] = q.z, pfRotation[3] = q.w;
    }
}

void CKIKChain::Aim(float a_fFrameTime) {
    CKIKLink* pLink = m_ppLinks[0];
    KitMatrix world;
    // The target is compared with the bone's place in the world here, whereas Step compares it
    // with the bone matrices as they stand.
    WorldMatrixOfBone(&world, pLink->m_ui32Bone);
    const float* P = world.m_afPos;
    float d[3], r[3], f[3], u[3];
    Sub(d, m_afTarget, P);
    std::memcpy(r, world.m_afRight, sizeof(r));
    std::memcpy(f, world.m_afAt, sizeof(f));
    std::memcpy(u, world.m_afUp, sizeof(u));
    const float fAlongRight = Dot(d, r);
    // Taking out the part along the right axis leaves the target's direction in the plane of at
    // and up, where the pitch is measured. A target on the up side gets a negative pitch.
    for (int i = 0; i < 3; ++i) d[i] -= r[i] * fAlongRight;
    Normalise(d);
    float fPitch = AcosDegrees(Dot(d, f));
    if (fPitch <= 0.0f) fPitch = 0.0f;
    if (Dot(u, d) > 0.0f) fPitch = -fPitch;

    const float afUp[3] = {0, 1, 0};
    float h[3] = {m_afTarget[0] - P[0], 0.0f, m_afTarget[2] - P[2]};
    float g[3] = {f[0], 0.0f, f[2]};
    Normalise(h);
    Normalise(g);
    float s[3], w[3];
    Cross(s, afUp, g);
    // Target direction and at axis are flattened to the horizontal; s is the side of g, and w is g
    // again. With g = (0, 0, 1), s is (1, 0, 0), so a target along +x has c = 0 and a yaw of +90.
    Cross(w, s, afUp);
    const float c = Dot(w, h);
    float fYaw = 0.0f;
    if (c < 1.0f) {
        fYaw = AcosDegrees(c);
        if (!(Dot(s, h) > 0.0f)) fYaw = -fYaw;
    }

    CVector3 angles{fPitch, fYaw, 0.0f};
    ClampAngles(&angles, CurrentSet()->m_ppJointLimits[0]);
    const CQuaternion saved{pLink->m_afSaved[0], pLink->m_afSaved[1], pLink->m_afSaved[2], pLink->m_afSaved[3]};
    CVector3 p;
    saved.ToEulerDegrees(&p);
    const float afDelta[3] = {angles.x - p.x, angles.y - p.y, angles.z - p.z};
    const float fDistance = std::sqrt(Dot(afDelta, afDelta));
    // The most degrees the angles may move from the saved rotation, taken over the three axes
    // together: a frame time of 0.02 at a speed of 1 allows 2.
    const float fLimit = a_fFrameTime * m_fSpeed * 100.0f;
    if (fDistance > fLimit) {
        const float fScale = fLimit / fDistance;
        angles = {p.x + afDelta[0] * fScale, p.y + afDelta[1] * fScale, p.z + afDelta[2] * fScale};
    }
    CQuaternion q;
    q.SetFromEulerDegrees(&angles);
    float* pfRotation = FrameOfBone(pLink->m_ui32Bone)->m_afRotation;
    pfRotation[0] = q.x, pfRotation[1] = q.y, pfRotation[2] = q.z, pfRotation[3] = q.w;
    // The next frame's limit is measured from this rotation.
    CopyQuat(pLink->m_afSaved, pfRotation);
}

uint32_t CKIKChain::Solve(CKTimer* a_pFrame) {
    if (!a_pFrame) return 0;
    // A timer that isn't running ends the call with its state as the answer, before a pose is
    // touched.
    if (a_pFrame->GetState() != CKTimer::RUNNING) return a_pFrame->GetState();
    if (!m_ui8Enabled) return 0;
    if (!Prepare()) return 0;
    const float fFrameTime = a_pFrame->GetDelta(0);
    const CKIKLimitSet* pSet = CurrentSet();
    if (m_ui32Type <= 1 && m_ui32SubMode == 0) {
        // This mode goes on from its own last result instead of the frames' present pose. Prepare
        // runs again because the restored frames leave matrices and effector out of date, and
        // LimitSpeed needs the effector as it was before solving.
        RestoreRotations(0, m_ui8LinkCount - 1u);
        Prepare();
        float afStart[3];
        std::memcpy(afStart, m_afEffector, sizeof(afStart));
        SolveSweeps();
        LimitSpeed(afStart, fFrameTime);
        SaveRotations(0, m_ui8LinkCount - 1u);
    } else if (m_ui32Type <= 1 && m_ui32SubMode == 1) {
        // Here solving starts from the pose the frames hold, with no speed limit and nothing
        // saved.
        m_fResult = SolveSweeps();
    } else if ((m_ui32Type == 2 || m_ui32Type == 3) && m_ui32SubMode == 0) {
        m_fResult = SolveTolerance();
    } else if ((m_ui32Type == 2 || m_ui32Type == 3) && m_ui32SubMode == 1) {
        RestoreRotations(pSet->m_ui8FirstLink, pSet->m_ui8LastLink);
        Prepare();
        m_fResult = SolveTolerance();
        SaveRotations(pSet->m_ui8FirstLink, pSet->m_ui8LastLink);
    } else if (m_ui32Type == 4 && m_ui32SubMode == 0) {
        Aim(fFrameTime);
    }
    // A type and sub-mode outside the cases above solves nothing but comes here too. Rebuilding
    // the skeleton from its frames lets the bones beyond the chain follow the new rotations.
    KitHAnimHierarchyUpdateMatrices(m_pHierarchy);
    return 1;
}
