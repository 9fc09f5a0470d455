#pragma once
// Kit texture, dictionary, image, skin, animation and material-effects chunks built byte
// by byte, for the tests, the seeds of the fuzz target and the sample data. Headers,
// strings, extensions and the texture chunk (TextureChunk) are SceneChunks'.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "writers/formats/SceneChunks.h"

namespace testdata {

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
    Bytes m_Palette;              // written as it is (128 or 1024 bytes)
    std::vector<Bytes> m_Levels;  // face-major; each written after its byte count
};
// Native texture chunk (0x15): its struct, then the texture's empty extension inside it;
// every chunk header carries the version stamp given.
Bytes NativeTextureChunk(const NativeTextureSpec& a_Spec, uint32_t a_ui32Stamp = kStamp37002);
// Texture dictionary chunk (0x16), its textures and extension, every header with the stamp.
Bytes TexDictionaryChunk(const std::vector<NativeTextureSpec>& a_Textures, uint16_t a_ui16Device = 2,
                         uint32_t a_ui32Stamp = kStamp37002);
// A 4x4 texture of one colour in the Direct3D format given (21, 23, 41, else DXT1).
NativeTextureSpec SolidTexture(const std::string& a_Name, uint32_t a_ui32D3DFormat);

struct ImageSpec {
    int32_t m_i32Width = 1;
    int32_t m_i32Height = 1;
    int32_t m_i32Depth = 32;
    int32_t m_i32Stride = 4;
    Bytes m_Pixels;   // height x stride bytes
    Bytes m_Palette;  // 2^depth x 4 bytes for depths 4 and 8
};
// Image chunk (0x18).
Bytes ImageChunk(const ImageSpec& a_Spec);

// A width x height image of depth 32 whose every pixel is the colour.
ImageSpec SolidImage(int32_t a_i32Width, int32_t a_i32Height, const std::array<uint8_t, 4>& a_Colour);

// ---------------------------------------------------------------- engine texture records

// An entry of the graphics manager's texture store as the game data stores it.
struct TextureStoreEntrySpec {
    std::string m_Name = "tex";
    int32_t m_i32NameLength = -1;  // the stored length; -1 the name's own
    uint8_t m_ui8CreateRaster = 1;
    int32_t m_i32Width = 4;
    int32_t m_i32Height = 4;
    int32_t m_i32Depth = 32;
    uint32_t m_ui32RasterFormat = 0x500;
    uint32_t m_ui32Addressing = 1;
    uint32_t m_ui32Filter = 2;
};
// The store's kind-0 record: the count (a_Count, or the entries'), the entries, then the
// reference of the dictionary that receives the textures.
Bytes TextureStoreRecord(const std::vector<TextureStoreEntrySpec>& a_Entries, int32_t a_i32DictionaryRef,
                         std::optional<int32_t> a_Count = std::nullopt);
// The store's kind-2 record: a count, then per image a name with a 16-bit length and an
// image chunk.
Bytes LocalisedImagesRecord(const std::vector<std::pair<std::string, Bytes>>& a_Images,
                            std::optional<int32_t> a_Count = std::nullopt);

// An entry of a texture dictionary's own list: a 32-byte name (a name of 32 characters or
// more fills all 32 without a terminator), a word not used, addressing in U and V, and the
// image chunk (any bytes, for data that lies).
struct TextureListEntrySpec {
    std::string m_Name = "tex";
    int32_t m_i32U = 1;
    int32_t m_i32V = 1;
    Bytes m_Image;
};
// A texture dictionary record of form 0: the form byte, the count (a_Count, or the
// entries') and the entries.
Bytes TextureListRecord(const std::vector<TextureListEntrySpec>& a_Entries, std::optional<int32_t> a_Count = std::nullopt);
// A texture dictionary record of a kit dictionary chunk (form a_ui8Form, not 0).
Bytes KitDictionaryRecord(const Bytes& a_Chunk, uint8_t a_ui8Form = 1);

// Animation chunk (0x1B) of scheme 1: per key frame time, quaternion, translation and
// the byte offset of the previous key frame.
struct AnimKeyStandard {
    float m_fTime;
    float m_afRotation[4];
    float m_afTranslation[3];
    int32_t m_i32PreviousOffset;
};
Bytes AnimationChunk(const std::vector<AnimKeyStandard>& a_Keys, float a_fDuration, uint32_t a_ui32Flags = 0,
                     int32_t a_i32Version = 0x100);
// Scheme 2: packed reals, then the translation offset and scale.
struct AnimKeyCompressed {
    float m_fTime;
    uint16_t m_aui16Rotation[4];
    uint16_t m_aui16Translation[3];
    int32_t m_i32PreviousOffset;
};
Bytes AnimationChunkCompressed(const std::vector<AnimKeyCompressed>& a_Keys, float a_fDuration,
                               const float a_afOffset[3], const float a_afScale[3]);

}  // namespace testdata
