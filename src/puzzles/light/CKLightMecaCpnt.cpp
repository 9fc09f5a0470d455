/*
 * Keeps what the light rays and mirrors share: an array of possible targets, a fixed set of
 * fog-box slots and one aim marker. Loading fills in the nodes, and ResetLights then empties the
 * array and frees the slots and marker, so hooks have to register after it. A ray asks
 * FindLightTarget what its beam hits and draws its shaft through UpdateFogBox until ReleaseFogBox.
 * Targets, slot users and the marker's owner are plain pointers that the component does not
 * delete, so each should be withdrawn before its object goes.
 */
#include "puzzles/light/CKLightMecaCpnt.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "effects/scene/CFogBoxNodeFx.h"
#include "graphics/scene/CNode.h"
#include "puzzles/light/CKHkLightBase.h"

K_REGISTER_CLASS(CKLightMecaCpnt);

CKLightMecaCpnt::~CKLightMecaCpnt() { FreeTargets(); }

// Everything is read into locals and stored only after the error check, so a refused record leaves
// the members as they were.
int CKLightMecaCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CFogBoxNodeFx* apNodes[kFogBoxSlots] = {};
    for (uint32_t i = 0; i < kFogBoxSlots; ++i) StreamReadRef(a_pStream, &apNodes[kFogBoxSlots - 1 - i]);
    CNode* pMarker = nullptr;
    StreamReadRef(a_pStream, &pMarker);
    const float fSpare = a_pStream->ReadF32();
    const uint8_t ui8Raw = a_pStream->ReadU8();
    const uint8_t ui8Direct = a_pStream->ReadU8();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, "light component", "short read, or a reference to something of another kind");
    for (uint32_t i = 0; i < kFogBoxSlots; ++i) m_FogBoxSlots[i] = {apNodes[i], nullptr};
    m_pAimMarker = pMarker;
    m_fSpareValue = fSpare;
    m_bRawCrankInput = ui8Raw;
    m_bDirectCrankInput = ui8Direct;
    return 1;
}

// ---------------------------------------------------------------- targets

void CKLightMecaCpnt::FreeTargets() {
    MemFree(m_ppTargets);
    m_ppTargets = nullptr;
    m_ui32TargetCapacity = m_ui32TargetCount = 0;
}

// The new block is made before the old one is freed, so a failure loses nothing. The capacity must
// be at least the current count, because that many entries are copied.
bool CKLightMecaCpnt::Resize(uint32_t a_ui32Capacity) {
    auto* ppTargets = static_cast<CKHkLightBase**>(MemCalloc(a_ui32Capacity, sizeof(CKHkLightBase*)));
    if (!ppTargets) return false;
    if (m_ui32TargetCount) std::memcpy(ppTargets, m_ppTargets, m_ui32TargetCount * sizeof(CKHkLightBase*));
    MemFree(m_ppTargets);
    m_ppTargets = ppTargets;
    m_ui32TargetCapacity = a_ui32Capacity;
    return true;
}

void CKLightMecaCpnt::ResetLights() {
    FreeTargets();
    // If this allocation fails the capacity stays 0, and the next AddTarget tries again with 0 +
    // 5.
    Resize(kTargetStep);
    for (SFogBoxSlot& slot : m_FogBoxSlots) slot.m_pUser = nullptr;
    m_pAimMarkerOwner = nullptr;
}

// Duplicates are not looked for, and a hook is silently left out when the array cannot grow.
void CKLightMecaCpnt::AddTarget(CKHkLightBase* a_pHook) {
    if (m_ui32TargetCount == m_ui32TargetCapacity && !Resize(m_ui32TargetCapacity + kTargetStep)) return;
    m_ppTargets[m_ui32TargetCount++] = a_pHook;
}

void CKLightMecaCpnt::RemoveTarget(CKHkLightBase* a_pHook) {
    for (uint32_t i = 0; i < m_ui32TargetCount; ++i) {
        if (m_ppTargets[i] != a_pHook) continue;
        // The last entry fills the gap, so removal changes the order that decides between equally
        // distant targets.
        m_ppTargets[i] = m_ppTargets[--m_ui32TargetCount];
        // After this the block shrinks once a whole step is spare: at capacity 10 it drops to 5
        // when the count falls to 5.
        m_ppTargets[m_ui32TargetCount] = nullptr;
        // Without memory for the smaller block the larger one stays.
        if (m_ui32TargetCapacity > kTargetStep && m_ui32TargetCount + kTargetStep <= m_ui32TargetCapacity)
            Resize(m_ui32TargetCapacity - kTargetStep);
        return;
    }
}

CKHkLightBase* CKLightMecaCpnt::FindLightTarget(CKHkLightBase* a_pRay, float a_fFreeLength) const {
    CVector3 origin{}, up{};
    if (!a_pRay->BeamOrigin(&origin, &up)) return nullptr;
    CKHkLightBase* pBest = nullptr;
    // Starts as the free length and shrinks with each hit, so later candidates must be at least as
    // near.
    float fBest = a_fFreeLength;
    for (uint32_t i = m_ui32TargetCount; i-- > 0;) {
        CKHkLightBase* pTarget = m_ppTargets[i];
        if (pTarget == a_pRay->m_pSource || pTarget == a_pRay) continue;
        const CVector3 hot = pTarget->HotSpotPosition();
        CVector3 toHot;
        Vector3Subtract(&toHot, &hot, &origin);
        const float fDistance = Vector3Length(&toHot);
        if (fDistance > fBest) continue;
        CVector3 onLine;
        // Measures the miss at the target's own distance along the beam, not at the nearest point.
        // With the beam along Y and a target at (3,4,0), the point is (0,5,0) and the miss about
        // 3.16. A target behind the origin ends up far off.
        Vector3AddScaled(&onLine, &origin, &up, fDistance);
        CVector3 off;
        Vector3Subtract(&off, &onLine, &hot);
        if (Vector3Length(&off) > pTarget->m_fCaptureRadius) continue;
        CCollisionHit hit;
        float fFraction;
        // The collision test comes last, so it is spent only on targets that would otherwise win.
        if (LightSegmentBlocked(origin, toHot, &hit, &fFraction, nullptr)) continue;
        pBest = pTarget;
        fBest = fDistance;
    }
    return pBest;
}

// ---------------------------------------------------------------- shafts

int32_t CKLightMecaCpnt::FindFogBoxSlot(const CKObject* a_pRay) const {
    // A null ray would match a free slot, so callers must pass a real one.
    for (uint32_t i = kFogBoxSlots; i-- > 0;)
        if (m_FogBoxSlots[i].m_pUser == a_pRay) return int32_t(i);
    return -1;
}

bool CKLightMecaCpnt::UpdateFogBox(CKObject* a_pRay, const CMatrix* a_pMatrix, float a_fDensity) {
    int32_t i32Slot = FindFogBoxSlot(a_pRay);
    const bool bNewSlot = i32Slot < 0;
    if (bNewSlot) {
        for (uint32_t i = 0; i < kFogBoxSlots && i32Slot < 0; ++i)
            if (!m_FogBoxSlots[i].m_pUser && m_FogBoxSlots[i].m_pNode) i32Slot = int32_t(i);
        if (i32Slot < 0) return false;
    }
    CFogBoxNodeFx* pNode = m_FogBoxSlots[i32Slot].m_pNode;
    int32_t i32Box = -1;
    for (uint32_t b = pNode->m_ui32ActiveBoxes; b-- > 0 && i32Box < 0;)
        if (pNode->m_pBoxes[b].m_pOwner == a_pRay) i32Box = int32_t(b);
    const bool bNew = i32Box < 0;
    if (bNew) {
        i32Box = pNode->ClaimBox(a_pRay, a_pMatrix);
        // A node with every box taken serves no one: the slot stays free.
        if (i32Box < 0) return false;
    }
    // The slot is taken only after a box was claimed; otherwise a failed claim would leave it
    // reserved with nothing drawn.
    if (bNewSlot) m_FogBoxSlots[i32Slot].m_pUser = a_pRay;
    CFogBox& box = pNode->m_pBoxes[i32Box];
    box.m_pMatrix->Copy(a_pMatrix);
    box.m_fScale = a_fDensity;
    pNode->ScatterParticles(bNew, uint32_t(i32Box));
    return true;
}

void CKLightMecaCpnt::ReleaseFogBox(CKObject* a_pRay) {
    const int32_t i32Slot = FindFogBoxSlot(a_pRay);
    if (i32Slot < 0) return;
    // The box is given back before the slot forgets its user, and a slot without a node is simply
    // freed.
    if (CFogBoxNodeFx* pNode = m_FogBoxSlots[i32Slot].m_pNode) pNode->ReleaseBox(a_pRay);
    m_FogBoxSlots[i32Slot].m_pUser = nullptr;
}

// ---------------------------------------------------------------- aim marker

void CKLightMecaCpnt::ShowAimMarker(CKObject* a_pMirror, const CMatrix* a_pMatrix) {
    // The first caller stays the owner until it hides the marker, even if another mirror has moved
    // it since.
    if (!m_pAimMarkerOwner) m_pAimMarkerOwner = a_pMirror;
    if (!m_pAimMarker) return;
    m_pAimMarker->SetFrozen(false);
    m_pAimMarker->SetMatrix(a_pMatrix);
}

void CKLightMecaCpnt::HideAimMarker(CKObject* a_pMirror) {
    if (m_pAimMarkerOwner != a_pMirror) return;
    if (m_pAimMarker) m_pAimMarker->SetFrozen(true);
    m_pAimMarkerOwner = nullptr;
}
