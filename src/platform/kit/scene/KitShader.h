#pragma once
// The kit's shader calls: vertex and pixel shaders made from compiled shader tokens, the
// shader bound to each stage, the float and boolean constant registers, the device's
// shader versions and the pipelines an atomic can be given.
//
// The GPU stand-in is OpenGL, which cannot make a program from these tokens: a kit
// shader keeps a copy of its tokens (so they can be written back) and binding or setting
// constants records what was asked, for the renderer to read and the tests to check.
#include <cstdint>

struct KitAtomic;

// Version tokens: the high half is 0xFFFE for vertex shaders, 0xFFFF for pixel shaders;
// the low half is major.minor (0x0200, 0x0300). Every shader ends with the end token.
enum EKitShaderToken : uint32_t { KIT_VS_2_0 = 0xFFFE0200, KIT_VS_3_0 = 0xFFFE0300, KIT_PS_2_0 = 0xFFFF0200,
                                  KIT_PS_3_0 = 0xFFFF0300, KIT_SHADER_END = 0x0000FFFF };

// The device's registers: four-float vertex and pixel registers, and booleans per stage.
enum EKitShaderRegisters : uint32_t { KIT_VERTEX_FLOATS = 256, KIT_PIXEL_FLOATS = 32, KIT_BOOLEANS = 16 };

enum EKitShaderStage : uint32_t { KIT_SHADER_VERTEX = 0, KIT_SHADER_PIXEL = 1 };

struct KitShader {
    EKitShaderStage m_eStage;
    uint32_t* m_pTokens;  // owned copy
    uint32_t m_ui32TokenCount;
};

// Null for a count of 0, tokens that do not start with the stage's version token or do
// not end with the end token, or when memory runs out.
KitShader* KitVertexShaderCreate(const uint32_t* a_pTokens, uint32_t a_ui32Count);
KitShader* KitPixelShaderCreate(const uint32_t* a_pTokens, uint32_t a_ui32Count);
// Unbinds the shader when it is bound.
void KitShaderDestroy(KitShader* a_pShader);
// The shader's byte code: its tokens, and their count in a_pui32Count.
const uint32_t* KitShaderGetFunction(const KitShader* a_pShader, uint32_t* a_pui32Count);

// Null unbinds the stage.
void KitVertexShaderSet(KitShader* a_pShader);
void KitPixelShaderSet(KitShader* a_pShader);
KitShader* KitVertexShaderGetCurrent();
KitShader* KitPixelShaderGetCurrent();

// a_ui32Count registers of four floats (or booleans) from a_ui32First; registers past
// the device's last are not set.
void KitVertexShaderSetConstantF(uint32_t a_ui32First, const float* a_pData, uint32_t a_ui32Count);
void KitVertexShaderSetConstantB(uint32_t a_ui32First, const int32_t* a_pData, uint32_t a_ui32Count);
void KitPixelShaderSetConstantF(uint32_t a_ui32First, const float* a_pData, uint32_t a_ui32Count);
void KitPixelShaderSetConstantB(uint32_t a_ui32First, const int32_t* a_pData, uint32_t a_ui32Count);

// The block of shader parameters the kit's constant state takes from the object drawn next.
void KitShaderSetParameterBlock(const void* a_pBlock);

// What was last bound and set, and how often; for the renderer and the tests.
struct KitShaderState {
    KitShader* m_pVertexShader;
    KitShader* m_pPixelShader;
    const void* m_pParameterBlock;
    uint32_t m_ui32VertexShaderSets;  // calls that changed the bound vertex shader
    float m_afVertexF[KIT_VERTEX_FLOATS][4];
    float m_afPixelF[KIT_PIXEL_FLOATS][4];
    int32_t m_ai32VertexB[KIT_BOOLEANS];
    int32_t m_ai32PixelB[KIT_BOOLEANS];
};
const KitShaderState& KitShaderGetState();
// Unbinds everything and zeroes the registers and the counts.
void KitShaderResetState();

// The device's vertex and pixel shader version tokens.
void KitShaderGetDeviceVersions(uint32_t* a_pui32VertexVersion, uint32_t* a_pui32PixelVersion);

// A rendering pipeline: the plugin that owns it and its data, as an atomic stores them.
struct KitPipeline {
    uint32_t m_ui32PluginId;
    uint32_t m_ui32Data;
};
KitPipeline* KitPipelineCreate(uint32_t a_ui32PluginId, uint32_t a_ui32Data);
void KitPipelineDestroy(KitPipeline* a_pPipeline);
void KitAtomicSetPipeline(KitAtomic* a_pAtomic, const KitPipeline* a_pPipeline);
