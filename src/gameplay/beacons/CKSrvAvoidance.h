#pragma once
// Keeps characters from walking into each other: every frame, each pair of registered
// agents closer than one and a half times the sum of their radii gets a separating push,
// shared by their yield factors. Owners steer with their agent's summed push.
#include "core/objects/CKService.h"
#include "gameplay/beacons/CKAvoidanceAgent.h"
#include "gameplay/GameplayClassIds.h"

class CKSrvAvoidance : public CKService {
    K_DECLARE_CLASS(CKSrvAvoidance, CKService)
public:
    static constexpr int32_t kOrder = 170;
    static constexpr uint32_t kMaxAgents = 50;

    CKSrvAvoidance();
    ~CKSrvAvoidance() override;
    // The avoidance service of the directory, or null.
    static CKSrvAvoidance* Get();

    void Release() override {}
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    bool IsOwnedByLevel() const override { return false; }
    void Update(CKTimer* a_pFrame) override;
    int Init() override;
    int Shutdown() override { return 1; }

    // Appends the agent (a second registration lists it twice), zeroes its push and
    // answers it; with the table full it is refused and null is answered.
    CKAvoidanceAgent* Register(CKAvoidanceAgent* a_pAgent);
    // The last agent takes the place of the one removed. Answers its former index, or the
    // count when it was not registered.
    uint32_t Unregister(CKAvoidanceAgent* a_pAgent);

    CKAvoidanceAgent* m_apAgents[kMaxAgents] = {};
    uint32_t m_ui32AgentCount = 0;
};
