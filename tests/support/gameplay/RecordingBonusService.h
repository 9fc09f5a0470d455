#pragma once
// A bonus service that keeps the bonuses it was asked to spawn, thrown or collected, with
// everything they were spawned with; the laying out and queueing are the service base's.
#include <cstdint>
#include <vector>

#include "core/math/CVector3.h"
#include "gameplay/bonus/CKSrvBonusBase.h"

namespace testdata {

class RecordingBonusService : public CKSrvBonusBase {
public:
    struct Spawn {
        int32_t kind;
        CVector3 position;
        CVector3 throwVector;  // a collected bonus's velocity
        bool sound;
        CKHookRoot* collector;  // null: thrown
    };
    uint32_t GetClassIndex() const override { return 2044; }
    void SpawnBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pThrow, bool a_bSound) override {
        m_Spawns.push_back({a_i32Kind, *a_pPosition, a_pThrow ? *a_pThrow : CVector3{0.0f, 0.0f, 0.0f}, a_bSound, nullptr});
    }
    void SpawnCollectedBonus(int32_t a_i32Kind, const CVector3* a_pPosition, const CVector3* a_pVelocity,
                             CKHookRoot* a_pCollector, bool a_bSound) override {
        m_Collected.push_back({a_i32Kind, *a_pPosition, a_pVelocity ? *a_pVelocity : CVector3{0.0f, 0.0f, 0.0f},
                               a_bSound, a_pCollector});
    }
    // The kinds thrown, in order.
    std::vector<int32_t> Kinds() const {
        std::vector<int32_t> kinds;
        for (const Spawn& spawn : m_Spawns) kinds.push_back(spawn.kind);
        return kinds;
    }

    std::vector<Spawn> m_Spawns;
    std::vector<Spawn> m_Collected;
};

}  // namespace testdata
