#pragma once
// A camera service on the stack with what its choice of a camera reads: cameras that stay
// where the test puts them and count their activations, box sectors in numbered sets, the
// followed node, and a trigger service that records which event lists were signalled.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cameras/camera/CKCameraBase.h"
#include "cameras/sectors/CKCameraSector.h"
#include "cameras/service/CKSrvCamera.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/scene/CSGMovable.h"
#include "support/core/RecordingTriggers.h"

namespace cameratest {

// A camera fixed where the test puts it.
class TestCamera : public CKCameraBase {
    K_DECLARE_CLASS_WITH(TestCamera, CKCameraBase, CKClassIdentity::Concrete(7, 2100, "TestCamera"))
public:
    TestCamera(const CVector3& a_Position, const CVector3& a_Target) {
        m_Position = a_Position;
        m_Target = a_Target;
    }
    void Activate(const CVector3* a_pStart) override {
        ++m_iActivations;
        m_bStartGiven = a_pStart != nullptr;
    }
    void Deactivate() override { ++m_iDeactivations; }
    void Update(float a_fDt) override { m_Steps.push_back(a_fDt); }

    int m_iActivations = 0;
    int m_iDeactivations = 0;
    bool m_bStartGiven = false;
    std::vector<float> m_Steps;
};

inline void PlaceNode(CSGMovable& a_Node, const CVector3& a_Point) {
    a_Node.GetModellingMatrix()->m_Pos = a_Point;
    a_Node.GetWorldMatrix()->m_Pos = a_Point;
}

class CameraServiceRig {
public:
    CameraServiceRig() {
        m_pPreviousTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Signals);
        m_Service.AfterLoad(0);
    }
    ~CameraServiceRig() { CKYellowPages::SetSrvTrigger(m_pPreviousTriggers); }
    CameraServiceRig(const CameraServiceRig&) = delete;
    CameraServiceRig& operator=(const CameraServiceRig&) = delete;

    TestCamera* AddCamera(const CVector3& a_Position, const CVector3& a_Target) {
        m_Cameras.push_back(std::make_unique<TestCamera>(a_Position, a_Target));
        return m_Cameras.back().get();
    }
    // An active box sector in set a_uSet, whose event lists reach the log.
    CKCameraSector* AddSector(const CVector3& a_Min, const CVector3& a_Max, std::vector<CKCameraBase*> a_Cameras,
                              size_t a_uSet = 0) {
        m_Sectors.push_back(std::make_unique<CKCameraSector>());
        CKCameraSector* pSector = m_Sectors.back().get();
        pSector->m_Box = CAxisAlignedBox{a_Max, a_Min};
        pSector->m_ui8Flags = CKCameraSector::kFlagInitiallyActive | CKCameraSector::kFlagActive;
        pSector->m_Cameras = std::move(a_Cameras);
        for (CKEventList* pList : {&pSector->m_EnterEvents, &pSector->m_LeaveEvents}) {
            pList->m_ppEntries = m_apEntries;
            pList->m_ui32Count = 1;
        }
        if (m_Service.m_Sets.size() <= a_uSet) m_Service.m_Sets.resize(a_uSet + 1);
        m_Service.m_Sets[a_uSet].push_back(pSector);
        return pSector;
    }
    void Follow(const CVector3& a_Point) {
        PlaceNode(m_Followed, a_Point);
        m_Service.m_pFollowed = &m_Followed;
    }
    // The view the service wrote last: at a_Position, looking along a_At.
    void SetOutput(const CVector3& a_Position, const CVector3& a_At) {
        m_Service.m_Output.m_Position = a_Position;
        Vector3Add(&m_Service.m_Output.m_Target, &a_Position, &a_At);
        CKSrvCamera::UpdateBasis(&m_Service.m_Output);
    }
    int Entered(const CKCameraSector* a_pSector) const { return m_Signals.Count(a_pSector->m_EnterEvents); }
    int Left(const CKCameraSector* a_pSector) const { return m_Signals.Count(a_pSector->m_LeaveEvents); }

    testdata::RecordingTriggers m_Signals{32};
    CKSrvTriggerInterface* m_pPreviousTriggers = nullptr;
    CKSrvCamera m_Service;
    CSGMovable m_Followed;
    CKObject* m_apEntries[1] = {};
    std::vector<std::unique_ptr<TestCamera>> m_Cameras;
    std::vector<std::unique_ptr<CKCameraSector>> m_Sectors;
};

}  // namespace cameratest
