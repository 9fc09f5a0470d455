/*
 * Turns plain spec structs into the byte streams of textures, images, dictionaries and animations.
 * Fields go into a ByteWriter in stored order, and Chunk or Struct then wraps the result, so a
 * change in the order of calls changes the format. Textures nest: NativeTextureChunk builds one
 * texture and TexDictionaryChunk joins several behind a count. SolidTexture and SolidImage fill
 * specs for those builders, while the functions ending in Record return bare bytes without a chunk
 * header. Sizes, depths and pixel data are not checked against each other, so a spec can describe
 * inconsistent data.
 */
#include "writers/formats/TextureChunks.h"

namespace testdata {

Bytes TextureChunk(const std::string& a_szName, const std::string& a_szMask, uint32_t a_ui32Word) {
    return Chunk(0x6, Cat({Struct(Words({a_ui32Word})), StringChunk(a_szName), StringChunk(a_szMask), Extension()}));
}

namespace {

// Cutting to 32 characters first keeps 32 - name.size() from going below zero. "tex" is followed
// by 29 zeros, while a name of 40 characters loses its last 8 and gets no zero at all.
void FixedName(ByteWriter& a_Out, const std::string& a_Name) {
    std::string name = a_Name.substr(0, 32);
    a_Out.bytes.insert(a_Out.bytes.end(), name.begin(), name.end());
    a_Out.Zeros(32 - name.size());
}

}  // namespace

Bytes NativeTextureChunk(const NativeTextureSpec& a_Spec, uint32_t a_ui32Stamp) {
    ByteWriter s;
    s.U32(a_Spec.m_ui32Platform).U32(a_Spec.m_ui32Filter);
    FixedName(s, a_Spec.m_Name);
    FixedName(s, a_Spec.m_Mask);
    // The level count m_ui8Levels is written as given and is not taken from m_Levels, so a caller
    // who adds a level has to set both. The palette has no length of its own in the stream; its
    // size must follow from the format and depth.
    s.U32(a_Spec.m_ui32Format).U32(a_Spec.m_ui32D3DFormat).U16(a_Spec.m_ui16Width).U16(a_Spec.m_ui16Height);
    s.U8(a_Spec.m_ui8Depth).U8(a_Spec.m_ui8Levels).U8(a_Spec.m_ui8Type).U8(a_Spec.m_ui8Flags);
    s.Raw(a_Spec.m_Palette);
    for (const Bytes& level : a_Spec.m_Levels) s.U32(static_cast<uint32_t>(level.size())).Raw(level);
    return Chunk(0x15, Cat({Struct(s.bytes, a_ui32Stamp), Chunk(0x3, {}, a_ui32Stamp)}), a_ui32Stamp);
}

Bytes TexDictionaryChunk(const std::vector<NativeTextureSpec>& a_Textures, uint16_t a_ui16Device,
                         uint32_t a_ui32Stamp) {
    ByteWriter s;
    s.U16(static_cast<uint16_t>(a_Textures.size())).U16(a_ui16Device);
    Bytes body = Struct(s.bytes, a_ui32Stamp);
    // Each texture is a complete chunk with its own header, so they can be laid end to end after
    // the struct that holds their count. The empty extension has to come last.
    for (const NativeTextureSpec& texture : a_Textures) {
        Bytes native = NativeTextureChunk(texture, a_ui32Stamp);
        body.insert(body.end(), native.begin(), native.end());
    }
    Bytes extension = Chunk(0x3, {}, a_ui32Stamp);
    body.insert(body.end(), extension.begin(), extension.end());
    return Chunk(0x16, body, a_ui32Stamp);
}

NativeTextureSpec SolidTexture(const std::string& a_Name, uint32_t a_ui32D3DFormat) {
    NativeTextureSpec spec;
    spec.m_Name = a_Name;
    spec.m_ui32D3DFormat = a_ui32D3DFormat;
    // Sixteen pixels, which the loops below count on; 4x4 is also exactly one DXT1 block.
    spec.m_ui16Width = spec.m_ui16Height = 4;
    Bytes level;
    switch (a_ui32D3DFormat) {
        case 21:  // A8R8G8B8, opaque red: bytes blue, green, red, alpha
            spec.m_ui32Format = 0x500;
            spec.m_ui8Depth = 32;
            for (int i = 0; i < 16; ++i) level.insert(level.end(), {0, 0, 255, 255});
            break;
        case 23:  // R5G6B5, green
            spec.m_ui32Format = 0x200;
            spec.m_ui8Depth = 16;
            // The 16-bit value 0x07E0 with its low byte first: the six green bits set, red and
            // blue clear.
            for (int i = 0; i < 16; ++i) level.insert(level.end(), {0xE0, 0x07});
            break;
        case 41:  // P8, every pixel entry 1 of an 8-bit palette
            spec.m_ui32Format = 0x2500;
            spec.m_ui8Depth = 8;
            // 256 entries of 4 bytes. Entry 1 starts at byte 4, so bytes 4 to 7 are the only
            // colour the pixels use.
            spec.m_Palette.assign(1024, 0);
            spec.m_Palette[4] = 10, spec.m_Palette[5] = 20, spec.m_Palette[6] = 30, spec.m_Palette[7] = 40;
            level.assign(16, 1);
            break;
        default:  // DXT1, one block of white
            spec.m_ui32Format = 0x200;
            // Replaces the format the caller passed, so any value without a case above still gives
            // a consistent DXT1 texture. Stored low byte first, the word reads "DXT1".
            spec.m_ui32D3DFormat = 0x31545844;
            spec.m_ui8Depth = 16;
            spec.m_ui8Flags = 8;
            // Two 16-bit end colours, both white, then 2-bit indices of 0 that pick the first
            // colour for all 16 pixels.
            level = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
            break;
    }
    // One level, in step with the default m_ui8Levels of 1.
    spec.m_Levels = {level};
    return spec;
}

Bytes ImageChunk(const ImageSpec& a_Spec) {
    ByteWriter s;
    s.I32(a_Spec.m_i32Width).I32(a_Spec.m_i32Height).I32(a_Spec.m_i32Depth).I32(a_Spec.m_i32Stride);
    s.Raw(a_Spec.m_Pixels).Raw(a_Spec.m_Palette);
    return Chunk(0x18, Struct(s.bytes));
}

ImageSpec SolidImage(int32_t a_i32Width, int32_t a_i32Height, const std::array<uint8_t, 4>& a_Colour) {
    ImageSpec spec;
    spec.m_i32Width = a_i32Width;
    spec.m_i32Height = a_i32Height;
    spec.m_i32Depth = 32;
    // Rows have no padding: an image of 3 x 2 has a stride of 12 and 24 bytes of pixels. A width
    // or height of 0 leaves the pixels empty.
    spec.m_i32Stride = a_i32Width * 4;
    for (int32_t i = 0; i < a_i32Width * a_i32Height; ++i)
        spec.m_Pixels.insert(spec.m_Pixels.end(), a_Colour.begin(), a_Colour.end());
    return spec;
}

Bytes TextureStoreRecord(const std::vector<TextureStoreEntrySpec>& a_Entries, int32_t a_i32DictionaryRef,
                         std::optional<int32_t> a_Count) {
    ByteWriter w;
    // A count passed in replaces the real one, even when it is 0, but the loop still writes every
    // entry.
    w.I32(a_Count.value_or(static_cast<int32_t>(a_Entries.size())));
    for (const TextureStoreEntrySpec& e : a_Entries) {
        // Only a negative length falls back to the name's size. The name itself is written whole
        // in either case: length 10 with "tex" stores 10 and then three bytes.
        int32_t i32Length = e.m_i32NameLength >= 0 ? e.m_i32NameLength : static_cast<int32_t>(e.m_Name.size());
        w.U16(static_cast<uint16_t>(i32Length));
        w.bytes.insert(w.bytes.end(), e.m_Name.begin(), e.m_Name.end());
        w.U8(e.m_ui8CreateRaster).I32(e.m_i32Width).I32(e.m_i32Height).I32(e.m_i32Depth);
        w.U32(e.m_ui32RasterFormat).U32(e.m_ui32Addressing).U32(e.m_ui32Filter);
    }
    w.Ref(a_i32DictionaryRef);
    return w.bytes;
}

Bytes LocalisedImagesRecord(const std::vector<std::pair<std::string, Bytes>>& a_Images,
                            std::optional<int32_t> a_Count) {
    ByteWriter w;
    w.I32(a_Count.value_or(static_cast<int32_t>(a_Images.size())));
    // No size is written before an image; a reader finds its end from the image's own chunk
    // header.
    for (const auto& [name, image] : a_Images) w.String16(name).Raw(image);
    return w.bytes;
}

Bytes TextureListRecord(const std::vector<TextureListEntrySpec>& a_Entries, std::optional<int32_t> a_Count) {
    ByteWriter w;
    w.U8(0).I32(a_Count.value_or(static_cast<int32_t>(a_Entries.size())));
    for (const TextureListEntrySpec& e : a_Entries) {
        FixedName(w, e.m_Name);
        w.I32(0).I32(e.m_i32U).I32(e.m_i32V).Raw(e.m_Image);
    }
    return w.bytes;
}

Bytes KitDictionaryRecord(const Bytes& a_Chunk, uint8_t a_ui8Form) {
    ByteWriter w;
    w.U8(a_ui8Form).Raw(a_Chunk);
    return w.bytes;
}

Bytes AnimationChunk(const std::vector<AnimKeyStandard>& a_Keys, float a_fDuration, uint32_t a_ui32Flags,
                     int32_t a_i32Version) {
    ByteWriter w;
    // The values go straight into the chunk, without the inner Struct that the texture and image
    // chunks have. The second word is the scheme, which tells a reader how each key is laid out.
    w.I32(a_i32Version).I32(1).I32(static_cast<int32_t>(a_Keys.size())).U32(a_ui32Flags).F32(a_fDuration);
    for (const AnimKeyStandard& key : a_Keys) {
        w.F32(key.m_fTime);
        for (float f : key.m_afRotation) w.F32(f);
        for (float f : key.m_afTranslation) w.F32(f);
        // Stored as the caller gives it. A key here takes 4 + 16 + 12 + 4 = 36 bytes.
        w.I32(key.m_i32PreviousOffset);
    }
    return Chunk(0x1B, w.bytes);
}

Bytes AnimationChunkCompressed(const std::vector<AnimKeyCompressed>& a_Keys, float a_fDuration,
                               const float a_afOffset[3], const float a_afScale[3]) {
    ByteWriter w;
    // Same header layout as AnimationChunk, with scheme 2 and the flags fixed at 0. A key shrinks
    // to 4 + 8 + 6 + 4 = 22 bytes.
    w.I32(0x100).I32(2).I32(static_cast<int32_t>(a_Keys.size())).U32(0).F32(a_fDuration);
    for (const AnimKeyCompressed& key : a_Keys) {
        w.F32(key.m_fTime);
        for (uint16_t v : key.m_aui16Rotation) w.U16(v);
        for (uint16_t v : key.m_aui16Translation) w.U16(v);
        w.I32(key.m_i32PreviousOffset);
    }
    // All three offsets come before the three scales, after the last key. Both parameters are
    // plain pointers, so the caller must pass at least three floats in each.
    for (int k = 0; k < 3; ++k) w.F32(a_afOffset[k]);
    for (int k = 0; k < 3; ++k) w.F32(a_afScale[k]);
    return Chunk(0x1B, w.bytes);
}

}  // namespace testdata
