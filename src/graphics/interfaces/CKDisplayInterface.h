#pragma once
#include <cstdint>

// What the game manager and the window ask of the display (CDisplay).
class CKDisplayInterface {
public:
    virtual ~CKDisplayInterface() = default;
    // Clears the screen to the colour and presents it twice, then waits 21 ms.
    virtual void ClearScreen(uint8_t a_ui8R, uint8_t a_ui8G, uint8_t a_ui8B, uint8_t a_ui8A) = 0;
    virtual bool CanSetGamma() const = 0;
    virtual float GetGamma() const = 0;
    // False, and nothing changes, while the gamma cannot be set.
    virtual bool SetGamma(float a_fGamma) = 0;
    // Width over height the picture is drawn for; 0 follows the screen.
    virtual void SetAspectRatio(float a_fRatio) { (void)a_fRatio; }
};
