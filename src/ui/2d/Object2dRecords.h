#pragma once
// What the records of the 2D objects share: the brush chunk they carry, texture names
// that resolve to engine textures, and the unit square their pictures are drawn with.
#include <cstdint>

#include "formats/BinStream.h"
#include "graphics/render/KitChunkStream.h"
#include "graphics/textures/KitChunkReader.h"

class CKStream;
struct Brush2d;
struct KitTexture;
struct Path2d;

// Longest texture name a record may give (a texture keeps 31 characters).
constexpr uint32_t kTextureNameMax = 31;

// Finds the next whole chunk of the type among those that follow and hands it to a_Read
// (which reads its data); the engine stream then stands after the whole chunk. False when
// no whole chunk of the type follows.
template <class Read>
bool ReadWholeChunk(CKStream* a_pStream, uint32_t a_ui32Type, Read a_Read) {
    KitChunkStream stream(a_pStream);
    uint32_t ui32Size = 0;
    uint64_t ui64Start = 0;
    if (!stream.Get() || !FindWholeChunk(stream.Get(), a_ui32Type, &ui32Size, &ui64Start)) return false;
    {
        BinStreamChunkScope chunk(stream.Get(), ui32Size);
        a_Read(stream.Get());
    }
    LeaveChunk(stream.Get(), ui64Start, ui32Size);
    return true;
}

// The brush chunk (0x1A2) that follows. Null, with the stream refused under a_szRecord,
// when no whole chunk follows or it cannot be read.
Brush2d* ReadBrushRecord(CKStream* a_pStream, const char* a_szRecord);
// The brush chunk without the brush's texture (the texture goes by name); false when the
// stream did not take it.
bool WriteBrushRecord(CKStream* a_pStream, Brush2d* a_pBrush);

// A 16-bit length and the name; empty names no texture. A name longer than a texture
// holds is refused (stream marked), not cut: a cut name could find another texture.
// *a_ppTexture is the engine texture of that name with one use added, or null.
bool ReadTextureName(CKStream* a_pStream, const char* a_szRecord, KitTexture** a_ppTexture);

// The unit square from (-0.5, -0.5), closed, built into the path given or a new one.
Path2d* BuildUnitSquare(Path2d* a_pPath);

// Packed colours are the four bytes red, green, blue, alpha, red in the low byte.
inline uint32_t PackColour(const uint8_t a_aui8Colour[4]) {
    return uint32_t(a_aui8Colour[0]) | uint32_t(a_aui8Colour[1]) << 8 | uint32_t(a_aui8Colour[2]) << 16 |
           uint32_t(a_aui8Colour[3]) << 24;
}
inline void UnpackColour(uint32_t a_ui32Colour, uint8_t a_aui8Out[4]) {
    for (int i = 0; i < 4; ++i) a_aui8Out[i] = uint8_t(a_ui32Colour >> (8 * i));
}
// Every corner of the brush in one colour.
void SetBrushColour(Brush2d* a_pBrush, uint32_t a_ui32Colour);
// Four corners of (u, v) into the brush; a brush with a texture stays marked textured.
void SetBrushCoordinates(Brush2d* a_pBrush, const float a_afCoordinates[8]);

// The 2D manager's screen width-to-height ratio (4/3 without one).
float Screen2dAspect();
