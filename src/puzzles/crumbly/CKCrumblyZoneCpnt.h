#pragma once
// puzzles/crumbly: ground and walls that break under hits, and the component they share.
//
// The component holds the particle nodes that the zones' dust bursts are queued on (one
// burst per node and frame, so that bursts asked in the same frame all play), and the
// signal by which every zone marks its navigation areas again one frame after any zone
// changed: two zones whose sets overlap would otherwise leave cells freed by the one that
// the other still blocks.
#include <cstdint>

#include "core/math/CVector3.h"
#include "gameplay/CKMecaCpntBase.h"
#include "puzzles/PuzzlesClassIds.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"

class CParticlesNodeFx;

class CKCrumblyZoneCpnt : public CKMecaCpntBase {
    K_DECLARE_CLASS(CKCrumblyZoneCpnt, CKMecaCpntBase)
public:
    static constexpr uint16_t kMsgRestoreAll = CKHkCrumblyZone::MSG_RESTORE;
    // The change signal.
    enum ESignal : uint8_t { SIGNAL_QUIET = 0, SIGNAL_CHANGED = 1, SIGNAL_REFRESH = 2, SIGNAL_CHANGED_IN_REFRESH = 3 };

    struct SBurst {
        CVector3 m_vPosition;
        CVector3 m_vDirection;
        CVector3 m_vSize;
        float m_fSpeed;
        SBurst* m_pNext;
    };
    struct SEmitter {
        CParticlesNodeFx* m_pNode;
        SBurst* m_pFirst;  // the oldest burst, played next
        SBurst* m_pLast;
    };

    CKCrumblyZoneCpnt() = default;
    ~CKCrumblyZoneCpnt() override;

    // Kind 0: a signed 32-bit emitter count, then that many particle nodes. A count the
    // record cannot hold, or a reference to something else, refuses the record and leaves
    // the component as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0 writes what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void OnRelease() override { FreeEmitters(); }
    // 0x902: every active crumbly zone outside the sectors (activation 0), plain or
    // animated, is restored.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    // The level starts: no signal, no burst pending.
    void Reset() override;
    // One pending burst per emitter plays, then the signal steps on.
    void Tick(CKTimer* a_pFrame) override;

    // A burst for the emitter's node; an index outside the emitters is dropped.
    void QueueEmission(int32_t a_i32Emitter, const CVector3& a_Position, const CVector3& a_Direction, float a_fSpeed,
                       const CVector3& a_Size);
    // A zone changed its collision: every zone refreshes its navigation next frame.
    void SignalChange() {
        m_ui8ChangeSignal = m_ui8ChangeSignal == SIGNAL_REFRESH ? SIGNAL_CHANGED_IN_REFRESH : SIGNAL_CHANGED;
    }
    bool IsRefreshing() const { return m_ui8ChangeSignal > SIGNAL_CHANGED; }
    uint8_t GetChangeSignal() const { return m_ui8ChangeSignal; }
    int32_t GetEmitterCount() const { return m_i32EmitterCount; }
    uint32_t GetPendingCount(int32_t a_i32Emitter) const;
    // Sets the node off in one burst: at the position and of the size when given, turned
    // along the direction unless it is zero, pushed by the force when given.
    static void PlayBurst(CParticlesNodeFx* a_pNode, const CVector3* a_pPosition, const CVector3& a_Direction,
                          const CVector3* a_pForce, const CVector3* a_pSize);

    SEmitter* m_pEmitters = nullptr;
    int32_t m_i32EmitterCount = 0;
    uint8_t m_ui8ChangeSignal = SIGNAL_QUIET;

private:
    void ClearBursts();
    void FreeEmitters();
};
