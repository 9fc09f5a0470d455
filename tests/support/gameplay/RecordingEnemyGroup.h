#pragma once
// An enemy group, an object of the level, whose awake enemies are the test's list; it keeps
// the cone and range questions asked of it (answering m_bNear) and the knock-outs counted.
#include <cstdint>
#include <vector>

#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"

namespace testdata {

class RecordingEnemyGroup : public CKObject, public CKEnemyGroupInterface {
    K_DECLARE_CLASS_WITH(RecordingEnemyGroup, CKObject, CKClassIdentity::Concrete(4, 2058, "RecordingEnemyGroup"))
public:
    struct Cone {
        CVector3 point, axis;
        float halfAngle, range;
    };
    struct Near {
        CVector3 point;
        float range;
    };

    bool IsFightActive() override { return m_bFightActive; }
    bool HasMemberInCone(float a_fX, float a_fY, float a_fZ, float a_fAx, float a_fAy, float a_fAz, float a_fHalfAngle,
                         float a_fRange) override {
        m_Cones.push_back({{a_fX, a_fY, a_fZ}, {a_fAx, a_fAy, a_fAz}, a_fHalfAngle, a_fRange});
        return m_bNear;
    }
    bool HasMemberNear(float a_fX, float a_fY, float a_fZ, float a_fRange) override {
        m_Nears.push_back({{a_fX, a_fY, a_fZ}, a_fRange});
        return m_bNear;
    }
    bool CountKnockedOut(int32_t a_i32Count) override {
        m_KnockedOut.push_back(a_i32Count);
        return false;
    }
    uint32_t GetAwakeEnemyCount() override { return static_cast<uint32_t>(m_Awake.size()); }
    CKEnemyInterface* GetAwakeEnemy(uint32_t a_ui32Index) override {
        return a_ui32Index < m_Awake.size() ? m_Awake[a_ui32Index] : nullptr;
    }

    bool m_bFightActive = false;
    bool m_bNear = false;
    std::vector<CKEnemyInterface*> m_Awake;
    std::vector<Cone> m_Cones;
    std::vector<Near> m_Nears;
    std::vector<int32_t> m_KnockedOut;
};

}  // namespace testdata
