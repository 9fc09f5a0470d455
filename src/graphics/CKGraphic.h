#pragma once
// The graphics manager, the engine manager of the graphics module. It starts the
// rendering kit with the engine's memory functions, attaches the kit's plugins, chooses
// the video mode, records what the device can do, and owns the renderer, the texture
// store, the animation manager and the shader manager. Other objects reach the graphics
// sub-managers through its FindObject.
#include <cstdint>

#include "core/interfaces/CKGraphicInterface.h"
#include "graphics/GraphicsClassIds.h"

class CRenderer;
struct KitDeviceCaps;
struct KitVideoMode;

class CKGraphic : public CKGraphicInterface {
    K_DECLARE_CLASS(CKGraphic, CKGraphicInterface)
public:
    static constexpr int kPluginAttachmentFailed = 0x10000;
    static constexpr int kInitFailed = 0x10002;
    static constexpr uint32_t kResourceArenaSize = 8388608;
    static constexpr uint32_t kMaterialPluginId = 0x10000;
    static constexpr uint32_t kMaterialPluginSize = 4;
    static constexpr uint32_t kAtiVendorId = 0x1002;

    // Capability flags.
    static constexpr uint32_t kCapsBilinear = 0x1;
    static constexpr uint32_t kCapsMipmaps = 0x2;
    static constexpr uint32_t kCapsTrilinear = 0x4;
    static constexpr uint32_t kCapsReserved = 0x8;  // always clear
    static constexpr uint32_t kCapsNonPow2Conditional = 0x10;
    static constexpr uint32_t kCapsMultiTexture = 0x20;
    static constexpr uint32_t kCapsThreeStages = 0x40;
    static constexpr uint32_t kCapsThreeStagesAgain = 0x80;
    static constexpr uint32_t kCapsFourStages = 0x100;
    static constexpr uint32_t kCapsFilteredStretch = 0x200;

    CKGraphic();
    ~CKGraphic() override;
    // The graphics manager of the directory, or null.
    static CKGraphic* Get();

    // 1, or kInitFailed. Must be the first operation after construction.
    int Init(CApplicationRecord* a_pRecord) override;
    int Shutdown() override;
    // Creates and starts the renderer; false (and no renderer) when it cannot start.
    bool CreateRenderer(CApplicationRecord* a_pRecord) override;
    CRenderer* GetRenderer() const { return m_pRenderer; }
    // Renders one frame.
    void Update(CKTimer* a_pFrame) override;
    void UpdateSceneTransforms() override;
    int ApplyVideoMode() override;
    void FlushResourceArena() override;
    void SetRendererFrameFlags(uint32_t a_ui32Flags) override;
    // The shader manager's cache, when it is enabled.
    void LoadShaderCache() override;

    bool FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                    CKObject** a_ppOut) override;

    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void ResetToInitial() override;
    void StopRunning() override;
    void Suspend() override;
    void Unsuspend() override;
    void OnSectorLoaded(int a_iSector) override;
    void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument) override;
    void ReleaseLocalisedData() override;

    // Video modes; every index here is the kit's index minus 1 (0 is the first exclusive mode).
    void GetScreenSize(int32_t* a_pi32Width, int32_t* a_pi32Height) const;
    int32_t GetLastVideoModeIndex() const override;
    // -1 while the current mode is not exclusive.
    int32_t GetCurrentVideoMode() const;
    bool GetVideoModeInfo(int32_t a_i32Index, int32_t* a_pi32Width, int32_t* a_pi32Height,
                          int32_t* a_pi32Depth) const override;
    // Only while the current mode is exclusive.
    void SetVideoMode(int32_t a_i32Index);
    bool SetMultiSampling(uint8_t a_bEnabled, uint32_t a_ui32Level);
    uint32_t GetMultiSampleLevelCount() const;
    uint16_t GetFrameNumber() const;

    // The kit mode matching width, height, depth and flags exactly, else the widest of the
    // same shape, else the widest narrower than asked (wider than 600). False, and the
    // index untouched, when none matches.
    static bool FindVideoMode(int32_t a_i32Width, int32_t a_i32Height, int32_t a_i32Depth, uint32_t a_ui32Flags,
                              int32_t* a_pi32Index);
    // Chooses and sets the kit's mode for the record (full screen or windowed).
    bool ChooseVideoMode(CApplicationRecord* a_pRecord);
    void ReadDeviceCaps();
    // The flags of the device's capabilities and texture memory (bytes).
    static uint32_t ComputeCapsFlags(const KitDeviceCaps& a_Caps, uint32_t a_ui32TextureMemory);

    uint32_t GetCapsFlags() const { return m_ui32CapsFlags; }
    void SetCapsFlags(uint32_t a_ui32Flags) { m_ui32CapsFlags = a_ui32Flags; }
    uint32_t GetMaxVertexShaderConst() const { return m_ui32MaxVertexShaderConst; }
    void* GetWindow() const { return m_pWindow; }
    CKObject* GetTextureStore() const { return m_pTextureStore; }
    CKObject* GetAnimationManager() const { return m_pAnimationManager; }

    // The adapter is made by ATI (read by the geometry drawing).
    static bool IsAtiAdapter() { return s_bAtiAdapter != 0; }
    static CKObject* GetShaderManager() { return s_pShaderManager; }

private:
    bool AttachPlugins();
    void RegisterWithSavingManager();

    CRenderer* m_pRenderer;
    CKObject* m_pTextureStore;
    CKObject* m_pAnimationManager;
    uint32_t m_ui32CapsFlags;
    uint32_t m_ui32MaxVertexShaderConst;
    int32_t m_i32ScreenWidth;
    int32_t m_i32ScreenHeight;
    [[maybe_unused]] uint8_t m_ui8Unused;
    void* m_pWindow;

    static uint8_t s_bAtiAdapter;
    static CKObject* s_pShaderManager;
};
