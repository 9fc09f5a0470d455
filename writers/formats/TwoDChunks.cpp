/*
 * Serialises brushes, paths, shapes, scene objects, fonts, movies and particle data from spec
 * structs. Small builders return finished bytes that larger ones append: paths and brushes go into
 * shapes, shapes into objects, objects into a scene, and a scene with its key frames into a movie.
 * Many parts have no length of their own, so a reader relies on the counts, tags and flag bits
 * written before them, and the order of writes is part of the format. Some specs can override a
 * count or set a presence flag apart from the data, which allows inconsistent streams.
 */
#include "writers/formats/TwoDChunks.h"

namespace testdata {

namespace {

void Append(Bytes& a_Out, const Bytes& a_Part) { a_Out.insert(a_Out.end(), a_Part.begin(), a_Part.end()); }

}  // namespace

Bytes MatrixChunk(float a_fX, float a_fY, uint32_t a_ui32Type) {
    ByteWriter w;
    // Three rows of the identity, then the position (a_fX, a_fY, 0), then the type word.
    w.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(a_fX).F32(a_fY).F32(0).U32(a_ui32Type);
    return Chunk(0xD, Struct(w.bytes));
}

Bytes BrushRecord(const BrushSpec& a_Spec) {
    ByteWriter w;
    w.U32(a_Spec.m_ui32Version);
    for (const auto& group : a_Spec.m_afGroups)
        for (float value : group) w.F32(value);
    // The texture flag and the texture bytes are independent fields. A caller who adds a texture
    // has to set the flag too, because nothing here derives one from the other.
    w.U32(a_Spec.m_ui32Flags).F32(a_Spec.m_fWidth).U32(a_Spec.m_ui32TextureFlag);
    Append(w.bytes, a_Spec.m_Texture);
    return w.bytes;
}

Bytes BrushChunk(const BrushSpec& a_Spec) { return Chunk(0x1A2, BrushRecord(a_Spec)); }

Bytes PathChunk(const PathSpec& a_Spec) {
    ByteWriter w;
    w.U32(a_Spec.m_ui32Version).U32(static_cast<uint32_t>(a_Spec.m_Nodes.size())).U32(a_Spec.m_ui32Flags).U32(a_Spec.m_ui32Kept);
    for (const PathNodeSpec& node : a_Spec.m_Nodes) {
        w.U32(node.m_ui32Kind);
        for (float value : node.m_afValues) w.F32(value);
    }
    return Chunk(0x1A1, w.bytes);
}

Bytes PathChain(const std::vector<PathSpec>& a_Chain) {
    Bytes out;
    for (size_t i = 0; i < a_Chain.size(); ++i) {
        // Works on a copy, so the caller's chain keeps its flags. Of three paths the first two get
        // bit value 4; the last goes out with the flags it came with, so it should not carry that
        // bit already. An empty chain gives no bytes.
        PathSpec spec = a_Chain[i];
        if (i + 1 < a_Chain.size()) spec.m_ui32Flags |= 4;
        Append(out, PathChunk(spec));
    }
    return out;
}

PathSpec LinePath(uint32_t a_ui32Nodes) {
    PathSpec spec;
    // The first node has kind 0 and the later ones kind 1. Node 3 is at (3, 6) with normal (0, 1)
    // and length value 3.
    for (uint32_t i = 0; i < a_ui32Nodes; ++i)
        spec.m_Nodes.push_back(PathNodeSpec{i ? 1u : 0u, {float(i), float(2 * i), 0, 1, float(i)}});
    return spec;
}

Bytes ShapeData(const std::vector<ShapeNodeSpec>& a_Nodes) {
    Bytes out = Words({0, static_cast<uint32_t>(a_Nodes.size())});
    for (const ShapeNodeSpec& node : a_Nodes) {
        if (!node.m_bPath) {
            // A node without a path is this single zero word; its word, path and brush are not
            // written. Other nodes start with 4 instead, which tells a reader that a path and a
            // brush follow.
            Append(out, Words({0}));
            continue;
        }
        Append(out, Words({4, node.m_ui32Word}));
        Append(out, PathChunk(node.m_Path));
        Append(out, BrushChunk(node.m_Brush));
    }
    return out;
}

// Writes an object and, for kind 1, its children by recursion, depth first. The children get
// a_bTop false, so the shape table appears only once, in the outermost scene.
Bytes ObjectBytes(const ObjectSpec& a_Spec, bool a_bTop, const std::vector<std::vector<ShapeNodeSpec>>& a_Table) {
    ByteWriter w;
    w.U32(0).U32(a_Spec.m_ui32Kind).I32(a_Spec.m_i32Depth);
    // Multipliers come before addends here, the reverse of the order in KeyframeChunk.
    for (float value : a_Spec.m_afMul) w.F32(value);
    for (float value : a_Spec.m_afAdd) w.F32(value);
    Bytes out = Cat({w.bytes, MatrixChunk(a_Spec.m_fX, a_Spec.m_fY)});
    switch (a_Spec.m_ui32Kind) {
        case 1:
            Append(out, Words({static_cast<uint32_t>(a_Spec.m_Children.size())}));
            // A top scene writes the table's count even when the table is empty, and it sits
            // between the child count and the children.
            if (a_bTop) {
                Append(out, Words({static_cast<uint32_t>(a_Table.size())}));
                for (const auto& shape : a_Table) Append(out, ShapeData(shape));
            }
            for (const ObjectSpec& child : a_Spec.m_Children) Append(out, ObjectBytes(child, false));
            break;
        case 2:
            // An index of 0 or more is written as one word and m_Shape is ignored; a negative
            // index writes the shape inline.
            Append(out, a_Spec.m_i32ShapeIndex >= 0 ? Words({static_cast<uint32_t>(a_Spec.m_i32ShapeIndex)})
                                                   : ShapeData(a_Spec.m_Shape));
            break;
        case 3: Append(out, PathChain(a_Spec.m_Path)); break;
        case 4: {
            ByteWriter s;
            // Both lengths leave out the closing zero: the font "Sample" is stored as 6 followed
            // by 7 bytes. The text has its zero even when empty, but an empty font name is just
            // the length 0.
            s.U32(static_cast<uint32_t>(a_Spec.m_Text.size())).F32(a_Spec.m_fHeight);
            s.bytes.insert(s.bytes.end(), a_Spec.m_Text.begin(), a_Spec.m_Text.end());
            s.U8(0).U32(static_cast<uint32_t>(a_Spec.m_Font.size()));
            if (!a_Spec.m_Font.empty()) {
                s.bytes.insert(s.bytes.end(), a_Spec.m_Font.begin(), a_Spec.m_Font.end());
                s.U8(0);
            }
            Append(out, s.bytes);
            Append(out, BrushChunk(a_Spec.m_Brush));
            break;
        }
        // Any other kind ends after the common header and matrix.
        default: break;
    }
    return out;
}

Bytes Scene2dChunk(const ObjectSpec& a_Scene, const std::vector<std::vector<ShapeNodeSpec>>& a_Table) {
    return Chunk(0x1A5, ObjectBytes(a_Scene, true, a_Table));
}

Bytes FontChunk(const FontSpec& a_Spec) {
    ByteWriter w;
    // The overrides are 64-bit so that -1 can mean "use the real size" while every 32-bit count,
    // 0xFFFFFFFF included, can still be written. An override changes only the stored number; the
    // loops below write what the vectors hold.
    uint32_t ui32Glyphs = a_Spec.m_i64GlyphCount >= 0 ? uint32_t(a_Spec.m_i64GlyphCount) : uint32_t(a_Spec.m_Glyphs.size());
    uint32_t ui32MapLength =
        a_Spec.m_i64CodeMapLength >= 0 ? uint32_t(a_Spec.m_i64CodeMapLength) : uint32_t(a_Spec.m_CodeMap.size());
    w.U32(a_Spec.m_ui32Version).U32(a_Spec.m_ui32Kind).F32(a_Spec.m_fHeight).F32(a_Spec.m_fBaseline).F32(a_Spec.m_fSpacing);
    w.U32(a_Spec.m_ui32Flags).U32(a_Spec.m_ui32CodeBase).U32(ui32Glyphs).U32(ui32MapLength);
    for (uint16_t glyph : a_Spec.m_CodeMap) w.U16(glyph);
    uint16_t aui16Low[128];
    // The table always has 128 entries, and 0xFFFF marks a code without a glyph. The mask below
    // keeps the index in range, so code 0xC1 lands on 0x41, and a later entry for the same code
    // replaces an earlier one.
    for (uint16_t& glyph : aui16Low) glyph = 0xFFFF;
    for (const auto& entry : a_Spec.m_LowMap) aui16Low[entry.first & 0x7F] = entry.second;
    for (uint16_t glyph : aui16Low) w.U16(glyph);
    for (const GlyphSpec& glyph : a_Spec.m_Glyphs) {
        if (a_Spec.m_ui32Kind != 0) {
            // An outline glyph is a zero word, the advance, then a list of tagged items closed by
            // zeros. Without a path it is 0, advance, 0, 0; with one it is 0, advance, 5, the path
            // bytes, 0, 0.
            w.U32(0).F32(glyph.m_fAdvance).U32(glyph.m_bPath ? 5 : 0);
            if (glyph.m_bPath) {
                Append(w.bytes, glyph.m_Chain.empty() ? PathChunk(glyph.m_Path) : PathChain(glyph.m_Chain));
                w.U32(0);
            }
            w.U32(0);
        } else {
            // A bitmap glyph has a fixed size of 21 bytes: four floats of box, the advance and one
            // page byte. A negative page keeps its bit pattern, so -1 is stored as 0xFF.
            for (float value : glyph.m_afBox) w.F32(value);
            w.F32(glyph.m_fAdvance).U8(static_cast<uint8_t>(glyph.m_i8Page));
        }
    }
    if (a_Spec.m_ui32Kind == 0) {
        w.U32(a_Spec.m_i64PageCount >= 0 ? uint32_t(a_Spec.m_i64PageCount) : uint32_t(a_Spec.m_Pages.size()));
        for (const std::string& page : a_Spec.m_Pages) {
            // Page names take a fixed 32 bytes, zero-filled; longer names are cut and then have no
            // closing zero.
            Bytes name(32, 0);
            for (size_t i = 0; i < page.size() && i < 32; ++i) name[i] = static_cast<uint8_t>(page[i]);
            Append(w.bytes, name);
        }
    }
    return Chunk(0x199, w.bytes);
}

Bytes KeyframeChunk(const KeyframeSpec& a_Spec) {
    ByteWriter w;
    w.U32(0).F32(a_Spec.m_fTime).U32(static_cast<uint32_t>(a_Spec.m_Changes.size()));
    for (const ChangeSpec& change : a_Spec.m_Changes) {
        w.U32(change.m_ui32Flags).U32(change.m_ui32Object);
        // Each flag bit decides whether its block is present, and the blocks follow in this fixed
        // order. Flags of 9, for example, give a matrix and then the show word and depth. A value
        // set in the spec without its bit is left out.
        if (change.m_ui32Flags & 1) Append(w.bytes, MatrixChunk(change.m_fX, change.m_fY));
        if (change.m_ui32Flags & 2)
            for (float value : change.m_afAdd) w.F32(value);
        if (change.m_ui32Flags & 4)
            for (float value : change.m_afMul) w.F32(value);
        if (change.m_ui32Flags & 8) w.U32(change.m_ui32Show).I32(change.m_i32Depth);
        if (change.m_ui32Flags & 16)
            for (uint32_t value : change.m_aui32Links) w.U32(value);
    }
    return Chunk(0x1B0, w.bytes);
}

Bytes MaestroChunk(const MaestroSpec& a_Spec) {
    ByteWriter w;
    w.U32(0);
    for (float value : a_Spec.m_afKept) w.F32(value);
    w.U32(static_cast<uint32_t>(a_Spec.m_Labels.size()));
    for (const LabelSpec& label : a_Spec.m_Labels) {
        // Unlike the text and font lengths in ObjectBytes, this one counts the closing zero:
        // "Slot1" is stored as 6 and then 6 bytes. An empty name is the length 0 with nothing
        // after it.
        w.U32(label.m_Name.empty() ? 0 : static_cast<uint32_t>(label.m_Name.size() + 1));
        if (!label.m_Name.empty()) {
            w.bytes.insert(w.bytes.end(), label.m_Name.begin(), label.m_Name.end());
            w.U8(0);
        }
        w.U32(label.m_ui32Word).U32(label.m_ui32Value);
    }
    w.U32(a_Spec.m_bScene ? 1 : 0);
    // The scene goes out with an empty shape table, so the shapes of a movie have to be inline,
    // not given by index.
    if (a_Spec.m_bScene) Append(w.bytes, Scene2dChunk(a_Spec.m_Scene));
    w.U32(static_cast<uint32_t>(a_Spec.m_Buttons.size())).U32(0).U32(a_Spec.m_ui32ValuesPerButton);
    for (const ButtonSpec& button : a_Spec.m_Buttons) {
        w.U32(button.m_ui32Flags).U32(button.m_ui32Child).U32(button.m_ui32Third);
        // Every button has the same number of values, since only the shared count is stored. With
        // a count of 2, {5} becomes 5, 0 and {5, 6, 7} becomes 5, 6.
        for (uint32_t i = 0; i < a_Spec.m_ui32ValuesPerButton; ++i) w.U32(i < button.m_Values.size() ? button.m_Values[i] : 0);
    }
    w.U32(static_cast<uint32_t>(a_Spec.m_ListStarts.size()));
    for (uint32_t start : a_Spec.m_ListStarts) w.U32(start);
    w.U32(static_cast<uint32_t>(a_Spec.m_Messages.size()));
    for (const MessageSpec& message : a_Spec.m_Messages)
        w.U32(message.m_ui32Type).I32(message.m_i32Target).U32(message.m_ui32Value).U32(message.m_ui32Argument);
    w.U32(static_cast<uint32_t>(a_Spec.m_Animations.size()));
    for (const AnimationSpec& animation : a_Spec.m_Animations) {
        w.U32(static_cast<uint32_t>(animation.m_Entries.size()));
        for (const EntrySpec& entry : animation.m_Entries) {
            w.U32(0).U32(0).U32(static_cast<uint32_t>(entry.m_Buttons.size()));
            for (uint32_t button : entry.m_Buttons) w.U32(button);
            w.U32(0);
        }
        w.I32(animation.m_i32Parent).I32(animation.m_i32Child);
        // A header alone, not a chunk around the keys: the key count and the keys follow it
        // directly in the movie's data.
        Append(w.bytes, Header(0x1B3, 0));
        w.U32(static_cast<uint32_t>(animation.m_Keys.size()));
        for (const KeyframeSpec& key : animation.m_Keys) {
            // The time is stored twice, here and inside the key-frame chunk, both from the same
            // field.
            w.F32(key.m_fTime);
            Append(w.bytes, KeyframeChunk(key));
        }
    }
    return Chunk(0x1B1, w.bytes);
}

Bytes ParticleTableChunk(const ParticleTableSpec& a_Spec) {
    ByteWriter w;
    w.U32(a_Spec.m_ui32Id).U32(static_cast<uint32_t>(a_Spec.m_Properties.size()));
    // Two columns, not pairs: (4, 16) and (5, 8) are written as 4, 5, 16, 8.
    for (const auto& property : a_Spec.m_Properties) w.U32(property.first);
    for (const auto& property : a_Spec.m_Properties) w.U32(property.second);
    return Chunk(0x25, w.bytes);
}

Bytes ParticleClassChunk(uint32_t a_ui32ClassId, uint32_t a_ui32TableId) {
    return Chunk(0x25, Words({a_ui32ClassId, a_ui32TableId}));
}

Bytes EmitterRecord(const EmitterSpec& a_Spec) {
    Bytes out = Words({a_Spec.m_ui32EmitterClass, a_Spec.m_ui32Flags, a_Spec.m_ui32ParticleClass, a_Spec.m_ui32Word,
                       a_Spec.m_ui32Embedded});
    // The tables come first, then the class chunks that tie each class to a table by its id. With
    // the default spec, particle class 0x20 names table 2 and emitter class 0x10 names table 1.
    if (a_Spec.m_ui32Embedded) {
        Append(out, ParticleTableChunk(a_Spec.m_ParticleTable));
        Append(out, ParticleTableChunk(a_Spec.m_EmitterTable));
        Append(out, ParticleClassChunk(a_Spec.m_ui32ParticleClass, a_Spec.m_ParticleTable.m_ui32Id));
        Append(out, ParticleClassChunk(a_Spec.m_ui32EmitterClass, a_Spec.m_EmitterTable.m_ui32Id));
    }
    // Raw bytes that must match the emitter table in order and size. The default table lists one
    // property of 16 bytes, and the default data is four words.
    Append(out, a_Spec.m_Properties);
    return out;
}

Bytes ParticlePluginData(uint32_t a_ui32Version, const std::vector<EmitterSpec>& a_Emitters) {
    // The version takes the top 8 bits and the count the low 24: version 3 with two emitters is
    // 0x03000002. A count of 2^24 or more would run into the version.
    Bytes out = Words({(a_ui32Version << 24) | static_cast<uint32_t>(a_Emitters.size())});
    for (const EmitterSpec& emitter : a_Emitters) Append(out, EmitterRecord(emitter));
    return out;
}

Bytes EmitterPropertyBytes(uint32_t a_ui32Version, uint32_t a_ui32Fill, uint32_t a_ui32Colour, const Bytes& a_Texture) {
    ByteWriter w;
    // u32, u32, 3 x 12 bytes, u32, u32, six u32, 3 x 12 bytes: 28 words.
    for (int i = 0; i < 28; ++i) w.U32(a_ui32Fill);
    w.U32(a_ui32Colour);
    for (int i = 0; i < 8; ++i) w.U32(a_ui32Fill);  // four 8-byte items
    w.U32(a_Texture.empty() ? 0 : 1);
    Append(w.bytes, a_Texture);
    // Without a texture the result is 38 words, or 152 bytes, and this word makes it 156.
    if (a_ui32Version >= 3) w.U32(a_ui32Fill);
    return w.bytes;
}

}  // namespace testdata
