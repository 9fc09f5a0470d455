/*
 * Ties a kit chunk reader to a scope and uses it to read one atomic, giving either a whole object
 * or null with a reason.
 */
#include "graphics/render/KitChunkStream.h"

#include "core/io/CKStream.h"
#include "core/runtime/CoreUtilities.h"
#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/KitChildChunk.h"
#include "formats/KitError.h"
#include "graphics/textures/KitChunkReader.h"
#include "platform/kit/scene/KitScene.h"

KitChunkStream::KitChunkStream(CKStream* a_pStream) : m_pBinStream(OpenKitChunkReader(a_pStream)) {}

KitChunkStream::~KitChunkStream() { CloseKitChunkReader(m_pBinStream); }

KitAtomic* ReadKitAtomicChunk(CKStream* a_pStream, char* a_szWhy, uint32_t a_ui32WhySize) {
    // Cleared first, so that a message found at the end belongs to this read and not to an earlier
    // one.
    KitErrorClear();
    KitChunkStream stream(a_pStream);
    KitAtomic* pAtomic = nullptr;
    if (stream.Get()) {
        KitChildChunk chunk(stream.Get(), CHUNK_ATOMIC);
        if (chunk.Found()) pAtomic = AtomicStreamRead(stream.Get());
        // The engine stream goes on after the whole chunk.
        if (pAtomic && !chunk.Finish()) {
            // The atomic is already built here, so it must be destroyed before null is returned.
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
