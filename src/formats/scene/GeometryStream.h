#pragma once
// Geometry chunks (0xF) with their bin-mesh (0x50E) and native-data (0x510) plugin chunks.
#include <cstdint>

struct BinStream;
struct KitGeometry;

// Reads a geometry whose chunk header the caller found.
KitGeometry* GeometryStreamRead(BinStream* a_pStream);
// The geometry plugins' readers, given (stream, chunk size, geometry).
bool BinMeshStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pGeometry);
bool NativeDataStreamRead(BinStream* a_pStream, uint32_t a_ui32Size, void* a_pGeometry);
// Attaches the scene's own plugins: bin mesh and native data on geometries, right to
// render on atomics and materials.
void KitAttachScenePlugins();
