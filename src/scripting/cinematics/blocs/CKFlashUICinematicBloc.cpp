/*
 * Opens an interface movie for a cut-scene and carries it through three phases kept in m_ui8Phase.
 * Start opens the movie, then two paths advance the phase: messages from the movie through
 * HandleMessage, and the per-frame checks in Update. They share kFlagStartSekens, which either
 * path raises and Update alone consumes, so the sequence is played from one place. A missing end
 * message, sequence or close message lets Update go straight through the phase that would wait for
 * it. Close undoes Start by closing the movie and restoring the input group, so it relies on the
 * state that Start recorded.
 */
#include "scripting/cinematics/blocs/CKFlashUICinematicBloc.h"

#include <initializer_list>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/CKInput.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/interfaces/CKFlashUIInterface.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSrvSekensor.h"

K_REGISTER_CLASS(CKFlashUICinematicBloc);

namespace {

constexpr const char* kFlashBlocRecord = "interface bloc";
constexpr uint32_t kFlashBlocRunTimeFlags =
    CKFlashUICinematicBloc::kFlagInputWasEnabled | CKFlashUICinematicBloc::kFlagStartSekens;

bool FlashBlocIsElement(CKObject* a_pObject) { return dynamic_cast<CKFlashElementInterface*>(a_pObject) != nullptr; }

bool FlashBlocIsMessage(CKObject* a_pObject) {
    const auto* pElement = dynamic_cast<CKFlashElementInterface*>(a_pObject);
    return pElement && pElement->IsMessageElement();
}

}  // namespace

// The movie is stored as a plain CKObject, so each use goes through this cast. It gives null for
// no movie, and callers test for that.
CKFlashUIInterface* CKFlashUICinematicBloc::GetMovie() const { return dynamic_cast<CKFlashUIInterface*>(m_pFlashUI); }

int CKFlashUICinematicBloc::Notify(int a_iCode) {
    if (a_iCode >= 4 && a_iCode <= 6) return 1;
    if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    // The sequence is not in this list, so it gets no notification from here.
    if (a_iCode == 0)
        for (CKObject* pObject : {m_pFlashUI, m_pEntryElement, m_pEndMessage, m_pClosingElement, m_pCloseMessage})
            if (pObject) pObject->Notify(0);
    return 1;
}

// Load reads the fields in this same order, so a change on one side needs the same change on the
// other.
int CKFlashUICinematicBloc::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    WriteHead(a_pStream);
    a_pStream->WriteU8(m_ui8Phase);
    StreamWriteObjectRef(a_pStream, m_pSekens);
    for (CKObject* pObject : {m_pFlashUI, m_pEntryElement, m_pEndMessage, m_pClosingElement, m_pCloseMessage})
        StreamWriteObjectRef(a_pStream, pObject);
    return 1;
}

// Everything is read into locals and checked before a member is set, so a refused record leaves
// the bloc as it was. Other kinds only clear the run-time flags at the end.
int CKFlashUICinematicBloc::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SHead head;
        const int iResult = ReadHead(a_pStream, &head);
        if (iResult != 1) return iResult;
        const uint8_t ui8Phase = a_pStream->ReadU8();
        CKObject* pSekens = StreamReadResolvedRef(a_pStream);
        CKObject* pMovie = StreamReadResolvedRef(a_pStream);
        CKObject* pEntry = StreamReadResolvedRef(a_pStream);
        CKObject* pEnd = StreamReadResolvedRef(a_pStream);
        CKObject* pClosing = StreamReadResolvedRef(a_pStream);
        CKObject* pClose = StreamReadResolvedRef(a_pStream);
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kFlashBlocRecord, "the record ends early");
        // PHASE_CLOSING, 2, is the last phase, so a byte of 3 or more is refused.
        if (ui8Phase > PHASE_CLOSING) return RefuseRecord(a_pStream, kFlashBlocRecord, "phase %u", ui8Phase);
        // Each reference may be null; only one that names an object of the wrong type is refused.
        // The static_cast to CKSekens further down depends on this test.
        if (pSekens && !pSekens->IsKindOf(CKSekens::kClassId))
            return RefuseRecord(a_pStream, kFlashBlocRecord, "a sequence reference that names no sequence");
        if (pMovie && !dynamic_cast<CKFlashUIInterface*>(pMovie))
            return RefuseRecord(a_pStream, kFlashBlocRecord, "an interface reference that names no interface movie");
        if ((pEntry && !FlashBlocIsElement(pEntry)) || (pClosing && !FlashBlocIsElement(pClosing)))
            return RefuseRecord(a_pStream, kFlashBlocRecord, "an element reference that names no element of a movie");
        if ((pEnd && !FlashBlocIsMessage(pEnd)) || (pClose && !FlashBlocIsMessage(pClose)))
            return RefuseRecord(a_pStream, kFlashBlocRecord, "a message reference that names no message of a movie");
        TakeHead(head);
        m_ui8Phase = ui8Phase;
        m_pSekens = static_cast<CKSekens*>(pSekens);
        m_pFlashUI = pMovie;
        m_pEntryElement = pEntry;
        m_pEndMessage = pEnd;
        m_pClosingElement = pClosing;
        m_pCloseMessage = pClose;
    }
    // A loaded bloc is idle with no sequence start pending, whatever the record's flags held. The
    // loaded phase stays until Start sets it back to PHASE_SHOWN.
    m_ui32Flags &= ~(kFlagFinished | kFlagActive | kFlashBlocRunTimeFlags);
    return 1;
}

int CKFlashUICinematicBloc::AfterLoad(int a_iKind) {
    if (a_iKind == 0)
        if (CKFlashUIInterface* pMovie = GetMovie()) pMovie->Rewind(true);
    return 1;
}

// The base class sees every message first, but its answer counts only for messages other than
// kMsgMovieMessage, which answers 0 in every case.
int CKFlashUICinematicBloc::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iResult = CKCinematicBloc::HandleMessage(a_ui16Message, a_pParam);
    if (a_ui16Message != kMsgMovieMessage) return iResult;
    if (!IsActive() || !a_pParam) return 0;
    // The parameter is compared by address only, so the sender has to pass the same CKObject
    // pointer that the reference resolved to.
    const bool bEnd = m_pEndMessage && a_pParam == static_cast<void*>(m_pEndMessage);
    const bool bClose = m_pCloseMessage && a_pParam == static_cast<void*>(m_pCloseMessage);
    switch (m_ui8Phase) {
        // Only the end message counts here; a close message that comes early is dropped. If the
        // end message comes twice, the first moves phase 0 to 1 and the second finishes the bloc
        // in phase 1 without calling Close, which leaves the movie open.
        case PHASE_SHOWN:
            if (bEnd) {
                m_ui8Phase = PHASE_SEQUENCE;
                m_ui32Flags |= kFlagStartSekens;
            }
            break;
        case PHASE_SEQUENCE:
            if (bEnd) Finish();
            break;
        case PHASE_CLOSING:
            // The close message is tested first, so if both references name the same element the
            // movie is closed as well as the bloc finished.
            if (bClose) {
                Close(false);
                Finish();
            } else if (bEnd) {
                Finish();
            }
            break;
        default: break;
    }
    return 0;
}

// The hold is set in both directions on each call. Because Update calls this every frame, a change
// of the subtitle option during the scene takes effect on the next frame. Without a sequence
// service the movie is not held.
void CKFlashUICinematicBloc::RefreshAnimationRule(CKFlashUIInterface* a_pMovie) {
    const CKSrvSekensor* pService = CKSrvSekensor::GetService();
    const bool bRun = (m_ui32Flags & kFlagAnimateWithoutSubtitles) && pService && !pService->AreSubtitlesEnabled();
    a_pMovie->SetHeld(bRun);
    if (bRun) a_pMovie->PlayAllAnimations();
}

void CKFlashUICinematicBloc::Start() {
    StartCommon();
    // Without a movie the bloc only runs its phases.
    m_ui8Phase = PHASE_SHOWN;
    // Drops a start request left over from an earlier run that ended before Update consumed it.
    m_ui32Flags &= ~kFlagStartSekens;
    CKFlashUIInterface* pMovie = GetMovie();
    if (!pMovie) return;
    pMovie->Open(true);
    RefreshAnimationRule(pMovie);
    // The group's state is kept only with a movie: the movie's close gives it back.
    if (CKInput* pInput = CKInput::Get()) {
        // The old state has to be read before the group is switched below, since Close restores
        // the group from this bit.
        if (pInput->IsActionGroupEnabled(kInputGroup))
            m_ui32Flags |= kFlagInputWasEnabled;
        else
            m_ui32Flags &= ~kFlagInputWasEnabled;
        pInput->SetActionGroupEnabled(kInputGroup, (m_ui32Flags & kFlagEnableInput) != 0);
    }
}

void CKFlashUICinematicBloc::Update(CKTimer*) {
    if (!CheckSequenceWait()) return;
    if (CKFlashUIInterface* pMovie = GetMovie()) RefreshAnimationRule(pMovie);
    // Without an end message phase 0 lasts until the first update. The tests below follow in the
    // same call, so a bloc with no end message, sequence or close message can go from 0 to 2 and
    // finish in one update.
    if (m_ui8Phase == PHASE_SHOWN && !m_pEndMessage) {
        m_ui8Phase = PHASE_SEQUENCE;
        m_ui32Flags |= kFlagStartSekens;
    }
    CKSrvSekensor* pService = CKSrvSekensor::GetService();
    if (m_ui8Phase == PHASE_SEQUENCE) {
        if (m_ui32Flags & kFlagStartSekens) {
            m_ui32Flags &= ~kFlagStartSekens;
            if (m_pSekens) {
                // These bits live on the sequence and keep their last value, so the subtitle bit
                // is cleared as well as set before Play.
                m_pSekens->m_ui32Flags |= CKSekens::kFlagByCinematic;
                if (m_ui32Flags & kFlagAnimateWithoutSubtitles)
                    m_pSekens->m_ui32Flags |= CKSekens::kFlagSubtitlesFollowSpeech;
                else
                    m_pSekens->m_ui32Flags &= ~CKSekens::kFlagSubtitlesFollowSpeech;
                if (pService) pService->Play(m_pSekens);
            }
        }
        if (!m_pSekens || m_pSekens->IsIdle()) {
            // Another cut-scene's speech goes on: the movie stays open for it.
            if (pService && pService->IsCinematicSpeaking()) {
                // Finish without Close leaves the input group as Start set it, along with the open
                // movie.
                Finish();
                return;
            }
            m_ui8Phase = PHASE_CLOSING;
        }
    }
    // With a close message the bloc stays in this phase until HandleMessage receives it or the end
    // message.
    if (m_ui8Phase == PHASE_CLOSING && !m_pCloseMessage) {
        Close(false);
        Finish();
    }
}

// Looks through the active nodes of every playing scene for another active bloc of this class with
// the same movie. Without a service the count stays 0 and the null array is not read.
bool CKFlashUICinematicBloc::IsShownByAnother(const CKFlashUIInterface* a_pMovie) const {
    const CKSrvCinematic* pService = CKSrvCinematic::GetService();
    uint32_t ui32Count = 0;
    CKCinematicScene** ppScenes = pService ? pService->GetScenes(&ui32Count) : nullptr;
    for (uint32_t i = 0; i < ui32Count; ++i) {
        const CKCinematicScene* pScene = ppScenes[i];
        if (!pScene || !pScene->IsPlaying()) continue;
        for (CKCinematicNode* p = pScene->m_pActiveList; p; p = p->m_pNextActive) {
            if (p == this || !p->IsActive() || !p->IsKindOf(kClassId)) continue;
            if (static_cast<const CKFlashUICinematicBloc*>(p)->GetMovie() == a_pMovie) return true;
        }
    }
    return false;
}

// The input group is restored only when the movie is really closed; if another bloc still shows
// it, both are left alone. Reset forces the close and skips that check.
void CKFlashUICinematicBloc::Close(bool a_bForce) {
    CKFlashUIInterface* pMovie = GetMovie();
    if (!pMovie) return;
    if (!a_bForce && IsShownByAnother(pMovie)) return;
    pMovie->Close(true);
    if (CKInput* pInput = CKInput::Get())
        pInput->SetActionGroupEnabled(kInputGroup, (m_ui32Flags & kFlagInputWasEnabled) != 0);
}

// Does not finish the bloc itself. Without a close message the next update that passes the
// sequence wait closes and finishes it; with one, it waits for the movie's message.
void CKFlashUICinematicBloc::Stop() {
    m_ui8Phase = PHASE_CLOSING;
    if (m_pSekens)
        if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) pService->Stop(m_pSekens);
}

void CKFlashUICinematicBloc::Reset() {
    // Cleared first, so HandleMessage ignores movie messages that arrive while the movie closes.
    m_ui32Flags &= ~kFlagActive;
    Close(true);
    if (m_pSekens)
        if (CKSrvSekensor* pService = CKSrvSekensor::GetService()) pService->Stop(m_pSekens);
}

// Holds the movie whatever the subtitle option says.
void CKFlashUICinematicBloc::Suspend() {
    CKFlashUIInterface* pMovie = GetMovie();
    if (!pMovie) return;
    pMovie->SetHeld(true);
    pMovie->PlayAllAnimations();
    pMovie->SetInTransition();
}

void CKFlashUICinematicBloc::Unsuspend() {
    CKFlashUIInterface* pMovie = GetMovie();
    if (!pMovie) return;
    pMovie->SetOpen();
    // Works the hold out afresh, since Suspend set it unconditionally; with subtitles on it is
    // released here.
    RefreshAnimationRule(pMovie);
}
