#pragma once
// The graphics manager, under the identity the core keeps for it. For now it opens the GPU stand-in
// on the main window, owns the display and clears every frame in the background
// colour, and owns the shader manager; the renderer, the kit and the device capabilities
// come later.
#include "core/interfaces/CKGraphicInterface.h"
#include "graphics/GraphicsClassIds.h"

class CDisplay;

class CKGraphic : public CKGraphicInterface {
    K_DECLARE_CLASS(CKGraphic, CKGraphicInterface)
public:
    static constexpr int kInitFailed = 0x10002;

    CKGraphic();
    ~CKGraphic() override;

    // 1, or kInitFailed when the GPU cannot start on the record's window.
    int Init(CApplicationRecord* a_pRecord) override;
    int Shutdown() override;
    bool CreateRenderer(CApplicationRecord* a_pRecord) override;
    // Clears the frame in the record's background colour and presents it.
    void Update(CKTimer* a_pFrame) override;
    int ApplyVideoMode() override;
    bool FindObject(uint32_t a_ui32Category, uint32_t a_ui32ClassIndex, uint32_t a_ui32Instance,
                    CKObject** a_ppOut) override;

    void UpdateSceneTransforms() override {}
    void FlushResourceArena() override {}
    void SetRendererFrameFlags(uint32_t) override {}
    // The shader manager's cache, when it is enabled.
    void LoadShaderCache() override;

    CDisplay* GetDisplay() const { return m_pDisplay; }
    void* GetWindow() const { return m_pWindow; }
    // What the device can do: bit 0 bilinear filtering, bit 1 mipmaps, bit 2 trilinear.
    uint32_t GetCapsFlags() const { return m_ui32CapsFlags; }
    void SetCapsFlags(uint32_t a_ui32Flags) { m_ui32CapsFlags = a_ui32Flags; }

private:
    CApplicationRecord* m_pRecord;
    CDisplay* m_pDisplay;
    void* m_pWindow;
    uint8_t m_bGpuOpen;
    uint32_t m_ui32CapsFlags = 0;
};
