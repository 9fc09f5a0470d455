#pragma once
// The kit's binary stream over an engine stream, at the engine stream's position, for
// the length of one object's read (OpenKitChunkReader made scoped): an object reads its
// own fields through the engine stream, then hands this to a kit chunk reader.
#include <cstdint>

class CKStream;
struct BinStream;
struct KitAtomic;

class KitChunkStream {
public:
    explicit KitChunkStream(CKStream* a_pStream);
    ~KitChunkStream();
    KitChunkStream(const KitChunkStream&) = delete;
    KitChunkStream& operator=(const KitChunkStream&) = delete;

    BinStream* Get() const { return m_pBinStream; }

private:
    BinStream* m_pBinStream;
};

// Finds the kit atomic chunk (0x14) and reads it. Null on failure, with the kit's message
// copied to a_szWhy.
KitAtomic* ReadKitAtomicChunk(CKStream* a_pStream, char* a_szWhy, uint32_t a_ui32WhySize);
