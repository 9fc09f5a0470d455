#pragma once
// The parameters of a radial distortion and its grid: n by n screen vertices whose texture
// coordinates into the frame copy are pulled toward (or pushed from) a centre by an
// amplitude that follows a key curve over time, drawn as one triangle strip.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"
#include "platform/kit/KitImmediate.h"

class CSGMovable;

class CDistortionScreenData : public CKObject {
    K_DECLARE_CLASS(CDistortionScreenData, CKObject)
public:
    static constexpr uint8_t kDefaultGridSize = 10;
    static constexpr uint8_t kMinGridSize = 2;
    static constexpr float kDefaultDuration = 2.0f;
    static constexpr float kDefaultFullAlpha = 0.02f;
    static constexpr float kDefaultFalloff = 0.002f;
    static constexpr float kMinCoordinate = 0.00001f;

    struct Key {
        float m_fTime;
        float m_fValue;
    };

    // The defaults, with the grid built.
    CDistortionScreenData();
    ~CDistortionScreenData() override;

    void Release() override;
    // Kind 0 only; a grid size below 2 or a key count past the record refuses it and keeps
    // what was there.
    int Load(CKStream* a_pStream, int a_iKind) override;

    void Reset();
    void FreeMesh();
    // Allocates the vertices and indices for the grid size and fills the index list.
    bool BuildMesh();
    // True while a_fTime is below the duration; then (with the filtered-copy capability)
    // draws the distortion for that time.
    bool Render(float a_fTime, CSGMovable* a_pAnchor);

    // The key curve at a time (0 without a pair of keys around it).
    float Evaluate(float a_fTime) const;
    // Index count of a grid of n by n vertices.
    static uint32_t IndexCountFor(uint32_t a_ui32GridSize);

    uint32_t m_ui32IndexCount;
    uint8_t m_ui8GridSize;
    CColor m_Colour;
    KitIm2DVertex* m_pVertices;
    uint16_t* m_pIndices;
    float m_fDuration;
    float m_afOffset[3];
    float m_fFullAlpha;
    float m_fFalloff;
    Key* m_pKeys;
    uint32_t m_ui32KeyCount;
    float m_fAmplitude;

private:
    void SetDefaults();
    // Fills the grid for the screen size and centre (texture units) at the amplitude.
    void FillGrid(float a_fWidth, float a_fHeight, float a_fCentreU, float a_fCentreV);
};
