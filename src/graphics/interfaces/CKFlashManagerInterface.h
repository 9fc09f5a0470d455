#pragma once
#include <cstdint>

class CKTimer;

// What the renderer, the graphics manager and the 2D manager ask of the interface-movie
// player.
class CKFlashManagerInterface {
public:
    virtual ~CKFlashManagerInterface() = default;
    // Starts the 2D animation layer and clears the player's state (once, by the renderer).
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Closes every open interface movie.
    virtual void CloseAll() = 0;

    // The passes the 2D manager runs each frame, over the movies the manager drives.
    virtual void UpdateAll(CKTimer* a_pFrame) { (void)a_pFrame; }
    virtual void PreRenderAll() {}
    virtual void RenderAll() {}
    // After a viewport refresh, a font reload and a text change.
    virtual void FitAllToScreen() {}
    virtual void RefreshAllTextFonts() {}
    virtual void RefreshAllTexts() {}
    // Set while a modal message box or menu runs its own loop.
    virtual bool IsModal() const { return false; }
    virtual void SetModal(bool a_bModal) { (void)a_bModal; }
};

// The interface-movie player of the directory of managers, or null.
CKFlashManagerInterface* GetFlashManagerInterface();
