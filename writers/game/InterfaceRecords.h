#pragma once
// Small pieces of the interface records shared by the sample's pages: colours, brushes and
// boxes of the movies, the head of a 2D object, a text box, and a page movie (a panel, its
// texts and a column of slots that bob, each followed by a hot spot).
#include <cstdint>
#include <string>
#include <vector>

#include "writers/platform/ByteWriter.h"
#include "writers/formats/TwoDChunks.h"

namespace testdata {

// Colours as the 2D objects keep them: red, green, blue, alpha bytes, red lowest.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
constexpr uint32_t kWhite = Rgba(255, 255, 255), kGold = Rgba(255, 210, 60), kGreen = Rgba(120, 255, 120),
                   kGrey = Rgba(140, 140, 140);

BrushSpec SolidBrush(float r, float g, float b, float a = 255);
PathSpec Box(float x0, float y0, float x1, float y1);

// The base record of every 2D object: kind, flags, anchors, scene, links, position, rotation.
void Object2dHead(ByteWriter& out, uint8_t a_ui8Kind, uint8_t a_ui8Flags, uint8_t a_ui8AnchorX, uint8_t a_ui8AnchorY,
                  int32_t a_i32Scene, int32_t a_i32Previous, int32_t a_i32Next, float a_fX, float a_fY);

struct TextBoxSpec {
    std::u16string text;
    float width = 0.4f, height = 0.06f;
    uint32_t colour = kWhite, highlight = kGold;
    float textSize = 0.42f;
    uint8_t alignX = 0, alignY = 1;
    int32_t accessor = kNoRef;
};
void TextBoxRecord(ByteWriter& out, const TextBoxSpec& a_Spec);

// A scene of the 2D manager: its objects' chain from the first to the last, and shown.
Record SceneRecord(int32_t a_i32First, int32_t a_i32Last, uint32_t a_ui32Count);

// A picture's record: a solid white brush, the texture by name (empty: none), its colour,
// a white outline, its size (with a_bAbsoluteSize its width in screen widths, else in
// screen heights), and the whole texture drawn blended.
void PictureRecord(ByteWriter& out, const std::string& a_Texture, uint32_t a_ui32Colour, float a_fWidth, float a_fHeight,
                   bool a_bAbsoluteSize = false);

// A count and the references in order.
void RefList(ByteWriter& out, const std::vector<int32_t>& a_Refs);

// A page movie, authored 640 x 480 with y upward from -480 at the bottom: a shaded panel,
// one text per text element (each bound by the element of its name), a marker per slot
// that the root animation bobs sideways, one animation per slot (labelled "Slot<n>"), and
// one movie button per message-out name, the first of which raises the "Commit" URL.
// With layouts, the root animation holds still on one of them instead of bobbing: each
// layout's movie button sets the slots out its way, showing some and hiding the others
// (the hot spots of hidden slots hide what they carry).
struct SlotPlace {
    float x = 320, y = -240;
    bool shown = true;
};
struct SlotLayout {
    std::string button;  // one of the movie's buttons
    std::vector<SlotPlace> slots;
};
struct PageMovieSpec {
    float panel[4] = {150, -370, 490, -80};  // x0, y0, x1, y1
    std::vector<std::pair<std::string, float>> texts = {{"Title", -130}};  // name, y
    float slotX = 190;
    std::vector<float> slotXs;  // per slot, when given (else slotX for all)
    std::vector<float> slotY;
    int32_t slotDepth = 10;
    float markerX = 0, markerY = 0;  // each slot's marker, from the slot's place
    size_t firstMarkedSlot = 0;     // the slots before it have no marker and hold still
    float bob = 14;  // how far a slot steps aside
    std::vector<std::string> buttons = {"Confirm"};
    std::vector<SlotLayout> layouts;  // the first is shown until a button chooses
};
std::vector<uint8_t> PageMovieChunk(const PageMovieSpec& a_Spec);

}  // namespace testdata
