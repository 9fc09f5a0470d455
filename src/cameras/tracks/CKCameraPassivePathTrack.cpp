/*
 * Slides a camera along a spline to keep pace with the followed point, and aims at that point or
 * at the nearest place on a second spline. The distance along the camera path, m_fDistance, is the
 * central state: Activate picks it by mode, and Update shifts it by a limited step or through
 * StepSpring. FinishPlacement then sets the height, the aim lead and the sideways lead. Messages
 * give the glides new targets, and Update advances the glides before it reads them. Activate must
 * come before Update, because it fills the glides and clears the spring.
 */
#include "cameras/tracks/CKCameraPassivePathTrack.h"

#include <cmath>

#include "cameras/service/CKSrvCamera.h"
#include "cameras/tracks/CKCameraClassicTrack2.h"
#include "collision/paths/CKSpline4L.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "graphics/scene/CSGMovable.h"

K_REGISTER_CLASS(CKCameraPassivePathTrack);

namespace {
constexpr const char* kPassivePathRecord = "passive path track";

// Brings a distance on a looping path back into its length: with length 10, 23 becomes 3 and -3
// becomes 7. A length that is not positive returns the distance unchanged, since a remainder by
// zero is not a number.
float PassiveWrap(float a_fDistance, float a_fLength) {
    if (!(a_fLength > 0.0f)) return a_fDistance;
    float f = std::fmod(a_fDistance, a_fLength);
    if (f < 0.0f) f += a_fLength;
    return f;
}

}  // namespace

CKCameraPassivePathTrack::CKCameraPassivePathTrack() = default;

int CKCameraPassivePathTrack::Notify(int a_iCode) {
    CKCameraBase::Notify(a_iCode);
    // Either path may be absent, so both are tested before the code is passed on.
    if (m_pCameraPath) m_pCameraPath->Notify(a_iCode);
    if (m_pAimPath) m_pAimPath->Notify(a_iCode);
    return 1;
}

// Reads this class's whole record into locals and checks it before storing, so a refused record
// leaves the fields below as they were. The return value is 1 even then; the refusal is reported
// through RefuseRecord.
int CKCameraPassivePathTrack::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return 1;
    CKObject* pCameraPath = StreamReadResolvedRef(a_pStream);
    CKObject* pAimPath = StreamReadResolvedRef(a_pStream);
    float afValues[12];  // the initial values, then inner radius to roll
    for (float& f : afValues) f = a_pStream->ReadF32();
    const uint16_t ui16Flags = a_pStream->ReadU16();
    const float fOffsetSpeed = a_pStream->ReadF32();
    // The comma drops the result of RefuseRecord and makes the lambda return 1.
    const auto refuse = [&](const char* a_szWhat) { return RefuseRecord(a_pStream, kPassivePathRecord, "%s", a_szWhat), 1; };
    if (a_pStream->HasReadError()) return refuse("short read");
    // The kind has to be checked before the static cast further down, which checks nothing itself.
    // A null reference is accepted.
    if (pCameraPath && !pCameraPath->IsKindOf(CKSpline4L::kClassId))
        return refuse("a camera path reference that is not a resampled spline");
    if (pAimPath && !pAimPath->IsKindOf(CKSpline4L::kClassId))
        return refuse("an aim path reference that is not a resampled spline");
    if ((ui16Flags & kModeMask) >= MODE_COUNT) return refuse("a mode past the five modes");
    for (float f : afValues)
        if (!std::isfinite(f)) return refuse("a value that is not finite");
    if (!std::isfinite(fOffsetSpeed)) return refuse("a path-offset speed that is not finite");

    m_pCameraPath = static_cast<CKSpline4L*>(pCameraPath);
    m_pAimPath = static_cast<CKSpline4L*>(pAimPath);
    for (uint32_t i = 0; i < kGlideCount; ++i) m_afInitialValues[i] = afValues[i];
    // The record holds this radius already squared, and Update compares it with a squared
    // distance. Squaring it here would make the ring wrong.
    m_fInnerRadiusSquared = afValues[4];
    m_fStiffness = afValues[5];
    m_fDamping = afValues[6];
    m_fMaxSpringSpeed = afValues[7];
    m_fHeightBand = afValues[8];
    m_fLeadGain = afValues[9];
    m_fLeadRate = afValues[10];
    m_fLoadedRoll = afValues[11];
    m_ui16Flags = ui16Flags;
    m_fPathOffsetSpeed = fOffsetSpeed;
    return 1;
}

int CKCameraPassivePathTrack::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CKCameraBase::Save(a_pStream, a_iKind);
    StreamWriteObjectRef(a_pStream, m_pCameraPath);
    StreamWriteObjectRef(a_pStream, m_pAimPath);
    // The order and widths must match Load: four initial values, eight more floats, the flags,
    // then the offset speed.
    for (float f : m_afInitialValues) a_pStream->WriteF32(f);
    for (float f : {m_fInnerRadiusSquared, m_fStiffness, m_fDamping, m_fMaxSpringSpeed, m_fHeightBand, m_fLeadGain,
                    m_fLeadRate, m_fLoadedRoll})
        a_pStream->WriteF32(f);
    a_pStream->WriteU16(m_ui16Flags);
    a_pStream->WriteF32(m_fPathOffsetSpeed);
    return 1;
}

int CKCameraPassivePathTrack::AfterLoad(int a_iKind) {
    CKCameraBase::AfterLoad(a_iKind);
    for (uint32_t& ui32Index : m_aui32PresetIndices) ui32Index = 0;
    return 1;
}

// Two neighbouring codes serve one glide: the even one picks a preset, the odd one sets a target.
// The preset's rates are copied only when a target arrives, so the preset has to be sent first. A
// null parameter or a preset index out of range returns 2 and changes nothing.
int CKCameraPassivePathTrack::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    if (a_ui16Message < kMsgFirstGlide || a_ui16Message > kMsgLastGlide)
        return CKCameraBase::HandleMessage(a_ui16Message, a_pParam);
    if (!a_pParam) return 2;
    // Halving the offset from the first code gives the glide: offsets 0 and 1 belong to glide 0,
    // offsets 2 and 3 to glide 1.
    const uint32_t i = (a_ui16Message - kMsgFirstGlide) / 2;
    if (!(a_ui16Message & 1)) {
        const uint32_t ui32Preset = *static_cast<const uint32_t*>(a_pParam);
        if (ui32Preset >= kApproachPresetCount) return 2;
        m_aui32PresetIndices[i] = ui32Preset;
        return 0;
    }
    CBrakingApproach& glide = m_aGlides[i];
    // Without a service the glide keeps the rates it had and still takes the new target.
    if (CKSrvCamera* pService = GetService()) {
        const CKCameraApproachPreset& preset = pService->m_aApproachPresets[m_aui32PresetIndices[i]];
        glide.m_fDeceleration = preset.m_fDeceleration;
        glide.m_fAcceleration = glide.m_fMaxSpeed = preset.m_fAcceleration;
    }
    // A new target starts the glide from rest, even if it was still moving toward the old one.
    glide.m_fSpeed = 0.0f;
    glide.m_fTarget = *static_cast<const float*>(a_pParam);
    return 0;
}

float CKCameraPassivePathTrack::GetPathLength() const { return m_pCameraPath ? m_pCameraPath->GetLength() : 0.0f; }

float CKCameraPassivePathTrack::NearestDistance(const CKSpline4L* a_pPath, const CVector3& a_Point) {
    return a_pPath ? a_pPath->FindNearestParameter(&a_Point, true) : 0.0f;
}

// Returns the aim point and, with an aim path, stores its distance in m_fAimDistance.
// FinishPlacement adds the lead to that value, so this must run before it each time; otherwise the
// lead would pile up frame by frame.
CVector3 CKCameraPassivePathTrack::ComputeAim() {
    CKSrvCamera* pService = GetService();
    CVector3 aim = pService ? pService->m_FollowedPoint : CVector3::Zero;
    if (m_pAimPath) {
        m_fAimDistance = NearestDistance(m_pAimPath, aim);
        m_pAimPath->Evaluate(&aim, m_fAimDistance, nullptr);
    }
    aim.y += GetGlide(GLIDE_AIM_HEIGHT);
    return aim;
}

// Resets the glides and the spring, then chooses the starting place on the path by mode. Nothing
// happens without a camera path.
void CKCameraPassivePathTrack::Activate(const CVector3*) {
    if (!m_pCameraPath) return;
    CKSrvCamera* pService = GetService();
    // A glide moves only once a message gives it a target.
    for (uint32_t i = 0; i < kGlideCount; ++i)
        m_aGlides[i] = {0.0f, 0.0f, 0.0f, m_afInitialValues[i], 0.0f, m_afInitialValues[i], 0.0f};
    m_fLead = m_fGap = m_fRestGap = m_fSpringSpeed = 0.0f;
    m_i32LastDirection = 1;
    for (uint32_t& ui32Index : m_aui32PresetIndices) ui32Index = 0;
    m_Target = ComputeAim();

    const float L = GetPathLength();
    const bool bPrevious = pService && pService->m_pPreviousCamera;
    // Where the outgoing view stands; without a service the aim point takes its place.
    const CVector3 view = pService ? pService->m_Output.m_Position : m_Target;
    switch (GetMode()) {
        case MODE_CHASE_END: {
            CVector3 start, end;
            m_pCameraPath->Evaluate(&start, 0.0f, nullptr);
            m_pCameraPath->Evaluate(&end, L, nullptr);
            // Starts at the end of the path nearer to the aim, measured on the ground plane; on a
            // tie the start wins.
            m_fDistance =
                DistanceSquaredXZ(start, m_Target) <= DistanceSquaredXZ(end, m_Target) ? 0.0f : L;
            break;
        }
        case MODE_CHASE_NEAREST:
            m_fDistance = NearestDistance(m_pCameraPath, m_Target);
            break;
        case MODE_CHASE_VIEW:
            // Beginning nearest to the previous camera keeps the jump between the two views small.
            // A first camera has no such view and uses the aim.
            m_fDistance = NearestDistance(m_pCameraPath, bPrevious ? view : m_Target);
            if (IsLooping()) m_fDistance = PassiveWrap(m_fDistance, L);
            break;
        default: {
            const float d = NearestDistance(m_pCameraPath, m_Target);
            bool bForward;
            // A value of 1 forces forward and 2 forces backward; other values let the previous
            // view decide.
            switch ((m_ui16Flags & kStartDirectionMask) >> kStartDirectionShift) {
                case 1:
                    bForward = true;
                    break;
                case 2:
                    bForward = false;
                    break;
                default:
                    // Offset away from the view the camera takes over from, so it does not
                    // cross the heroes; a first camera goes back along the path.
                    bForward = false;
                    if (bPrevious) {
                        const float fView = NearestDistance(m_pCameraPath, view);
                        if (d != fView) {
                            // With the heroes at 30 and the old view at 50 this gives forward, and
                            // an offset of 5 puts the camera at 35, on the old view's side.
                            bForward = d < fView;
                        } else {
                            CVector3 point, tangent;
                            m_pCameraPath->Evaluate(&point, d, &tangent);
                            // Both lie at the same place on the path, so the view direction
                            // decides: looking along the tangent puts the camera behind, looking
                            // against it puts it ahead.
                            bForward = Vector3Dot(&tangent, &pService->m_Output.m_At) <= 0.0f;
                        }
                    }
                    break;
            }
            // The choice is stored in the flags because Update reads it there to keep the camera
            // on the same side.
            if (bForward)
                m_ui16Flags |= kFlagForward;
            else
                m_ui16Flags &= static_cast<uint16_t>(~kFlagForward);
            const float fOffset = m_afInitialValues[GLIDE_RADIUS];
            m_fDistance = bForward ? d + fOffset : d - fOffset;
            if (IsLooping()) m_fDistance = PassiveWrap(m_fDistance, L);
            break;
        }
    }
    CVector3 point;
    m_pCameraPath->Evaluate(&point, m_fDistance, nullptr);
    m_Position = point;
    // The large time step lets the sideways lead reach its goal at once instead of sliding in
    // after the cut.
    FinishPlacement(point, 1000.0f);
}

// Advances the gap between camera and wanted place by one spring step, moves the camera by the
// amount the gap shrank, and returns that amount. The direction, 1 or -1, says which way along the
// path closes the gap.
float CKCameraPassivePathTrack::StepSpring(float a_fDt, float a_fDirection) {
    const float e = m_fRestGap - m_fGap;
    if (e == 0.0f && m_fSpringSpeed == 0.0f) return 0.0f;
    // A gap wider than the rest gap gives a negative pull, and a negative speed closes it. With
    // gap 10, rest 0, stiffness 4, no damping and a step of 0.1 s, the speed becomes -4, the gap
    // 9.6 and the shrink 0.4, if the speed limit allows it.
    const float a = e != 0.0f ? m_fStiffness * e - m_fDamping * m_fSpringSpeed : -m_fDamping * m_fSpringSpeed;
    m_fSpringSpeed = std::fmin(std::fmax(m_fSpringSpeed + a * a_fDt, -m_fMaxSpringSpeed), m_fMaxSpringSpeed);
    // The gap stops at zero, so a fast spring cannot carry the camera past the wanted place.
    const float fNewGap = std::fmin(std::fmax(m_fGap + m_fSpringSpeed * a_fDt, 0.0f), 100000.0f);
    const float fShrink = m_fGap - fNewGap;
    m_fDistance += a_fDirection * fShrink;
    const float L = GetPathLength();
    if (IsLooping()) {
        m_fDistance = PassiveWrap(m_fDistance, L);
    } else if (m_fDistance < 0.0f || m_fDistance > L) {
        m_fDistance = std::fmin(std::fmax(m_fDistance, 0.0f), L);
        // At an end of an open path the spring is stopped, so no speed is stored up against the
        // end.
        m_fSpringSpeed = 0.0f;
    }
    m_fGap = fNewGap;
    return fShrink;
}

void CKCameraPassivePathTrack::Update(float a_fDt) {
    if (!m_pCameraPath) return;
    // The glides go first, because the aim height and the radius used below are read from them.
    for (CBrakingApproach& glide : m_aGlides) glide.Update(a_fDt);
    m_Target = ComputeAim();
    const float L = GetPathLength();
    const float fRadius = GetGlide(GLIDE_RADIUS);
    // A turn of the direction, or a step too small to count, leaves the spring at rest.
    const auto settle = [&](float a_fShrink, int32_t a_i32Direction) {
        // Dropping the speed on a change of direction matters because it was built up toward the
        // other side.
        if (a_i32Direction != m_i32LastDirection || a_fShrink <= kRestStep) m_fSpringSpeed = 0.0f;
        m_i32LastDirection = a_i32Direction;
    };

    if (GetMode() >= MODE_OFFSET) {
        float d = NearestDistance(m_pCameraPath, m_Target);
        // The wanted place lies one radius ahead of or behind the aim's nearest point, on the side
        // Activate chose.
        d += (m_ui16Flags & kFlagForward) ? fRadius : -fRadius;
        // Through the seam when that is the short way.
        if (IsLooping() && std::fabs(m_fDistance - d) > 0.5f * L) {
            if (m_fDistance > d)
                d += L;
            else
                m_fDistance += L;
        }
        if (GetMode() == MODE_OFFSET) {
            m_fDistance = CKCameraClassicTrack2::StepToward(m_fDistance, d, a_fDt * m_fPathOffsetSpeed);
            if (IsLooping()) m_fDistance = PassiveWrap(m_fDistance, L);
            m_fSpringSpeed = 0.0f;
        } else {
            // The gap is measured anew each frame, so movement of the heroes enters the spring
            // here.
            m_fGap = std::fabs(d - m_fDistance);
            const int32_t i32Direction = d < m_fDistance ? -1 : 1;
            settle(StepSpring(a_fDt, static_cast<float>(i32Direction)), i32Direction);
        }
    } else {
        CVector3 toAim;
        Vector3Subtract(&toAim, &m_Target, &m_Position);
        // Without the 3D flag, height differences do not count toward the chase radius.
        if (!(m_ui16Flags & kFlagChase3d)) toAim.y = 0.0f;
        const float r2 = Vector3LengthSquared(&toAim);
        CVector3 point, tangent;
        m_pCameraPath->Evaluate(&point, m_fDistance, &tangent);
        // The scale turns the vector to the aim into the travel still needed. At distance 20 with
        // radius 5 it is 0.75, leaving 15 inward. At distance 2 with a squared inner radius of 16
        // it is -1, which reverses the vector and moves the camera 2 outward.
        float fScale = 0.0f;
        bool bChase = true;
        if (r2 > fRadius * fRadius)
            fScale = 1.0f - fRadius / std::sqrt(r2);  // in to the chase radius
        else if (r2 < m_fInnerRadiusSquared && r2 > 0.0f)
            fScale = 1.0f - std::sqrt(m_fInnerRadiusSquared / r2);  // out to the inner radius
        else
            bChase = false;
        if (bChase) {
            Vector3ScaleInPlace(&toAim, fScale);
            // The camera can move only along the path, so just the part of the travel along the
            // tangent counts; its sign gives the direction.
            const float fAlong = Vector3Dot(&toAim, &tangent);
            m_fGap = std::fabs(fAlong);
            const int32_t i32Direction = fAlong < 0.0f ? -1 : 1;
            settle(StepSpring(a_fDt, static_cast<float>(i32Direction)), i32Direction);
        } else if (m_fSpringSpeed != 0.0f) {
            // Inside the ring the camera coasts to a stop.
            const float fShrink = StepSpring(a_fDt, Vector3Dot(&toAim, &tangent) >= 0.0f ? 1.0f : -1.0f);
            if (std::fabs(m_fSpringSpeed) < kCoastSpeed || fShrink <= kRestStep) m_fSpringSpeed = 0.0f;
        }
    }

    CVector3 point;
    m_pCameraPath->Evaluate(&point, m_fDistance, nullptr);
    m_Position = point;
    FinishPlacement(point, a_fDt);
}

// Completes a placement whose path point is known: first the height, then the aim lead, then the
// sideways lead, which needs the final aim and height. The time step affects only the sideways
// lead.
void CKCameraPassivePathTrack::FinishPlacement(const CVector3& a_PathPoint, float a_fDt) {
    CKSrvCamera* pService = GetService();
    const CVector3 followed = pService ? pService->m_FollowedPoint : CVector3::Zero;
    // Hold the camera's height above the heroes within the band over the path.
    const float fWanted = followed.y + GetGlide(GLIDE_CAMERA_HEIGHT);
    // The band may be negative and then lies below the path, so the two limits are sorted. With
    // the path at 10 and a band of -3 the camera stays between 7 and 10.
    const float fLow = std::fmin(a_PathPoint.y, a_PathPoint.y + m_fHeightBand);
    const float fHigh = std::fmax(a_PathPoint.y, a_PathPoint.y + m_fHeightBand);
    m_Position.y = std::fmin(std::fmax(fWanted, fLow), fHigh);

    const float fAimLead = GetGlide(GLIDE_AIM_LEAD);
    if (m_pAimPath) {
        m_fAimDistance += fAimLead;
        // The target is replaced by the point further along the aim path, so the aim height has to
        // be added again.
        m_pAimPath->Evaluate(&m_Target, m_fAimDistance, nullptr);
        m_Target.y += GetGlide(GLIDE_AIM_HEIGHT);
    } else if (pService && pService->m_pFollowed) {
        // Without an aim path the lead pushes the target along the followed object's own forward
        // axis.
        if (const CMatrix* pWorld = pService->m_pFollowed->GetWorldMatrix())
            Vector3AddScaledInPlace(&m_Target, &pWorld->m_At, fAimLead);
    }

    if (!(m_ui16Flags & kFlagLead)) return;
    CVector3 at;
    Vector3Subtract(&at, &m_Target, &m_Position);
    // The length is taken before the vector is normalised, as LeadShift needs the real distance.
    const float fAimDistance = Vector3Length(&at);
    Vector3Normalize(&at);
    // A horizontal vector at right angles to the view: looking along +z gives +x.
    CVector3 right{at.z, 0.0f, -at.x};
    Vector3Normalize(&right);
    // When the camera's target is not being followed the goal is zero, so an existing lead slides
    // back instead of snapping.
    const float fGoal = CKCameraClassicTrack2::FollowsCameraTarget(pService)
                            ? CKCameraClassicTrack2::LeaderAlong(right) * m_fLeadGain
                            : 0.0f;
    m_fLead = CKCameraClassicTrack2::StepToward(m_fLead, fGoal, m_fLeadRate * a_fDt);
    const CVector3 shift = CKCameraClassicTrack2::LeadShift(right, m_fFieldOfView, fAimDistance, m_fLead);
    // Target and position get the same shift, so the view slides sideways without turning; only
    // the return to the path below can change its angle.
    Vector3AddInPlace(&m_Target, &shift);
    Vector3AddInPlace(&m_Position, &shift);
    // Back onto the path, at the height it had.
    CVector3 onPath;
    // The shifted position is used to find a new point on the path, but m_fDistance stays as it
    // was, so the lead is not added to the stored place. The height is left out to keep the band's
    // result.
    m_pCameraPath->Evaluate(&onPath, NearestDistance(m_pCameraPath, m_Position), nullptr);
    m_Position.x = onPath.x;
    m_Position.z = onPath.z;
}
