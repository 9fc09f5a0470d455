#pragma once
// What the actor and path blocs share besides the bloc base: the ground filter they
// query with, the test for a ground to stand on, their typed references, the check of an
// animation index against the actor's dictionary and their saving registration.
#include <cmath>
#include <cstdint>

#include "core/interfaces/CKSrvBeaconInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/CKBeaconSet.h"
#include "core/math/MathConstants.h"
#include "core/objects/CKObject.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "scripting/cinematics/CKCinematicSceneData.h"

namespace actorbloc {

inline void ResetGroundFilter(CKCollisionFilter* a_pFilter) { *a_pFilter = {0.5f, 1.2f, 1u, 8u}; }

// A ground to put the actor on: found, and not a moving ground (the point on one is its own).
inline bool IsFixedGround(const CKGroundContact& a_Contact) {
    return a_Contact.HasGround() && a_Contact.m_pGround && !a_Contact.m_pGround->IsDynamicGround();
}

// A ground object was found: the contact can place a shadow.
inline bool IsUsableGround(const CKGroundContact& a_Contact) {
    return a_Contact.HasGround() && a_Contact.m_pGround;
}

inline bool IsFinite(float a_f) { return std::isfinite(a_f); }

// The entries of the record's dictionary; -1 while none with entries is known (the
// record or its dictionary not loaded yet, or none).
inline int32_t AnimationCountOf(const CKCinematicSceneData* a_pRecord) {
    const CKObject* p = a_pRecord ? a_pRecord->m_pAnimations : nullptr;
    if (!p || !p->IsKindOf(CAnimationDictionary::kClassId)) return -1;
    const uint32_t ui32Count = static_cast<const CAnimationDictionary*>(p)->GetEntryCount();
    return ui32Count ? static_cast<int32_t>(ui32Count) : -1;
}

// -1 names no animation; any other index must be an entry of the dictionary, when known.
inline bool AnimationFits(const CKCinematicSceneData* a_pRecord, int32_t a_i32Index) {
    if (a_i32Index == -1) return true;
    if (a_i32Index < 0) return false;
    const int32_t i32Count = AnimationCountOf(a_pRecord);
    return i32Count < 0 || a_i32Index < i32Count;
}

// Bytes of a beacon record the blocs read: three 16-bit coordinates and the heading byte.
constexpr uint8_t kBeaconBytes = 7;

// The beacon a handle (four words) names, through the directory's beacon service: its
// position (tenths of a unit) and its heading (256 steps a turn) as the direction
// (sin a, 0, cos a). False when the handle names no beacon.
inline bool FindBeacon(const uint16_t* a_pui16Handle, CVector3* a_pPosition, CVector3* a_pDirection) {
    CKSrvBeaconInterface* pBeacons = CKYellowPages::GetSrvBeacon();
    const CKBeaconHandle handle = CKBeaconHandle::FromWords(a_pui16Handle);
    if (!pBeacons || handle.IsNone()) return false;
    CKBeaconSectorRecord* pSector = nullptr;
    CKBeaconSet* pSet = nullptr;
    if (!pBeacons->GetBeacon(&handle, &pSector, &pSet) || !pSet || pSet->m_ui8RecordSize < kBeaconBytes) return false;
    const uint8_t* pBeacon = CKBeaconSet::GetBeacon(pSet, handle.m_ui16Beacon);
    if (!pBeacon) return false;
    CKBeaconSet::GetBeaconPosition(pBeacon, &a_pPosition->x, &a_pPosition->y, &a_pPosition->z);
    const float fAngle = static_cast<float>(pBeacon[6]) * kTwoPi / 256.0f;
    *a_pDirection = CVector3{std::sin(fAngle), 0.0f, std::cos(fAngle)};
    Vector3Normalize(a_pDirection);
    return true;
}

// Registers the bloc with the saving manager, except in the saving passes themselves.
inline void RegisterForSaving(CKObject* a_pBloc, int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(a_pBloc);
}

}  // namespace actorbloc
