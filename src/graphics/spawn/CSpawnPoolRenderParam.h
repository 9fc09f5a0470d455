#pragma once
// The distance fade of one entry of a spawn pool: fully shown up to the near squared
// distance, faded out linearly toward the far one.
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CSpawnPoolRenderParam : public CKObject {
    K_DECLARE_CLASS(CSpawnPoolRenderParam, CKObject)
public:
    CSpawnPoolRenderParam();

    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Computes the fade factor.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // The opacity at a squared distance between near and far, 0 to 255.
    uint8_t FadeAlpha(float a_fDistanceSq) const;

    float m_fNearSq;
    float m_fFarSq;
    float m_fFadeFactor;  // 1 / (far - near); 0 when the two are equal
};
