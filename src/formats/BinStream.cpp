/*
 * Gives the kit one byte stream over open files, file names, memory blocks and user callbacks,
 * with chunk headers, 32-bit arrays, strings and matrices built on top of it. Chunked data passes
 * through the same few byte calls, so position, limit and access checks live there. The higher
 * readers first take a header, check its size against the bytes left, and then consume the
 * payload. A failure is recorded through the kit's error calls and reported as null, false or a
 * short count. The type of the last chunk found is kept per thread and names the chunk in later
 * failures that give no type.
 */
#include "formats/BinStream.h"

#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/memory/CKMemoryManager.h"
#include "formats/KitError.h"
#include "formats/KitFieldReader.h"
#include "platform/kit/KitFileSystem.h"

namespace {

// Smallest growth of a written memory block, so that many small writes do not each cause a
// reallocation.
constexpr uint32_t kMemoryBlockStep = 512;
constexpr uint32_t kStagingSize = 256;

uint64_t ReadableEnd(const BinStream* a_pStream) { return BinStreamReadableEnd(a_pStream); }

// Grows a memory stream opened for writing so that a_ui32Count more bytes fit.
bool MemoryReserve(BinStream* a_pStream, uint32_t a_ui32Count) {
    // The sum is taken in 64 bits so that it cannot wrap. With 512 bytes held, position 500 and
    // 100 more to write, 600 are needed and the block grows by the 512 step to 1024. A request
    // above 512 grows by its own size instead.
    BinStreamMemory& memory = a_pStream->m_Memory;
    uint64_t ui64Need = uint64_t(memory.m_ui32Position) + a_ui32Count;
    if (ui64Need <= memory.m_ui32Size) return true;
    uint64_t ui64Grow = a_ui32Count > kMemoryBlockStep ? a_ui32Count : kMemoryBlockStep;
    uint64_t ui64NewSize = uint64_t(memory.m_ui32Size) + ui64Grow;
    if (ui64NewSize < ui64Need) ui64NewSize = ui64Need;
    if (ui64NewSize > UINT32_MAX) return false;
    // The stream's pointer and size change only after the reallocation succeeds, so a failure
    // leaves the stream describing the block it had.
    void* pBlock = MemRealloc(memory.m_pBlock, static_cast<size_t>(ui64NewSize));
    if (!pBlock) return false;
    memory.m_pBlock = static_cast<uint8_t*>(pBlock);
    memory.m_ui32Size = static_cast<uint32_t>(ui64NewSize);
    return true;
}

}  // namespace

// ---------------------------------------------------------------- stamps

uint32_t KitPackStamp(uint32_t a_ui32Version, uint32_t a_ui32Build) {
    // Without a build only the version's upper part is kept: 0x305 becomes 3. With build 0x1234
    // the same version packs to 0xC51234, from 3 << 22, 5 << 16 and the build's low 16 bits. Bits
    // 6 and 7 of the version have no place in either form.
    if (a_ui32Build == 0) return a_ui32Version >> 8;
    return (((a_ui32Version >> 8) & 0xFF) << 22) | ((a_ui32Version & 0x3F) << 16) | (a_ui32Build & 0xFFFF);
}

// ---------------------------------------------------------------- open and close

BinStream* BinStreamOpen(uint32_t a_ui32Kind, uint32_t a_ui32Access, const void* a_pData) {
    // The arguments are checked before anything is allocated; past that point each failing branch
    // has to delete pStream itself. The access check relies on the access values lying in sequence
    // from read to append, and the kind check on the same for kinds.
    if (a_ui32Kind < BINSTREAM_FILE || a_ui32Kind > BINSTREAM_CUSTOM) {
        KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_BAD_KIND, 0, 0, "unknown stream kind %u", a_ui32Kind);
        return nullptr;
    }
    if (a_ui32Access < BINSTREAM_READ || a_ui32Access > BINSTREAM_APPEND) {
        KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_BAD_ACCESS, 0, 0, "unknown access %u", a_ui32Access);
        return nullptr;
    }
    // Only a memory stream may come without data, because a writer can start from an empty block.
    // The memory case below still refuses a null descriptor for reading.
    if (!a_pData && a_ui32Kind != BINSTREAM_MEMORY) {
        KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_BAD_KIND, 0, 0, "stream kind %u without its data", a_ui32Kind);
        return nullptr;
    }
    BinStream* pStream = new (std::nothrow) BinStream();
    if (!pStream) {
        KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_NO_MEMORY, 0, 0, "no memory for a stream");
        return nullptr;
    }
    pStream->m_ui32Kind = a_ui32Kind;
    pStream->m_ui32Access = a_ui32Access;
    pStream->m_bOwned = 1;
    switch (a_ui32Kind) {
        case BINSTREAM_FILE:
        // Both file kinds end up with a KitStream and share the rest of the set-up. They differ in
        // ownership: one opened here by name is closed by BinStreamClose, while one handed in
        // stays open for its owner.
        case BINSTREAM_FILENAME: {
            KitStream* pFile = a_ui32Kind == BINSTREAM_FILE
                                   ? const_cast<KitStream*>(static_cast<const KitStream*>(a_pData))
                                   : KitStreamOpen(static_cast<const char*>(a_pData), a_ui32Access);
            if (!pFile) {
                KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_FILE_OPEN, 0, 0, "cannot open \"%s\"",
                            static_cast<const char*>(a_pData));
                delete pStream;
                return nullptr;
            }
            pStream->m_pFile = pFile;
            // A file handed in may already stand past its start, so counting begins at its current
            // position. A failed tell, which is negative, counts as 0.
            int64_t i64Position = KitStreamTell(pFile);
            pStream->m_ui64Position = i64Position > 0 ? static_cast<uint64_t>(i64Position) : 0;
            // Only a reader gets a limit from the file's size, since a file being written has no
            // fixed end. If the size cannot be had, the limit keeps its initial value.
            int64_t i64Size = a_ui32Access == BINSTREAM_READ ? KitFileGetSize(pFile->m_pFile) : -1;
            if (i64Size >= 0) pStream->m_ui64Limit = static_cast<uint64_t>(i64Size);
            break;
        }
        case BINSTREAM_MEMORY: {
            const BinStreamMemory* pMemory = static_cast<const BinStreamMemory*>(a_pData);
            if (a_ui32Access == BINSTREAM_READ) {
                if (!pMemory || (!pMemory->m_pBlock && pMemory->m_ui32Size)) {
                    KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_BAD_ACCESS, 0, 0, "memory stream without a block");
                    delete pStream;
                    return nullptr;
                }
                // Reading copies the descriptor and not the bytes, so the caller's block must
                // outlive the stream. A start position beyond the block is pulled back to its end,
                // which makes the stream open with nothing left instead of pointing outside.
                pStream->m_Memory = *pMemory;
                if (pStream->m_Memory.m_ui32Position > pStream->m_Memory.m_ui32Size)
                    pStream->m_Memory.m_ui32Position = pStream->m_Memory.m_ui32Size;
                pStream->m_ui64Position = pStream->m_Memory.m_ui32Position;
                pStream->m_ui64Limit = pStream->m_Memory.m_ui32Size;
                break;
            }
            // Writing starts a block of our own; appending copies the caller's bytes first.
            uint32_t ui32Keep = a_ui32Access == BINSTREAM_APPEND && pMemory && pMemory->m_pBlock ? pMemory->m_ui32Size : 0;
            // The new stream's block is empty, so this makes the first allocation: at least 512
            // bytes, or as many as are to be kept. It must come before the copy below, which
            // writes straight into the block.
            if (!MemoryReserve(pStream, ui32Keep > kMemoryBlockStep ? ui32Keep : kMemoryBlockStep)) {
                KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_NO_MEMORY, 0, 0, "no memory for a stream block");
                delete pStream;
                return nullptr;
            }
            if (ui32Keep) std::memcpy(pStream->m_Memory.m_pBlock, pMemory->m_pBlock, ui32Keep);
            // Both positions start after the kept bytes, so the next write lands behind them. The
            // one in m_Memory indexes the block and m_ui64Position is the stream's common count;
            // the byte calls move them in step.
            pStream->m_Memory.m_ui32Position = ui32Keep;
            pStream->m_ui64Position = ui32Keep;
            break;
        }
        case BINSTREAM_CUSTOM:
            // The callback table is copied, so the caller's structure may go away once the stream
            // is open. Whatever m_pUser points to must stay valid until the stream is closed.
            pStream->m_Custom = *static_cast<const BinStreamCustom*>(a_pData);
            break;
    }
    return pStream;
}

// The stream is deleted even when closing its file or callback fails, so the pointer must not be
// used again whatever the answer. A stream of kind BINSTREAM_FILE leaves its file open.
bool BinStreamClose(BinStream* a_pStream, BinStreamMemory* a_pOutBlock) {
    if (!a_pStream) return false;
    bool bOk = true;
    switch (a_pStream->m_ui32Kind) {
        case BINSTREAM_FILENAME: bOk = KitStreamClose(a_pStream->m_pFile) == 0; break;
        case BINSTREAM_MEMORY:
            if (a_pStream->m_ui32Access != BINSTREAM_READ) {
                // A written block passes to the caller, who must then free it, or is freed here
                // when no one takes it. The size handed over is the number of bytes written, not
                // the capacity: 20 bytes in a 512-byte block give 20. For a reading stream
                // a_pOutBlock is left untouched.
                if (a_pOutBlock) {
                    a_pOutBlock->m_pBlock = a_pStream->m_Memory.m_pBlock;
                    a_pOutBlock->m_ui32Size = a_pStream->m_Memory.m_ui32Position;
                    a_pOutBlock->m_ui32Position = 0;
                } else {
                    MemFree(a_pStream->m_Memory.m_pBlock);
                }
            }
            break;
        case BINSTREAM_CUSTOM:
            if (a_pStream->m_Custom.m_pfnClose) bOk = a_pStream->m_Custom.m_pfnClose(a_pStream->m_Custom.m_pUser);
            break;
        default: break;
    }
    delete a_pStream;
    return bOk;
}

// ---------------------------------------------------------------- bytes

uint32_t BinStreamRead(BinStream* a_pStream, void* a_pBuffer, uint32_t a_ui32Count) {
    // Asking for nothing is no failure and records none, though it answers 0 just as a failed read
    // can.
    if (!a_pStream || a_ui32Count == 0) return 0;
    if (a_pStream->m_ui32Access != BINSTREAM_READ) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_ACCESS, 0, "read from a stream opened for writing");
        return 0;
    }
    // The request is cut to what lies before the readable end, so a read over the end still
    // delivers the bytes there are. With 10 left, a read of 16 copies 10, answers 10 and records a
    // past-end failure.
    uint64_t ui64End = ReadableEnd(a_pStream);
    uint64_t ui64Left = ui64End > a_pStream->m_ui64Position ? ui64End - a_pStream->m_ui64Position : 0;
    uint32_t ui32Want = ui64Left < a_ui32Count ? static_cast<uint32_t>(ui64Left) : a_ui32Count;
    uint32_t ui32Got = 0;
    switch (a_pStream->m_ui32Kind) {
        case BINSTREAM_MEMORY:
            if (ui32Want) std::memcpy(a_pBuffer, a_pStream->m_Memory.m_pBlock + a_pStream->m_Memory.m_ui32Position, ui32Want);
            a_pStream->m_Memory.m_ui32Position += ui32Want;
            ui32Got = ui32Want;
            break;
        case BINSTREAM_FILE:
        case BINSTREAM_FILENAME: {
            int64_t i64Got = ui32Want ? KitStreamRead(a_pStream->m_pFile, a_pBuffer, ui32Want) : 0;
            ui32Got = i64Got > 0 ? static_cast<uint32_t>(i64Got) : 0;
            break;
        }
        case BINSTREAM_CUSTOM:
            if (a_pStream->m_Custom.m_pfnRead && ui32Want)
                ui32Got = a_pStream->m_Custom.m_pfnRead(a_pStream->m_Custom.m_pUser, a_pBuffer, ui32Want);
            // The callback's count is not taken beyond what was asked, which keeps the stream's
            // position within the readable end.
            if (ui32Got > ui32Want) ui32Got = ui32Want;
            break;
    }
    a_pStream->m_ui64Position += ui32Got;
    if (ui32Got < a_ui32Count)
        BinStreamFail(a_pStream, KIT_ERR_PAST_END, 0, "read of %u bytes past the end (%u given)", a_ui32Count, ui32Got);
    return ui32Got;
}

// All or nothing for the caller: a short read answers null, although part of the buffer may
// already be filled and the stream has moved on by the bytes it got.
BinStream* BinStreamReadOrFail(BinStream* a_pStream, void* a_pBuffer, uint32_t a_ui32Count) {
    if (!a_pStream) return nullptr;
    if (a_ui32Count == 0) return a_pStream;
    // When the stream can lend the bytes directly, one copy finishes the read. Lending also moves
    // the stream past them, so nothing is to be skipped afterwards; BinStreamSkip relies on the
    // same effect.
    if (const uint8_t* pLent = BinStreamLend(a_pStream, a_ui32Count)) {
        std::memcpy(a_pBuffer, pLent, a_ui32Count);
        return a_pStream;
    }
    if (BinStreamRead(a_pStream, a_pBuffer, a_ui32Count) != a_ui32Count) {
        // BinStreamRead has already recorded its own failure by now; this one follows it, so
        // callers find the short-read code.
        BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, 0, "short read of %u bytes", a_ui32Count);
        return nullptr;
    }
    return a_pStream;
}

// A count of 0 succeeds before the access check, so even a reading stream accepts an empty write.
// The common position moves only after the whole count has been written.
BinStream* BinStreamWrite(BinStream* a_pStream, const void* a_pBuffer, uint32_t a_ui32Count) {
    if (!a_pStream) return nullptr;
    if (a_ui32Count == 0) return a_pStream;
    if (a_pStream->m_ui32Access == BINSTREAM_READ) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_ACCESS, 0, "write to a stream opened for reading");
        return nullptr;
    }
    bool bOk = false;
    switch (a_pStream->m_ui32Kind) {
        case BINSTREAM_MEMORY:
            // Room is made before the copy because growing may move the block; the address is
            // therefore taken from m_Memory afterwards.
            if (!MemoryReserve(a_pStream, a_ui32Count)) {
                BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, 0, "no memory to grow the block by %u bytes", a_ui32Count);
                return nullptr;
            }
            std::memcpy(a_pStream->m_Memory.m_pBlock + a_pStream->m_Memory.m_ui32Position, a_pBuffer, a_ui32Count);
            a_pStream->m_Memory.m_ui32Position += a_ui32Count;
            bOk = true;
            break;
        case BINSTREAM_FILE:
        case BINSTREAM_FILENAME: bOk = KitStreamWrite(a_pStream->m_pFile, a_pBuffer, a_ui32Count) == a_ui32Count; break;
        case BINSTREAM_CUSTOM:
            bOk = a_pStream->m_Custom.m_pfnWrite &&
                  a_pStream->m_Custom.m_pfnWrite(a_pStream->m_Custom.m_pUser, a_pBuffer, a_ui32Count);
            break;
    }
    if (!bOk) {
        BinStreamFail(a_pStream, KIT_ERR_SHORT_WRITE, 0, "short write of %u bytes", a_ui32Count);
        return nullptr;
    }
    a_pStream->m_ui64Position += a_ui32Count;
    return a_pStream;
}

// Sends the data in pieces of at most 256 bytes, so 600 bytes become writes of 256, 256 and 88. If
// a later piece fails, the earlier ones stay written.
BinStream* BinStreamWriteBuffered(BinStream* a_pStream, const void* a_pBuffer, uint32_t a_ui32Count) {
    uint8_t aui8Staging[kStagingSize];
    const uint8_t* pIn = static_cast<const uint8_t*>(a_pBuffer);
    while (a_ui32Count) {
        uint32_t ui32Piece = a_ui32Count < kStagingSize ? a_ui32Count : kStagingSize;
        std::memcpy(aui8Staging, pIn, ui32Piece);
        if (!BinStreamWrite(a_pStream, aui8Staging, ui32Piece)) return nullptr;
        pIn += ui32Piece;
        a_ui32Count -= ui32Piece;
    }
    return a_pStream;
}

BinStream* BinStreamSkip(BinStream* a_pStream, uint32_t a_ui32Count) {
    if (!a_pStream) return nullptr;
    // Bytes that can be lent are skipped by the lending itself, which moves the position; the
    // pointer is only tested. Streams that cannot lend go on below.
    if (a_ui32Count == 0 || BinStreamLend(a_pStream, a_ui32Count)) return a_pStream;
    if (a_pStream->m_ui32Access != BINSTREAM_READ) {
        // Writers skip by writing zeros.
        uint8_t aui8Zeros[kStagingSize] = {};
        while (a_ui32Count) {
            uint32_t ui32Piece = a_ui32Count < kStagingSize ? a_ui32Count : kStagingSize;
            if (!BinStreamWrite(a_pStream, aui8Zeros, ui32Piece)) return nullptr;
            a_ui32Count -= ui32Piece;
        }
        return a_pStream;
    }
    uint64_t ui64End = ReadableEnd(a_pStream);
    uint64_t ui64Left = ui64End > a_pStream->m_ui64Position ? ui64End - a_pStream->m_ui64Position : 0;
    if (a_ui32Count > ui64Left) {
        // Skipping past the end leaves the stream at the end.
        BinStreamSkip(a_pStream, static_cast<uint32_t>(ui64Left));
        BinStreamFail(a_pStream, KIT_ERR_PAST_END, 0, "skip of %u bytes past the end", a_ui32Count);
        return nullptr;
    }
    bool bOk = true;
    switch (a_pStream->m_ui32Kind) {
        case BINSTREAM_MEMORY: a_pStream->m_Memory.m_ui32Position += a_ui32Count; break;
        case BINSTREAM_FILE:
        case BINSTREAM_FILENAME: bOk = KitStreamSkip(a_pStream->m_pFile, a_ui32Count); break;
        case BINSTREAM_CUSTOM:
            if (a_pStream->m_Custom.m_pfnSkip) {
                bOk = a_pStream->m_Custom.m_pfnSkip(a_pStream->m_Custom.m_pUser, a_ui32Count);
            } else {
                // A callback stream without a skip function is read into a scratch buffer and the
                // bytes are dropped. Any piece that comes back short ends the loop as a failure.
                uint8_t aui8Scratch[kStagingSize];
                uint32_t ui32Left = a_ui32Count;
                while (bOk && ui32Left) {
                    uint32_t ui32Piece = ui32Left < kStagingSize ? ui32Left : kStagingSize;
                    bOk = a_pStream->m_Custom.m_pfnRead &&
                          a_pStream->m_Custom.m_pfnRead(a_pStream->m_Custom.m_pUser, aui8Scratch, ui32Piece) == ui32Piece;
                    ui32Left -= ui32Piece;
                }
            }
            break;
    }
    if (!bOk) {
        BinStreamFail(a_pStream, KIT_ERR_PAST_END, 0, "skip of %u bytes failed", a_ui32Count);
        return nullptr;
    }
    a_pStream->m_ui64Position += a_ui32Count;
    return a_pStream;
}


// ---------------------------------------------------------------- chunk headers

bool BinStreamReadChunkHeader(BinStream* a_pStream, uint32_t* a_pui32Type, uint32_t* a_pui32Size,
                              uint32_t* a_pui32Version, uint32_t* a_pui32Build) {
    ChunkHeaderInfo info;
    if (!BinStreamReadChunkHeaderInfo(a_pStream, &info)) return false;
    // Each output may be null when the caller has no use for it, and none is written if the header
    // fails.
    if (a_pui32Type) *a_pui32Type = info.m_ui32Type;
    if (a_pui32Size) *a_pui32Size = info.m_ui32Size;
    if (a_pui32Version) *a_pui32Version = info.m_ui32Version;
    if (a_pui32Build) *a_pui32Build = info.m_ui32Build;
    return true;
}

namespace {

// The header's three words: type, size and stamp. A size beyond what remains fails.
bool ReadHeaderWords(BinStream* a_pStream, uint32_t* a_pui32Words) {
    // Declared outside the branch below because pHeader may point into it until the three words
    // are decoded.
    uint8_t aui8Header[kChunkHeaderSize];
    const uint8_t* pHeader = BinStreamLend(a_pStream, kChunkHeaderSize);
    if (!pHeader) {
        if (!BinStreamReadOrFail(a_pStream, aui8Header, kChunkHeaderSize)) return false;
        pHeader = aui8Header;
    }
    for (int i = 0; i < 3; ++i) a_pui32Words[i] = kitfields::Le32(pHeader + 4 * i);
    // By now the header is consumed, so the bytes left are those after it. Checking here lets
    // callers size, skip and allocate by the chunk's size without testing it again. The type is
    // passed on explicitly because the remembered one still belongs to an earlier chunk.
    if (a_pui32Words[1] > BinStreamRemaining(a_pStream)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, a_pui32Words[0], "chunk of %u bytes larger than the %llu left",
                      a_pui32Words[1], static_cast<unsigned long long>(BinStreamRemaining(a_pStream)));
        return false;
    }
    return true;
}

}  // namespace

// Takes whatever header comes next and does not judge its version; callers that care must test it.
// On failure a_pInfo is left as it was.
BinStream* BinStreamReadChunkHeaderInfo(BinStream* a_pStream, ChunkHeaderInfo* a_pInfo) {
    uint32_t aui32Words[3];
    if (!ReadHeaderWords(a_pStream, aui32Words)) return nullptr;
    a_pInfo->m_ui32Type = aui32Words[0];
    a_pInfo->m_ui32Size = aui32Words[1];
    KitUnpackStamp(aui32Words[2], &a_pInfo->m_ui32Version, &a_pInfo->m_ui32Build);
    // Must follow the assignment of the type, which is all ChunkIsComplex looks at.
    a_pInfo->m_ui32IsComplex = ChunkIsComplex(a_pInfo);
    return a_pStream;
}

// a_ui32Size counts the payload without this header. For a chunk that holds others it must include
// their headers, as MatrixChunkWrite shows.
BinStream* BinStreamWriteChunkHeader(BinStream* a_pStream, uint32_t a_ui32Type, uint32_t a_ui32Size,
                                     uint32_t a_ui32Version, uint32_t a_ui32Build) {
    uint8_t aui8Header[kChunkHeaderSize];
    kitfields::PutLe32(aui8Header, a_ui32Type);
    kitfields::PutLe32(aui8Header + 4, a_ui32Size);
    kitfields::PutLe32(aui8Header + 8, KitPackStamp(a_ui32Version, a_ui32Build));
    return BinStreamWrite(a_pStream, aui8Header, kChunkHeaderSize);
}

// Walks the chunks at the current level and leaves the stream at the start of the wanted payload.
// Chunks of another type are skipped whole, so a match nested inside one is not found. If there is
// no match the walk ends when a header can no longer be read, and that failure is the one
// reported.
bool BinStreamFindChunkFrom(BinStream* a_pStream, uint32_t a_ui32Type, uint32_t* a_pui32Size, uint32_t* a_pui32Version) {
    uint32_t aui32Words[3];
    for (;;) {
        if (!ReadHeaderWords(a_pStream, aui32Words)) return false;
        if (aui32Words[0] == a_ui32Type) break;
        if (!BinStreamSkip(a_pStream, aui32Words[1])) return false;
    }
    // Set before the version test, so that this and later failures which name no chunk are
    // attributed to the one just found. Versions of skipped chunks are not looked at.
    t_ui32KitFoundType = a_ui32Type;
    uint32_t ui32Version;
    KitUnpackStamp(aui32Words[2], &ui32Version, nullptr);
    if (!KitVersionAccepted(ui32Version)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_VERSION, a_ui32Type, "version 0x%X outside 0x%X..0x%X", ui32Version,
                      kKitVersionMin, kKitVersionMax);
        return false;
    }
    if (a_pui32Size) *a_pui32Size = aui32Words[1];
    if (a_pui32Version) *a_pui32Version = ui32Version;
    return true;
}

// Goes by the type number alone; 12 and 13, for example, lie between two ranges and give 0.
uint32_t ChunkIsComplex(const ChunkHeaderInfo* a_pInfo) {
    uint32_t t = a_pInfo->m_ui32Type;
    return ((t >= 5 && t <= 11) || (t >= 14 && t <= 16) || t == 18 || t == 20 || t == 26) ? 1 : 0;
}

// ---------------------------------------------------------------- arrays

namespace {

// Whole 32-bit values only: a trailing part of one is a short read.
bool WholeValues(BinStream* a_pStream, uint32_t a_ui32Bytes) {
    // Tested before any byte is read, so a refused array leaves the stream where it was. Ten bytes
    // fail; twelve are three values.
    if (a_ui32Bytes % 4 == 0) return true;
    BinStreamFail(a_pStream, KIT_ERR_SHORT_READ, 0, "array of %u bytes is no whole number of values", a_ui32Bytes);
    return false;
}

// Each 32-bit value of a_pIn (host order) little-endian, through the staging buffer.
BinStream* WriteWords(BinStream* a_pStream, const void* a_pIn, uint32_t a_ui32Bytes) {
    const uint8_t* pIn = static_cast<const uint8_t*>(a_pIn);
    uint8_t aui8Staging[kStagingSize];
    uint32_t ui32Values = a_ui32Bytes / 4;
    for (uint32_t ui32Done = 0; ui32Done < ui32Values;) {
        uint32_t ui32Run = ui32Values - ui32Done < kStagingSize / 4 ? ui32Values - ui32Done : kStagingSize / 4;
        for (uint32_t i = 0; i < ui32Run; ++i) {
            uint32_t ui32Word;
            // Copied bytewise because the input may not be aligned for 32-bit access. The buffer
            // holds 64 values, so 300 bytes go out as runs of 64 and 11.
            std::memcpy(&ui32Word, pIn + 4 * (ui32Done + i), 4);
            kitfields::PutLe32(aui8Staging + 4 * i, ui32Word);
        }
        if (!BinStreamWrite(a_pStream, aui8Staging, 4 * ui32Run)) return nullptr;
        ui32Done += ui32Run;
    }
    // A trailing part of a value goes as it is.
    if (a_ui32Bytes % 4 && !BinStreamWrite(a_pStream, pIn + 4 * ui32Values, a_ui32Bytes % 4)) return nullptr;
    return a_pStream;
}

}  // namespace

// The size is in bytes, not values, here and in the three array calls that follow. The values
// arrive in host order.
BinStream* BinStreamReadInt32s(BinStream* a_pStream, void* a_pOut, uint32_t a_ui32Bytes) {
    if (!WholeValues(a_pStream, a_ui32Bytes)) return nullptr;
    uint8_t* pOut = static_cast<uint8_t*>(a_pOut);
    return kitfields::Words(a_pStream, pOut, a_ui32Bytes / 4, 0, "array") ? a_pStream : nullptr;
}

BinStream* BinStreamWriteInt32s(BinStream* a_pStream, const void* a_pIn, uint32_t a_ui32Bytes) {
    return WriteWords(a_pStream, a_pIn, a_ui32Bytes);
}

BinStream* BinStreamReadReals(BinStream* a_pStream, float* a_pOut, uint32_t a_ui32Bytes) {
    if (!WholeValues(a_pStream, a_ui32Bytes)) return nullptr;
    return kitfields::F32s(a_pStream, a_pOut, a_ui32Bytes / 4, 0, "array") ? a_pStream : nullptr;
}

BinStream* BinStreamWriteReals(BinStream* a_pStream, const float* a_pIn, uint32_t a_ui32Bytes) {
    return WriteWords(a_pStream, a_pIn, a_ui32Bytes);
}

// ---------------------------------------------------------------- strings

uint32_t StringChunkSize(const char* a_szText) {
    size_t length = a_szText ? std::strlen(a_szText) : 0;
    // Room for the terminator, rounded up to a multiple of four: lengths 0 and 3 give 4, while
    // length 4 gives 8. The text is thus followed by one to four zeros. Null counts as empty text.
    return static_cast<uint32_t>((length + 4) & ~size_t(3));
}

const char* StringChunkWrite(const char* a_szText, BinStream* a_pStream) {
    const char* szText = a_szText ? a_szText : "";
    size_t length = std::strlen(szText);
    // Keeps the length plus the 4 added in StringChunkSize within 32 bits; otherwise the size cast
    // there would cut it short.
    if (length >= UINT32_MAX - 4) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_STRING, "text too long");
        return nullptr;
    }
    uint32_t ui32Size = StringChunkSize(szText);
    if (!BinStreamWriteChunkHeader(a_pStream, CHUNK_STRING, ui32Size)) return nullptr;
    if (!BinStreamWrite(a_pStream, szText, static_cast<uint32_t>(length))) return nullptr;
    static const uint8_t kZeros[4] = {};
    if (!BinStreamWrite(a_pStream, kZeros, ui32Size - static_cast<uint32_t>(length))) return nullptr;
    // Null text answers the empty string and not null, so a null answer always means failure.
    return szText;
}

// Reads into a_pBuffer, or with a null buffer into a new block from MemAlloc that the caller must
// free with MemFree. Other chunks before the string are skipped.
char* StringChunkRead(char* a_pBuffer, uint32_t a_ui32BufferSize, BinStream* a_pStream) {
    // The usual case: a terminated string next in a memory block that fits the buffer.
    if (const uint8_t* pHeader = a_pBuffer ? BinStreamPeek(a_pStream, kChunkHeaderSize) : nullptr) {
        // Peeking does not move the stream, so when any condition fails the general path below
        // starts again at the same header and reports what is wrong. The buffer and terminator are
        // tested before the copy, and only BinStreamPass consumes header and text.
        uint32_t ui32Size = kitfields::Le32(pHeader + 4);
        if (kitfields::Le32(pHeader) == CHUNK_STRING && KitVersionAccepted(KitStampVersion(kitfields::Le32(pHeader + 8))) &&
            ui32Size && ui32Size <= a_ui32BufferSize && BinStreamPeek(a_pStream, uint64_t(kChunkHeaderSize) + ui32Size) &&
            std::memchr(pHeader + kChunkHeaderSize, 0, ui32Size)) {
            std::memcpy(a_pBuffer, pHeader + kChunkHeaderSize, ui32Size);
            BinStreamPass(a_pStream, kChunkHeaderSize + ui32Size);
            return a_pBuffer;
        }
    }
    ChunkHeaderInfo info;
    for (;;) {
        // Taken before the header is read so that a version failure points at the header itself;
        // BinStreamFail would give the position after it. Unlike BinStreamFindChunkFrom, this loop
        // also tests the version of chunks it would skip.
        uint64_t ui64At = BinStreamTell(a_pStream);
        if (!BinStreamReadChunkHeaderInfo(a_pStream, &info)) return nullptr;
        if (!KitVersionAccepted(info.m_ui32Version)) {
            KitErrorSet(KIT_MODULE_GRAPHICS, KIT_ERR_BAD_VERSION, info.m_ui32Type, ui64At, "version 0x%X not accepted",
                        info.m_ui32Version);
            return nullptr;
        }
        if (info.m_ui32Type == CHUNK_STRING || info.m_ui32Type == CHUNK_WIDE_STRING) break;
        if (!BinStreamSkip(a_pStream, info.m_ui32Size)) return nullptr;
    }
    bool bWide = info.m_ui32Type == CHUNK_WIDE_STRING;
    // From here on counts are in characters of the result, one byte each. A wide chunk of 9 bytes
    // gives 4 characters, and its odd last byte is skipped after the text so that the stream ends
    // at the next chunk.
    uint32_t ui32Chars = bWide ? info.m_ui32Size / 2 : info.m_ui32Size;
    // An empty chunk is the empty text.
    uint32_t ui32Need = ui32Chars ? ui32Chars : 1;
    if (a_pBuffer && ui32Need > a_ui32BufferSize) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, info.m_ui32Type, "string of %u bytes longer than its buffer of %u",
                      ui32Chars, a_ui32BufferSize);
        return nullptr;
    }
    char* pText = a_pBuffer ? a_pBuffer : static_cast<char*>(MemAlloc(ui32Need));
    if (!pText) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, info.m_ui32Type, "no memory for a string of %u bytes", ui32Need);
        return nullptr;
    }
    bool bOk = true;
    if (!bWide) {
        bOk = BinStreamReadOrFail(a_pStream, pText, ui32Chars) != nullptr;
    } else {
        // Each character is the low byte of its 16-bit unit.
        bOk = kitfields::Items(a_pStream, ui32Chars, 2, info.m_ui32Type, "wide string",
                               [pText](const uint8_t* p, uint32_t first, uint32_t n) {
                                   for (uint32_t i = 0; i < n; ++i) pText[first + i] = static_cast<char>(p[2 * i]);
                               });
        if (bOk && (info.m_ui32Size & 1)) bOk = BinStreamSkip(a_pStream, 1) != nullptr;
    }
    if (bOk && ui32Chars == 0) pText[0] = 0;
    // The terminator has to be in the chunk's own data; none is added for text that fills it,
    // which is refused instead. The search covers ui32Need bytes, so an empty chunk finds the zero
    // just stored.
    if (bOk && !std::memchr(pText, 0, ui32Need)) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, info.m_ui32Type, "unterminated string of %u bytes", ui32Chars);
        bOk = false;
    }
    if (!bOk) {
        // Only a block allocated here is freed. A caller's buffer stays theirs and may hold
        // partial text after a failure.
        if (!a_pBuffer) MemFree(pText);
        return nullptr;
    }
    return pText;
}

// ---------------------------------------------------------------- matrices

namespace {
constexpr uint32_t kMatrixStructSize = 52;

float Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// The output must not overlap an input, because out[0] is written while a and b are still to be
// read.
void Cross(const float* a, const float* b, float* out) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}
void Normalize(float* v, const float* fallback) {
    float fLength = std::sqrt(Dot(v, v));
    // Too short a vector has no usable direction and dividing by its length would blow up, so the
    // fallback axis is taken. A length that is not a number fails the comparison too and ends
    // there as well.
    if (fLength > 1e-12f) {
        for (int i = 0; i < 3; ++i) v[i] /= fLength;
    } else {
        for (int i = 0; i < 3; ++i) v[i] = fallback[i];
    }
}
}  // namespace

void KitMatrixOrthonormalize(KitMatrix* a_pMatrix) {
    // The at axis leads; right and up are rebuilt square to it.
    static const float kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1};
    Normalize(a_pMatrix->m_afAt, kZ);
    float afRight[3];
    Cross(a_pMatrix->m_afUp, a_pMatrix->m_afAt, afRight);
    // Up parallel to at gives a product near zero, so the y axis stands in for up, and then the x
    // axis if at itself runs along y. With at and up both (0,1,0), right becomes (0,0,1) and up
    // (1,0,0). The dot product is a squared length, so the bound means a length of about 1e-6.
    if (Dot(afRight, afRight) < 1e-12f) Cross(kY, a_pMatrix->m_afAt, afRight);
    if (Dot(afRight, afRight) < 1e-12f) Cross(kX, a_pMatrix->m_afAt, afRight);
    Normalize(afRight, kX);
    std::memcpy(a_pMatrix->m_afRight, afRight, sizeof(afRight));
    // Needs the finished at and right; both are unit and square to each other, so up comes out
    // unit as well. The position is not touched.
    Cross(a_pMatrix->m_afAt, a_pMatrix->m_afRight, a_pMatrix->m_afUp);
    Normalize(a_pMatrix->m_afUp, kY);
    a_pMatrix->m_ui32Flags |= 3;
}

const KitMatrix* MatrixChunkWrite(const KitMatrix* a_pMatrix, BinStream* a_pStream) {
    // Worked on as a copy, so the caller's matrix stays as it is even when the written one is
    // squared up. That happens only when both low flag bits are set; other matrices are written
    // with their axes unchanged.
    KitMatrix copy = *a_pMatrix;
    if ((copy.m_ui32Flags & 3) == 3) KitMatrixOrthonormalize(&copy);
    uint8_t aui8Record[kMatrixStructSize];
    const float* apfVectors[4] = {copy.m_afRight, copy.m_afUp, copy.m_afAt, copy.m_afPos};
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 3; ++i) kitfields::PutLe32(aui8Record + 12 * v + 4 * i, std::bit_cast<uint32_t>(apfVectors[v][i]));
    kitfields::PutLe32(aui8Record + 48, copy.m_ui32Flags & 3);
    // The outer chunk holds the inner one with its header, so its size is 52 plus a header. The 52
    // bytes are four vectors of 12 and the flags at offset 48.
    if (!BinStreamWriteChunkHeader(a_pStream, CHUNK_MATRIX, kMatrixStructSize + kChunkHeaderSize)) return nullptr;
    if (!BinStreamWriteChunkHeader(a_pStream, CHUNK_STRUCT, kMatrixStructSize)) return nullptr;
    if (!BinStreamWrite(a_pStream, aui8Record, sizeof(aui8Record))) return nullptr;
    return a_pMatrix;
}

KitMatrix* MatrixChunkRead(BinStream* a_pStream, KitMatrix* a_pMatrix) {
    uint32_t ui32Size;
    // The caller must already have consumed the matrix chunk's header. Were it still ahead, the
    // search would skip that chunk whole, together with the record inside it.
    if (!BinStreamFindChunk(a_pStream, CHUNK_STRUCT, &ui32Size, nullptr)) return nullptr;
    uint8_t aui8Record[kMatrixStructSize] = {};
    // A shorter record leaves the rest zero, so one of 48 bytes has flags 0 and is not squared up.
    // The excess of a longer one is skipped to leave the stream behind the chunk.
    uint32_t ui32Take = ui32Size < kMatrixStructSize ? ui32Size : kMatrixStructSize;
    if (!BinStreamReadOrFail(a_pStream, aui8Record, ui32Take)) return nullptr;
    if (!BinStreamSkip(a_pStream, ui32Size - ui32Take)) return nullptr;
    // Allocated only after the reads have succeeded, so the failures above have nothing to free.
    // Without a_pMatrix the caller owns the new block.
    KitMatrix* pMatrix = a_pMatrix ? a_pMatrix : static_cast<KitMatrix*>(MemAlloc(sizeof(KitMatrix)));
    if (!pMatrix) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_MATRIX, "no memory for a matrix");
        return nullptr;
    }
    *pMatrix = KitMatrix{};
    float* apfVectors[4] = {pMatrix->m_afRight, pMatrix->m_afUp, pMatrix->m_afAt, pMatrix->m_afPos};
    for (int v = 0; v < 4; ++v)
        for (int i = 0; i < 3; ++i) apfVectors[v][i] = kitfields::LeF32(aui8Record + 12 * v + 4 * i);
    pMatrix->m_ui32Flags = kitfields::Le32(aui8Record + 48) & 3;
    if (pMatrix->m_ui32Flags == 3) KitMatrixOrthonormalize(pMatrix);
    return pMatrix;
}

// ---------------------------------------------------------------- failures

void BinStreamFail(BinStream* a_pStream, uint32_t a_ui32Code, uint32_t a_ui32ChunkType, const char* a_szFormat, ...) {
    va_list args;
    va_start(args, a_szFormat);
    // A chunk type of 0 means the caller knows none, and the last one found on this thread is used
    // in its place.
    KitErrorSetV(KIT_MODULE_GRAPHICS, a_ui32Code, a_ui32ChunkType ? a_ui32ChunkType : t_ui32KitFoundType,
                 BinStreamTell(a_pStream), a_szFormat, args);
    va_end(args);
}

BinStream* BinStreamOpenMemory(const void* a_pData, uint32_t a_ui32Size) {
    BinStreamMemory memory;
    // The const is cast away only to fit the descriptor; the stream is opened for reading, so the
    // block is not written. The bytes are not copied and must outlive the stream. Null data is
    // accepted only with size 0, which gives an empty stream.
    memory.m_pBlock = static_cast<uint8_t*>(const_cast<void*>(a_pData));
    memory.m_ui32Size = a_ui32Size;
    return BinStreamOpen(BINSTREAM_MEMORY, BINSTREAM_READ, &memory);
}
