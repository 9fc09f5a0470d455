/*
 * Connects a vertex shader handle to the kit: parameters are taken only from a target that reports
 * ready, and Bind ignores its target altogether.
 */
#include "graphics/shaders/CVertexShader.h"

#include "platform/kit/scene/KitShader.h"

CVertexShader::CVertexShader(KitShader* a_pHandle) : CDeviceShader(a_pHandle, s_VertexCalls) {}

void CVertexShader::PrepareFor(CShaderTarget* a_pTarget) {
    if (a_pTarget && a_pTarget->IsShaderReady()) KitShaderSetParameterBlock(a_pTarget->GetShaderParameters());
}

void CVertexShader::Bind(CShaderTarget*) {
    if (KitVertexShaderGetCurrent() != m_pHandle) KitVertexShaderSet(m_pHandle);
}
