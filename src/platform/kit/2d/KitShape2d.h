#pragma once
// A two-dimensional shape: outline nodes, each a path drawn with a brush. Shapes are
// shared by reference between the objects that show them.
#include <cstdint>

struct Path2d;
struct Brush2d;

// Bits of a shape node's word: how its path is drawn (a word of 0 fills it by the
// even-odd rule).
constexpr uint32_t SHAPE2D_NODE_STROKE = 1u << 0;    // an outline of the brush's width
constexpr uint32_t SHAPE2D_NODE_NON_ZERO = 1u << 1;  // filled by the non-zero rule

struct Shape2dNode {
    uint32_t m_ui32Word = 0;
    Path2d* m_pPath = nullptr;
    Brush2d* m_pBrush = nullptr;
};

struct Shape2d {
    Shape2dNode* m_pNodes = nullptr;
    uint32_t m_ui32NodeCount = 0;
    int32_t m_i32RefCount = 1;
};

// A shape with a_ui32NodeCount empty nodes and one reference; null when memory runs out.
Shape2d* Shape2dCreate(uint32_t a_ui32NodeCount);
void Shape2dAddRef(Shape2d* a_pShape);
// Drops a reference; the last one frees the nodes' paths and brushes.
void Shape2dDestroy(Shape2d* a_pShape);
