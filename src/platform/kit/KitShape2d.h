#pragma once
// A two-dimensional shape: outline nodes, each a path drawn with a brush. Shapes are
// shared by reference between the objects that show them.
#include <cstdint>

struct Path2d;
struct Brush2d;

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
