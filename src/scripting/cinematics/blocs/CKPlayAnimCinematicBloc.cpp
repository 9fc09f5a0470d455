/*
 * Plays one animation on the bloc's actor and decides at each update whether it goes on. Load and
 * AfterLoad check the animation index, Start begins the animation, and Update advances or finishes
 * it by the mode bits, then places the actor and its shadow. kNotStarted in m_fStartTime ties the
 * steps together: Start, Finish and Reset put it back, so the next run stamps a fresh time.
 */
#include "scripting/cinematics/blocs/CKPlayAnimCinematicBloc.h"

#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CKTimer.h"
#include "scripting/cinematics/blocs/ActorBlocSupport.h"

K_REGISTER_CLASS(CKPlayAnimCinematicBloc);

namespace {
constexpr const char* kPlayAnimRecord = "play-animation cinematic bloc";
}  // namespace

CKPlayAnimCinematicBloc::CKPlayAnimCinematicBloc() {
    actorbloc::ResetGroundFilter(&m_GroundFilter);
    m_GroundContact.Reset();
}

int CKPlayAnimCinematicBloc::Notify(int a_iCode) {
    actorbloc::RegisterForSaving(this, a_iCode);
    return 1;
}

int CKPlayAnimCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteF32(m_fDuration);
    a_pStream->WriteI32(m_i32Animation);
    a_pStream->WriteF32(m_fStartTime);
    a_pStream->WriteU8(m_ui8Mode);
    a_pStream->WriteF32(m_fStartOffset);
    a_pStream->WriteF32(m_fEndTime);
    return 1;
}

int CKPlayAnimCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iHead = ReadHead(a_pStream, &head);
        if (iHead != 1) return iHead;
        // Everything is read into locals first, so a refused record leaves the bloc's own fields
        // as they were.
        const float fDuration = a_pStream->ReadF32();
        const int32_t i32Animation = a_pStream->ReadI32();
        const float fStartTime = a_pStream->ReadF32();
        const uint8_t ui8Mode = a_pStream->ReadU8();
        const float fStartOffset = a_pStream->ReadF32();
        const float fEndTime = a_pStream->ReadF32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kPlayAnimRecord, "the record ends early");
        for (float f : {fDuration, fStartTime, fStartOffset, fEndTime})
            if (!actorbloc::IsFinite(f)) return RefuseRecord(a_pStream, kPlayAnimRecord, "a time that is not a number");
        if (!actorbloc::AnimationFits(head.m_pActor, i32Animation))
            return RefuseRecord(a_pStream, kPlayAnimRecord, "animation %d is no entry of its actor's %d", i32Animation,
                                actorbloc::AnimationCountOf(head.m_pActor));
        TakeHead(head);
        m_fDuration = fDuration;
        m_i32Animation = i32Animation;
        m_fStartTime = fStartTime;
        m_ui8Mode = ui8Mode;
        m_fStartOffset = fStartOffset;
        m_fEndTime = fEndTime;
        actorbloc::ResetGroundFilter(&m_GroundFilter);
        m_GroundContact.Reset();
    }
    // Done for every kind, so a bloc just loaded is neither active nor finished.
    m_ui32Flags &= ~(kFlagFinished | kFlagActive);
    return 1;
}

int CKPlayAnimCinematicBloc::AfterLoad(int a_iKind) {
    if (a_iKind == 0 && !actorbloc::AnimationFits(m_pActor, m_i32Animation)) {
        ReportRecordFault(kPlayAnimRecord, "animation %d is no entry of its actor's %d; it plays nothing",
                          m_i32Animation, actorbloc::AnimationCountOf(m_pActor));
        // Start tests for -1 and finishes at once, so the bad index is never played.
        m_i32Animation = -1;
    }
    return 1;
}

void CKPlayAnimCinematicBloc::Start() {
    StartCommon();
    // Replaces the value Load read as well; the first Update past the wait sets the real one.
    m_fStartTime = kNotStarted;
    m_GroundContact.Reset();
    if (!m_pActor || !m_pActor->m_pActor || m_i32Animation == -1) {
        Finish();
        return;
    }
    PlayBlocAnimation(m_i32Animation, (m_ui8Mode & kModeSegment) ? m_fStartOffset : 0.0f);
    const float fLength = GetActorAnimationLength();
    // Keeps the end within the animation: a loaded 5.0 with a length of 3.2 becomes 3.2, and the
    // shortened value stays in the field.
    if (fLength < m_fEndTime) m_fEndTime = fLength;
}

void CKPlayAnimCinematicBloc::Finish() {
    CKCinematicBloc::Finish();
    m_fStartTime = kNotStarted;
}

void CKPlayAnimCinematicBloc::Reset() {
    CKCinematicBloc::Reset();
    m_fStartTime = kNotStarted;
}

void CKPlayAnimCinematicBloc::Update(CKTimer* a_pFrame) {
    if (!a_pFrame || !CheckSequenceWait()) return;
    const float fNow = a_pFrame->GetAccumulated(0);
    const float fDelta = a_pFrame->GetDelta(0);
    // Stamped here and not in Start, so time spent in the sequence wait does not count against the
    // duration.
    if (m_fStartTime == kNotStarted) m_fStartTime = fNow;
    // The segment bit wins over loop and to-end: mode 0x6 runs as a segment.
    if (m_ui8Mode & kModeSegment) {
        if (GetActorAnimationTime() >= m_fEndTime || IsActorAnimationEnding(fDelta))
            Finish();
        else
            AdvanceActorAnimation(fDelta);
    } else if (m_ui8Mode & (kModeLoop | kModeToEnd)) {
        // The loop bit alone never finishes the bloc here; with both bits, 0x3, to-end decides.
        if ((m_ui8Mode & kModeToEnd) && IsActorAnimationEnding(fDelta))
            Finish();
        else
            AdvanceActorAnimation(fDelta);
    } else if (m_fStartTime + m_fDuration <= fNow) {
        // First updated at 12.0 with a duration of 2.5, the bloc finishes at the first update at
        // or after 14.5.
        Finish();
    } else {
        AdvanceActorAnimation(fDelta);
    }
    PlaceActor();
}

void CKPlayAnimCinematicBloc::PlaceActor() {
    if (!GetActorPosition(&m_ActorPosition)) return;
    if (!(m_ui8Mode & kModeKeepOnGround)) {
        PlaceShadowAt(&m_ActorPosition);
        return;
    }
    const CVector3 position = m_ActorPosition;
    QueryGround(&m_GroundFilter, &m_GroundContact, &position);
    // Only fixed ground moves the actor. On other ground it keeps its position and just the shadow
    // uses the contact.
    if (actorbloc::IsFixedGround(m_GroundContact)) {
        m_GroundContact.GetWorldPoint(&m_ActorPosition);
        SetActorPosition(&m_ActorPosition);
    }
    if (m_GroundContact.HasGround()) PlaceShadowOnContact(&m_GroundContact);
}
