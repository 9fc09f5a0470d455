#pragma once
// Two-dimensional toolkit chunks (brushes, paths, shapes, objects, scenes, fonts,
// animations) and particle plugin data built byte by byte, for the tests and the seeds of
// the fuzz targets.
#include <cstdint>
#include <string>
#include <vector>

#include "writers/formats/SceneChunks.h"

namespace testdata {

// Matrix chunk (0xD) of a translation.
Bytes MatrixChunk(float a_fX = 0.0f, float a_fY = 0.0f, uint32_t a_ui32Type = 0);

struct BrushSpec {
    uint32_t m_ui32Version = 1;
    // Groups A, B, C, D: red, green, blue, alpha, u, v. White and untextured by default.
    float m_afGroups[4][6] = {{255, 255, 255, 255, 0, 0}, {0, 0, 0, 0, 0, 0}, {255, 255, 255, 255, 0, 0}, {0, 0, 0, 0, 0, 0}};
    uint32_t m_ui32Flags = 0;
    float m_fWidth = 0.5f;
    uint32_t m_ui32TextureFlag = 0;
    Bytes m_Texture;  // written after the record (a texture chunk, or nothing)
};
// The record and what follows it, then the whole chunk (0x1A2).
Bytes BrushRecord(const BrushSpec& a_Spec);
Bytes BrushChunk(const BrushSpec& a_Spec);

struct PathNodeSpec {
    uint32_t m_ui32Kind = 1;
    float m_afValues[5] = {};  // x, y, normal x, normal y, length
};
struct PathSpec {
    uint32_t m_ui32Version = 1;
    std::vector<PathNodeSpec> m_Nodes;
    uint32_t m_ui32Flags = 0;
    uint32_t m_ui32Kept = 0;
};
// One path chunk (0x1A1) as given; a chain sets flag bit 2 on every sub-path but the last.
Bytes PathChunk(const PathSpec& a_Spec);
Bytes PathChain(const std::vector<PathSpec>& a_Chain);
// A path of n line nodes at (i, 2i).
PathSpec LinePath(uint32_t a_ui32Nodes);

struct ShapeNodeSpec {
    bool m_bPath = true;
    uint32_t m_ui32Word = 0;
    PathSpec m_Path = LinePath(2);
    BrushSpec m_Brush;
};
// Shape data (no header of its own).
Bytes ShapeData(const std::vector<ShapeNodeSpec>& a_Nodes);

struct ObjectSpec {
    uint32_t m_ui32Kind = 1;
    int32_t m_i32Depth = 0;
    float m_afMul[4] = {1, 1, 1, 1};
    float m_afAdd[4] = {};
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    std::vector<ObjectSpec> m_Children;  // scene
    int32_t m_i32ShapeIndex = -1;        // shape: an index into the table, or inline data
    std::vector<ShapeNodeSpec> m_Shape;
    std::vector<PathSpec> m_Path = {LinePath(2)};  // path: the chain
    std::string m_Text;                            // string
    float m_fHeight = 12.0f;
    std::string m_Font;
    BrushSpec m_Brush;
};
// A header with its matrix chunk and the kind's data; a top scene writes a_Table first.
Bytes ObjectBytes(const ObjectSpec& a_Spec, bool a_bTop, const std::vector<std::vector<ShapeNodeSpec>>& a_Table = {});
// Scene chunk (0x1A5).
Bytes Scene2dChunk(const ObjectSpec& a_Scene, const std::vector<std::vector<ShapeNodeSpec>>& a_Table = {});

struct GlyphSpec {
    float m_fAdvance = 0.5f;
    bool m_bPath = false;  // outline: tag 5 and a path
    PathSpec m_Path = LinePath(2);
    std::vector<PathSpec> m_Chain;  // outline: when not empty, written in place of m_Path
    float m_afBox[4] = {0, 0, 1, 1};  // bitmap
    int8_t m_i8Page = 0;
};
struct FontSpec {
    uint32_t m_ui32Version = 0x01000000;
    uint32_t m_ui32Kind = 1;
    float m_fHeight = 1.0f;
    float m_fBaseline = 0.0f;
    float m_fSpacing = 0.0f;
    uint32_t m_ui32Flags = 0;
    uint32_t m_ui32CodeBase = 0;
    std::vector<uint16_t> m_CodeMap;
    std::vector<std::pair<uint8_t, uint16_t>> m_LowMap;  // (code, glyph); others no glyph
    std::vector<GlyphSpec> m_Glyphs;
    std::vector<std::string> m_Pages;  // bitmap
    int64_t m_i64GlyphCount = -1;      // as written, when not -1
    int64_t m_i64CodeMapLength = -1;
    int64_t m_i64PageCount = -1;
};
// Font chunk (0x199).
Bytes FontChunk(const FontSpec& a_Spec);

struct LabelSpec {
    std::string m_Name;  // written with its zero when not empty
    uint32_t m_ui32Word = 0;
    uint32_t m_ui32Value = 0;
};
struct ButtonSpec {
    uint32_t m_ui32Flags = 1;
    uint32_t m_ui32Child = 0;
    uint32_t m_ui32Third = 0;
    std::vector<uint32_t> m_Values;  // padded to the table's count with 0
};
struct MessageSpec {
    uint32_t m_ui32Type = 1;
    int32_t m_i32Target = -1;
    uint32_t m_ui32Value = 0;
    uint32_t m_ui32Argument = 0;
};
struct ChangeSpec {
    uint32_t m_ui32Flags = 0;
    uint32_t m_ui32Object = 0;
    float m_fX = 0.0f;  // matrix translation
    float m_fY = 0.0f;
    float m_afAdd[4] = {};
    float m_afMul[4] = {1, 1, 1, 1};
    uint32_t m_ui32Show = 1;
    int32_t m_i32Depth = 0;
    uint32_t m_aui32Links[4] = {};
};
struct KeyframeSpec {
    float m_fTime = 0.0f;
    std::vector<ChangeSpec> m_Changes;
};
struct EntrySpec {
    std::vector<uint32_t> m_Buttons;
};
struct AnimationSpec {
    std::vector<EntrySpec> m_Entries;
    int32_t m_i32Parent = -1;
    int32_t m_i32Child = -1;
    std::vector<KeyframeSpec> m_Keys;
};
struct MaestroSpec {
    float m_afKept[4] = {1, 2, 3, 4};
    std::vector<LabelSpec> m_Labels;
    bool m_bScene = true;
    ObjectSpec m_Scene;
    uint32_t m_ui32ValuesPerButton = 2;
    std::vector<ButtonSpec> m_Buttons;
    std::vector<uint32_t> m_ListStarts;
    std::vector<MessageSpec> m_Messages;
    std::vector<AnimationSpec> m_Animations;
};
// Key-frame chunk (0x1B0) and animation chunk (0x1B1).
Bytes KeyframeChunk(const KeyframeSpec& a_Spec);
Bytes MaestroChunk(const MaestroSpec& a_Spec);

// Particle plugin data.
struct ParticleTableSpec {
    uint32_t m_ui32Id = 1;
    std::vector<std::pair<uint32_t, uint32_t>> m_Properties;  // (identifier, size)
};
Bytes ParticleTableChunk(const ParticleTableSpec& a_Spec);
Bytes ParticleClassChunk(uint32_t a_ui32ClassId, uint32_t a_ui32TableId);
struct EmitterSpec {
    uint32_t m_ui32EmitterClass = 0x10;
    uint32_t m_ui32Flags = 2;
    uint32_t m_ui32ParticleClass = 0x20;
    uint32_t m_ui32Word = 7;
    uint32_t m_ui32Embedded = 1;
    ParticleTableSpec m_ParticleTable{2, {}};
    ParticleTableSpec m_EmitterTable{1, {{4, 16}}};
    Bytes m_Properties = Words({1, 2, 3, 4});  // the properties' stream bytes, in order
};
Bytes EmitterRecord(const EmitterSpec& a_Spec);
// The atomic's plugin data: the count word (version in the top byte) and the emitters.
Bytes ParticlePluginData(uint32_t a_ui32Version, const std::vector<EmitterSpec>& a_Emitters);
// Property 1's stream bytes: every plain field filled with a_ui32Fill, the colour word,
// the texture presence and chunk, and from version 3 on the last word.
Bytes EmitterPropertyBytes(uint32_t a_ui32Version, uint32_t a_ui32Fill, uint32_t a_ui32Colour, const Bytes& a_Texture = {});

}  // namespace testdata
