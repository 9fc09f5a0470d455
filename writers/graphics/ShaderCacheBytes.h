#pragma once
// Shader keys, shader records and shader cache files, byte by byte.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct ShaderKeyBytes {
    int32_t type = 0;
    std::initializer_list<uint32_t> flags = {};  // the flags that are set
};

enum class ShaderStage { kVertex, kPixel };

// A version token for the stage (3.0), a_ui32Body instruction tokens and the end token.
inline std::vector<uint32_t> ShaderTokens(ShaderStage a_eStage, uint32_t a_ui32Body = 2) {
    std::vector<uint32_t> tokens{a_eStage == ShaderStage::kVertex ? 0xFFFE0300u : 0xFFFF0300u};
    for (uint32_t i = 0; i < a_ui32Body; ++i) tokens.push_back(0x01000000u + i);
    tokens.push_back(0x0000FFFFu);
    return tokens;
}

// The type, then flags 0, 1, 2, 4, 3, 6, 5, 9, 10, 7, 8.
inline void WriteShaderKey(ByteWriter& a_Out, const ShaderKeyBytes& a_Key) {
    static constexpr uint32_t kOrder[11] = {0, 1, 2, 4, 3, 6, 5, 9, 10, 7, 8};
    a_Out.I32(a_Key.type);
    for (uint32_t ui32Flag : kOrder) {
        bool bSet = false;
        for (uint32_t f : a_Key.flags) bSet = bSet || f == ui32Flag;
        a_Out.U8(bSet ? 1 : 0);
    }
}

// A token count and the tokens.
inline void WriteShaderTokens(ByteWriter& a_Out, const std::vector<uint32_t>& a_Tokens) {
    a_Out.U32(static_cast<uint32_t>(a_Tokens.size()));
    for (uint32_t t : a_Tokens) a_Out.U32(t);
}

inline void WriteShaderRecord(ByteWriter& a_Out, const ShaderKeyBytes& a_Key, const std::vector<uint32_t>& a_Tokens) {
    WriteShaderKey(a_Out, a_Key);
    WriteShaderTokens(a_Out, a_Tokens);
}

}  // namespace testdata
