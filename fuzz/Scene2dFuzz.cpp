// Reads arbitrary bytes as a 2D animation chunk and plays it: every button label pressed,
// every message of its table posted to every animation, a few steps advanced with key
// frames blended, the queue worked and the scene drawn. Playing must stay inside the
// tables whatever their indices say, stop lists that run each other, and leave nothing
// behind when the player goes.
#include <cstdint>
#include <cstdlib>

#include "core/memory/CKMemoryManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitMaestro2d.h"
#include "platform/kit/2d/KitPlayer2d.h"
#include "platform/kit/2d/KitToolkit2d.h"

namespace {

constexpr size_t kMaxInput = 64 * 1024;
// Bounds on the work one input makes, whatever its tables hold.
constexpr uint32_t kQueue = 64;
constexpr uint32_t kMaxAnimationsPosted = 8;
constexpr uint32_t kMaxLabelsPressed = 64;
constexpr int kSteps = 6;

Font2d* g_pTitle = nullptr;

void Play(Kit2dPlayer* a_pPlayer, const Maestro2d* a_pMaestro) {
    a_pPlayer->SetInterpolation(true);
    uint32_t ui32Pressed = 0;
    for (size_t i = 0; i < a_pMaestro->m_Labels.size() && ui32Pressed < kMaxLabelsPressed; ++i) {
        if (a_pMaestro->m_Labels[i].m_ui32Word != LABEL2D_BUTTON) continue;
        ++ui32Pressed;
        a_pPlayer->PressButtonLabel(static_cast<int32_t>(i), kButton2dIdleToPressed);
        a_pPlayer->PressButtonLabel(static_cast<int32_t>(i), UINT32_MAX);
        a_pPlayer->ProcessMessages();
    }
    uint32_t ui32Animations = a_pPlayer->GetAnimationCount();
    for (uint32_t a = 0; a < ui32Animations && a < kMaxAnimationsPosted; ++a) {
        for (const Message2d& message : a_pMaestro->m_Messages)
            if (!a_pPlayer->Post(static_cast<int32_t>(a), message)) break;
        a_pPlayer->ProcessMessages();
    }
    for (int i = 0; i < kSteps; ++i) {
        a_pPlayer->Advance(0.3f);
        a_pPlayer->ApplyVisibleKeyframes();
        a_pPlayer->ProcessMessages();
        if (Graphic2d* pScene = a_pPlayer->GetScene()) Graphic2dRender(pScene);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!CKMemoryManager::GetInstance()) CreateMemoryManager();
    // A listed font, as the 2D manager leaves one, for the strings of the scene.
    g_pTitle = Font2dCreate();
    FontRegisterName(g_pTitle, "Title");
    Kit2dPlayerOpenModule();
    Kit2dPlayerSetQueueCapacity(kQueue);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* a_pData, size_t a_Size) {
    if (a_Size > kMaxInput) return 0;
    BinStream* pStream = BinStreamOpenMemory(a_pData, static_cast<uint32_t>(a_Size));
    if (!pStream) std::abort();
    KitErrorClear();
    Maestro2d* pMaestro = nullptr;
    if (BinStreamFindChunk(pStream, CHUNK_MAESTRO2D, nullptr, nullptr)) pMaestro = MaestroStreamRead(nullptr, pStream);
    BinStreamClose(pStream, nullptr);
    if (!pMaestro) return 0;
    Kit2dPlayer* pPlayer = Kit2dPlayerCreate(pMaestro);
    if (!pPlayer) std::abort();
    Play(pPlayer, pMaestro);
    Kit2dPlayerDestroy(pPlayer);
    if (FontListCount() != 1 || FontFind("Title") != g_pTitle) std::abort();
    return 0;
}
