#pragma once
// A collision service that finds no ground and notes which volumes a hero puts in and out
// of the contact pass and under which nodes.
#include <utility>
#include <vector>

#include "graphics/interfaces/CKSrvCollisionInterface.h"

namespace herotest {

class RecordingCollision : public CKSrvCollisionInterface {
public:
    uint32_t GetClassIndex() const override { return 2043; }
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void FindGround(const CKCollisionFilter*, CKGroundContact* a_pContacts, const CVector3*,
                    int32_t a_i32Count) override {
        for (int32_t i = 0; i < a_i32Count; ++i) a_pContacts[i].Reset();
    }
    void ActivateVolume(CKObject* a_pVolume) override { m_Active.push_back({a_pVolume, true}); }
    void DeactivateVolume(CKObject* a_pVolume) override { m_Active.push_back({a_pVolume, false}); }
    void AttachVolume(CKObject* a_pVolume, CKObject* a_pNode) override { m_Attached.push_back({a_pVolume, a_pNode}); }
    // In order: the volume and whether it went in.
    std::vector<std::pair<CKObject*, bool>> m_Active;
    std::vector<std::pair<CKObject*, CKObject*>> m_Attached;
};

}  // namespace herotest
