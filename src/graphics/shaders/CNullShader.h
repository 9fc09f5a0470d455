#pragma once
// A shader that binds and uploads nothing.
#include "graphics/shaders/CShader.h"

class CNullShader : public CShader {
public:
    bool Write(CKStream*) override { return true; }
    bool ReadTokens(CKStream*) override { return true; }
    void Bind(CShaderTarget*) override {}
    void SetConstant(const CShaderConstant*) override {}
    void UploadAll() override {}
};
