#pragma once
// A detect service that keeps what it was asked: the nodes put in and out of the
// detectors' watch, in order, and the teleports.
#include <utility>
#include <vector>

#include "core/math/CVector3.h"
#include "heroes/interfaces/CKHeroServiceInterfaces.h"

namespace testdata {

class RecordingDetect : public CKSrvDetectInterface {
    K_DECLARE_CLASS_WITH(RecordingDetect, CKSrvDetectInterface, CKClassIdentity::Concrete(1, 2048, "RecordingDetect"))
public:
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    void EnableMovable(CKObject* a_pNode) override { m_Watch.push_back({a_pNode, true}); }
    void DisableMovable(CKObject* a_pNode) override { m_Watch.push_back({a_pNode, false}); }
    void ResetPosition(CKObject* a_pNode, const CVector3& a_Position) override { m_Resets.push_back({a_pNode, a_Position}); }

    // Whether the detectors watch the node after the last change (false when never told).
    bool Watches(const CKObject* a_pNode) const {
        for (auto it = m_Watch.rbegin(); it != m_Watch.rend(); ++it)
            if (it->first == a_pNode) return it->second;
        return false;
    }

    std::vector<std::pair<CKObject*, bool>> m_Watch;  // true: enabled
    std::vector<std::pair<CKObject*, CVector3>> m_Resets;
};

}  // namespace testdata
