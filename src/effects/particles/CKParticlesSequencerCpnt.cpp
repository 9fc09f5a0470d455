/*
 * Plays one timed sequence at a time over a set of particle nodes: steps fall due on a clock and
 * start, stop or burst the entries' nodes. Load checks and builds a whole record before it
 * replaces the component's arrays. Play selects a sequence, and only then do PlaceAt and AttachTo
 * have nodes to move; Update applies due steps and advances the clock until Stop ends the run.
 * These methods share the current index, -1 when nothing is selected, and the state bits for
 * attached, placed and finished. The nodes are referenced, not owned.
 */
#include "effects/particles/CKParticlesSequencerCpnt.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKSector.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKVisualRandom.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "core/runtime/CoreUtilities.h"
#include "effects/particles/CKHkParticlesSequencer.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "graphics/scene/CSGBranch.h"
#include "platform/kit/particles/KitParticle.h"

K_REGISTER_CLASS(CKParticlesSequencerCpnt);

namespace {

constexpr const char* kSequencerRecord = "particle sequencer";
// The smallest sequence record: flag, duration, the two counts and the sequence's matrix.
constexpr uint64_t kSequencerMinSequenceBytes = 1 + 4 + 2 + 2 + CMatrix::kStreamSize;

// The 64 bytes as they were read, flag and padding words included: CMatrix::Write would
// derive the flags anew.
void SequencerWriteMatrix(CKStream* a_pStream, const CMatrix& a_Matrix) {
    const CVector3* apRows[4] = {&a_Matrix.m_Right, &a_Matrix.m_Up, &a_Matrix.m_At, &a_Matrix.m_Pos};
    const uint32_t aui32Words[4] = {a_Matrix.m_ui32Flags, a_Matrix.m_ui32Pad1, a_Matrix.m_ui32Pad2, a_Matrix.m_ui32Pad3};
    for (int r = 0; r < 4; ++r) {
        a_pStream->WriteF32(apRows[r]->x);
        a_pStream->WriteF32(apRows[r]->y);
        a_pStream->WriteF32(apRows[r]->z);
        a_pStream->WriteU32(aui32Words[r]);
    }
}

// Silent, its point list started again; with flush its particles gone and the node frozen.
void SequencerSilence(CParticlesNodeFx* a_pNode, bool a_bFlush) {
    if (a_bFlush) {
        a_pNode->Flush();
        a_pNode->SetFrozen(true);
    }
    a_pNode->SetEmitting(false);
    if (a_pNode->m_pPointList) a_pNode->m_pPointList->m_ui32Index = 0;
}

int SequencerRefuse(CKStream* a_pStream, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
int SequencerRefuse(CKStream* a_pStream, const char* a_szFormat, ...) {
    char szText[256];
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(szText, sizeof(szText), a_szFormat, args);
    va_end(args);
    return RefuseRecord(a_pStream, kSequencerRecord, "%s", szText);
}

// A reference that could not be read: refused here unless its reader did so already.
int SequencerRefuseRef(CKStream* a_pStream, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
int SequencerRefuseRef(CKStream* a_pStream, const char* a_szFormat, ...) {
    // Load clears the last error before it reads, so a text found here means that the reference's
    // reader has already reported this record.
    if (*LastRecordError()) return kSceneLoadFailed;
    char szWhich[64];
    va_list args;
    va_start(args, a_szFormat);
    std::vsnprintf(szWhich, sizeof(szWhich), a_szFormat, args);
    va_end(args);
    return RefuseRecord(a_pStream, kSequencerRecord, "the reference of %s is cut short or names no particle node", szWhich);
}

void SequencerPlaceNode(CParticlesNodeFx* a_pNode, const CMatrix* a_pLocal, const CMatrix* a_pPlace) {
    // The entry's matrix is taken relative to the place. The node's matrix is written directly, so
    // MarkChanged has to follow.
    a_pNode->GetModellingMatrix()->SetProduct(a_pLocal, a_pPlace);
    a_pNode->MarkChanged();
}

}  // namespace

// What a load builds before it replaces the component's arrays; freed unless taken.
struct CKParticlesSequencerCpnt::SequencerBuild {
    CParticlesNodeFx** m_ppNodes = nullptr;
    CKParticlesSequence* m_pSequences = nullptr;
    uint16_t m_ui16Sequences = 0;  // begun, so holding arrays to free
    ~SequencerBuild() {
        FreeSequences(m_pSequences, m_ui16Sequences);
        MemFree(m_ppNodes);
    }
};

CKParticlesSequencerCpnt::~CKParticlesSequencerCpnt() { Release(); }

// Also takes sequences that were refused halfway: the array comes zeroed from MemCalloc, so
// whatever LoadSequence did not reach is still null.
void CKParticlesSequencerCpnt::FreeSequences(CKParticlesSequence* a_pSequences, uint16_t a_ui16Count) {
    if (!a_pSequences) return;
    for (uint16_t s = 0; s < a_ui16Count; ++s) {
        CKParticlesSequence& sequence = a_pSequences[s];
        MemFree(sequence.m_pfStepTimes);
        // The actions of all entries share one block that starts at entry 0's pointer; jitter and
        // variation likewise lie in the block of the step times.
        if (sequence.m_pEntries && sequence.m_ui16EntryCount) MemFree(sequence.m_pEntries[0].m_pi32Actions);
        MemFree(sequence.m_pEntries);
        CMatrix::Destroy(sequence.m_pMatrix);
    }
    MemFree(a_pSequences);
}

// Resets the play state too, since m_i32Current is an index into the arrays freed here. The nodes
// themselves are left alone.
void CKParticlesSequencerCpnt::Release() {
    FreeSequences(m_pSequences, m_ui16SequenceCount);
    MemFree(m_ppNodes);
    m_pSequences = nullptr;
    m_ppNodes = nullptr;
    m_ui16NodeCount = m_ui16SequenceCount = 0;
    m_i32Current = m_i32Step = m_i32Last = -1;
    m_ui8State = 0;
}

int CKParticlesSequencerCpnt::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 0) {
        SequencerBuild build;
        // Tells a reference its reader refused (and reported) from one it cut short.
        ClearLastRecordError();
        const uint16_t N = a_pStream->ReadU16();
        const uint16_t S = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return SequencerRefuse(a_pStream, "its counts are cut short");
        // Checked before memory is requested, in 64 bits so that the sum cannot wrap. With 64-byte
        // matrices, 2 nodes and 1 sequence need at least 2 * 4 + 73 = 81 bytes.
        if (uint64_t(N) * 4 + uint64_t(S) * kSequencerMinSequenceBytes > uint64_t(a_pStream->Remaining()))
            return SequencerRefuse(a_pStream, "%u nodes and %u sequences, more than the record holds (%lld bytes left)",
                                   N, S, static_cast<long long>(a_pStream->Remaining()));
        // A count of zero still asks for one element, so a null result does not stand for an empty
        // array.
        build.m_ppNodes = static_cast<CParticlesNodeFx**>(MemCalloc(N ? N : 1, sizeof(CParticlesNodeFx*)));
        build.m_pSequences = static_cast<CKParticlesSequence*>(MemCalloc(S ? S : 1, sizeof(CKParticlesSequence)));
        if (!build.m_ppNodes || !build.m_pSequences)
            return SequencerRefuse(a_pStream, "no memory for %u nodes and %u sequences", N, S);
        for (uint16_t n = 0; n < N; ++n) {
            build.m_ppNodes[n] = StreamReadRecordRef<CParticlesNodeFx>(a_pStream, kSequencerRecord, "particle node");
            if (a_pStream->HasReadError()) return SequencerRefuseRef(a_pStream, "node %u", n);
        }
        for (uint16_t s = 0; s < S; ++s) {
            CKParticlesSequence& sequence = build.m_pSequences[s];
            // Counted before it is read, so that the build also frees a sequence refused halfway.
            ++build.m_ui16Sequences;
            if (const int iRefused = LoadSequence(a_pStream, s, sequence)) return iRefused;
        }
        // No refusal can follow from here on, so the old arrays go only now; a refused record
        // leaves them as they were.
        Release();
        m_ppNodes = build.m_ppNodes;
        m_pSequences = build.m_pSequences;
        m_ui16NodeCount = N;
        m_ui16SequenceCount = S;
        m_fTime = 0.0f;
        // The component owns the arrays now; left set, these pointers would have the build's
        // destructor free them.
        build.m_ppNodes = nullptr;
        build.m_pSequences = nullptr;
    }
    m_ui8State = 0;
    m_i32Current = -1;
    return 1;
}

// Returns 0 for an accepted sequence; any other value is a refusal that Load passes on. The caller
// frees what a_Sequence holds by then.
int CKParticlesSequencerCpnt::LoadSequence(CKStream* a_pStream, uint16_t a_ui16Index, CKParticlesSequence& a_Sequence) {
    const unsigned s = a_ui16Index;
    a_Sequence.m_bLoop = a_pStream->ReadU8();
    a_Sequence.m_fDuration = a_pStream->ReadF32();
    const uint16_t K = a_pStream->ReadU16();
    const uint16_t E = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return SequencerRefuse(a_pStream, "sequence %u is cut short", s);
    if (a_Sequence.m_bLoop > 1)
        return SequencerRefuse(a_pStream, "sequence %u has loop flag %u, not 0 or 1", s, a_Sequence.m_bLoop);
    if (!std::isfinite(a_Sequence.m_fDuration))
        return SequencerRefuse(a_pStream, "sequence %u lasts %g seconds", s, double(a_Sequence.m_fDuration));
    if (a_Sequence.m_bLoop && !(a_Sequence.m_fDuration >= kMinLoopDuration))
        return SequencerRefuse(a_pStream, "looping sequence %u lasts %g seconds: it would wrap without end", s,
                               double(a_Sequence.m_fDuration));
    // Stepping and wrapping look for the last step: a sequence has at least one.
    if (K == 0) return SequencerRefuse(a_pStream, "sequence %u has no step", s);
    // A step takes 12 bytes; an entry takes a 4-byte reference, 4 bytes per step and a matrix; the
    // sequence's matrix comes last. With 2 steps, 3 entries and 64-byte matrices that is 24 + 3 *
    // 76 + 64 = 316 bytes.
    const uint64_t ui64Bytes =
        uint64_t(K) * 12 + uint64_t(E) * (4 + 4 * uint64_t(K) + CMatrix::kStreamSize) + CMatrix::kStreamSize;
    if (ui64Bytes > uint64_t(a_pStream->Remaining()))
        return SequencerRefuse(a_pStream, "sequence %u has %u steps and %u entries, more than the record holds", s, K, E);
    // One block holds three arrays of K floats: with 4 steps the times take indices 0 to 3, the
    // jitter 4 to 7 and the variation 8 to 11.
    a_Sequence.m_pfStepTimes = static_cast<float*>(MemAlloc(3 * size_t(K) * sizeof(float)));
    a_Sequence.m_pMatrix = CMatrix::Create();
    if (E) {
        auto* pi32Actions = static_cast<int32_t*>(MemAlloc(size_t(E) * K * sizeof(int32_t)));
        a_Sequence.m_pEntries =
            pi32Actions ? static_cast<CKParticlesSequenceEntry*>(MemCalloc(E, sizeof(CKParticlesSequenceEntry))) : nullptr;
        // No entry points to the actions yet, so they are freed by hand. The entry count is set
        // only once the entries exist, because FreeSequences goes by it.
        if (!a_Sequence.m_pEntries) {
            MemFree(pi32Actions);
        } else {
            for (uint16_t e = 0; e < E; ++e) a_Sequence.m_pEntries[e].m_pi32Actions = pi32Actions + size_t(e) * K;
            a_Sequence.m_ui16EntryCount = E;
        }
    }
    if (!a_Sequence.m_pfStepTimes || !a_Sequence.m_pMatrix || (E && !a_Sequence.m_pEntries))
        return SequencerRefuse(a_pStream, "no memory for sequence %u of %u steps and %u entries", s, K, E);
    a_Sequence.m_ui16StepCount = K;
    a_Sequence.m_pfStepJitter = a_Sequence.m_pfStepTimes + K;
    a_Sequence.m_pfStepTimeVar = a_Sequence.m_pfStepTimes + 2 * size_t(K);
    for (uint16_t k = 0; k < K; ++k) {
        a_Sequence.m_pfStepTimes[k] = a_pStream->ReadF32();
        a_Sequence.m_pfStepJitter[k] = a_pStream->ReadF32();
        a_Sequence.m_pfStepTimeVar[k] = a_pStream->ReadF32();
        // The jitter goes unchecked because Play draws it anew before Update can use it.
        if (!std::isfinite(a_Sequence.m_pfStepTimes[k]) || !std::isfinite(a_Sequence.m_pfStepTimeVar[k]))
            return SequencerRefuse(a_pStream, "step %u of sequence %u has time %g and variation %g", k, s,
                                   double(a_Sequence.m_pfStepTimes[k]), double(a_Sequence.m_pfStepTimeVar[k]));
    }
    for (uint16_t e = 0; e < E; ++e) {
        CKParticlesSequenceEntry& entry = a_Sequence.m_pEntries[e];
        entry.m_pNode = StreamReadRecordRef<CParticlesNodeFx>(a_pStream, kSequencerRecord, "particle node");
        if (a_pStream->HasReadError()) return SequencerRefuseRef(a_pStream, "entry %u of sequence %u", unsigned(e), s);
        for (uint16_t k = 0; k < K; ++k) {
            const int32_t i32Action = a_pStream->ReadI32();
            if (i32Action < ACTION_NONE || i32Action > ACTION_BURST)
                return SequencerRefuse(a_pStream, "entry %u of sequence %u has action %d at step %u", e, s, i32Action, k);
            entry.m_pi32Actions[k] = i32Action;
        }
        entry.m_Matrix.Read(a_pStream);
    }
    a_Sequence.m_pMatrix->Read(a_pStream);
    if (a_pStream->HasReadError()) return SequencerRefuse(a_pStream, "sequence %u is cut short", s);
    return 0;
}

// Follows the order of Load and LoadSequence field by field, so they must change together. The
// jitter written is the latest one drawn, or the loaded one if the sequence has not been played
// since.
int CKParticlesSequencerCpnt::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    a_pStream->WriteU16(m_ui16NodeCount);
    a_pStream->WriteU16(m_ui16SequenceCount);
    for (uint16_t n = 0; n < m_ui16NodeCount; ++n) StreamWriteObjectRef(a_pStream, m_ppNodes[n]);
    for (uint16_t s = 0; s < m_ui16SequenceCount; ++s) {
        const CKParticlesSequence& sequence = m_pSequences[s];
        a_pStream->WriteU8(sequence.m_bLoop);
        a_pStream->WriteF32(sequence.m_fDuration);
        a_pStream->WriteU16(sequence.m_ui16StepCount);
        a_pStream->WriteU16(sequence.m_ui16EntryCount);
        for (uint16_t k = 0; k < sequence.m_ui16StepCount; ++k) {
            a_pStream->WriteF32(sequence.m_pfStepTimes[k]);
            a_pStream->WriteF32(sequence.m_pfStepJitter[k]);
            a_pStream->WriteF32(sequence.m_pfStepTimeVar[k]);
        }
        for (uint16_t e = 0; e < sequence.m_ui16EntryCount; ++e) {
            const CKParticlesSequenceEntry& entry = sequence.m_pEntries[e];
            StreamWriteObjectRef(a_pStream, entry.m_pNode);
            for (uint16_t k = 0; k < sequence.m_ui16StepCount; ++k) a_pStream->WriteI32(entry.m_pi32Actions[k]);
            SequencerWriteMatrix(a_pStream, entry.m_Matrix);
        }
        SequencerWriteMatrix(a_pStream, *sequence.m_pMatrix);
    }
    return 1;
}

// Play and each loop wrap draw anew, so a step keeps its jitter for one run. With a variation of
// 0.2 and a draw of -0.5, a step at 1.0 falls due at 0.9.
void CKParticlesSequencerCpnt::DrawJitter(CKParticlesSequence& a_Sequence) {
    for (uint16_t k = 0; k < a_Sequence.m_ui16StepCount; ++k) {
        const float fVar = a_Sequence.m_pfStepTimeVar[k];
        // Only when the emitters start and stop moves: the stream of what is only drawn. A fixed
        // step takes nothing from it.
        a_Sequence.m_pfStepJitter[k] = fVar == 0.0f ? 0.0f : CKVisualRandom::NextSigned() * fVar;
    }
}

void CKParticlesSequencerCpnt::Play(int32_t a_i32Index) {
    if (a_i32Index < 0 || a_i32Index >= int32_t(m_ui16SequenceCount)) return;
    // The interrupted sequence stops emitting without a flush of its particles, and Stop has to
    // run before m_i32Current moves on because it finds the nodes through it.
    if (m_i32Current >= 0 && !(m_ui8State & kFinished)) Stop(false);
    m_i32Current = a_i32Index;
    CKParticlesSequence& sequence = m_pSequences[a_i32Index];
    for (uint16_t e = 0; e < sequence.m_ui16EntryCount; ++e) {
        const CKParticlesSequenceEntry& entry = sequence.m_pEntries[e];
        if (!entry.m_pNode) continue;
        // An earlier flush may have left the node frozen. It runs again but stays silent until a
        // step starts it, and it stands at the sequence's own matrix until PlaceAt or AttachTo
        // moves it.
        entry.m_pNode->SetFrozen(false);
        entry.m_pNode->SetEmitting(false);
        SequencerPlaceNode(entry.m_pNode, &entry.m_Matrix, sequence.m_pMatrix);
    }
    m_fTime = 0.0f;
    // With -1, step 0 is the first one Update looks at. Clearing kFinished below is what lets
    // Update run again after a Stop.
    m_i32Step = -1;
    m_ui8State &= ~kFinished;
    DrawJitter(sequence);
}

void CKParticlesSequencerCpnt::ApplyStep(const CKParticlesSequence& a_Sequence, uint32_t a_ui32Step) {
    for (uint16_t e = 0; e < a_Sequence.m_ui16EntryCount; ++e) {
        const CKParticlesSequenceEntry& entry = a_Sequence.m_pEntries[e];
        CParticlesNodeFx* pNode = entry.m_pNode;
        if (!pNode) break;
        switch (entry.m_pi32Actions[a_ui32Step]) {
            case ACTION_START: pNode->SetEmitting(true); break;
            case ACTION_STOP: pNode->SetEmitting(false); break;
            case ACTION_BURST:
                pNode->m_ui32Flags |= CParticlesNodeFx::kBurst;
                pNode->SetEmitting(true);
                break;
            default: break;
        }
    }
}

void CKParticlesSequencerCpnt::Update(CKTimer* a_pFrame) {
    if ((m_ui8State & kFinished) || m_i32Current < 0) return;
    CKParticlesSequence& sequence = m_pSequences[m_i32Current];
    // Tested before the clock advances, so the end shows in a later update. With duration 0 and a
    // step at 0 without jitter, the first update applies the step and the next one ends the run
    // once time has moved.
    if (!sequence.m_bLoop && m_fTime > sequence.m_fDuration) {
        Stop(true);
        return;
    }
    const int32_t i32Steps = sequence.m_ui16StepCount;
    uint32_t ui32Wraps = 0;
    // Several steps can fall due in one update and are applied in order. The loop ends at the
    // first step not yet due, even if jitter makes a later one due already.
    for (int32_t i = m_i32Step + 1; i < i32Steps && sequence.m_pfStepTimes[i] + sequence.m_pfStepJitter[i] <= m_fTime;) {
        ApplyStep(sequence, uint32_t(i));
        m_i32Step = i;
        if (i + 1 < i32Steps || !sequence.m_bLoop) {
            ++i;
            continue;
        }
        // The last step of a loop: the next run starts within this update when it is due.
        m_fTime -= sequence.m_fDuration;
        // The time may now be negative. With duration 2, the last step at 1.5 and a time of 1.6,
        // it becomes -0.4, so a step at 0 waits the remaining 0.4 seconds.
        m_i32Step = -1;
        DrawJitter(sequence);
        if (++ui32Wraps >= kMaxWrapsPerUpdate) {
            // Steps that never fall behind the time (or a time too large for the duration
            // to move) would keep this loop going: the rest is dropped.
            m_fTime = 0.0f;
            break;
        }
        i = 0;
    }
    // Added last, so the first update after Play still sees time 0 and applies the steps due at
    // the very start.
    m_fTime += a_pFrame ? a_pFrame->GetDelta() : 0.0f;
}

// Detach comes first because it finds the nodes through m_i32Current, which is reset below.
// m_i32Last keeps the index that was playing, and kFinished holds Update off until the next Play.
void CKParticlesSequencerCpnt::Stop(bool a_bFlush) {
    if (m_ui8State & kAttached)
        Detach();
    else
        m_ui8State &= ~kPlaced;
    if (m_i32Current >= 0) {
        const CKParticlesSequence& sequence = m_pSequences[m_i32Current];
        for (uint16_t e = 0; e < sequence.m_ui16EntryCount; ++e)
            if (CParticlesNodeFx* pNode = sequence.m_pEntries[e].m_pNode) SequencerSilence(pNode, a_bFlush);
    }
    m_i32Last = m_i32Current;
    m_i32Step = -1;
    m_i32Current = -1;
    m_ui8State |= kFinished;
}

// Flushes and silences the component's whole node list, not just the current sequence's entries.
// Unlike Stop, it forgets the last sequence and does not raise kFinished.
void CKParticlesSequencerCpnt::StopAll() {
    if (m_ui8State & kAttached)
        Detach();
    else
        m_ui8State &= ~kPlaced;
    for (uint16_t n = 0; n < m_ui16NodeCount; ++n)
        if (m_ppNodes[n]) SequencerSilence(m_ppNodes[n], true);
    m_fTime = 0.0f;
    m_i32Step = m_i32Last = m_i32Current = -1;
    m_ui8State &= ~kPlaced;
}

// Has to follow Play, which selects the sequence and sets its own placement first. Attached nodes
// are detached before they are placed, as their matrices would otherwise be relative to the
// carrier.
void CKParticlesSequencerCpnt::PlaceAt(const CMatrix* a_pMatrix) {
    if (m_i32Current < 0 || !a_pMatrix) return;
    if (m_ui8State & kAttached) Detach();
    m_ui8State |= kPlaced;
    const CKParticlesSequence& sequence = m_pSequences[m_i32Current];
    for (uint16_t e = 0; e < sequence.m_ui16EntryCount; ++e) {
        const CKParticlesSequenceEntry& entry = sequence.m_pEntries[e];
        if (entry.m_pNode) SequencerPlaceNode(entry.m_pNode, &entry.m_Matrix, a_pMatrix);
    }
}

// The entry's matrix alone becomes the node's matrix, so it is relative to the carrier. A node
// that is itself the carrier is passed over, since it cannot be its own child.
void CKParticlesSequencerCpnt::AttachTo(CSGBranch* a_pCarrier) {
    if (m_i32Current < 0 || !a_pCarrier) return;
    const CKParticlesSequence& sequence = m_pSequences[m_i32Current];
    for (uint16_t e = 0; e < sequence.m_ui16EntryCount; ++e) {
        const CKParticlesSequenceEntry& entry = sequence.m_pEntries[e];
        if (!entry.m_pNode || entry.m_pNode == a_pCarrier) continue;
        a_pCarrier->AddChild(entry.m_pNode);
        entry.m_pNode->SetMatrix(&entry.m_Matrix);
    }
    m_ui8State = uint8_t((m_ui8State | kAttached) & ~kPlaced);
}

// Without an owner, or with activation id 0, the common scene is used. The result is null when the
// scene found is no CSGBranch, so callers have to check it.
CSGBranch* CKParticlesSequencerCpnt::SectorScene() const {
    const int32_t i32Sector = m_pOwner ? m_pOwner->m_i32ActivationId : 0;
    CKObject* pScene = nullptr;
    if (i32Sector != 0)
        if (CKLevel* pLevel = CKYellowPages::GetLevel())
            if (CKSector* pSector = pLevel->GetSector(i32Sector)) pScene = pSector->m_pSceneRoot;
    // A sector the level does not have: the common scene rather than nowhere.
    if (!pScene) pScene = CKYellowPages::GetCommonSectorScene();
    return pScene && pScene->IsKindOf(CSGBranch::kClassId) ? static_cast<CSGBranch*>(pScene) : nullptr;
}

// Moves the nodes under the sector's scene but leaves their matrices alone; a caller that wants
// them at a given place sets them afterwards, as PlaceAt does.
void CKParticlesSequencerCpnt::Detach() {
    if (m_i32Current < 0) return;
    CSGBranch* pScene = SectorScene();
    const CKParticlesSequence& sequence = m_pSequences[m_i32Current];
    for (uint16_t e = 0; e < sequence.m_ui16EntryCount; ++e) {
        CParticlesNodeFx* pNode = sequence.m_pEntries[e].m_pNode;
        if (!pNode || !pScene) continue;
        pScene->AddChild(pNode);
    }
    m_ui8State &= ~kAttached;
}

// Looks at the sector of each node's parent, which is the carrier after AttachTo. One match is
// enough to flush and stop the whole sequence; sector 0 never matches.
void CKParticlesSequencerCpnt::OnSectorDeactivated(int a_iSector) {
    if (!(m_ui8State & kAttached) || m_i32Current < 0) return;
    const CKParticlesSequence& sequence = m_pSequences[m_i32Current];
    for (uint16_t e = 0; e < sequence.m_ui16EntryCount; ++e) {
        CParticlesNodeFx* pNode = sequence.m_pEntries[e].m_pNode;
        if (!pNode || !pNode->m_pParent) continue;
        const int iSector = pNode->m_pParent->GetSectorIndex();
        if (iSector != 0 && iSector == a_iSector) {
            Stop(true);
            return;
        }
    }
}
