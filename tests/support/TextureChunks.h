#pragma once
// Kit texture, dictionary, image, skin, animation and material-effects chunks built byte
// by byte, for the tests, the seeds of the fuzz target and the sample data.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/ByteWriter.h"

namespace testdata {

constexpr uint32_t kKitStamp = 0x1C020065;  // version 0x37002, build 0x65

// A chunk header whose size is patched to the body's length.
void KitChunk(ByteWriter& a_Out, uint32_t a_ui32Type, const std::function<void(ByteWriter&)>& a_Body,
              uint32_t a_ui32Stamp = kKitStamp);
void KitStringChunk(ByteWriter& a_Out, const std::string& a_Text);
// An extension chunk holding the given plugin chunks (identifier, data).
void KitExtension(ByteWriter& a_Out, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& a_Plugins = {});

// Texture chunk (0x6), header included.
void TextureChunk(ByteWriter& a_Out, uint32_t a_ui32Word, const std::string& a_Name, const std::string& a_Mask = "");

struct NativeTextureSpec {
    uint32_t m_ui32Platform = 9;
    uint32_t m_ui32Filter = 0x1102;
    std::string m_Name = "tex";
    std::string m_Mask;
    uint32_t m_ui32Format = 0x500;
    uint32_t m_ui32D3DFormat = 21;
    uint16_t m_ui16Width = 1;
    uint16_t m_ui16Height = 1;
    uint8_t m_ui8Depth = 32;
    uint8_t m_ui8Levels = 1;
    uint8_t m_ui8Type = 4;
    uint8_t m_ui8Flags = 0;
    std::vector<uint8_t> m_Palette;              // written as it is (128 or 1024 bytes)
    std::vector<std::vector<uint8_t>> m_Levels;  // face-major; each written with its byte count
};
// Native texture chunk (0x15) with its struct and an empty extension inside.
void NativeTextureChunk(ByteWriter& a_Out, const NativeTextureSpec& a_Spec);
// Texture dictionary chunk (0x16).
void TexDictionaryChunk(ByteWriter& a_Out, const std::vector<NativeTextureSpec>& a_Textures, uint16_t a_ui16Device = 2);
// A DXT1 dictionary of one 4x4 texture, and the like, for files and seeds.
NativeTextureSpec SolidTexture(const std::string& a_Name, uint32_t a_ui32D3DFormat);

struct ImageSpec {
    int32_t m_i32Width = 1;
    int32_t m_i32Height = 1;
    int32_t m_i32Depth = 32;
    int32_t m_i32Stride = 4;
    std::vector<uint8_t> m_Pixels;   // height x stride bytes
    std::vector<uint8_t> m_Palette;  // 2^depth x 4 bytes for depths 4 and 8
};
// Image chunk (0x18).
void ImageChunk(ByteWriter& a_Out, const ImageSpec& a_Spec);

}  // namespace testdata
