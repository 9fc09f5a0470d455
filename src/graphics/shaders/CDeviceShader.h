#pragma once
// What the vertex and pixel shaders share: a device shader given back on Release (or at
// the latest when the object goes), its byte code, and constants set through the kit
// calls of the shader's stage.
#include "graphics/shaders/CShader.h"

// The kit's constant calls of one stage and the banks they take.
struct CShaderStageCalls {
    void (*m_pfnSetFloats)(uint32_t a_ui32First, const float* a_pData, uint32_t a_ui32Count);
    void (*m_pfnSetBooleans)(uint32_t a_ui32First, const int32_t* a_pData, uint32_t a_ui32Count);
    float* (*m_pfnFloatBank)();
    int32_t* (*m_pfnBooleanBank)();
    uint32_t m_ui32FloatRegisters;
    uint32_t m_ui32Booleans;
};

class CDeviceShader : public CShader {
public:
    ~CDeviceShader() override;

    void Release() override;
    bool Write(CKStream* a_pStream) override;
    bool ReadTokens(CKStream* a_pStream) override;
    void SetConstant(const CShaderConstant* a_pSlot) override;
    void UploadAll() override;

protected:
    static const CShaderStageCalls s_VertexCalls;
    static const CShaderStageCalls s_PixelCalls;

    CDeviceShader(KitShader* a_pHandle, const CShaderStageCalls& a_Calls) : CShader(a_pHandle), m_pCalls(&a_Calls) {}

private:
    const CShaderStageCalls* m_pCalls;
};
