// The renderer drawing a frame of 2,000 textured atomics, one in four translucent, headless
// on the real GPU (CKGraphic::UpdateSceneTransforms and Update: the nodes' collect pass, the
// render lists, the kit's atomic drawing), against a hand-written GL loop that issues the
// same draws with the same states in the same context, in the same run.
//
// Two scenes: clones of the shared kit clumps' atomics (when those files are there), and
// clones of procedural boxes of 24 vertices, where the driver's vertex work weighs least
// and the renderer's own cost shows most. The GL loop replays one frame the renderer drew:
// a recording device in front of the real one keeps the draws (buffers, textures, blend,
// depth and alpha-test states, matrices), and the loop sends them again through the
// device's own program and vertex array, setting only what changes from one draw to the
// next, as the device does, and the world matrix of every draw. Before the runs, both
// sides' pictures are compared pixel by pixel. The recording device stays in front of the
// renderer's device during its runs, one forwarding call per device call.
//
// Both sides end each frame the same way: the window is presented, then glFinish waits for
// the GPU. The time compared is the CPU time of the drawing thread, so what the driver's
// rasteriser threads do is left out on both sides, and what it does on the calling thread
// (vertex work, command building) is counted on both.
//
// K_BENCH_PICTURE=folder writes each scene's picture there.
//
// RenderList/N: the sorted translucent list alone, at two sizes of the same scene: N
// renderables that draw nothing, their keys distances in traversal order with many equal
// (256 values), queued and drawn once a frame. The larger over the smaller shows how the
// list's cost grows with what it holds.
#include <benchmark/benchmark.h>

#include "HeadlessGraphic.h"
#include "RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/math/CColor.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKClassRegistry.h"
#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/textures/TexDictionaryStream.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CRendable.h"
#include "graphics/render/CRenderList.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "platform/ForwardingPlatform.h"
#include "platform/Platform.h"
#include "platform/PngFile.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealGpuFunctions.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/formats/SceneChunks.h"
#include "writers/formats/TextureChunks.h"

using namespace testdata;

namespace {

constexpr int kAtomics = 2000;
constexpr int kTranslucentEvery = 4;
constexpr int kColumns = 50;
constexpr float kSpacing = 2.6f;  // the atomics are scaled to a radius of 1
constexpr int kWidth = 640, kHeight = 480;
constexpr int kTextures = 8;
// Each source file is read this many times: the copies are distinct geometries, each with
// its own buffers and textures.
constexpr int kCopiesPerFile = 4;

// ---------------------------------------------------------------- the recording device

// One thing the renderer asked of the device during the recorded frame.
struct Event {
    enum EKind { CLEAR_WINDOW, CLEAR_VIEWPORT, DRAW, PRESENT, BIND_TARGET, VIEWPORT } m_eKind = DRAW;
    uint32_t m_ui32Flags = 0;
    platform::Color m_Colour{0, 0, 0, 0};
    float m_fDepth = 1.0f;
    platform::GpuState m_State;
    platform::GpuDrawCall m_Call;
    int32_t m_ai32Rect[4] = {0, 0, 0, 0};
};

// Passes everything to the real device; keeps what a frame asked while recording.
class RecordingGpu : public platform::ForwardingGpu {
public:
    explicit RecordingGpu(platform::Gpu& a_Inner) : ForwardingGpu(a_Inner) {}

    void Start() {
        m_Events.clear();
        m_bRecording = true;
    }
    void Stop() { m_bRecording = false; }
    const std::vector<Event>& Events() const { return m_Events; }

    void Clear(platform::Color a_Colour) override {
        if (m_bRecording) Push(Event::CLEAR_WINDOW).m_Colour = a_Colour;
        m_Inner.Clear(a_Colour);
    }
    void ClearViewport(uint32_t a_ui32Flags, platform::Color a_Colour, float a_fDepth) override {
        if (m_bRecording) {
            Event& event = Push(Event::CLEAR_VIEWPORT);
            event.m_ui32Flags = a_ui32Flags;
            event.m_Colour = a_Colour;
            event.m_fDepth = a_fDepth;
        }
        m_Inner.ClearViewport(a_ui32Flags, a_Colour, a_fDepth);
    }
    void Present() override {
        if (m_bRecording) Push(Event::PRESENT);
        m_Inner.Present();
    }
    bool BindTarget(platform::GpuTarget a_Target) override {
        if (m_bRecording) Push(Event::BIND_TARGET).m_ui32Flags = a_Target;
        return m_Inner.BindTarget(a_Target);
    }
    void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override {
        if (m_bRecording) {
            Event& event = Push(Event::VIEWPORT);
            const int32_t aRect[4] = {x, y, w, h};
            std::memcpy(event.m_ai32Rect, aRect, sizeof(aRect));
        }
        m_Inner.SetViewport(x, y, w, h);
    }
    bool Draw(const platform::GpuState& a_State, const platform::GpuDrawCall& a_Call) override {
        if (m_bRecording) {
            Event& event = Push(Event::DRAW);
            event.m_State = a_State;
            event.m_Call = a_Call;
        }
        return m_Inner.Draw(a_State, a_Call);
    }

private:
    Event& Push(Event::EKind a_eKind) {
        m_Events.emplace_back();
        m_Events.back().m_eKind = a_eKind;
        return m_Events.back();
    }

    bool m_bRecording = false;
    std::vector<Event> m_Events;
};

using GlFunctions = platform::RealGpu::Functions;

// ---------------------------------------------------------------- the hand-written loop

// One draw as the loop keeps it: GL names and values, nothing to look up.
struct LoopDraw {
    GLenum m_eMode;
    GLsizei m_iCount;
    const void* m_pFirstIndex;  // byte offset into the index buffer
    GLuint m_uVertices, m_uIndices;
    uint32_t m_ui32VertexOffset;
    platform::GpuVertexLayout m_Layout;
    GLuint m_uTexture, m_uSampler;
    bool m_bDepthTest, m_bDepthWrite, m_bBlend, m_bCull;
    GLenum m_eDepthFunc, m_eSource, m_eDestination, m_eCullFace;
    int m_iAlphaFunc;
    float m_fAlphaRef;
    float m_afMaterial[4];
    int m_iHasColour, m_iVertexAlpha;
    float m_afWorld[16];
};

struct LoopStep {
    enum EKind { CLEAR, DRAW, PRESENT } m_eKind;
    GLbitfield m_uMask = 0;
    float m_afColour[4] = {0, 0, 0, 0};
    float m_fDepth = 1.0f;
};

struct Uniforms {
    GLint m_iWorld, m_iView, m_iProjection, m_iScreen, m_iFlipY, m_iHasColour, m_iLighting, m_iVertexAlpha, m_iMaterial,
        m_iTextureTransform, m_iTextured, m_iTexture, m_iAlphaFunc, m_iAlphaRef, m_iFog;
};

bool SameLayout(const platform::GpuVertexLayout& a, const platform::GpuVertexLayout& b) {
    return a.stride == b.stride && a.position == b.position && a.normal == b.normal && a.colour == b.colour &&
           a.uv == b.uv && a.screenSpace == b.screenSpace;
}

class HandWrittenLoop {
public:
    // From the recorded frame; false with the reason when it holds what the loop does not draw.
    bool Build(const std::vector<Event>& a_Events, platform::RealGpu& a_Gpu, std::string* a_pWhy);
    void Frame(platform::Gpu& a_Present);
    size_t DrawCount() const { return m_Draws.size(); }
    const GlFunctions* Functions() const { return m_pGl; }

private:
    const GlFunctions* m_pGl = nullptr;
    GLuint m_uProgram = 0, m_uVertexArray = 0;
    Uniforms m_U{};
    float m_afView[16], m_afProjection[16];
    std::vector<LoopDraw> m_Draws;
    std::vector<LoopStep> m_Steps;
};

bool HandWrittenLoop::Build(const std::vector<Event>& a_Events, platform::RealGpu& a_Gpu, std::string* a_pWhy) {
    if (!(m_pGl = a_Gpu.GlFunctions())) return *a_pWhy = "the device is not open", false;
    const platform::GpuState* pFirst = nullptr;
    for (const Event& event : a_Events) {
        switch (event.m_eKind) {
            case Event::BIND_TARGET:
                if (event.m_ui32Flags != 0) return *a_pWhy = "the frame draws into a render target", false;
                break;
            case Event::VIEWPORT:
                if (event.m_ai32Rect[0] != 0 || event.m_ai32Rect[1] != 0 || event.m_ai32Rect[2] != kWidth ||
                    event.m_ai32Rect[3] != kHeight)
                    return *a_pWhy = "the frame draws into part of the window", false;
                break;
            case Event::CLEAR_WINDOW:
            case Event::CLEAR_VIEWPORT: {
                LoopStep step{LoopStep::CLEAR};
                uint32_t ui32Flags = event.m_eKind == Event::CLEAR_WINDOW ? 7u : event.m_ui32Flags;
                step.m_uMask = ((ui32Flags & platform::GPU_CLEAR_COLOUR) ? GL_COLOR_BUFFER_BIT : 0u) |
                               ((ui32Flags & platform::GPU_CLEAR_DEPTH) ? GL_DEPTH_BUFFER_BIT : 0u) |
                               ((ui32Flags & platform::GPU_CLEAR_STENCIL) ? GL_STENCIL_BUFFER_BIT : 0u);
                const platform::Color& c = event.m_Colour;
                const float afColour[4] = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
                std::memcpy(step.m_afColour, afColour, sizeof(afColour));
                step.m_fDepth = event.m_fDepth;
                m_Steps.push_back(step);
                break;
            }
            case Event::PRESENT: m_Steps.push_back(LoopStep{LoopStep::PRESENT}); break;
            case Event::DRAW: {
                const platform::GpuState& s = event.m_State;
                const platform::GpuDrawCall& call = event.m_Call;
                if (!pFirst) pFirst = &s;
                if (s.layout.screenSpace || s.lighting || s.fog || s.textureTransform ||
                    s.fill != platform::GpuFill::Solid ||
                    s.shade != pFirst->shade || std::memcmp(s.view, pFirst->view, sizeof(s.view)) ||
                    std::memcmp(s.projection, pFirst->projection, sizeof(s.projection)) || !s.texture)
                    return *a_pWhy = "a draw needs states the loop does not set (screen space, lights, fog, texture "
                                     "transform, fill mode, shade mode, a second camera or no texture)",
                           false;
                LoopDraw draw{};
                draw.m_eMode = platform::GlPrimitive(call.primitive);
                draw.m_iCount = GLsizei(call.indices ? call.indexCount : call.vertexCount);
                draw.m_pFirstIndex = reinterpret_cast<const void*>(uintptr_t(call.firstIndex) * 2);
                draw.m_uVertices = a_Gpu.GlBufferName(call.vertices);
                draw.m_uIndices = call.indices ? a_Gpu.GlBufferName(call.indices) : 0;
                draw.m_ui32VertexOffset = call.vertexOffset;
                draw.m_Layout = s.layout;
                draw.m_uTexture = a_Gpu.GlTextureName(s.texture);
                draw.m_uSampler = a_Gpu.GlSamplerName(s);
                if (!draw.m_uVertices || (call.indices && !draw.m_uIndices) || !draw.m_uTexture || !draw.m_uSampler)
                    return *a_pWhy = "a draw names a buffer, texture or sampler the device does not have", false;
                draw.m_bDepthTest = s.depthTest;
                draw.m_bDepthWrite = s.depthWrite;
                draw.m_eDepthFunc = platform::GlCompare(s.depthFunc);
                draw.m_bBlend = s.blend;
                draw.m_eSource = platform::GlBlend(s.srcBlend);
                draw.m_eDestination = platform::GlBlend(s.dstBlend);
                draw.m_bCull = s.cull != platform::GpuCull::None;
                draw.m_eCullFace = s.cull == platform::GpuCull::Front ? GL_FRONT : GL_BACK;
                draw.m_iAlphaFunc = int(s.alphaFunc);
                draw.m_fAlphaRef = float(s.alphaRef);
                std::memcpy(draw.m_afMaterial, s.materialColour, sizeof(draw.m_afMaterial));
                draw.m_iHasColour = s.layout.colour >= 0 ? 1 : 0;
                draw.m_iVertexAlpha = s.vertexAlpha ? 1 : 0;
                std::memcpy(draw.m_afWorld, s.world, sizeof(draw.m_afWorld));
                m_Draws.push_back(draw);
                m_Steps.push_back(LoopStep{LoopStep::DRAW});
                break;
            }
        }
    }
    if (!pFirst) return *a_pWhy = "the renderer drew nothing", false;
    std::memcpy(m_afView, pFirst->view, sizeof(m_afView));
    std::memcpy(m_afProjection, pFirst->projection, sizeof(m_afProjection));
    m_uProgram = a_Gpu.GlProgramName(pFirst->shade);
    m_uVertexArray = a_Gpu.GlVertexArrayName();
    struct Named {
        GLint* m_piLocation;
        const char* m_szName;
    } const aUniforms[] = {
        {&m_U.m_iWorld, "uWorld"},         {&m_U.m_iView, "uView"},
        {&m_U.m_iProjection, "uProjection"}, {&m_U.m_iScreen, "uScreen"},
        {&m_U.m_iFlipY, "uFlipY"},         {&m_U.m_iHasColour, "uHasColour"},
        {&m_U.m_iLighting, "uLighting"},   {&m_U.m_iVertexAlpha, "uVertexAlpha"},
        {&m_U.m_iMaterial, "uMaterial"},   {&m_U.m_iTextureTransform, "uTextureTransform"},
        {&m_U.m_iTextured, "uTextured"},   {&m_U.m_iTexture, "uTexture"},
        {&m_U.m_iAlphaFunc, "uAlphaFunc"}, {&m_U.m_iAlphaRef, "uAlphaRef"},
        {&m_U.m_iFog, "uFog"},
    };
    for (const Named& named : aUniforms) {
        *named.m_piLocation = a_Gpu.GlUniformLocation(pFirst->shade, named.m_szName);
        if (*named.m_piLocation < 0)
            return *a_pWhy = std::string("the device's program has no ") + named.m_szName, false;
    }
    return m_uProgram && m_uVertexArray ? true : (*a_pWhy = "the device has no program or vertex array", false);
}

// One frame: the frame's fixed state once, then per draw what differs from the draw before
// and the world matrix; vertex attributes are pointed again when the vertex buffer changes.
void HandWrittenLoop::Frame(platform::Gpu& a_Present) {
    const GlFunctions* gl = m_pGl;
    gl->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl->Viewport(0, 0, kWidth, kHeight);
    gl->UseProgram(m_uProgram);
    gl->BindVertexArray(m_uVertexArray);
    gl->UniformMatrix4fv(m_U.m_iView, 1, GL_FALSE, m_afView);
    gl->UniformMatrix4fv(m_U.m_iProjection, 1, GL_FALSE, m_afProjection);
    gl->Uniform1i(m_U.m_iScreen, 0);
    gl->Uniform1f(m_U.m_iFlipY, 1.0f);
    gl->Uniform1i(m_U.m_iLighting, 0);
    gl->Uniform1i(m_U.m_iTextureTransform, 0);
    gl->Uniform1i(m_U.m_iTextured, 1);
    gl->Uniform1i(m_U.m_iTexture, 0);
    gl->Uniform1i(m_U.m_iFog, 0);
    gl->ActiveTexture(GL_TEXTURE0);
    gl->FrontFace(GL_CCW);
    gl->PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    gl->DepthMask(GL_TRUE);

    // What the draw before left; the first draw sets everything.
    const LoopDraw* p = nullptr;
    bool bDepthWrite = true;
    size_t uDraw = 0;
    for (const LoopStep& step : m_Steps) {
        if (step.m_eKind == LoopStep::CLEAR) {
            if ((step.m_uMask & GL_DEPTH_BUFFER_BIT) && !bDepthWrite) {
                gl->DepthMask(GL_TRUE);
                bDepthWrite = true;
            }
            gl->ClearColor(step.m_afColour[0], step.m_afColour[1], step.m_afColour[2], step.m_afColour[3]);
            gl->ClearDepth(step.m_fDepth);
            gl->Clear(step.m_uMask);
            continue;
        }
        if (step.m_eKind == LoopStep::PRESENT) {
            a_Present.Present();
            continue;
        }
        const LoopDraw& d = m_Draws[uDraw++];
        if (!p || d.m_bDepthTest != p->m_bDepthTest)
            d.m_bDepthTest ? gl->Enable(GL_DEPTH_TEST) : gl->Disable(GL_DEPTH_TEST);
        if (!p || d.m_eDepthFunc != p->m_eDepthFunc) gl->DepthFunc(d.m_eDepthFunc);
        if (d.m_bDepthWrite != bDepthWrite) {
            gl->DepthMask(d.m_bDepthWrite ? GL_TRUE : GL_FALSE);
            bDepthWrite = d.m_bDepthWrite;
        }
        if (!p || d.m_bBlend != p->m_bBlend) d.m_bBlend ? gl->Enable(GL_BLEND) : gl->Disable(GL_BLEND);
        if (d.m_bBlend && (!p || !p->m_bBlend || d.m_eSource != p->m_eSource || d.m_eDestination != p->m_eDestination))
            gl->BlendFunc(d.m_eSource, d.m_eDestination);
        if (!p || d.m_bCull != p->m_bCull) d.m_bCull ? gl->Enable(GL_CULL_FACE) : gl->Disable(GL_CULL_FACE);
        if (d.m_bCull && (!p || d.m_eCullFace != p->m_eCullFace)) gl->CullFace(d.m_eCullFace);
        if (!p || d.m_iAlphaFunc != p->m_iAlphaFunc) gl->Uniform1i(m_U.m_iAlphaFunc, d.m_iAlphaFunc);
        if (!p || d.m_fAlphaRef != p->m_fAlphaRef) gl->Uniform1f(m_U.m_iAlphaRef, d.m_fAlphaRef);
        if (!p || std::memcmp(d.m_afMaterial, p->m_afMaterial, sizeof(d.m_afMaterial)))
            gl->Uniform4fv(m_U.m_iMaterial, 1, d.m_afMaterial);
        if (!p || d.m_iHasColour != p->m_iHasColour) gl->Uniform1i(m_U.m_iHasColour, d.m_iHasColour);
        if (!p || d.m_iVertexAlpha != p->m_iVertexAlpha) gl->Uniform1i(m_U.m_iVertexAlpha, d.m_iVertexAlpha);
        gl->UniformMatrix4fv(m_U.m_iWorld, 1, GL_FALSE, d.m_afWorld);
        if (!p || d.m_uTexture != p->m_uTexture) gl->BindTexture(GL_TEXTURE_2D, d.m_uTexture);
        if (!p || d.m_uSampler != p->m_uSampler) gl->BindSampler(0, d.m_uSampler);
        const platform::GpuVertexLayout& l = d.m_Layout;
        if (!p || d.m_uVertices != p->m_uVertices || d.m_ui32VertexOffset != p->m_ui32VertexOffset ||
            !SameLayout(l, p->m_Layout)) {
            gl->BindBuffer(GL_ARRAY_BUFFER, d.m_uVertices);
            platform::GlPointAttributes(gl, l, d.m_ui32VertexOffset);
        }
        if (d.m_uIndices) {
            if (!p || d.m_uIndices != p->m_uIndices) gl->BindBuffer(GL_ELEMENT_ARRAY_BUFFER, d.m_uIndices);
            gl->DrawElements(d.m_eMode, d.m_iCount, GL_UNSIGNED_SHORT, d.m_pFirstIndex);
        } else {
            gl->DrawArrays(d.m_eMode, 0, d.m_iCount);
        }
        p = &d;
    }
    gl->Finish();
}

// ---------------------------------------------------------------- the scenes

// One scene of kAtomics atomics under its own root, and the loop that replays its frame.
struct Scene {
    std::string m_Name;
    std::vector<KitClump*> m_Clumps;       // read from files, owning their atomics
    std::vector<KitAtomic*> m_Sources;     // what the scene's atomics clone
    std::vector<KitAtomic*> m_OwnSources;  // sources owned here (the procedural boxes)
    CSGBranch* m_pRoot = nullptr;
    std::vector<CNode*> m_Nodes;
    std::vector<CGeometry*> m_Geometries;
    HandWrittenLoop m_Loop;
    uint64_t m_ui64StateChanges = 0;  // GL state calls of the device a frame
};

struct Bench {
    HeadlessGraphic m_Headless;
    platform::RealGpu* m_pReal = nullptr;
    RecordingGpu* m_pRecorder = nullptr;
    CKGraphic* m_pGraphic = nullptr;
    KitTexDictionary* m_pTextures = nullptr;
    std::vector<Scene*> m_Scenes;
};
Bench g_Bench;

// Reads the first chunk of a_ui32Type in the bytes with the engine's reader.
template <typename T>
T* ReadChunk(const Bytes& a_Bytes, uint32_t a_ui32Type, T* (*a_pfnRead)(BinStream*)) {
    BinStream* pStream = BinStreamOpenMemory(a_Bytes.data(), uint32_t(a_Bytes.size()));
    if (!pStream) return nullptr;
    T* pResult = nullptr;
    uint32_t ui32Size = 0;
    if (BinStreamFindChunk(pStream, a_ui32Type, &ui32Size, nullptr)) {
        BinStreamChunkScope scope(pStream, ui32Size);
        pResult = a_pfnRead(pStream);
    }
    BinStreamClose(pStream, nullptr);
    return pResult;
}

// Eight 64 by 64 textures with their mipmaps, read as a dictionary.
KitTexDictionary* MakeTextures() {
    std::vector<NativeTextureSpec> specs;
    for (int i = 0; i < kTextures; ++i) {
        std::string name = "bench" + std::to_string(i);
        const uint8_t ui8 = uint8_t(40 + 25 * i);
        specs.push_back(i % 2 ? BrickTexture(name, 64)
                              : CheckerTexture(name, 64, {ui8, 200, uint8_t(255 - ui8), 255}, {30, 30, ui8, 200}));
    }
    return ReadChunk(TexDictionaryChunk(specs), CHUNK_TEXTURE_DICTIONARY, &TexDictionaryStreamRead);
}

// The atomics of the shared clumps, each file read kCopiesPerFile times; none without them.
void ClumpSources(Scene* a_pScene) {
    std::vector<std::string> paths;
    if (HaveKitTestData()) paths = KitFilesIn(KitTestDataDir(), {".dff"});
    for (int copy = 0; copy < kCopiesPerFile; ++copy)
        for (const std::string& path : paths) {
            KitClump* pClump = ReadChunk(ReadFileBytes(path), CHUNK_CLUMP, &ClumpStreamRead);
            if (!pClump) continue;
            a_pScene->m_Clumps.push_back(pClump);
            KitFrameSyncHierarchy(pClump->m_pFrame);
            for (KitAtomic* pAtomic = pClump->m_pAtomics; pAtomic; pAtomic = pAtomic->m_pNext) {
                KitGeometry* pGeometry = pAtomic->m_pGeometry;
                if (pGeometry && pGeometry->m_i32Vertices > 0 && pGeometry->m_i32MorphTargets > 0 &&
                    pGeometry->m_pMorphTargets[0].m_pPositions)
                    a_pScene->m_Sources.push_back(pAtomic);
            }
        }
}

// Sixteen boxes of different shapes (24 vertices, 12 triangles each).
bool BoxSources(Scene* a_pScene, std::string* a_pWhy) {
    for (int i = 0; i < 16; ++i) {
        const float fX = 0.4f + 0.05f * float(i), fY = 0.9f - 0.03f * float(i), fZ = 0.5f + 0.02f * float(i % 5);
        KitAtomic* pAtomic =
            ReadChunk(StandaloneAtomic(BoxGeometry(fX, fY, fZ, 0.5f, "")), CHUNK_ATOMIC, &AtomicStreamRead);
        if (!pAtomic) return *a_pWhy = "a procedural box did not read", false;
        a_pScene->m_OwnSources.push_back(pAtomic);
        a_pScene->m_Sources.push_back(pAtomic);
    }
    return true;
}

// Every material of every source geometry textured, the textures taken in turn; colours
// modulate, so that the translucent atomics' alpha reaches the pixels.
bool TextureSources(Scene* a_pScene, std::string* a_pWhy) {
    std::set<KitGeometry*> geometries;
    int iTexture = 0;
    for (KitAtomic* pAtomic : a_pScene->m_Sources) {
        KitGeometry* pGeometry = pAtomic->m_pGeometry;
        if (!geometries.insert(pGeometry).second) continue;
        pGeometry->m_ui32Format |= KIT_GEOMETRY_MODULATE_COLOUR;
        for (int32_t m = 0; m < pGeometry->m_Materials.m_i32Count; ++m) {
            KitTexture* pTexture =
                KitTexDictionaryFind(g_Bench.m_pTextures, ("bench" + std::to_string(iTexture++ % kTextures)).c_str());
            if (!pTexture) return *a_pWhy = "a bench texture is missing", false;
            KitTextureAddRef(pTexture);
            KitMaterialSetTexture(pGeometry->m_Materials.m_ppMaterials[m], pTexture);
        }
    }
    return true;
}

// The local bounding sphere the atomic carries; radius 1 about its origin when it has none.
void LocalSphere(const KitAtomic* a_pAtomic, float a_afOut[4]) {
    std::memcpy(a_afOut, a_pAtomic->m_afBoundingSphere, sizeof(float) * 4);
    if (a_afOut[3] > 0.0f) return;
    a_afOut[0] = a_afOut[1] = a_afOut[2] = 0.0f;
    a_afOut[3] = 1.0f;
}

// A grid of nodes under one root, each with one geometry whose atomic is a clone of the
// sources in turn, scaled to a radius of 1 and centred on its node.
bool MakeNodes(Scene* a_pScene, std::string* a_pWhy) {
    a_pScene->m_pRoot = static_cast<CSGBranch*>(CreateObjectById(CSGBranch::kClassId));
    if (!a_pScene->m_pRoot) return *a_pWhy = "no scene root", false;
    const int iRows = (kAtomics + kColumns - 1) / kColumns;
    for (int i = 0; i < kAtomics; ++i) {
        KitAtomic* pSource = a_pScene->m_Sources[size_t(i) % a_pScene->m_Sources.size()];
        float afSphere[4];
        LocalSphere(pSource, afSphere);
        CNode* pNode = static_cast<CNode*>(CreateObjectById(CNode::kClassId));
        CGeometry* pGeometry = static_cast<CGeometry*>(CreateObjectById(CGeometry::kClassId));
        if (pNode) a_pScene->m_Nodes.push_back(pNode);
        if (pGeometry) a_pScene->m_Geometries.push_back(pGeometry);
        if (!pNode || !pGeometry) return *a_pWhy = "no scene node or geometry", false;
        const float fScale = 1.0f / afSphere[3];
        CMatrix matrix;
        matrix.SetIdentity();
        matrix.m_Right = CVector3{fScale, 0, 0};
        matrix.m_Up = CVector3{0, fScale, 0};
        matrix.m_At = CVector3{0, 0, fScale};
        const float fX = (float(i % kColumns) - (kColumns - 1) * 0.5f) * kSpacing;
        const float fZ = (float(i / kColumns) - (iRows - 1) * 0.5f) * kSpacing;
        matrix.m_Pos = CVector3{fX - afSphere[0] * fScale, -afSphere[1] * fScale, fZ - afSphere[2] * fScale};
        matrix.m_ui32Flags = CMatrix::kTypeOrthogonal;
        pNode->SetMatrix(&matrix);
        a_pScene->m_pRoot->AddChild(pNode);

        pGeometry->m_pAtomic = KitAtomicClone(pSource);
        if (!pGeometry->m_pAtomic) return *a_pWhy = "an atomic did not clone", false;
        KitAtomicSetFrame(pGeometry->m_pAtomic, pNode->GetFrame());
        pGeometry->m_pAtomic->m_ui8Private |= 0x1;  // world bounds dirty
        if (i % kTranslucentEvery == kTranslucentEvery - 1) {
            pGeometry->m_Colour = CColor{255, 255, 255, 160};
            pGeometry->SetTranslucent(true);
        } else {
            pGeometry->ChooseRenderList();
        }
        pNode->m_pFirstRenderable = pGeometry;
    }
    return true;
}

void RenderFrame() {
    g_Bench.m_pGraphic->UpdateSceneTransforms();
    g_Bench.m_pGraphic->Update(nullptr);
}

// The scene becomes the renderer's; two frames make the device copies of its geometries
// and textures, the third is recorded for the loop, and the fourth is compared with the
// loop's picture.
bool Prepare(Scene* a_pScene, std::string* a_pWhy) {
    Bench& b = g_Bench;
    b.m_pGraphic->GetRenderer()->SetSceneRoots(a_pScene->m_pRoot, nullptr);
    RenderFrame();
    RenderFrame();
    const uint64_t ui64Before = b.m_pReal->StateChanges();
    b.m_pRecorder->Start();
    RenderFrame();
    b.m_pRecorder->Stop();
    a_pScene->m_ui64StateChanges = b.m_pReal->StateChanges() - ui64Before;
    if (!a_pScene->m_Loop.Build(b.m_pRecorder->Events(), *b.m_pReal, a_pWhy)) return false;

    size_t uExpected = 0;
    for (CGeometry* pGeometry : a_pScene->m_Geometries) {
        KitGeometry* pKit = pGeometry->GetRwGeometry();
        uExpected += pKit->m_pMeshHeader && pKit->m_pMeshHeader->m_ui32MeshCount
                         ? pKit->m_pMeshHeader->m_ui32MeshCount
                         : size_t(pKit->m_Materials.m_i32Count > 0 ? pKit->m_Materials.m_i32Count : 1);
    }
    if (a_pScene->m_Loop.DrawCount() != uExpected) {
        *a_pWhy = "the renderer drew " + std::to_string(a_pScene->m_Loop.DrawCount()) + " meshes of " +
                  std::to_string(uExpected) + ": some atomics are outside the view";
        return false;
    }

    std::vector<uint8_t> engine(size_t(kWidth) * kHeight * 4), loop(engine.size());
    RenderFrame();
    b.m_pReal->ReadPixels(0, 0, kWidth, kHeight, engine.data());
    a_pScene->m_Loop.Frame(*b.m_pReal);
    b.m_pReal->ReadPixels(0, 0, kWidth, kHeight, loop.data());
    b.m_pReal->ForgetGlState();
    size_t uDifferent = 0;
    for (size_t i = 0; i < engine.size(); i += 4) uDifferent += std::memcmp(&engine[i], &loop[i], 4) != 0;
    if (uDifferent) {
        *a_pWhy = std::to_string(uDifferent) + " pixels differ between the renderer's frame and the loop's";
        return false;
    }
    if (const char* szFolder = std::getenv("K_BENCH_PICTURE")) {
        std::vector<uint8_t> top(engine.size());
        const size_t uRow = size_t(kWidth) * 4;
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&top[size_t(y) * uRow], &engine[size_t(kHeight - 1 - y) * uRow], uRow);
        std::string path = std::string(szFolder) + "/renderer-" + a_pScene->m_Name + ".png", error;
        if (!platform::WritePng(path.c_str(), kWidth, kHeight, top.data(), &error))
            std::fprintf(stderr, "RendererBench: %s\n", error.c_str());
    }
    return true;
}

bool AddScene(const char* a_szName, bool a_bClumps, std::string* a_pWhy) {
    Scene* pScene = new Scene;
    pScene->m_Name = a_szName;
    g_Bench.m_Scenes.push_back(pScene);
    if (a_bClumps)
        ClumpSources(pScene);
    else if (!BoxSources(pScene, a_pWhy))
        return false;
    if (pScene->m_Sources.empty()) {
        // No shared clumps here: the boxes' scene is all there is.
        g_Bench.m_Scenes.pop_back();
        delete pScene;
        return true;
    }
    return TextureSources(pScene, a_pWhy) && MakeNodes(pScene, a_pWhy) && Prepare(pScene, a_pWhy);
}

bool SetUp(std::string* a_pWhy) {
    Bench& b = g_Bench;
    const bool bOpen = b.m_Headless.OpenThrough(&b.m_pRecorder, "RendererBench", kWidth, kHeight, a_pWhy);
    b.m_pReal = b.m_Headless.m_pReal;
    if (!bOpen) return false;
    b.m_pGraphic = b.m_Headless.m_pGraphic;
    if (!(b.m_pTextures = MakeTextures())) return *a_pWhy = "the bench textures did not read", false;
    // Looking down at the grid from above its near edge; everything inside the view.
    b.m_Headless.LookAt(CVector3{0.0f, 105.0f, -90.0f}, CVector3{0.0f, 0.0f, 4.0f}, 400.0f);

    return AddScene("clumps", true, a_pWhy) && AddScene("boxes", false, a_pWhy);
}

void TearDown() {
    Bench& b = g_Bench;
    if (b.m_pReal) b.m_pReal->ForgetGlState();
    if (b.m_pGraphic && b.m_pGraphic->GetRenderer()) b.m_pGraphic->GetRenderer()->SetSceneRoots(nullptr, nullptr);
    for (Scene* pScene : b.m_Scenes) {
        // Geometries first: their atomics hang on the nodes' frames.
        for (CGeometry* pGeometry : pScene->m_Geometries) DestroyObject(pGeometry);
        for (CNode* pNode : pScene->m_Nodes) DestroyObject(pNode);
        if (pScene->m_pRoot) DestroyObject(pScene->m_pRoot);
        for (KitAtomic* pAtomic : pScene->m_OwnSources) KitAtomicDestroy(pAtomic);
        for (KitClump* pClump : pScene->m_Clumps) KitClumpDestroy(pClump);
        delete pScene;
    }
    b.m_Scenes.clear();
    if (b.m_pTextures) KitTexDictionaryDestroy(b.m_pTextures);
    b.m_Headless.Close();
    delete b.m_pRecorder;
}

// ---------------------------------------------------------------- the benchmarks

void RendererFrame(benchmark::State& a_State, Scene* a_pScene) {
    Bench& b = g_Bench;
    b.m_pGraphic->GetRenderer()->SetSceneRoots(a_pScene->m_pRoot, nullptr);
    // The loop may have driven the context last.
    b.m_pReal->ForgetGlState();
    const GlFunctions* gl = a_pScene->m_Loop.Functions();
    for (auto _ : a_State) {
        RenderFrame();
        gl->Finish();
    }
    a_State.counters["draws"] = double(a_pScene->m_Loop.DrawCount());
}

void HandWrittenGl(benchmark::State& a_State, Scene* a_pScene) {
    for (auto _ : a_State) a_pScene->m_Loop.Frame(*g_Bench.m_pReal);
    // The renderer's device sends its whole state again.
    g_Bench.m_pReal->ForgetGlState();
    a_State.counters["draws"] = double(a_pScene->m_Loop.DrawCount());
}

// ---------------------------------------------------------------- the sorted render list

constexpr uint32_t kSortedTranslucentList = 11;

// A renderable that draws nothing, its key a distance given by the bench.
class ListedRendable : public CRendable {
    K_DECLARE_CLASS_WITH(ListedRendable, CRendable, CKClassIdentity::Concrete(13, 2001, "ListedRendable"))
public:
    void Update(CRenderList**, CKTimer*, KitCamera*, int, float) override {}
    void Draw(CKTimer*) override {}
    void UpdateSortKey(int) override { m_fSortKey = m_fDistance; }
    float m_fDistance = 0.0f;
};

void SortedRenderList(benchmark::State& a_State, uint32_t a_ui32Count) {
    std::vector<ListedRendable*> rendables;
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        ListedRendable* pRendable = new ListedRendable;
        pRendable->m_ui32Flags = kSortedTranslucentList;
        pRendable->m_fDistance = float(((i * 2654435761u) >> 8) % 256) * (1.0f / 256.0f);
        rendables.push_back(pRendable);
    }
    CRenderList* pList = g_Bench.m_pGraphic->GetRenderer()->GetRenderLists()[kSortedTranslucentList];
    for (auto _ : a_State) {
        for (ListedRendable* pRendable : rendables) pList->Add(pRendable);
        pList->Draw(nullptr);
    }
    for (ListedRendable* pRendable : rendables) delete pRendable;
}

}  // namespace

int main(int argc, char** argv) {
    if (!SetUpOrSay("RendererBench", SetUp)) {
        TearDown();
        return 1;
    }
    for (Scene* pScene : g_Bench.m_Scenes) {
        std::printf("%s: %d atomics (%zu sources), one in %d translucent: %zu draws and %llu GL state changes a "
                    "frame, %dx%d\n",
                    pScene->m_Name.c_str(), kAtomics, pScene->m_Sources.size(), kTranslucentEvery,
                    pScene->m_Loop.DrawCount(), static_cast<unsigned long long>(pScene->m_ui64StateChanges), kWidth,
                    kHeight);
        benchmark::RegisterBenchmark(("Renderer/" + pScene->m_Name).c_str(), RendererFrame, pScene)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
        benchmark::RegisterBenchmark(("HandWrittenGl/" + pScene->m_Name).c_str(), HandWrittenGl, pScene)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(2.0);
    }
    for (uint32_t ui32Count : {1000u, 8000u})
        benchmark::RegisterBenchmark(("RenderList/" + std::to_string(ui32Count)).c_str(), SortedRenderList, ui32Count)
            ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    if (!reporter.RunAll(&argc, argv)) return 1;
    for (Scene* pScene : g_Bench.m_Scenes)
        reporter.PrintRatio(("renderer / hand-written GL, " + pScene->m_Name).c_str(), "Renderer/" + pScene->m_Name,
                            "HandWrittenGl/" + pScene->m_Name);
    reporter.PrintRatio("sorted render list of 8000 / of 1000", "RenderList/8000", "RenderList/1000");
    benchmark::Shutdown();
    TearDown();
    return 0;
}
