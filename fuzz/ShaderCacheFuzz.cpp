// Reads arbitrary bytes as the shader cache, with the shader manager enabled: the reader
// must stop cleanly at a short file or a record over the token buffer, never crash or
// hang, and leave only whole entries, each in the bucket of its key, each shader holding
// tokens the device accepted; Release must give everything back.
#include <cstdint>
#include <cstdlib>

#include "core/io/CKStream.h"
#include "fuzz/FuzzInput.h"
#include "graphics/shaders/CShader.h"
#include "graphics/shaders/CShaderManager.h"
#include "graphics/shaders/ShaderTokenBuffer.h"
#include "platform/Platform.h"
#include "platform/kit/scene/KitShader.h"

namespace {

CShaderManager* g_pManager = nullptr;

void Check(const CShaderManager::CShaderTable& a_Table, uint32_t a_ui32VersionHigh) {
    uint32_t ui32Entries = 0;
    for (uint32_t b = 0; b < a_Table.GetBucketCount(); ++b) {
        for (auto* p = a_Table.GetBucket(b); p; p = p->m_pNext) {
            ++ui32Entries;
            if (a_Table.BucketOf(p->m_Key) != b) std::abort();
            if (!p->m_Value) continue;
            uint32_t ui32Count = 0;
            const uint32_t* pTokens = KitShaderGetFunction(p->m_Value->GetHandle(), &ui32Count);
            if (!pTokens || ui32Count == 0 || ui32Count > kShaderTokenBufferSize) std::abort();
            if ((pTokens[0] >> 16) != a_ui32VersionHigh || pTokens[ui32Count - 1] != KIT_SHADER_END) std::abort();
        }
    }
    if (ui32Entries != a_Table.GetCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::Platform::UseNull();
    g_pManager = new CShaderManager();
    g_pManager->SetEnabledForTest(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size > (4u << 20)) return 0;
    fuzzinput::ReadFromMemory(a_pData, a_Size, [](CKStream* a_pStream) {
        g_pManager->ReadCache(a_pStream);
        return 0;
    });
    Check(g_pManager->GetVertexShaders(), 0xFFFE);
    Check(g_pManager->GetPixelShaders(), 0xFFFF);
    g_pManager->Release();
    if (g_pManager->GetVertexShaders().GetCount() || g_pManager->GetPixelShaders().GetCount()) std::abort();
    return 0;
}
