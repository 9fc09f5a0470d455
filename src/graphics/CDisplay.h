#pragma once
// The display: the screen as the rest of the engine sees it. For now it clears and
// presents through the GPU stand-in and sets the gamma through the window; the
// rasters, cameras and the "Loading" thread come with the renderer.
#include <cstdint>

#include "core/interfaces/CKDisplayInterface.h"
#include "core/memory/CKHeapObject.h"

class CApplicationRecord;
class CSGMovable;
struct KitCamera;

// The cameras and the camera node, for the render code that needs the current camera.
extern KitCamera* g_pMainCamera;
extern KitCamera* g_p2DCamera;
extern KitCamera* g_pBackgroundCamera;
extern CSGMovable* g_pCameraNode;

class CDisplay : public CKHeapObject, public CKDisplayInterface {
public:
    static constexpr uint32_t kClearWaitMs = 21;

    CDisplay();
    // Forgets itself in the directory and takes back the memory-failure handler.
    ~CDisplay() override;

    // Keeps the record, records itself in the directory, reads the gamma paths and
    // shows the background colour. Answers 1.
    int Initialise(CApplicationRecord* a_pRecord);
    // Nothing to rebuild yet: the GPU follows the window's size by itself.
    int ApplyVideoMode() { return 1; }

    // Clears to the colour and presents, twice (both buffers), then waits 21 ms.
    void ClearScreen(uint8_t a_ui8R, uint8_t a_ui8G, uint8_t a_ui8B, uint8_t a_ui8A) override;
    bool CanSetGamma() const override { return m_bWindowGamma != 0; }
    float GetGamma() const override { return m_fGamma; }
    // Clamped to 0..2; nothing changes, the stored value included, without a gamma path.
    bool SetGamma(float a_fGamma) override;
    void InitGamma();
    void ReapplyGamma() { SetGamma(m_fGamma); }

private:
    CApplicationRecord* m_pRecord;
    float m_fGamma;
    uint8_t m_bWindowGamma;  // the window's gamma ramp can be set
};
