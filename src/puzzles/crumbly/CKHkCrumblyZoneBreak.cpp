// The crumbly zone breaking and coming back: crumbling with its pieces, explosion, dust,
// bonuses and sounds; rebuilding, restoring and crumbling silently; the models, collision
// and volumes of its two states; and the navigation areas of its two collision sets.
#include <cmath>

#include "collision/grounds/CCollisionObject.h"
#include "collision/pathfinding/CKSrvPathFinding.h"
#include "core/math/CAxisAlignedBox.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/blasts/CKExplosionFxData.h"
#include "effects/blasts/CKExplosionNodeFx.h"
#include "effects/interfaces/CKProjectileInterfaces.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/bonus/CKSrvBonusBase.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "puzzles/PuzzleLookups.h"
#include "puzzles/crumbly/CKCrumblyZoneCpnt.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"

namespace {

// 1 - 2n / 32767 for the run-time's next n: a value in [-1, 1].
float BreakSigned() { return 1.0f - 2.0f * static_cast<float>(RandInt()) / 32767.0f; }

// The horizontal unit vector from a to b; the world X axis when b stands straight over a.
CVector3 BreakHorizontalUnit(const CVector3& a_From, const CVector3& a_To) {
    // Height is ignored: from (0, 5, 0) to (3, 9, 4) the length is 5 and the result (0.6, 0, 0.8).
    // The negated comparison also sends a NaN length to the fallback axis.
    const float fX = a_To.x - a_From.x, fZ = a_To.z - a_From.z;
    const float fLength = std::sqrt(fX * fX + fZ * fZ);
    if (!(fLength > 1e-6f)) return {1.0f, 0.0f, 0.0f};
    return {fX / fLength, 0.0f, fZ / fLength};
}

// Gives null both for a missing object and for one of another kind, so callers need a single test
// before launching.
CKProjectileTypeInterface* BreakProjectileType(CKObject* a_pAccessor) {
    auto* pAccessor = dynamic_cast<CKProjectileAccessorInterface*>(a_pAccessor);
    return pAccessor ? pAccessor->Get() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- places

CMatrix CKHkCrumblyZone::ModelWorld() const {
    // Falls back to identity when the intact model has no world matrix, so callers can use the
    // result without a test. The intact model is the reference even while the crumbled one is
    // shown.
    CMatrix world;
    world.SetIdentity();
    if (const CMatrix* pWorld = PuzzleWorldMatrix(m_pIntactModel)) world = *pWorld;
    return world;
}

// The debris origin is stored in model space, so it follows the model's position and rotation.
CVector3 CKHkCrumblyZone::DebrisOriginWorld(const CMatrix& a_ModelWorld) const {
    CVector3 origin;
    a_ModelWorld.TransformPoints(&origin, &m_vDebrisOrigin, 1);
    return origin;
}

// Takes the horizontal direction from the point to the origin and turns it about the vertical axis
// by a random angle of at most kOutwardTurn either way. The result keeps length 1 and a height of
// 0; the launching callers put in their own upward part.
CVector3 CKHkCrumblyZone::OutwardFrom(const CVector3& a_Point, const CVector3& a_Origin) {
    const CVector3 unit = BreakHorizontalUnit(a_Point, a_Origin);
    const float fAngle = BreakSigned() * kOutwardTurn;
    const float fCos = std::cos(fAngle), fSin = std::sin(fAngle);
    return {unit.x * fCos - unit.z * fSin, 0.0f, unit.x * fSin + unit.z * fCos};
}

// ---------------------------------------------------------------- the two states

void CKHkCrumblyZone::ShowModel(CNode* a_pModel, bool a_bShow) {
    // A model is hidden by freezing its node, hence the negation.
    if (a_pModel) a_pModel->SetFrozen(!a_bShow);
}

void CKHkCrumblyZone::SetIntactCollision(bool a_bOn) {
    if (m_pIntactGround) m_pIntactGround->SetEnabled(a_bOn);
    for (CCollisionObject* pCollider : m_IntactColliders)
        if (pCollider) pCollider->SetEnabled(a_bOn);
}

void CKHkCrumblyZone::SetCrumbledCollision(bool a_bOn) {
    if (m_pCrumbledGround) m_pCrumbledGround->SetEnabled(a_bOn);
    for (CCollisionObject* pCollider : m_CrumbledColliders)
        if (pCollider) pCollider->SetEnabled(a_bOn);
}

// The order matters: a volume is attached to the hook's node before its offset is written, since
// the offset is relative to that node, and it is activated last, once it stands in place.
void CKHkCrumblyZone::PutVolumesBack() {
    for (const SIntactVolume& volume : m_IntactVolumes) {
        if (!volume.m_pVolume) continue;
        srv_collision::AttachVolume(volume.m_pVolume, GetNode());
        if (auto* pLeaf = dynamic_cast<CSGLeaf*>(volume.m_pVolume); pLeaf && pLeaf->GetFrame()) {
            // Only the translation is replaced; the leaf keeps its rotation.
            MatrixSetPos(pLeaf->GetModellingMatrix(), &volume.m_vOffset);
            pLeaf->MarkChanged();
            // The contact pass may run before the next transform pass: it meets the volume
            // where it now stands.
            if (CNode* pNode = GetNode(); pNode && pLeaf->m_pParent == pNode)
                if (const CMatrix* pParentWorld = PuzzleWorldMatrix(pNode))
                    pLeaf->GetWorldMatrix()->SetProduct(pLeaf->GetModellingMatrix(), pParentWorld);
        }
        srv_collision::ActivateVolume(volume.m_pVolume);
    }
}

// Undoes PutVolumesBack. With a_bDetach false the volumes are only deactivated and stay attached
// where they are.
void CKHkCrumblyZone::TakeVolumesOut(bool a_bDetach) {
    for (const SIntactVolume& volume : m_IntactVolumes) {
        if (!volume.m_pVolume) continue;
        srv_collision::DeactivateVolume(volume.m_pVolume);
        // Away from the hook's node, to the common scene.
        if (a_bDetach) srv_collision::AttachVolume(volume.m_pVolume, nullptr);
    }
}

// The crumbled collision goes off before the intact one comes on, so the two sets are not enabled
// together during the change. ShowCrumbled keeps the same order the other way round.
void CKHkCrumblyZone::ShowIntact() {
    ShowModel(m_pIntactModel, true);
    ShowModel(m_pCrumbledModel, false);
    SetCrumbledCollision(false);
    SetIntactCollision(true);
    PutVolumesBack();
}

void CKHkCrumblyZone::ShowCrumbled() {
    ShowModel(m_pCrumbledModel, true);
    ShowModel(m_pIntactModel, false);
    SetIntactCollision(false);
    SetCrumbledCollision(true);
    TakeVolumesOut(false);
}

void CKHkCrumblyZone::SignalComponent() {
    if (m_pCpnt) m_pCpnt->SignalChange();
}

// A sound absent from the list is skipped silently. A null position leaves the sound where it was
// last placed.
void CKHkCrumblyZone::PlaySound(ESound a_eSound, const CVector3* a_pAt) {
    CKSound* pSound = PuzzleListSound(m_pSounds, a_eSound);
    if (!pSound) return;
    if (a_pAt) pSound->SetPosition(*a_pAt);
    pSound->Play(0.0f);
}

void CKHkCrumblyZone::StopSound(ESound a_eSound) {
    if (CKSound* pSound = PuzzleListSound(m_pSounds, a_eSound)) pSound->Stop(false);
}

// ---------------------------------------------------------------- crumbling

void CKHkCrumblyZone::LaunchPieces(const CMatrix& a_World, const CVector3& a_Origin, const CVector3* a_pPosition,
                                   bool a_bRebuild) {
    // With no launcher of the right kind or a count of zero, nothing is launched and
    // m_LaunchMatrix keeps its old value.
    CKProjectileTypeInterface* pType = BreakProjectileType(m_pDebrisLauncher);
    const uint32_t ui32Count = GetDebrisCount();
    if (!pType || ui32Count == 0) return;
    // The launch matrix is the model's world matrix with its translation cleared, so it carries
    // orientation without place. It is a member, so the pointer given to Launch stays valid after
    // this call returns.
    m_LaunchMatrix = a_World;
    const CVector3 zero = {0.0f, 0.0f, 0.0f};
    MatrixSetPos(&m_LaunchMatrix, &zero);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        CVector3 start = a_Origin;
        // Each piece starts at a random point of a box around the origin, aligned with the model's
        // axes. With a spread of 2 along the right axis, a draw of 0.5 moves the start 1 unit that
        // way.
        start = start + a_World.m_Right * (BreakSigned() * m_vPieceSpread.x);
        start = start + a_World.m_Up * (BreakSigned() * m_vPieceSpread.y);
        start = start + a_World.m_At * (BreakSigned() * m_vPieceSpread.z);
        CVector3 direction;
        // Three ways to choose a direction: rebuilding throws pieces up with a random world X and
        // Z; a known position with kPiecesOutward sends them away from it; otherwise the
        // configured velocity is used.
        if (a_bRebuild) {
            const float fX = BreakSigned();
            direction = {fX, 1.0f, BreakSigned()};
        } else if (a_pPosition && HasFlag(kPiecesOutward)) {
            const CVector3 outward = OutwardFrom(*a_pPosition, a_Origin);
            direction = {outward.x, 1.0f, outward.z};
        } else {
            // Each component is the base plus or minus its spread, so a base of 4 and a spread of
            // 1 give 3 to 5. The vector is in the model's axes and is turned into world axes
            // below.
            const CVector3& base = m_vPieceVelocityBase;
            const CVector3& spread = m_vPieceVelocitySpread;
            const float fX = base.x + BreakSigned() * spread.x;
            const float fY = base.y + BreakSigned() * spread.y;
            const CVector3 local = {fX, fY, base.z + BreakSigned() * spread.z};
            a_World.TransformVectors(&direction, &local, 1);
        }
        pType->Launch(&start, &direction, m_fPieceLaunchValue, this, a_bRebuild ? nullptr : &m_LaunchMatrix);
    }
}

// Launches one piece for each debris point, from its hot spot, apart from the random pieces of
// LaunchPieces. A point without a usable launcher or spot is skipped and the rest still go.
void CKHkCrumblyZone::LaunchDebrisPoints(const CVector3& a_Origin, const CVector3* a_pPosition) {
    const CVector3 from = a_pPosition ? *a_pPosition : CVector3{0.0f, 0.0f, 0.0f};
    for (const SDebrisPoint& point : m_DebrisPoints) {
        // The index was checked against the launchers when the record was read.
        CKProjectileTypeInterface* pType = BreakProjectileType(m_PieceLaunchers[point.m_ui32Launcher]);
        if (!pType || !point.m_pSpot) continue;
        CVector3 start;
        CMatrix spot;
        // The piece needs both the place and the orientation of its spot, so a spot that can't
        // give both is passed over.
        if (!point.m_pSpot->GetWorldPosition(&start) || !point.m_pSpot->GetWorldMatrix(&spot)) continue;
        const CVector3 outward = OutwardFrom(from, a_Origin);
        const CVector3 direction = {outward.x, 1.0f, outward.z};
        pType->Launch(&start, &direction, m_fPieceLaunchValue, this, &spot);
    }
}

// The effect node is borrowed for this zone and must be given back with Release. Direction and
// position are set before Explode is called.
void CKHkCrumblyZone::PlayExplosion(const CMatrix& a_World, const CVector3& a_Origin, const CVector3* a_pPosition) {
    auto* pData = dynamic_cast<CKFxDataInterface*>(m_pCrumbleFxData);
    CKFxNodeInterface* pNode = pData ? BorrowFxNode(pData, this, true) : nullptr;
    if (!pNode) return;
    if (auto* pExplosion = dynamic_cast<CKExplosionNodeFx*>(pNode)) {
        // The model's forward axis is the default; kExplosionAway replaces it with the turned
        // outward direction.
        CVector3 direction = a_World.m_At;
        if (HasFlag(kExplosionAway))
            direction = OutwardFrom(a_pPosition ? *a_pPosition : CVector3{0.0f, 0.0f, 0.0f}, a_Origin);
        pExplosion->SetDirection(&direction, this);
        pExplosion->SetPosition(&a_Origin, this);
        m_LaunchMatrix = a_World;
        const CVector3 zero = {0.0f, 0.0f, 0.0f};
        MatrixSetPos(&m_LaunchMatrix, &zero);
        pExplosion->Explode(this, &m_LaunchMatrix, nullptr);
    }
    // Stands outside the type test so that a borrowed node that isn't an explosion is released as
    // well.
    pNode->Release(this);
}

void CKHkCrumblyZone::EmitDust(uint32_t a_ui32Mode, CParticlesNodeFx* a_pNode, int32_t a_i32Emitter,
                               const CVector3& a_Origin, const CVector3& a_Vector) {
    // Splits the vector into a speed and a unit direction: (3, 0, 4) gives 5 and (0.6, 0, 0.8). A
    // zero vector is kept as it is, which avoids a division by zero; Rebuild passes one.
    const float fSpeed = std::sqrt(a_Vector.x * a_Vector.x + a_Vector.y * a_Vector.y + a_Vector.z * a_Vector.z);
    const CVector3 direction = fSpeed > 0.0f ? a_Vector * (1.0f / fSpeed) : a_Vector;
    if (a_ui32Mode == DUST_OWN_NODE) {
        // Where the node stands, at its own size.
        if (a_pNode)
            CKCrumblyZoneCpnt::PlayBurst(a_pNode, nullptr, direction, HasFlag(kImpactDirected) ? &a_Vector : nullptr,
                                         nullptr);
        return;
    }
    // Every other mode goes through the component's queue, with speed 0 unless kImpactDirected is
    // set. Without a component no dust appears.
    if (m_pCpnt)
        m_pCpnt->QueueEmission(a_i32Emitter, a_Origin, direction, HasFlag(kImpactDirected) ? fSpeed : 0.0f,
                               m_vPieceSpread);
}

CVector3 CKHkCrumblyZone::DustVector(const CMatrix& a_World, const CVector3& a_Origin, const CVector3* a_pPosition,
                                     CParticlesNodeFx* a_pNode) const {
    // Without a directed impact or a known position, the dust follows the model's forward axis.
    if (!HasFlag(kImpactDirected) || !a_pPosition) return a_World.m_At;
    // The aim point is the particle node if it has a world matrix, else the first intact volume,
    // else the debris origin. A volume without a world matrix also leaves the origin in place.
    CVector3 target = a_Origin;
    if (const CMatrix* pNodeWorld = PuzzleWorldMatrix(a_pNode))
        target = pNodeWorld->m_Pos;
    else if (m_IntactVolumes.Count() && m_IntactVolumes[0].m_pVolume)
        if (const CMatrix* pVolumeWorld = PuzzleWorldMatrix(dynamic_cast<CSGLeaf*>(m_IntactVolumes[0].m_pVolume)))
            target = pVolumeWorld->m_Pos;
    // The length of the vector carries the dust speed, which EmitDust separates from the direction
    // again.
    return BreakHorizontalUnit(*a_pPosition, target) * m_fDustSpeed;
}

void CKHkCrumblyZone::Crumble(const CVector3* a_pPosition, bool a_bPropagated) {
    // A shake under way ends: the model comes back rebuilt at its rest.
    if (IsShaking()) EndShake();
    // The state changes before the effects, so pieces and explosion start with the intact
    // collision already off.
    ShowCrumbled();
    const CMatrix world = ModelWorld();
    const CVector3 origin = DebrisOriginWorld(world);
    LaunchPieces(world, origin, a_pPosition, false);
    PlayExplosion(world, origin, a_pPosition);
    LaunchDebrisPoints(origin, a_pPosition);
    // Mode 0 means no dust, so the block is skipped.
    if (const uint32_t ui32Mode = GetCrumbleDustMode())
        EmitDust(ui32Mode, m_pCrumbleParticles, m_i32CrumbleEmitter, origin,
                 DustVector(world, origin, a_pPosition, m_pCrumbleParticles));
    if (m_pBonusConfig)
        if (auto* pBonus = CKSrvBonusBase::Get())
            pBonus->DistributeBonus(m_pBonusConfig, &world.m_Pos, &world.m_At, &world.m_Pos);
    // Zones crumbled through a link stay quiet, so a chain gives the crumble sound of its first
    // zone only.
    if (HasFlag(kCrumbleSound) && !a_bPropagated) PlaySound(SOUND_CRUMBLE, &world.m_Pos);
    StopSound(SOUND_LOOP);
    m_OnCrumbled.Signal(this);
    // Life 0 before the links: a zone linked back to this one finds it crumbled.
    m_ui16Life = 0;
    // Must follow the life change, because UpdateNavigation asks IsIntact which set to free and
    // which to mark.
    UpdateNavigation(false);
    SignalComponent();
    // The intact test ends cycles: when A and B link to each other, A crumbles B, and B finds A no
    // longer intact. Linked zones crumble whatever life they have left, and all receive the same
    // impact position.
    for (CKHkCrumblyZone* pLinked : m_LinkedZones)
        if (pLinked && pLinked->IsIntact()) pLinked->Crumble(a_pPosition, true);
}

// Reaches the crumbled state without pieces, explosion, dust, bonuses, crumble sound or the
// crumbled signal, and leaves linked zones alone.
void CKHkCrumblyZone::CrumbleSilently() {
    // Set before the inactive test, so an inactive zone is still recorded as crumbled although its
    // models and collision are not touched.
    m_ui16Life = 0;
    if (IsInactive()) return;
    if (IsShaking()) EndShake();
    ShowCrumbled();
    UpdateNavigation(false);
    SignalComponent();
    StopSound(SOUND_LOOP);
}

// ---------------------------------------------------------------- coming back

void CKHkCrumblyZone::Rebuild() {
    ShowIntact();
    const CMatrix world = ModelWorld();
    const CVector3 origin = DebrisOriginWorld(world);
    if (HasFlag(kRebuildPieces)) LaunchPieces(world, origin, nullptr, true);
    // The zero vector gives the dust neither direction nor speed, as no impact caused it.
    if (const uint32_t ui32Mode = GetCrumbleDustMode(); ui32Mode && HasFlag(kRebuildDust))
        EmitDust(ui32Mode, m_pCrumbleParticles, m_i32CrumbleEmitter, origin, CVector3{0.0f, 0.0f, 0.0f});
    if (HasFlag(kRebuildSound)) PlaySound(SOUND_CRUMBLE, &world.m_Pos);
    // Comes before the navigation update, which reads the zone's state to choose between the
    // collision sets.
    RestartLevelState();
    UpdateNavigation(false);
    SignalComponent();
    SpreadToLinks(&CKHkCrumblyZone::Rebuild);
}

// The quiet counterpart of Rebuild: no pieces, dust or sound. An inactive zone resets only its
// state, yet still passes the call on to its links.
void CKHkCrumblyZone::Restore() {
    RestartLevelState();
    if (!IsInactive()) {
        ShowIntact();
        UpdateNavigation(false);
        SignalComponent();
    }
    SpreadToLinks(&CKHkCrumblyZone::Restore);
}

void CKHkCrumblyZone::SpreadToLinks(void (CKHkCrumblyZone::*a_pfnOperation)()) {
    // With A and B linked to each other, A raises its flag and calls B; B then skips A because the
    // flag is still up. Without it the two would call each other without end.
    if (!HasOption(kOptLinkRebuild) || m_bSpreading) return;
    // Links may lead back here: each zone passes the operation on once per call.
    m_bSpreading = true;
    for (CKHkCrumblyZone* pLinked : m_LinkedZones)
        if (pLinked && pLinked != this && !pLinked->m_bSpreading) (pLinked->*a_pfnOperation)();
    m_bSpreading = false;
}

// ---------------------------------------------------------------- navigation

void CKHkCrumblyZone::MarkSet(bool a_bIntact, bool a_bBlocked) {
    auto* pService = CKSrvPathFinding::Get();
    if (!pService) return;
    // A set without its ground stands in for by the other set.
    if (a_bIntact ? !m_pIntactGround : !m_pCrumbledGround) a_bIntact = !a_bIntact;
    // Read after the swap above, so ground and colliders come from the same set.
    CCollisionObject* pGround = a_bIntact ? m_pIntactGround : m_pCrumbledGround;
    const CKArray<CCollisionObject*>& colliders = a_bIntact ? m_IntactColliders : m_CrumbledColliders;
    auto mark = [&](const CCollisionObject* a_pCollider) {
        if (!a_pCollider) return;
        const CAxisAlignedBox& box = a_pCollider->m_Box;
        // The box shrinks about its centre in X and Z and keeps its full height. With X from 2 to
        // 6 and a shrink of 0.5, the centre is 4, the half width 1, and the marked range 3 to 5.
        const float fCentreX = 0.5f * (box.m_Max.x + box.m_Min.x), fCentreZ = 0.5f * (box.m_Max.z + box.m_Min.z);
        const float fHalfX = 0.5f * (box.m_Max.x - box.m_Min.x) * m_fNavigationShrinkX;
        const float fHalfZ = 0.5f * (box.m_Max.z - box.m_Min.z) * m_fNavigationShrinkZ;
        const CVector3 min = {fCentreX - fHalfX, box.m_Min.y, fCentreZ - fHalfZ};
        const CVector3 max = {fCentreX + fHalfX, box.m_Max.y, fCentreZ + fHalfZ};
        pService->SetAreaBlocked(m_ui16NavigationNode, &min, &max, a_bBlocked);
    };
    mark(pGround);
    for (const CCollisionObject* pCollider : colliders) mark(pCollider);
}

// A full update frees the set of the state just left, then marks the current one. A refresh only
// repeats a block that should be in force and never frees an area.
void CKHkCrumblyZone::UpdateNavigation(bool a_bRefreshOnly) {
    const bool bIntact = IsIntact();
    const bool bBlocks = HasOption(bIntact ? kOptBlockIntact : kOptBlockCrumbled);
    // Must come before the next line: when one set has no ground, both calls can mark the same
    // colliders, and the current state has to have the last word.
    if (!a_bRefreshOnly) MarkSet(!bIntact, false);
    if (!a_bRefreshOnly || bBlocks) MarkSet(bIntact, bBlocks);
}
