#pragma once
// ui/2d: the interface's own retained two-dimensional objects (pictures, picture lists,
// text boxes, buttons, containers), the scenes that hold them and the 2D manager that
// draws them over the three-dimensional picture.
//
// The common base: kind, flags, anchors, the scene links, a position in screen fractions
// (x from the left, y from the bottom), a rotation in degrees and a scale.
#include <cstdint>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/objects/CKObject.h"
#include "ui/UiClassIds.h"

class CKTimer;
class CScene2d;

class CObject2dBase : public CKObject, public CKObject2dInterface {
    K_DECLARE_ABSTRACT_CLASS(CObject2dBase, CKObject)
public:
    enum EKind : uint8_t { KIND_NONE = 0, KIND_TEXT = 1, KIND_BUTTON = 2, KIND_PICTURE = 3 };
    enum EFlags : uint8_t {
        FLAG_PINNED = 1u << 0,    // scene-wide show and hide skip it
        FLAG_VISIBLE = 1u << 1,   // drawn
        FLAG_SELECTED = 1u << 2,  // buttons; picture lists: item widths in screen-width fractions
    };
    // Change codes the 2D manager broadcasts (OnNotify).
    enum EChange : uint32_t {
        CHANGE_FONTS_RELOADED = 0,
        CHANGE_VIEW = 1,
        CHANGE_FONT_GOES = 2,
        CHANGE_FONT_USED = 3,
        CHANGE_TEXTS = 5,
        CHANGE_TEXTURE_GOES = 7,
    };
    // A rectangle in screen fractions: minimum corner, then maximum corner.
    struct SRect {
        float m_fMinX = 0.0f;
        float m_fMinY = 0.0f;
        float m_fMaxX = 0.0f;
        float m_fMaxY = 0.0f;
    };

    CObject2dBase();

    // Kind, flags, anchors, scene, links, position and rotation; every load kind. The
    // base writes nothing when saved.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Any code but 4, 5 and 6 registers the object with the saving manager.
    int Notify(int a_iCode) override;

    virtual void SetScene(CScene2d* a_pScene) { m_pScene = a_pScene; }
    virtual void Reset();
    // A change broadcast by the 2D manager; answers the code unchanged by default.
    virtual uint32_t OnNotify(uint32_t a_ui32Code, void* a_pParameter);
    virtual void Pin() { m_ui8Flags |= FLAG_PINNED; }
    virtual void Unpin() { m_ui8Flags &= uint8_t(~FLAG_PINNED); }
    void Show() override { m_ui8Flags |= FLAG_VISIBLE; }
    void Hide() override { m_ui8Flags &= uint8_t(~FLAG_VISIBLE); }
    virtual void SetPrevious(CObject2dBase* a_pObject) { m_pPrevious = a_pObject; }
    virtual void SetNext(CObject2dBase* a_pObject) { m_pNext = a_pObject; }
    void SetPosition(float a_fX, float a_fY) override {
        m_afPosition[0] = a_fX;
        m_afPosition[1] = a_fY;
    }
    void GetPosition(float* a_pfX, float* a_pfY) override {
        *a_pfX = m_afPosition[0];
        *a_pfY = m_afPosition[1];
    }
    virtual void GetRect(SRect* a_pRect);
    // GetRect with both corners through the 2D manager's fraction-to-pixel conversion.
    virtual void GetPixelRect(SRect* a_pRect);
    virtual void Scale(float a_fX, float a_fY) = 0;
    // Draws the object; false when it drew nothing because it is hidden.
    virtual bool Draw(CKTimer* a_pFrame) = 0;

    // The colour a fade patches (texts and pictures answer theirs; others answer false),
    // as red, green, blue and alpha bytes.
    virtual bool GetPackedColor(uint8_t a_aui8Colour[4]) {
        (void)a_aui8Colour;
        return false;
    }
    virtual void SetPackedColor(const uint8_t a_aui8Colour[4]) { (void)a_aui8Colour; }

    // Pixels back to fractions (x = px / width, y = 1 - py / height).
    void SetScreenPosition(float a_fPixelX, float a_fPixelY);
    // The object's box in pixels about its position scaled by the screen (x times the
    // width, y times the height, y from the bottom: not flipped, unlike GetPixelRect), half
    // its picture's size scaled the same way either side; an object without a picture is
    // a point. Nothing without a screen: both corners (0, 0).
    void GetScreenRect(float a_afMin[2], float a_afMax[2]);
    bool IsVisible() const { return (m_ui8Flags & FLAG_VISIBLE) != 0; }
    bool IsSelected() const { return (m_ui8Flags & FLAG_SELECTED) != 0; }

    uint8_t m_ui8Kind = KIND_NONE;
    uint8_t m_ui8Flags = 0;
    uint8_t m_ui8AnchorX = 0;  // 0 left edge, 1 centre, 2 right edge
    uint8_t m_ui8AnchorY = 0;  // 0 top edge, 1 centre, 2 bottom edge
    CScene2d* m_pScene = nullptr;
    CObject2dBase* m_pPrevious = nullptr;
    CObject2dBase* m_pNext = nullptr;
    float m_afPosition[2] = {};
    float m_fRotation = 0.0f;  // degrees
    float m_afScale[2] = {1.0f, 1.0f};
};

// The selection layer: a visible button selected deselects every other button of its scene.
class CButton2dBase : public CObject2dBase {
    K_DECLARE_ABSTRACT_CLASS(CButton2dBase, CObject2dBase)
public:
    void Hide() override;
    virtual void Select();
    virtual void Deselect();
    virtual void SetSelectedColour(uint32_t a_ui32Colour) { (void)a_ui32Colour; }
};
