#pragma once
// A precompiled shader of the shader cache: its device shader and the constant slots its
// key gives it. The base binds nothing; the null shader does nothing at all.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/memory/CKHeapObject.h"

class CKStream;
struct CShaderConstant;
struct KitShader;

// What a shader asks of the object it draws.
class CShaderTarget {
public:
    // The object has its shader parameters ready.
    virtual bool IsShaderReady() = 0;
    // The object's own preparation before its pixel shader is set.
    virtual void PrepareShaderDraw() = 0;
    virtual const void* GetShaderParameters() = 0;

protected:
    ~CShaderTarget() = default;
};

class CShader : public CKHeapObject {
public:
    static constexpr uint32_t kConstantStep = 50;

    CShader() = default;
    explicit CShader(KitShader* a_pHandle) : m_pHandle(a_pHandle) {}
    virtual ~CShader() = default;
    CShader(const CShader&) = delete;
    CShader& operator=(const CShader&) = delete;

    // Gives back the device shader.
    virtual void Release() {}
    // The device shader's byte code as a token count and the tokens, as ReadTokens reads it.
    virtual bool Write(CKStream* a_pStream) = 0;
    // A token count and the tokens, into the shared token buffer.
    virtual bool ReadTokens(CKStream* a_pStream) = 0;
    virtual void PrepareFor(CShaderTarget*) {}
    virtual void Bind(CShaderTarget* a_pTarget) = 0;
    // The slot's registers from its bank.
    virtual void SetConstant(const CShaderConstant* a_pSlot) = 0;
    // Every register and boolean of the stage's banks.
    virtual void UploadAll() = 0;

    // False when the heap cannot grow the list.
    bool AddConstant(CShaderConstant* a_pSlot) { return m_Constants.Append(a_pSlot) != 0; }
    const CKArray<CShaderConstant*, kConstantStep>& GetConstants() const { return m_Constants; }
    KitShader* GetHandle() const { return m_pHandle; }

protected:
    CKArray<CShaderConstant*, kConstantStep> m_Constants;
    KitShader* m_pHandle = nullptr;
};
