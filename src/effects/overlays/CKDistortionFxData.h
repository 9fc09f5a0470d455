#pragma once
// A screen distortion (played by CKDistortionNodeFx): the distortion parameters the
// screen effect takes on while the node plays. The level potion carries one in its own
// record and plays it through the same node.
#include "effects/nodes/CKFxData.h"

class CDistortionScreenData;

class CKDistortionFxData : public CKFxData {
    K_DECLARE_CLASS(CKDistortionFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 14540;
    // Resets the screen distortion, whichever data plays it.
    static constexpr uint16_t kMsgReset = 0x1B03;

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Code 0 (the level's) is passed on to the screen data, which the level shares.
    int Notify(int a_iCode) override;
    // Releases the screen data's resources; only an explicit release does (the level may
    // have destroyed it by the time the record is).
    void Release() override;
    // The play message borrows a node for this data (nothing reserved); kMsgReset switches
    // the screen distortion off. Both are consumed.
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;

    // The distortion parameters, or null.
    CDistortionScreenData* m_pScreenData = nullptr;

protected:
    // The screen data's reference; one that names anything but distortion parameters is
    // refused.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
