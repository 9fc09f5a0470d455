/*
 * Lets the kit's chunk readers work on an engine stream and keeps them within one chunk. A caller
 * opens the reader, finds a chunk, lets a kit reader consume it, leaves the chunk and closes the
 * reader. FindWholeChunk supplies the start and size that LeaveChunk needs.
 */
#include "graphics/textures/KitChunkReader.h"

#include "core/io/CKStream.h"
#include "formats/BinStream.h"

namespace {

// A zero or negative result from the engine stream becomes 0 bytes, so an error code is never
// taken for a huge unsigned count.
uint32_t ReadThrough(void* a_pUser, void* a_pBuffer, uint32_t a_ui32Count) {
    int32_t i32Got = static_cast<CKStream*>(a_pUser)->Read(a_pBuffer, static_cast<int32_t>(a_ui32Count));
    return i32Got > 0 ? static_cast<uint32_t>(i32Got) : 0;
}

bool SkipThrough(void* a_pUser, uint32_t a_ui32Count) {
    return static_cast<CKStream*>(a_pUser)->Seek(static_cast<int32_t>(a_ui32Count), CKStream::SEEK_FROM_CURRENT) == 0;
}

}  // namespace

BinStream* OpenKitChunkReader(CKStream* a_pStream) {
    if (!a_pStream) return nullptr;
    BinStream* pBin = nullptr;
    if (KitStream* pKit = a_pStream->GetKitStream()) {
        pBin = BinStreamOpen(BINSTREAM_FILE, BINSTREAM_READ, pKit);
    } else {
        BinStreamCustom custom;
        custom.m_pfnRead = &ReadThrough;
        custom.m_pfnSkip = &SkipThrough;
        custom.m_pUser = a_pStream;
        pBin = BinStreamOpen(BINSTREAM_CUSTOM, BINSTREAM_READ, &custom);
    }
    // The engine stream knows where it ends; the chunk readers check their counts
    // against this end before they allocate.
    if (pBin) pBin->m_ui64Limit = BinStreamTell(pBin) + static_cast<uint64_t>(a_pStream->Remaining());
    return pBin;
}

void CloseKitChunkReader(BinStream* a_pBinStream) {
    if (a_pBinStream) BinStreamClose(a_pBinStream, nullptr);
}

bool FindWholeChunk(BinStream* a_pBinStream, uint32_t a_ui32Type, uint32_t* a_pui32Size, uint64_t* a_pui64DataStart) {
    uint32_t ui32Version = 0;
    if (!BinStreamFindChunk(a_pBinStream, a_ui32Type, a_pui32Size, &ui32Version)) return false;
    *a_pui64DataStart = BinStreamTell(a_pBinStream);
    // A chunk of 100 bytes with 60 left in the stream is refused here, although its header was
    // found.
    return *a_pui32Size <= BinStreamRemaining(a_pBinStream);
}

void LeaveChunk(BinStream* a_pBinStream, uint64_t a_ui64DataStart, uint32_t a_ui32Size) {
    uint64_t ui64End = a_ui64DataStart + a_ui32Size, ui64At = BinStreamTell(a_pBinStream);
    // With data starting at 112 and a size of 64 the end is 176; a reader that stopped at 150
    // leaves 26 bytes to skip. Without the comparison, a position beyond the end would make the
    // difference wrap.
    if (ui64At < ui64End) BinStreamSkip(a_pBinStream, static_cast<uint32_t>(ui64End - ui64At));
}
