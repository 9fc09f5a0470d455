#pragma once
// A fire ball (played by CKFireBallNodeFx): the glowing ball that rides on a flying object,
// its texture scrolling, faded in and out. Code borrows its nodes: it answers no message.
#include <cstdint>

#include "effects/nodes/CKFxData.h"

class CKFireBallFxData : public CKFxData {
    K_DECLARE_CLASS(CKFireBallFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 13260;

    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }

    float m_fVSpeed = 0.0f;  // texture offsets added per second
    float m_fUSpeed = 0.0f;
    float m_fWidth = 1.0f;   // x and z scale
    float m_fHeight = 1.0f;  // y scale
    float m_fFadeInSpeed = 0.0f;  // opacity per second
    float m_fFadeOutSpeed = 0.0f;

protected:
    // Six floats. Refuses a record cut short, a value that is no number and a fade speed
    // below 0 (the opacity would run the wrong way).
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
