/*
 * Serves both shader stages with one body of code: a table of kit calls, bank getters and sizes,
 * picked at construction, decides which stage the constants reach.
 */
#include "graphics/shaders/CDeviceShader.h"

#include "core/io/CKStream.h"
#include "graphics/shaders/CShaderConstant.h"
#include "graphics/shaders/ShaderTokenBuffer.h"
#include "platform/kit/scene/KitShader.h"

const CShaderStageCalls CDeviceShader::s_VertexCalls = {
    &KitVertexShaderSetConstantF,      &KitVertexShaderSetConstantB,           &CShaderConstant::GetVertexFloats,
    &CShaderConstant::GetVertexBooleans, CShaderConstant::kVertexFloatRegisters, CShaderConstant::kVertexBooleans};
const CShaderStageCalls CDeviceShader::s_PixelCalls = {
    &KitPixelShaderSetConstantF,      &KitPixelShaderSetConstantB,           &CShaderConstant::GetPixelFloats,
    &CShaderConstant::GetPixelBooleans, CShaderConstant::kPixelFloatRegisters, CShaderConstant::kPixelBooleans};

CDeviceShader::~CDeviceShader() { Release(); }

void CDeviceShader::Release() {
    // The handle is cleared after the destroy, so the destructor's own Release cannot destroy the
    // same shader again.
    KitShaderDestroy(m_pHandle);
    m_pHandle = nullptr;
}

bool CDeviceShader::Write(CKStream* a_pStream) {
    uint32_t ui32Count = 0;
    const uint32_t* pTokens = KitShaderGetFunction(m_pHandle, &ui32Count);
    a_pStream->WriteU32(ui32Count);
    for (uint32_t i = 0; i < ui32Count; ++i) a_pStream->WriteU32(pTokens[i]);
    return !a_pStream->HasWriteError();
}

bool CDeviceShader::ReadTokens(CKStream* a_pStream) {
    uint32_t ui32Count = 0;
    // The tokens stay in the shared buffer; the count is not needed here.
    return ReadShaderTokens(a_pStream, &ui32Count);
}

void CDeviceShader::SetConstant(const CShaderConstant* a_pSlot) {
    // A slot has no data while the banks do not exist, and is then skipped.
    if (a_pSlot && a_pSlot->m_pData)
        m_pCalls->m_pfnSetFloats(a_pSlot->m_ui16FirstRegister, a_pSlot->m_pData, a_pSlot->m_ui16RegisterCount);
}

// Testing the float bank is enough for both uploads, since CreateBanks keeps either all banks or
// none.
void CDeviceShader::UploadAll() {
    // Nothing to upload while the manager's banks do not exist.
    if (!m_pCalls->m_pfnFloatBank()) return;
    m_pCalls->m_pfnSetFloats(0, m_pCalls->m_pfnFloatBank(), m_pCalls->m_ui32FloatRegisters);
    m_pCalls->m_pfnSetBooleans(0, m_pCalls->m_pfnBooleanBank(), m_pCalls->m_ui32Booleans);
}
