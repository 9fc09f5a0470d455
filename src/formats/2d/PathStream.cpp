#include <cstring>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/KitFieldReader.h"
#include "formats/2d/TwoDReadHelpers.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitPath2d.h"

namespace {

constexpr uint32_t kPathRecordVersion = 1;
constexpr uint32_t kPathNodeSize = 24;

enum EPathFlags : uint32_t { PATH_CLOSED = 1, PATH_SECOND = 2, PATH_MORE = 4 };

// Reads one sub-path's header and nodes. A record version other than 1 leaves the sub-path
// empty and answers no flags (so the chain ends there).
bool SubPathRead(BinStream* a_pStream, Path2d* a_pPath, uint32_t* a_pui32Flags, bool* a_pbVersionOk) {
    uint32_t aui32Header[4];
    *a_pui32Flags = 0;
    *a_pbVersionOk = false;
    if (!ReadValues(a_pStream, aui32Header, 4)) return false;
    if (aui32Header[0] != kPathRecordVersion) return true;
    *a_pbVersionOk = true;
    uint32_t ui32Count = aui32Header[1];
    if (uint64_t(ui32Count) * kPathNodeSize > BinStreamRemaining(a_pStream)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_PATH2D, "%u path nodes beyond the bytes left", ui32Count);
        return false;
    }
    if (!Path2dSetNodeCount(a_pPath, ui32Count)) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_PATH2D, "no memory for %u path nodes", ui32Count);
        return false;
    }
    // Each node: its kind, then x, y, the normal's x and y and the length so far.
    Path2dNode* pNodes = a_pPath->m_pNodes;
    bool bRead = kitfields::Items(a_pStream, ui32Count, kPathNodeSize, CHUNK_PATH2D, "path nodes",
                                  [pNodes](const uint8_t* p, uint32_t a_ui32First, uint32_t a_ui32Run) {
                                      for (uint32_t i = 0; i < a_ui32Run; ++i, p += kPathNodeSize) {
                                          Path2dNode& node = pNodes[a_ui32First + i];
                                          node.m_ui32Kind = kitfields::Le32(p);
                                          node.m_fX = kitfields::LeF32(p + 4);
                                          node.m_fY = kitfields::LeF32(p + 8);
                                          node.m_fNormalX = kitfields::LeF32(p + 12);
                                          node.m_fNormalY = kitfields::LeF32(p + 16);
                                          node.m_fLength = kitfields::LeF32(p + 20);
                                      }
                                  });
    if (!bRead) return false;
    a_pPath->m_bClosed = (aui32Header[2] & PATH_CLOSED) ? 1 : 0;
    a_pPath->m_bSecond = (aui32Header[2] & PATH_SECOND) ? 1 : 0;
    a_pPath->m_ui32Kept = aui32Header[3];
    *a_pui32Flags = aui32Header[2];
    return true;
}

// Reads a whole chain into a new path; the first chunk's header was found by the caller.
Path2d* ChainRead(BinStream* a_pStream, bool* a_pbVersionOk) {
    Path2d* pHead = Path2dCreate();
    if (!pHead) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_PATH2D, "no memory for a path");
        return nullptr;
    }
    uint32_t ui32Flags;
    if (!SubPathRead(a_pStream, pHead, &ui32Flags, a_pbVersionOk)) {
        Path2dDestroy(pHead);
        return nullptr;
    }
    // Each further sub-path is a chunk of its own that follows directly; the chain is read
    // in a loop and bounded, so a file cannot make it recurse or run on.
    Path2d* pLast = pHead;
    for (uint32_t ui32Length = 1; ui32Flags & PATH_MORE; ++ui32Length) {
        if (ui32Length >= kPath2dMaxChain) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_PATH2D, "path chain longer than %u", kPath2dMaxChain);
            Path2dDestroy(pHead);
            return nullptr;
        }
        uint32_t ui32Size;
        Path2d* pNext = nullptr;
        bool bOk = BinStreamFindChunk(a_pStream, CHUNK_PATH2D, &ui32Size, nullptr);
        if (bOk) pNext = Path2dCreate();
        if (bOk && !pNext) BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_PATH2D, "no memory for a path");
        if (pNext) {
            pNext->m_pHead = pHead;
            pLast->m_pNext = pNext;
            pLast = pNext;
            bool bVersionOk;
            BinStreamChunkScope scope(a_pStream, ui32Size);
            bOk = SubPathRead(a_pStream, pNext, &ui32Flags, &bVersionOk);
        }
        if (!bOk || !pNext) {
            Path2dDestroy(pHead);
            return nullptr;
        }
    }
    return pHead;
}

}  // namespace

Path2d* PathStreamRead(BinStream* a_pStream) {
    bool bVersionOk;
    return ChainRead(a_pStream, &bVersionOk);
}

Path2d* PathStreamReadInto(Path2d* a_pPath, BinStream* a_pStream) {
    bool bVersionOk;
    Path2d* pRead = ChainRead(a_pStream, &bVersionOk);
    if (!pRead) return nullptr;
    if (!bVersionOk) {
        Path2dDestroy(pRead);
        return a_pPath;
    }
    // The given path takes the read chain's first sub-path and its tail.
    Path2dDestroyTail(a_pPath);
    delete[] a_pPath->m_pNodes;
    Path2d* pHead = a_pPath->m_pHead;
    *a_pPath = *pRead;
    a_pPath->m_pHead = pHead ? pHead : a_pPath;
    for (Path2d* pSub = a_pPath->m_pNext; pSub; pSub = pSub->m_pNext) pSub->m_pHead = a_pPath->m_pHead;
    pRead->m_pNodes = nullptr;
    pRead->m_pNext = nullptr;
    Path2dDestroy(pRead);
    return a_pPath;
}
