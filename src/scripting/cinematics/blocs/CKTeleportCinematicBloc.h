#pragma once
// Puts its actor on a beacon, facing the beacon's heading, after a delay; with node flag
// bit 7 on the ground under the beacon.
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "scripting/cinematics/CKCinematicBloc.h"

class CKTeleportCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKTeleportCinematicBloc, CKCinematicBloc)
public:
    static constexpr uint32_t kFlagFindGround = 1u << 7;

    CKTeleportCinematicBloc();

    int Notify(int a_iCode) override;
    // Kind 0: the head, the delay, the target beacon.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the delay (a number), the target beacon (four 16-bit words).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The delay starts again at every start, refused or not.
    void Start() override;
    // The common finish; the delay is armed again.
    void Finish() override;
    // Teleports and finishes once the delay has run out.
    void Update(CKTimer* a_pFrame) override;

    bool RequiresEnabledActor() override { return true; }

    // Puts the actor on the beacon. A handle that names no beacon is reported and leaves
    // the actor where it is; false then.
    bool Teleport();

    float m_fRemainingDelay = 0.0f;
    float m_fDelay = 0.0f;
    uint16_t m_aui16Beacon[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    CKCollisionFilter m_GroundFilter;
    CKGroundContact m_GroundContact;
};
