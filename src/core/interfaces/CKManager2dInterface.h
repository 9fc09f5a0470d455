#pragma once
#include <cstdint>

class CKLocText;
class CKObject;
class CMessageBox2d;
struct CColor;
class CKTimer;
struct Font2d;
struct KitCamera;

// A 2D object as the layers below the interface move and colour it (the cinematic bands
// and fade screen): a position in screen fractions (x from the left, y from the bottom),
// the size and colour of its inner element (its picture; an object without one ignores
// them), shown or hidden.
class CKObject2dInterface {
public:
    virtual ~CKObject2dInterface() = default;
    virtual void SetPosition(float a_fX, float a_fY) = 0;
    virtual void GetPosition(float* a_pfX, float* a_pfY) = 0;
    virtual void SetElementSize(float a_fWidth, float a_fHeight) { (void)a_fWidth, (void)a_fHeight; }
    virtual void SetElementColour(const CColor& a_Colour) { (void)a_Colour; }
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // The text a text object shows (a sequence's subtitle): a localised text, or a narrow
    // one ("" clears it). Objects without text ignore both.
    virtual void SetLocalisedText(CKLocText* a_pText) { (void)a_pText; }
    virtual void SetNarrowText(const char* a_szText) { (void)a_szText; }
};

// A 2D scene as the layers below the interface fill it. Objects that are no 2D objects
// are refused: Append answers -1, Remove null.
class CKScene2dInterface {
public:
    virtual ~CKScene2dInterface() = default;
    // Links the object at the tail; answers its index.
    virtual int32_t Append(CKObject* a_pObject) = 0;
    // Unlinks the object; answers it when this scene held it.
    virtual CKObject* Remove(CKObject* a_pObject) = 0;
    // Null out of range.
    virtual CKObject* GetAt(uint32_t a_ui32Index) = 0;
};

// What the engine core and the renderer ask of the 2D manager and its system-message box.
class CKManager2dInterface {
public:
    virtual ~CKManager2dInterface() = default;
    // Shows the localised text of a system message without buttons (the message box's
    // notice); the frame hides it again.
    virtual void ShowSystemMessage(int32_t a_i32TextId) = 0;
    virtual void HideSystemMessage() = 0;
    // Records a change (code 5: displayed texts changed) for the next frame.
    virtual void NotifyChange(uint32_t a_ui32Code, uint32_t a_ui32Parameter) = 0;
    // The box that asks the player questions; null while the layer has none.
    virtual CMessageBox2d* GetSystemMessageBox() { return nullptr; }

    // Run once by the renderer after creating it / by the renderer's shut-down.
    virtual void Init() {}
    virtual void Shutdown() {}
    // When marked for a refresh and the display has its rasters, binds the 2D layer to
    // the 2D camera again; clears the mark.
    virtual bool RefreshViewport() { return false; }
    // Asks for a refresh at the next RefreshViewport (the display, after an aspect change).
    virtual void MarkViewportRefresh() {}
    // Refreshes the viewport when marked, then draws the scene list (end of the overlay pass).
    virtual void Render(CKTimer* a_pFrame) { (void)a_pFrame; }
    // After a video-mode change: marks for a refresh and binds the 2D layer to the camera.
    virtual void BindCamera(KitCamera* a_pCamera) { (void)a_pCamera; }
    virtual void LoadLocalisedData(CKTimer* a_pFrame, int a_iArgument) { (void)a_pFrame, (void)a_iArgument; }
    virtual void ReleaseLocalisedData() {}
    // The scene drawn over the game, below the interface (the cinematic bands and fade
    // screen go there); null while none is loaded.
    virtual CKScene2dInterface* GetOverlayScene() { return nullptr; }
    // The scene that holds the sequences' subtitle objects, drawn over everything else of
    // the game (bands, fades and videos); null while none is loaded.
    virtual CKScene2dInterface* GetSubtitleScene() { return nullptr; }
    // The menu manager it holds; null without one.
    virtual CKObject* GetMenuManager() { return nullptr; }

    // The interface's fonts by index (0 to 9; null past them or when none is loaded) and
    // the names they were registered under (null when none).
    virtual Font2d* GetFont(int32_t a_i32Index) { (void)a_i32Index; return nullptr; }
    virtual const char* GetFontName(int32_t a_i32Index) { (void)a_i32Index; return nullptr; }
    // The screen's width-to-height ratio taken at the last viewport refresh.
    virtual float GetScreenAspect() { return 4.0f / 3.0f; }
    // Screen fractions (x from the left, y from the bottom) to raster pixels from the
    // top-left corner; 0 without a raster.
    virtual void FractionToPixel(float a_afOut[2], const float a_afIn[2]) { a_afOut[0] = a_afOut[1] = 0.0f, (void)a_afIn; }
};
