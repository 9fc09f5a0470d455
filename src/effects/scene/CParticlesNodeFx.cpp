/*
 * Drives a kit emitter from the scene graph. Load fills the node's own fields, then AfterLoad
 * looks up the emitter and its point list, on which the other methods depend. Callers change flag
 * bits, emission points or emitter properties between frames; Update turns these into emitter
 * state, steps the particles and offers the node for drawing. The bits kEmitting, kBurst and
 * kPointsChanged carry a request from one call to a later Update. Size changes go into
 * m_fParticleRadius, which StepParticles adds to the atomic's bounding sphere.
 */
#include "effects/scene/CParticlesNodeFx.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CParticleGeometry.h"
#include "graphics/scene/CAnimatedNode.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/scene/KitScene.h"

K_REGISTER_CLASS(CParticlesNodeFx);

namespace {

constexpr const char* kParticlesNodeRecord = "particle node";
constexpr float kParticlesNodeUnboundRadius = 100000.0f;

// Half the diagonal of a particle at its size plus variation. A size of 2 by 3 with a variation of
// 1 by 1 gives sides 3 and 4, a diagonal of 5 and an extent of 2.5. The variation is added with
// its sign, so a negative one can shrink the result.
float ParticlesNodeExtent(const float* a_pfSize, const float* a_pfVar) {
    const float w = a_pfSize[0] + a_pfVar[0], h = a_pfSize[1] + a_pfVar[1];
    return 0.5f * std::sqrt(w * w + h * h);
}

// Views three floats in a row as one vector, so the vector helpers can write straight into the
// emitter's arrays; the array handed in must hold at least three elements.
CVector3* ParticlesNodeVector(float* a_pf) { return reinterpret_cast<CVector3*>(a_pf); }

}  // namespace

CParticlesNodeFx::CParticlesNodeFx() = default;

// The two pointers were looked up through the particle atomic and are not freed here, only
// dropped, so that the null checks in the other methods hold after a release.
void CParticlesNodeFx::Release() {
    CNodeFx::Release();
    m_pPointList = nullptr;
    m_pEmitter = nullptr;
}

int CParticlesNodeFx::Load(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Load(a_pStream, a_iKind);
    uint8_t ui8PointCount = a_pStream->ReadU8();
    const uint8_t ui8PerPoint = a_pStream->ReadU8();
    const float fMotion = a_pStream->ReadF32();
    uint8_t aui8Excluded[4];
    for (uint8_t& ui8Bone : aui8Excluded) ui8Bone = a_pStream->ReadU8();
    const float fRadius = a_pStream->ReadF32();
    // All fields are read into locals and stored only after this check, so a record that is cut
    // short leaves this class's members as they were; the base class part has been applied by
    // then.
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kParticlesNodeRecord, "the record is cut short");
    if (ui8PointCount > kMaxEmissionPoints) {
        LeaveOutOfRecord(a_pStream, kParticlesNodeRecord, "%u emission points, at most %u: the count is clamped",
                         unsigned(ui8PointCount), kMaxEmissionPoints);
        // The count is used as an index into the point list, so it has to stay within
        // kMaxEmissionPoints: a record with 80 points goes on with 64.
        ui8PointCount = kMaxEmissionPoints;
    }
    m_ui8PointCount = ui8PointCount;
    m_ui8ParticlesPerPoint = m_ui8BaseParticlesPerPoint = ui8PerPoint;
    m_fMotionFactor = fMotion;
    std::memcpy(m_aui8ExcludedBones, aui8Excluded, 4);
    // StepParticles adds this radius to the bounding sphere, so an infinite or NaN value would
    // spoil the bounds from the first step on.
    m_fParticleRadius = std::isfinite(fRadius) ? fRadius : 0.0f;
    m_vPrevPosition = m_vPrevVelocity = CVector3{0, 0, 0};
    return 1;
}

int CParticlesNodeFx::Save(CKStream* a_pStream, int a_iKind) {
    CNodeFx::Save(a_pStream, a_iKind);
    a_pStream->WriteU8(m_ui8PointCount);
    // The current count is written, not the base count, so a later Load takes a value set by
    // SetEmissionCount as its new base.
    a_pStream->WriteU8(m_ui8ParticlesPerPoint);
    a_pStream->WriteF32(m_fMotionFactor);
    for (uint8_t ui8Bone : m_aui8ExcludedBones) a_pStream->WriteU8(ui8Bone);
    a_pStream->WriteF32(m_fParticleRadius);
    m_ui32Flags |= kPointsChanged;
    return 1;
}

int CParticlesNodeFx::AfterLoad(int a_iKind) {
    CNodeFx::AfterLoad(a_iKind);
    KitAtomic* pAtomic = GetParticleAtomic();
    m_pEmitter = ParticleAtomicFirstEmitter(pAtomic);
    // The emitter's tank and particles exist before the first step.
    if (m_pEmitter) ParticleEmitterPrepare(m_pEmitter);
    m_pPointList = m_pEmitter ? ParticleEmitterPointList(m_pEmitter) : nullptr;
    if (m_pPointList) {
        // Points that last one frame start from none; AddEmissionPoint has to supply them before
        // each Update. Otherwise the loaded count stands.
        if (m_ui32Flags & kPointsPerFrame) {
            m_ui8PointCount = 0;
            m_ui32Flags |= kPointsChanged;
        } else {
            m_pPointList->m_ui32Count = m_ui8PointCount;
        }
    }
    if (pAtomic && !(m_ui32Flags & kAlwaysUpdate)) {
        // Counts as seen until the first step gives real bounds.
        pAtomic->m_afBoundingSphere[0] = pAtomic->m_afBoundingSphere[1] = pAtomic->m_afBoundingSphere[2] = 0.0f;
        pAtomic->m_afBoundingSphere[3] = kParticlesNodeUnboundRadius;
        pAtomic->m_ui8Private |= KIT_ATOMIC_WORLD_BOUNDS_DIRTY;
    }
    // The emitter was unknown while the flag word was loaded, so its two bits are brought in line
    // with kEmitting here; Update does nothing but clean up while the active bit is off.
    if (m_pEmitter) {
        if (m_ui32Flags & kEmitting)
            m_pEmitter->m_ui32Flags |= kParticleEmitterActive | kParticleEmitterEmit;
        else
            m_pEmitter->m_ui32Flags &= ~(kParticleEmitterActive | kParticleEmitterEmit);
    }
    // Makes the first Update with points write the point count and the particles per emission into
    // the emitter.
    if (m_pPointList) m_ui32Flags |= kPointsChanged;
    return 1;
}

KitAtomic* CParticlesNodeFx::GetParticleAtomic() const {
    return m_pFirstRenderable ? m_pFirstRenderable->GetAtomic() : nullptr;
}

ParticleStandardEmitter* CParticlesNodeFx::GetStandard() const { return ParticleEmitterStandard(m_pEmitter); }

uint32_t CParticlesNodeFx::GetLiveCount() const { return ParticleEmitterLiveCount(m_pEmitter); }

// The widening comes after the step because the step sets the sphere anew. m_fParticleRadius must
// therefore be up to date before the call.
void CParticlesNodeFx::StepParticles(float a_fDelta) {
    KitAtomic* pAtomic = GetParticleAtomic();
    if (!pAtomic) return;
    ParticleAtomicStep(pAtomic, a_fDelta);
    pAtomic->m_afBoundingSphere[3] += m_fParticleRadius;
}

// Keeps the previous position and velocity current while the node is inactive. Without it, the
// first active step would take the whole distance covered in the meantime as one step's motion.
// Moving 2 units in 0.5 seconds stores a velocity of 4; a zero delta stores zero rather than
// dividing by it.
void CParticlesNodeFx::TrackMotion(float a_fDelta) {
    const CVector3 world = GetWorldMatrix()->m_Pos;
    if (a_fDelta != 0.0f) {
        CVector3 moved;
        Vector3Subtract(&moved, &world, &m_vPrevPosition);
        Vector3Scale(&m_vPrevVelocity, &moved, 1.0f / a_fDelta);
    } else {
        m_vPrevVelocity = CVector3{0, 0, 0};
    }
    m_vPrevPosition = world;
}

void CParticlesNodeFx::UpdateChildren(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera) {
    for (CSGLeaf* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
        pChild->Update(a_ppRenderLists, a_pFrame, a_pCamera, 0, 0.0f);
}

// Fills the point list from the parent's bones. The caller must have checked that there is a point
// list and that the parent is a CAnimatedNode, since the cast here is unchecked. Only positions
// are written; the directions keep what they held.
uint32_t CParticlesNodeFx::WriteBonePoints(uint32_t a_ui32Count) {
    CAnimatedNode* pParent = static_cast<CAnimatedNode*>(m_pParent);
    const int32_t i32Bones = pParent->GetBoneCount();
    if (i32Bones <= 0) return 0;
    uint32_t n = std::min(a_ui32Count, uint32_t(i32Bones));
    // The number of tries is fixed here because the lambda lowers n for each bone it drops. A
    // dropped bone is not replaced by another, so 5 tries with 2 exclusions give 3 points, packed
    // into slots 0 to 2.
    const uint32_t ui32Draws = n;
    uint32_t ui32Slot = 0;
    auto write = [&](uint32_t a_ui32Bone) {
        const uint8_t ui8Bone = uint8_t(a_ui32Bone);
        // All four entries are compared, so an entry of 0 keeps bone 0 out; there is no value here
        // that means an unused entry.
        if (std::memchr(m_aui8ExcludedBones, ui8Bone, sizeof(m_aui8ExcludedBones))) {
            --n;
            return;
        }
        const CMatrix* pBone = pParent->GetBoneMatrix(ui8Bone);
        if (!pBone) {
            --n;
            return;
        }
        std::memcpy(m_pPointList->m_aafPositions[ui32Slot++], &pBone->m_Pos, 12);
    };
    if (m_ui32Flags & kRandomBones) {
        // For a draw below 32768 the product shifted by 15 stays under the bone count: 16384 with
        // 20 bones gives bone 10. The same bone can come up more than once.
        for (uint32_t i = 0; i < ui32Draws; ++i) write((CKVisualRandom::Next() * uint32_t(i32Bones)) >> 15);
    } else {
        // Runs from the highest index down to 0, so with 5 points and 20 bones it is bones 4 to 0
        // that emit, and the others do not.
        for (uint32_t ui32Bone = ui32Draws; ui32Bone-- > 0;) write(ui32Bone);
    }
    return n;
}

void CParticlesNodeFx::Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int, float) {
    const float fFrameTime = a_pFrame ? a_pFrame->GetDelta() : 0.0f;
    ParticleStandardEmitter* pStd = GetStandard();
    // 1. Inactive: nothing steps, not even the children.
    if (IsFrozen() || !pStd || !(m_pEmitter->m_ui32Flags & kParticleEmitterActive) ||
        (!(m_ui32Flags & kEmitting) && GetLiveCount() == 0)) {
        // Points handed in for this frame are dropped here too, or they would pile up while the
        // node is inactive.
        if (m_pPointList && (m_ui32Flags & kPointsPerFrame)) {
            m_ui8PointCount = 0;
            m_ui32Flags |= kPointsChanged;
        }
        if (m_ui32Flags & kInheritMotion) TrackMotion(fFrameTime);
        return;
    }
    // 2. The time step.
    if (m_ui32Flags & kOwnTimeStep) {
        const uint32_t ui32Pause = a_pFrame ? a_pFrame->GetState() : 0;
        // A state of PAUSED or above stops the particles in any case. A lower state other than
        // zero stops them unless kRunWhilePaused is set. Without kOwnTimeStep, m_fTimeStep keeps
        // the value it already had.
        const bool bStopped = ui32Pause >= CKTimer::PAUSED || (ui32Pause != 0 && !(m_ui32Flags & kRunWhilePaused));
        m_fTimeStep = bStopped ? 0.0f : fFrameTime;
    }
    // 3. Unseen particles do not age; a node never stamped steps once regardless.
    bool bFirstStep = false;
    // The test applies to nodes without a point list and to those with kCountPerPoint. A node with
    // a point list but without that bit steps unseen, just as with kAlwaysUpdate.
    if (!(m_ui32Flags & kAlwaysUpdate) && !(m_pPointList && !(m_ui32Flags & kCountPerPoint))) {
        // A stamp of 0 means the node has not been stamped yet. It skips the visibility test once,
        // so that one step can give it real bounds to be tested with later.
        if (m_ui16FrameStamp == 0) {
            m_ui16FrameStamp = CurrentFrameNumber();
            bFirstStep = true;
        } else if (CollectVisible(a_ppRenderLists, a_pFrame, a_pCamera) != 1) {
            UpdateChildren(a_ppRenderLists, a_pFrame, a_pCamera);
            return;
        } else {
            m_ui16FrameStamp = CurrentFrameNumber();
        }
    }
    // 4. Motion inheritance patches the emitter for this step only.
    const CVector3 savedForce = *ParticlesNodeVector(pStd->m_afForce);
    // These are copies of the emitter's own values, put back in step 9. The early returns all lie
    // above this point, so no path leaves the emitter patched.
    const CVector3 savedDirection = *ParticlesNodeVector(pStd->m_afInitDirection);
    const float fSavedSpeed = pStd->m_fInitSpeed;
    // A zero time step skips the patch, as it is divided by below. The previous position then
    // stays, and the next real step covers the movement made since.
    if ((m_ui32Flags & kInheritMotion) && m_fTimeStep != 0.0f) {
        const CVector3 world = GetWorldMatrix()->m_Pos;
        CVector3 v, change;
        Vector3Subtract(&v, &world, &m_vPrevPosition);
        Vector3ScaleInPlace(&v, 1.0f / m_fTimeStep);
        Vector3Subtract(&change, &v, &m_vPrevVelocity);
        // The change of velocity over the step is an acceleration, scaled by the motion factor.
        // With a step of 0.1, a velocity going from 8 to 10 and a factor of 0.5, the force gains 2
        // * 0.5 / 0.1 = 10.
        Vector3AddScaledInPlace(ParticlesNodeVector(pStd->m_afForce), &change, m_fMotionFactor / m_fTimeStep);
        m_vPrevPosition = world;
        m_vPrevVelocity = v;
        CVector3 scaled, w;
        Vector3Scale(&scaled, &v, m_fMotionFactor);
        // The node's velocity is in world space, but the emission direction is in the node's own,
        // so it is rotated back before the two are added.
        GetWorldMatrix()->InverseRotateVectors(&w, &scaled, 1);
        Vector3AddScaledInPlace(&w, &savedDirection, fSavedSpeed);
        const float fLength = Vector3Length(&w);
        // The sum is split again into speed and unit direction. A direction of (0, 1, 0) at speed
        // 3 plus an inherited (4, 0, 0) gives speed 5 along (0.8, 0.6, 0). If the two cancel out,
        // the speed is 0 and the direction stays, which avoids a division by zero.
        pStd->m_fInitSpeed = fLength;
        if (fLength > 0.0f) Vector3Scale(ParticlesNodeVector(pStd->m_afInitDirection), &w, 1.0f / fLength);
    }
    // 5. Emission points.
    bool bSkip = false;
    if (m_pPointList) {
        uint32_t n = m_ui8PointCount;
        if ((m_ui32Flags & kBoneEmission) && m_pParent && m_pParent->IsKindOf(CAnimatedNode::kClassId)) {
            const uint32_t ui32Before = n;
            n = WriteBonePoints(n);
            // Excluded or missing bones make the count differ from the one asked for, so the
            // emitter's figures have to be written again below.
            if (n != ui32Before) m_ui32Flags |= kPointsChanged;
        }
        if (n == 0) {
            // Without points, emission stops but live particles still get their step.
            // kPointsChanged is not cleared in this branch, so a pending change is still applied
            // once there are points again.
            pStd->m_i32ParticlesPerEmission = 0;
            m_pPointList->m_ui32Count = 0;
            m_pEmitter->m_ui32Flags &= ~kParticleEmitterEmit;
            bSkip = GetLiveCount() == 0;
        } else if (m_ui32Flags & kPointsChanged) {
            m_ui32Flags &= ~kPointsChanged;
            if (m_ui32Flags & kEmitting) m_pEmitter->m_ui32Flags |= kParticleEmitterEmit;
            m_pPointList->m_ui32Count = n;
            // With kCountPerPoint the total grows with the points: 5 points at 10 particles give
            // 50. Without it the emission is 10 in all, however many points there are.
            pStd->m_i32ParticlesPerEmission =
                int32_t((m_ui32Flags & kCountPerPoint) ? n * m_ui8ParticlesPerPoint : m_ui8ParticlesPerPoint);
        }
    }
    // 6. The first step runs a whole gap, so the first emission comes at once.
    if (bFirstStep) StepParticles(pStd->m_fEmissionGap);
    // 7. The step itself; a burst emits exactly once.
    if (!bSkip) {
        if (m_ui32Flags & kBurst) {
            const float fSavedNext = pStd->m_fNextEmissionTime;
            // Setting the next emission time to the length of this step makes one emission fall
            // due within it; the regular schedule is put back afterwards. If bSkip holds, the
            // burst bit stays set for a later frame.
            pStd->m_fNextEmissionTime = m_fTimeStep;
            StepParticles(m_fTimeStep);
            pStd->m_fNextEmissionTime = fSavedNext;
            m_ui32Flags &= ~(kBurst | kEmitting);
            m_pEmitter->m_ui32Flags &= ~kParticleEmitterEmit;
        } else {
            StepParticles(m_fTimeStep);
        }
    }
    // 8. Points handed in for one frame only.
    if (m_pPointList && (m_ui32Flags & kPointsPerFrame)) {
        m_ui8PointCount = 0;
        m_ui32Flags |= kPointsChanged;
    }
    // 9.
    if (m_ui32Flags & kInheritMotion) {
        *ParticlesNodeVector(pStd->m_afForce) = savedForce;
        *ParticlesNodeVector(pStd->m_afInitDirection) = savedDirection;
        // The three values go back whether or not the patch ran. Otherwise each frame would add
        // its motion to an emitter that still carries the last one's.
        pStd->m_fInitSpeed = fSavedSpeed;
    }
    // 10. Emission off and the last particle dead: the emitter rests.
    if (!(m_ui32Flags & kEmitting) && GetLiveCount() == 0) m_pEmitter->m_ui32Flags &= ~kParticleEmitterActive;
    // 11. Particles that the visibility test above did not queue.
    if (!bSkip && GetLiveCount() > 0 && m_ui16FrameStamp != CurrentFrameNumber() &&
        CollectVisible(a_ppRenderLists, a_pFrame, a_pCamera) == 1)
        m_ui16FrameStamp = CurrentFrameNumber();
    UpdateChildren(a_ppRenderLists, a_pFrame, a_pCamera);
}

void CParticlesNodeFx::SetEmitting(bool a_bOn) {
    if (a_bOn) {
        m_ui32Flags |= kEmitting;
        if (m_pEmitter) m_pEmitter->m_ui32Flags |= kParticleEmitterActive | kParticleEmitterEmit;
    } else {
        // The emitter's active bit stays on so that Update goes on ageing the live particles;
        // Update clears it once none are left.
        m_ui32Flags &= ~kEmitting;
        if (m_pEmitter) m_pEmitter->m_ui32Flags &= ~kParticleEmitterEmit;
    }
}

static_assert(CKParticlesNodeInterface::kEmitterActive == kParticleEmitterActive &&
                  CKParticlesNodeInterface::kEmitterEmit == kParticleEmitterEmit,
              "the interface names the kit emitter's bits");

// Writes the emitter's bits directly and leaves kEmitting alone, so the two can differ. Update
// sets the emit bit again from kEmitting when it applies changed points.
void CParticlesNodeFx::SetEmitterFlags(uint32_t a_ui32Bits, bool a_bOn) {
    if (!m_pEmitter) return;
    if (a_bOn)
        m_pEmitter->m_ui32Flags |= a_ui32Bits;
    else
        m_pEmitter->m_ui32Flags &= ~a_ui32Bits;
}

bool CParticlesNodeFx::AddEmissionPoint(const CVector3* a_pPosition, const CVector3* a_pDirection) {
    if (!m_pPointList || !a_pPosition || m_ui8PointCount >= kMaxEmissionPoints) return false;
    std::memcpy(m_pPointList->m_aafPositions[m_ui8PointCount], a_pPosition, 12);
    // Without a direction the slot keeps the one it held before, which may come from an earlier
    // point.
    if (a_pDirection) std::memcpy(m_pPointList->m_aafDirections[m_ui8PointCount], a_pDirection, 12);
    m_ui32Flags |= kPointsChanged;
    ++m_ui8PointCount;
    return true;
}

void CParticlesNodeFx::Flush() {
    ParticleStandardEmitter* pStd = GetStandard();
    if (!pStd || GetLiveCount() == 0) return;
    // Emission has to be off before the long step below, or new particles could appear during it.
    // With a life of 2 and a variation of 0.5 that step is 5 long.
    m_ui32Flags &= ~kEmitting;
    m_pEmitter->m_ui32Flags &= ~kParticleEmitterEmit;
    // Twice the longest life ends every particle, whatever its age.
    StepParticles(2.0f * (std::fabs(pStd->m_fParticleLife) + std::fabs(pStd->m_fParticleLifeVar)));
}

void CParticlesNodeFx::SetEmitterSize(float a_fWidth, float a_fHeight) {
    ParticleStandardEmitter* pStd = GetStandard();
    if (!pStd) return;
    pStd->m_afDefaultSize[0] = a_fWidth;
    pStd->m_afDefaultSize[1] = a_fHeight;
    ParticleEmitterSetTankSize(m_pEmitter, a_fWidth, a_fHeight);
    UpdateParticleRadius();
}

void CParticlesNodeFx::SetEndSizeVariationX(float a_fValue) {
    if (ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter)) pSizes->m_afEndVar[0] = a_fValue;
    UpdateParticleRadius();
}

void CParticlesNodeFx::SetEndSizeVariationY(float a_fValue) {
    if (ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter)) pSizes->m_afEndVar[1] = a_fValue;
    UpdateParticleRadius();
}

// Takes the largest extent a particle can have from the start size, the end size and the size
// table. Without a size property the tank's constant size counts, and without that the radius is
// 0. The result replaces the radius that Load read, so each setter that changes a size calls this.
void CParticlesNodeFx::UpdateParticleRadius() {
    const ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter);
    if (pSizes) {
        float fRadius = std::max(ParticlesNodeExtent(pSizes->m_afStart, pSizes->m_afStartVar),
                                 ParticlesNodeExtent(pSizes->m_afEnd, pSizes->m_afEndVar));
        uint32_t ui32Room = 0;
        if (const ParticleSizeTable* pTable = ParticleEmitterSizeTable(m_pEmitter, &ui32Room)) {
            // The table's own count is capped by the room reported for it, so the loop does not
            // read past the entries that are there.
            const uint32_t ui32Count = std::min(pTable->m_ui32Count, ui32Room);
            for (uint32_t i = 0; i < ui32Count; ++i)
                fRadius = std::max(fRadius, ParticlesNodeExtent(pTable->m_aEntries[i].m_afSize, pTable->m_aEntries[i].m_afSizeVar));
        }
        m_fParticleRadius = fRadius;
        return;
    }
    const ParticleTankProperty* pTank = ParticleEmitterTankProperty(m_pEmitter);
    if (!pTank) {
        m_fParticleRadius = 0.0f;
        return;
    }
    const float w = pTank->m_afConstantSize[0], h = pTank->m_afConstantSize[1];
    m_fParticleRadius = 0.5f * std::sqrt(w * w + h * h);
}

float CParticlesNodeFx::GetDefaultSizeWidth() const {
    const ParticleStandardEmitter* pStd = GetStandard();
    return pStd ? pStd->m_afDefaultSize[0] : 0.0f;
}

float CParticlesNodeFx::GetDefaultSizeHeight() const {
    const ParticleStandardEmitter* pStd = GetStandard();
    return pStd ? pStd->m_afDefaultSize[1] : 0.0f;
}

float CParticlesNodeFx::GetStartSizeVariationY() const {
    const ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter);
    return pSizes ? pSizes->m_afStartVar[1] : 1.0f;
}

float CParticlesNodeFx::GetEndSizeVariationX() const {
    const ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter);
    return pSizes ? pSizes->m_afEndVar[0] : 1.0f;
}

float CParticlesNodeFx::GetEndSizeVariationY() const {
    const ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter);
    return pSizes ? pSizes->m_afEndVar[1] : 1.0f;
}

// The pointer leads into the emitter itself, so a write needs no setter. Made between updates, it
// becomes the value that Update saves and restores round its motion patch.
CVector3* CParticlesNodeFx::GetForce() const {
    ParticleStandardEmitter* pStd = GetStandard();
    return pStd ? ParticlesNodeVector(pStd->m_afForce) : nullptr;
}

// A count of 300 becomes 255, the most the byte can hold. With a point list the new count waits
// for Update, which may have to multiply it by the points; without one it goes to the emitter at
// once. The base count is not touched.
void CParticlesNodeFx::SetEmissionCount(uint32_t a_ui32Count) {
    m_ui8ParticlesPerPoint = uint8_t(std::min(a_ui32Count, 255u));
    if (m_pPointList) {
        m_ui32Flags |= kPointsChanged;
    } else if (ParticleStandardEmitter* pStd = GetStandard()) {
        pStd->m_i32ParticlesPerEmission = m_ui8ParticlesPerPoint;
    }
}

void CParticlesNodeFx::SetFirstFloatParameter(float a_fValue) {
    if (ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter)) {
        pSizes->m_afStart[0] = pSizes->m_afStart[1] = a_fValue;
        UpdateParticleRadius();
        return;
    }
    SetEmitterSize(a_fValue, a_fValue);
}

void CParticlesNodeFx::WorldToLocal(const CVector3* a_pWorld, CVector3* a_pLocal) {
    GetWorldMatrix()->InverseTransformPoints(a_pLocal, a_pWorld, 1);
}

void CParticlesNodeFx::SetPosition(const CVector3* a_pPosition) {
    if (!a_pPosition) return;
    MatrixSetPos(GetModellingMatrix(), a_pPosition);
    MarkChanged();
}

// Pairs other than 1 and 2 are ignored, and so is pair 2 without a size property, since there is
// then no end size to set.
void CParticlesNodeFx::SetSizePair(int32_t a_i32Pair, float a_fWidth, float a_fHeight) {
    ParticleSizeProperty* pSizes = ParticleEmitterSizes(m_pEmitter);
    if (!pSizes) {
        if (a_i32Pair == 1) SetEmitterSize(a_fWidth, a_fHeight);
        return;
    }
    if (a_i32Pair != 1 && a_i32Pair != 2) return;
    float* pfPair = a_i32Pair == 1 ? pSizes->m_afStart : pSizes->m_afEnd;
    pfPair[0] = a_fWidth;
    pfPair[1] = a_fHeight;
    UpdateParticleRadius();
}
