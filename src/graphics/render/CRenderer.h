#pragma once
// The renderer draws one frame: it owns the display with its three cameras, the kit
// world, the two scene roots loaded with the game data, the renderables updated every
// frame, the 23 render lists the scene traversal fills, the stack of saved render states
// and the render-side sub-managers. There is one; render code elsewhere reaches it
// through GetInstance.
#include <cstdint>

#include "core/memory/CPtrList.h"
#include "core/objects/CKObject.h"
#include "core/runtime/CKThreads.h"
#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CBackgroundManager.h"
#include "platform/kit/KitMatrix.h"

class CApplicationRecord;
class CChainedRenderList;
class CDisplay;
class CKFlashManagerInterface;
class CKManager2dInterface;
class CKTimer;
class CKVideoInterface;
class CLightManager;
class CRendable;
class CRenderList;
class CSGBranch;
struct CColor;
struct KitCamera;
struct KitRaster;
struct KitWorld;

class CRenderer : public CKObject {
    K_DECLARE_CLASS(CRenderer, CKObject)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by its owner
    static constexpr int kRenderListCount = 23;
    static constexpr int kStateStackCapacity = 20;
    // A graphics code the module's texts leave undocumented: a push on a full stack.
    static constexpr int kRenderStateStackFull = 0x10101;
    static constexpr float kWorldExtent = 100000.0f;

    // Render flags.
    static constexpr uint32_t kFlagFog = 0x1;           // the pass being drawn uses fog
    static constexpr uint32_t kFlagSkip3d = 0x2;        // one frame: no 3D lists, no background
    static constexpr uint32_t kFlagSkipOverlay = 0x4;   // one frame: no scene root B, no overlay lists
    static constexpr uint32_t kFlagNoClear = 0x8;       // one frame: the frame is not cleared first
    static constexpr uint32_t kOneFrameFlags = kFlagSkip3d | kFlagSkipOverlay | kFlagNoClear;
    static constexpr uint32_t kFlagConstructed = 0x20;

    // The states one stack entry saves: kit states then the two device states.
    static constexpr int kSavedStateCount = 16;
    struct RenderStateEntry {
        uint32_t m_aui32Values[kSavedStateCount];
    };
    static_assert(sizeof(RenderStateEntry) == 64);

    CRenderer();
    ~CRenderer() override;

    static CRenderer* GetInstance() { return s_pInstance; }

    // 1, or 0 when the display failed.
    int Initialise(CApplicationRecord* a_pRecord);
    virtual void Shutdown();
    void Render(CKTimer* a_pFrame);
    void UpdateTransforms();
    void SyncCameras();

    void Release() override;
    int Notify(int a_iCode) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int) override {}

    void AddRendable(CRendable* a_pRendable);
    void RemoveRendable(CRendable* a_pRendable);
    void PreUpdateRendables(CKTimer* a_pFrame);
    void UpdateRendables(CKTimer* a_pFrame);

    // Saves the 16 states in the next entry / restores the top entry, setting only the
    // states whose current value differs. A push past 20 entries is refused (reported).
    void PushRenderStates();
    void PopRenderStates();
    int GetRenderStateDepth() const { return m_i32StateDepth; }

    // The render states as the lists last set them.
    void SetBlendMode(int a_iMode);
    int GetBlendMode() const { return m_iBlendMode; }
    void SetDepthWrite(bool a_bOn);
    bool GetDepthWrite() const { return m_bDepthWrite != 0; }
    void SetAlphaTest(bool a_bOn);
    bool GetAlphaTest() const { return m_bAlphaTest != 0; }
    void SetAlphaReference(float a_fReference);
    float GetAlphaReference() const { return m_fAlphaReference; }
    // Kit render states (EKitRenderState) and the device states past the kit, written
    // through here so that the writes are counted.
    void WriteKitState(uint32_t a_ui32State, uintptr_t a_uValue);
    void WriteDeviceState(uint32_t a_ui32State, uint32_t a_ui32Value);
    // Every render state the renderer wrote (the stack, the passes and the lists).
    uint32_t GetStateWriteCount() const { return m_ui32StateWrites; }
    // The depth test and the three fixed states every list preset sets.
    void ApplyListPreset(int a_iPreset, bool a_bDepthTest);

    uint16_t GetFrameNumber() const { return m_ui16FrameNumber; }
    float GetInvFarClipSq() const { return m_fInvFarClipSq; }
    const KitMatrix* GetViewMatrix() const { return &m_ViewMatrix; }
    CDisplay* GetDisplay() const { return m_pDisplay; }
    KitWorld* GetWorld() const { return m_pWorld; }
    CRenderList** GetRenderLists() { return m_apRenderLists; }
    CRenderList* GetRenderList(int a_iIndex) const { return m_apRenderLists[a_iIndex]; }

    // The "Update And Extract" mutex, around everything that touches the scene.
    void LockScene();
    void UnlockScene();

    uint32_t GetFlags() const { return m_ui32Flags; }
    void SetFlags(uint32_t a_ui32Flags) { m_ui32Flags |= a_ui32Flags; }

    CSGBranch* GetSceneRootA() const { return m_pSceneRootA; }
    CSGBranch* GetSceneRootB() const { return m_pSceneRootB; }
    void SetSceneRoots(CSGBranch* a_pRootA, CSGBranch* a_pRootB);
    const CPtrList& GetRendables() const { return m_Rendables; }

    CKObject* GetCloneManager() const { return m_pCloneManager; }
    CKObject* GetManager2dObject() const { return m_pManager2dObject; }
    CKManager2dInterface* GetManager2d() const { return m_pManager2d; }
    CBackgroundManager* GetBackgroundManager() const { return m_pBackgroundManager; }
    CLightManager* GetLightManager() const { return m_pLightManager; }
    CKObject* GetFlashManagerObject() const { return m_pFlashManagerObject; }
    CKFlashManagerInterface* GetFlashManager() const { return m_pFlashManager; }
    CKObject* GetVideoManagerObject() const { return m_pVideoManagerObject; }
    CKVideoInterface* GetVideoManager() const { return m_pVideoManager; }
    CKObject* GetSpawnManager() const { return m_pSpawnManager; }
    // Hands over a spawn manager made elsewhere (a renderer that was never initialised has
    // none); the caller takes it back before the renderer goes away.
    void SetSpawnManager(CKObject* a_pManager) { m_pSpawnManager = a_pManager; }

    // The copy of the frame that the screen-effect materials draw through (level 0 of the
    // off-screen buffers' pyramid); null while no off-screen buffer provides one.
    KitRaster* GetScreenCopy() const { return m_pScreenCopy; }
    void SetScreenCopy(KitRaster* a_pRaster) { m_pScreenCopy = a_pRaster; }
    // Screen-effect draws still to come this frame; each effect draw lowers the count,
    // never below 0.
    void AddScreenCopyUser() { ++m_i32ScreenCopyUsers; }
    void LowerScreenCopyUsers() {
        if (m_i32ScreenCopyUsers > 0) --m_i32ScreenCopyUsers;
    }
    int32_t GetScreenCopyUsers() const { return m_i32ScreenCopyUsers; }

    // Fixed at construction: the frame counter, for tests that run a long way.
    void SetFrameNumber(uint16_t a_ui16Frame) { m_ui16FrameNumber = a_ui16Frame; }

private:
    // The level record: scene roots, background parameter, value, flags and renderables.
    // A count the data cannot hold or a reference of the wrong kind refuses it, and a
    // refused record leaves the renderer as it was.
    void LoadRecord(CKStream* a_pStream);
    void AdvanceFrameNumber();
    void SetPassStates(const uint8_t a_aui8FogColour[4], bool a_bFog);
    // Draws the lists under the camera, or discards them when its update cannot begin
    // or the 3D lists are skipped.
    // With a_bHorizonBand the background manager draws its band after the lists.
    void CameraPass(KitCamera* a_pCamera, const CColor& a_Fog, int a_iFirst, int a_iLast, CKTimer* a_pFrame,
                    bool a_bHorizonBand = false);
    void BackgroundPass(CKTimer* a_pFrame);
    void MainPass(CKTimer* a_pFrame);
    void PostPass(CKTimer* a_pFrame);
    void OverlayPass(CKTimer* a_pFrame);
    void DrawLists(int a_iFirst, int a_iLast, CKTimer* a_pFrame);
    void DiscardLists(int a_iFirst, int a_iLast);
    void CreateSubManagers();
    void DestroySubManagers();

    static CRenderer* s_pInstance;

    [[maybe_unused]] int32_t m_i32One;
    CDisplay* m_pDisplay;
    CSGBranch* m_pSceneRootA;
    CSGBranch* m_pSceneRootB;
    KitWorld* m_pWorld;
    CRenderList* m_apRenderLists[kRenderListCount];
    CKObject* m_pCloneManager;
    CKObject* m_pManager2dObject;
    CKManager2dInterface* m_pManager2d;
    uint32_t m_ui32BackgroundParameter;
    float m_fLoadedValue;
    uint32_t m_ui32Flags;
    CBackgroundManager* m_pBackgroundManager;
    CLightManager* m_pLightManager;
    CKObject* m_pFlashManagerObject;
    CKFlashManagerInterface* m_pFlashManager;
    CKObject* m_pVideoManagerObject;
    CKVideoInterface* m_pVideoManager;
    CKObject* m_pSpawnManager;
    CPtrList m_Rendables;
    int32_t m_i32StateDepth;
    uint16_t m_ui16StateCapacity;
    RenderStateEntry* m_pStateStack;
    float m_fInvFarClipSq;
    KitMatrix m_ViewMatrix;
    CKSyncHandle m_SceneMutex;
    uint16_t m_ui16FrameNumber;
    int m_iBlendMode;
    uint8_t m_bDepthWrite;
    uint8_t m_bAlphaTest;
    float m_fAlphaReference;
    uint32_t m_ui32StateWrites;
    KitRaster* m_pScreenCopy = nullptr;
    int32_t m_i32ScreenCopyUsers = 0;
};
