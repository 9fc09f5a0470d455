/*
 * Loads a bank of animations from a record and owns them until the next successful load, Release
 * or destruction. Load reads a count, then for each animation a kit chunk followed by its bounds,
 * and collects them in a separate array that replaces the current bank once all are read. A
 * failure on the way frees what was collected and goes through RefuseRecord with a reason. Save
 * and AfterLoad do no work and answer 1.
 */
#include "graphics/anim/CSectorAnimation.h"

#include <new>

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "formats/anim/AnimationStream.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "graphics/scene/CAnimatedNode.h"
#include "graphics/textures/KitChunkReader.h"
#include "platform/kit/anim/KitAnimation.h"

K_REGISTER_CLASS(CSectorAnimation);

namespace {

constexpr const char* kBankRecord = "sector animation";

// Null slots are skipped, so a partly filled array can be passed too; the array itself goes with
// its animations.
void DestroyAnimations(KitAnimation** a_ppAnimations, uint32_t a_ui32Count) {
    for (uint32_t i = a_ui32Count; i-- > 0;)
        if (a_ppAnimations[i]) KitAnimationDestroy(a_ppAnimations[i]);
    delete[] a_ppAnimations;
}

// The next animation chunk, read whole; null (with the kit's reason) when there is none
// or it cannot be read.
KitAnimation* ReadAnimationChunk(CKStream* a_pStream, const char** a_pszWhy) {
    // Cleared first so that a message found after a failed read does not come from an error before
    // this call.
    KitErrorClear();
    BinStream* pBin = OpenKitChunkReader(a_pStream);
    uint32_t ui32Size = 0;
    uint64_t ui64Start = 0;
    KitAnimation* pAnimation = nullptr;
    *a_pszWhy = "no whole animation chunk follows";
    if (pBin && FindWholeChunk(pBin, CHUNK_ANIMATION, &ui32Size, &ui64Start)) {
        {
            BinStreamChunkScope chunk(pBin, ui32Size);
            pAnimation = AnimationStreamRead(pBin);
        }
        LeaveChunk(pBin, ui64Start, ui32Size);
        if (!pAnimation) *a_pszWhy = KitLastError().m_szMessage[0] ? KitLastError().m_szMessage : "unreadable";
    }
    CloseKitChunkReader(pBin);
    return pAnimation;
}

}  // namespace

CSectorAnimation::CSectorAnimation() : m_ui32Count(0), m_ppAnimations(nullptr) {}

CSectorAnimation::~CSectorAnimation() { Release(); }

void CSectorAnimation::Release() {
    if (m_ppAnimations) DestroyAnimations(m_ppAnimations, m_ui32Count);
    m_ppAnimations = nullptr;
    m_ui32Count = 0;
}

int CSectorAnimation::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    return 1;
}

int CSectorAnimation::Save(CKStream*, int) { return 1; }

int CSectorAnimation::AfterLoad(int) { return 1; }

int CSectorAnimation::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kBankRecord, "short read of the animation count");
    // Checked before allocating: at no less than 44 bytes each, 10 animations need at least 440
    // bytes, so a corrupt count is refused here.
    if (!a_pStream->CheckCount(ui32Count, kMinAnimationBytes))
        return RefuseRecord(a_pStream, kBankRecord, "%u animations cannot fit in the record", ui32Count);
    KitAnimation** ppAnimations = nullptr;
    if (ui32Count != 0) {
        // The trailing parentheses null every slot, which the cleanup after a failure part way
        // relies on.
        ppAnimations = new (std::nothrow) KitAnimation*[ui32Count]();
        if (!ppAnimations) return RefuseRecord(a_pStream, kBankRecord, "no memory for %u animations", ui32Count);
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        const char* szWhy = nullptr;
        KitAnimation* pAnimation = ReadAnimationChunk(a_pStream, &szWhy);
        if (pAnimation && pAnimation->m_ui32KeyFrameCount < 2) {
            KitAnimationDestroy(pAnimation);
            pAnimation = nullptr;
            szWhy = "fewer than two key frames";
        }
        // Stored before its bounds are read, so that a short read there frees this animation along
        // with the earlier ones.
        if (pAnimation) ppAnimations[i] = pAnimation;
        if (!pAnimation || !CAnimatedNode::ReadAnimationBounds(pAnimation, a_pStream)) {
            DestroyAnimations(ppAnimations, ui32Count);
            return RefuseRecord(a_pStream, kBankRecord, "animation %u of %u: %s", i, ui32Count,
                                pAnimation ? "short read of its bounds" : szWhy);
        }
    }
    // The old bank is dropped only now, so a refused record leaves it in place.
    Release();
    m_ui32Count = ui32Count;
    m_ppAnimations = ppAnimations;
    return 1;
}
