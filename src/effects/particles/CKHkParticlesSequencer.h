#pragma once
// The hook that connects a particle sequencer to the engine: its messages, its per-frame
// update, its sector's activation, the queries triggers read, and the event list fired
// when a sequence a message started comes to its end.
#include <cstdint>

#include "core/objects/CKEventList.h"
#include "core/objects/CKHookRoot.h"
#include "effects/EffectsClassIds.h"

class CKParticlesSequencerCpnt;

class CKHkParticlesSequencer : public CKHookRoot {
    K_DECLARE_CLASS(CKHkParticlesSequencer, CKHookRoot)
public:
    static constexpr uint16_t kMsgPlay = 0x900;    // 16-bit sequence number, 1-based; 0 plays nothing
    static constexpr uint16_t kMsgPlace = 0x901;   // placement record: position at byte 4, quaternion at 16
    static constexpr uint16_t kMsgStopAll = 0x902;
    static constexpr uint16_t kMsgAttach = 0x903;  // the scene object to hang the nodes under
    static constexpr int32_t kPendingCommand = 100;
    static constexpr uint32_t kQueryIdle = 20;
    static constexpr uint32_t kQueryPlaying = 21;
    static constexpr uint32_t kQueryLastPlayed = 22;
    // m_ui8Flags: a sequence a message started plays, and its end is to be signalled.
    static constexpr uint8_t kSignalEnd = 0x1;

    // The hook record, then for kind 0 the component, the end events and the default
    // sequence. A hook without its component, or a default below -1, refuses the record
    // and is left as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0 writes what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Hands the component its owner; a default sequence the component does not have is
    // reported and dropped.
    int AfterLoad(int a_iKind) override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // Kind 100 sets the sequence to play at the next placement or activation.
    int OnCommand(void* a_pCommand) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    void Restart(int a_iKind) override;
    void PlaceFromState() override;
    void StopRunning() override;
    void Update(CKTimer* a_pFrame) override;
    void DeactivateIf(int a_iSector) override;
    void OnActivate() override;
    void OnDeactivate() override;

    CKParticlesSequencerCpnt* m_pSequencer = nullptr;
    int32_t m_i32DefaultSequence = -1;
    int32_t m_i32PendingSequence = -1;
    uint8_t m_ui8Flags = 0;
    CKEventList m_EndEvents;

private:
    // Plays the pending sequence when the component has it, else stops every node.
    void PlayPending();
};
