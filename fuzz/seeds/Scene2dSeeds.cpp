// Writes the 2D player fuzzer's first inputs: animation chunks with buttons, message lists
// (a get-URL, jumps, lists that run each other), nested animation targets and key frames
// with every kind of change.
#include <string>

#include "fuzz/seeds/SeedMain.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

namespace {

ObjectSpec PathObject(int32_t a_i32Depth) {
    ObjectSpec path;
    path.m_ui32Kind = 3;
    path.m_i32Depth = a_i32Depth;
    return path;
}

ChangeSpec Change(uint32_t a_ui32Flags, uint32_t a_ui32Object, float a_fX, int32_t a_i32Depth) {
    ChangeSpec change;
    change.m_ui32Flags = a_ui32Flags;
    change.m_ui32Object = a_ui32Object;
    change.m_fX = a_fX;
    change.m_afAdd[0] = a_fX / 10.0f;
    change.m_afMul[1] = 0.5f;
    change.m_i32Depth = a_i32Depth;
    return change;
}

}  // namespace

bool WriteSeeds(const std::string& folder) {
    // A button (its states as children), a path, and a nested scene with a text.
    ObjectSpec button, nested, text;
    button.m_Children = {PathObject(0), PathObject(1), PathObject(2)};
    text.m_ui32Kind = 4;
    text.m_Text = "Play";
    text.m_Font = "Title";
    nested.m_Children = {PathObject(0), text};
    MaestroSpec movie;
    movie.m_Scene.m_Children = {button, PathObject(3), nested};
    movie.m_Labels = {{"main", 1, 0}, {"ok", 3, 0}, {"back", 3, 1}, {"done", 6, 9}, {"panel", 1, 1}};
    movie.m_ui32ValuesPerButton = 8;
    movie.m_Buttons = {ButtonSpec{1 | 2 | 4, 0, 0, {3, 3, 3, 3, 3, 3, 3, 0}}, ButtonSpec{1 | 8, 0, 0, {1, 1, 1, 1, 1, 1, 1, 2}}};
    // List 0: get-URL, show the panel, jump and play; list 1 runs list 2, which runs list 1;
    // list 3 is empty.
    movie.m_ListStarts = {0, 5, 7, 9};
    movie.m_Messages = {{7, -1, 3, 0},  {5, 4, 0, 0}, {4, -1, 1, 0}, {13, -1, 2, 0x80}, {0},
                        {12, -1, 2, 0}, {0},          {12, -1, 1, 0}, {0},               {0}};
    uint32_t ui32All = 1 | 2 | 4 | 8 | 16;
    AnimationSpec main{{EntrySpec{{0, 1}}, EntrySpec{{1}}},
                       -1,
                       -1,
                       {KeyframeSpec{0.0f, {Change(ui32All, 0, 0.0f, 1), Change(1 | 8, 1, 2.0f, 5)}},
                        KeyframeSpec{0.5f, {Change(ui32All, 0, 10.0f, 4)}},
                        KeyframeSpec{1.0f, {Change(8, 1, 0.0f, 0)}}}};
    AnimationSpec panel{{}, 0, 2, {KeyframeSpec{0.0f, {Change(1 | 2, 1, 1.0f, 0)}}, KeyframeSpec{0.25f, {Change(1, 1, 5.0f, 0)}}}};
    movie.m_Animations = {main, panel};

    // No scene: animations that drive nothing, lists that still run.
    MaestroSpec bare = movie;
    bare.m_bScene = false;
    bare.m_Buttons.clear();
    bare.m_Animations = {AnimationSpec{{}, -1, -1, {KeyframeSpec{0.0f, {}}, KeyframeSpec{2.0f, {}}}}};

    return WriteFile(folder + "/movie", MaestroChunk(movie)) && WriteFile(folder + "/bare", MaestroChunk(bare));
}
