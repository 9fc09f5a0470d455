/*
 * Connects a particle sequencer to the hook system: messages, commands and activation choose a
 * sequence, and Update advances it and signals the end events. The choice is held in
 * m_i32PendingSequence, which PlayPending turns into a play or a stop when the hook is activated
 * or placed from its state. Numbers from messages, commands and queries count from 1 with 0 for
 * none, while the members count from 0 with -1 for none. The kSignalEnd flag links a play message
 * to the end events that Update sends.
 */
#include "effects/particles/CKHkParticlesSequencer.h"

#include <cstring>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/math/CQuaternion.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "effects/particles/CKParticlesSequencerCpnt.h"
#include "gameplay/CKHook.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGBranch.h"

K_REGISTER_CLASS(CKHkParticlesSequencer);

namespace {

constexpr const char* kSequencerHookRecord = "particle sequencer hook";

// The cast relies on BindQuery, which stores this hook as the binding's object.
const CKParticlesSequencerCpnt* SequencerOf(CKObject* a_pHook) {
    return static_cast<CKHkParticlesSequencer*>(a_pHook)->m_pSequencer;
}

bool SequencerIdleQuery(CKObject* a_pHook, uint32_t) {
    const CKParticlesSequencerCpnt* pCpnt = SequencerOf(a_pHook);
    return !pCpnt || !pCpnt->IsPlaying();
}

// Shifts the current sequence by one before comparing: sequence 2 answers to number 3, and -1,
// also used when there is no sequencer, answers to 0. Comparing in 64 bits keeps the addition from
// overflowing and a large unsigned number from turning negative.
bool SequencerPlayingQuery(CKObject* a_pHook, uint32_t a_ui32Number) {
    const CKParticlesSequencerCpnt* pCpnt = SequencerOf(a_pHook);
    return int64_t(a_ui32Number) == int64_t(pCpnt ? pCpnt->m_i32Current : -1) + 1;
}

bool SequencerLastPlayedQuery(CKObject* a_pHook, uint32_t a_ui32Number) {
    const CKParticlesSequencerCpnt* pCpnt = SequencerOf(a_pHook);
    // While something plays, no number matches, not even that of the previous sequence.
    if (pCpnt && pCpnt->IsPlaying()) return false;
    return int64_t(a_ui32Number) == int64_t(pCpnt ? pCpnt->m_i32Last : -1) + 1;
}

}  // namespace

int CKHkParticlesSequencer::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // LoadHookRecord writes straight into this hook, so its fields are saved first and put back if
    // a later part of the record is refused.
    const CKHook::SHookFields kept(this);
    const int iHook = CKHook::LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    auto refuse = [&](const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, kSequencerHookRecord, "%s", a_szWhat);
    };
    // Tells a reference its reader refused (and reported) from one it cut short.
    ClearLastRecordError();
    CKParticlesSequencerCpnt* pSequencer =
        StreamReadRecordRef<CKParticlesSequencerCpnt>(a_pStream, kSequencerHookRecord, "particle sequencer");
    if (a_pStream->HasReadError()) {
        // An empty last error means the reader reported nothing itself, so the fault is reported
        // here; otherwise a second report would follow the first.
        if (!*LastRecordError()) return refuse("the sequencer reference is cut short or names nothing");
        kept.Restore(this);
        return kSceneLoadFailed;
    }
    // Without a resolver a reference cannot be told apart from none.
    if (!pSequencer && a_pStream->GetReferenceResolver()) return refuse("no particle sequencer: the hook has nothing to play");
    // Events and default sequence are read into locals, and the members change after the last
    // check.
    CKEventList events;
    events.Load(a_pStream, a_iKind);
    const int32_t i32Default = a_pStream->ReadI32();
    if (a_pStream->HasReadError()) return refuse("its end events or its default sequence are cut short");
    // -1 stands for no default and 0 is the first sequence. The upper limit is checked in
    // AfterLoad.
    if (i32Default < -1) return refuse("a default sequence below -1");
    m_pSequencer = pSequencer;
    m_EndEvents = events;
    // The default also becomes pending, so the first activation plays it if nothing changes the
    // choice before then.
    m_i32DefaultSequence = m_i32PendingSequence = i32Default;
    m_ui8Flags = 0;
    return 1;
}

int CKHkParticlesSequencer::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The hook's common fields come first, then the sequencer, end events and default in the order
    // Load reads them. The pending sequence and the flags are not saved; Load sets them anew.
    a_pStream->WriteU32(m_ui32Flags);
    a_pStream->WriteI32(m_i32ActivationId);
    StreamWriteObjectRef(a_pStream, m_pNextMember);
    StreamWriteObjectRef(a_pStream, m_pNextInGroup);
    StreamWriteObjectRef(a_pStream, m_pOwner);
    StreamWriteObjectRef(a_pStream, m_pNode);
    StreamWriteObjectRef(a_pStream, m_pSequencer);
    m_EndEvents.Save(a_pStream, a_iKind);
    a_pStream->WriteI32(m_i32DefaultSequence);
    return 1;
}

int CKHkParticlesSequencer::AfterLoad(int a_iKind) {
    CKHookRoot::AfterLoad(a_iKind);
    if (!m_pSequencer) return 1;
    m_pSequencer->m_pOwner = this;
    // The limit is the sequencer's own count: with 3 sequences a default of 2 stays, while 3 is
    // reported and becomes -1. The hook itself stays usable.
    if (m_i32DefaultSequence >= int32_t(m_pSequencer->m_ui16SequenceCount)) {
        ReportRecordFault(kSequencerHookRecord, "default sequence %d of %u: none is played", m_i32DefaultSequence,
                          unsigned(m_pSequencer->m_ui16SequenceCount));
        m_i32DefaultSequence = m_i32PendingSequence = -1;
    }
    return 1;
}

void CKHkParticlesSequencer::PlayPending() {
    if (!m_pSequencer) return;
    // Anything outside the range, -1 included, stops what is playing. This path does not raise
    // kSignalEnd, so a default sequence started here does not by itself lead to end events.
    if (m_i32PendingSequence >= 0 && m_i32PendingSequence < int32_t(m_pSequencer->m_ui16SequenceCount))
        m_pSequencer->Play(m_i32PendingSequence);
    else
        m_pSequencer->StopAll();
}

int CKHkParticlesSequencer::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    const int iBase = CKHookRoot::HandleMessage(a_ui16Message, a_pParam);
    switch (a_ui16Message) {
        case kMsgPlay: {
            if (!a_pParam) return iBase;
            uint16_t ui16Number = 0;
            std::memcpy(&ui16Number, a_pParam, sizeof(ui16Number));
            // Number 3 becomes sequence 2. Number 0 becomes -1 and leaves a running sequence
            // alone; kMsgStopAll is what stops it.
            m_i32PendingSequence = int32_t(ui16Number) - 1;
            if (ui16Number != 0 && m_pSequencer) {
                m_pSequencer->Play(m_i32PendingSequence);
                // Asks Update to signal the end events once this play is over.
                m_ui8Flags |= kSignalEnd;
            }
            break;
        }
        case kMsgPlace: {
            if (!a_pParam) return iBase;
            // The position takes 12 bytes from offset 4 and the rotation 16 bytes from offset 16;
            // the first 4 bytes are not read. Copying avoids any demand on the parameter's
            // alignment.
            const auto* pRecord = static_cast<const uint8_t*>(a_pParam);
            CVector3 position;
            CQuaternion rotation;
            std::memcpy(&position, pRecord + 4, 12);
            std::memcpy(&rotation, pRecord + 16, 16);
            CMatrix place;
            place.SetIdentity();
            rotation.ToMatrix(&place);
            MatrixSetPos(&place, &position);
            if (m_pSequencer) m_pSequencer->PlaceAt(&place);
            break;
        }
        case kMsgStopAll:
            if (m_pSequencer) m_pSequencer->StopAll();
            // Without this, Update would take the forced stop for a natural end and signal the end
            // events.
            m_ui8Flags &= ~kSignalEnd;
            m_i32PendingSequence = -1;
            break;
        case kMsgAttach: {
            auto* pCarrier = static_cast<CKObject*>(a_pParam);
            // A parameter that is no scene branch attaches nothing, yet the message still counts
            // as handled.
            if (pCarrier && pCarrier->IsKindOf(CSGBranch::kClassId) && m_pSequencer)
                m_pSequencer->AttachTo(static_cast<CSGBranch*>(pCarrier));
            break;
        }
        default: return iBase;
    }
    return CombineMessageResults(iBase, 0);
}

int CKHkParticlesSequencer::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const CKHook::Command*>(a_pCommand);
    if (!pCommand || pCommand->m_i32Kind != kPendingCommand) return 0;
    // The command just records the choice, 1 giving sequence 0; nothing starts until PlayPending
    // next runs.
    m_i32PendingSequence = pCommand->m_i32Value - 1;
    return 1;
}

int CKHkParticlesSequencer::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    if (a_iFlag != 0 || !a_pBinding) return 1;
    CKQueryBinding::Predicate pfnPredicate = nullptr;
    switch (a_pBinding->m_ui32QueryId) {
        case kQueryIdle: pfnPredicate = &SequencerIdleQuery; break;
        case kQueryPlaying: pfnPredicate = &SequencerPlayingQuery; break;
        case kQueryLastPlayed: pfnPredicate = &SequencerLastPlayedQuery; break;
        // Query ids not handled here go to the base class, whose result is returned unchanged.
        default: return CKHookRoot::BindQuery(a_pBinding, a_iFlag);
    }
    CKQueryBinding::BindWithArgument(a_pBinding, CKQueryBinding::AsGetter(pfnPredicate), CKQueryBinding::PREDICATE);
    a_pBinding->m_pObject = this;
    return 0;
}

void CKHkParticlesSequencer::Restart(int) { m_i32PendingSequence = m_i32DefaultSequence; }

void CKHkParticlesSequencer::PlaceFromState() {
    // An inactive hook keeps its pending sequence for OnActivate to play.
    if (!(m_ui32Flags & kInactiveBit)) PlayPending();
}

void CKHkParticlesSequencer::StopRunning() {
    if (!(m_ui32Flags & kInactiveBit) && m_pSequencer) m_pSequencer->StopAll();
    m_ui8Flags &= ~kSignalEnd;
    // Going back to the default drops whatever a message or command had chosen.
    m_i32PendingSequence = m_i32DefaultSequence;
}

void CKHkParticlesSequencer::Update(CKTimer* a_pFrame) {
    if (!m_pSequencer) return;
    // The sequencer advances first, so a sequence that finishes in this step has its end signalled
    // in the same update.
    m_pSequencer->Update(a_pFrame);
    if ((m_ui8Flags & kSignalEnd) && !m_pSequencer->IsPlaying()) {
        m_EndEvents.Signal(this);
        m_ui8Flags &= ~kSignalEnd;
    }
}

void CKHkParticlesSequencer::DeactivateIf(int a_iSector) {
    CKHookRoot::DeactivateIf(a_iSector);
    if (m_pSequencer) m_pSequencer->OnSectorDeactivated(a_iSector);
}

void CKHkParticlesSequencer::OnActivate() { PlayPending(); }

void CKHkParticlesSequencer::OnDeactivate() {
    if (m_pSequencer) m_pSequencer->StopAll();
    // A reactivation therefore plays nothing unless Restart, a message or a command sets a new
    // pending sequence first.
    m_i32PendingSequence = -1;
}
