#pragma once
// The graphics manager on the real GPU, headless (SDL offscreen), for the benchmarks that
// draw frames: the real platform, a window, the manager with its renderer, and a camera
// looking down at a scene; frames drawn on a steady clock; records read into objects.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/io/CKReferenceResolver.h"
#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKTimer.h"
#include "formats/KitPlugins.h"
#include "graphics/CDisplay.h"
#include "graphics/CKGraphic.h"
#include "graphics/render/CGeometry.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/CSGMovable.h"
#include "platform/Platform.h"
#include "platform/real/RealGpu.h"
#include "platform/Window.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/platform/ByteWriter.h"
#include "support/graphics/TableResolver.h"

using testdata::TableResolver;

// One record into an object, as a level reads it (without a resolver names are passed
// over).
inline bool LoadBytes(CKObject* a_pObject, const testdata::Record& a_Record,
                      CKReferenceResolver* a_pResolver = nullptr, int a_iKind = 0) {
    testdata::ByteWriter out;
    a_Record(out);
    CKMemoryBuffer buffer;
    if (!buffer.Create(uint32_t(out.bytes.size()) + 16, 64)) return false;
    std::memcpy(buffer.GetData(), out.bytes.data(), out.bytes.size());
    buffer.SetSize(uint32_t(out.bytes.size()));
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    if (!stream.Open(&buffer, 0, 0)) return false;
    if (a_pResolver) stream.SetReferenceResolver(a_pResolver);
    a_pObject->Load(&stream, a_iKind);
    const bool bOk = !stream.HasReadError();
    stream.Close();
    return bOk;
}

// A steady clock: every frame lasts a_fFrameTime on both game-time channels.
class StepTimer : public CKTimer {
public:
    explicit StepTimer(float a_fFrameTime = 1.0f / 60.0f) {
        m_afDelta[0] = m_afDelta[1] = a_fFrameTime;
        m_ui32State = RUNNING;
    }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

// Nodes under one scene root, each with its renderables: one scene a bench draws.
struct SceneGrid {
    CSGBranch* m_pRoot = nullptr;
    std::vector<CNode*> m_Nodes;
    std::vector<CGeometry*> m_Geometries;

    // The renderables first, then the nodes and the root.
    void Destroy() {
        for (CNode* pNode : m_Nodes) pNode->m_pFirstRenderable = nullptr;
        for (CGeometry* pGeometry : m_Geometries) DestroyObject(pGeometry);
        for (CNode* pNode : m_Nodes) DestroyObject(pNode);
        if (m_pRoot) DestroyObject(m_pRoot);
    }
};

// The geometry's atomic on the node's frame, at the head of the node's renderables.
inline void AttachGeometry(CNode* a_pNode, CGeometry* a_pGeometry) {
    KitAtomicSetFrame(a_pGeometry->m_pAtomic, a_pNode->GetFrame());
    a_pGeometry->m_pAtomic->m_ui8Private |= 0x1;  // world bounds dirty
    a_pGeometry->m_pNextGeometry = a_pNode->m_pFirstRenderable;
    a_pNode->m_pFirstRenderable = a_pGeometry;
}

// Runs a bench's set-up; a refusal is said on standard error, with the bench's name.
inline bool SetUpOrSay(const char* a_szBench, bool (*a_pfnSetUp)(std::string*)) {
    std::string why;
    if (a_pfnSetUp(&why)) return true;
    std::fprintf(stderr, "%s: %s\n", a_szBench, why.c_str());
    return false;
}

struct HeadlessGraphic {
    platform::RealGpu* m_pReal = nullptr;
    void* m_pWindow = nullptr;
    CApplicationRecord m_Record;
    CKGraphic* m_pGraphic = nullptr;
    std::string m_WindowClass;

    static intptr_t QuietProc(void*, uint32_t, uintptr_t, intptr_t) { return 0; }

    // The real platform; its GL device, or null with the reason. A device put in front of
    // it (platform::Get().gpu) before Open is the one the engine draws through.
    platform::RealGpu* UseRealPlatform(std::string* a_pWhy) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        platform::Platform::UseReal();
        m_pReal = dynamic_cast<platform::RealGpu*>(platform::Get().gpu);
        if (!m_pReal) *a_pWhy = "the real platform has no GL device";
        return m_pReal;
    }

    // The window of a_szName (its class and title) and the graphics manager on it.
    bool Open(const char* a_szName, int a_iWidth, int a_iHeight, const uint8_t a_aui8Back[4], std::string* a_pWhy) {
        InitBlockPools();
        KitAttachPlugins();
        platform::Window& windows = *platform::Get().window;
        m_WindowClass = a_szName;
        if (!windows.RegisterClass(a_szName, &QuietProc) ||
            !(m_pWindow = windows.Create(a_szName, a_szName, a_iWidth, a_iHeight, false)))
            return *a_pWhy = "no window", false;
        m_Record.Reset();
        m_Record.m_pWindow = m_pWindow;
        m_Record.m_i32Width = a_iWidth;
        m_Record.m_i32Height = a_iHeight;
        std::memcpy(m_Record.m_aui8BackColor, a_aui8Back, 4);
        m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
        if (!m_pGraphic || m_pGraphic->Init(&m_Record) != 1 || !m_pGraphic->CreateRenderer(&m_Record))
            return *a_pWhy = "the graphics manager did not start", false;
        return true;
    }

    // The real platform with a device of type Front made over its GL device in front of
    // it, then the window and the manager drawing through that front, on the benches'
    // background. The front, once made, is the caller's to delete, also on a refusal.
    template <class Front>
    bool OpenThrough(Front** a_ppFront, const char* a_szName, int a_iWidth, int a_iHeight, std::string* a_pWhy) {
        if (!UseRealPlatform(a_pWhy)) return false;
        *a_ppFront = new Front(*m_pReal);
        platform::Get().gpu = *a_ppFront;
        const uint8_t aui8Back[4] = {40, 48, 64, 255};
        return Open(a_szName, a_iWidth, a_iHeight, aui8Back, a_pWhy);
    }

    // The main camera at a_Eye looking at a_Centre, y up, seeing as far as a_fFar.
    void LookAt(CVector3 a_Eye, CVector3 a_Centre, float a_fFar) {
        CDisplay* pDisplay = m_pGraphic->GetRenderer()->GetDisplay();
        pDisplay->SetClipPlanes(a_fFar, 0, 0, 1.0f);
        CSGMovable* pCamera = pDisplay->GetCameraNode();
        CMatrix camera;
        camera.SetIdentity();
        camera.m_Pos = a_Eye;
        pCamera->SetMatrix(&camera);
        const CVector3 up{0.0f, 1.0f, 0.0f};
        pCamera->LookAt(&a_Centre, &up);
    }

    // One frame of the renderer: the scene's transforms, then the lists drawn and shown.
    void RenderFrame(CKTimer* a_pTimer) {
        m_pGraphic->UpdateSceneTransforms();
        m_pGraphic->Update(a_pTimer);
    }

    // The manager and the window go; the real device is the platform's again.
    void Close() {
        if (m_pGraphic) {
            m_pGraphic->Shutdown();
            DestroyObject(m_pGraphic);
            m_pGraphic = nullptr;
        }
        if (m_pWindow) platform::Get().window->Destroy(m_pWindow);
        m_pWindow = nullptr;
        if (m_pReal) platform::Get().gpu = m_pReal;
    }
};
