/*
 * Relays up to two incoming lights onto two rays of its own. A light contact arrives in
 * HandleMessage, which tests its angle and distance and then lets TakeLight switch on a ray and
 * remember the sender. Update calls OrientRays to aim the rays from the remembered senders and to
 * drop the first light once its angle grows too steep, then fades the glow. DropLight undoes
 * TakeLight and keeps the first ray lit while a second light can take over. The rays and the angle
 * limit come from Load, which changes the mirror's light fields only after the whole record has
 * passed.
 */
#include "puzzles/light/CKHkFixedMirror.h"

#include <algorithm>
#include <cmath>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/math/CMatrix.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "gameplay/NodeLooks.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "puzzles/light/CKHkLightRay.h"

K_REGISTER_CLASS(CKHkFixedMirror);

namespace {

// Incidence angles at or past a right angle would place the outgoing ray at no finite distance.
constexpr float kIncidenceLimit = 90.0f;

// A missing ray counts as off, so a caller that must tell "absent" from "dark" needs its own null
// test, as TakeLight has for the second ray.
bool RayOn(const CKHkLightRay* a_pRay) { return a_pRay && a_pRay->IsEmitting(); }

// d reflected about the unit normal n: d rotated half a turn about n, then negated.
CVector3 Reflect(const CVector3& a_d, const CVector3& a_n) {
    // With d = (1, -1, 0) and n = (0, 1, 0) the dot product is -1, so 2n is added and the result
    // is (1, 1, 0). A normal that is not of unit length would give a wrong direction.
    CVector3 out;
    Vector3AddScaled(&out, &a_d, &a_n, -2.0f * Vector3Dot(&a_d, &a_n));
    return out;
}

}  // namespace

// ---------------------------------------------------------------- curve

float CKLightCurve::Evaluate(float a_fAt) const {
    // Scanning from the end makes the last of several keys at the same time win. A time before the
    // first key falls out of the loop and gives 1, not the first key's value.
    for (uint32_t i = m_ui32Count; i-- > 0;) {
        const SKey& key = m_pKeys[i];
        if (key.m_fAt > a_fAt) continue;
        // Every later key lies above the time, so the span is never empty.
        if (i + 1 == m_ui32Count) return key.m_fValue;
        const SKey& next = m_pKeys[i + 1];
        // Between keys (0, 0) and (1, 0.5), a time of 0.5 gives t = 0.5 and a value of 0.25.
        const float t = (a_fAt - key.m_fAt) / (next.m_fAt - key.m_fAt);
        return key.m_fValue + t * (next.m_fValue - key.m_fValue);
    }
    return 1.0f;
}

bool CKLightCurve::Read(CKStream* a_pStream) {
    Free();
    const uint32_t ui32Count = a_pStream->ReadU32();
    // The count is checked against the stream before it sizes the allocation, so a damaged count
    // cannot ask for a huge block.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Count, sizeof(SKey))) {
        a_pStream->SetReadError();
        return false;
    }
    // An empty curve is valid; Evaluate then answers 1 for every time.
    if (!ui32Count) return true;
    m_pKeys = static_cast<SKey*>(MemCalloc(ui32Count, sizeof(SKey)));
    if (!m_pKeys) {
        a_pStream->SetReadError();
        return false;
    }
    m_ui32Count = ui32Count;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        m_pKeys[i].m_fAt = a_pStream->ReadF32();
        m_pKeys[i].m_fValue = a_pStream->ReadF32();
        if (!std::isfinite(m_pKeys[i].m_fAt) || !std::isfinite(m_pKeys[i].m_fValue)) a_pStream->SetReadError();
    }
    // A bad number only marks the stream inside the loop; the half-read keys are released here, so
    // a failed read leaves the curve empty.
    if (a_pStream->HasReadError()) Free();
    return !a_pStream->HasReadError();
}

// The struct has no destructor and copies only its pointer, so whoever holds the last copy must
// call this exactly once for the keys. Clearing pointer and count together leaves a valid empty
// curve.
void CKLightCurve::Free() {
    MemFree(m_pKeys);
    m_pKeys = nullptr;
    m_ui32Count = 0;
}

// ---------------------------------------------------------------- record

CKHkFixedMirror::~CKHkFixedMirror() { m_GlowCurve.Free(); }

int CKHkFixedMirror::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return CKHkLightBase::Load(a_pStream, a_iKind);
    SLightRecord record(this);
    int iResult = 1;
    if (!ReadLightRecord(a_pStream, "fixed mirror", &record, &iResult)) return iResult;
    CKLightCurve curve;
    // From here on each refusal must go through this lambda: it releases the local curve, which
    // nothing else would free, and has the record put the hook's part back.
    auto refuse = [&](const char* a_szWhat) {
        curve.Free();
        return record.Refuse(this, a_pStream, "fixed mirror", a_szWhat);
    };
    CKHkLightRay *pPrimary = nullptr, *pSecondary = nullptr;
    CKObject *pVolume = nullptr, *pSpareRef = nullptr;
    CNode* pGlow = nullptr;
    CKHkLightBase* pAim = nullptr;
    CKSoundDictionaryID* pSounds = nullptr;
    StreamReadRef(a_pStream, &pPrimary);
    StreamReadRef(a_pStream, &pSecondary);
    const float fMaxIncidence = a_pStream->ReadF32();
    StreamReadRef(a_pStream, &pVolume);
    StreamReadRef(a_pStream, &pSpareRef);
    StreamReadRef(a_pStream, &pGlow);
    StreamReadRef(a_pStream, &pAim);
    if (a_pStream->HasReadError()) return refuse("short read, or a reference to something of another kind");
    if (!curve.Read(a_pStream)) return refuse("a glow curve longer than the record, or not a number");
    const float fSpare = a_pStream->ReadF32();
    StreamReadRef(a_pStream, &pSounds);
    if (a_pStream->HasReadError()) return refuse("short read, or a reference to something of another kind");
    // Written as a negated range so that a NaN, which fails both comparisons, is refused too. 0
    // passes and 90 does not, which keeps the cosine in OrientRays above 0.
    if (!(fMaxIncidence >= 0.0f && fMaxIncidence < kIncidenceLimit))
        return refuse("a largest incidence angle outside 0 to 90 degrees");
    if (a_pStream->GetReferenceResolver() && !pPrimary) return refuse("no first ray");

    // Nothing below can fail, so the light fields change all together or not at all.
    record.Take(this);
    m_GlowCurve.Free();
    // The keys change owner here: the old ones were freed just above, and the local curve must not
    // be freed after this copy.
    m_GlowCurve = curve;
    m_pPrimaryRay = pPrimary;
    m_pSecondaryRay = pSecondary;
    m_fMaxIncidence = fMaxIncidence;
    m_pMirrorVolume = pVolume;
    m_pSpareRef = pSpareRef;
    m_pGlow = pGlow;
    m_pAimTarget = pAim;
    m_fSpareValue = fSpare;
    m_pSounds = pSounds;
    return 1;
}

// ---------------------------------------------------------------- light

float CKHkFixedMirror::GetIncidenceAngle(const CVector3& a_Direction) const {
    const CMatrix* pWorld = WorldMatrix(GetNode());
    if (!pWorld) return 0.0f;
    CVector3 at = pWorld->m_At;
    Vector3Normalize(&at);
    // The minus sign makes light that runs straight against the facing count as 0 degrees; a dot
    // product of -0.5 gives 60. The clamp keeps rounding from pushing the value past 1, where acos
    // returns NaN. The direction must already be of unit length, as BeamOrigin delivers it.
    const float x = std::clamp(-Vector3Dot(&a_Direction, &at), -1.0f, 1.0f);
    return std::acos(x) * kLightDegreesPerRadian;
}

void CKHkFixedMirror::PlaySound(ESound a_eSound) {
    if (CKSound* pSound = ListSound(m_pSounds, a_eSound)) pSound->Play(0.0f);
}

void CKHkFixedMirror::ReceiveLight(float a_fTime) {
    CKHkLightBase::ReceiveLight(a_fTime);
    if (m_pGlow) {
        // Hidden before it is unfrozen, so the fade does not begin with the opacity of an earlier
        // light. Unfreezing is also what lets Update go on to the fade.
        SetClumpVisibility(m_pGlow, 0, false);
        m_pGlow->SetFrozen(false);
    }
    PlaySound(SOUND_ARRIVING);
}

// Returns 0 when a ray took the light and kBothRaysBusy otherwise. The first ray is always filled
// first; a second light signals m_OnActivated again but leaves the flag, the sound and the glow
// alone, as the first has already set them.
int CKHkFixedMirror::TakeLight(CKHkLightBase* a_pSender) {
    if (!RayOn(m_pPrimaryRay)) {
        if (m_pPrimaryRay) m_pPrimaryRay->HandleMessage(MSG_LIGHT_ON, nullptr);
        m_pPrimaryIn = a_pSender;
        m_OnActivated.Signal(this);
        PlaySound(SOUND_ACTIVATED);
        SetLightFlag(kActivated, true);
        if (m_pGlow) m_pGlow->SetFrozen(false);
        return 0;
    }
    // Without a second ray the mirror is as busy as with both on.
    if (!m_pSecondaryRay || RayOn(m_pSecondaryRay)) return kBothRaysBusy;
    m_pSecondaryRay->HandleMessage(MSG_LIGHT_ON, nullptr);
    m_pSecondaryIn = a_pSender;
    m_OnActivated.Signal(this);
    return 0;
}

int CKHkFixedMirror::DropLight(CKHkLightBase* a_pSender) {
    SendContact(a_pSender, CKLightContact::LEFT, this);
    // With one light left the whole mirror goes dark; with two, only the second ray does, and
    // m_OnDeactivated is not signalled.
    if (!RayOn(m_pSecondaryRay)) {
        if (m_pPrimaryRay) m_pPrimaryRay->HandleMessage(MSG_LIGHT_OFF, nullptr);
        m_pPrimaryIn = nullptr;
        SetLightFlag(kActivated, false);
        m_OnDeactivated.Signal(this);
        if (m_pGlow) m_pGlow->SetFrozen(true);
    } else {
        m_pSecondaryRay->HandleMessage(MSG_LIGHT_OFF, nullptr);
        // With A on the first ray and B on the second, A leaving makes B the source of the first
        // ray, while B leaving keeps A there. Either way the second ray is the one that goes off.
        if (m_pPrimaryIn == a_pSender) m_pPrimaryIn = m_pSecondaryIn;
        m_pSecondaryIn = nullptr;
    }
    return 0;
}

int CKHkFixedMirror::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const CKLightContact* pContact = MessageRecord<CKLightContact>(a_pParam);
    if (a_ui16Message != MSG_LIGHT_CONTACT || !pContact || !pContact->m_pSender ||
        !pContact->m_pSender->IsKindOf(CKHkLightBase::kClassId))
        return CKHkLightBase::HandleMessage(a_ui16Message, a_pParam);
    auto* pSender = static_cast<CKHkLightBase*>(pContact->m_pSender);
    // Handled before the geometry tests, so a light can leave whatever its angle and even when its
    // sender has no node.
    if (pContact->m_ui8Kind == CKLightContact::LEFT) return DropLight(pSender);
    CVector3 origin{}, up{};
    if (!pSender->BeamOrigin(&origin, &up)) return 1;
    // Light exactly at the limit is refused here, though OrientRays keeps a light it already holds
    // at that angle. A limit of 0 therefore accepts nothing.
    if (std::fabs(GetIncidenceAngle(up)) >= m_fMaxIncidence) return 1;
    if (pContact->m_ui8Kind == CKLightContact::ARRIVED) {
        // An ARRIVED beam must end within the capture radius of the hot spot; a FORCED one skips
        // this distance test but not the angle test above.
        const CVector3 hot = HotSpotPosition();
        if (!pSender->m_vLightEnd.IsWithinDistance(&hot, m_fCaptureRadius)) return 1;
    } else if (pContact->m_ui8Kind != CKLightContact::FORCED) {
        return 1;
    }
    return TakeLight(pSender);
}

// ---------------------------------------------------------------- rays

void CKHkFixedMirror::PlaceRay(CKHkLightRay* a_pRay, const CVector3& a_Offset, const CVector3& a_Direction) {
    CNode* pRayNode = a_pRay ? a_pRay->GetNode() : nullptr;
    const CMatrix* pWorld = WorldMatrix(GetNode());
    if (!pRayNode || !pWorld) return;
    CMatrix inverse;
    inverse.SetInverse(pWorld);
    CMatrix* pLocal = pRayNode->GetModellingMatrix();
    pLocal->SetIdentity();
    // Offset and direction come in world space and are turned into the mirror node's space, where
    // the emit spot's own position is added. Only position and up axis are set, the two that
    // BeamOrigin reads; the other axes stay those of the identity, so this is not a proper
    // rotation.
    inverse.TransformVectors(&pLocal->m_Pos, &a_Offset, 1);
    if (m_pEmitHotSpot) Vector3AddInPlace(&pLocal->m_Pos, &m_pEmitHotSpot->m_Position);
    inverse.TransformVectors(&pLocal->m_Up, &a_Direction, 1);
    pLocal->m_ui32Flags = 0;
    pRayNode->MarkChanged();
}

void CKHkFixedMirror::OrientRays() {
    if (m_pPrimaryRay && m_pPrimaryRay->GetNode()) m_pPrimaryRay->GetNode()->SetFrozen(!m_pPrimaryIn);
    if (m_pSecondaryRay && m_pSecondaryRay->GetNode()) m_pSecondaryRay->GetNode()->SetFrozen(!m_pSecondaryIn);
    const CVector3 hot = HotSpotPosition();
    CVector3 emit = CVector3::Zero, normal = CVector3::YAxis;
    CMatrix emitMatrix;
    if (m_pEmitHotSpot && m_pEmitHotSpot->GetWorldMatrix(&emitMatrix)) {
        emit = emitMatrix.m_Pos;
        normal = emitMatrix.m_Up;
        Vector3Normalize(&normal);
    }
    CVector3 gap;
    Vector3Subtract(&gap, &hot, &emit);
    const float fGap = Vector3Length(&gap);
    float fAngle = 0.0f;
    auto offsetFor = [&](const CVector3& a_Direction) {
        CVector3 offset;
        // Starts the ray behind the emit spot, against its direction: a gap of 2 at 60 degrees
        // gives 2 / 0.5 = 4 units. The angle is captured by reference, so its value at the moment
        // of the call counts.
        Vector3Scale(&offset, &a_Direction, -fGap / std::cos(fAngle * kLightRadiansPerDegree));
        return offset;
    };
    CVector3 origin{}, up{};
    if (m_pPrimaryIn && m_pPrimaryIn->BeamOrigin(&origin, &up)) {
        fAngle = GetIncidenceAngle(up);
        if (std::fabs(fAngle) > m_fMaxIncidence) {
            // Drops the light, which may hand the second light over to the first ray.
            SendContact(this, CKLightContact::LEFT, m_pPrimaryIn);
            fAngle = 0.0f;
        } else {
            CVector3 direction = Reflect(up, normal);
            if (m_pAimTarget) {
                // The aim target replaces the reflected direction for the first ray only; the
                // incidence angle still limits the light and sets the offset.
                const CVector3 aim = m_pAimTarget->HotSpotPosition();
                Vector3Subtract(&direction, &aim, &hot);
            }
            Vector3Normalize(&direction);
            PlaceRay(m_pPrimaryRay, offsetFor(direction), direction);
        }
    }
    if (m_pSecondaryIn && m_pSecondaryIn->BeamOrigin(&origin, &up)) {
        CVector3 direction = Reflect(up, normal);
        Vector3Normalize(&direction);
        PlaceRay(m_pSecondaryRay, offsetFor(direction), direction);
    }
}

// ---------------------------------------------------------------- phases

void CKHkFixedMirror::PlaceFromState() {
    ResetLight();
    // An inactive mirror gets no volume attached, matching the detached state OnDeactivate leaves.
    if (m_ui32Flags & kInactiveBit) return;
    srv_collision::AttachVolume(m_pMirrorVolume, GetNode());
    if (m_pGlow) m_pGlow->SetFrozen(true);
}

void CKHkFixedMirror::OnActivate() {
    CKHkLightBase::OnActivate();
    m_pPrimaryIn = m_pSecondaryIn = nullptr;
    srv_collision::AttachVolume(m_pMirrorVolume, GetNode());
    if (m_pGlow) m_pGlow->SetFrozen(true);
    srv_collision::ResumeVolume(m_pMirrorVolume);
}

void CKHkFixedMirror::OnDeactivate() {
    CKHkLightBase::OnDeactivate();
    // The braces copy both pointers before the loop, which matters because DropLight rewrites the
    // members. With A and B held, A's turn darkens the second ray and moves B to the first, and
    // B's turn then darkens that one.
    for (CKHkLightBase* pIn : {m_pPrimaryIn, m_pSecondaryIn})
        if (pIn) SendContact(this, CKLightContact::LEFT, pIn);
    for (CKHkLightRay* pRay : {m_pPrimaryRay, m_pSecondaryRay})
        if (pRay && pRay->GetNode()) pRay->GetNode()->SetFrozen(true);
    srv_collision::SuspendVolume(m_pMirrorVolume);
    srv_collision::AttachVolume(m_pMirrorVolume, nullptr);
}

void CKHkFixedMirror::Update(CKTimer* a_pFrame) {
    // Comes before the early return, so the rays are aimed even with no glow or a frozen one.
    OrientRays();
    if (!m_pGlow || m_pGlow->IsFrozen()) return;
    m_pGlow->ResetMatrix();
    // No delay: the light counts at once.
    const float fProgress =
        m_fLightDelay > 0.0f ? std::min((a_pFrame->GetAccumulated(0) - m_fLightStart) / m_fLightDelay, 1.0f) : 1.0f;
    // A curve value of 0.5 gives an opacity of 127. Clamping first keeps the product within 0 to
    // 254, so the cast to a byte cannot overflow.
    const float fOpacity = std::clamp(m_GlowCurve.Evaluate(fProgress), 0.0f, 1.0f) * 254.0f;
    SetClumpVisibility(m_pGlow, uint8_t(fOpacity), false);
}
