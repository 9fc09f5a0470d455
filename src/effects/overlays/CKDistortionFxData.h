#pragma once
// A screen distortion (played by CKDistortionNodeFx): the distortion parameters the
// screen effect takes on while the node plays.
#include "effects/nodes/CKFxData.h"

class CKObject;

class CKDistortionFxData : public CKFxData {
    K_DECLARE_CLASS(CKDistortionFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 14540;

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Passes the code on to the screen data, which the level shares with it.
    int Notify(int a_iCode) override;
    // Releases the screen data; only an explicit release does (the level may have destroyed
    // it by the time the record is).
    void Release() override;

    // The distortion parameters (CDistortionScreenData), or null.
    CKObject* m_pScreenData = nullptr;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
