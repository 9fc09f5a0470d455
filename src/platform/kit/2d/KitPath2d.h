#pragma once
// A two-dimensional path: a chain of sub-paths, each an array of nodes stored with their
// normals and lengths already computed. Every sub-path points back to the first (head).
#include <cstdint>

enum EPath2dNodeKind : uint32_t { PATH2D_MOVE = 0, PATH2D_LINE = 1, PATH2D_CURVE = 2 };

struct Path2dNode {
    uint32_t m_ui32Kind = PATH2D_MOVE;
    float m_fX = 0.0f;
    float m_fY = 0.0f;
    float m_fNormalX = 0.0f;
    float m_fNormalY = 0.0f;
    float m_fLength = 0.0f;  // along the path up to this node
};

struct Path2d {
    Path2dNode* m_pNodes = nullptr;
    uint32_t m_ui32NodeCount = 0;
    uint8_t m_bClosed = 0;
    uint8_t m_bSecond = 1;
    uint32_t m_ui32Kept = 0;
    Path2d* m_pNext = nullptr;
    Path2d* m_pHead = nullptr;
};

// An empty path that heads its own chain.
Path2d* Path2dCreate();
// Gives the sub-path room for a_ui32Count nodes (zeroed); false when memory runs out.
bool Path2dSetNodeCount(Path2d* a_pPath, uint32_t a_ui32Count);
// Destroys the sub-paths after this one.
void Path2dDestroyTail(Path2d* a_pPath);
// Destroys the whole chain from the path given (its head).
void Path2dDestroy(Path2d* a_pPath);
uint32_t Path2dChainLength(const Path2d* a_pPath);
