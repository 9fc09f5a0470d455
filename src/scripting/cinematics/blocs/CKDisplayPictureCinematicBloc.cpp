/*
 * Runs a screen picture through a fade in, a hold and a fade out, with an optional straight glide
 * alongside. Start computes the fade speed and glide velocity, sets the picture up and appends it
 * to the 2D overlay scene; each Update then steps the fade and the glide, and finishes the bloc
 * once neither has work left. The fade's stage is held in the holding and fading-out flags and its
 * alpha in m_Colour, from which ApplyColour and HideForVideo repaint the picture.
 */
#include "scripting/cinematics/blocs/CKDisplayPictureCinematicBloc.h"

#include <cmath>
#include <limits>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "scripting/cinematics/blocs/CinematicBlocStreams.h"

K_REGISTER_CLASS(CKDisplayPictureCinematicBloc);

namespace {

constexpr const char* kPictureBlocRecord = "cinematic picture bloc";

CKScene2dInterface* PictureOverlayScene() {
    CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
    return p2d ? p2d->GetOverlayScene() : nullptr;
}

bool SamePictureColour(const CColor& a_A, const CColor& a_B) {
    return a_A.r == a_B.r && a_A.g == a_B.g && a_A.b == a_B.b && a_A.a == a_B.a;
}

}  // namespace

CKObject2dInterface* CKDisplayPictureCinematicBloc::GetPicture() const {
    // The cast gives null for a null picture too, so callers test a single pointer.
    return dynamic_cast<CKObject2dInterface*>(m_pPicture);
}

int CKDisplayPictureCinematicBloc::Notify(int a_iCode) {
    cinematic_blocs::RegisterForSaving(this, a_iCode);
    if (m_pPicture) m_pPicture->Notify(a_iCode);
    return 1;
}

int CKDisplayPictureCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    StreamWriteObjectRef(a_pStream, m_pPicture);
    a_pStream->WriteU32(cinematic_blocs::PackColour(m_Colour));
    // Nine floats in the order Load takes them back: two sizes, three times, four position values.
    // A change here needs the same change in Load.
    for (float f : {m_fWidth, m_fHeight, m_fFadeTime, m_fHoldTime, m_fMoveTime, m_afStart[0], m_afStart[1],
                    m_afEnd[0], m_afEnd[1]})
        a_pStream->WriteF32(f);
    for (uint8_t ui8Alpha : m_aui8Alphas) a_pStream->WriteU8(ui8Alpha);
    return 1;
}

int CKDisplayPictureCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        CKObject* pPicture = StreamReadResolvedRef(a_pStream);
        const uint32_t ui32Colour = a_pStream->ReadU32();
        // Values go to locals first and the fields are written only after the last check, so a
        // refused record leaves the picture and its settings as they were.
        float afSizes[2], afTimes[3], afPositions[4];
        for (float& f : afSizes) f = a_pStream->ReadF32();
        for (float& f : afTimes) f = a_pStream->ReadF32();
        for (float& f : afPositions) f = a_pStream->ReadF32();
        uint8_t aui8Alphas[3];
        for (uint8_t& ui8 : aui8Alphas) ui8 = a_pStream->ReadU8();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPictureBlocRecord, "the record ends early");
        if (!cinematic_blocs::IsNoneOr<CKObject2dInterface>(pPicture))
            return RefuseRecord(a_pStream, kPictureBlocRecord, "a picture reference that names no 2D object");
        for (float f : afSizes)
            if (!std::isfinite(f)) return RefuseRecord(a_pStream, kPictureBlocRecord, "a picture size of %g", double(f));
        for (float f : afTimes)
            if (!cinematic_blocs::IsFiniteNonNegative(f))
                return RefuseRecord(a_pStream, kPictureBlocRecord, "a fade, hold or move time of %g s", double(f));
        for (float f : afPositions)
            if (!std::isfinite(f)) return RefuseRecord(a_pStream, kPictureBlocRecord, "a screen position of %g", double(f));
        TakeHead(head);
        m_pPicture = pPicture;
        m_Colour = cinematic_blocs::UnpackColour(ui32Colour);
        m_fWidth = afSizes[0];
        m_fHeight = afSizes[1];
        m_fFadeTime = afTimes[0];
        m_fHoldTime = afTimes[1];
        m_fMoveTime = afTimes[2];
        m_afStart[0] = afPositions[0];
        m_afStart[1] = afPositions[1];
        m_afEnd[0] = afPositions[2];
        m_afEnd[1] = afPositions[3];
        for (int i = 0; i < 3; ++i) m_aui8Alphas[i] = aui8Alphas[i];
    }
    // Done for every kind, so a load leaves the bloc neither active nor finished.
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

void CKDisplayPictureCinematicBloc::Start() {
    StartCommon();
    m_ui32Flags &= ~kFlagFadingOut;
    CKObject2dInterface* pPicture = GetPicture();
    if (pPicture) pPicture->SetElementSize(m_fWidth, m_fHeight);
    // The fade time covers both ramps together. With alphas 0, 255, 0 and a fade time of 2 s the
    // speed is 510 / 2 / 255 = 1, which StepFade turns into 255 alpha steps a second, or one
    // second for each ramp.
    const float fStart = m_aui8Alphas[0], fMiddle = m_aui8Alphas[1], fEnd = m_aui8Alphas[2];
    // Must come before the copies below: the current colour, the target and the float channels are
    // all taken from m_Colour.
    m_Colour.a = m_aui8Alphas[0];
    // Without a fade time each ramp completes in one update.
    m_fFadeSpeed = m_fFadeTime > 0.0f ? std::fabs(2.0f * fMiddle - fEnd - fStart) / m_fFadeTime / 255.0f
                                      : std::numeric_limits<float>::infinity();
    m_fElapsedHold = 0.0f;
    m_CurrentColour = m_Colour;
    m_afCurrentChannels[0] = m_Colour.r;
    m_afCurrentChannels[1] = m_Colour.g;
    m_afCurrentChannels[2] = m_Colour.b;
    m_afCurrentChannels[3] = m_Colour.a;
    m_TargetColour = m_Colour;
    // Only alpha differs from the current colour, so the four-channel fade moves alpha alone.
    m_TargetColour.a = m_aui8Alphas[1];
    if (pPicture) pPicture->SetElementColour(m_CurrentColour);
    for (int i = 0; i < 2; ++i) {
        m_afVelocity[i] = m_fMoveTime > 0.0f ? (m_afEnd[i] - m_afStart[i]) / m_fMoveTime : 0.0f;
        m_afPosition[i] = m_afStart[i];
    }
    if (pPicture) pPicture->SetPosition(m_afPosition[0], m_afPosition[1]);
    // Appended after size, colour and position are set, so the picture does not enter the scene
    // with values from earlier use.
    if (CKScene2dInterface* pScene = PictureOverlayScene(); pScene && m_pPicture) pScene->Append(m_pPicture);
    m_ui32Flags &= ~kFlagHolding;
    m_ui8HiddenByVideo = 0;
}

void CKDisplayPictureCinematicBloc::ApplyColour() {
    // Stored even while a video hides the picture, so the fade runs on unseen.
    m_Colour.a = m_CurrentColour.a;
    if (m_ui8HiddenByVideo) return;
    if (CKObject2dInterface* pPicture = GetPicture()) pPicture->SetElementColour(m_Colour);
}

// Ramps to the middle alpha, holds, then ramps to the end alpha. Once the last ramp has arrived it
// returns false on every later update too, which lets a longer glide finish.
bool CKDisplayPictureCinematicBloc::StepFade(float a_fDt) {
    if (m_ui32Flags & kFlagHolding) {
        m_fElapsedHold += a_fDt;
        // A hold time of 0 still spends one update here. The comparison is strict: with a hold of
        // 1 s and updates of 0.5 s, the third update ends it.
        if (m_fHoldTime == 0.0f || m_fElapsedHold > m_fHoldTime)
            m_ui32Flags = (m_ui32Flags & ~kFlagHolding) | kFlagFadingOut;
        ApplyColour();
        return true;
    }
    // The colour moves toward the target at the fade speed over its four channels, as the
    // scenes' band colour does.
    if (!SamePictureColour(m_CurrentColour, m_TargetColour)) {
        const float afTarget[4] = {float(m_TargetColour.r), float(m_TargetColour.g), float(m_TargetColour.b),
                                   float(m_TargetColour.a)};
        const float fStep = a_fDt * m_fFadeSpeed * 255.0f;
        float afDelta[4];
        float fLengthSq = 0.0f;
        for (int i = 0; i < 4; ++i) {
            // Measured from the float channels, which keep fractions: a step of 0.5 added to a
            // rising byte would be cut off each update and never advance.
            afDelta[i] = afTarget[i] - m_afCurrentChannels[i];
            fLengthSq += afDelta[i] * afDelta[i];
        }
        // An infinite speed is tested by itself because infinity times a zero delta is not a
        // number, and the length comparison would then fail.
        if (!std::isfinite(m_fFadeSpeed) || fLengthSq < fStep * fStep) {
            m_CurrentColour = m_TargetColour;
            for (int i = 0; i < 4; ++i) m_afCurrentChannels[i] = afTarget[i];
        } else {
            const float fScale = fStep / std::sqrt(fLengthSq);
            for (int i = 0; i < 4; ++i) m_afCurrentChannels[i] += afDelta[i] * fScale;
            auto Byte = [](float f) { return uint8_t(f <= 0.0f ? 0.0f : (f >= 255.0f ? 255.0f : f)); };
            m_CurrentColour = CColor{Byte(m_afCurrentChannels[0]), Byte(m_afCurrentChannels[1]),
                                     Byte(m_afCurrentChannels[2]), Byte(m_afCurrentChannels[3])};
        }
    }
    // Bytes are compared, so a falling ramp has arrived once its fraction is cut to the target:
    // 0.6 counts as 0.
    if (m_CurrentColour.a == m_TargetColour.a) {
        if (m_ui32Flags & kFlagFadingOut) {
            ApplyColour();
            return false;
        }
        // First arrival: the hold begins at the next update, and the end alpha is already set as
        // the target for the ramp after it.
        m_ui32Flags |= kFlagHolding;
        m_TargetColour.a = m_aui8Alphas[2];
    }
    ApplyColour();
    return true;
}

// The update that lands on the end still returns true; the next one finds the distance within
// tolerance and returns false.
bool CKDisplayPictureCinematicBloc::StepGlide(float a_fDt) {
    const float dx = m_afEnd[0] - m_afPosition[0], dy = m_afEnd[1] - m_afPosition[1];
    const float fDistance = std::sqrt(dx * dx + dy * dy);
    if (fDistance <= kGlideTolerance) return false;
    const float sx = m_afVelocity[0] * a_fDt, sy = m_afVelocity[1] * a_fDt;
    // A long frame lands on the end rather than past it, where the glide would never end.
    if (m_fMoveTime <= 0.0f || sx * sx + sy * sy >= fDistance * fDistance) {
        m_afPosition[0] = m_afEnd[0];
        m_afPosition[1] = m_afEnd[1];
    } else {
        m_afPosition[0] += sx;
        m_afPosition[1] += sy;
    }
    if (CKObject2dInterface* pPicture = GetPicture()) pPicture->SetPosition(m_afPosition[0], m_afPosition[1]);
    return true;
}

void CKDisplayPictureCinematicBloc::TakeAway() {
    if (CKScene2dInterface* pScene = PictureOverlayScene(); pScene && m_pPicture) pScene->Remove(m_pPicture);
}

void CKDisplayPictureCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!CheckSequenceWait()) return;
    const float fDt = a_pFrame ? a_pFrame->GetDelta(0) : 0.0f;
    // The fade is stepped before the glide can return, so both advance in the same update.
    const bool bFading = StepFade(fDt);
    if ((m_ui32Flags & kFlagGlide) && StepGlide(fDt)) return;
    if (bFading) return;
    // Without this flag the picture stays in the overlay scene at its end alpha.
    if (m_ui32Flags & kFlagTakeAway) TakeAway();
    Finish();
}

void CKDisplayPictureCinematicBloc::Stop() {
    if (IsActive()) End();
    if (m_ui32Flags & kFlagTakeAway) TakeAway();
    Finish();
}

void CKDisplayPictureCinematicBloc::Reset() {
    // Unlike Stop, this calls neither End nor Finish.
    m_ui32Flags &= ~kFlagActive;
    if (m_ui32Flags & kFlagTakeAway) TakeAway();
}

void CKDisplayPictureCinematicBloc::HideForVideo(bool a_bHide) {
    CKObject2dInterface* pPicture = GetPicture();
    if (!pPicture) return;
    if (a_bHide) {
        // A copy, so m_Colour keeps the alpha to return to: hidden at 100 while the fade climbs to
        // 255, the picture comes back at 255.
        CColor hidden = m_Colour;
        hidden.a = 0;
        pPicture->SetElementColour(hidden);
        m_ui8HiddenByVideo = 1;
    } else {
        pPicture->SetElementColour(m_Colour);
        m_ui8HiddenByVideo = 0;
    }
}
