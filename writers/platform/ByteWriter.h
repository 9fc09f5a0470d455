#pragma once
// Little-endian byte building for test files.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace testdata {

struct Id {
    uint32_t w[4] = {0, 0, 0, 0};
};

constexpr int32_t RefOf(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance) {
    return static_cast<int32_t>(a_ui32Category | (a_ui32ClassIndex << 6) | (a_ui32Instance << 17));
}
constexpr int32_t kNoRef = -1;

class ByteWriter {
public:
    std::vector<uint8_t> bytes;

    ByteWriter& U8(uint8_t v) {
        bytes.push_back(v);
        return *this;
    }
    ByteWriter& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    ByteWriter& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
    ByteWriter& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    ByteWriter& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
    ByteWriter& F32(float v) {
        uint32_t u;
        std::memcpy(&u, &v, 4);
        return U32(u);
    }
    ByteWriter& IdWords(const Id& id) { return U32(id.w[0]).U32(id.w[1]).U32(id.w[2]).U32(id.w[3]); }
    ByteWriter& Ref(int32_t ref) { return I32(ref); }
    // A reference by identifier: -3 and the identifier.
    ByteWriter& RefById(const Id& id) { return I32(-3).IdWords(id); }
    ByteWriter& Raw(const std::vector<uint8_t>& v) {
        bytes.insert(bytes.end(), v.begin(), v.end());
        return *this;
    }
    ByteWriter& Zeros(size_t n) {
        bytes.insert(bytes.end(), n, 0);
        return *this;
    }
    // A 16-bit length and the characters.
    ByteWriter& String16(const std::string& s) {
        U16(static_cast<uint16_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    ByteWriter& Box(float maxX, float maxY, float maxZ, float minX, float minY, float minZ) {
        return F32(maxX).F32(maxY).F32(maxZ).F32(minX).F32(minY).F32(minZ);
    }
    size_t Size() const { return bytes.size(); }
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// Writes one object's data; the writers put the 4-byte end offset in front of it.
using Record = std::function<void(ByteWriter&)>;

// A record's data alone, without the end offset.
inline std::vector<uint8_t> RecordData(const Record& record) {
    ByteWriter out;
    if (record) record(out);
    return out.bytes;
}

// The 4-byte word in front of a record holds the absolute position of its end.
inline void WriteRecord(ByteWriter& out, const Record& record) {
    size_t at = out.Size();
    out.U32(0);
    if (record) record(out);
    out.PatchU32(at, static_cast<uint32_t>(out.Size()));
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);

// A count field as a record writes it: the given count, or the real one when the given is
// negative (a test gives a wrong count to build a damaged record).
inline uint32_t CountOrReal(int64_t a_i64Given, size_t a_Real) {
    return a_i64Given < 0 ? static_cast<uint32_t>(a_Real) : static_cast<uint32_t>(a_i64Given);
}

}  // namespace testdata
