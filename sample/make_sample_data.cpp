// Writes the sample data folder that ./play runs on: a game file with the order of its
// levels, the player profiles and the menus' texts, the front-end level with the title
// menus, two levels (the same arena, with the pause menus) each with three
// streamed sectors, a textured arena drawn by the renderer with its way out to the streamed
// sectors and the course on it, the localisation files, and a
// model, a skinned bar with its animations and a 2D panel with its font for kitview, the level's grounds, moving
// platform, mechanisms, navigation data, beacons, bonuses, movable characters, enemies,
// particle show, sky, pylons, pool and screen effects with the script's screen show, the
// crumbly zones, the ball course, the zones that steer the heroes, the potion, the
// level's sounds (and their dictionary on its own for audioprobe), the music and speech
// stream files and each level's speech banks: the sample's content (sample/content/), made
// with the writers the tests use (writers/).
#include <cstdio>
#include <filesystem>
#include <string>

#include "devices/input/CKInput.h"
#include "game/GameClassIds.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/core/KwnWriters.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleEnemies.h"
#include "sample/content/level/effects/SamplePylons.h"
#include "sample/content/level/effects/SampleScreenFx.h"
#include "sample/content/level/puzzles/SampleLight.h"
#include "sample/content/level/puzzles/SampleObstacle.h"
#include "sample/content/level/puzzles/SamplePushKill.h"
#include "sample/content/level/puzzles/SampleBallCourse.h"
#include "sample/content/level/puzzles/SamplePushStacks.h"
#include "sample/content/level/effects/SampleScreenShow.h"
#include "sample/content/level/puzzles/SampleStones.h"
#include "sample/content/level/heroes/SampleHeroZones.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SamplePotion.h"
#include "sample/content/level/effects/SampleOverlays.h"
#include "sample/content/level/SampleCameras.h"
#include "sample/content/level/SampleScripts.h"
#include "sample/content/level/effects/SampleSequencer.h"
#include "sample/content/level/effects/SampleSky.h"
#include "sample/content/level/SampleSpeech.h"
#include "sample/content/level/effects/SampleBlasts.h"
#include "sample/content/level/effects/SampleWater.h"
#include "sample/content/level/SampleCollision.h"
#include "sample/content/level/SampleCrumbly.h"
#include "sample/content/frontend/SampleDataFiles.h"
#include "sample/content/frontend/SampleFrontEnd.h"
#include "sample/content/frontend/SampleGame.h"
#include "core/runtime/CoreUtilities.h"
#include "sample/content/formats/SampleFont.h"
#include "sample/content/devices/SampleInput.h"
#include "sample/content/frontend/SampleInterface.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "sample/content/level/SampleNavigation.h"
#include "sample/content/graphics/SampleModel.h"
#include "sample/content/formats/SampleSounds.h"
#include "writers/graphics/SkinnedModel.h"
#include "core/runtime/CoreUtilities.h"
#include "sample/content/formats/SampleFont.h"
#include "writers/formats/TwoDChunks.h"

using namespace testdata;

namespace {

constexpr uint8_t kBarColour[4] = {230, 150, 60, 255};

bool Write(const std::filesystem::path& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path path = folder / name;
    std::filesystem::create_directories(path.parent_path());
    if (!WriteFile(path.string(), bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
        return false;
    }
    return true;
}

// Level 2 is the arena again, without its screen effects, so that it can be told apart.
// The front-end level 0 is that arena behind the title pages.
bool WriteLevel(const std::filesystem::path& folder, int number) {
    LevelFileWriter level;
    BuildSampleLevel(level, number == 1, number, true);
    AddSampleInputGesture(level);
    AddSampleSounds(level);
    const uint32_t ui32Crate = AddSampleCollision(level);
    AddSampleNavigation(level);
    AddSampleBonuses(level);
    AddSampleCharacters(level);
    AddSampleEffects(level);
    AddSampleHeroes(level);
    AddSampleCameras(level, ui32Crate);
    AddSampleScripts(level);
    const int32_t i32Enemies = AddSampleEnemies(level);
    AddSampleSequencer(level);
    AddSampleSky(level);
    AddSampleScreenFx(level);
    AddSamplePylons(level);
    AddSampleWater(level);
    AddSampleBlasts(level);
    AddSampleOverlays(level);
    AddSampleScreenShow(level);
    AddSamplePushStacks(level);
    AddSampleStones(level);
    AddSampleObstacle(level);
    AddSampleLight(level);
    AddSampleCrumbly(level, ui32Crate);
    AddSamplePushKill(level);
    AddSampleBallCourse(level);
    AddSampleHeroZones(level);
    const int32_t i32Potion = AddSampleLevelPotion(level);
    GameManagerLevelSpec manager =
        number == kSampleFrontEndLevel ? AddSampleFrontEnd(level) : AddSampleLevelMenus(level);
    manager.enemyGroup = i32Enemies;
    manager.levelPotions = i32Potion;
    AddSampleLevelProgress(level, number, manager);
    bool ok = Write(folder, LevelFileName(number), level.Build()) &&
              Write(folder, LevelLocFileName(number, 0), SampleLevelLanguageFile()) &&
              Write(folder, LevelLocFileName(number, 1), SampleLevelLanguageFile());
    std::string unwritten;
    if (ok && !WriteSampleSpeechBanks(folder.string(), number, &unwritten)) {
        std::fprintf(stderr, "cannot write %s\n", unwritten.c_str());
        ok = false;
    }
    for (int k = 1; ok && k <= kSampleStreamedSectors; ++k)
        ok = Write(folder, SectorFileName(number, k), SampleSectorFile(level, k, AddSampleSectorCollision));
    return ok;
}

PathSpec OutlinePath(std::initializer_list<std::pair<float, float>> a_Points, uint32_t a_ui32Flags) {
    PathSpec path;
    path.m_ui32Flags = a_ui32Flags;
    for (const auto& [fX, fY] : a_Points) path.m_Nodes.push_back({path.m_Nodes.empty() ? 0u : 1u, {fX, fY, 0, 0, 0}});
    return path;
}

BrushSpec SolidBrushSpec(float r, float g, float b) {
    BrushSpec brush;
    brush.m_afGroups[0][0] = brush.m_afGroups[2][0] = r;
    brush.m_afGroups[0][1] = brush.m_afGroups[2][1] = g;
    brush.m_afGroups[0][2] = brush.m_afGroups[2][2] = b;
    return brush;
}

// An outline font for the 2D panel: an H and an I, 0.7 and 0.3 of the height wide.
std::vector<uint8_t> PanelFont() {
    FontSpec font;
    font.m_fBaseline = 0.1f;
    font.m_fSpacing = 0.1f;
    GlyphSpec h;
    h.m_fAdvance = 0.7f;
    h.m_bPath = true;
    h.m_Path = OutlinePath({{0, 0}, {0.2f, 0}, {0.2f, 0.4f}, {0.5f, 0.4f}, {0.5f, 0}, {0.7f, 0}, {0.7f, 1}, {0.5f, 1},
                            {0.5f, 0.6f}, {0.2f, 0.6f}, {0.2f, 1}, {0, 1}},
                           1);
    GlyphSpec i;
    i.m_fAdvance = 0.3f;
    i.m_bPath = true;
    i.m_Path = OutlinePath({{0.05f, 0}, {0.25f, 0}, {0.25f, 1}, {0.05f, 1}}, 1);
    font.m_Glyphs = {h, i};
    font.m_LowMap = {{'H', 0}, {'I', 1}};
    return FontChunk(font);
}

// A 2D panel: a shaded box, a star, a zigzag line and "HI" in the panel font (named
// "Panel"), drawn by kitview.
ObjectSpec Panel2d() {
    ObjectSpec box;
    box.m_ui32Kind = 2;
    ShapeNodeSpec shade;
    shade.m_Path = OutlinePath({{0, 0}, {120, 0}, {120, 80}, {0, 80}}, 1);
    // Top left, top right minus top left, bottom left, bottom right minus bottom left.
    const float aafGroups[4][6] = {{40, 60, 160, 255, 0, 0}, {0, 0, -120, 0, 0, 0}, {20, 20, 60, 255, 0, 0}, {100, 40, 0, 0, 0, 0}};
    std::copy(&aafGroups[0][0], &aafGroups[0][0] + 24, &shade.m_Brush.m_afGroups[0][0]);
    shade.m_Brush.m_ui32Flags = 1;
    box.m_Shape = {shade};
    ObjectSpec star;
    star.m_ui32Kind = 2;
    star.m_i32Depth = 1;
    ShapeNodeSpec points;
    points.m_Path = OutlinePath({{30, 70}, {35, 56}, {50, 56}, {38, 47}, {43, 32}, {30, 41}, {17, 32}, {22, 47}, {10, 56},
                                {25, 56}},
                               1);
    points.m_Brush = SolidBrushSpec(250, 210, 40);
    star.m_Shape = {points};
    ObjectSpec zigzag;
    zigzag.m_ui32Kind = 3;
    zigzag.m_i32Depth = 2;
    zigzag.m_Path = {OutlinePath({{8, 10}, {20, 22}, {32, 10}, {44, 22}, {56, 10}}, 0)};
    ObjectSpec text;
    text.m_ui32Kind = 4;
    text.m_i32Depth = 3;
    text.m_fX = 66;
    text.m_Text = "HI";
    text.m_fHeight = 30;
    text.m_Font = "Panel";
    text.m_Brush = SolidBrushSpec(255, 255, 255);
    ObjectSpec panel;
    panel.m_Children = {text, zigzag, star, box};
    return panel;
}

// The panel as a 2D animation whose first key frame turns the star green.
std::vector<uint8_t> PanelAnimation() {
    MaestroSpec animation;
    animation.m_Scene = Panel2d();
    ChangeSpec green;
    green.m_ui32Flags = 4;  // a new colour multiplier
    green.m_ui32Object = 2;
    green.m_afMul[0] = 0.3f;
    green.m_afMul[2] = 0.3f;
    AnimationSpec turn;
    turn.m_Keys = {KeyframeSpec{0.0f, {green}}};
    animation.m_Animations = {turn};
    return MaestroChunk(animation);
}

// Every glyph of the sample interface's font, in four lines (the font named "Sample").
ObjectSpec Alphabet2d() {
    ObjectSpec page;
    const char* aszLines[] = {"ABCDEFGHIJKLM", "NOPQRSTUVWXYZ", "0123456789", "a:.,!?-+/%'() z"};
    for (int i = 0; i < 4; ++i) {
        ObjectSpec line;
        line.m_ui32Kind = 4;
        line.m_i32Depth = i;
        line.m_Text = aszLines[i];
        line.m_fHeight = 10;
        line.m_Font = "Sample";
        line.m_Brush = SolidBrushSpec(255, 255, 255);
        line.m_fY = float(30 - 10 * i);
        page.m_Children.push_back(line);
    }
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::path folder = argv[1];
    bool ok = Write(folder, "GAME.KWN", SampleGameFile()) && Write(folder, GlobalLocFileName(0), SampleLanguageFile(true)) &&
              Write(folder, GlobalLocFileName(1), SampleLanguageFile(false)) &&
              Write(folder, kSampleModelFile, SampleModelClump()) &&
              Write(folder, kSampleModelTexturesFile, SampleModelTextures()) &&
              Write(folder, kSkinnedBarFile, SkinnedBarClump(kBarColour)) &&
              Write(folder, kSkinnedBarAnimationFile, SkinnedBarBendAnimation(kSkinnedBarBones, 135.0f, 3.0f)) &&
              Write(folder, kSkinnedBarWrongAnimationFile, SkinnedBarBendAnimation(2, 135.0f, 3.0f)) &&
              Write(folder, kTurnedBarFile, TurnedBarClump(kBarColour, TurnedBarLayout::RootIsFirstBone)) &&
              Write(folder, kTurnedBarAnimationFile,
                    TurnedBarBendAnimation(TurnedBarLayout::RootIsFirstBone, 135.0f, 3.0f)) &&
              Write(folder, kSampleSoundDictionaryFile, SampleSoundDictionary()) &&
              Write(folder, "ui/panel.2d", Scene2dChunk(Panel2d())) && Write(folder, "ui/panel.anm2d", PanelAnimation()) &&
              Write(folder, "ui/panel-font.fnt", PanelFont()) && Write(folder, "ui/sample-font.fnt", SampleFontChunk()) &&
              Write(folder, "ui/alphabet.2d", Scene2dChunk(Alphabet2d()));
    for (int number = kSampleFrontEndLevel; ok && number <= kSampleGameLevels; ++number) ok = WriteLevel(folder, number);
    std::string unwritten;
    if (ok && !WriteSampleStreams(folder.string(), &unwritten)) {
        std::fprintf(stderr, "cannot write %s\n", unwritten.c_str());
        ok = false;
    }
    return ok ? 0 : 1;
}
