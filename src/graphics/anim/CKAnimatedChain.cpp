/*
 * Bends a chain of bones towards a target by blending poses from a grid laid out over pitch and
 * yaw keys. Each frame Solve picks one mode (filter, look-at or return), writes the link rotations
 * into the bone frames and rebuilds the hierarchy's matrices. Look-at finds the target angles,
 * evaluates the grid at them and, when smoothing, advances towards them, in that order, since each
 * step uses the angles left by the one before. The stored pose carries the last rotations shown
 * from frame to frame. The pose grids are not part of the record that Load reads.
 */
#include "graphics/anim/CKAnimatedChain.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/KitMatrix.h"

K_REGISTER_CLASS(CKAnimatedChain);

namespace {
constexpr const char* kChainRecord = "animated chain";
constexpr float kRadiansPerDegree = 0.01745329f;
constexpr float kStraight = 0.9999f;

CQuaternion QuatOf(const float a_afRotation[4]) {
    return {a_afRotation[0], a_afRotation[1], a_afRotation[2], a_afRotation[3]};
}
void StoreQuat(float a_afRotation[4], const CQuaternion& a_Q) {
    a_afRotation[0] = a_Q.x, a_afRotation[1] = a_Q.y, a_afRotation[2] = a_Q.z, a_afRotation[3] = a_Q.w;
}
CQuaternion Slerp(const CQuaternion& a_From, const CQuaternion& a_To, float a_fT) {
    CQuaternion q;
    q.Slerp(&a_From, &a_To, a_fT);
    return q;
}

// The key interval of an angle: clamped to the keys (and reported) outside them.
void FindInterval(float* a_pfAngle, const float* a_pfKeys, uint32_t a_ui32Count, uint32_t* a_pui32Interval,
                  float* a_pfFraction, bool* a_pbOutside) {
    // The caller's angle itself is moved to the edge, so the target that LookAt goes on to
    // approach stays within the keys.
    if (*a_pfAngle < a_pfKeys[0]) {
        *a_pfAngle = a_pfKeys[0], *a_pui32Interval = 0, *a_pfFraction = 0.0f, *a_pbOutside = true;
        return;
    }
    // The last interval is count - 2 with fraction 1, because the grid is read at the interval and
    // at the one after it.
    if (*a_pfAngle > a_pfKeys[a_ui32Count - 1]) {
        *a_pfAngle = a_pfKeys[a_ui32Count - 1], *a_pui32Interval = a_ui32Count - 2, *a_pfFraction = 1.0f;
        *a_pbOutside = true;
        return;
    }
    // With keys -60, 0, 60 and angle 30 the loop stops at interval 1 and the fraction is 30 / 60 =
    // 0.5. The keys must ascend. Two equal keys give fraction 0 instead of a division by zero.
    uint32_t i = 0;
    while (i + 2 < a_ui32Count && a_pfKeys[i + 1] < *a_pfAngle) ++i;
    const float fSpan = a_pfKeys[i + 1] - a_pfKeys[i];
    float fFraction = fSpan > 0.0f ? (*a_pfAngle - a_pfKeys[i]) / fSpan : 0.0f;
    *a_pui32Interval = i;
    *a_pfFraction = fFraction < 0.0f ? 0.0f : (fFraction > 1.0f ? 1.0f : fFraction);
}
}  // namespace

CKAnimatedChain::CKAnimatedChain()
    : m_ui8LinkCount(0), m_ui8KeyCount(0), m_ui8ReferenceBone(0), m_ui8AimBone(kFirstLinkBone),
      m_pui32LinkBones(nullptr), m_pfYawKeys(nullptr), m_pfPitchKeys(nullptr), m_fTargetYaw(0.0f),
      m_fTargetPitch(0.0f), m_afTargetPoint{0, 0, 0}, m_fCurrentYaw(0.0f), m_fCurrentPitch(0.0f),
      m_pppPoseGrid(nullptr), m_pppSecondGrid(nullptr), m_pTargetPose(nullptr), m_pStoredPose(nullptr),
      m_fRateAcceleration(0.0f), m_fCurrentRate(2.0f), m_fBaseRate(2.0f), m_fMinRate(0.0f), m_fMaxRate(2.0f),
      m_fSecondGridWeight(0.0f), m_fSmoothing(0.0f), m_ui16Flags(0) {}

CKAnimatedChain::~CKAnimatedChain() { FreeArrays(); }

// The two pose grids are neither freed nor cleared here.
void CKAnimatedChain::FreeArrays() {
    delete[] m_pui32LinkBones;
    delete[] m_pfYawKeys;
    delete[] m_pfPitchKeys;
    delete[] m_pTargetPose;
    delete[] m_pStoredPose;
    m_pui32LinkBones = nullptr;
    m_pfYawKeys = m_pfPitchKeys = nullptr;
    m_pTargetPose = m_pStoredPose = nullptr;
}

void CKAnimatedChain::Release() { FreeArrays(); }

uint32_t CKAnimatedChain::GetLinkBone(uint32_t a_ui32Link) {
    return a_ui32Link < m_ui8LinkCount && m_pui32LinkBones ? m_pui32LinkBones[a_ui32Link] : 0;
}

int CKAnimatedChain::Load(CKStream* a_pStream, int) {
    // Save writes the fields in this same order, so a change to one needs the same change in the
    // other.
    CKObject* pLinked = StreamReadRecordRef<CKObject>(a_pStream, kChainRecord, "linked object");
    const uint8_t ui8Links = a_pStream->ReadU8();
    CAnimatedNode* pNode = StreamReadRecordRef<CAnimatedNode>(a_pStream, kChainRecord, "owner node");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    if (ui8Links == 0) return RefuseRecord(a_pStream, kChainRecord, "a chain of no links");
    // The one entry asked for beyond the bones refuses no good record, since a key count and at
    // least four floats follow them.
    if (!a_pStream->CheckCount(ui8Links + 1u, 4))
        return RefuseRecord(a_pStream, kChainRecord, "%u link bones run past the record", ui8Links);
    // Held here until the whole record is read and checked.
    std::unique_ptr<uint32_t[]> pBones(new uint32_t[ui8Links]);
    a_pStream->ReadU32s(pBones.get(), ui8Links);
    const uint8_t ui8Keys = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    // Interpolation needs one interval, and count - 2 in FindInterval would wrap for a single key.
    if (ui8Keys < 2) return RefuseRecord(a_pStream, kChainRecord, "%u keys: a grid needs 2", ui8Keys);
    if (!a_pStream->CheckCount(2u * ui8Keys, 4))
        return RefuseRecord(a_pStream, kChainRecord, "%u yaw and %u pitch keys run past the record", ui8Keys, ui8Keys);
    KitHAnimHierarchy* pHierarchy = pNode ? pNode->GetHierarchy() : nullptr;
    // Without a skeleton the count is -1 and the bone numbers go unchecked here; Bound tests them
    // at each Solve instead.
    const int32_t i32Bones = pHierarchy && pHierarchy->m_pMatrices ? pHierarchy->m_i32NodeCount : -1;
    for (uint32_t l = 0; l < ui8Links && i32Bones >= 0; ++l)
        if (int64_t(pBones[l]) >= i32Bones)
            return RefuseRecord(a_pStream, kChainRecord, "link %u names bone %u of a skeleton of %d", l, pBones[l],
                                i32Bones);
    std::unique_ptr<float[]> pYaw(new float[ui8Keys]), pPitch(new float[ui8Keys]);
    a_pStream->ReadF32s(pYaw.get(), ui8Keys);
    a_pStream->ReadF32s(pPitch.get(), ui8Keys);
    if (a_pStream->HasReadError()) return kSceneLoadFailed;

    // The refusals all lie above, so a rejected record leaves the earlier chain as it was.
    FreeArrays();
    Adopt(pLinked, pNode);
    m_pui32LinkBones = pBones.release();
    m_pfYawKeys = pYaw.release();
    m_pfPitchKeys = pPitch.release();
    m_ui8LinkCount = ui8Links;
    m_ui8KeyCount = ui8Keys;
    m_pTargetPose = new CQuaternion[ui8Links];
    m_pStoredPose = new CQuaternion[ui8Links];
    // A smoothed look-at starts from these identity rotations unless kFlagTakeStored is set before
    // it.
    for (uint32_t l = 0; l < ui8Links; ++l) m_pTargetPose[l].SetIdentity(), m_pStoredPose[l].SetIdentity();
    m_fCurrentRate = m_fBaseRate = 2.0f;
    m_fMinRate = 0.0f;
    m_fMaxRate = 2.0f;
    m_fRateAcceleration = 0.0f;
    m_ui8AimBone = kFirstLinkBone;
    m_fCurrentYaw = m_fCurrentPitch = 0.0f;
    m_fSecondGridWeight = 0.0f;
    m_fSmoothing = 0.0f;
    m_ui16Flags = 0;
    return 1;
}

int CKAnimatedChain::Save(CKStream* a_pStream, int) {
    StreamWriteObjectRef(a_pStream, m_pLinkedObject);
    a_pStream->WriteU8(m_ui8LinkCount);
    StreamWriteObjectRef(a_pStream, m_pNode);
    for (uint32_t l = 0; l < m_ui8LinkCount && m_pui32LinkBones; ++l) a_pStream->WriteU32(m_pui32LinkBones[l]);
    a_pStream->WriteU8(m_ui8KeyCount);
    for (uint32_t k = 0; k < m_ui8KeyCount && m_pfYawKeys; ++k) a_pStream->WriteF32(m_pfYawKeys[k]);
    for (uint32_t k = 0; k < m_ui8KeyCount && m_pfPitchKeys; ++k) a_pStream->WriteF32(m_pfPitchKeys[k]);
    return 1;
}

// Solve relies on this test: after it the modes use the result of FrameOfBone for each link
// without a null check.
bool CKAnimatedChain::Bound() const {
    if (!m_pui32LinkBones || !m_pTargetPose || !m_pStoredPose) return false;
    for (uint32_t l = 0; l < m_ui8LinkCount; ++l)
        if (!FrameOfBone(m_pui32LinkBones[l])) return false;
    return true;
}

// Takes the direction to the target into the reference bone's space and splits it into degrees of
// yaw, measured from +Z and positive towards -X, and of pitch, positive upwards. A local direction
// of (-1, 0, 1) gives yaw 45 and pitch 0; (0, 1, 1) gives yaw 0 and pitch 45.
void CKAnimatedChain::ComputeTargetAngles() {
    const uint32_t ui32Aim = m_ui8AimBone == kFirstLinkBone ? m_pui32LinkBones[0] : m_ui8AimBone;
    KitMatrix aim, reference, inverse;
    WorldMatrixOfBone(&aim, ui32Aim);
    float afDirection[3];
    if (HasFlag(kFlagDirection)) {
        std::memcpy(afDirection, m_afTargetPoint, sizeof(afDirection));
        Normalise(afDirection);
    } else {
        // The length is left as it is, because only the normalised h and m decide the angles.
        Sub(afDirection, m_afTargetPoint, aim.m_afPos);
    }
    WorldMatrixOfBone(&reference, m_ui8ReferenceBone);
    // A reference matrix that cannot be inverted leaves the previous target angles in force.
    if (!KitMatrixInvert(&inverse, &reference)) return;
    float L[3];
    KitMatrixTransformVector(&inverse, afDirection, L);
    const float afUp[3] = {0, 1, 0};
    float h[3] = {L[0], 0.0f, L[2]};
    Normalise(h);
    m_fTargetYaw = 0.0f;
    // From a cosine of 0.9999, about 0.8 degrees, the angle counts as 0. This also keeps a cosine
    // rounded above 1 away from the arc cosine.
    if (h[2] < kStraight) {
        m_fTargetYaw = AcosDegrees(h[2]);
        if (h[0] > 0.0f) m_fTargetYaw = -m_fTargetYaw;
    }
    float r[3], k[3], m[3];
    Cross(r, h, afUp);
    Cross(k, L, r);
    Cross(m, r, k);
    Normalise(m);
    const float c = Dot(m, h);
    m_fTargetPitch = 0.0f;
    if (c < kStraight) {
        m_fTargetPitch = AcosDegrees(c);
        if (m[1] < 0.0f) m_fTargetPitch = -m_fTargetPitch;
    }
}

void CKAnimatedChain::EvaluateGrid() {
    SetFlag(kFlagOutside, false);
    bool bOutside = false;
    uint32_t j = 0, i = 0;
    float fYawT = 0.0f, fPitchT = 0.0f;
    FindInterval(&m_fTargetYaw, m_pfYawKeys, m_ui8KeyCount, &j, &fYawT, &bOutside);
    FindInterval(&m_fTargetPitch, m_pfPitchKeys, m_ui8KeyCount, &i, &fPitchT, &bOutside);
    SetFlag(kFlagOutside, bOutside);
    // Without a grid the targets are still clamped and the outside flag set, but the target pose
    // keeps its last value.
    if (!m_pppPoseGrid) return;
    const bool bSecond = HasFlag(kFlagSecondGrid) && m_fSecondGridWeight > 0.0f && m_pppSecondGrid;
    for (uint32_t l = 0; l < m_ui8LinkCount; ++l) {
        CQuaternion* const* ppGrid = m_pppPoseGrid[l];
        // The grid is indexed by link, pitch key, then yaw key. Here a and b are the poses at the
        // two yaw keys, each blended over pitch; the yaw fraction then blends between them.
        const CQuaternion a = Slerp(ppGrid[i][j], ppGrid[i + 1][j], fPitchT);
        const CQuaternion b = Slerp(ppGrid[i][j + 1], ppGrid[i + 1][j + 1], fPitchT);
        CQuaternion pose = Slerp(a, b, fYawT);
        if (bSecond) {
            CQuaternion* const* ppSecond = m_pppSecondGrid[l];
            // This grid blends over yaw first and pitch second, the reverse of the first grid.
            // Nested slerps depend on their order, so swapping it can change the pose.
            const CQuaternion low = Slerp(ppSecond[i][j], ppSecond[i][j + 1], fYawT);
            const CQuaternion high = Slerp(ppSecond[i + 1][j], ppSecond[i + 1][j + 1], fYawT);
            pose = Slerp(pose, Slerp(low, high, fPitchT), m_fSecondGridWeight);
        }
        m_pTargetPose[l] = pose;
    }
}

// Moves the current angles towards the targets by at most frame time x rate, in radians, and
// answers the share of the remaining way covered, which callers use as their slerp factor. With 30
// degrees of yaw and 40 of pitch to go, the distance is 50 degrees or 0.873; rate 2 over 1/60
// steps 0.033, so the share is about 0.038.
float CKAnimatedChain::Advance(float a_fFrameTime, bool* a_pbArrived) {
    const float fYaw = (m_fTargetYaw - m_fCurrentYaw) * kRadiansPerDegree;
    const float fPitch = (m_fTargetPitch - m_fCurrentPitch) * kRadiansPerDegree;
    const float fDistance = std::sqrt(fYaw * fYaw + fPitch * fPitch);
    // The growth scales with the rate itself, so a rate of 0 stays 0 unless the minimum lifts it.
    // Rate 2 with acceleration 0.5 over 0.1 becomes 2.2, before the limits apply.
    m_fCurrentRate *= 1.0f + a_fFrameTime * m_fRateAcceleration * m_fCurrentRate;
    if (m_fCurrentRate < m_fMinRate) m_fCurrentRate = m_fMinRate;
    if (m_fCurrentRate > m_fMaxRate) m_fCurrentRate = m_fMaxRate;
    const float fStep = a_fFrameTime * m_fCurrentRate;
    // A distance of 0 takes the arrival path below, which avoids dividing by it.
    if (fStep < fDistance) {
        const float t = fStep / fDistance;
        m_fCurrentYaw += (m_fTargetYaw - m_fCurrentYaw) * t;
        m_fCurrentPitch += (m_fTargetPitch - m_fCurrentPitch) * t;
        *a_pbArrived = false;
        return t;
    }
    m_fCurrentYaw = m_fTargetYaw;
    m_fCurrentPitch = m_fTargetPitch;
    *a_pbArrived = true;
    return 1.0f;
}

void CKAnimatedChain::LookAt(float a_fFrameTime) {
    if (!HasFlag(kFlagAnglesGiven)) ComputeTargetAngles();
    EvaluateGrid();
    if (!HasFlag(kFlagSmooth)) {
        m_fCurrentYaw = m_fTargetYaw;
        m_fCurrentPitch = m_fTargetPitch;
        m_fCurrentRate = m_fBaseRate;
        // A target clamped to the edge of the keys is not reported as an arrival.
        if (!HasFlag(kFlagOutside)) SetFlag(kFlagArrived, true);
        for (uint32_t l = 0; l < m_ui8LinkCount; ++l) {
            StoreQuat(FrameOfBone(m_pui32LinkBones[l])->m_afRotation, m_pTargetPose[l]);
            // The stored pose follows even without smoothing, so that smoothing switched on later
            // starts from what is shown.
            m_pStoredPose[l] = m_pTargetPose[l];
        }
        return;
    }
    bool bArrived;
    const float t = Advance(a_fFrameTime, &bArrived);
    if (bArrived) {
        m_fCurrentRate = m_fBaseRate;
        if (!HasFlag(kFlagOutside)) SetFlag(kFlagArrived, true);
    } else {
        SetFlag(kFlagArrived, false);
    }
    for (uint32_t l = 0; l < m_ui8LinkCount; ++l) {
        // The slerp starts from the last pose shown, with the share the angles moved by, so pose
        // and angles arrive together: at t = 1 the pose is the target.
        const CQuaternion q = Slerp(m_pStoredPose[l], m_pTargetPose[l], t);
        StoreQuat(FrameOfBone(m_pui32LinkBones[l])->m_afRotation, q);
        m_pStoredPose[l] = q;
    }
}

uint32_t CKAnimatedChain::Solve(CKTimer* a_pFrame) {
    if (!a_pFrame) return 0;
    // A timer that is not running leaves the bones untouched and its state is the answer.
    if (a_pFrame->GetState() != CKTimer::RUNNING) return a_pFrame->GetState();
    if (!Bound()) return 0;
    const float fFrameTime = a_pFrame->GetDelta(0);
    // Tested before plain look-at, which shares kFlagLookAt. The stored pose trails the rotations
    // found in the frames; the factor applies per call, not per unit of time, with 0 holding the
    // stored pose and 1 following the frames at once.
    if (HasFlag(kFlagLookAt) && HasFlag(kFlagFilterOnly)) {
        for (uint32_t l = 0; l < m_ui8LinkCount; ++l) {
            float* pfRotation = FrameOfBone(m_pui32LinkBones[l])->m_afRotation;
            m_pStoredPose[l] = Slerp(m_pStoredPose[l], QuatOf(pfRotation), m_fSmoothing);
            StoreQuat(pfRotation, m_pStoredPose[l]);
        }
    } else if (HasFlag(kFlagLookAt)) {
        // A one-time request: the rotations now in the frames become the starting pose, so the
        // look-at does not jump from an older stored one.
        if (HasFlag(kFlagTakeStored)) {
            for (uint32_t l = 0; l < m_ui8LinkCount; ++l)
                m_pStoredPose[l] = QuatOf(FrameOfBone(m_pui32LinkBones[l])->m_afRotation);
            SetFlag(kFlagTakeStored, false);
            m_fCurrentRate = m_fBaseRate;
        }
        LookAt(fFrameTime);
    } else if (HasFlag(kFlagReturn)) {
        SetFlag(kFlagArrived, false);
        bool bArrived;
        // Nothing in this mode computes target angles; those already in the fields set how long
        // the return takes. The pose itself moves towards the rotations found in the frames, and
        // on arrival the mode ends and later calls leave the bones alone.
        const float t = Advance(fFrameTime, &bArrived);
        if (bArrived) SetFlag(kFlagReturn, false);
        for (uint32_t l = 0; l < m_ui8LinkCount; ++l) {
            float* pfRotation = FrameOfBone(m_pui32LinkBones[l])->m_afRotation;
            m_pStoredPose[l] = Slerp(m_pStoredPose[l], QuatOf(pfRotation), t);
            StoreQuat(pfRotation, m_pStoredPose[l]);
        }
    } else {
        return 1;
    }
    // The modes above changed only the frames' rotations, so the bone matrices have to be rebuilt
    // from them. With no mode set nothing changed, and the early return skips this.
    KitHAnimHierarchyUpdateMatrices(m_pHierarchy);
    return 1;
}
