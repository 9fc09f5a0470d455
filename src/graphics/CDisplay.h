#pragma once
// The display: the view of the renderer. It holds the frame-buffer and depth rasters, the
// three kit cameras (main, 2D, background), the scene node that carries the main camera,
// the field of view and clip planes, the clear colour and the screen gamma, and runs the
// "Loading" thread that keeps the screen alive while a level is imported.
#include <atomic>
#include <cstdint>

#include "core/memory/CKHeapObject.h"
#include "core/runtime/CKThreads.h"
#include "graphics/interfaces/CKDisplayInterface.h"

class CApplicationRecord;
class CSGMovable;
struct CColor;
struct CVector2;
struct CVector3;
struct KitCamera;
struct KitFrame;
struct KitRaster;
struct KitTexture;

// The cameras and the camera node, for the render code that needs the current camera.
extern KitCamera* g_pMainCamera;
extern KitCamera* g_p2DCamera;
extern KitCamera* g_pBackgroundCamera;
extern CSGMovable* g_pCameraNode;

class CDisplay : public CKHeapObject, public CKDisplayInterface {
public:
    static constexpr uint32_t kClearWaitMs = 21;
    static constexpr uint32_t kLoadingSleepMs = 10;
    static constexpr int kRasterCreationFailed = 0x10003;
    static constexpr int kRasterDestructionFailed = 0x10004;
    static constexpr float kReferenceAspect = 1.3333334f;
    static constexpr int kSettingsCount = 1;

    struct ViewSettings {
        float m_fFieldOfView;  // degrees, horizontal
        float m_fFarClip;
        uint8_t m_ui8Flag;
        int32_t m_i32Value;
    };
    // Read by the 2D layer.
    struct AspectRecord {
        float m_fReferenceScale;
        float m_fReferenceAspect;
        float m_fScale;
        float m_fFrameAspect;         // frame-buffer width / height
        float m_fFrameAspectInverse;  // the same, as the inverse of the height/width ratio
    };

    CDisplay();
    // Forgets itself in the directory and takes back the memory-failure handler.
    ~CDisplay() override;
    // The display of the directory, or null.
    static CDisplay* Get();

    // Answers 1.
    int Initialise(CApplicationRecord* a_pRecord);
    void Shutdown();
    // 1, kRasterCreationFailed or kRasterDestructionFailed.
    int CreateRasters();
    // After a mode change or a resize: 1 or the code of CreateRasters.
    int ApplyVideoMode();
    // Clears the main camera: colour and depth (0) or depth only (1).
    void BeginFrame(uint8_t a_bDepthOnly);
    // Keeps the low 24 bits (red in the low byte).
    void SetClearColour(uint32_t a_ui32Colour);
    uint32_t GetClearColour() const { return m_ui32ClearColour; }
    void SetClipPlanes(float a_fFar, uint8_t a_bNearFromFar, int a_iIndex, float a_fNear);
    void SetFieldOfView(float a_fDegrees, int a_iIndex, uint8_t a_bForce, uint8_t a_bFixed4By3);
    void SetAspectRatio(float a_fRatio) override;
    void UpdateAspect();
    // The point on the screen, in pixels or in fractions of the screen; null without rasters.
    float* ProjectToScreen(const CVector3* a_pPoint, float* a_pfOut, uint8_t a_bInPixels);
    void GetViewWindow(float* a_pfOut) const;
    void ScreenToWorldRay(const CVector2* a_pPoint, CVector3* a_pStart, CVector3* a_pDirection);
    // Clears to the colour and presents, twice (both buffers), then waits 21 ms.
    void ClearScreen(uint8_t a_ui8R, uint8_t a_ui8G, uint8_t a_ui8B, uint8_t a_ui8A) override;
    // A screen-filling quad: four corners as a strip, or with the gradient a fan around
    // the centre. Blends are kit blend values.
    void DrawScreenQuad(uint8_t a_bGradient, uint32_t a_ui32SourceBlend, uint32_t a_ui32DestinationBlend,
                        float a_fCentreX, float a_fCentreY, const CColor* a_pCornerColour,
                        const CColor* a_pCentreColour, KitTexture* a_pTexture);
    // Saves the render states and sets those of a textured screen-space quad: no depth,
    // culling or fog, a clamped linear texture, blending with the kit blend values (vertex
    // alpha unless the blend is opaque). The renderer's PopRenderStates ends it.
    static void BeginScreenQuad(KitRaster* a_pRaster, uint32_t a_ui32SourceBlend, uint32_t a_ui32DestinationBlend);
    // The texture of the quads drawn next.
    static void SetScreenQuadRaster(KitRaster* a_pRaster);

    void StartLoadingThread(int a_iMode);
    void StopLoadingThread();
    bool IsLoadingThreadRunning() const { return m_bLoadingRunning != 0; }
    // The "Loading" thread's keep-running flag.
    bool KeepLoading();
    void SetKeepLoading(uint8_t a_bKeep);

    void InitGamma();
    bool SetGamma(float a_fGamma) override;
    void ReapplyGamma() { SetGamma(m_fGamma); }
    bool CanSetGamma() const override { return m_bDesktopGamma || m_bDeviceGamma; }
    float GetGamma() const override { return m_fGamma; }
    bool HasDesktopGamma() const { return m_bDesktopGamma != 0; }
    bool HasDeviceGamma() const { return m_bDeviceGamma != 0; }
    const uint16_t* GetSavedGammaRamp() const { return m_aui16SavedRamp; }

    bool HasRasters() const { return m_pFrameBuffer && m_pDepthBuffer; }
    KitRaster* GetFrameBuffer() const { return m_pFrameBuffer; }
    KitRaster* GetDepthBuffer() const { return m_pDepthBuffer; }
    KitCamera* GetMainCamera() const { return m_pMainCamera; }
    KitCamera* Get2DCamera() const { return m_p2DCamera; }
    KitCamera* GetBackgroundCamera() const { return m_pBackgroundCamera; }
    CSGMovable* GetCameraNode() const { return m_pCameraNode; }
    const ViewSettings& GetViewSettings(int a_iIndex) const { return m_aSettings[a_iIndex]; }
    float GetLastFieldOfView() const { return m_fLastFieldOfView; }
    float GetHeightWidthRatio() const { return m_fHeightWidthRatio; }
    const AspectRecord& GetAspect() const { return m_Aspect; }
    // The horizontal factor of 2D pictures sized in screen heights (the aspect record's
    // second scale, 1.0).
    float GetHorizontal2dFactor() const { return m_Aspect.m_fScale; }
    CApplicationRecord* GetRecord() const { return m_pRecord; }

private:
    static void LoadingThreadBody(void* a_pDisplay);
    void RunLoadingThread();
    void ClearMainCamera(const uint8_t a_aui8Colour[4], uint32_t a_ui32What);
    void Present();
    void DestroyCamera(KitCamera* a_pCamera, bool a_bWithFrame);

    KitRaster* m_pFrameBuffer;
    KitRaster* m_pDepthBuffer;
    KitCamera* m_pMainCamera;
    KitCamera* m_p2DCamera;
    KitCamera* m_pBackgroundCamera;
    CApplicationRecord* m_pRecord;
    CSGMovable* m_pCameraNode;
    ViewSettings m_aSettings[kSettingsCount];
    float m_fLastFieldOfView;
    uint32_t m_ui32ClearColour;
    float m_fHeightWidthRatio;
    float m_fAspectRatio;  // as last asked; the aspect values come from the frame buffer
    // The "Loading" thread block.
    uint8_t m_bLoadingRunning;
    CKThreadHandle m_LoadingThread;
    CKThreadParameter m_LoadingParameter;
    CKSyncHandle m_LoadingSemaphore;
    // Read and written under its own lock rather than as a bare flag: the lock's turns are
    // what a recorded run keeps, so a replay draws the same number of loading frames.
    CKSyncHandle m_KeepLoadingLock;
    uint8_t m_bKeepLoading;
    int m_iLoadingMode;
    float m_fGamma;
    uint8_t m_bDesktopGamma;
    uint8_t m_bDeviceGamma;
    uint16_t m_aui16SavedRamp[3 * 256];
    AspectRecord m_Aspect;
};
