/*
 * Holds what the light puzzle hooks share: their common record, two yes-or-no queries, the state
 * of an arriving light and the casting of a beam. A record is read into an SLightRecord and copied
 * over by Take only when it is whole, while Refuse restores the hook's own part. BeamOrigin
 * derives the beam from the node's position and up axis; CastLight runs it against grounds and
 * walls and leaves its end in m_vLightEnd, which a receiver can compare with its hot spot.
 */
#include "puzzles/light/CKHkLightBase.h"

#include <algorithm>
#include <cmath>

#include "collision/grounds/CKRaySegment.h"
#include "collision/grounds/CollisionQueryRecords.h"
#include "collision/service/CKSrvCollision.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKQueryBinding.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "puzzles/light/CKLightMecaCpnt.h"

const CKMessageRecordType CKLightContact::kType{"light contact"};
const CKMessageRecordType CKLightReach::kType{"light reach"};

namespace {

// The unchecked cast holds because BindQuery pairs these predicates with its own object, which is
// a CKHkLightBase.
bool LightQueryEmitting(CKObject* a_pObject, uint32_t) { return static_cast<CKHkLightBase*>(a_pObject)->IsEmitting(); }
bool LightQueryActivated(CKObject* a_pObject, uint32_t) {
    return static_cast<CKHkLightBase*>(a_pObject)->IsActivated();
}

}  // namespace

// ---------------------------------------------------------------- record

CKHkLightBase::SLightRecord::SLightRecord(const CKHkLightBase* a_pHook)
    : m_Hook(a_pHook),
      m_ui8Flags(a_pHook->m_ui8LightFlags),
      m_fBeamWidth(a_pHook->m_fBeamWidth),
      m_fCaptureRadius(a_pHook->m_fCaptureRadius),
      m_fRange(a_pHook->m_fRange),
      m_fLightDelay(a_pHook->m_fLightDelay),
      m_pHotSpot(a_pHook->m_pHotSpot),
      m_pEmitHotSpot(a_pHook->m_pEmitHotSpot),
      m_pLightCpnt(a_pHook->m_pLightCpnt),
      m_pSource(a_pHook->m_pSource),
      m_OnActivated(a_pHook->m_OnActivated),
      m_OnDeactivated(a_pHook->m_OnDeactivated) {}

// Leaves out m_Hook: the hook's part was loaded straight into the object, and the copy in the
// record serves only to undo that.
void CKHkLightBase::SLightRecord::Take(CKHkLightBase* a_pHook) const {
    a_pHook->m_ui8LightFlags = m_ui8Flags;
    a_pHook->m_fBeamWidth = m_fBeamWidth;
    a_pHook->m_fCaptureRadius = m_fCaptureRadius;
    a_pHook->m_fRange = m_fRange;
    a_pHook->m_fLightDelay = m_fLightDelay;
    a_pHook->m_pHotSpot = m_pHotSpot;
    a_pHook->m_pEmitHotSpot = m_pEmitHotSpot;
    a_pHook->m_pLightCpnt = m_pLightCpnt;
    a_pHook->m_pSource = m_pSource;
    a_pHook->m_OnActivated = m_OnActivated;
    a_pHook->m_OnDeactivated = m_OnDeactivated;
}

int CKHkLightBase::SLightRecord::Refuse(CKHkLightBase* a_pHook, CKStream* a_pStream, const char* a_szRecord,
                                        const char* a_szWhat) const {
    m_Hook.Restore(a_pHook);
    return RefuseRecord(a_pStream, a_szRecord, "%s", a_szWhat);
}

// Fills the hook's part in place and the light part in a_pOut. On false the caller must return
// *a_piResult and not call Take. Fields are read in stream order, so reordering the reads would
// break the format.
bool CKHkLightBase::ReadLightRecord(CKStream* a_pStream, const char* a_szRecord, SLightRecord* a_pOut, int* a_piResult) {
    *a_piResult = CKHook::LoadHookRecord(this, a_pStream, 0);
    if (a_pStream->HasReadError()) return false;
    auto refuse = [&](const char* a_szWhat) {
        *a_piResult = a_pOut->Refuse(this, a_pStream, a_szRecord, a_szWhat);
        return false;
    };
    a_pOut->m_ui8Flags = a_pStream->ReadU8();
    a_pOut->m_fBeamWidth = a_pStream->ReadF32();
    a_pOut->m_fCaptureRadius = a_pStream->ReadF32();
    a_pOut->m_fRange = a_pStream->ReadF32();
    a_pOut->m_fLightDelay = a_pStream->ReadF32();
    StreamReadRef(a_pStream, &a_pOut->m_pLightCpnt);
    StreamReadRef(a_pStream, &a_pOut->m_pHotSpot);
    StreamReadRef(a_pStream, &a_pOut->m_pEmitHotSpot);
    StreamReadRef(a_pStream, &a_pOut->m_pSource);
    if (a_pStream->HasReadError()) return refuse("short read, or a reference to something of another kind");
    // The record's constructor copied the hook's present events, so both lists are emptied before
    // the new ones are read.
    a_pOut->m_OnActivated = CKEventList{};
    a_pOut->m_OnDeactivated = CKEventList{};
    a_pOut->m_OnActivated.Load(a_pStream, 0);
    a_pOut->m_OnDeactivated.Load(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("an event list longer than the record");
    const float afNumbers[] = {a_pOut->m_fBeamWidth, a_pOut->m_fCaptureRadius, a_pOut->m_fRange,
                               a_pOut->m_fLightDelay};
    // Zero is allowed for all four; a delay of 0, for one, makes the fixed mirror's fade complete
    // at once.
    for (float f : afNumbers)
        if (!std::isfinite(f) || f < 0.0f) return refuse("a beam width, capture radius, range or delay that is negative or not a number");
    // A missing component is an error only when the stream has a resolver for references; without
    // one a null pointer says nothing about the record.
    if (a_pStream->GetReferenceResolver() && !a_pOut->m_pLightCpnt) return refuse("no light component");
    return true;
}

int CKHkLightBase::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return CKHook::Load(a_pStream, a_iKind);
    SLightRecord record(this);
    int iResult = 1;
    if (ReadLightRecord(a_pStream, "light hook", &record, &iResult)) record.Take(this);
    return iResult;
}

// ---------------------------------------------------------------- queries and phases

int CKHkLightBase::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    // The base binds first, and its answer counts only when neither light query matches; a match
    // replaces it with 0.
    const int iDefault = CKHook::BindQuery(a_pBinding, a_iKind);
    if (a_iKind == 0 && a_pBinding) {
        CKQueryBinding::Predicate pfnPredicate = nullptr;
        if (a_pBinding->m_ui32QueryId == QUERY_EMITTING) pfnPredicate = &LightQueryEmitting;
        if (a_pBinding->m_ui32QueryId == QUERY_ACTIVATED) pfnPredicate = &LightQueryActivated;
        if (pfnPredicate) {
            CKQueryBinding::Bind(a_pBinding, pfnPredicate);
            a_pBinding->m_pObject = this;
            return 0;
        }
    }
    // Narrows the base's answer to three values: 2 and 0 pass through, anything else becomes 1.
    return iDefault == 2 ? 2 : (iDefault != 0 ? 1 : 0);
}

void CKHkLightBase::ReceiveLight(float a_fTime) {
    m_bLightArriving = 1;
    m_fLightStart = a_fTime;
}

// Clears state silently: no ray is switched off and no event is signalled, so senders do not learn
// of it.
void CKHkLightBase::ResetLight() {
    m_fLightStart = 0.0f;
    m_bLightArriving = 0;
    m_RayHit.Reset();
    m_bRayHit = m_bWallHit = 0;
    SetLightFlag(kActivated, false);
}

void CKHkLightBase::OnActivate() {
    CKHook::OnActivate();
    ResetLight();
    if (Has(kTarget) && m_pLightCpnt) m_pLightCpnt->AddTarget(this);
}

void CKHkLightBase::OnDeactivate() {
    CKHook::OnDeactivate();
    // Uses the same test as OnActivate. If the flag or the component changed in between, the
    // registration would stay behind in the old component.
    if (Has(kTarget) && m_pLightCpnt) m_pLightCpnt->RemoveTarget(this);
}

int CKHkLightBase::SendContact(CKObject* a_pTo, uint8_t a_ui8Kind, CKObject* a_pSender) {
    if (!a_pTo) return 1;
    // The record lives on this stack frame, so a receiver may read it during the call but must not
    // keep its address.
    CKLightContact contact(a_ui8Kind, a_pSender);
    return a_pTo->HandleMessage(MSG_LIGHT_CONTACT, &contact);
}

// ---------------------------------------------------------------- geometry

CVector3 CKHkLightBase::HotSpotPosition() const {
    CVector3 position = CVector3::Zero;
    // Without a hot spot the answer is the world origin, not the node's position.
    if (m_pHotSpot) m_pHotSpot->GetWorldPosition(&position);
    return position;
}

// On false both outputs are left as they were. The up axis is normalized so that a scale on the
// node alters neither beam length nor angles.
bool CKHkLightBase::BeamOrigin(CVector3* a_pOrigin, CVector3* a_pUp) const {
    const CMatrix* pWorld = WorldMatrix(GetNode());
    if (!pWorld) return false;
    *a_pOrigin = pWorld->m_Pos;
    *a_pUp = pWorld->m_Up;
    Vector3Normalize(a_pUp);
    return true;
}

// Hits are measured as fractions of a_Delta, so 1 is the far end and anything beyond it is
// ignored. With a ground at 0.6 and a wall at 0.4 the fraction is 0.4. a_pHit describes the ground
// hit alone, and *a_pbWall is true for a wall on the segment even when the ground is nearer.
bool LightSegmentBlocked(const CVector3& a_From, const CVector3& a_Delta, CCollisionHit* a_pHit, float* a_pfFraction,
                         bool* a_pbWall) {
    auto* pCollision = CKSrvCollision::Get();
    *a_pfFraction = 1.0f;
    if (a_pbWall) *a_pbWall = false;
    // With no collision service the light runs its full length, and a_pHit is not touched.
    if (!pCollision) return false;
    const CKRaySegment segment{a_From, a_Delta};
    bool bHit = false;
    a_pHit->Reset();
    if (pCollision->RayCast(&segment, a_pHit, CKSrvCollision::kListGrounds, 0, nullptr) && a_pHit->m_fDistance <= 1.0f) {
        *a_pfFraction = std::max(a_pHit->m_fDistance, 0.0f);
        bHit = true;
    }
    CKWallHit wall{};
    wall.m_fT = CKWallHit::kNoContact;
    if (pCollision->RayCastWalls(&segment, 0.0f, &wall, 0, nullptr, 1) && wall.m_fT <= 1.0f) {
        *a_pfFraction = std::min(*a_pfFraction, std::max(wall.m_fT, 0.0f));
        if (a_pbWall) *a_pbWall = true;
        bHit = true;
    }
    return bHit;
}

float CKHkLightBase::CastLight() {
    m_RayHit.Reset();
    m_bRayHit = m_bWallHit = 0;
    CVector3 origin{}, up{};
    // Without a node the length is 0, while m_vLightEnd and m_fWallFraction keep their values from
    // the last cast.
    if (!BeamOrigin(&origin, &up)) return 0.0f;
    CVector3 delta;
    Vector3Scale(&delta, &up, m_fRange);
    float fFraction = 1.0f;
    bool bWall = false;
    if (LightSegmentBlocked(origin, delta, &m_RayHit, &fFraction, &bWall)) {
        m_bRayHit = m_RayHit.m_pObject != nullptr;
        m_bWallHit = bWall;
    }
    m_fWallFraction = fFraction;
    // A range of 20 blocked at 0.4 gives a length of 8, so the light ends 8 units along the up
    // axis; unblocked, it ends at 20.
    const float fLength = fFraction * m_fRange;
    Vector3AddScaled(&m_vLightEnd, &origin, &up, fLength);
    return fLength;
}
