#pragma once
// A textured quad (played by CKQuadNodeFx): its picture, size, colour and spin, and the
// position it follows, which its owner points it at. No message plays it: code does.
#include <cstdint>

#include "core/math/CColor.h"
#include "effects/nodes/CKFxData.h"

struct CVector3;
struct KitTexture;

class CKQuadFxData : public CKFxData {
    K_DECLARE_CLASS(CKQuadFxData, CKFxData)
public:
    static constexpr int32_t kNodeFxClassId = 6028;

    ~CKQuadFxData() override;
    int32_t GetNodeFxClassId() const override { return kNodeFxClassId; }
    // Forgets the position it followed whatever the kind, then the record (kind 0).
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Gives the picture's reference back.
    void Release() override;

    // What the quad follows; null keeps it where it stands. The pointer must outlive the play.
    void SetPositionSource(const CVector3* a_pPosition) { m_pPositionSource = a_pPosition; }

    KitTexture* m_pTexture = nullptr;  // one reference held
    float m_f32Width = 1.0f;
    float m_f32Height = 1.0f;
    const CVector3* m_pPositionSource = nullptr;
    float m_f32SpinSpeed = 0.0f;  // radians a second
    float m_f32SizeJitter = 0.0f;
    CColor m_col{255, 255, 255, 255};
    uint8_t m_bRandomSize = 0;
    int8_t m_i8SpinDirection = 0;

protected:
    bool LoadFields(CKStream* a_pStream) override;
    void SaveFields(CKStream* a_pStream) override;
};
