/*
 * Feeds emission points to two particle emitters from the places where a physics body touches
 * things. Update leaves early while the body is slow or inactive, then runs the passes its mode
 * bits allow. Both passes take a contact point to world space, derive a speed and a direction
 * there, skip what does not exceed their threshold, set the emitter's first parameter and append a
 * point. Load supplies the emitters, thresholds and factors they work with.
 */
#include "gameplay/level/CKHkPxObject.h"

#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "gameplay/level/LevelHookRefs.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "gameplay/interfaces/CKPhysicsBodyInterface.h"

K_REGISTER_CLASS(CKHkPxObject);

namespace {

// Speed and unit direction of a velocity; false when it has no length.
bool PxSpeedAndDirection(const CVector3* a_pVelocity, float* a_pfSpeed, CVector3* a_pDirection) {
    *a_pfSpeed = Vector3Length(a_pVelocity);
    // Leaving before the division avoids an infinite scale. The direction is then not written, so
    // callers test the result before using it.
    if (*a_pfSpeed <= 0.0f) return false;
    Vector3Scale(a_pDirection, a_pVelocity, 1.0f / *a_pfSpeed);
    return true;
}

void PxAppendPoint(CKParticlesNodeInterface* a_pEmitter, const CVector3* a_pWorld, const CVector3* a_pDirection) {
    // A full emitter drops the point without telling the caller.
    if (a_pEmitter->GetEmissionPointCount() >= CKParticlesNodeInterface::kMaxEmissionPoints) return;
    CVector3 local;
    a_pEmitter->WorldToLocal(a_pWorld, &local);
    a_pEmitter->AddEmissionPoint(&local, a_pDirection);
}

}  // namespace

int CKHkPxObject::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const int iHook = CKHook::Load(a_pStream, a_iKind);
    if (iHook != 1) return iHook;
    const uint8_t ui8Mode = a_pStream->ReadU8();
    CKPhysicsBodyInterface* pBody = nullptr;
    CKParticlesNodeInterface *pContact = nullptr, *pPoint = nullptr;
    bool bKinds = levelhooks::ReadUpperRef(a_pStream, &pBody);
    // The read stands left of && so that it happens even after an earlier reference had the wrong
    // kind; otherwise the reads that follow would be out of step with the record.
    bKinds = levelhooks::ReadUpperRef(a_pStream, &pContact) && bKinds;
    const float fContactThreshold = a_pStream->ReadF32();
    const float fContactFactor = a_pStream->ReadF32();
    bKinds = levelhooks::ReadUpperRef(a_pStream, &pPoint) && bKinds;
    const float fPointThreshold = a_pStream->ReadF32();
    const float fPointFactor = a_pStream->ReadF32();
    CKObject* pExtra = StreamReadResolvedRef(a_pStream);
    uint32_t aui32Extra[4];
    for (uint32_t& ui32Word : aui32Extra) ui32Word = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "physics object", "short read");
    if (!bKinds)
        return RefuseRecord(a_pStream, "physics object", "a body that is not a physics body, or an emitter that is "
                                                          "not a particle node");
    m_ui8Mode = ui8Mode;
    m_pBody = pBody;
    m_pContactEmitter = pContact;
    m_fContactThreshold = fContactThreshold;
    m_fContactSizeFactor = fContactFactor;
    m_pPointEmitter = pPoint;
    m_fPointThreshold = fPointThreshold;
    m_fPointSizeFactor = fPointFactor;
    m_pExtra = pExtra;
    for (int i = 0; i < 4; ++i) m_aui32Extra[i] = aui32Extra[i];
    return 1;
}

void CKHkPxObject::Update(CKTimer*) {
    if (!m_pBody) return;
    const CVector3* pVelocity = m_pBody->GetLinearVelocity();
    const float fSpeed = std::fabs(pVelocity->x) + std::fabs(pVelocity->y) + std::fabs(pVelocity->z);
    // The negated comparison also stops a speed that is not a number. The sum is not the length: a
    // velocity of (1, -0.5, 0.5) adds up to 2.0 and passes, though its length is about 1.22.
    if (!(fSpeed >= kMinimumSpeed) || !(m_pBody->GetFlags() & CKPhysicsBodyInterface::kActiveBit)) return;
    if ((m_ui8Mode & kContactEmission) && m_pContactEmitter) EmitFromContacts();
    if ((m_ui8Mode & kPointEmission) && m_pPointEmitter) EmitFromGroups();
}

void CKHkPxObject::EmitFromContacts() {
    const uint32_t ui32Count = m_pBody->GetContactCount();
    for (uint32_t i = 0; i < ui32Count; ++i) {
        const CKPhysicsBodyInterface::Contact* pContact = m_pBody->GetContact(i);
        if (!pContact) continue;
        CVector3 world, own, other{0, 0, 0};
        m_pBody->LocalToWorld(&pContact->m_LocalPoint, &world);
        m_pBody->GetPointVelocity(&world, &own);
        if (CKPhysicsBodyInterface* pOther = pContact->m_pOther) {
            CVector3 otherWorld;
            pOther->LocalToWorld(&pContact->m_OtherLocalPoint, &otherWorld);
            pOther->GetPointVelocity(&otherWorld, &other);
        }
        CVector3 relative, direction;
        // The other body's velocity as seen from this one. Where the contact names no body, other
        // stays zero: an own velocity of (3, 0, 0) then gives speed 3 and direction (-1, 0, 0).
        Vector3Subtract(&relative, &other, &own);
        float fSpeed;
        if (!PxSpeedAndDirection(&relative, &fSpeed, &direction) || !(fSpeed > m_fContactThreshold)) continue;
        m_pContactEmitter->SetFirstFloatParameter(fSpeed * m_fContactSizeFactor);
        PxAppendPoint(m_pContactEmitter, &world, &direction);
    }
}

void CKHkPxObject::EmitFromGroups() {
    const uint32_t ui32Groups = m_pBody->GetContactGroupCount();
    // The share of group g is (g + 1) * base / groups, multiplied in 64 bits so that it cannot
    // wrap. A base of 10 with four groups gives 2, 5, 7 and 10.
    const uint32_t ui32Base = m_pPointEmitter->GetBaseEmissionCount();
    for (uint32_t g = 0; g < ui32Groups; ++g) {
        const uint32_t ui32Points = m_pBody->GetGroupPointCount(g);
        for (uint32_t p = 0; p < ui32Points; ++p) {
            const CKPhysicsBodyInterface::GroupPoint* pPoint = m_pBody->GetGroupPoint(g, p);
            if (!pPoint || pPoint->m_bIgnored) continue;
            CVector3 world, velocity, direction;
            m_pBody->LocalToWorld(&pPoint->m_LocalPoint, &world);
            m_pBody->GetPointVelocity(&world, &velocity);
            // Reversed to point against the motion, as the contact pass does for a contact without
            // a body.
            Vector3ScaleInPlace(&velocity, -1.0f);
            float fSpeed;
            if (!PxSpeedAndDirection(&velocity, &fSpeed, &direction) || !(fSpeed > m_fPointThreshold)) continue;
            // Older groups emit fewer particles.
            m_pPointEmitter->SetEmissionCount(static_cast<uint32_t>(uint64_t(g + 1) * ui32Base / ui32Groups));
            m_pPointEmitter->SetFirstFloatParameter(fSpeed * m_fPointSizeFactor);
            PxAppendPoint(m_pPointEmitter, &world, &direction);
        }
    }
    // The loop leaves the emitter with the share of the last point it accepted, so the base count
    // is put back.
    m_pPointEmitter->SetEmissionCount(ui32Base);
}
