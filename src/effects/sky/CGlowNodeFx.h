#pragma once
// Glow sprites at fixed points of a node, drawn through one particle tank: optionally
// brighter, larger or turned the more they face the camera, optionally flickering.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CVector3.h"
#include "effects/scene/CNodeFx.h"

struct KitParticleTank;
struct KitTexture;

class CGlowNodeFx : public CNodeFx {
    K_DECLARE_CLASS(CGlowNodeFx, CNodeFx)
public:
    // Flag bits of the node's flag word.
    static constexpr uint32_t kFacingGlow = 0x200;
    static constexpr uint32_t kPerPointDirections = 0x400;
    static constexpr uint32_t kFacingSize = 0x800;
    static constexpr uint32_t kFacingAlpha = 0x1000;
    static constexpr uint32_t kFacingRotation = 0x2000;
    static constexpr uint32_t kMovingPoints = 0x4000;
    static constexpr uint32_t kFlicker = 0x8000;
    static constexpr uint32_t kUniformJitter = 0x10000;
    // Sprites a record may hold: what one tank draws.
    static constexpr uint32_t kMaxPoints = 16384;

    CGlowNodeFx();
    ~CGlowNodeFx() override;

    // The scene node's record, the fog byte, then (kind 0) the sprites. A record whose point
    // count is past the sprites a tank draws or past what the record holds is refused with
    // the loading error, and the node keeps what it had.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: everything Load reads after the scene node's record, in the same order.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // The base's, then the tank: a first renderable without a particle tank of room for the
    // points leaves the node drawing nothing (reported).
    int AfterLoad(int a_iKind) override;
    void Release() override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    KitParticleTank* GetTank() const { return m_pTank; }

    KitTexture* m_pTexture;
    CVector3* m_pPoints;  // one block: points, directions, world directions
    CVector3* m_pDirections;
    CVector3* m_pWorldDirections;
    float m_fSize;
    uint32_t m_ui32PointCount;
    CColor m_Colour;
    float m_fSizeKeep;
    float m_fSizeJitter;
    float m_fAlphaKeep;
    uint8_t m_ui8AlphaCentre;
    uint8_t m_ui8AlphaJitter;

private:
    void FreePoints();
    void SetUpTank();
    void UpdateBounds();
    // The random alpha and size disturbance, on the values given.
    void Flicker(uint8_t* a_pui8Alpha, float* a_pfWidth, float* a_pfHeight) const;
    uint8_t DrawAlpha() const;
    void UpdatePerPoint(const CVector3& a_Camera);
    void UpdateWholeNode(const CVector3& a_Camera);
    void UpdateFlickerOnly();

    KitParticleTank* m_pTank;
};
