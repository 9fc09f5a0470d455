#pragma once
// A two-dimensional object: a scene (ordered children), a shape, a path or a text string,
// placed by a matrix and tinted by a colour transform (brush colour x multiplier + offset,
// clamped to 0-255).
#include <cstdint>

#include "platform/kit/KitMatrix.h"

struct Brush2d;
struct Font2d;
struct Path2d;
struct Shape2d;

enum EGraphic2dKind : uint32_t {
    GRAPHIC2D_NONE = 0,
    GRAPHIC2D_SCENE = 1,
    GRAPHIC2D_SHAPE = 2,
    GRAPHIC2D_PATH = 3,
    GRAPHIC2D_STRING = 4,
};

enum EGraphic2dFlags : uint32_t {
    GRAPHIC2D_TRANSFORM_CHANGED = 1u << 1,
    GRAPHIC2D_VISIBLE = 1u << 2,
    GRAPHIC2D_COLOUR_CHANGED = 1u << 3,
    GRAPHIC2D_NO_FONT = 1u << 24,  // a string whose font was not found: not drawn
};

constexpr int32_t kGraphic2dDefaultDepth = 666;

struct Graphic2dOrder {
    uint32_t m_ui32Child = 0;
    int32_t m_i32Depth = 0;
};

struct Graphic2d {
    uint32_t m_ui32Kind = GRAPHIC2D_NONE;
    int32_t m_i32Depth = kGraphic2dDefaultDepth;
    uint32_t m_ui32Flags = 0;
    KitMatrix m_Matrix;
    float m_afColourMul[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_afColourAdd[4] = {};
    Graphic2d* m_pParent = nullptr;

    // Scene: children in one array, drawn in m_pOrder (ascending depth).
    Graphic2d* m_pChildren = nullptr;
    uint32_t m_ui32ChildCount = 0;
    Graphic2dOrder* m_pOrder = nullptr;
    uint8_t m_bBuilding = 0;

    Shape2d* m_pShape = nullptr;  // shape: a reference
    Path2d* m_pPath = nullptr;    // path: owned

    // String: the text with two zero bytes appended, its length in two-byte steps.
    char* m_pText = nullptr;
    uint32_t m_ui32TextLength = 0;
    float m_fHeight = 0.0f;
    int32_t m_i32Justification = 0;  // 0 left, 1 centred, 2 right of the origin
    Font2d* m_pFont = nullptr;  // the font list's
    Brush2d* m_pBrush = nullptr;
    float m_fRenderValue = 200.0f;
};

// A new object of no kind: identity matrix, multiplier 1, offset 0, depth 666.
Graphic2d* Graphic2dCreate();
// Frees what the object owns (children first) and returns it to a new object's state.
void Graphic2dClear(Graphic2d* a_pObject);
void Graphic2dDestroy(Graphic2d* a_pObject);
// Gives a scene a_ui32Count new children (none when memory runs out: false).
bool Graphic2dSetChildCount(Graphic2d* a_pScene, uint32_t a_ui32Count);
// Rebuilds the draw order: children in order, then a selection sort by ascending depth.
void Graphic2dSortChildren(Graphic2d* a_pScene);
// Sets the depth; a change resorts the parent's draw order.
void Graphic2dSetDepth(Graphic2d* a_pObject, int32_t a_i32Depth);
void Graphic2dSetVisible(Graphic2d* a_pObject, bool a_bVisible);
// The colour a brush colour (0-255 channels) takes through the object's colour transform.
void Graphic2dTransformColour(const Graphic2d* a_pObject, const float a_afIn[4], float a_afOut[4]);
