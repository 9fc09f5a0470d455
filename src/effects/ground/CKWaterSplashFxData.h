#pragma once
// The look of a water splash: how long it lasts and four key lists over that time, the
// width of both splash nodes, the height of each, and their alpha.
#include <cstdint>

#include "effects/nodes/CKFxData.h"
#include "effects/nodes/CKFxKeyCurve.h"

class CKWaterSplashFxData : public CKFxData {
    K_DECLARE_CLASS(CKWaterSplashFxData, CKFxData)
public:
    ~CKWaterSplashFxData() override;
    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKWaterSplashNodeFx.Id()); }
    // Frees the four key arrays.
    void Release() override;

    float m_f32Duration = 0.0f;
    CKFxKeyCurve m_lWidthKeys;
    CKFxKeyCurve m_lHeightKeysB;  // the second splash node's height
    CKFxKeyCurve m_lHeightKeysA;  // the first splash node's height
    CKFxKeyCurve m_lAlphaKeys;

protected:
    // The duration, then the width, second height, first height and alpha curves. A curve
    // with no key (evaluation reads its last key), a negative count, or more keys than
    // the record holds refuses the record.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;

private:
    void FreeCurves();
};
