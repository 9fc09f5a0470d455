/*
 * Writes a small menu into a level as class records: a movie with a title and three markers, the
 * elements tied to it by name, a page with three buttons, and the 2D objects that show the labels
 * and the level display. The records point at each other by class and instance number, so the
 * order of records within a class and the counts beside them must agree with those references. Two
 * further functions supply the font the movie's title names and append the menu's action map to an
 * input mapping that is already filled in.
 */
#include "support/SampleInterface.h"

#include <string>

#include "core/objects/CoreClassIds.h"
#include "core/runtime/CoreUtilities.h"
#include "devices/input/CKInputKeyboard.h"
#include "devices/input/CKInputPad.h"
#include "game/GameClassIds.h"
#include "platform/Window.h"
#include "support/GraphicsRecords.h"
#include "support/SampleFont.h"
#include "support/TwoDChunks.h"
#include "ui/UiClassIds.h"

namespace testdata {

namespace {

// The default instance 0 serves the classes that have a single object here, such as the movie and
// the page.
int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance = 0) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}
// Hands back a reference, so the calls chained on it change the level's own entry for the class.
LevelFileWriter::ClassSpec& ClassOf(LevelFileWriter& a_Level, const CKClassIdentity& a_Class) {
    return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex);
}

// Colours as the 2D objects keep them: red, green, blue, alpha bytes, red lowest.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    // Each byte is widened before its shift, since an alpha of 128 or more shifted by 24 would not
    // fit a signed int. For example kGold, (255, 210, 60, 255), becomes 0xFF3CD2FF.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
constexpr uint32_t kWhite = Rgba(255, 255, 255), kGold = Rgba(255, 210, 60), kGreen = Rgba(120, 255, 120),
                   kGrey = Rgba(140, 140, 140);

// Groups 0 and 2 get the same colour, which makes the fill flat; the panel's patch below puts its
// top and bottom colours in these two groups. The components are floats on a 0 to 255 scale.
BrushSpec SolidBrush(float r, float g, float b, float a = 255) {
    BrushSpec brush;
    for (int group : {0, 2}) {
        brush.m_afGroups[group][0] = r;
        brush.m_afGroups[group][1] = g;
        brush.m_afGroups[group][2] = b;
        brush.m_afGroups[group][3] = a;
    }
    return brush;
}

// The corners run (x0, y0), (x1, y0), (x1, y1), (x0, y1). The first node is of kind 0 and the
// other three of kind 1; the closed flag joins the last corner to the first, so no fifth node is
// added.
PathSpec Box(float x0, float y0, float x1, float y1) {
    PathSpec path;
    path.m_ui32Flags = 1;  // closed
    const float afX[4] = {x0, x1, x1, x0}, afY[4] = {y0, y0, y1, y1};
    for (int i = 0; i < 4; ++i) {
        PathNodeSpec node;
        node.m_ui32Kind = i ? 1u : 0u;
        node.m_afValues[0] = afX[i];
        node.m_afValues[1] = afY[i];
        path.m_Nodes.push_back(node);
    }
    return path;
}

// ---------------------------------------------------------------- the movie

// Authored 640 x 480, y upward from -480 at the bottom to 0 at the top: the panel, the title string and three markers, each
// driven by its own animation that bobs it sideways; one button whose press raises the
// "Commit" URL.
constexpr float kMovieWidth = 640.0f, kMovieHeight = 480.0f;
// The markers' resting column. They stand 70 units apart and stay inside the panel, which spans x
// 150 to 490 and y -370 to -80, even when shifted by 14.
constexpr float kMarkerX = 190.0f;
constexpr float kMarkerY[kSampleMenuButtons] = {-180.0f, -250.0f, -320.0f};
// These values are positions in the movie's m_Labels, so the enum and that list must keep the same
// order.
enum ELabel : uint32_t { LABEL_SLOT1, LABEL_SLOT2, LABEL_SLOT3, LABEL_CONFIRM, LABEL_COMMIT };

std::vector<uint8_t> MovieChunk() {
    MaestroSpec movie;
    movie.m_afKept[0] = 0.0f;
    movie.m_afKept[1] = 0.0f;
    movie.m_afKept[2] = kMovieWidth;
    movie.m_afKept[3] = kMovieHeight;
    // The last number of the slot labels, 1 to 3, is the position of the slot's animation in
    // m_Animations, where the root takes 0.
    movie.m_Labels = {{"Slot1", 1, 1}, {"Slot2", 1, 2}, {"Slot3", 1, 3}, {"Confirm", 3, 0}, {"Commit", 6, 0}};

    ObjectSpec panel;
    panel.m_ui32Kind = 2;
    ShapeNodeSpec shade;
    shade.m_Path = Box(150, -370, 490, -80);
    // A bilinear patch: blue at the top, darker at the bottom, half see-through.
    const float aafGroups[4][6] = {{30, 50, 120, 190, 0, 0}, {0, 0, 0, 0, 0, 0}, {10, 20, 60, 190, 0, 0}, {0, 0, 0, 0, 0, 0}};
    // Copies all 24 floats in one run, which relies on the brush keeping its groups as four
    // adjacent rows of six.
    std::copy(&aafGroups[0][0], &aafGroups[0][0] + 24, &shade.m_Brush.m_afGroups[0][0]);
    shade.m_Brush.m_ui32Flags = 1;
    panel.m_Shape = {shade};
    ObjectSpec title;
    title.m_ui32Kind = 4;
    title.m_i32Depth = 5;
    title.m_Text = "Title";  // bound by the text element of that name
    title.m_fHeight = 20;
    title.m_Font = "Sample";
    title.m_Brush = SolidBrush(255, 255, 255);
    title.m_fX = kMovieWidth / 2;
    title.m_fY = -130;
    // The order of the children fixes their indices: panel 0, title 1, then the slots at 2 to 4.
    // The root's changes and the slots' animations below count on it.
    movie.m_Scene.m_Children = {panel, title};
    // Each slot: a scene at its place holding its marker, moved by the root's animation.
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        ObjectSpec marker;
        marker.m_ui32Kind = 2;
        ShapeNodeSpec square;
        // The square is centred on its own origin, so the slot's position alone places it: the
        // first marker at rest covers x 182 to 198 and y -188 to -172.
        square.m_Path = Box(-8, -8, 8, 8);
        square.m_Brush = SolidBrush(255, 200, 60);
        marker.m_Shape = {square};
        ObjectSpec slot;
        slot.m_i32Depth = 10 + i;
        slot.m_Children = {marker};
        slot.m_fX = kMarkerX;
        slot.m_fY = kMarkerY[i];
        movie.m_Scene.m_Children.push_back(slot);
    }

    // The root's animation bobs the slots sideways, one after the other; in every key
    // frame the "Confirm" button is live. Each slot's own animation names it (a child
    // target, shown by the root's key frames).
    AnimationSpec root;
    // Key frames fall at 0, 0.4, 0.8 and 1.2. In frame 0 all slots rest, and frame k shifts slot k
    // - 1: at 0.8 the second slot stands at x = 204 while the others are at 190.
    for (int k = 0; k < 4; ++k) {
        KeyframeSpec key{0.4f * float(k), {}};
        for (int i = 0; i < kSampleMenuButtons; ++i) {
            ChangeSpec place;
            place.m_ui32Flags = 1 | 8;  // a matrix, shown
            place.m_ui32Object = uint32_t(2 + i);
            place.m_fX = kMarkerX + (k == i + 1 ? 14.0f : 0.0f);
            place.m_fY = kMarkerY[i];
            place.m_i32Depth = 10 + i;
            key.m_Changes.push_back(place);
        }
        root.m_Keys.push_back(key);
        // One entry goes in for each key frame, naming button 0, so this list must grow together
        // with m_Keys.
        root.m_Entries.push_back(EntrySpec{{0}});
    }
    movie.m_Animations = {root};
    // Added after the root, so the animation of slot i lands at position i + 1, as the labels
    // expect. It has the root as parent and child 2 + i as its target; its one key frame changes
    // nothing, since the root does the moving.
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        AnimationSpec slot;
        slot.m_i32Parent = 0;
        slot.m_i32Child = 2 + i;
        slot.m_Keys = {KeyframeSpec{0.0f, {}}};
        movie.m_Animations.push_back(slot);
    }
    ButtonSpec confirm;
    confirm.m_ui32Flags = 1;
    confirm.m_ui32Child = 0;
    // The size must equal m_ui32ValuesPerButton. Just the last value gets a list number; the other
    // seven keep all ones.
    confirm.m_Values = std::vector<uint32_t>(8, 0xFFFFFFFFu);
    confirm.m_Values[7] = 0;  // idle to pressed: list 0
    movie.m_ui32ValuesPerButton = 8;
    movie.m_Buttons = {confirm};
    // List 0 starts at the first message, so a press reaches the URL message, whose value leads to
    // the "Commit" label.
    movie.m_ListStarts = {0};
    MessageSpec url;
    url.m_ui32Type = 7;
    url.m_ui32Value = LABEL_COMMIT;
    movie.m_Messages = {url, MessageSpec{0, -1, 0, 0}};
    return MaestroChunk(movie);
}

// ---------------------------------------------------------------- records

void ElementHead(ByteWriter& out, const std::string& a_Name, uint8_t a_ui8Flags = 0) {
    // Common start of the movie elements' records, all pointing at the one movie. The name ties an
    // element to its counterpart in MovieChunk: "Slot1", "Confirm" and "Commit" repeat labels,
    // while "Title" repeats the title object's text.
    out.String16(a_Name).Ref(Ref(class_ids::CKFlashUI)).I32(0).U8(a_ui8Flags);
}

// The count comes first, so an empty list is written as a single 0.
void RefList(ByteWriter& out, const std::vector<int32_t>& a_Refs) {
    out.U32(uint32_t(a_Refs.size()));
    for (int32_t i32Ref : a_Refs) out.Ref(i32Ref);
}

// The base record of every 2D object: kind, flags, anchors, scene, links, position, rotation.
void Object2dHead(ByteWriter& out, uint8_t a_ui8Kind, uint8_t a_ui8Flags, uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY,
                  int32_t a_i32Scene, int32_t a_i32Previous, int32_t a_i32Next, float a_fX, float a_fY) {
    // The previous and next links must mirror those of the neighbouring objects and fit the first,
    // last and count of the scene's own record. Rotation, the last float, is fixed at 0.
    out.U8(a_ui8Kind).U8(a_ui8Flags).U8(a_ui8AnchorX).U8(a_ui8AnchorY);
    out.Ref(a_i32Scene).Ref(a_i32Previous).Ref(a_i32Next).F32(a_fX).F32(a_fY).F32(0.0f);
}

// The defaults fit the button labels, which set nothing but the text; the level text overrides the
// width, the vertical alignment and the accessor.
struct TextBoxSpec {
    std::u16string text;
    float width = 0.4f, height = 0.06f;
    uint32_t colour = kWhite, highlight = kGold;
    float textSize = 0.42f;
    uint8_t alignX = 0, alignY = 1;
    int32_t accessor = kNoRef;
};
// The text goes out as its length in 16-bit units and then the units, with no terminator: "Play"
// is a 4 and four values.
void TextBoxRecord(ByteWriter& out, const TextBoxSpec& a_Spec) {
    out.Ref(kNoRef).F32(a_Spec.width).F32(a_Spec.height).U32(0);
    out.I32(int32_t(a_Spec.text.size()));
    for (char16_t c : a_Spec.text) out.U16(c);
    out.I32(0).Raw(BrushChunk(SolidBrush(255, 255, 255)));
    // Glyph size follows text size: the default 0.42 gives 0.04536, and three quarters of that,
    // 0.03402, for the second value.
    const float fGlyph = a_Spec.textSize * 0.108f;
    out.I32(0).F32(fGlyph).F32(fGlyph * 0.75f).U32(a_Spec.colour).U32(a_Spec.highlight);
    out.F32(a_Spec.textSize).F32(0.2f).U8(a_Spec.alignX).U8(a_Spec.alignY).U8(0).F32(2.0f);
    out.Ref(a_Spec.accessor);
}

void PictureRecord(ByteWriter& out, const std::string& a_Texture, uint32_t a_ui32Colour, float a_fWidth, float a_fHeight) {
    BrushSpec brush = SolidBrush(255, 255, 255);
    out.Raw(BrushChunk(brush)).String16(a_Texture).U32(a_ui32Colour).U32(kWhite).F32(a_fWidth).F32(a_fHeight);
    out.U8(0).U8(0);
    // Four pairs that walk round the unit square: (0, 1), (1, 1), (1, 0), (0, 0). The entries of
    // the lives list use the same ones.
    for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}) out.F32(f);
    out.U8(1);
}

}  // namespace

// With a_bLocalisedTitle set, the text accessors point at CKLocText objects 0 and 2. No such
// objects are created here, so the caller has to provide them; without the flag both accessors
// hold no reference.
void AddSampleInterface(LevelFileWriter& a_Level, bool a_bLocalisedTitle) {
    const int32_t movie = Ref(class_ids::CKFlashUI);
    const int32_t page = Ref(class_ids::CKY6MenuMain_PC);
    const int32_t sceneB = Ref(class_ids::CScene2d, 0), buttonsScene = Ref(class_ids::CScene2d, 1),
                  othersScene = Ref(class_ids::CScene2d, 2);
    const int32_t container = Ref(class_ids::CContainer2d);
    auto label = [](int i) { return Ref(class_ids::CColorTextButton2d, uint32_t(i)); };
    const int32_t levelText = Ref(class_ids::CText2d), lives = Ref(class_ids::CBillboardList2d),
                  picture = Ref(class_ids::CBillboard2d);

    // The movie and its elements.
    ClassOf(a_Level, class_ids::CKFlashUI).Created(1, 1).records = {[=](ByteWriter& out) {
        // The records are stored as callables that can run after this function has returned, so
        // the lambdas that need its locals capture them by value.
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
    // Index i means the same menu entry throughout: animation i, hot spot i, label i and button i
    // belong together. For i = 0 the animation's name is "Slot1", the movie's first label.
    std::vector<Record> animations, hotSpots;
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        const std::string name = "Slot" + std::to_string(i + 1);
        animations.push_back([=](ByteWriter& out) {
            ElementHead(out, name, 1);
            out.U32(1).U8(0).String16(name);
        });
        hotSpots.push_back([=](ByteWriter& out) {
            // The hot spot joins the two sides of an entry: the 2D label and the movie's marker
            // animation.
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
        for (int i = 0; i < 6; ++i) out.Ref(i == 3 ? Ref(class_ids::CKFlashMessageIn) : kNoRef);
        out.Ref(Ref(class_ids::CKFlashMessageOut));
        out.U32(0).U32(1);  // video cues; visible
        out.U32(kSampleMenuButtons);
        // Counts down, so the widgets are written as buttons 2, 1, 0; the test sees i before the
        // decrement and the body after it.
        for (int i = kSampleMenuButtons; i-- > 0;) out.Ref(Ref(class_ids::CKInterfaceButton, uint32_t(i)));
    }};
    std::vector<Record> buttons;
    for (int i = 0; i < kSampleMenuButtons; ++i) {
        buttons.push_back([=](ByteWriter& out) {
            // The neighbours wrap round: button 0 has 2 above and 1 below. Adding the button count
            // before the remainder keeps the value from going negative at i = 0.
            const uint8_t ui8Up = uint8_t((i + kSampleMenuButtons - 1) % kSampleMenuButtons);
            const uint8_t ui8Down = uint8_t((i + 1) % kSampleMenuButtons);
            // Directions 3 and 2 get 255 instead of a button number; then come direction 1, down,
            // and direction 0, up.
            out.U8(0).F32(0.25f).U8(255).U8(255).U8(ui8Down).U8(ui8Up);  // direction 3 first
            out.Ref(page).Ref(Ref(class_ids::CFlashHotSpot, uint32_t(i)));
            out.F32(1.0f).U8(255);
            const uint32_t aui32Colours[5] = {kWhite, kGrey, kGold, kGrey, kGreen};
            // The five states are written from the last to the first, so the colours go out as
            // green, grey, gold, grey, white.
            for (int s = 4; s >= 0; --s) {
                out.U32(aui32Colours[s]).Ref(kNoRef);
                for (int k = 0; k < 6; ++k) out.F32(0.0f);
                out.U8(1).U8(1).U8(1).U32(kWhite).U32(kWhite).U32(kWhite);
                out.String16("").String16("").String16("");
                out.U32(0);  // spawn points
                // State 4 alone carries a list entry, the button's choice; the other states write
                // an empty list.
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
        // Copies the literal into a string the record owns. A larger kSampleMenuButtons needs
        // another literal too, as the array would otherwise end in a null pointer.
        const std::u16string text = aszLabels[i];
        labels.push_back([=](ByteWriter& out) {
            // The labels form a chain: label 0 has no previous, label 2 no next, and label 1 links
            // to both.
            Object2dHead(out, 2, 2, 0, 1, buttonsScene, i ? label(i - 1) : kNoRef,
                         i + 1 < kSampleMenuButtons ? label(i + 1) : kNoRef, 0.5f, 0.5f);
            TextBoxRecord(out, TextBoxSpec{text});
            out.U32(kGold);
        });
    }
    ClassOf(a_Level, class_ids::CColorTextButton2d).Created(kSampleMenuButtons, kSampleMenuButtons).records = labels;
    ClassOf(a_Level, class_ids::CText2d).Created(1, 1).records = {[=](ByteWriter& out) {
        Object2dHead(out, 1, 2, 0, 0, othersScene, kNoRef, lives, 0.03f, 0.97f);
        // The pieces join to "Level %LEVEL%", with the variable's name between the percent signs.
        // Accessor 1, set below, is the second CKLocTextAccessor record above.
        TextBoxSpec spec{u"Level %" + std::u16string(u"LEVEL") + u"%"};
        spec.width = 0.6f;
        spec.alignY = 0;
        spec.accessor = Ref(class_ids::CKLocTextAccessor, 1);
        TextBoxRecord(out, spec);
        out.Ref(kNoRef).Ref(kNoRef);
    }};
    ClassOf(a_Level, class_ids::CBillboardList2d).Created(1, 1).records = {[=](ByteWriter& out) {
        Object2dHead(out, 3, 2, 0, 1, othersScene, levelText, picture, 0.06f, 0.08f);
        // This count must match the number of entries the loop writes, or the fields after them
        // would be read from the wrong place.
        out.U32(3);
        for (int i = 0; i < 3; ++i) {
            out.I32(0).Raw(BrushChunk(SolidBrush(255, 255, 255))).U8(1);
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
        Object2dHead(out, 0, 2, 0, 0, sceneB, kNoRef, kNoRef, 0.0f, 0.0f);
        out.String16("Sample menu").Ref(buttonsScene).Ref(othersScene).U8(1);
    }};
    // First, last and count describe the chain formed by the objects' own links, so adding an
    // object to a scene means changing both.
    auto scene = [](int32_t a_i32First, int32_t a_i32Last, uint32_t a_ui32Count) {
        return Record([=](ByteWriter& out) {
            out.Ref(kNoRef).Ref(kNoRef).U32(0);
            out.Ref(a_i32First).Ref(a_i32Last).U32(a_ui32Count).U8(1);
        });
    };
    // The order gives the scenes their numbers. Scene B, instance 0, holds the container alone,
    // which is therefore both first and last; the labels' scene is 1 and the other is 2.
    ClassOf(a_Level, class_ids::CScene2d).Created(3, 3).records = {
        scene(container, container, 1), scene(label(0), label(kSampleMenuButtons - 1), kSampleMenuButtons),
        scene(levelText, picture, 3)};
    ClassOf(a_Level, class_ids::CKFlashManager).Existing(1).records = {
        [=](ByteWriter& out) { out.U32(1).Ref(movie); }};
    ClassOf(a_Level, class_ids::CManager2d).Existing(1).records = {[=](ByteWriter& out) {
        // Scene B is the one scene named here. The labels and the level display are reached
        // through it, by way of the container and its two inner scenes.
        out.Ref(kNoRef).Ref(kNoRef).U32(0);
        out.Ref(kNoRef).Ref(sceneB).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef);
    }};
}

void AddSampleInterfaceFonts(LocFileWriter& a_Loc) {
    a_Loc.Object(class_ids::CManager2d.m_ui16Category, class_ids::CManager2d.m_ui16ClassIndex, [](ByteWriter& out) {
        out.U32(0);  // no pictures
        // The name has to equal the font name set on the title in MovieChunk.
        out.U32(1).U32(0).Raw(SampleFontChunk()).String16("Sample");
    });
}

// Call this once, after the game's own bindings are in place: whatever the mapping holds by then
// is counted as the first map. With the five bindings of SampleGameInputMapping the counts become
// {5, 0} and {kSampleMenuCommands, 0}. The count is kept in a byte, so it must not pass 255.
void AddSampleMenuInput(InputMappingSpec& a_Mapping) {
    const uint8_t ui8Bindings = uint8_t(a_Mapping.bindings.size());
    a_Mapping.mapHashes.push_back(HashString("Flash Manager"));
    auto key = [](uint32_t a_ui32VirtualKey) { return CKInputKeyboard::GetVirtualKeyKey(a_ui32VirtualKey); };
    auto press = [](uint8_t a_ui8Kind, uint8_t a_ui8Control) {
        return InputBindingSpec().Alt(0, a_ui8Kind, a_ui8Control).Threshold(100, 0, 255, 0).Continuous();
    };
    // The arrow keys and the pad's directions are separate commands, at 0 to 3 and 6 to 9, while
    // Return and Escape each share a command with a pad button as alternative 1.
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
    };
    for (const InputBindingSpec& command : commands) a_Mapping.bindings.push_back(command);
    // Replaces the counts outright. They pair with mapHashes by position, so the mapping must have
    // held exactly one hash before this call.
    a_Mapping.mapCounts = std::vector<std::pair<uint8_t, uint8_t>>{{ui8Bindings, 0}, {uint8_t(kSampleMenuCommands), 0}};
}

}  // namespace testdata
