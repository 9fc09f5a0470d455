/*
 * Keeps shaders as checked copies of their tokens and records what is bound and set in one
 * file-wide state, without calling a graphics library. Both create calls go through one helper
 * that validates and copies, and the constant setters go through two templates that clamp to the
 * register arrays. Readers get the state by const reference, so a later bind or set shows through
 * a reference they already hold. Destroying a shader also edits that state. Pipelines are
 * separate: a plugin identifier and a data word, copied into an atomic.
 */
#include "platform/kit/scene/KitShader.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/kit/scene/KitScene.h"

namespace {

// Main thread only, as every draw call is.
KitShaderState g_State{};

// Only the first and last tokens are checked; those between are copied unread. The low half of the
// version is ignored, so 0xFFFE0200 and 0xFFFE0300 both pass as vertex shaders.
KitShader* CreateShader(EKitShaderStage a_eStage, uint32_t a_ui32VersionHigh, const uint32_t* a_pTokens,
                        uint32_t a_ui32Count) {
    if (!a_pTokens || a_ui32Count == 0) return nullptr;
    if ((a_pTokens[0] >> 16) != a_ui32VersionHigh || a_pTokens[a_ui32Count - 1] != KIT_SHADER_END) return nullptr;
    KitShader* pShader = new (std::nothrow) KitShader{a_eStage, nullptr, a_ui32Count};
    if (!pShader) return nullptr;
    pShader->m_pTokens = new (std::nothrow) uint32_t[a_ui32Count];
    if (!pShader->m_pTokens) {
        delete pShader;
        return nullptr;
    }
    std::memcpy(pShader->m_pTokens, a_pTokens, size_t(a_ui32Count) * 4);
    return pShader;
}

template <class T, uint32_t N, uint32_t W>
void SetRegisters(T (&a_aRegisters)[N][W], uint32_t a_ui32First, const T* a_pData, uint32_t a_ui32Count) {
    if (!a_pData || a_ui32First >= N) return;
    // The test above keeps a_ui32First below N, so the subtraction cannot wrap. With 32 pixel
    // registers, a first of 30 and a count of 5, two registers are written: 2 * 4 * 4 = 32 bytes.
    uint32_t ui32Count = std::min(a_ui32Count, N - a_ui32First);
    std::memcpy(a_aRegisters[a_ui32First], a_pData, size_t(ui32Count) * W * sizeof(T));
}

template <uint32_t N>
void SetBooleans(int32_t (&a_aRegisters)[N], uint32_t a_ui32First, const int32_t* a_pData, uint32_t a_ui32Count) {
    if (!a_pData || a_ui32First >= N) return;
    uint32_t ui32Count = std::min(a_ui32Count, N - a_ui32First);
    std::memcpy(a_aRegisters + a_ui32First, a_pData, size_t(ui32Count) * sizeof(int32_t));
}

}  // namespace

KitShader* KitVertexShaderCreate(const uint32_t* a_pTokens, uint32_t a_ui32Count) {
    return CreateShader(KIT_SHADER_VERTEX, KIT_VS_2_0 >> 16, a_pTokens, a_ui32Count);
}

KitShader* KitPixelShaderCreate(const uint32_t* a_pTokens, uint32_t a_ui32Count) {
    return CreateShader(KIT_SHADER_PIXEL, KIT_PS_2_0 >> 16, a_pTokens, a_ui32Count);
}

void KitShaderDestroy(KitShader* a_pShader) {
    if (!a_pShader) return;
    // Clear the bindings before the memory goes, or the state would keep a dangling pointer. This
    // unbinding does not raise m_ui32VertexShaderSets.
    if (g_State.m_pVertexShader == a_pShader) g_State.m_pVertexShader = nullptr;
    if (g_State.m_pPixelShader == a_pShader) g_State.m_pPixelShader = nullptr;
    delete[] a_pShader->m_pTokens;
    delete a_pShader;
}

const uint32_t* KitShaderGetFunction(const KitShader* a_pShader, uint32_t* a_pui32Count) {
    if (a_pui32Count) *a_pui32Count = a_pShader ? a_pShader->m_ui32TokenCount : 0;
    return a_pShader ? a_pShader->m_pTokens : nullptr;
}

void KitVertexShaderSet(KitShader* a_pShader) {
    // Binding the same shader again is not counted. From an empty state, setting A, A, B and null
    // leaves the counter at 3.
    if (g_State.m_pVertexShader == a_pShader) return;
    g_State.m_pVertexShader = a_pShader;
    ++g_State.m_ui32VertexShaderSets;
}

void KitPixelShaderSet(KitShader* a_pShader) { g_State.m_pPixelShader = a_pShader; }
KitShader* KitVertexShaderGetCurrent() { return g_State.m_pVertexShader; }
KitShader* KitPixelShaderGetCurrent() { return g_State.m_pPixelShader; }

void KitVertexShaderSetConstantF(uint32_t a_ui32First, const float* a_pData, uint32_t a_ui32Count) {
    SetRegisters(g_State.m_afVertexF, a_ui32First, a_pData, a_ui32Count);
}

void KitVertexShaderSetConstantB(uint32_t a_ui32First, const int32_t* a_pData, uint32_t a_ui32Count) {
    SetBooleans(g_State.m_ai32VertexB, a_ui32First, a_pData, a_ui32Count);
}

void KitPixelShaderSetConstantF(uint32_t a_ui32First, const float* a_pData, uint32_t a_ui32Count) {
    SetRegisters(g_State.m_afPixelF, a_ui32First, a_pData, a_ui32Count);
}

void KitPixelShaderSetConstantB(uint32_t a_ui32First, const int32_t* a_pData, uint32_t a_ui32Count) {
    SetBooleans(g_State.m_ai32PixelB, a_ui32First, a_pData, a_ui32Count);
}

// Only the address is kept, so the block must outlive any reading of it through the state.
void KitShaderSetParameterBlock(const void* a_pBlock) { g_State.m_pParameterBlock = a_pBlock; }

const KitShaderState& KitShaderGetState() { return g_State; }

// Shaders that were bound are not destroyed here; their owners still have to do that.
void KitShaderResetState() { g_State = KitShaderState{}; }

void KitShaderGetDeviceVersions(uint32_t* a_pui32VertexVersion, uint32_t* a_pui32PixelVersion) {
    // Reads the device caps (KitEngineGetDeviceCaps) once they exist; until then the GL 3.3 stand-in's.
    if (a_pui32VertexVersion) *a_pui32VertexVersion = KIT_VS_3_0;
    if (a_pui32PixelVersion) *a_pui32PixelVersion = KIT_PS_3_0;
}

KitPipeline* KitPipelineCreate(uint32_t a_ui32PluginId, uint32_t a_ui32Data) {
    return new (std::nothrow) KitPipeline{a_ui32PluginId, a_ui32Data};
}

void KitPipelineDestroy(KitPipeline* a_pPipeline) { delete a_pPipeline; }

// The two words are copied, so the pipeline may be destroyed afterwards. Null writes 0 to both,
// which selects the default pipeline.
void KitAtomicSetPipeline(KitAtomic* a_pAtomic, const KitPipeline* a_pPipeline) {
    if (!a_pAtomic) return;
    a_pAtomic->m_ui32PipelineId = a_pPipeline ? a_pPipeline->m_ui32PluginId : 0;
    a_pAtomic->m_ui32PipelineData = a_pPipeline ? a_pPipeline->m_ui32Data : 0;
}
