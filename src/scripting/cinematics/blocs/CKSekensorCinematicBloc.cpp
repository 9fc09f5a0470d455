/*
 * Plays one sequence through the sequence service and finishes when it falls idle. Start offers
 * the sequence, and kFlagTaken records whether the service took it; until then Update offers it
 * again. The flag tells a sequence that has not begun from one that has ended, as both are idle.
 */
#include "scripting/cinematics/blocs/CKSekensorCinematicBloc.h"

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSrvSekensor.h"

K_REGISTER_CLASS(CKSekensorCinematicBloc);

namespace {

constexpr const char* kSekensorBlocRecord = "sequence bloc";

}  // namespace

int CKSekensorCinematicBloc::Notify(int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CKSekensorCinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    StreamWriteObjectRef(a_pStream, m_pSekens);
    return 1;
}

int CKSekensorCinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        CKObject* pSekens = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSekensorBlocRecord, "the record ends early");
        if (pSekens && !pSekens->IsKindOf(CKSekens::kClassId))
            return RefuseRecord(a_pStream, kSekensorBlocRecord, "a sequence reference that names no sequence");
        TakeHead(head);
        m_pSekens = static_cast<CKSekens*>(pSekens);
    }
    // kFlagTaken goes too, so a loaded bloc doesn't mistake an idle sequence for one that has
    // ended.
    m_ui32Flags &= ~(kFlagFinished | kFlagActive | kFlagTaken);
    return 1;
}

// Needs a sequence; both callers check for null first. Acceptance is read from the sequence
// itself: still idle after Play means refused.
void CKSekensorCinematicBloc::AskToPlay() {
    if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) pService->Play(m_pSekens);
    if (m_pSekens->IsIdle())
        m_ui32Flags &= ~kFlagTaken;
    else
        m_ui32Flags |= kFlagTaken;
}

void CKSekensorCinematicBloc::Start() {
    StartCommon();
    if (!m_pSekens) {
        Finish();
        return;
    }
    AskToPlay();
}

void CKSekensorCinematicBloc::Update(CKTimer*) {
    if (!CheckSequenceWait() || !m_pSekens) return;
    // Refused, the sequence is offered again every frame until the service takes it.
    if (!(m_ui32Flags & kFlagTaken)) AskToPlay();
    // An offer refused just above leaves the flag clear, so the bloc waits instead of finishing.
    if ((m_ui32Flags & kFlagTaken) && m_pSekens->IsIdle()) Finish();
}

void CKSekensorCinematicBloc::Stop() {
    if (IsActive()) End();
    if (m_pSekens)
        if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) pService->RequestStop(m_pSekens);
    // Reached for an idle bloc too, after the service has been asked to stop the sequence.
    Finish();
}

// Uses the service's Stop where the bloc's own Stop uses RequestStop, and does not finish the
// bloc. A leftover kFlagTaken does no harm, as AskToPlay sets or clears it at the next Start.
void CKSekensorCinematicBloc::Reset() {
    m_ui32Flags &= ~kFlagActive;
    if (m_pSekens)
        if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) pService->Stop(m_pSekens);
}
