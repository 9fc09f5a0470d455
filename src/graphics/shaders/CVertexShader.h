#pragma once
// A vertex shader of the cache; its constants go to the device's vertex registers.
#include "graphics/shaders/CDeviceShader.h"

class CVertexShader : public CDeviceShader {
public:
    explicit CVertexShader(KitShader* a_pHandle);
    // Hands a ready object's shader parameters to the kit's constant state.
    void PrepareFor(CShaderTarget* a_pTarget) override;
    // Sets the shader unless it is the current one.
    void Bind(CShaderTarget* a_pTarget) override;
};
