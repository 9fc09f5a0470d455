#pragma once
#include "core/objects/CKSystemManager.h"

// What the engine core asks of the graphics manager.
class CKGraphicInterface : public CKSystemManager {
public:
    // Creates and starts the renderer; false on failure.
    virtual bool CreateRenderer(CApplicationRecord* a_pRecord) = 0;
    virtual void UpdateSceneTransforms() = 0;
    // Applies the video mode after a window size change; answers the display's result.
    virtual int ApplyVideoMode() = 0;
    // Empties the kit's resource cache after an unload.
    virtual void FlushResourceArena() = 0;
    // Sets one-frame flags of the renderer (values 2, 4 and 8 skip parts of the next frame).
    virtual void SetRendererFrameFlags(uint32_t a_ui32Flags) = 0;
    // Reads the shader cache when the shader manager is enabled.
    virtual void LoadShaderCache() = 0;
    // The exclusive video modes: their number and each one's size and depth (false past
    // the list).
    virtual int32_t GetLastVideoModeIndex() const { return 0; }
    virtual bool GetVideoModeInfo(int32_t a_i32Index, int32_t* a_pi32Width, int32_t* a_pi32Height,
                                  int32_t* a_pi32Depth) const {
        (void)a_i32Index, (void)a_pi32Width, (void)a_pi32Height, (void)a_pi32Depth;
        return false;
    }
};
