// Writes the 2D fuzzer's first inputs: a kind byte and a valid chunk made by the writers.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

bool WriteSeeds(const std::string& folder) {
    // Puts the kind byte in front of the chunk, so that the target can choose its reader from the
    // first byte.
    auto seed = [&](const char* a_szName, uint8_t a_ui8Kind, const Bytes& a_Chunk) {
        return WriteFile(folder + "/" + a_szName, Cat({Bytes{a_ui8Kind}, a_Chunk}));
    };

    FontSpec outline;
    GlyphSpec glyph;
    glyph.m_bPath = true;
    outline.m_Glyphs = {glyph, GlyphSpec{}};
    // Both maps give glyph indices, which must stay within the two glyphs above: 0 is the one with
    // a path, 1 the default one.
    outline.m_LowMap = {{'A', 0}, {'B', 1}};
    outline.m_CodeMap = {0, 1};
    outline.m_ui32CodeBase = 200;
    FontSpec bitmap;
    bitmap.m_ui32Kind = 0;
    bitmap.m_Glyphs = {GlyphSpec{}, GlyphSpec{}};
    bitmap.m_Pages = {"p0"};

    ObjectSpec scene, shape, path, text, inner;
    shape.m_ui32Kind = 2;
    // An index into the shapes handed over beside the scene; the scene seed passes just one. The
    // inline shape below carries its own node instead.
    shape.m_i32ShapeIndex = 0;
    shape.m_i32Depth = 4;
    path.m_ui32Kind = 3;
    path.m_Path = {LinePath(3), LinePath(2)};
    text.m_ui32Kind = 4;
    text.m_Text = "Play";
    text.m_Font = "Title";
    inner.m_Children = {path, path, path};
    ObjectSpec inlineShape;
    inlineShape.m_ui32Kind = 2;
    inlineShape.m_Shape = {ShapeNodeSpec{}};
    inner.m_Children.push_back(inlineShape);
    // The children are copied here, so inner must have its three paths and its inline shape by
    // now. The root gets four children, one of them with four more.
    scene.m_Children = {shape, inner, text, path};

    MaestroSpec maestro;
    maestro.m_Scene = scene;
    maestro.m_Labels = {{"start", 1, 0}, {"", 2, 1}};
    maestro.m_Buttons = {ButtonSpec{7, 1, 0, {1, 2}}};
    maestro.m_ListStarts = {0};
    maestro.m_Messages = {{3, -1, 1, 0}, {0}};
    ChangeSpec change;
    change.m_ui32Flags = 0x1F;
    change.m_ui32Object = 2;
    // The first animation has a keyframe with a change at 0 and one without changes at 1; the
    // second has a single keyframe at 0.5.
    maestro.m_Animations = {AnimationSpec{{EntrySpec{{0}}}, -1, -1, {KeyframeSpec{0.0f, {change}}, KeyframeSpec{1.0f, {}}}},
                            AnimationSpec{{}, 0, 1, {KeyframeSpec{0.5f, {ChangeSpec{}}}}}};

    BrushSpec brush;
    brush.m_afGroups[1][0] = 20;
    BrushSpec textured;
    textured.m_ui32TextureFlag = 1;
    textured.m_Texture = TextureChunk("p0");

    // The calls are chained, so the first seed that cannot be written stops those after it.
    bool bOk = seed("font-outline", 0, FontChunk(outline)) && seed("font-bitmap", 0, FontChunk(bitmap)) &&
               seed("scene", 1, Scene2dChunk(scene, {{ShapeNodeSpec{}}})) && seed("maestro", 2, MaestroChunk(maestro)) &&
               seed("brush", 3, BrushChunk(brush)) && seed("brush-textured", 3, BrushChunk(textured)) &&
               seed("path", 4, PathChain({LinePath(2), LinePath(3)}));
    return bOk;
}
