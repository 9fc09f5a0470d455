#pragma once
// A quake launcher, an entity of the level, that counts its launches and keeps the notices
// it is given.
#include <vector>

#include "core/objects/CKEntity.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"

namespace testdata {

class RecordingQuake : public CKEntity, public CKQuakeLaunchInterface {
    K_DECLARE_CLASS_WITH(RecordingQuake, CKEntity, CKClassIdentity::Concrete(2, 2052, "RecordingQuake"))
public:
    bool Launch() override {
        ++m_iLaunches;
        return true;
    }
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return CKEntity::Notify(a_iCode);
    }
    int m_iLaunches = 0;
    std::vector<int> m_Codes;
};

}  // namespace testdata
