/*
 * Builds a level's main menu as records: a movie and its elements, the page and its buttons, 2D
 * objects spread over four scenes, and the entries of the two managers that refer to them. Records
 * name each other by class and instance number, so the order within a class's list is what the
 * references rely on. Button i runs through it all: its animation, hot spot, label and interface
 * button share instance i. The font and the menu commands are added apart, to the localisation
 * file and the input mapping.
 */
#include "sample/content/frontend/SampleInterface.h"

#include <string>

#include "core/objects/CoreClassIds.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/hardware/CKInputKeyboard.h"
#include "devices/input/hardware/CKInputPad.h"
#include "game/GameClassIds.h"
#include "platform/Window.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/game/InterfaceRecords.h"
#include "sample/content/formats/SampleFont.h"
#include "writers/formats/TwoDChunks.h"
#include "sample/content/level/LevelClassRefs.h"
#include "ui/UiClassIds.h"

namespace testdata {

namespace {

// ---------------------------------------------------------------- the movie

constexpr float kMarkerY[kSampleMenuButtons] = {-180.0f, -250.0f, -320.0f};

std::vector<uint8_t> MovieChunk() {
    PageMovieSpec spec;
    spec.slotY.assign(kMarkerY, kMarkerY + kSampleMenuButtons);
    return PageMovieChunk(spec);
}

// ---------------------------------------------------------------- records

void ElementHead(ByteWriter& out, const std::string& a_Name, uint8_t a_ui8Flags = 0) {
    // The common start of the records of the animations, the title and both messages; a caller
    // appends its own fields right after it.
    out.String16(a_Name).Ref(Ref(class_ids::CKFlashUI)).I32(0).U8(a_ui8Flags);
}

}  // namespace

void AddSampleInterface(LevelFileWriter& a_Level, bool a_bLocalisedTitle) {
    const int32_t movie = Ref(class_ids::CKFlashUI);
    const int32_t page = Ref(class_ids::CKY6MenuMain_PC);
    // These numbers are positions in the list of four scene records further down, so the two have
    // to be reordered together.
    const int32_t sceneB = Ref(class_ids::CScene2d, 0), buttonsScene = Ref(class_ids::CScene2d, 1),
                  othersScene = Ref(class_ids::CScene2d, 2), overlayScene = Ref(class_ids::CScene2d, 3);
    const int32_t container = Ref(class_ids::CContainer2d);
    auto label = [](int i) { return Ref(class_ids::CColorTextButton2d, uint32_t(i)); };
    const int32_t levelText = Ref(class_ids::CText2d), lives = Ref(class_ids::CBillboardList2d),
                  picture = Ref(class_ids::CBillboard2d);

    // The movie and its elements.
    ClassOf(a_Level, class_ids::CKFlashUI).Created(1, 1).records = {[=](ByteWriter& out) {
        std::vector<int32_t> animations, hotSpots;
        for (int i = 0; i < kSampleMenuButtons; ++i) {
            animations.push_back(Ref(class_ids::CKFlashAnimation, uint32_t(i)));
            hotSpots.push_back(Ref(class_ids::CFlashHotSpot, uint32_t(i)));
        }
        RefList(out, animations);
        RefList(out, {Ref(class_ids::CKFlashText)});
        RefList(out, {Ref(class_ids::CKFlashMessageIn)});
        RefList(out, {Ref(class_ids::CKFlashMessageOut)});
        RefList(out, {page});
        out.Ref(kNoRef).U32(0);
        RefList(out, hotSpots);
        for (int c = 0; c < 40; ++c) out.I32(-1);
        out.I32(-1).Ref(kNoRef).Raw(MovieChunk());
        out.I32(1).Ref(Ref(class_ids::CKSector, 0)).I32(1);  // fonts from the 2D manager, common sector, centred
    }};
    std::vector<Record> animations, hotSpots;
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        const std::string name = "Slot" + std::to_string(i + 1);
        animations.push_back([=](ByteWriter& out) {
            ElementHead(out, name, 1);
            out.U32(1).U8(0).String16(name);
        });
        hotSpots.push_back([=](ByteWriter& out) {
            // Ties label i to animation i, which is how a marker of the movie carries its button's
            // text along.
            out.U32(1).Ref(label(i)).F32(0.03f).F32(0.0f).U32(1);
            out.U32(0).Ref(Ref(class_ids::CKFlashAnimation, uint32_t(i))).Ref(kNoRef);
        });
    }
    ClassOf(a_Level, class_ids::CKFlashAnimation).Created(kSampleMenuButtons, kSampleMenuButtons).records = animations;
    ClassOf(a_Level, class_ids::CFlashHotSpot).Created(kSampleMenuButtons, kSampleMenuButtons).records = hotSpots;
    // The title's text, and the level text's (which brings the variable up to date when it changes).
    ClassOf(a_Level, class_ids::CKLocTextAccessor).Created(2, 2).records = {
        [=](ByteWriter& out) { out.U32(1).Ref(a_bLocalisedTitle ? Ref(class_ids::CKLocText, 0) : kNoRef); },
        [=](ByteWriter& out) { out.U32(1).Ref(a_bLocalisedTitle ? Ref(class_ids::CKLocText, 2) : kNoRef); }};
    ClassOf(a_Level, class_ids::CKFlashText).Created(1, 1).records = {[](ByteWriter& out) {
        ElementHead(out, "Title", 1);
        // A reference without a number is instance 0, here the title's accessor; without a
        // localised title that accessor refers to no text.
        out.Ref(Ref(class_ids::CKLocTextAccessor)).U8(0).F32(0.026f).I32(1).I32(0);
    }};
    ClassOf(a_Level, class_ids::CKFlashMessageIn).Created(1, 1).records = {[](ByteWriter& out) {
        ElementHead(out, "Commit");
        out.U32(0);
    }};
    ClassOf(a_Level, class_ids::CKFlashMessageOut).Created(1, 1).records = {
        [](ByteWriter& out) { ElementHead(out, "Confirm"); }};

    // The page: six messages (3 the commit), one element (the button that commits), the
    // three buttons as widgets.
    ClassOf(a_Level, class_ids::CKY6MenuMain_PC).Created(1, 1).records = {[=](ByteWriter& out) {
        out.Ref(Ref(class_ids::CKY6GameManager)).Ref(movie);
        out.U32(0).U32(0).U32(0).U32(0);  // links, node and sprite animations, highlights
        // Only slot 3 is filled, but the empty slots are written too, since no count goes before
        // them.
        for (int i = 0; i < 6; ++i) out.Ref(i == 3 ? Ref(class_ids::CKFlashMessageIn) : kNoRef);
        out.Ref(Ref(class_ids::CKFlashMessageOut));
        out.U32(0).U32(1);  // video cues; visible
        out.U32(kSampleMenuButtons);
        // The buttons go out last first: the test sees 3, 2, 1 and the body 2, 1, 0.
        for (int i = kSampleMenuButtons; i-- > 0;) out.Ref(Ref(class_ids::CKInterfaceButton, uint32_t(i)));
    }};
    std::vector<Record> buttons;
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        buttons.push_back([=](ByteWriter& out) {
            // The menu wraps round: above button 0 is (0 + 3 - 1) % 3 = 2, and below button 2 is
            // (2 + 1) % 3 = 0. Adding the count first keeps the left side from going negative: -1
            // % 3 is -1, which as a byte is 255, the value written for the two directions without
            // a neighbour.
            const uint8_t ui8Up = uint8_t((i + kSampleMenuButtons - 1) % kSampleMenuButtons);
            const uint8_t ui8Down = uint8_t((i + 1) % kSampleMenuButtons);
            out.U8(0).F32(0.25f).U8(255).U8(255).U8(ui8Down).U8(ui8Up);  // direction 3 first
            out.Ref(page).Ref(Ref(class_ids::CFlashHotSpot, uint32_t(i)));
            out.F32(1.0f).U8(255);
            const uint32_t aui32Colours[5] = {kWhite, kGrey, kGold, kGrey, kGreen};
            // The states are written from 4 down to 0, so green goes out first and white last,
            // while the table itself is indexed by state.
            for (int s = 4; s >= 0; --s) {
                out.U32(aui32Colours[s]).Ref(kNoRef);
                // Part 1's size is where the pointer hits the button (and the label's box).
                out.F32(0.0f).F32(0.0f).F32(0.3f).F32(0.06f).F32(0.0f).F32(0.0f);
                out.U8(1).U8(1).U8(1).U32(kWhite).U32(kWhite).U32(kWhite);
                out.String16("").String16("").String16("");
                out.U32(0);  // spawn points
                // State 4 alone chooses a menu: a count of 1, then 8, 36 or 24 by button. The
                // others write just a count of 0.
                if (s == 4)
                    out.U32(1).U8(kSampleMenuChoices[i]);
                else
                    out.U32(0);
                out.U32(0).U32(0).U32(0).Ref(kNoRef);  // videos, texts, pictures, burst
            }
            out.F32(0.2f).Ref(label(i)).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef);
        });
    }
    ClassOf(a_Level, class_ids::CKInterfaceButton).Created(kSampleMenuButtons, kSampleMenuButtons).records = buttons;

    // The 2D objects: the buttons' labels in the container's button scene; the level text,
    // the lives and a picture in its other scene; the container alone in scene B.
    const char16_t* aszLabels[kSampleMenuButtons] = {u"Play", u"Options", u"Quit"};
    std::vector<Record> labels;
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        const std::u16string text = aszLabels[i];
        labels.push_back([=](ByteWriter& out) {
            // The labels are linked both ways, and the ends have to agree with their scene's
            // record, which names label 0 as first and label 2 as last. All three are given the
            // same place, as the hot spots tie them to the markers.
            Object2dHead(out, 2, 2, 0, 1, buttonsScene, i ? label(i - 1) : kNoRef,
                         i + 1 < kSampleMenuButtons ? label(i + 1) : kNoRef, 0.5f, 0.5f);
            TextBoxRecord(out, TextBoxSpec{text});
            out.U32(kGold);
        });
    }
    ClassOf(a_Level, class_ids::CColorTextButton2d).Created(kSampleMenuButtons, kSampleMenuButtons).records = labels;
    ClassOf(a_Level, class_ids::CText2d).Created(1, 1).records = {[=](ByteWriter& out) {
        Object2dHead(out, 1, 2, 0, 0, othersScene, kNoRef, lives, 0.03f, 0.97f);
        // Gives "Level %LEVEL%". The name between the percent signs is that of
        // kSampleLevelVariable, spelled out again because that constant is a narrow string and
        // this text is UTF-16; a change to one has to be made in the other.
        TextBoxSpec spec{u"Level %" + std::u16string(u"LEVEL") + u"%"};
        spec.width = 0.6f;
        spec.alignY = 0;
        spec.accessor = Ref(class_ids::CKLocTextAccessor, 1);
        TextBoxRecord(out, spec);
        out.Ref(kNoRef).Ref(kNoRef);
    }};
    ClassOf(a_Level, class_ids::CBillboardList2d).Created(1, 1).records = {[=](ByteWriter& out) {
        // The middle of the chain of level text, lives and picture. Neighbours have to name each
        // other, and the scene's record has to match with its first, its last and its count of 3.
        Object2dHead(out, 3, 2, 0, 1, othersScene, levelText, picture, 0.06f, 0.08f);
        out.U32(3);
        for (int i = 0; i < 3; ++i) {
            out.I32(0).Raw(BrushChunk(SolidBrush(255, 255, 255))).U8(1);
            // Four pairs that go round the unit square: (0, 1), (1, 1), (1, 0), (0, 0).
            for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}) out.F32(f);
        }
        out.U32(Rgba(255, 230, 200)).U32(1).String16("flare").F32(0.07f).F32(0.07f).U8(0).F32(0.01f);
    }};
    ClassOf(a_Level, class_ids::CBillboard2d).Created(1, 1).records = {[=](ByteWriter& out) {
        Object2dHead(out, 3, 2, 2, 0, othersScene, lives, kNoRef, 0.97f, 0.97f);
        PictureRecord(out, "crate", kWhite, 0.12f, 0.12f);
        out.Ref(kNoRef);
    }};
    ClassOf(a_Level, class_ids::CContainer2d).Created(1, 1).records = {[=](ByteWriter& out) {
        // Without neighbours, as the container is alone in scene B, whose record names it as both
        // first and last.
        Object2dHead(out, 0, 2, 0, 0, sceneB, kNoRef, kNoRef, 0.0f, 0.0f);
        out.String16("Sample menu").Ref(buttonsScene).Ref(othersScene).U8(1);
    }};
    // The last, over the game and empty, takes what the level's script shows there (a
    // scene's bands).
    ClassOf(a_Level, class_ids::CScene2d).Created(4, 4).records = {
        SceneRecord(container, container, 1),
        SceneRecord(label(0), label(kSampleMenuButtons - 1), kSampleMenuButtons), SceneRecord(levelText, picture, 3),
        SceneRecord(kNoRef, kNoRef, 0)};
    ClassOf(a_Level, class_ids::CKFlashManager).Existing(1).records = {
        [=](ByteWriter& out) { out.U32(1).Ref(movie); }};
    ClassOf(a_Level, class_ids::CManager2d).Existing(1).records = {[=](ByteWriter& out) {
        out.Ref(kNoRef).Ref(kNoRef).U32(0);
        // The button scene and the other scene are not named here: they are reached through the
        // container in scene B.
        out.Ref(kNoRef).Ref(sceneB).Ref(kNoRef).Ref(overlayScene).Ref(kNoRef);  // menus, B, C, A, D
    }};
}

void AddSampleInterfaceFonts(LocFileWriter& a_Loc) {
    a_Loc.Object(class_ids::CManager2d.m_ui16Category, class_ids::CManager2d.m_ui16ClassIndex, [](ByteWriter& out) {
        out.U32(0);  // no pictures
        out.U32(1).U32(0).Raw(SampleFontChunk()).String16("Sample");
    });
}

void AddSampleMenuInput(InputMappingSpec& a_Mapping) {
    // Has to be read before the commands are appended: it is the number of bindings that belong to
    // the map already there.
    const uint8_t ui8Bindings = uint8_t(a_Mapping.bindings.size());
    a_Mapping.mapHashes.push_back(HashString("Flash Manager"));
    auto key = [](uint32_t a_ui32VirtualKey) { return CKInputKeyboard::GetVirtualKeyKey(a_ui32VirtualKey); };
    // Makes alternative 0 with the threshold that all bound commands share; those that also answer
    // to the pad add alternative 1 to it.
    auto press = [](uint8_t a_ui8Kind, uint8_t a_ui8Control) {
        return InputBindingSpec().Alt(0, a_ui8Kind, a_ui8Control).Threshold(100, 0, 255, 0).Continuous();
    };
    // The position in this array is the command number, so an unused command keeps its place with
    // an empty binding, as 12 and 13 do. Sixteen entries are listed; commands 16 to 19 are
    // default-made and empty as well.
    const InputBindingSpec commands[kSampleMenuCommands] = {
        press(kInputKeyboard, key(platform::VKEY_LEFT)),
        press(kInputKeyboard, key(platform::VKEY_RIGHT)),
        press(kInputKeyboard, key(platform::VKEY_UP)),
        press(kInputKeyboard, key(platform::VKEY_DOWN)),
        InputBindingSpec(press(kInputKeyboard, key(platform::VKEY_RETURN))).Alt(1, kInputPad, CKInputPad::BUTTON_A),
        InputBindingSpec(press(kInputKeyboard, key(platform::VKEY_ESCAPE))).Alt(1, kInputPad, CKInputPad::BUTTON_B),
        press(kInputPad, CKInputPad::DPAD_LEFT),
        press(kInputPad, CKInputPad::DPAD_RIGHT),
        press(kInputPad, CKInputPad::DPAD_UP),
        press(kInputPad, CKInputPad::DPAD_DOWN),
        // 10 to 18 skip the finale; 14 also starts from the title; 15 is a second back.
        InputBindingSpec(press(kInputKeyboard, key(platform::VKEY_RETURN))).Alt(1, kInputPad, CKInputPad::BUTTON_A),
        press(kInputKeyboard, key(platform::VKEY_SPACE)),
        InputBindingSpec(),
        InputBindingSpec(),
        InputBindingSpec(press(kInputKeyboard, key(platform::VKEY_SPACE))).Alt(1, kInputPad, CKInputPad::START),
        press(kInputKeyboard, key(platform::VKEY_BACK)),
    };
    for (const InputBindingSpec& command : commands) a_Mapping.bindings.push_back(command);
    // The counts are replaced as a whole by two entries, so the mapping must come with exactly one
    // map, its bindings complete, and this may run only once on it. With 12 bindings before, the
    // counts become 12 and 20. They are bytes, so the earlier map may hold 255 bindings at most.
    a_Mapping.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{ui8Bindings, 0}, {uint8_t(kSampleMenuCommands), 0}};
}

}  // namespace testdata
