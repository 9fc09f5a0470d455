/*
 * Builds a tree of 2D objects from a binary stream. An object is a fixed header and a matrix
 * chunk, followed by data that depends on its kind; for a scene that data is a list of further
 * objects, so SceneBodyRead and KindRead call each other down the tree under a depth limit. The
 * top scene first reads a table of shapes, which the objects below it pick by index and share by
 * reference. A failure travels up as false or null, and partly built data is released on the way.
 */
#include <bit>
#include <cstring>
#include <new>

#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/2d/TwoDReadHelpers.h"
#include "formats/2d/TwoDStream.h"
#include "platform/kit/2d/KitBrush2d.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/2d/KitGraphic2d.h"
#include "platform/kit/2d/KitPath2d.h"
#include "platform/kit/2d/KitShape2d.h"

namespace {

constexpr uint32_t kShapeNodeHasPath = 1u << 2;
// The least a child takes in a file: its header and an empty matrix chunk.
constexpr uint32_t kChildMinSize = kObject2dHeaderSize + kChunkHeaderSize;

// No chunk scope is opened here, unlike for a brush: a path with several sub-paths goes on into
// the chunks that follow, so the first chunk's size does not bound it.
Path2d* PathChunkRead(BinStream* a_pStream) {
    if (!BinStreamFindChunk(a_pStream, CHUNK_PATH2D, nullptr, nullptr)) return nullptr;
    return PathStreamRead(a_pStream);
}

// The brush stays the caller's, also when the read fails.
bool BrushChunkReadInto(Brush2d* a_pBrush, BinStream* a_pStream) {
    uint32_t ui32Size;
    if (!BinStreamFindChunk(a_pStream, CHUNK_BRUSH2D, &ui32Size, nullptr)) return false;
    BinStreamChunkScope scope(a_pStream, ui32Size);
    return BrushStreamReadInto(a_pBrush, a_pStream);
}

// Reads the text, an optional font name and a brush into locals, and stores them in the object
// only when all of them succeeded, so a failure leaves the object as it was.
bool StringRead(Graphic2d* a_pObject, BinStream* a_pStream) {
    uint32_t ui32Length, ui32FontLength;
    float fHeight;
    if (!ReadWord(a_pStream, &ui32Length) || !ReadFloat(a_pStream, &fHeight)) return false;
    // The sum is made in 64 bits, so a length of 0xFFFFFFFF counts as 4294967296 bytes and does
    // not wrap to 0.
    if (!CountFits(a_pStream, ui32Length + 1ull, 1, CHUNK_SCENE2D, "text bytes")) return false;
    // Two zero bytes are kept after the text, and one more so that the two-byte walk below
    // stops inside the block whatever the parity of the length.
    char* pText = new (std::nothrow) char[uint64_t(ui32Length) + 4];
    if (!pText) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_SCENE2D, "no memory for a text of %u bytes", ui32Length);
        return false;
    }
    // The file supplies the first ui32Length + 1 bytes; these three are the rest of the block.
    std::memset(pText + ui32Length + 1, 0, 3);
    char* pFontName = nullptr;
    Brush2d* pBrush = nullptr;
    bool bOk = BinStreamReadOrFail(a_pStream, pText, ui32Length + 1) && ReadWord(a_pStream, &ui32FontLength);
    if (bOk && ui32FontLength) {
        bOk = CountFits(a_pStream, ui32FontLength + 1ull, 1, CHUNK_SCENE2D, "font name bytes");
        if (bOk) pFontName = new (std::nothrow) char[uint64_t(ui32FontLength) + 2];
        if (bOk && !pFontName) {
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_SCENE2D, "no memory for a font name");
            bOk = false;
        }
        if (bOk) {
            // Ends the name even if the last byte read from the file is not zero.
            pFontName[ui32FontLength + 1] = 0;
            bOk = BinStreamReadOrFail(a_pStream, pFontName, ui32FontLength + 1) != nullptr;
        }
    }
    if (bOk) {
        pBrush = Brush2dCreate();
        if (!pBrush) BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_BRUSH2D, "no memory for a brush");
        bOk = pBrush && BrushChunkReadInto(pBrush, a_pStream);
    }
    // The one exit for failures after the text block exists; delete[] accepts the null left by a
    // font name that was not reached.
    if (!bOk) {
        delete[] pText;
        delete[] pFontName;
        Brush2dDestroy(pBrush);
        return false;
    }
    // A missing name and an unknown font end the same way: the flag is set and the read still
    // succeeds.
    a_pObject->m_pFont = pFontName ? FontFind(pFontName) : nullptr;
    if (!a_pObject->m_pFont) a_pObject->m_ui32Flags |= GRAPHIC2D_NO_FONT;
    delete[] pFontName;
    // Counts two-byte units up to the first pair of zeros. For a length of 5, bytes 0 to 5 come
    // from the file and 6 to 8 are zero, so the walk stops at the pair 6, 7 at the latest, with 3
    // units.
    uint32_t ui32Units = 0;
    while (pText[2 * ui32Units] || pText[2 * ui32Units + 1]) ++ui32Units;
    a_pObject->m_pText = pText;
    a_pObject->m_ui32TextLength = ui32Units;
    a_pObject->m_pBrush = pBrush;
    a_pObject->m_fHeight = fHeight;
    return true;
}

void ReleaseTable(Shape2dTable* a_pTable) {
    // Goes by m_ui32Count and not by the array's size, so the count must cover just the shapes
    // that were really read.
    for (uint32_t i = 0; i < a_pTable->m_ui32Count; ++i) Shape2dDestroy(a_pTable->m_ppShapes[i]);
    delete[] a_pTable->m_ppShapes;
    *a_pTable = Shape2dTable();
}

// Declared ahead because SceneBodyRead and KindRead call each other.
bool KindRead(Graphic2d* a_pObject, BinStream* a_pStream, const Shape2dTable* a_pTable, uint32_t a_ui32Depth);

// The scene's kind data; a top scene reads the shape table its objects share.
bool SceneBodyRead(Graphic2d* a_pScene, BinStream* a_pStream, const Shape2dTable* a_pTable, bool a_bTop,
                   uint32_t a_ui32Depth) {
    // The first scene has depth 0 and a scene inside it depth 1, so a limit of 3 would allow
    // depths 0 to 2. This bounds the recursion however the file nests its scenes.
    if (a_ui32Depth >= kScene2dMaxDepth) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_SCENE2D, "scenes nested deeper than %u", kScene2dMaxDepth);
        return false;
    }
    uint32_t ui32Children;
    if (!ReadWord(a_pStream, &ui32Children) || !CountFits(a_pStream, ui32Children, kChildMinSize, CHUNK_SCENE2D, "children"))
        return false;
    if (!Graphic2dSetChildCount(a_pScene, ui32Children)) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_SCENE2D, "no memory for %u children", ui32Children);
        return false;
    }
    // Stays set while the children are read; both exits below have to clear it.
    a_pScene->m_bBuilding = 1;
    Shape2dTable table;
    bool bOk = true;
    if (a_bTop) {
        uint32_t ui32Shapes;
        // A shape takes at least its two head words, 8 bytes.
        bOk = ReadWord(a_pStream, &ui32Shapes) && CountFits(a_pStream, ui32Shapes, 8, CHUNK_SCENE2D, "shapes");
        if (bOk && ui32Shapes) {
            table.m_ppShapes = new (std::nothrow) Shape2d*[ui32Shapes]();
            if (!table.m_ppShapes) {
                BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_SCENE2D, "no memory for %u shapes", ui32Shapes);
                bOk = false;
            }
        }
        for (uint32_t i = 0; bOk && i < ui32Shapes; ++i) {
            table.m_ppShapes[i] = ShapeStreamRead(a_pStream);
            bOk = table.m_ppShapes[i] != nullptr;
            // A shape that failed is left out: if the third one fails, the count is 2 and
            // ReleaseTable gives up the first two.
            table.m_ui32Count = i + (bOk ? 1 : 0);
        }
        // An empty table is passed on as null, which makes KindRead expect shapes stored in place.
        // The pointer refers to a local, so it must not be kept beyond this call.
        a_pTable = table.m_ui32Count ? &table : nullptr;
    }
    for (uint32_t i = 0; bOk && i < ui32Children; ++i) {
        Graphic2d* pChild = &a_pScene->m_pChildren[i];
        // The header comes first because it sets the kind that KindRead switches on.
        bOk = ObjectHeaderStreamRead(pChild, a_pStream) && KindRead(pChild, a_pStream, a_pTable, a_ui32Depth + 1);
    }
    // Shapes stay alive through the objects that took a reference.
    ReleaseTable(&table);
    if (!bOk) {
        // Drops all children, so no half-read object stays in the scene.
        Graphic2dSetChildCount(a_pScene, 0);
        a_pScene->m_bBuilding = 0;
        return false;
    }
    // Waits until the loop is done, since the loop fills the children by their index in the file.
    Graphic2dSortChildren(a_pScene);
    a_pScene->m_bBuilding = 0;
    return true;
}

// Expects m_ui32Kind to be set already. A nested scene gets the table of the scene above it and
// reads none of its own.
bool KindRead(Graphic2d* a_pObject, BinStream* a_pStream, const Shape2dTable* a_pTable, uint32_t a_ui32Depth) {
    switch (a_pObject->m_ui32Kind) {
        case GRAPHIC2D_SCENE: return SceneBodyRead(a_pObject, a_pStream, a_pTable, false, a_ui32Depth);
        case GRAPHIC2D_SHAPE: {
            // Without a table the shape itself follows in the stream; with one, only its index
            // does.
            if (!a_pTable) {
                a_pObject->m_pShape = ShapeStreamRead(a_pStream);
                return a_pObject->m_pShape != nullptr;
            }
            uint32_t ui32Index;
            if (!ReadWord(a_pStream, &ui32Index)) return false;
            if (ui32Index >= a_pTable->m_ui32Count) {
                BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_SCENE2D, "shape %u of a table of %u", ui32Index,
                              a_pTable->m_ui32Count);
                return false;
            }
            a_pObject->m_pShape = a_pTable->m_ppShapes[ui32Index];
            // The table gives up its own hold when the top scene is done; without this reference
            // the object would then point to a destroyed shape.
            Shape2dAddRef(a_pObject->m_pShape);
            return true;
        }
        case GRAPHIC2D_PATH:
            a_pObject->m_pPath = PathChunkRead(a_pStream);
            return a_pObject->m_pPath != nullptr;
        case GRAPHIC2D_STRING: return StringRead(a_pObject, a_pStream);
        default: return true;  // an unknown kind keeps only its header
    }
}

}  // namespace

// The second head word is the node count; the first is read but not used. Null means failure, with
// any partly read shape destroyed.
Shape2d* ShapeStreamRead(BinStream* a_pStream) {
    uint32_t aui32Head[2];
    if (!ReadValues(a_pStream, aui32Head, 2)) return nullptr;
    uint32_t ui32Count = aui32Head[1];
    // A node without a path is just its flag word, hence 4 bytes at least.
    if (!CountFits(a_pStream, ui32Count, 4, CHUNK_SCENE2D, "shape nodes")) return nullptr;
    Shape2d* pShape = Shape2dCreate(ui32Count);
    if (!pShape) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_SCENE2D, "no memory for %u shape nodes", ui32Count);
        return nullptr;
    }
    for (uint32_t i = 0; i < ui32Count; ++i) {
        Shape2dNode& node = pShape->m_pNodes[i];
        uint32_t ui32Flags;
        bool bOk = ReadWord(a_pStream, &ui32Flags);
        if (bOk && (ui32Flags & kShapeNodeHasPath)) {
            // The path goes straight into the node, so destroying the shape after a later failure
            // can reach it.
            bOk = ReadWord(a_pStream, &node.m_ui32Word) && (node.m_pPath = PathChunkRead(a_pStream)) != nullptr;
            if (bOk) {
                uint32_t ui32Size;
                bOk = BinStreamFindChunk(a_pStream, CHUNK_BRUSH2D, &ui32Size, nullptr);
                if (bOk) {
                    BinStreamChunkScope scope(a_pStream, ui32Size);
                    node.m_pBrush = BrushStreamRead(a_pStream);
                    bOk = node.m_pBrush != nullptr;
                }
            }
        }
        if (!bOk) {
            Shape2dDestroy(pShape);
            return nullptr;
        }
    }
    return pShape;
}

bool ObjectHeaderStreamRead(Graphic2d* a_pObject, BinStream* a_pStream) {
    uint32_t aui32Header[kObject2dHeaderSize / 4];
    if (!ReadValues(a_pStream, aui32Header, kObject2dHeaderSize / 4)) return false;
    a_pObject->m_ui32Kind = aui32Header[1];
    a_pObject->m_i32Depth = static_cast<int32_t>(aui32Header[2]);
    for (int i = 0; i < 4; ++i) {
        // Words 3 to 6 hold the multiply colour and words 7 to 10 the add colour.
        a_pObject->m_afColourMul[i] = std::bit_cast<float>(aui32Header[3 + i]);
        a_pObject->m_afColourAdd[i] = std::bit_cast<float>(aui32Header[7 + i]);
    }
    uint32_t ui32Size;
    if (!BinStreamFindChunk(a_pStream, CHUNK_MATRIX, &ui32Size, nullptr)) return false;
    {
        BinStreamChunkScope scope(a_pStream, ui32Size);
        if (!MatrixChunkRead(a_pStream, &a_pObject->m_Matrix)) return false;
    }
    // Flags set earlier are kept; the transform counts as changed because the matrix was just
    // replaced.
    a_pObject->m_ui32Flags |= GRAPHIC2D_VISIBLE | GRAPHIC2D_TRANSFORM_CHANGED;
    return true;
}

// For an object whose header has already been read. Nesting is counted from 0 here, and a null
// table means shapes stored in place.
bool ObjectKindStreamRead(Graphic2d* a_pObject, BinStream* a_pStream, const Shape2dTable* a_pTable) {
    return KindRead(a_pObject, a_pStream, a_pTable, 0);
}

// The caller owns the scene returned; on failure it is destroyed and null comes back.
Graphic2d* SceneStreamRead(BinStream* a_pStream) {
    Graphic2d* pScene = Graphic2dCreate();
    if (!pScene) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_SCENE2D, "no memory for a scene");
        return nullptr;
    }
    bool bOk = ObjectHeaderStreamRead(pScene, a_pStream);
    // Another kind has different data after its header, which SceneBodyRead would take for a child
    // count.
    if (bOk && pScene->m_ui32Kind != GRAPHIC2D_SCENE) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_SCENE2D, "scene chunk holds an object of kind %u",
                      pScene->m_ui32Kind);
        bOk = false;
    }
    if (!bOk || !SceneBodyRead(pScene, a_pStream, nullptr, true, 0)) {
        Graphic2dDestroy(pScene);
        return nullptr;
    }
    return pScene;
}
