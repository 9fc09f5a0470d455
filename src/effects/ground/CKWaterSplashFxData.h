#pragma once
// The look of a water splash: how long it lasts and four key lists over that time, the
// width of both splash nodes, the height of each, and their alpha.
#include <cstdint>

#include "effects/nodes/CKFxData.h"

// One key of a splash curve.
struct CKSplashKey {
    float m_fTime;  // seconds into the splash
    float m_fValue;
};

// Keys evaluated piecewise linearly; owns its key array.
struct CKSplashCurve {
    // The first key pair that encloses the time, linear between them; the last key's value
    // when none does. A loaded curve has at least one key; an empty one answers 0.
    float Evaluate(float a_fTime) const;
    void Free();

    CKSplashKey* m_pKeys = nullptr;
    int32_t m_i32Count = 0;
};

class CKWaterSplashFxData : public CKFxData {
    K_DECLARE_CLASS(CKWaterSplashFxData, CKFxData)
public:
    // Keys a curve may hold: far more than a splash uses, little memory.
    static constexpr int32_t kMaxKeys = 4096;

    ~CKWaterSplashFxData() override;
    int32_t GetNodeFxClassId() const override { return static_cast<int32_t>(class_ids::CKWaterSplashNodeFx.Id()); }
    // Frees the four key arrays.
    void Release() override;

    float m_f32Duration = 0.0f;
    CKSplashCurve m_lWidthKeys;
    CKSplashCurve m_lHeightKeysB;  // the second splash node's height
    CKSplashCurve m_lHeightKeysA;  // the first splash node's height
    CKSplashCurve m_lAlphaKeys;

protected:
    // The duration, then the width, second height, first height and alpha curves. A curve
    // with no key (evaluation reads its last key), a negative count, or more keys than
    // the record holds refuses the record.
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;

private:
    void FreeCurves();
};
