/*
 * Reads geometries with their vertex arrays, triangles, morph targets, materials and meshes.
 * GeometryStreamRead fills the geometry from the struct, then reads the material list, checks the
 * triangles against it and lets the extension chunk add data. BinMeshStreamRead and
 * NativeDataStreamRead are called back for that extension once KitAttachScenePlugins has attached
 * them, and rely on the materials being there. If no mesh header came from the extension, one is
 * built from the triangles. Counts are compared with the bytes left before memory is taken for
 * them, and data is handed to the geometry so that a failure can free it.
 */
#include "formats/scene/GeometryStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/KitChildChunk.h"
#include "formats/KitFieldReader.h"
#include "formats/KitPlugins.h"
#include "formats/scene/MaterialStream.h"
#include "platform/kit/scene/KitScene.h"

namespace {

constexpr uint32_t kGeometryHeaderSize = 16;
constexpr uint32_t kMorphRecordSize = 24;
constexpr uint32_t kNativePlatform = 9;
// Passed to BinStreamFail in the place of a KIT_ERR code, so too many vertices can be told apart
// from other bad counts.
constexpr uint32_t kTooManyVertices = 6;

// Always answers false, so a caller can record the failure and return it in one statement.
bool Refuse(BinStream* a_pStream, uint32_t a_ui32Chunk, const char* a_szWhat, uint64_t a_ui64Need) {
    BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, a_ui32Chunk, "%s needs %llu bytes, %llu left", a_szWhat,
                  static_cast<unsigned long long>(a_ui64Need),
                  static_cast<unsigned long long>(BinStreamRemaining(a_pStream)));
    return false;
}

// False means the failure is already recorded. The need is 64 bits wide so that products of stored
// counts can be passed without wrapping.
bool Fits(BinStream* a_pStream, uint32_t a_ui32Chunk, const char* a_szWhat, uint64_t a_ui64Need) {
    return a_ui64Need <= BinStreamRemaining(a_pStream) || Refuse(a_pStream, a_ui32Chunk, a_szWhat, a_ui64Need);
}

// Stored order per triangle: vertex 2, vertex 1, material, vertex 3. Raises a_pui16Max to
// the highest value of each stored slot (kept per slot so that the loop vectorises).
KIT_LOOP_BODY void TrianglesLoop(KitTriangle* a_pOut, const uint8_t* a_p, size_t a_Count, uint16_t* a_pui16Max) {
    // Starts from the caller's values, so the maxima carry over from one run of triangles to the
    // next. They are kept in a local copy because the writes through a_pOut are also 16-bit and
    // might otherwise alias them.
    uint16_t aui16Max[4] = {a_pui16Max[0], a_pui16Max[1], a_pui16Max[2], a_pui16Max[3]};
    for (size_t i = 0; i < a_Count; ++i) {
        uint16_t aui16Slot[4];
        for (int k = 0; k < 4; ++k) {
            aui16Slot[k] = kitfields::Le16(a_p + 8 * i + 2 * k);
            aui16Max[k] = std::max(aui16Max[k], aui16Slot[k]);
        }
        // Stored 5, 4, 2, 6 becomes vertices 4, 5, 6 with material 2.
        a_pOut[i].m_aui16Vertex[0] = aui16Slot[1];
        a_pOut[i].m_aui16Vertex[1] = aui16Slot[0];
        a_pOut[i].m_aui16Vertex[2] = aui16Slot[3];
        a_pOut[i].m_ui16Material = aui16Slot[2];
    }
    for (int k = 0; k < 4; ++k) a_pui16Max[k] = aui16Max[k];
}
// The same loop body under KIT_AVX2; a change to the loop therefore reaches both variants.
KIT_AVX2 void TrianglesAvx2(KitTriangle* a_pOut, const uint8_t* a_p, size_t a_Count, uint16_t* a_pui16Max) {
    TrianglesLoop(a_pOut, a_p, a_Count, a_pui16Max);
}
// The processor is asked at run time, and both branches give the same result.
void DecodeTriangles(KitTriangle* a_pOut, const uint8_t* a_p, size_t a_Count, uint16_t* a_pui16Max) {
    kitfields::HasAvx2() ? TrianglesAvx2(a_pOut, a_p, a_Count, a_pui16Max)
                         : TrianglesLoop(a_pOut, a_p, a_Count, a_pui16Max);
}

// Bin-mesh indices are stored as 32 bits and kept as 16; answers their highest value.
KIT_LOOP_BODY uint16_t IndicesLoop(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    uint16_t ui16Max = 0;
    for (size_t i = 0; i < a_Count; ++i) {
        a_pOut[i] = kitfields::Le16(a_p + 4 * i);
        ui16Max = std::max(ui16Max, a_pOut[i]);
    }
    return ui16Max;
}
KIT_AVX2 uint16_t IndicesAvx2(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    return IndicesLoop(a_pOut, a_p, a_Count);
}
uint16_t DecodeIndices(uint16_t* a_pOut, const uint8_t* a_p, size_t a_Count) {
    return kitfields::HasAvx2() ? IndicesAvx2(a_pOut, a_p, a_Count) : IndicesLoop(a_pOut, a_p, a_Count);
}

// Answers the highest material index for the check against the material list, which comes later.
bool ReadTriangles(BinStream* a_pStream, KitGeometry* a_pGeometry, uint32_t* a_pui32MaxMaterial) {
    uint32_t ui32Count = static_cast<uint32_t>(a_pGeometry->m_i32Triangles);
    KitTriangle* pTriangles = a_pGeometry->m_pTriangles;
    uint32_t ui32Vertices = static_cast<uint32_t>(a_pGeometry->m_i32Vertices);
    uint16_t aui16Max[4] = {0, 0, 0, 0};
    // May be called for several runs of the triangles: a_ui32First places each run in the output,
    // and aui16Max gathers over all of them.
    auto decode = [&](const uint8_t* p, uint32_t a_ui32First, uint32_t a_ui32Run) {
        DecodeTriangles(pTriangles + a_ui32First, p, a_ui32Run, aui16Max);
    };
    if (!kitfields::Items(a_pStream, ui32Count, 8, CHUNK_GEOMETRY, "triangles", decode)) return false;
    *a_pui32MaxMaterial = aui16Max[2];
    // Slot 2 is the material, so it is left out here. With 4 vertices the highest index allowed is
    // 3, and one comparison of the maxima stands for every triangle.
    if (ui32Count && std::max({aui16Max[0], aui16Max[1], aui16Max[3]}) >= ui32Vertices) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_GEOMETRY, "a triangle names a vertex beyond the %u vertices",
                      ui32Vertices);
        return false;
    }
    return true;
}

bool ReadMorphTargets(BinStream* a_pStream, KitGeometry* a_pGeometry, int32_t a_i32Count) {
    bool bNative = a_pGeometry->m_ui32Format & KIT_GEOMETRY_NATIVE;
    // Three floats per vertex, for positions and for normals alike.
    uint64_t ui64Array = uint64_t(a_pGeometry->m_i32Vertices) * 12;
    if (!Fits(a_pStream, CHUNK_GEOMETRY, "morph targets", uint64_t(a_i32Count) * kMorphRecordSize)) return false;
    if (!KitGeometryAddMorphTargets(a_pGeometry, a_i32Count)) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_GEOMETRY, "no memory for %d morph targets", a_i32Count);
        return false;
    }
    for (int32_t i = 0; i < a_i32Count; ++i) {
        uint8_t aui8Record[kMorphRecordSize];
        if (!kitfields::Bytes(a_pStream, aui8Record, kMorphRecordSize, CHUNK_GEOMETRY, "morph target")) return false;
        KitMorphTarget& target = a_pGeometry->m_pMorphTargets[i];
        for (int k = 0; k < 4; ++k) target.m_afSphere[k] = kitfields::LeF32(aui8Record + 4 * k);
        bool bPositions = kitfields::Le32(aui8Record + 16) != 0;
        bool bNormals = kitfields::Le32(aui8Record + 20) != 0;
        // With 100 vertices and both flags set this is 1200 + 1200 = 2400 bytes. Without vertices
        // it is 0 even when the flags are set, and only the sphere is kept.
        uint64_t ui64Need = (bPositions ? ui64Array : 0) + (bNormals ? ui64Array : 0);
        if (!ui64Need) continue;
        if (!Fits(a_pStream, CHUNK_GEOMETRY, "morph target arrays", ui64Need)) return false;
        // A native geometry has nowhere to keep them.
        if (bNative) {
            // The bytes still have to be passed over, or the next target's record would be read
            // from the middle of these arrays.
            if (!kitfields::Skip(a_pStream, uint32_t(ui64Need), CHUNK_GEOMETRY, "morph target arrays")) return false;
            continue;
        }
        if (!KitMorphTargetMakeArrays(a_pGeometry, i)) {
            BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_GEOMETRY, "no memory for morph target %d", i);
            return false;
        }
        // Normals without room for them in the format are passed over.
        bool bNormalsKept = bNormals && target.m_pNormals;
        uint32_t ui32Array = uint32_t(ui64Array);
        uint32_t ui32Floats = ui32Array / 4;
        // With 100 vertices ui32Floats is 300, and one read of 600 floats fills both arrays. This
        // relies on m_pNormals starting right after the positions.
        if (bPositions && bNormalsKept) {
            // The normals follow the positions in the same block.
            if (!kitfields::F32s(a_pStream, target.m_pPositions, 2 * ui32Floats, CHUNK_GEOMETRY, "positions and normals"))
                return false;
            continue;
        }
        // Reached when just one kind is stored, or when the normals have no room. The order here
        // is the stored order: positions, then normals.
        if (bPositions && !kitfields::F32s(a_pStream, target.m_pPositions, ui32Floats, CHUNK_GEOMETRY, "positions"))
            return false;
        if (bNormalsKept && !kitfields::F32s(a_pStream, target.m_pNormals, ui32Floats, CHUNK_GEOMETRY, "normals"))
            return false;
        // Dropped normals are still stepped over to reach the next record.
        if (bNormals && !bNormalsKept && !kitfields::Skip(a_pStream, ui32Array, CHUNK_GEOMETRY, "normals"))
            return false;
    }
    return true;
}

// The struct child: counts, vertex arrays, triangles and morph targets.
KitGeometry* ReadGeometryStruct(BinStream* a_pStream, uint32_t* a_pui32MaxMaterial) {
    // Answers a geometry without materials or meshes. a_pui32MaxMaterial is written only if
    // triangles are read, so the caller sets it to 0 beforehand.
    KitChildChunk chunk(a_pStream, CHUNK_STRUCT);
    uint8_t aui8Header[kGeometryHeaderSize];
    if (!chunk.Found() || !kitfields::Bytes(a_pStream, aui8Header, kGeometryHeaderSize, CHUNK_GEOMETRY, "header"))
        return nullptr;
    uint32_t ui32Format = kitfields::Le32(aui8Header);
    int32_t i32Triangles = int32_t(kitfields::Le32(aui8Header + 4));
    int32_t i32Vertices = int32_t(kitfields::Le32(aui8Header + 8));
    int32_t i32MorphTargets = int32_t(kitfields::Le32(aui8Header + 12));
    // Tested apart from the other counts because it has an error code of its own.
    if (i32Vertices > kKitMaxVertices) {
        BinStreamFail(a_pStream, kTooManyVertices, CHUNK_GEOMETRY, "%d vertices, at most %d", i32Vertices, kKitMaxVertices);
        return nullptr;
    }
    uint32_t ui32Sets = KitGeometryTexCoordSets(ui32Format);
    // At least one morph target is required, as the vertex positions are stored in the morph
    // targets.
    if (i32Vertices < 0 || i32Triangles < 0 || i32MorphTargets < 1 || ui32Sets > kKitMaxTexCoordSets) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_GEOMETRY,
                      "bad counts: %d vertices, %d triangles, %d morph targets, %u coordinate sets", i32Vertices,
                      i32Triangles, i32MorphTargets, ui32Sets);
        return nullptr;
    }
    // A native geometry has no colours, coordinates or triangles in its struct, so they add
    // nothing to the need and are not read.
    bool bArrays = !(ui32Format & KIT_GEOMETRY_NATIVE) && i32Vertices > 0;
    uint64_t ui64Colours = bArrays && (ui32Format & KIT_GEOMETRY_PRELIT) ? uint64_t(i32Vertices) * 4 : 0;
    uint64_t ui64Coords = bArrays ? uint64_t(ui32Sets) * i32Vertices * 8 : 0;
    // With 100 prelit vertices, one coordinate set, 50 triangles and one morph target, the need is
    // 400 + 800 + 400 + 24 = 1624 bytes. The morph targets' own arrays are not in it: their flags
    // stand in the records, so ReadMorphTargets checks them one by one.
    uint64_t ui64Triangles = bArrays ? uint64_t(i32Triangles) * 8 : 0;
    // Everything the counts announce must be in the struct before anything is made.
    if (!Fits(a_pStream, CHUNK_GEOMETRY, "the vertex arrays",
              ui64Colours + ui64Coords + ui64Triangles + uint64_t(i32MorphTargets) * kMorphRecordSize))
        return nullptr;
    // The triangles are all read below before anything looks at them.
    KitGeometry* pGeometry = KitGeometryCreate(i32Vertices, i32Triangles, ui32Format, true);
    if (!pGeometry) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_GEOMETRY, "no memory for a geometry");
        return nullptr;
    }
    bool bOk = true;
    if (bArrays) {
        // The size is 0 when the format has no colours.
        bOk = kitfields::Bytes(a_pStream, pGeometry->m_pColours, uint32_t(ui64Colours), CHUNK_GEOMETRY, "colours");
        for (uint32_t i = 0; bOk && i < ui32Sets; ++i)
            bOk = kitfields::F32s(a_pStream, pGeometry->m_apTexCoords[i], uint32_t(i32Vertices) * 2, CHUNK_GEOMETRY,
                                  "texture coordinates");
        bOk = bOk && ReadTriangles(a_pStream, pGeometry, a_pui32MaxMaterial);
    }
    // The chunk is finished last, and a geometry whose struct does not finish is dropped like one
    // that failed to read.
    bOk = bOk && ReadMorphTargets(a_pStream, pGeometry, i32MorphTargets) && chunk.Finish();
    if (!bOk) {
        KitGeometryDestroy(pGeometry);
        return nullptr;
    }
    return pGeometry;
}

// One list mesh per material from the triangles.
bool BuildMeshes(BinStream* a_pStream, KitGeometry* a_pGeometry) {
    // Sorts the triangles by material in two passes, counting and then filling. The material
    // indices are used unchecked to pick a mesh, so CheckTriangleMaterials must have passed first.
    uint32_t ui32Materials = uint32_t(a_pGeometry->m_Materials.m_i32Count);
    uint32_t ui32Triangles = a_pGeometry->m_pTriangles ? uint32_t(a_pGeometry->m_i32Triangles) : 0;
    KitMeshHeader* pHeader = KitGeometryCreateMeshHeader(a_pGeometry, ui32Materials, ui32Triangles * 3, true);
    if (!pHeader) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, CHUNK_GEOMETRY, "no memory for meshes");
        return false;
    }
    pHeader->m_ui32Serial = KitNextMeshSerial();
    const KitTriangle* pTriangles = a_pGeometry->m_pTriangles;
    // Counts up from the values the new header came with, so these must be 0.
    for (uint32_t i = 0; i < ui32Triangles; ++i) pHeader->m_pMeshes[pTriangles[i].m_ui16Material].m_ui32IndexCount += 3;
    // The indices lie in the same block as the meshes, directly behind the last one.
    uint16_t* pNext = reinterpret_cast<uint16_t*>(pHeader->m_pMeshes + ui32Materials);
    for (uint32_t m = 0; m < ui32Materials; ++m) {
        KitMesh& mesh = pHeader->m_pMeshes[m];
        mesh.m_ui32MaterialIndex = m;
        mesh.m_pMaterial = a_pGeometry->m_Materials.m_ppMaterials[m];
        mesh.m_pIndices = pNext;
        pNext += mesh.m_ui32IndexCount;
        // The count has done its work in placing the next mesh and now serves as the fill
        // position. For triangles with materials 1, 0, 1 the counts are 3 and 6, so mesh 0 starts
        // at index 0 and mesh 1 at index 3; filling brings the counts back to 3 and 6.
        mesh.m_ui32IndexCount = 0;
    }
    for (uint32_t i = 0; i < ui32Triangles; ++i) {
        KitMesh& mesh = pHeader->m_pMeshes[pTriangles[i].m_ui16Material];
        // Six bytes are the triangle's three 16-bit vertices. Triangles of one material keep their
        // order.
        std::memcpy(mesh.m_pIndices + mesh.m_ui32IndexCount, pTriangles[i].m_aui16Vertex, 6);
        mesh.m_ui32IndexCount += 3;
    }
    a_pGeometry->m_pMeshHeader = pHeader;
    return true;
}

// a_ui32MaxMaterial: the highest material index the triangles hold.
bool CheckTriangleMaterials(BinStream* a_pStream, const KitGeometry* a_pGeometry, uint32_t a_ui32MaxMaterial) {
    if (!a_pGeometry->m_pTriangles) return true;
    uint32_t ui32Materials = uint32_t(a_pGeometry->m_Materials.m_i32Count);
    // The usual way out, without a look at the triangles. The loop below serves to name the first
    // offending triangle in the message.
    if (a_ui32MaxMaterial < ui32Materials) return true;
    for (int32_t i = 0; i < a_pGeometry->m_i32Triangles; ++i) {
        if (a_pGeometry->m_pTriangles[i].m_ui16Material >= ui32Materials) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, CHUNK_GEOMETRY, "triangle %d names material %u of %u", i,
                          a_pGeometry->m_pTriangles[i].m_ui16Material, ui32Materials);
            return false;
        }
    }
    return true;
}

}  // namespace

// Answers a geometry whose reference belongs to the caller, or null after destroying what was
// made.
KitGeometry* GeometryStreamRead(BinStream* a_pStream) {
    uint32_t ui32MaxMaterial = 0;
    KitGeometry* pGeometry = ReadGeometryStruct(a_pStream, &ui32MaxMaterial);
    if (!pGeometry) return nullptr;
    bool bOk;
    {
        // The materials have to be in place before the extension chunk, whose bin mesh and native
        // data readers turn material indices into pointers from this list.
        KitChildChunk list(a_pStream, CHUNK_MATERIAL_LIST);
        bOk = list.Found() && MaterialListStreamRead(a_pStream, &pGeometry->m_Materials) && list.Finish();
    }
    // The order of the tests is the order of the work. Triangles are checked before BuildMeshes
    // sorts by their material, and meshes are built only if the extension chunk left no mesh
    // header.
    bOk = bOk && CheckTriangleMaterials(a_pStream, pGeometry, ui32MaxMaterial) &&
          ExtensionChunkRead(KIT_KIND_GEOMETRY, a_pStream, pGeometry) &&
          (pGeometry->m_pMeshHeader || BuildMeshes(a_pStream, pGeometry));
    if (!bOk) {
        KitGeometryDestroy(pGeometry);
        return nullptr;
    }
    return pGeometry;
}

// ---------------------------------------------------------------- bin mesh

bool BinMeshStreamRead(BinStream* a_pStream, uint32_t, void* a_pObject) {
    // The cast holds because KitAttachScenePlugins attaches this reader to geometries only. The
    // unnamed middle argument is not used.
    KitGeometry* pGeometry = static_cast<KitGeometry*>(a_pObject);
    uint8_t aui8Header[12];
    if (!kitfields::Bytes(a_pStream, aui8Header, sizeof(aui8Header), KIT_PLUGIN_BIN_MESH, "bin mesh header"))
        return false;
    uint32_t ui32Kind = kitfields::Le32(aui8Header);
    uint32_t ui32Meshes = kitfields::Le32(aui8Header + 4);
    uint32_t ui32Total = kitfields::Le32(aui8Header + 8);
    // A native geometry stores just the mesh records here, with no indices behind them.
    bool bIndices = !(pGeometry->m_ui32Format & KIT_GEOMETRY_NATIVE);
    if (ui32Kind > KIT_MESH_STRIPS) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_BIN_MESH, "mesh kind %u", ui32Kind);
        return false;
    }
    // Each mesh record takes 8 bytes and each index 4: 2 meshes with 300 indices need 16 + 1200 =
    // 1216 bytes, or 16 for a native geometry.
    if (!Fits(a_pStream, KIT_PLUGIN_BIN_MESH, "the meshes", uint64_t(ui32Meshes) * 8 + (bIndices ? uint64_t(ui32Total) * 4 : 0)))
        return false;
    // The new header is built beside the geometry's present one, which stays in place until
    // everything has been read.
    KitMeshHeader* pHeader = KitGeometryCreateMeshHeader(pGeometry, ui32Meshes, ui32Total, bIndices);
    if (!pHeader) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_BIN_MESH, "no memory for %u meshes", ui32Meshes);
        return false;
    }
    pHeader->m_ui32Kind = ui32Kind;
    pHeader->m_ui32Serial = KitNextMeshSerial();
    uint16_t* pNext = reinterpret_cast<uint16_t*>(pHeader->m_pMeshes + ui32Meshes);
    // What the meshes may still use of the announced total. Of 300 indices a first mesh of 200
    // leaves 100, so a second of 150 is refused before it could write past the block.
    uint32_t ui32Left = ui32Total;
    uint32_t ui32Vertices = uint32_t(pGeometry->m_i32Vertices);
    uint32_t ui32Materials = uint32_t(pGeometry->m_Materials.m_i32Count);
    bool bOk = true;
    for (uint32_t m = 0; bOk && m < ui32Meshes; ++m) {
        uint8_t aui8Mesh[8];
        bOk = kitfields::Bytes(a_pStream, aui8Mesh, 8, KIT_PLUGIN_BIN_MESH, "mesh");
        if (!bOk) break;
        KitMesh& mesh = pHeader->m_pMeshes[m];
        mesh.m_ui32IndexCount = kitfields::Le32(aui8Mesh);
        mesh.m_ui32MaterialIndex = kitfields::Le32(aui8Mesh + 4);
        if (mesh.m_ui32IndexCount > ui32Left || mesh.m_ui32MaterialIndex >= ui32Materials) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_BIN_MESH,
                          "mesh %u: %u indices of %u left, material %u of %u", m, mesh.m_ui32IndexCount, ui32Left,
                          mesh.m_ui32MaterialIndex, ui32Materials);
            bOk = false;
            break;
        }
        ui32Left -= mesh.m_ui32IndexCount;
        mesh.m_pMaterial = pGeometry->m_Materials.m_ppMaterials[mesh.m_ui32MaterialIndex];
        // The count and material are kept for a native geometry, but no indices are read.
        if (!bIndices) continue;
        mesh.m_pIndices = pNext;
        // Indices are stored as 32 bits and kept as 16.
        uint32_t ui32Bad = 0;
        bOk = kitfields::Items(a_pStream, mesh.m_ui32IndexCount, 4, KIT_PLUGIN_BIN_MESH, "indices",
                               [&](const uint8_t* p, uint32_t a_ui32First, uint32_t a_ui32Run) {
                                   // Collects over the runs, so one bad run marks the whole mesh.
                                   // The reading goes on to the mesh's end before the failure is
                                   // recorded.
                                   ui32Bad |= DecodeIndices(pNext + a_ui32First, p, a_ui32Run) >= ui32Vertices;
                               });
        // Moved on only now, since the decoding above uses pNext as the start of this mesh
        // throughout.
        pNext += mesh.m_ui32IndexCount;
        if (bOk && ui32Bad) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, KIT_PLUGIN_BIN_MESH, "mesh %u names a vertex beyond the %u vertices",
                          m, ui32Vertices);
            bOk = false;
        }
    }
    if (!bOk) {
        // Only the unfinished header goes; the geometry keeps the one it had.
        KitGeometryDestroyMeshHeader(pGeometry, pHeader);
        return false;
    }
    // The old header is destroyed only after the new one is complete. A second bin mesh chunk thus
    // replaces the first instead of leaking it.
    KitGeometryDestroyMeshHeader(pGeometry, pGeometry->m_pMeshHeader);
    pGeometry->m_pMeshHeader = pHeader;
    return true;
}

// ---------------------------------------------------------------- native data

namespace {

// Where the instance header image keeps what the reader uses.
constexpr uint32_t kImageMeshCount = 4;
constexpr uint32_t kImageIndexBuffer = 8;
// The records cover bytes 16 to 47, so the next field starts at 48.
constexpr uint32_t kImageStreams = 16;  // two 16-byte stream records
constexpr uint32_t kImageUseOffsets = 48;
constexpr uint32_t kImageDeclaration = 52;
constexpr uint32_t kImageIndexCount = 56;
constexpr uint32_t kImageVertexCount = 60;
// This offset and the two after it count from the start of a mesh record, not of the image.
constexpr uint32_t kMeshFirstVertex = 4;
constexpr uint32_t kMeshMaterial = 8;
constexpr uint32_t kMeshBaseIndex = 20;
constexpr uint32_t kStreamRecordSize = 16;

// One vertex stream: its record (also written over the image's), then its data when the
// record's first word says it has some.
bool ReadStream(BinStream* a_pStream, KitGeometry* a_pGeometry, KitNativeData* a_pData, int a_iStream) {
    constexpr uint32_t kChunk = KIT_PLUGIN_NATIVE_DATA;
    // Word 0 says whether data follows, word 1 is the data's offset, and word 2 the bytes per
    // vertex.
    uint32_t* pRecord = a_pData->m_aaui32StreamRecord[a_iStream];
    if (!kitfields::U32s(a_pStream, pRecord, 4, kChunk, "stream record")) return false;
    uint8_t* pImageRecord = a_pData->m_pHeaderImage + kImageStreams + kStreamRecordSize * uint32_t(a_iStream);
    // A stream without data is done after its record, which is written to the image unchanged.
    if (!pRecord[0]) {
        for (uint32_t k = 0; k < 4; ++k) kitfields::PutLe32(pImageRecord + 4 * k, pRecord[k]);
        return true;
    }
    // A geometry that morphs rewrites its vertices: a dynamic buffer; else a static one. The
    // data has a block of its own here, so its place in it (the offset word) is 0.
    a_pData->m_abDynamic[a_iStream] = a_pGeometry->m_i32MorphTargets >= 2;
    pRecord[1] = 0;
    for (uint32_t k = 0; k < 4; ++k) kitfields::PutLe32(pImageRecord + 4 * k, pRecord[k]);
    // With 100 vertices of 32 bytes this is 3200. The vertex count comes from the instance header,
    // so ReadNativeData must set it before it calls this.
    uint64_t ui64Bytes = uint64_t(a_pData->m_ui32VertexCount) * pRecord[2];
    if (!Fits(a_pStream, kChunk, "the vertex stream", ui64Bytes)) return false;
    if (!ui64Bytes) return true;
    // Stored in a_pData at once, so a failure in the read below leaves the block to
    // KitNativeDataDestroy.
    a_pData->m_apStreamData[a_iStream] = new (std::nothrow) uint8_t[ui64Bytes];
    if (!a_pData->m_apStreamData[a_iStream]) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, kChunk, "no memory for a vertex stream of %llu bytes",
                      static_cast<unsigned long long>(ui64Bytes));
        return false;
    }
    a_pData->m_aui32StreamBytes[a_iStream] = uint32_t(ui64Bytes);
    return kitfields::Bytes(a_pStream, a_pData->m_apStreamData[a_iStream], uint32_t(ui64Bytes), kChunk, "vertex stream");
}

// Fills a_pData step by step and returns at the first failure without tidying up: each block is
// already stored in a_pData, which the caller destroys.
bool ReadNativeData(BinStream* a_pStream, KitGeometry* a_pGeometry, KitNativeData* a_pData) {
    constexpr uint32_t kChunk = KIT_PLUGIN_NATIVE_DATA;
    KitChildChunk chunk(a_pStream, CHUNK_STRUCT);
    uint32_t ui32Platform = 0, ui32HeaderSize = 0;
    if (!chunk.Found() || !kitfields::U32(a_pStream, &ui32Platform, kChunk, "platform") ||
        !kitfields::U32(a_pStream, &ui32HeaderSize, kChunk, "header size"))
        return false;
    if (ui32Platform != kNativePlatform) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunk, "platform %u, not %u", ui32Platform, kNativePlatform);
        return false;
    }
    // The fixed fields are read from the image at constant offsets, the last one at 60, so a
    // shorter header is refused before any of them is used.
    if (ui32HeaderSize < KitNativeData::kHeaderFixedSize) return Refuse(a_pStream, kChunk, "the instance header", 64);
    if (!Fits(a_pStream, kChunk, "the instance header", ui32HeaderSize)) return false;
    a_pData->m_pHeaderImage = new (std::nothrow) uint8_t[ui32HeaderSize];
    if (!a_pData->m_pHeaderImage) return Refuse(a_pStream, kChunk, "the instance header", ui32HeaderSize);
    a_pData->m_ui32HeaderSize = ui32HeaderSize;
    uint8_t* pImage = a_pData->m_pHeaderImage;
    if (!kitfields::Bytes(a_pStream, pImage, ui32HeaderSize, kChunk, "instance header")) return false;
    // Device objects of the writer mean nothing here.
    std::memset(pImage + kImageIndexBuffer, 0, 4);
    std::memset(pImage + kImageStreams, 0, 4);
    std::memset(pImage + kImageStreams + kStreamRecordSize, 0, 4);
    std::memset(pImage + kImageDeclaration, 0, 4);
    uint32_t ui32Meshes = kitfields::Le32(pImage + kImageMeshCount);
    // The mesh records follow the fixed part inside the image. The subtraction cannot go below
    // zero, as the header size was checked above, and the product is made in 64 bits.
    if (uint64_t(ui32Meshes) * KitNativeData::kMeshRecordSize > ui32HeaderSize - KitNativeData::kHeaderFixedSize) {
        BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunk, "%u meshes beyond the instance header", ui32Meshes);
        return false;
    }
    uint32_t ui32Elements = 0;
    if (!kitfields::U32(a_pStream, &ui32Elements, kChunk, "declaration count") ||
        !Fits(a_pStream, kChunk, "the vertex declaration", uint64_t(ui32Elements) * 8))
        return false;
    // With no elements the declaration stays unallocated. Each element takes 8 bytes.
    if (ui32Elements) {
        a_pData->m_pDeclaration = new (std::nothrow) uint8_t[size_t(ui32Elements) * 8];
        if (!a_pData->m_pDeclaration) return Refuse(a_pStream, kChunk, "the vertex declaration", ui32Elements * 8);
        a_pData->m_ui32DeclarationCount = ui32Elements;
        if (!kitfields::Bytes(a_pStream, a_pData->m_pDeclaration, ui32Elements * 8, kChunk, "vertex declaration"))
            return false;
    }
    uint32_t ui32Indices = kitfields::Le32(pImage + kImageIndexCount);
    // Must be set before the streams are read, since ReadStream works out its sizes from it.
    a_pData->m_ui32VertexCount = kitfields::Le32(pImage + kImageVertexCount);
    if (ui32Indices) {
        if (!Fits(a_pStream, kChunk, "the indices", uint64_t(ui32Indices) * 2)) return false;
        a_pData->m_pIndices = new (std::nothrow) uint16_t[ui32Indices];
        if (!a_pData->m_pIndices) return Refuse(a_pStream, kChunk, "the indices", uint64_t(ui32Indices) * 2);
        a_pData->m_ui32IndexCount = ui32Indices;
        if (!kitfields::U16s(a_pStream, a_pData->m_pIndices, ui32Indices, kChunk, "indices")) return false;
    }
    uint32_t ui32Streams = 0;
    // Both records are stored even when a stream is empty; ui32Streams counts the ones with data.
    for (int s = 0; s < 2; ++s) {
        if (!ReadStream(a_pStream, a_pGeometry, a_pData, s)) return false;
        if (a_pData->m_aaui32StreamRecord[s][0]) ++ui32Streams;
    }
    // Our device never asks for stream offsets: each mesh's indices count from its first
    // vertex, past stream 0's place when there is one stream.
    a_pData->m_bUseOffsets = false;
    kitfields::PutLe32(pImage + kImageUseOffsets, 0);
    const uint32_t* pStream0 = a_pData->m_aaui32StreamRecord[0];
    // ReadStream has set word 1 to 0 for a stream with data, so the base is then 0 and a mesh's
    // base index equals its first vertex. Testing word 2 avoids a division by zero.
    uint32_t ui32Base = ui32Streams < 2 && pStream0[2] ? pStream0[1] / pStream0[2] : 0;
    uint32_t ui32Materials = uint32_t(a_pGeometry->m_Materials.m_i32Count);
    if (ui32Meshes) {
        a_pData->m_pMeshes = new (std::nothrow) KitNativeMesh[ui32Meshes];
        if (!a_pData->m_pMeshes) return Refuse(a_pStream, kChunk, "the meshes", uint64_t(ui32Meshes) * sizeof(KitNativeMesh));
        a_pData->m_ui32MeshCount = ui32Meshes;
    }
    for (uint32_t m = 0; m < ui32Meshes; ++m) {
        // Stays inside the image because the mesh count was checked against the header size.
        uint8_t* pMesh = pImage + KitNativeData::kHeaderFixedSize + m * KitNativeData::kMeshRecordSize;
        uint32_t ui32Material = kitfields::Le32(pMesh + kMeshMaterial);
        if (ui32Material >= ui32Materials) {
            BinStreamFail(a_pStream, KIT_ERR_BAD_DATA, kChunk, "mesh %u names material %u of %u", m, ui32Material,
                          ui32Materials);
            return false;
        }
        KitNativeMesh& mesh = a_pData->m_pMeshes[m];
        mesh.m_ui32FirstVertex = kitfields::Le32(pMesh + kMeshFirstVertex);
        mesh.m_ui32BaseIndex = (ui32Streams < 2 ? ui32Base : 0) + mesh.m_ui32FirstVertex;
        mesh.m_pMaterial = a_pGeometry->m_Materials.m_ppMaterials[ui32Material];
        // Written back so that the image and the KitNativeMesh agree on the base index.
        kitfields::PutLe32(pMesh + kMeshBaseIndex, mesh.m_ui32BaseIndex);
    }
    return chunk.Finish();
}

}  // namespace

bool NativeDataStreamRead(BinStream* a_pStream, uint32_t, void* a_pObject) {
    // This reader too is attached to geometries only. It fills a separate KitNativeData first, so
    // the geometry never points at a half-read one.
    KitGeometry* pGeometry = static_cast<KitGeometry*>(a_pObject);
    KitNativeData* pData = new (std::nothrow) KitNativeData;
    if (!pData) {
        BinStreamFail(a_pStream, KIT_ERR_NO_MEMORY, KIT_PLUGIN_NATIVE_DATA, "no memory for native data");
        return false;
    }
    if (!ReadNativeData(a_pStream, pGeometry, pData)) {
        KitNativeDataDestroy(pData);
        return false;
    }
    // As with the bin mesh, the old data goes only when its replacement is complete.
    KitNativeDataDestroy(pGeometry->m_pNative);
    pGeometry->m_pNative = pData;
    return true;
}

// Has to run before geometries, atomics or materials are read, as ExtensionChunkRead hands chunks
// to readers attached to the object's kind. The bin mesh and native data readers expect a
// KitGeometry, so they must not be attached to another kind.
void KitAttachScenePlugins() {
    KitPlugin binMesh;
    binMesh.m_ui32Id = KIT_PLUGIN_BIN_MESH;
    binMesh.m_pfnRead = BinMeshStreamRead;
    KitPluginAttach(KIT_KIND_GEOMETRY, binMesh);
    KitPlugin native;
    native.m_ui32Id = KIT_PLUGIN_NATIVE_DATA;
    native.m_pfnRead = NativeDataStreamRead;
    KitPluginAttach(KIT_KIND_GEOMETRY, native);
    // One record serves two kinds. For atomics, the words this reader leaves are picked up by
    // KitApplyRightToRender in ReadAtomic.
    KitPlugin rights;
    rights.m_ui32Id = KIT_PLUGIN_RIGHT_TO_RENDER;
    rights.m_pfnRead = RightToRenderChunkRead;
    KitPluginAttach(KIT_KIND_ATOMIC, rights);
    KitPluginAttach(KIT_KIND_MATERIAL, rights);
}
