#pragma once
// The two-dimensional toolkit: a current transform stack, a view window bound to a camera,
// and drawing of paths, shapes, object trees and text with brushes. Every call goes to
// the toolkit in force: the real one turns paths into immediate-mode 2D primitives on the
// bound camera's raster; a test may install its own (a recording toolkit) in its place.
//
// Coordinates: the view window maps view units to the camera's raster, x to the right
// and y upward (view origin at the bottom-left corner of the raster).
#include <cstdint>

#include "platform/kit/KitMatrix.h"
#include "platform/kit/KitRenderState.h"

struct Brush2d;
struct Font2d;
struct Graphic2d;
struct KitCamera;
struct Path2d;
struct Shape2d;

// Which points a filled path covers: an odd number of its sub-paths round them (even-odd),
// or its sub-paths winding round them other than zero times (non-zero).
enum EKit2dFillRule : uint8_t { KIT2D_FILL_EVEN_ODD = 0, KIT2D_FILL_NON_ZERO = 1 };

struct Kit2dView {
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fWidth = 1.0f;
    float m_fHeight = 1.0f;
};

// What the toolkit does; the real toolkit and test toolkits implement it. The transform
// operations compose on the right of the current transform (translate then scale scales
// about the translated origin), as the interface code expects.
class Kit2dToolkit {
public:
    virtual ~Kit2dToolkit() = default;
    // Binds the toolkit to a camera (its raster is drawn to); false for null.
    virtual bool SetCamera(KitCamera* a_pCamera) = 0;
    virtual KitCamera* GetCamera() = 0;
    virtual void SetViewWindow(const Kit2dView& a_View) = 0;
    virtual Kit2dView GetViewWindow() = 0;
    // Depth of the layer the toolkit draws at (kept; the interface sets 500).
    virtual void SetLayerDepth(float a_fDepth) = 0;

    // Transform stack. Pop on an empty stack does nothing and answers false; the stack
    // holds at least 32 levels and a push beyond its depth answers false.
    virtual bool Push() = 0;
    virtual bool Pop() = 0;
    virtual void SetIdentity() = 0;
    virtual void Translate(float a_fX, float a_fY) = 0;
    virtual void Scale(float a_fX, float a_fY) = 0;
    // Degrees, counter-clockwise.
    virtual void Rotate(float a_fDegrees) = 0;
    // Multiplies the current transform by a 2D object's matrix (its right, up and pos).
    virtual void Apply(const KitMatrix* a_pMatrix) = 0;
    virtual KitMatrix GetTransform() = 0;

    virtual void SetBlend(EKitBlend a_eSource, EKitBlend a_eDestination) = 0;

    // A path's sub-paths filled together (each closed on its first point) under the fill
    // rule, so that a sub-path inside another cuts a hole in it, with the brush's colours,
    // texture and texture coordinates over the path's bounding box; a_pColourMul /
    // a_pColourAdd (may be null) tint the brush colours (colour x mul + add, clamped to 0-255).
    virtual void FillPath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pColourMul = nullptr,
                          const float* a_pColourAdd = nullptr, EKit2dFillRule a_eRule = KIT2D_FILL_EVEN_ODD) = 0;
    // A path's sub-paths stroked with the brush's width (in the path's own units, so it
    // scales with the transform; never under one pixel) and colour; closed sub-paths close.
    virtual void StrokePath(const Path2d* a_pPath, const Brush2d* a_pBrush, const float* a_pColourMul = nullptr,
                            const float* a_pColourAdd = nullptr) = 0;
    // A line through a_ui32Count points (x, y pairs) in one colour, untextured, at a_fDepth.
    virtual void DrawPolyline(const float* a_pPoints, uint32_t a_ui32Count, const uint8_t a_aui8Rgba[4],
                              float a_fDepth) = 0;
    // Text of a_ui32Length UTF-16 units from the current origin, a_fHeight high, baseline
    // as the font says; bitmap fonts draw textured quads, outline fonts their glyph paths.
    virtual void DrawText(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight,
                          const Brush2d* a_pBrush, const float* a_pColourMul = nullptr,
                          const float* a_pColourAdd = nullptr) = 0;

    // Between the two, what is drawn may reach the device later, joined with what follows
    // it, and text drawn again as it was may be drawn from a picture kept of it; the
    // picture drawn is the same. Anything else that reaches the device, or the end of the
    // batch, draws what waits first. Batches nest; a toolkit may ignore them.
    virtual void BeginBatch() {}
    virtual void EndBatch() {}
};

// Draws what is drawn in its scope as one batch.
class Kit2dBatch {
public:
    Kit2dBatch();
    ~Kit2dBatch();
    Kit2dBatch(const Kit2dBatch&) = delete;
    Kit2dBatch& operator=(const Kit2dBatch&) = delete;

private:
    Kit2dToolkit* m_pToolkit;
};

// The toolkit in force (the real one unless a test installed its own); installing null
// puts the real one back.
Kit2dToolkit* Kit2dGet();
void Kit2dInstall(Kit2dToolkit* a_pToolkit);

// Opens and closes the real toolkit (its stack, view and the bound camera); the 2D manager
// opens it at start-up on the display's 2D camera.
bool Kit2dOpen(KitCamera* a_pCamera);
void Kit2dClose();
bool Kit2dIsOpen();

// Convenience calls on the toolkit in force.
inline bool Kit2dPush() { return Kit2dGet()->Push(); }
inline bool Kit2dPop() { return Kit2dGet()->Pop(); }
inline void Kit2dIdentity() { Kit2dGet()->SetIdentity(); }
inline void Kit2dTranslate(float a_fX, float a_fY) { Kit2dGet()->Translate(a_fX, a_fY); }
inline void Kit2dScale(float a_fX, float a_fY) { Kit2dGet()->Scale(a_fX, a_fY); }
inline void Kit2dRotate(float a_fDegrees) { Kit2dGet()->Rotate(a_fDegrees); }

// Draws a shape under the current transform: each node's path with its brush, filled by
// the even-odd rule, by the non-zero rule when its node word says SHAPE2D_NODE_NON_ZERO,
// or stroked with the brush's width when it says SHAPE2D_NODE_STROKE.
void Shape2dRender(const Shape2d* a_pShape, const float* a_pColourMul = nullptr, const float* a_pColourAdd = nullptr);
// Draws an object tree: an invisible object draws nothing; each object applies its matrix
// and colour transform (the parent's transform tints the children too); a scene draws its
// children in draw order (ascending depth), a shape its nodes, a path a stroke with a
// default white brush, a string its text with its font and brush (not without a font).
void Graphic2dRender(const Graphic2d* a_pObject);
// Width of a UTF-16 text at a_fHeight (FontGetStringWidth for wide text).
float Font2dGetStringWidthW(const Font2d* a_pFont, const uint16_t* a_pText, uint32_t a_ui32Length, float a_fHeight);
