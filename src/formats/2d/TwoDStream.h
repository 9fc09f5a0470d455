#pragma once
// Readers of the two-dimensional toolkit's chunks (fonts, brushes, paths, shapes, objects,
// scenes, animations) and the brush writer. Every reader answers null after recording the
// failure in the kit's last-error record, and leaves nothing it built behind.
#include <cstdint>

struct BinStream;
struct Brush2d;
struct Font2d;
struct Graphic2d;
struct Keyframe2d;
struct Maestro2d;
struct Path2d;
struct Shape2d;

enum ETwoDChunkType : uint32_t {
    CHUNK_FONT2D = 0x199,
    CHUNK_PATH2D = 0x1A1,
    CHUNK_BRUSH2D = 0x1A2,
    CHUNK_SCENE2D = 0x1A5,
    CHUNK_KEYFRAME2D = 0x1B0,
    CHUNK_MAESTRO2D = 0x1B1,
};

constexpr uint32_t kBrush2dRecordSize = 112;
constexpr uint32_t kObject2dHeaderSize = 44;
// Bounds on what a file may nest: sub-paths of one path, scene levels.
constexpr uint32_t kPath2dMaxChain = 4096;
constexpr uint32_t kScene2dMaxDepth = 32;

// Brush chunk (0x1A2): the caller has found the header.
Brush2d* BrushStreamRead(BinStream* a_pStream);
// Reads the record (and texture) into an existing brush; false on failure.
bool BrushStreamReadInto(Brush2d* a_pBrush, BinStream* a_pStream);
Brush2d* BrushStreamWrite(Brush2d* a_pBrush, BinStream* a_pStream);
// The chunk's data size: 112, plus 12 and the texture chunk's data when textured.
uint32_t BrushStreamSize(const Brush2d* a_pBrush);

// Path chunk (0x1A1) with the chunks that follow it as sub-paths: the caller has found the
// header. A record version other than 1 gives the empty path (Into: the path unchanged).
Path2d* PathStreamRead(BinStream* a_pStream);
Path2d* PathStreamReadInto(Path2d* a_pPath, BinStream* a_pStream);

// The shapes a scene chunk shares with every shape object below its top.
struct Shape2dTable {
    Shape2d** m_ppShapes = nullptr;
    uint32_t m_ui32Count = 0;
};

Shape2d* ShapeStreamRead(BinStream* a_pStream);
// The 44-byte object header and its matrix chunk.
bool ObjectHeaderStreamRead(Graphic2d* a_pObject, BinStream* a_pStream);
// The kind's own data; a_pTable is the shape table in force, if any.
bool ObjectKindStreamRead(Graphic2d* a_pObject, BinStream* a_pStream, const Shape2dTable* a_pTable);
// Scene chunk (0x1A5) body: the caller has found the header.
Graphic2d* SceneStreamRead(BinStream* a_pStream);

// Font chunk (0x199) body: the caller has found the header.
Font2d* FontStreamRead(BinStream* a_pStream);

// Animation chunk (0x1B1) body: the caller has found the header. With no record given a
// new one is made; a given record is filled (and emptied again on failure).
Maestro2d* MaestroStreamRead(Maestro2d* a_pMaestro, BinStream* a_pStream);
// Key-frame chunk (0x1B0) body.
Keyframe2d* KeyframeStreamRead(BinStream* a_pStream);
