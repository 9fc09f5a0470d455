/*
 * Builds interface records (text boxes, pictures, scenes, reference lists) and a complete page
 * movie on top of the brush, path and movie builders. The record functions append to the caller's
 * ByteWriter, while SceneRecord returns a function that writes later. PageMovieChunk fills a
 * single MaestroSpec whose parts refer to each other by position: labels, scene children,
 * animations, message lists and buttons. The order in which it pushes them therefore fixes the
 * numbers used elsewhere in the movie, and moving one step means adjusting every index that
 * depends on it.
 */
#include "writers/game/InterfaceRecords.h"

#include <algorithm>

namespace testdata {

BrushSpec SolidBrush(float r, float g, float b, float a) {
    BrushSpec brush;
    // Groups 0 and 2 are the two colour ends of a brush, so the same value in both gives an even
    // colour. Groups 1 and 3 keep their default zeros.
    for (int group : {0, 2}) {
        brush.m_afGroups[group][0] = r;
        brush.m_afGroups[group][1] = g;
        brush.m_afGroups[group][2] = b;
        brush.m_afGroups[group][3] = a;
    }
    return brush;
}

PathSpec Box(float x0, float y0, float x1, float y1) {
    PathSpec path;
    path.m_ui32Flags = 1;  // closed
    // The corners go round the box: (x0, y0), (x1, y0), (x1, y1), (x0, y1). The closed flag
    // supplies the last side, so the first corner is not repeated. Normals and lengths stay 0.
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

void Object2dHead(ByteWriter& out, uint8_t a_ui8Kind, uint8_t a_ui8Flags, uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY,
                  int32_t a_i32Scene, int32_t a_i32Previous, int32_t a_i32Next, float a_fX, float a_fY) {
    out.U8(a_ui8Kind).U8(a_ui8Flags).U8(a_ui8AnchorX).U8(a_ui8AnchorY);
    out.Ref(a_i32Scene).Ref(a_i32Previous).Ref(a_i32Next).F32(a_fX).F32(a_fY).F32(0.0f);
}

void TextBoxRecord(ByteWriter& out, const TextBoxSpec& a_Spec) {
    out.Ref(kNoRef).F32(a_Spec.width).F32(a_Spec.height).U32(0);
    // Counts UTF-16 units, so a character outside the basic plane counts as two. No closing zero
    // is written.
    out.I32(int32_t(a_Spec.text.size()));
    for (char16_t c : a_Spec.text) out.U16(c);
    out.I32(0).Raw(BrushChunk(SolidBrush(255, 255, 255)));
    // Glyph size follows from the text size: 20 gives 2.16 for the first value and 1.62 for the
    // second.
    const float fGlyph = a_Spec.textSize * 0.108f;
    out.I32(0).F32(fGlyph).F32(fGlyph * 0.75f).U32(a_Spec.colour).U32(a_Spec.highlight);
    out.F32(a_Spec.textSize).F32(0.2f).U8(a_Spec.alignX).U8(a_Spec.alignY).U8(0).F32(2.0f);
    out.Ref(a_Spec.accessor);
}

Record SceneRecord(int32_t a_i32First, int32_t a_i32Last, uint32_t a_ui32Count) {
    // Captures the arguments by value, so the function can run after this call has returned.
    // Nothing is written until then.
    return [=](ByteWriter& out) {
        out.Ref(kNoRef).Ref(kNoRef).U32(0);
        out.Ref(a_i32First).Ref(a_i32Last).U32(a_ui32Count).U8(1);
    };
}

void PictureRecord(ByteWriter& out, const std::string& a_Texture, uint32_t a_ui32Colour, float a_fWidth, float a_fHeight,
                   bool a_bAbsoluteSize) {
    BrushSpec brush = SolidBrush(255, 255, 255);
    out.Raw(BrushChunk(brush)).String16(a_Texture).U32(a_ui32Colour).U32(kWhite).F32(a_fWidth).F32(a_fHeight);
    out.U8(a_bAbsoluteSize ? 1 : 0).U8(0);
    // Four pairs that go round the unit square: (0, 1), (1, 1), (1, 0), (0, 0).
    for (float f : {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}) out.F32(f);
    out.U8(1);
}


void RefList(ByteWriter& out, const std::vector<int32_t>& a_Refs) {
    out.U32(uint32_t(a_Refs.size()));
    for (int32_t i32Ref : a_Refs) out.Ref(i32Ref);
}

// The length of slotY sets the number of slots. A slot takes its x from slotXs where there is one,
// and from slotX otherwise.
std::vector<uint8_t> PageMovieChunk(const PageMovieSpec& a_Spec) {
    constexpr float kWidth = 640.0f, kHeight = 480.0f;
    const size_t slots = a_Spec.slotY.size(), texts = a_Spec.texts.size();
    MaestroSpec movie;
    movie.m_afKept[0] = movie.m_afKept[1] = 0.0f;
    movie.m_afKept[2] = kWidth;
    movie.m_afKept[3] = kHeight;
    // Labels: the slots' animations, the buttons, then the URL the first button raises.
    for (size_t i = 0; i < slots; ++i) movie.m_Labels.push_back({"Slot" + std::to_string(i + 1), 1, uint32_t(i + 1)});
    for (size_t b = 0; b < a_Spec.buttons.size(); ++b) movie.m_Labels.push_back({a_Spec.buttons[b], 3, uint32_t(b)});
    // Taken before the push, so it is the index of the "Commit" label itself: 5 with three slots
    // and two buttons. The first message below refers to it.
    const uint32_t ui32Commit = uint32_t(movie.m_Labels.size());
    movie.m_Labels.push_back({"Commit", 6, 0});

    ObjectSpec panel;
    panel.m_ui32Kind = 2;
    ShapeNodeSpec shade;
    shade.m_Path = Box(a_Spec.panel[0], a_Spec.panel[1], a_Spec.panel[2], a_Spec.panel[3]);
    // A bilinear patch: blue at the top, darker at the bottom, half see-through.
    const float aafGroups[4][6] = {{30, 50, 120, 190, 0, 0}, {0, 0, 0, 0, 0, 0}, {10, 20, 60, 190, 0, 0}, {0, 0, 0, 0, 0, 0}};
    std::copy(&aafGroups[0][0], &aafGroups[0][0] + 24, &shade.m_Brush.m_afGroups[0][0]);
    shade.m_Brush.m_ui32Flags = 1;
    panel.m_Shape = {shade};
    // The panel is child 0, the texts come next and the slots last. ui32FirstSlot depends on this
    // order.
    movie.m_Scene.m_Children = {panel};
    for (size_t t = 0; t < texts; ++t) {
        ObjectSpec text;
        text.m_ui32Kind = 4;
        text.m_i32Depth = int32_t(5 + t);
        text.m_Text = a_Spec.texts[t].first;
        text.m_fHeight = 20;
        text.m_Font = "Sample";
        text.m_Brush = SolidBrush(255, 255, 255);
        text.m_fX = kWidth / 2;
        text.m_fY = a_Spec.texts[t].second;
        movie.m_Scene.m_Children.push_back(text);
    }
    // With two texts the first slot is child 3. Key-frame changes and slot animations both address
    // slots from this number.
    const uint32_t ui32FirstSlot = uint32_t(1 + texts);
    for (size_t i = 0; i < slots; ++i) {
        ObjectSpec marker;
        marker.m_ui32Kind = 2;
        ShapeNodeSpec square;
        const float fX = a_Spec.markerX, fY = a_Spec.markerY;
        square.m_Path = Box(fX - 8, fY - 8, fX + 8, fY + 8);
        square.m_Brush = SolidBrush(255, 200, 60);
        marker.m_Shape = {square};
        // The slot keeps the default kind 1, a scene of its own, so its marker moves with it and
        // has coordinates relative to the slot.
        ObjectSpec slot;
        slot.m_i32Depth = a_Spec.slotDepth + int32_t(i);
        if (i >= a_Spec.firstMarkedSlot) slot.m_Children = {marker};
        slot.m_fX = i < a_Spec.slotXs.size() ? a_Spec.slotXs[i] : a_Spec.slotX;
        slot.m_fY = a_Spec.slotY[i];
        movie.m_Scene.m_Children.push_back(slot);
    }
    // Every key frame of the root offers all the buttons.
    EntrySpec allButtons;
    for (size_t b = 0; b < a_Spec.buttons.size(); ++b) allButtons.m_Buttons.push_back(uint32_t(b));
    auto place = [&](size_t a_Slot, const SlotPlace& a_Place) {
        ChangeSpec change;
        // These bits make KeyframeChunk write the matrix, the show word and the depth. Show and
        // depth share one bit, so the slot's depth has to be repeated here or the default 0 would
        // be stored.
        change.m_ui32Flags = 1 | 8;  // a matrix, shown or hidden
        change.m_ui32Object = ui32FirstSlot + uint32_t(a_Slot);
        change.m_fX = a_Place.x;
        change.m_fY = a_Place.y;
        change.m_ui32Show = a_Place.shown ? 1 : 0;
        change.m_i32Depth = a_Spec.slotDepth + int32_t(a_Slot);
        return change;
    };
    // The root bobs the marked slots one after the other (the others hold still), or holds
    // one key frame per layout; each slot's own animation names it.
    AnimationSpec root;
    if (a_Spec.layouts.empty()) {
        for (int k = 0; k < 4; ++k) {
            KeyframeSpec key{0.4f * float(k), {}};
            for (size_t i = 0; i < slots; ++i) {
                const float fX = i < a_Spec.slotXs.size() ? a_Spec.slotXs[i] : a_Spec.slotX;
                // Key 0 is the rest position, as i % 3 + 1 is never 0. Slot 0 moves at key 1, slot
                // 1 at key 2, slot 2 at key 3 and slot 3 at key 1 again. Slots before
                // firstMarkedSlot stay put.
                const bool bBobs = i >= a_Spec.firstMarkedSlot && size_t(k) == i % 3 + 1;
                key.m_Changes.push_back(place(i, {fX + (bBobs ? a_Spec.bob : 0.0f), a_Spec.slotY[i]}));
            }
            root.m_Keys.push_back(key);
            root.m_Entries.push_back(allButtons);
        }
    } else {
        for (size_t k = 0; k < a_Spec.layouts.size(); ++k) {
            KeyframeSpec key{float(k), {}};
            for (size_t i = 0; i < slots; ++i)
                key.m_Changes.push_back(place(i, i < a_Spec.layouts[k].slots.size() ? a_Spec.layouts[k].slots[i]
                                                                                   : SlotPlace{0, 0, false}));
            root.m_Keys.push_back(key);
            root.m_Entries.push_back(allButtons);
        }
    }
    // The root must be animation 0: the slots name it as their parent, and slot i becomes
    // animation i + 1, the value its label carries.
    movie.m_Animations = {root};
    for (size_t i = 0; i < slots; ++i) {
        AnimationSpec slot;
        slot.m_i32Parent = 0;
        slot.m_i32Child = int32_t(ui32FirstSlot + i);
        slot.m_Keys = {KeyframeSpec{0.0f, {}}};
        movie.m_Animations.push_back(slot);
    }
    // Has to equal the length of m_Values below, because MaestroChunk cuts or pads each button to
    // this count.
    movie.m_ui32ValuesPerButton = 8;
    for (size_t b = 0; b < a_Spec.buttons.size(); ++b) {
        ButtonSpec button;
        button.m_ui32Flags = 1;
        button.m_ui32Child = 0;
        button.m_Values = std::vector<uint32_t>(8, 0xFFFFFFFFu);
        if (b == 0) button.m_Values[7] = 0;  // idle to pressed: list 0, the commit
        // A layout's button: its list moves the root to the layout's key frame and holds it.
        for (size_t k = 0; k < a_Spec.layouts.size(); ++k)
            if (a_Spec.layouts[k].button == a_Spec.buttons[b]) button.m_Values[7] = uint32_t(1 + k);
        movie.m_Buttons.push_back(button);
    }
    MessageSpec url;
    url.m_ui32Type = 7;
    url.m_ui32Value = ui32Commit;
    const MessageSpec end{0, -1, 0, 0};
    // List 0 is the URL message and its end. Each layout then adds three messages, so two layouts
    // give the starts 0, 2 and 5, and layout k is list 1 + k, the number its button holds.
    movie.m_ListStarts = {0};
    movie.m_Messages = {url, end};
    for (size_t k = 0; k < a_Spec.layouts.size(); ++k) {
        // The start must be taken before the layout's messages are pushed. The end message closes
        // each list, as only starts are stored and no lengths.
        movie.m_ListStarts.push_back(uint32_t(movie.m_Messages.size()));
        movie.m_Messages.push_back(MessageSpec{3, -1, uint32_t(k), 0});  // to key frame k
        movie.m_Messages.push_back(MessageSpec{2, -1, 0, 0});            // and stay there
        movie.m_Messages.push_back(end);
    }
    return MaestroChunk(movie);
}

}  // namespace testdata
