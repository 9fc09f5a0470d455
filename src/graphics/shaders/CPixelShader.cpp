/*
 * Picks the pixel stage's calls and sets the shader after any target has prepared.
 */
#include "graphics/shaders/CPixelShader.h"

#include "platform/kit/scene/KitShader.h"

CPixelShader::CPixelShader(KitShader* a_pHandle) : CDeviceShader(a_pHandle, s_PixelCalls) {}

void CPixelShader::Bind(CShaderTarget* a_pTarget) {
    if (a_pTarget) a_pTarget->PrepareShaderDraw();
    KitPixelShaderSet(m_pHandle);
}
