#pragma once
// The engine's material: bound to the first kit material of one geometry, it adds a
// material kind that selects how the geometry is drawn, animated texture-coordinate
// layers, the extra fields of the engine's own kinds, an optional surface-particle record
// and the fallback to a simpler kind when the device cannot draw the stored one.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CountedReference.h"

class CKTimer;
struct CMatrix;
struct KitAtomic;
struct KitMaterial;
struct KitTexture;

// What the material asks of the shader manager; without one installed the shader
// manager counts as inactive.
class CMaterialShaderSupport {
public:
    virtual ~CMaterialShaderSupport() = default;
    virtual bool SupportsKind(uint32_t a_ui32Kind) = 0;
    // True when the shader manager draws the atomic itself.
    virtual bool TakesAtomic(KitAtomic* a_pAtomic, uint32_t a_ui32Kind) = 0;
    // The atomic about to be drawn.
    virtual void PrepareDraw(KitAtomic* a_pAtomic) = 0;
};

// The surface-particle record a material carries with flag 0x200.
struct SurfaceParticleRecord {
    uint32_t m_ui32FadeMode = 0;
    float m_fNear = 0.0f;
    float m_fFar = 0.0f;
    uint32_t m_ui32Kept = 0;
    CKObject* m_pNotified = nullptr;
    CKObject* m_pParticleGeometry = nullptr;
};

class CMaterial : public CKObject {
    K_DECLARE_CLASS(CMaterial, CKObject)
public:
    // Flags.
    static constexpr uint32_t kTranslucent = 0x1;
    static constexpr uint32_t kBlended = 0x2;
    static constexpr uint32_t kForeignMatrices = 0x4;  // kinds 5, 6: matrices not made here
    static constexpr uint32_t kKindShift = 3;
    static constexpr uint32_t kKindMask = 0x78;
    static constexpr uint32_t kLayersAnimated = 0x100;
    static constexpr uint32_t kSurfaceParticles = 0x200;
    static constexpr uint32_t kTextureHidden = 0x400;
    static constexpr uint32_t kConverted = 0x800;
    static constexpr uint32_t kLayer0Shift = 12;  // type 3 bits, animates u, v, steps u, v
    static constexpr uint32_t kLayer1Shift = 19;
    static constexpr uint32_t kKindCount = 12;
    static constexpr uint32_t kMaxAlphaReferences = 7;
    // The kit material's plugin slot that links back to this object.
    static constexpr uint32_t kBackLinkPluginId = 0x10000;
    static constexpr uint32_t kWorkEntrySize = 36;

    enum ELayerType : uint32_t { LAYER_SCROLL = 0, LAYER_ROTATE = 1, LAYER_SPRITE = 2, LAYER_SHEAR = 3, LAYER_WOBBLE = 4 };

    // Layer records, by type.
    struct ScrollLayer {
        float m_fSpeedU, m_fSpeedV;
        uint8_t m_ui8StepsU, m_ui8StepsV, m_ui8IndexU, m_ui8IndexV, m_ui8PausedU, m_ui8PausedV;
        float m_fPauseU, m_fTimerU, m_fPauseV, m_fTimerV;
    };
    struct RotateLayer {
        float m_fDegreesPerSecondX, m_fDegreesPerSecondY;
    };
    struct SpriteLayer {
        float m_fSpeedU, m_fSpeedV;
        uint16_t m_ui16Columns, m_ui16Rows;
        float m_fPeriod, m_fScale, m_fOffsetU, m_fOffsetV;
    };
    struct ShearLayer {
        float m_fAmplitude, m_fFrequency;
    };
    struct WobbleLayer {
        float m_fAmplitudeU, m_fFrequencyU;
        uint8_t m_ui8Unused;
        float m_fAmplitudeV, m_fFrequencyV;
    };
    union Layer {
        ScrollLayer m_Scroll;
        RotateLayer m_Rotate;
        SpriteLayer m_Sprite;
        ShearLayer m_Shear;
        WobbleLayer m_Wobble;
    };
    // The parameters: the two layers of kinds 5 and 6, or the fields of kinds 7 to 11.
    union Parameters {
        Layer m_aLayers[2];
        struct {
            float m_fValue;
            float m_fCoefficient;
            KitTexture* m_pTexture;
            uint8_t* m_apWork[2];
            uint32_t m_ui32WorkEntries;
        } m_Effect;  // kinds 7 and 8
        struct {
            uint8_t m_aui8References[kMaxAlphaReferences];
            uint8_t m_ui8Count;
        } m_Alpha;  // kind 9
        struct {
            KitTexture* m_pTexture;
            uint8_t m_ui8First, m_ui8Second, m_ui8Third;
            int32_t m_i32First, m_i32Second;
        } m_Shader;  // kinds 10 and 11
        uint8_t m_aui8Raw[64];
    };
    static_assert(sizeof(Parameters) == 64, "the parameters fill 64 bytes");

    CMaterial();
    ~CMaterial() override;

    void Release() override;
    // Passes the code to the surface-particle record's objects; answers 1.
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    // The fallback when the device cannot draw the kind.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // The per-frame layer update of kinds 5 and 6.
    void UpdateLayers(CKTimer* a_pFrame);
    // Whether the renderables run a per-frame step for this material, and that step
    // (once per rendered frame: the renderable compares the stamp).
    bool HasFrameStep() const;
    void RunFrameStep(CKTimer* a_pFrame);

    KitTexture* GetTexture() const;
    int SetTexture(KitTexture* a_pTexture);
    float GetEffectCoefficient() const;
    void SetEffectCoefficient(float a_fValue);
    KitTexture* GetEffectTexture() const;
    float GetEffectValue() const { return m_Params.m_Effect.m_fValue; }
    CMatrix* GetUVTransform() const { return GetUVTransformByIndex(0); }
    CMatrix* GetUVTransformByIndex(int a_iIndex) const;
    void SetUVTransforms(CMatrix* a_pFirst, CMatrix* a_pSecond);
    void SetUVTransform(CMatrix* a_pFirst);
    // The work array of kinds 7 and 8: a_ui32Count entries of 36 bytes, made (or grown) on use.
    uint8_t* GetWorkArray(KitAtomic* a_pAtomic, uint32_t a_ui32Count);
    // Sets up the atomic for the material's kind after the geometry loaded.
    void ApplyKindToAtomic(KitAtomic* a_pAtomic, uint32_t a_ui32Kind);

    uint32_t GetKind() const { return (m_ui32Flags & kKindMask) >> kKindShift; }
    uint32_t GetLayerType(int a_iLayer) const;
    KitMaterial* GetKitMaterial() const { return m_pMaterial; }
    static CMaterial* FromKitMaterial(const KitMaterial* a_pMaterial);

    // Kinds 7 and 8 share one screen-effect object.
    static CountedReference& ScreenEffectReference();
    // The shader manager's answers (null: inactive).
    static void SetShaderSupport(CMaterialShaderSupport* a_pSupport);
    static CMaterialShaderSupport* GetShaderSupport();
    static bool IsKindSupported(uint32_t a_ui32Kind);

    KitMaterial* m_pMaterial;  // one reference held
    uint32_t m_ui32Flags;
    uint16_t m_ui16FrameStamp;
    Parameters m_Params;
    float m_fValue;
    SurfaceParticleRecord* m_pEmitter;  // owned, with flag 0x200
    uint32_t m_ui32Spare;

private:
    void SetKind(uint32_t a_ui32Kind);
    void ReleaseTextureField();
    void MakeMatrices();
    void LoadLayer(CKStream* a_pStream, int a_iLayer);
    void UpdateLayer(int a_iLayer, CMatrix* a_pMatrix, float a_fTime, float a_fDelta);
    // The texture-coordinate transform slot of the kit material's effects, or null.
    struct KitMatFxSlot* TransformSlot() const;
    struct KitMatFxSlot* EnvironmentSlot() const;
};

// Kinds 10 and 11 need the shader manager.
bool MaterialKindNeedsShader(uint32_t a_ui32Kind);
