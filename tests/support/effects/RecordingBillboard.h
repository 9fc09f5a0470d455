#pragma once
// A 2D billboard, an object of the 2D scene, that keeps how the effect nodes set it: its
// centre, rotation, size, colour, texture and blend mode, and how often its brush was laid
// again.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKObject.h"
#include "effects/interfaces/CKBillboard2dInterface.h"

namespace testdata {

class RecordingBillboard : public CKObject, public CKBillboard2dInterface {
    K_DECLARE_CLASS_WITH(RecordingBillboard, CKObject, CKClassIdentity::Concrete(12, 2059, "RecordingBillboard"))
public:
    void SetBillboardCentre(float a_fX, float a_fY) override { m_afCentre[0] = a_fX, m_afCentre[1] = a_fY; }
    void SetBillboardRotation(float a_fDegrees) override { m_fRotation = a_fDegrees; }
    void SetBrushSize(float a_fWidth, float a_fHeight) override { m_afSize[0] = a_fWidth, m_afSize[1] = a_fHeight; }
    void SetBrushColour(const CColor& a_Colour) override { m_Colour = a_Colour; }
    CColor GetBrushColour() const override { return m_Colour; }
    void SetBrushTexture(KitTexture* a_pTexture) override { m_pTexture = a_pTexture; }
    KitTexture* GetBrushTexture() const override { return m_pTexture; }
    void SetBrushBlendMode(uint8_t a_ui8Mode) override { m_ui8BlendMode = a_ui8Mode; }
    void RebuildBrush() override { ++m_iRebuilds; }

    // Until set: values no node gives.
    float m_afCentre[2] = {-1.0f, -1.0f};
    float m_fRotation = 0.0f;
    float m_afSize[2] = {0.0f, 0.0f};
    CColor m_Colour{1, 2, 3, 4};
    KitTexture* m_pTexture = nullptr;
    uint8_t m_ui8BlendMode = 255;
    int m_iRebuilds = 0;
};

}  // namespace testdata
