#include "graphics/render/KitChunkStream.h"

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"
#include "formats/BinStream.h"
#include "formats/ClumpStream.h"
#include "formats/KitChildChunk.h"
#include "formats/KitError.h"
#include "platform/kit/KitScene.h"

namespace {

uint32_t ReadEngine(void* a_pUser, void* a_pBuffer, uint32_t a_ui32Count) {
    CKStream* pStream = static_cast<CKStream*>(a_pUser);
    int32_t i32Read = pStream->Read(a_pBuffer, static_cast<int32_t>(a_ui32Count));
    return i32Read > 0 ? static_cast<uint32_t>(i32Read) : 0;
}

bool SkipEngine(void* a_pUser, uint32_t a_ui32Count) {
    return static_cast<CKStream*>(a_pUser)->Skip(static_cast<int32_t>(a_ui32Count));
}

bool CloseEngine(void*) { return true; }

}  // namespace

KitChunkStream::KitChunkStream(CKStream* a_pStream) : m_pBinStream(nullptr) {
    BinStreamCustom custom;
    custom.m_pfnRead = &ReadEngine;
    custom.m_pfnSkip = &SkipEngine;
    custom.m_pfnClose = &CloseEngine;
    custom.m_pUser = a_pStream;
    m_pBinStream = BinStreamOpen(BINSTREAM_CUSTOM, BINSTREAM_READ, &custom);
    if (m_pBinStream) m_pBinStream->m_ui64Limit = static_cast<uint64_t>(a_pStream->Remaining());
}

KitChunkStream::~KitChunkStream() {
    if (m_pBinStream) BinStreamClose(m_pBinStream, nullptr);
}

KitAtomic* ReadKitAtomicChunk(CKStream* a_pStream, char* a_szWhy, uint32_t a_ui32WhySize) {
    KitErrorClear();
    KitChunkStream stream(a_pStream);
    KitAtomic* pAtomic = nullptr;
    if (stream.Get()) {
        KitChildChunk chunk(stream.Get(), CHUNK_ATOMIC);
        if (chunk.Found()) pAtomic = AtomicStreamRead(stream.Get());
        // The engine stream goes on after the whole chunk.
        if (pAtomic && !chunk.Finish()) {
            KitAtomicDestroy(pAtomic);
            pAtomic = nullptr;
        }
    }
    if (!pAtomic) {
        const KitError& error = KitLastError();
        StrCopyBounded(a_szWhy, error.m_szMessage[0] ? error.m_szMessage : "no atomic chunk", a_ui32WhySize);
    }
    return pAtomic;
}
