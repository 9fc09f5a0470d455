#pragma once
// What the golden-picture tests share: small scenes written as level files (boxes of one
// geometry and material each, under the scene root) and imported, the graphics manager on
// the real GPU (SDL offscreen, Mesa) drawing them, and the frame read back as a picture.
//
// Golden tolerance: 2 per channel; at most 0.5% of the pixels (96) may differ more, for
// edge pixels that another rasteriser may cover differently.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/loading/CKLoadingManager.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGMovable.h"
#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/real/RealWindow.h"
#include "platform/kit/scene/KitCamera.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "support/platform/GoldenPicture.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/core/KwnWriters.h"
#include "writers/formats/SceneChunks.h"
#include "support/platform/Sanitizers.h"

namespace goldentest {

using namespace testdata;

inline constexpr int kWidth = 160, kHeight = 120;
inline constexpr int kTolerance = 2;
inline constexpr int kAllowedPixels = kWidth * kHeight / 200;
inline constexpr int kLevel = 1;

struct Rgb {
    int r, g, b;
};
inline constexpr Rgb kClear{32, 40, 56};

using Colour = std::array<uint8_t, 4>;

inline int32_t Ref(const CKClassIdentity& a_Class, uint32_t a_ui32Instance) {
    return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, a_ui32Instance);
}

// One node of a test scene with one box geometry and its material.
struct Box {
    float x = 0, y = 0, z = 0;        // the node's place in its parent
    float hx = 1, hy = 1, hz = 0.2f;  // half sizes
    Colour colour{255, 255, 255, 255};
    std::string texture;              // untextured when empty
    float tile = 2;                   // texture repeat: the face's side over tile
    uint32_t geometryFlags = 5;       // the main opaque list
    uint32_t materialFlags = 0;
    uint32_t nodeFlags = 0;
    int parent = -1;                  // another box, or the scene root
    float sphereOffsetY = 0;          // moves the bounding sphere off the box (a lying sphere)
};

struct Scene {
    std::vector<NativeTextureSpec> textures;
    std::vector<Box> boxes;
};

// The level file of a scene: the scene root holds the top boxes; each box's children
// follow in the order given.
inline LevelFileWriter SceneLevelFile(const Scene& a_Scene) {
    LevelFileWriter level;
    auto classOf = [&level](const CKClassIdentity& c) -> LevelFileWriter::ClassSpec& {
        return level.Class(c.m_ui16Category, c.m_ui16ClassIndex);
    };
    classOf(class_ids::CKLevel).Existing(1).records = {LevelRecord(LevelSpec{})};
    if (!a_Scene.textures.empty())
        classOf(class_ids::CTextureDictionary).Created(1, 1).records = {TextureDictionaryRecord(a_Scene.textures)};
    RendererSpec renderer;
    renderer.rootA = Ref(class_ids::CSGRootNode, 0);
    classOf(class_ids::CKGraphic).Existing(1).records = {GraphicRecord(renderer)};

    const auto n = static_cast<uint32_t>(a_Scene.boxes.size());
    auto childrenOf = [&](int a_iParent) {
        std::vector<uint32_t> children;
        for (uint32_t i = 0; i < n; ++i)
            if (a_Scene.boxes[i].parent == a_iParent) children.push_back(i);
        return children;
    };
    std::vector<int32_t> nextSibling(n, kNoRef);
    for (int parent = -1; parent < static_cast<int>(n); ++parent) {
        std::vector<uint32_t> children = childrenOf(parent);
        for (size_t k = 0; k + 1 < children.size(); ++k)
            nextSibling[children[k]] = Ref(class_ids::CNode, children[k + 1]);
    }
    std::vector<Record> geometries, nodes, materials;
    for (uint32_t i = 0; i < n; ++i) {
        const Box& b = a_Scene.boxes[i];
        SceneGeometry mesh = BoxGeometry(b.hx, b.hy, b.hz, b.tile, b.texture, b.colour);
        mesh.m_afSphere[1] += b.sphereOffsetY;
        GeometrySpec g;
        g.flags = b.geometryFlags;
        g.material = Ref(class_ids::CMaterial, i);
        g.colour = b.colour;
        g.atomic = StandaloneAtomic(mesh);
        geometries.push_back(GeometryRecord(g));

        NodeSpec node;
        node.matrix = NodeMatrix::At(b.x, b.y, b.z);
        node.parent = b.parent < 0 ? Ref(class_ids::CSGRootNode, 0) : Ref(class_ids::CNode, uint32_t(b.parent));
        node.flags = b.nodeFlags;
        node.nextSibling = nextSibling[i];
        std::vector<uint32_t> children = childrenOf(int(i));
        node.firstChild = children.empty() ? kNoRef : Ref(class_ids::CNode, children.front());
        node.firstRenderable = Ref(class_ids::CGeometry, i);
        nodes.push_back(NodeRecord(node));

        MaterialSpec m;
        m.geometry = Ref(class_ids::CGeometry, i);
        m.flags = b.materialFlags;
        materials.push_back(MaterialRecord(m));
    }
    const auto count = static_cast<uint16_t>(n);
    classOf(class_ids::CGeometry).Created(count, count).records = geometries;
    classOf(class_ids::CNode).Created(count, count).records = nodes;
    classOf(class_ids::CMaterial).Created(count, count).records = materials;
    NodeSpec root;
    std::vector<uint32_t> top = childrenOf(-1);
    root.firstChild = top.empty() ? kNoRef : Ref(class_ids::CNode, top.front());
    classOf(class_ids::CSGRootNode).Created(1, 1).records = {BranchRecord(root)};
    return level;
}

// A frame read back from the window, rows bottom first.
struct Picture {
    std::vector<uint8_t> pixels;

    // The pixel at x, y from the top left.
    Rgb At(int x, int y) const {
        const uint8_t* p = pixels.data() + (size_t(kHeight - 1 - y) * kWidth + size_t(x)) * 4;
        return {p[0], p[1], p[2]};
    }
    // Pixels that are not the clear colour.
    int Covered() const {
        int iCount = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) iCount += Near(At(x, y), kClear) ? 0 : 1;
        return iCount;
    }
    static testing::AssertionResult Near(Rgb a_Actual, Rgb a_Expected, int a_iTolerance = 3) {
        int d = std::max({std::abs(a_Actual.r - a_Expected.r), std::abs(a_Actual.g - a_Expected.g),
                          std::abs(a_Actual.b - a_Expected.b)});
        if (d <= a_iTolerance) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "(" << a_Actual.r << "," << a_Actual.g << "," << a_Actual.b
                                           << ") instead of (" << a_Expected.r << "," << a_Expected.g << ","
                                           << a_Expected.b << ")";
    }
    testing::AssertionResult Is(int x, int y, Rgb a_Expected, int a_iTolerance = 3) const {
        return Near(At(x, y), a_Expected, a_iTolerance) << " at " << x << "," << y;
    }
    testing::AssertionResult MatchesGolden(const char* a_szName) const {
        return testsupport::MatchesGolden("graphics", a_szName, kWidth, kHeight, pixels.data(), kTolerance, false,
                                          kAllowedPixels);
    }
};

// The graphics manager on the real GPU with its renderer and display, a loading manager
// for the level files, and the main camera at (0, 0, -8) looking along +z with a view
// window of 0.5 by 0.375: at depth z a world unit spans 160 / (z + 8) pixels, and +x is
// drawn on the left.
class GoldenFixture : public LoaderFixture {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }

    void SetUp() override {
        LoaderFixture::SetUp();
        m_Saved = platform::Get();
        // Nothing below is made; the tear-down takes apart only what is there.
        K_SKIP_SINGLE_THREADED_GPU_TEST_UNDER_TSAN();
        platform::Get().window = &m_Windows;
        platform::Get().gpu = &m_Gpu;
        auto proc = [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
        ASSERT_TRUE(m_Windows.RegisterClass("RendererGolden", proc));
        m_Record.Reset();
        m_Record.m_pWindow = m_Windows.Create("RendererGolden", "renderer golden", kWidth, kHeight, false);
        ASSERT_NE(m_Record.m_pWindow, nullptr);
        m_Record.m_i32Width = kWidth;
        m_Record.m_i32Height = kHeight;
        const uint8_t aui8Clear[4] = {uint8_t(kClear.r), uint8_t(kClear.g), uint8_t(kClear.b), 255};
        std::copy(aui8Clear, aui8Clear + 4, m_Record.m_aui8BackColor);
        m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
        ASSERT_NE(m_pGraphic, nullptr);
        ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
        ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
        CKYellowPages::SetGraphic(m_pGraphic);
        PlaceCamera({0, 0, -8}, {0, 0, 1}, {0, 1, 0}, 0.1f, 100.0f);
    }

    void TearDown() override {
        m_pLoading->UnloadKLevel();
        if (m_pGraphic) {
            m_pGraphic->GetRenderer()->SetSceneRoots(nullptr, nullptr);
            for (CKObject* pObject : m_Built) DestroyObject(pObject);
            m_pGraphic->Shutdown();
            DestroyObject(m_pGraphic);
        }
        CKYellowPages::SetGraphic(nullptr);
        if (m_Record.m_pWindow) m_Windows.Destroy(m_Record.m_pWindow);
        m_Windows.UnregisterClass("RendererGolden");
        platform::Get() = m_Saved;
        LoaderFixture::TearDown();
    }

    CRenderer* Renderer() const { return m_pGraphic->GetRenderer(); }
    KitCamera* MainCamera() const { return Renderer()->GetDisplay()->GetMainCamera(); }

    // The camera node at a_Pos looking along a_At (unit), a_Up roughly up; the view
    // window keeps its 4:3 shape.
    void PlaceCamera(CVector3 a_Pos, CVector3 a_At, CVector3 a_Up, float a_fNear, float a_fFar) {
        CSGMovable* pNode = Renderer()->GetDisplay()->GetCameraNode();
        ASSERT_NE(pNode, nullptr);
        CMatrix m;
        m.SetIdentity();
        m.m_Pos = a_Pos;
        m.m_ui32Flags = CMatrix::kTypeOrthonormal;
        pNode->SetMatrix(&m);
        CVector3 target{a_Pos.x + a_At.x, a_Pos.y + a_At.y, a_Pos.z + a_At.z};
        if (a_At.z < 0.999f) pNode->LookAt(&target, &a_Up);
        KitCameraSetViewWindow(MainCamera(), 0.5f, 0.375f);
        KitCameraSetNearClipPlane(MainCamera(), a_fNear);
        KitCameraSetFarClipPlane(MainCamera(), a_fFar);
    }

    ::testing::AssertionResult Import(const Scene& a_Scene) {
        m_Data.Write(LevelFileName(kLevel), SceneLevelFile(a_Scene).Build());
        if (m_pLoading->ImportKLevel(kLevel) != 1)
            return ::testing::AssertionFailure() << "the level was refused: " << m_pLoading->GetLastError();
        if (!Renderer()->GetSceneRootA()) return ::testing::AssertionFailure() << "no scene root after the import";
        return ::testing::AssertionSuccess();
    }

    // The box's node and geometry as loaded.
    CNode* NodeOf(uint32_t a_ui32Box) const {
        return static_cast<CNode*>(m_pLoading->GetObject(11, class_ids::CNode.m_ui16ClassIndex, a_ui32Box));
    }

    // One frame as the game loop draws it: the transform pass, then the renderer.
    Picture Frame(CKTimer* a_pFrame = nullptr) {
        m_pGraphic->UpdateSceneTransforms();
        m_pGraphic->Update(a_pFrame);
        Picture picture;
        picture.pixels.assign(size_t(kWidth) * kHeight * 4, 0xCD);
        EXPECT_TRUE(m_Gpu.ReadPixels(0, 0, kWidth, kHeight, picture.pixels.data()));
        return picture;
    }

    template <class T>
    T* Build() {
        T* p = static_cast<T*>(CreateObjectById(T::kClassId));
        m_Built.insert(m_Built.begin(), p);  // destroyed in reverse: geometries before their nodes
        return p;
    }

    platform::RealWindow m_Windows;
    platform::RealGpu m_Gpu{m_Windows};
    platform::Platform m_Saved;
    CApplicationRecord m_Record;
    CKGraphic* m_pGraphic = nullptr;
    std::vector<CKObject*> m_Built;
};

}  // namespace goldentest
