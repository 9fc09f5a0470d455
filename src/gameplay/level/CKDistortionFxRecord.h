#pragma once
// A screen distortion (played by CKDistortionNodeFx): the distortion parameters the
// screen effect takes on while the node plays.
#include "gameplay/level/CKFxRecord.h"

class CKObject;

class CKDistortionFxRecord : public CKFxRecord {
public:
    static constexpr int32_t kNodeFxClassId = 14540;

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    void Release() override;

    // The distortion parameters (CDistortionScreenData), or null.
    CKObject* m_pScreenData = nullptr;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) const override;
};
