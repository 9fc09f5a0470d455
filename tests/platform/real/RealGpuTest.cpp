/*
 * Drives the real GPU back end on a small hidden-screen window and judges it mainly by the pixels
 * it gives back. The usual path is to create a window, open the device on it, clear or draw,
 * present, and compare the frame that was read. The device is built on the window layer and looks
 * its window up there, so the window has to exist before Open and the device is normally closed
 * before the window goes; one test turns that order round. Other tests watch the counter of state
 * changes, the raw GL names behind the handles, and the pacing of Present. The driver variables
 * must be set before video first starts.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/real/RealGpu.h"
#include "platform/real/RealGpuFunctions.h"
#include "platform/real/RealWindow.h"
#include "RealDeviceTestEnvironment.h"

namespace {

// Registering a window class needs a procedure; this one answers 0 to everything, as no test here
// looks at messages.
intptr_t QuietProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

class RealGpuTest : public testing::Test {
protected:
    // Small enough to compare whole frames: 64 x 48 is 3072 pixels, or 12288 bytes of RGBA.
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;

    // Variables that already have a value keep it, so repeating the call made at start-up changes
    // nothing and a driver chosen by whoever runs the tests stays in force.
    static void SetUpTestSuite() { UseHeadlessDevices(); }

    void SetUp() override {
        // The class has to be registered before Create can name it. A failed ASSERT here makes
        // gtest skip the test body, though TearDown still runs.
        ASSERT_TRUE(m_Windows.RegisterClass("GpuTest", &QuietProc));
        m_pWindow = m_Windows.Create("GpuTest", "gpu", kWidth, kHeight, false);
        ASSERT_NE(m_pWindow, nullptr);
    }
    void TearDown() override {
        // The device is let go while its window still exists, and the class goes last because the
        // window belongs to it. This also runs after tests that closed the device or destroyed the
        // window themselves, so both calls must bear being repeated.
        m_Gpu.Close();
        m_Windows.Destroy(m_pWindow);
        m_Windows.UnregisterClass("GpuTest");
    }

    std::vector<uint8_t> ReadFrame() {
        // Filled with 0xCD so that a read which writes nothing can't pass for a black frame.
        // EXPECT is used because gtest's ASSERT macros can't return from a function that has a
        // result.
        std::vector<uint8_t> pixels(kWidth * kHeight * 4, 0xCD);
        EXPECT_TRUE(m_Gpu.ReadPixels(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    platform::RealWindow m_Windows;
    // Holds on to m_Windows, so it must stay declared after it: members are built in this order
    // and destroyed in reverse, which keeps the window layer alive for as long as the device.
    platform::RealGpu m_Gpu{m_Windows};
    void* m_pWindow = nullptr;
};

TEST_F(RealGpuTest, PresentedClearColourReadsBackExactlyOnEveryPixel) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    // The pure colours show a swapped channel, and 12, 34, 56 shows rounding as well as order: red
    // and blue exchanged would read 56, 34, 12.
    const platform::Color colours[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {12, 34, 56, 255},
                                       {255, 255, 255, 255}, {0, 0, 0, 255}};
    for (const platform::Color& colour : colours) {
        m_Gpu.Clear(colour);
        m_Gpu.Present();
        std::vector<uint8_t> pixels = ReadFrame();
        // Wrong pixels are counted and reported once, as a check on each would print up to 3072
        // failures for a single bad clear.
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != colour.r || pixels[i + 1] != colour.g || pixels[i + 2] != colour.b ||
                pixels[i + 3] != colour.a)
                ++wrong;
        EXPECT_EQ(wrong, 0) << "colour " << int(colour.r) << "," << int(colour.g) << "," << int(colour.b);
    }
}

TEST_F(RealGpuTest, ReadsOnlyTheAskedRectangle) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    m_Gpu.Clear({10, 20, 30, 255});
    m_Gpu.Present();
    // Two by two pixels take 16 bytes; the four behind them are a guard that must keep its 0xEE.
    uint8_t pixels[2 * 2 * 4 + 4];
    std::fill(std::begin(pixels), std::end(pixels), 0xEE);
    ASSERT_TRUE(m_Gpu.ReadPixels(5, 7, 2, 2, pixels));
    for (int i = 0; i < 16; i += 4) {
        EXPECT_EQ(pixels[i], 10);
        EXPECT_EQ(pixels[i + 1], 20);
        EXPECT_EQ(pixels[i + 2], 30);
    }
    for (int i = 16; i < 20; ++i) EXPECT_EQ(pixels[i], 0xEE) << "wrote past the rectangle";
}

TEST_F(RealGpuTest, OpenCloseAndUnknownWindow) {
    EXPECT_FALSE(m_Gpu.IsOpen());
    // The address of something the window layer never created: Open must refuse it and leave the
    // device closed.
    int unknown = 0;
    EXPECT_FALSE(m_Gpu.Open(&unknown));
    EXPECT_FALSE(m_Gpu.IsOpen());
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    EXPECT_TRUE(m_Gpu.IsOpen());
    m_Gpu.Close();
    EXPECT_FALSE(m_Gpu.IsOpen());
    uint8_t pixel[4];
    EXPECT_FALSE(m_Gpu.ReadPixels(0, 0, 1, 1, pixel));
}

// The entry destroys the window before the graphics manager lets the GPU go.
TEST_F(RealGpuTest, WindowDestroyedBeforeCloseLeavesTheGpuHarmless) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    ASSERT_TRUE(m_Windows.Destroy(m_pWindow));
    // Clear and Present return nothing, so getting through them is the check. The read after them
    // is what reports that there is no window any more.
    m_Gpu.Clear({1, 2, 3, 255});
    m_Gpu.Present();
    uint8_t pixel[4];
    EXPECT_FALSE(m_Gpu.ReadPixels(0, 0, 1, 1, pixel));
    m_Gpu.Close();
    EXPECT_FALSE(m_Gpu.IsOpen());
}

TEST_F(RealGpuTest, ProbeFindsTheOffscreenDriverAndKeepsTheCurrentContext) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    EXPECT_TRUE(m_Gpu.Probe());
    // Drawing still reaches the window after the probe made and dropped its own context.
    m_Gpu.Clear({90, 80, 70, 255});
    m_Gpu.Present();
    uint8_t pixel[4];
    ASSERT_TRUE(m_Gpu.ReadPixels(1, 1, 1, 1, pixel));
    EXPECT_EQ(pixel[0], 90);
    EXPECT_EQ(pixel[1], 80);
    EXPECT_EQ(pixel[2], 70);
}

// A hand-written GL loop may draw in the device's context (a benchmark's baseline): after
// ForgetGlState the device sends its whole state again, whatever the loop left behind.
TEST_F(RealGpuTest, DrawsRightAgainAfterOtherCodeDroveTheContext) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    // Two triangles over the whole of clip space at depth 0.5: 18 floats make six vertices of 12
    // bytes, matching the stride and count set below. With the rest of the state at its defaults
    // they should fill the frame.
    const float quad[] = {-1, -1, 0.5f, 1, -1, 0.5f, 1, 1, 0.5f, -1, -1, 0.5f, 1, 1, 0.5f, -1, 1, 0.5f};
    platform::GpuBuffer vertices = m_Gpu.CreateBuffer(platform::GpuBufferKind::Vertex, sizeof(quad), quad, false);
    platform::GpuTexture texture = m_Gpu.CreateTexture(4, 4, platform::GpuTextureFormat::RGBA8, 1);
    ASSERT_NE(vertices, 0u);
    ASSERT_NE(texture, 0u);
    platform::GpuState state;
    state.layout.stride = 12;
    state.materialColour[0] = 1, state.materialColour[1] = 0, state.materialColour[2] = 0, state.materialColour[3] = 1;
    platform::GpuDrawCall call;
    call.vertices = vertices;
    call.vertexCount = 6;
    // Draws the quad on black and returns how many pixels are not pure red, so 0 means right.
    // Depth is cleared too, or a second call would be tested against the depth the first one left.
    // Alpha is not compared.
    auto redEverywhere = [&] {
        m_Gpu.ClearViewport(platform::GPU_CLEAR_COLOUR | platform::GPU_CLEAR_DEPTH, {0, 0, 0, 255}, 1.0f);
        EXPECT_TRUE(m_Gpu.Draw(state, call));
        m_Gpu.Present();
        std::vector<uint8_t> pixels = ReadFrame();
        int wrong = 0;
        for (size_t i = 0; i < pixels.size(); i += 4) wrong += pixels[i] != 255 || pixels[i + 1] || pixels[i + 2];
        return wrong;
    };
    EXPECT_EQ(redEverywhere(), 0);

    // The names behind the handles, and the device's program with the uniforms it sets.
    EXPECT_NE(m_Gpu.GlBufferName(vertices), 0u);
    EXPECT_NE(m_Gpu.GlTextureName(texture), 0u);
    EXPECT_EQ(m_Gpu.GlBufferName(vertices + 100), 0u);
    EXPECT_EQ(m_Gpu.GlTextureName(vertices), 0u) << "a buffer handle names no texture";
    const uint32_t program = m_Gpu.GlProgramName(platform::GpuShade::Gouraud);
    EXPECT_NE(program, 0u);
    EXPECT_NE(m_Gpu.GlProgramName(platform::GpuShade::Flat), program);
    // Checked to be a real location because GL silently ignores a set at -1; the blue material
    // below would then never arrive and the last check would prove nothing.
    const int32_t material = m_Gpu.GlUniformLocation(platform::GpuShade::Gouraud, "uMaterial");
    EXPECT_GE(material, 0);
    EXPECT_EQ(m_Gpu.GlUniformLocation(platform::GpuShade::Gouraud, "uNoSuchUniform"), -1);
    EXPECT_NE(m_Gpu.GlVertexArrayName(), 0u);

    // Behind the device's back: another material colour, blending to black, no vertex array.
    const platform::RealGpu::Functions* gl = m_Gpu.GlFunctions();
    ASSERT_NE(gl, nullptr);
    const float blue[4] = {0, 0, 1, 1};
    // The program has to be current first, since Uniform4fv writes to whichever program is in use.
    gl->UseProgram(program);
    gl->Uniform4fv(material, 1, blue);
    gl->Enable(GL_BLEND);
    // Both factors zero make every blended pixel black whatever is drawn, so blending left on
    // shows just as clearly as the blue material does.
    gl->BlendFunc(GL_ZERO, GL_ZERO);
    gl->BindVertexArray(0);

    // Without this the device could take its red material and its own blending state as already
    // sent and skip them. The second frame would then come out blue or black.
    m_Gpu.ForgetGlState();
    EXPECT_EQ(redEverywhere(), 0);
}

// A draw that names what the device lacks or reads outside its buffers is refused before
// any state is sent; one that reaches exactly to a buffer's end is drawn.
TEST_F(RealGpuTest, DrawRefusesWhatLiesOutsideItsBuffersAndSendsNothingForIt) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    using platform::GpuDrawCall;
    using platform::GpuState;
    constexpr uint32_t kVertexBytes = 192;  // 16 vertices of 12 bytes, 6 of 32
    const std::vector<uint8_t> zeros(kVertexBytes, 0);
    const platform::GpuBuffer vertices =
        m_Gpu.CreateBuffer(platform::GpuBufferKind::Vertex, kVertexBytes, zeros.data(), false);
    // Twelve bytes hold six indices of two bytes each. Starting at index 1 and asking for six
    // would need 14 bytes, which is one of the refused cases.
    const platform::GpuBuffer indices = m_Gpu.CreateBuffer(platform::GpuBufferKind::Index, 12, zeros.data(), false);
    const platform::GpuTexture texture = m_Gpu.CreateTexture(4, 4, platform::GpuTextureFormat::RGBA8, 1);
    ASSERT_TRUE(vertices && indices && texture);
    const int32_t maxBones = m_Gpu.Caps().maxBones;
    ASSERT_GT(maxBones, 0);
    // One matrix of 16 floats more than the device takes, so the case asking for maxBones + 1
    // still points at memory that exists.
    const std::vector<float> bones(size_t(maxBones + 1) * 16, 0.0f);
    // Lays out a 32-byte vertex: position in bytes 0 to 11, four bone indices in 12 to 15, four
    // float weights in 16 to 31. Six of them are 192 bytes and fill the vertex buffer exactly.
    auto skin = [&](GpuState& s, int32_t count) {
        s.layout.stride = 32;
        s.layout.boneIndices = 12;
        s.layout.boneWeights = 16;
        s.boneCount = count;
        s.bones = bones.data();
    };

    struct Case {
        const char* name;
        // Edits the plain, valid draw, so a refusal can be put down to what the case changed.
        std::function<void(GpuState&, GpuDrawCall&)> change;
        bool drawn;
    };
    // The limits come in pairs around the 12-byte stride. A colour takes 4 bytes: at 8 it ends at
    // 12 and is drawn, at 9 it ends at 13 and is refused. A screen position takes 16 bytes, so it
    // needs the wider stride. Sixteen vertices fill 192 bytes, and a seventeenth would end at 204.
    const Case cases[] = {
        {"the plain draw", [](GpuState&, GpuDrawCall&) {}, true},
        {"an unknown vertex buffer", [&](GpuState&, GpuDrawCall& c) { c.vertices = vertices + 100; }, false},
        {"an index buffer as vertices", [&](GpuState&, GpuDrawCall& c) { c.vertices = indices; }, false},
        {"no stride", [](GpuState& s, GpuDrawCall&) { s.layout.stride = 0; }, false},
        {"no vertices", [](GpuState&, GpuDrawCall& c) { c.vertexCount = 0; }, false},
        {"no position", [](GpuState& s, GpuDrawCall&) { s.layout.position = -1; }, false},
        {"a position past the stride", [](GpuState& s, GpuDrawCall&) { s.layout.stride = 8; }, false},
        {"a screen position past the stride", [](GpuState& s, GpuDrawCall&) { s.layout.screenSpace = true; }, false},
        {"a screen position within the stride",
         [](GpuState& s, GpuDrawCall&) { s.layout.screenSpace = true, s.layout.stride = 16; }, true},
        {"a normal past the stride", [](GpuState& s, GpuDrawCall&) { s.layout.normal = 4; }, false},
        {"a colour past the stride", [](GpuState& s, GpuDrawCall&) { s.layout.colour = 9; }, false},
        {"a colour ending at the stride", [](GpuState& s, GpuDrawCall&) { s.layout.colour = 8; }, true},
        {"texture coordinates past the stride", [](GpuState& s, GpuDrawCall&) { s.layout.uv = 8; }, false},
        {"bone indices past the stride", [](GpuState& s, GpuDrawCall&) { s.layout.boneIndices = 9; }, false},
        {"bone weights past the stride", [](GpuState& s, GpuDrawCall&) { s.layout.boneWeights = 0; }, false},
        {"skinned with its bones", [&](GpuState& s, GpuDrawCall&) { skin(s, maxBones); }, true},
        {"skinned without bones", [&](GpuState& s, GpuDrawCall&) { skin(s, 0); }, false},
        {"skinned with more bones than the device takes", [&](GpuState& s, GpuDrawCall&) { skin(s, maxBones + 1); },
         false},
        {"skinned with no matrices", [&](GpuState& s, GpuDrawCall&) { skin(s, 1), s.bones = nullptr; }, false},
        {"vertices filling the buffer", [](GpuState&, GpuDrawCall& c) { c.vertexCount = 16; }, true},
        {"vertices past the buffer's end", [](GpuState&, GpuDrawCall& c) { c.vertexCount = 17; }, false},
        {"an offset past the buffer's end", [](GpuState&, GpuDrawCall& c) { c.vertexOffset = 124; }, false},
        {"indices filling their buffer", [&](GpuState&, GpuDrawCall& c) { c.indices = indices, c.indexCount = 6; },
         true},
        {"an unknown index buffer",
         [&](GpuState&, GpuDrawCall& c) { c.indices = indices + 100, c.indexCount = 6; }, false},
        {"a vertex buffer as indices", [&](GpuState&, GpuDrawCall& c) { c.indices = vertices, c.indexCount = 6; },
         false},
        {"no indices", [&](GpuState&, GpuDrawCall& c) { c.indices = indices; }, false},
        {"indices past their buffer's end",
         [&](GpuState&, GpuDrawCall& c) { c.indices = indices, c.firstIndex = 1, c.indexCount = 6; }, false},
        {"the texture", [&](GpuState& s, GpuDrawCall&) { s.texture = texture; }, true},
        {"an unknown texture", [&](GpuState& s, GpuDrawCall&) { s.texture = texture + 100; }, false},
    };
    bool depthTest = false;  // as last sent: each draw asks for the other, which a refused one must not send
    for (const Case& c : cases) {
        GpuState state;
        state.layout.stride = 12;
        // Always the opposite of what the last accepted draw sent, so there is a change waiting to
        // go out. A refused draw that had sent its state before checking would then move the
        // counter.
        state.depthTest = !depthTest;
        GpuDrawCall call;
        call.vertices = vertices;
        call.vertexCount = 6;
        c.change(state, call);
        const uint64_t before = m_Gpu.StateChanges();
        EXPECT_EQ(m_Gpu.Draw(state, call), c.drawn) << c.name;
        if (c.drawn) depthTest = state.depthTest;
        else EXPECT_EQ(m_Gpu.StateChanges(), before) << c.name << ": state sent for a refused draw";
    }
}

// What a screen-space draw covers depends on how the rasteriser's rules settle the edges
// and corners that fall on pixel centres. An upright target is drawn as the window is:
// the same draws cover the same pixels, and solid colours come out the same.
TEST_F(RealGpuTest, AnUprightTargetCoversThePixelsTheWindowCovers) {
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    // Four floats and four colour bytes: 20 bytes in all with the colour at 16, which the layout
    // further down relies on.
    struct Vertex {
        float x, y, z, rhw;
        uint8_t rgba[4];
    };
    // Blended corners, or one solid colour.
    auto rectangle = [](std::vector<Vertex>* a_pOut, float x0, float y0, float x1, float y1, bool a_bSolid) {
        // Makes the colour follow the left edge so that neighbours differ; it wraps at 256, so x0
        // = 4 gives 28 and x0 = 40 gives 280 - 256 = 24.
        const uint8_t s = uint8_t(int(x0 * 7.0f) & 0xFF);
        const Vertex corners[4] = {{x0, y0, 0, 1, {255, s, 0, 255}},
                                   {x1, y0, 0, 1, {0, 255, s, 255}},
                                   {x1, y1, 0, 1, {s, 0, 255, 255}},
                                   {x0, y1, 0, 1, {255, 255, s, 255}}};
        // Two triangles sharing the diagonal from corner 0 to corner 2, whose pixels depend on the
        // same edge rules as the outline.
        for (int i : {0, 1, 2, 0, 2, 3}) {
            a_pOut->push_back(corners[i]);
            // All six vertices take the second corner's colour. Its green is 255, so a solid
            // rectangle can't be mistaken for the black background.
            if (a_bSolid) std::memcpy(a_pOut->back().rgba, corners[1].rgba, 4);
        }
    };
    auto scene = [&](bool a_bSolid) {
        std::vector<Vertex> vertices;
        // Thin bars whose edges lie on pixel centres, halfway between them and off both.
        const float afStarts[] = {1.0f, 2.5f, 4.25f, 6.0f, 8.75f, 10.125f};
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 6; ++col) {
                // The first bar starts at x = 2 + 1.0 * 0.5 = 2.5 and y = 2 + 1.0 * 0.25 = 2.25
                // and is 0.9 wide and high. The other rows and columns pick different starts and
                // sizes, up to 4.5 wide and 2.7 high, and all of them end above y = 28, where the
                // second group begins.
                const float x = 2.0f + 10.0f * float(col) + afStarts[(row + col) % 6] * 0.5f;
                const float y = 2.0f + 6.0f * float(row) + afStarts[(row * 5 + col) % 6] * 0.25f;
                rectangle(&vertices, x, y, x + 0.9f * float(1 + (row + 2 * col) % 5), y + 0.9f * float(1 + row % 3),
                          a_bSolid);
            }
        // Rectangles with their corners on pixel centres, touching one another.
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j) {
                const float x = 4.0f + 7.0f * float(i) + float(j % 2), y = 28.0f + 4.0f * float(j);
                rectangle(&vertices, x, y, x + float(1 + (i + j) % 4), y + float(1 + i % 3), a_bSolid);
                // Starts where the widest first rectangle, 4 across, ends, so the two share an
                // edge there. The last column reaches x = 60 and the lowest row y = 43, inside the
                // 64 by 48 frame.
                rectangle(&vertices, x + 4, y, x + 6, y + 2, a_bSolid);
            }
        return vertices;
    };
    platform::GpuState state;
    // All vertices lie at depth 0; without the test they are painted in list order on both
    // targets. Culling is off too, so the winding of the triangles can't decide what is covered.
    state.depthTest = false;
    state.cull = platform::GpuCull::None;
    state.layout.stride = sizeof(Vertex);
    state.layout.position = 0;
    state.layout.colour = 16;
    state.layout.screenSpace = true;
    // Paints the vertices on black in the given target, 0 being the window, and returns its
    // pixels. They are read from the target itself without presenting, so window and layer go
    // through the same steps. The vertex buffer lives only for this one draw.
    auto draw = [&](platform::GpuTarget a_Target, const std::vector<Vertex>& a_Vertices) {
        platform::GpuBuffer buffer = m_Gpu.CreateBuffer(
            platform::GpuBufferKind::Vertex, uint32_t(a_Vertices.size() * sizeof(Vertex)), a_Vertices.data(), false);
        platform::GpuDrawCall call;
        call.vertices = buffer;
        call.vertexCount = uint32_t(a_Vertices.size());
        std::vector<uint8_t> pixels(kWidth * kHeight * 4, 0xCD);
        EXPECT_TRUE(m_Gpu.BindTarget(a_Target));
        m_Gpu.ClearViewport(platform::GPU_CLEAR_COLOUR, {0, 0, 0, 255}, 1.0f);
        EXPECT_TRUE(m_Gpu.Draw(state, call));
        EXPECT_TRUE(m_Gpu.ReadTargetPixels(a_Target, 0, 0, kWidth, kHeight, pixels.data()));
        m_Gpu.DestroyBuffer(buffer);
        return pixels;
    };
    platform::GpuTarget upright = m_Gpu.CreateTarget(kWidth, kHeight, platform::GpuTargetColour::RGBA, false, true);
    ASSERT_NE(upright, 0u);
    for (bool bSolid : {false, true}) {
        const std::vector<Vertex> vertices = scene(bSolid);
        const std::vector<uint8_t> window = draw(0, vertices), layer = draw(upright, vertices);
        size_t uCovered = 0, uCoveredElsewhere = 0, uOtherColour = 0;
        // A pixel counts as covered when it isn't black, which works because the clear is black
        // and no corner colour is. Coverage and colour are counted apart, so a difference in
        // rounding can't pass for a difference in shape.
        for (size_t i = 0; i < window.size(); i += 4) {
            const bool bWindow = window[i] || window[i + 1] || window[i + 2];
            const bool bLayer = layer[i] || layer[i + 1] || layer[i + 2];
            uCovered += bWindow;
            uCoveredElsewhere += bWindow != bLayer;
            uOtherColour += std::memcmp(&window[i], &layer[i], 3) != 0;
        }
        // Two empty pictures would agree as well, so the scene must have left a fair number of
        // pixels, more than 300 of 3072.
        EXPECT_GT(uCovered, size_t(300)) << "solid " << bSolid;
        EXPECT_EQ(uCoveredElsewhere, 0u) << "solid " << bSolid;
        // Blended colours may round the other way where the window's rows are turned over.
        if (bSolid) EXPECT_EQ(uOtherColour, 0u);
    }
    m_Gpu.DestroyTarget(upright);
}

}  // namespace

// BRELUNE_SCREEN stands for the offscreen driver's screen: its one display mode, the size of
// a full-screen window, and a refresh that presenting waits for. Malformed values are ignored.
TEST_F(RealGpuTest, AStandInScreenGivesTheModeAndPacesPresenting) {
    struct Case {
        const char* value;
        bool taken;
        int width, height, hertz;
    };
    // A size without a rate is accepted and gives 0 hertz, whereas an explicit rate of 0 is
    // refused. Text after a valid size or rate spoils the whole value, and so does a size that is
    // too small or too large.
    const Case cases[] = {
        {"640x480", true, 640, 480, 0},   {"320x200@20", true, 320, 200, 20}, {"640x480@", false, 0, 0, 0},
        {"640x480x", false, 0, 0, 0},     {"640x480@0", false, 0, 0, 0},      {"32x32", false, 0, 0, 0},
        {"99999x480", false, 0, 0, 0},    {"640x480@30hz", false, 0, 0, 0},   {"", false, 0, 0, 0},
    };
    struct Unset {
        ~Unset() { unsetenv("BRELUNE_SCREEN"); }
    } unset;  // whatever fails, the other tests see the real screen
    // Held for the direct calls of ScreenOverride and given back after the loop; only EXPECT is
    // used in between, so nothing returns early and leaves it held.
    ASSERT_TRUE(platform::AcquireVideo());
    for (const Case& c : cases) {
        setenv("BRELUNE_SCREEN", c.value, 1);
        // Minus one, because 0 is a real answer here: a value without a rate must set it to 0.
        int width = 0, height = 0, hertz = -1;
        EXPECT_EQ(platform::ScreenOverride(&width, &height, &hertz), c.taken) << c.value;
        if (c.taken) EXPECT_EQ((std::vector<int>{width, height, hertz}), (std::vector<int>{c.width, c.height, c.hertz}));
    }
    platform::ReleaseVideo();

    setenv("BRELUNE_SCREEN", "320x200@20", 1);
    EXPECT_EQ(m_Gpu.DisplayModeCount(), 1);
    platform::GpuDisplayMode mode{};
    ASSERT_TRUE(m_Gpu.DisplayMode(0, &mode));
    EXPECT_EQ((std::vector<int>{mode.width, mode.height, mode.refreshRate}), (std::vector<int>{320, 200, 20}));
    int width = 0, height = 0;
    ASSERT_TRUE(m_Windows.GetDesktopSize(&width, &height));
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    void* pFull = m_Windows.Create("GpuTest", "full", 1000, 700, true);
    ASSERT_NE(pFull, nullptr);
    ASSERT_TRUE(m_Windows.GetClientSize(pFull, &width, &height));
    EXPECT_EQ(width, 320) << "a full-screen window covers the stand-in screen";
    EXPECT_EQ(height, 200);
    m_Windows.Destroy(pFull);
    // Five presents at 20 Hz span at least four refreshes.
    ASSERT_TRUE(m_Gpu.Open(m_pWindow));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) m_Gpu.Present();
    // At 20 Hz a refresh takes 50 ms. The first present may come right at one, which leaves four
    // full waits, or 200 ms, less 5 ms of tolerance. There is no upper limit, as a busy machine
    // may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(195));
}
