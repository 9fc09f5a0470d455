#pragma once
// Scripted particle shows: sets of particle nodes started, stopped or burst at fixed times
// of a sequence, possibly looping, where the level placed them, at a place handed in, or
// hung under a scene object. Its hook (CKHkParticlesSequencer) plays and updates it.
#include <cstdint>

#include "core/math/CMatrix.h"
#include "core/objects/CKComponent.h"
#include "effects/EffectsClassIds.h"

class CKHkParticlesSequencer;
class CKTimer;
class CParticlesNodeFx;
class CSGBranch;

// One node a sequence drives: its action at each step and its place in the sequence.
struct CKParticlesSequenceEntry {
    CParticlesNodeFx* m_pNode = nullptr;  // null ends the entries a step acts on
    int32_t* m_pi32Actions = nullptr;     // one per step
    CMatrix m_Matrix;
};

struct CKParticlesSequence {
    uint8_t m_bLoop = 0;
    float m_fDuration = 0.0f;
    // One block of three arrays of m_ui16StepCount: times, then jitters, then variations.
    float* m_pfStepTimes = nullptr;
    float* m_pfStepJitter = nullptr;
    float* m_pfStepTimeVar = nullptr;
    // The entries' actions share one block, the first entry's.
    CKParticlesSequenceEntry* m_pEntries = nullptr;
    uint16_t m_ui16StepCount = 0;
    uint16_t m_ui16EntryCount = 0;
    CMatrix* m_pMatrix = nullptr;
};

class CKParticlesSequencerCpnt : public CKComponent {
    K_DECLARE_CLASS(CKParticlesSequencerCpnt, CKComponent)
public:
    // m_ui8State bits.
    static constexpr uint8_t kFinished = 0x1;
    static constexpr uint8_t kAttached = 0x2;
    static constexpr uint8_t kPlaced = 0x4;
    enum EAction : int32_t { ACTION_NONE = 0, ACTION_START = 1, ACTION_STOP = 2, ACTION_BURST = 3 };
    // A looping sequence shorter than this would wrap without end inside one update.
    static constexpr float kMinLoopDuration = 0.001f;
    // Wraps one update runs at most; past it the time left over is dropped.
    static constexpr uint32_t kMaxWrapsPerUpdate = 256;

    CKParticlesSequencerCpnt() = default;
    ~CKParticlesSequencerCpnt() override;
    bool IsOwnedByLevel() const override { return true; }
    // Kind 0: the node count, the sequence count, the nodes and the sequences. A count,
    // action or time the record cannot hold refuses the whole record and leaves the
    // component as it was. Every kind then leaves the component stopped.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0 writes what Load reads (with the jitter last drawn).
    int Save(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    // Stops an attached sequence whose carrier lies in that sector.
    virtual void OnSectorDeactivated(int a_iSector);

    // Starts a sequence from its time 0; an index out of range is ignored.
    void Play(int32_t a_i32Index);
    void Update(CKTimer* a_pFrame);
    // With flush the live particles go at once and the nodes freeze.
    void Stop(bool a_bFlush);
    // Every node of the component flushed, frozen and silent.
    void StopAll();
    void PlaceAt(const CMatrix* a_pMatrix);
    void AttachTo(CSGBranch* a_pCarrier);
    void Detach();

    bool IsPlaying() const { return m_i32Current >= 0; }

    CParticlesNodeFx** m_ppNodes = nullptr;
    CKParticlesSequence* m_pSequences = nullptr;
    uint16_t m_ui16NodeCount = 0;
    uint16_t m_ui16SequenceCount = 0;
    float m_fTime = 0.0f;
    int32_t m_i32Current = -1;
    int32_t m_i32Step = -1;
    int32_t m_i32Last = -1;
    uint8_t m_ui8State = 0;
    CKHkParticlesSequencer* m_pOwner = nullptr;

private:
    struct SequencerBuild;
    // One sequence record into a_Sequence; 0, or the refusal's code.
    static int LoadSequence(CKStream* a_pStream, uint16_t a_ui16Index, CKParticlesSequence& a_Sequence);
    void ApplyStep(const CKParticlesSequence& a_Sequence, uint32_t a_ui32Step);
    static void DrawJitter(CKParticlesSequence& a_Sequence);
    // The scene the nodes go back under when detached.
    CSGBranch* SectorScene() const;
    // Frees the arrays of a_ui16Count sequences and the array itself.
    static void FreeSequences(CKParticlesSequence* a_pSequences, uint16_t a_ui16Count);
};
