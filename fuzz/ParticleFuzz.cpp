// Reads arbitrary bytes as an atomic's particle plugin data: the reader must fail
// cleanly, never crash, hang or leave emitters, tables or classes behind.
#include <cstdint>
#include <cstdlib>

#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/scene/ParticleStream.h"
#include "platform/kit/particles/KitParticle.h"
#include "platform/kit/KitPluginData.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size > kMaxInput) return 0;
    BinStream* pStream = BinStreamOpenMemory(a_pData, static_cast<uint32_t>(a_Size));
    if (!pStream) std::abort();
    KitErrorClear();
    int iAtomic = 0;
    KitPluginData plugins;
    bool bOk = ParticleAtomicStreamRead(pStream, static_cast<uint32_t>(a_Size), &iAtomic, &plugins);
    if (!bOk && plugins.Get(kParticlePluginId)) std::abort();
    plugins.DestroyAll();
    BinStreamClose(pStream, nullptr);
    if (ParticleTableCount() != 0 || ParticleClassCount(PARTICLE_CLASS_EMITTER) != 0 ||
        ParticleClassCount(PARTICLE_CLASS_PARTICLE) != 0)
        std::abort();
    return 0;
}
