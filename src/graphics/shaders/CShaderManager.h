#pragma once
// graphics/shaders: the precompiled vertex and pixel shaders, their keys, constant slots
// and banks, the shared token buffer, the key tables and the shader manager that reads
// them from the shader cache.
//
// The precompiled shaders of the game, read from the shader cache into two tables by key.
// The manager starts disabled and nothing enables it: the cache is not read, no shader
// level is supported and no override is applied, so the kit's own pipelines draw.
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/shaders/CShaderHashTable.h"

class CShader;
struct KitAtomic;
struct KitPipeline;

// The two values of the pair table.
struct CShaderPair {
    void* m_pFirst;
    void* m_pSecond;
};

class CShaderManager : public CKObject {
    K_DECLARE_CLASS(CShaderManager, CKObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    using CShaderTable = CShaderHashTable<CShader*>;
    using CPairTable = CShaderHashTable<CShaderPair>;

    // Shader levels.
    static constexpr uint32_t kLevelNone = 0;
    static constexpr uint32_t kLevelModel2 = 4;
    static constexpr uint32_t kLevelModel3 = 6;
    // Below the executable's folder.
    static constexpr const char* kCacheName = "Shader\\Win32\\shfct.bin";

    // Publishes the instance, detects the shader level, then disables itself; makes the
    // constant banks.
    CShaderManager();
    ~CShaderManager() override;

    void PreUnload() override {}
    // Releases every shader and empties the three tables.
    void Release() override;

    // From the device's shader versions: level 4 or 6 when both stages report exactly
    // 2.0 or 3.0 (the lower of the two), else 0; enabled when it reaches the required level.
    void DetectShaderLevel();
    void DetectShaderLevel(uint32_t a_ui32VertexVersion, uint32_t a_ui32PixelVersion);
    // Reads the cache file beside the executable when enabled; a missing file is no error.
    void LoadCache();
    // The vertex section, then the pixel section. A record over the token buffer is
    // refused and ends the reading (where the next record starts is then unknown); a
    // stream that ends early ends it quietly. Neither leaves an entry for the record.
    void ReadCache(CKStream* a_pStream);
    bool IsLevelSupported(int32_t a_i32ShaderType) const;
    // When the override is on: an atomic without skin gets the override pipeline; true.
    bool ApplyOverride(KitAtomic* a_pAtomic);

    static CShaderManager* GetInstance() { return s_pInstance; }

    bool IsEnabled() const { return m_bEnabled != 0; }
    bool IsAlternateLayout() const { return m_bAlternateLayout != 0; }
    uint32_t GetDetectedLevel() const { return m_ui32DetectedLevel; }
    const CShaderTable& GetVertexShaders() const { return m_VertexShaders; }
    const CShaderTable& GetPixelShaders() const { return m_PixelShaders; }
    const CPairTable& GetPairs() const { return m_Pairs; }

    // For tests only: the switches nothing in the game sets. The manager takes the pipeline.
    void SetEnabledForTest(bool a_bEnabled) { m_bEnabled = a_bEnabled ? 1 : 0; }
    void SetAlternateLayoutForTest(bool a_bAlternate) { m_bAlternateLayout = a_bAlternate ? 1 : 0; }
    void SetOverrideForTest(KitPipeline* a_pPipeline);

private:
    static uint32_t LevelOf(uint32_t a_ui32Version, uint32_t a_ui32Version20, uint32_t a_ui32Version30);
    bool ReadSection(CKStream* a_pStream, bool a_bPixel);
    static void ReleaseShaders(CShaderTable& a_Table);

    static CShaderManager* s_pInstance;

    KitPipeline* m_pOverridePipeline;
    CPairTable m_Pairs;
    CShaderTable m_PixelShaders;
    CShaderTable m_VertexShaders;
    uint8_t m_bAlternateLayout;
    uint32_t m_ui32RequiredLevel;
    uint32_t m_ui32DetectedLevel;
    uint8_t m_bEnabled;
    uint8_t m_bOverride;
};
