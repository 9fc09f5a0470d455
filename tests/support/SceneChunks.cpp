#include "support/SceneChunks.h"

#include <cstring>

namespace testdata {

Bytes Cat(std::initializer_list<Bytes> a_Parts) {
    Bytes out;
    for (const Bytes& part : a_Parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Header(uint32_t a_ui32Type, uint32_t a_ui32Size, uint32_t a_ui32Stamp) {
    ByteWriter w;
    w.U32(a_ui32Type).U32(a_ui32Size).U32(a_ui32Stamp);
    return w.bytes;
}

Bytes Chunk(uint32_t a_ui32Type, const Bytes& a_Body, uint32_t a_ui32Stamp) {
    return Cat({Header(a_ui32Type, static_cast<uint32_t>(a_Body.size()), a_ui32Stamp), a_Body});
}

Bytes Struct(const Bytes& a_Body, uint32_t a_ui32Stamp) { return Chunk(0x1, a_Body, a_ui32Stamp); }

Bytes Extension(std::initializer_list<Bytes> a_Children) {
    Bytes body;
    for (const Bytes& child : a_Children) body.insert(body.end(), child.begin(), child.end());
    return Chunk(0x3, body);
}

Bytes StringChunk(const std::string& a_Text) {
    Bytes body(a_Text.begin(), a_Text.end());
    body.resize((a_Text.size() + 4) & ~size_t(3), 0);
    return Chunk(0x2, body);
}

Bytes WideStringChunk(const std::u16string& a_Text) {
    ByteWriter w;
    for (char16_t c : a_Text) w.U16(static_cast<uint16_t>(c));
    return Chunk(0x13, w.bytes);
}

Bytes Words(std::initializer_list<uint32_t> a_Words) {
    ByteWriter w;
    for (uint32_t v : a_Words) w.U32(v);
    return w.bytes;
}

Bytes Reals(std::initializer_list<float> a_Reals) {
    ByteWriter w;
    for (float v : a_Reals) w.F32(v);
    return w.bytes;
}

}  // namespace testdata
