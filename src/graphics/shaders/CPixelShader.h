#pragma once
// A pixel shader of the cache; its constants go through the kit's pixel constant setter.
#include "graphics/shaders/CDeviceShader.h"

class CPixelShader : public CDeviceShader {
public:
    explicit CPixelShader(KitShader* a_pHandle);
    // The object's own preparation, then the pixel shader.
    void Bind(CShaderTarget* a_pTarget) override;
};
