/*
 * Appends chunks to one growing writer, in contrast to builders that return finished bytes.
 * KitChunk writes a header with a blank size, runs the body's function on the same writer and then
 * fills the size in, so chunks nest to any depth simply by calling it from within a body. The
 * texture, dictionary and image writers are layouts on top of it, and SolidTexture supplies small
 * ready specs to feed them.
 */
#include "support/TextureChunks.h"

namespace testdata {

void KitChunk(ByteWriter& a_Out, uint32_t a_ui32Type, const std::function<void(ByteWriter&)>& a_Body,
              uint32_t a_ui32Stamp) {
    a_Out.U32(a_ui32Type);
    // An offset, not a pointer, because the buffer may move as the body grows.
    size_t at = a_Out.Size();
    a_Out.U32(0).U32(a_ui32Stamp);
    // No function means an empty body, and the size stays 0.
    if (a_Body) a_Body(a_Out);
    // The 8 takes off the size and stamp words. For a chunk at the start of the buffer with an
    // 8-byte body, the size word is at 4 and the end at 20, giving 8.
    a_Out.PatchU32(at, static_cast<uint32_t>(a_Out.Size() - at - 8));
}

void KitStringChunk(ByteWriter& a_Out, const std::string& a_Text) {
    KitChunk(a_Out, 0x2, [&](ByteWriter& w) {
        w.bytes.insert(w.bytes.end(), a_Text.begin(), a_Text.end());
        // One to four zeros, so a terminator is there even when the length is already a multiple
        // of four: "abcd" gets four.
        w.Zeros(4 - a_Text.size() % 4);
    });
}

void KitExtension(ByteWriter& a_Out, const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& a_Plugins) {
    KitChunk(a_Out, 0x3, [&](ByteWriter& w) {
        for (const auto& plugin : a_Plugins) KitChunk(w, plugin.first, [&](ByteWriter& p) { p.Raw(plugin.second); });
    });
}

void TextureChunk(ByteWriter& a_Out, uint32_t a_ui32Word, const std::string& a_Name, const std::string& a_Mask) {
    KitChunk(a_Out, 0x6, [&](ByteWriter& w) {
        KitChunk(w, 0x1, [&](ByteWriter& s) { s.U32(a_ui32Word); });
        KitStringChunk(w, a_Name);
        // Written even when there is no mask, as a string chunk of four zeros, so the children
        // keep their places.
        KitStringChunk(w, a_Mask);
        KitExtension(w);
    });
}

namespace {

void FixedName(ByteWriter& a_Out, const std::string& a_Name) {
    // A name of 32 characters or more fills the field and leaves no terminator; "tex" is followed
    // by 29 zeros.
    std::string name = a_Name.substr(0, 32);
    a_Out.bytes.insert(a_Out.bytes.end(), name.begin(), name.end());
    a_Out.Zeros(32 - name.size());
}

}  // namespace

void NativeTextureChunk(ByteWriter& a_Out, const NativeTextureSpec& a_Spec) {
    KitChunk(a_Out, 0x15, [&](ByteWriter& w) {
        KitChunk(w, 0x1, [&](ByteWriter& s) {
            s.U32(a_Spec.m_ui32Platform).U32(a_Spec.m_ui32Filter);
            FixedName(s, a_Spec.m_Name);
            FixedName(s, a_Spec.m_Mask);
            s.U32(a_Spec.m_ui32Format).U32(a_Spec.m_ui32D3DFormat).U16(a_Spec.m_ui16Width).U16(a_Spec.m_ui16Height);
            // The level count comes from the spec as given, not from the number of entries in
            // m_Levels, so the caller must keep the two in step.
            s.U8(a_Spec.m_ui8Depth).U8(a_Spec.m_ui8Levels).U8(a_Spec.m_ui8Type).U8(a_Spec.m_ui8Flags);
            // The palette has no length in front, whereas each level has its byte count.
            s.Raw(a_Spec.m_Palette);
            for (const std::vector<uint8_t>& level : a_Spec.m_Levels)
                s.U32(static_cast<uint32_t>(level.size())).Raw(level);
        });
        KitExtension(w);
    });
}

void TexDictionaryChunk(ByteWriter& a_Out, const std::vector<NativeTextureSpec>& a_Textures, uint16_t a_ui16Device) {
    KitChunk(a_Out, 0x16, [&](ByteWriter& w) {
        KitChunk(w, 0x1, [&](ByteWriter& s) { s.U16(static_cast<uint16_t>(a_Textures.size())).U16(a_ui16Device); });
        for (const NativeTextureSpec& texture : a_Textures) NativeTextureChunk(w, texture);
        KitExtension(w);
    });
}

NativeTextureSpec SolidTexture(const std::string& a_Name, uint32_t a_ui32D3DFormat) {
    NativeTextureSpec spec;
    spec.m_Name = a_Name;
    spec.m_ui32D3DFormat = a_ui32D3DFormat;
    // Sixteen pixels, which is also exactly one DXT1 block.
    spec.m_ui16Width = spec.m_ui16Height = 4;
    switch (a_ui32D3DFormat) {
        case 21:  // A8R8G8B8: opaque red
            spec.m_ui32Format = 0x500;
            spec.m_ui8Depth = 32;
            spec.m_Levels = {{}};
            // Bytes run blue, green, red, alpha.
            for (int i = 0; i < 16; ++i) spec.m_Levels[0].insert(spec.m_Levels[0].end(), {0, 0, 255, 255});
            break;
        case 23:  // R5G6B5: green
            spec.m_ui32Format = 0x200;
            spec.m_ui8Depth = 16;
            spec.m_Levels = {{}};
            // The low byte comes first: 0x07E0 has just the six green bits set.
            for (int i = 0; i < 16; ++i) spec.m_Levels[0].insert(spec.m_Levels[0].end(), {0xE0, 0x07});
            break;
        case 41:  // P8: every pixel entry 1 of an 8-bit palette
            spec.m_ui32Format = 0x2500;
            spec.m_ui8Depth = 8;
            spec.m_Palette.assign(1024, 0);
            // Entries are four bytes, so entry 1 is bytes 4 to 7.
            spec.m_Palette[4] = 10, spec.m_Palette[5] = 20, spec.m_Palette[6] = 30, spec.m_Palette[7] = 40;
            spec.m_Levels = {std::vector<uint8_t>(16, 1)};
            break;
        default:  // DXT1: one block of white
            spec.m_ui32Format = 0x200;
            // The letters DXT1 as a little-endian word. It replaces whatever unlisted format the
            // caller passed.
            spec.m_ui32D3DFormat = 0x31545844;
            spec.m_ui8Depth = 16;
            spec.m_ui8Flags = 8;
            // Both end colours are white and the index bits are zero, so each pixel takes the
            // first.
            spec.m_Levels = {{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}};
            break;
    }
    return spec;
}

void ImageChunk(ByteWriter& a_Out, const ImageSpec& a_Spec) {
    KitChunk(a_Out, 0x18, [&](ByteWriter& w) {
        KitChunk(w, 0x1, [&](ByteWriter& s) {
            s.I32(a_Spec.m_i32Width).I32(a_Spec.m_i32Height).I32(a_Spec.m_i32Depth).I32(a_Spec.m_i32Stride);
            s.Raw(a_Spec.m_Pixels).Raw(a_Spec.m_Palette);
        });
    });
}

}  // namespace testdata
