#pragma once
// Kit chunks built byte by byte: headers, strings, extensions and the scene chunks
// (frame lists, geometries, materials, atomics, clumps, lights, cameras, teams).
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kStamp37002 = 0x1C020065;  // version 0x37002, build 0x65
constexpr uint32_t kStamp36003 = 0x1803FFFF;  // version 0x36003, build 0xFFFF
constexpr uint32_t kStamp35000 = 0x350;        // old form of version 0x35000

Bytes Cat(std::initializer_list<Bytes> a_Parts);
Bytes Header(uint32_t a_ui32Type, uint32_t a_ui32Size, uint32_t a_ui32Stamp = kStamp37002);
// A chunk whose size is its body's.
Bytes Chunk(uint32_t a_ui32Type, const Bytes& a_Body, uint32_t a_ui32Stamp = kStamp37002);
Bytes Struct(const Bytes& a_Body, uint32_t a_ui32Stamp = kStamp37002);
Bytes Extension(std::initializer_list<Bytes> a_Children = {});
Bytes StringChunk(const std::string& a_Text);
Bytes WideStringChunk(const std::u16string& a_Text);
Bytes Words(std::initializer_list<uint32_t> a_Words);
Bytes Reals(std::initializer_list<float> a_Reals);

// ---------------------------------------------------------------- scene chunks

struct SceneFrame {
    float m_afRight[3] = {1, 0, 0};
    float m_afUp[3] = {0, 1, 0};
    float m_afAt[3] = {0, 0, 1};
    float m_afPos[3] = {0, 0, 0};
    int32_t m_i32Parent = -1;
};
Bytes FrameListChunk(const std::vector<SceneFrame>& a_Frames, std::vector<Bytes> a_Extensions = {});

struct SceneMaterial {
    uint8_t m_aui8Colour[4] = {255, 255, 255, 255};
    std::string m_szTexture;  // textured when not empty
    float m_afCoefficients[3] = {1, 1, 1};
    Bytes m_Extension = Extension();
};
// Texture chunk (0x6); defined with the texture family's writers.
Bytes TextureChunk(const std::string& a_szName, const std::string& a_szMask = "", uint32_t a_ui32Word = 0x1106);
Bytes MaterialChunk(const SceneMaterial& a_Material);
// Entries -1 take the next of a_Materials.
Bytes MaterialListChunk(const std::vector<int32_t>& a_Entries, const std::vector<SceneMaterial>& a_Materials);

struct SceneTriangle {
    uint16_t m_aui16Vertex[3];
    uint16_t m_ui16Material;
};
struct SceneGeometry {
    uint32_t m_ui32Format = 0x00010076;  // positions, textured, normals, one set
    uint32_t m_ui32Vertices = 3;
    std::vector<SceneTriangle> m_Triangles = {{{0, 1, 2}, 0}};
    uint32_t m_ui32MorphTargets = 1;
    bool m_bPositions = true;
    bool m_bNormals = true;
    std::vector<int32_t> m_MaterialEntries = {-1};
    std::vector<SceneMaterial> m_Materials = {SceneMaterial{}};
    std::vector<Bytes> m_ExtensionChildren;
    // Explicit vertex data; when empty the writer makes a placeholder pattern.
    std::vector<float> m_Positions;   // x, y, z per vertex
    std::vector<float> m_Normals;     // x, y, z per vertex
    std::vector<float> m_TexCoords;   // u, v per vertex (every set)
    std::vector<float> m_afSphere = {0, 0, 0, 1};  // centre and radius of the morph target
};
// The struct's data alone, then the whole geometry chunk.
Bytes GeometryStruct(const SceneGeometry& a_Geometry);
Bytes GeometryChunk(const SceneGeometry& a_Geometry);
// Bin mesh child: per mesh its material and indices.
Bytes BinMeshChunk(uint32_t a_ui32Kind, const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& a_Meshes);

// ---------------------------------------------------------------- native geometries

// A native geometry in the Direct3D 9 layout (format bit 0x01000000): a struct without
// arrays, a bin mesh of index counts and materials without indices, then the native-data
// chunk (0x510): the instance header image, the vertex declaration, the meshes' indices
// one after the other and two vertex streams.
struct SceneNativeElement {
    uint16_t m_ui16Stream = 0;
    uint16_t m_ui16Offset = 0;
    uint8_t m_ui8Type = 2;        // declaration type: 1 two floats, 2 three floats, 4 colour
    uint8_t m_ui8Usage = 0;       // 0 position, 3 normal, 5 texture coordinates, 10 colour
    uint8_t m_ui8UsageIndex = 0;
};
struct SceneNativeStream {
    uint32_t m_ui32Buffer = 0;  // not 0 when the stream has data
    uint32_t m_ui32Offset = 0;  // the writer's place of the data in its shared buffer
    uint32_t m_ui32Stride = 0;
    Bytes m_Data;               // vertex count x stride bytes
};
struct SceneNativeMesh {
    uint32_t m_ui32FirstVertex = 0;
    uint32_t m_ui32Material = 0;  // index into the material list
    std::vector<uint16_t> m_Indices;
};
struct SceneNativeGeometry {
    uint32_t m_ui32Format = 0x01000076;  // native; positions, textured, normals, both options
    uint32_t m_ui32Platform = 9;
    uint32_t m_ui32Vertices = 0;  // the header's total vertex count, and the struct's
    uint32_t m_ui32MorphTargets = 1;
    uint32_t m_ui32MeshKind = 0;  // of the bin mesh: 0 lists, 1 strips
    std::vector<SceneNativeMesh> m_Meshes;
    std::vector<SceneNativeElement> m_Declaration;  // the writer adds the end element
    SceneNativeStream m_aStreams[2];
    std::vector<int32_t> m_MaterialEntries = {-1};
    std::vector<SceneMaterial> m_Materials = {SceneMaterial{}};
    std::vector<Bytes> m_ExtensionChildren;  // after the bin mesh and the native data
};
// The native-data plugin chunk alone, then the whole geometry chunk.
Bytes NativeDataChunk(const SceneNativeGeometry& a_Geometry);
Bytes NativeGeometryChunk(const SceneNativeGeometry& a_Geometry);

Bytes AtomicChunk(int32_t a_i32Frame, int32_t a_i32Geometry, uint32_t a_ui32Flags = 5, const Bytes& a_Geometry = {},
                  const Bytes& a_Extension = Extension());
Bytes LightChunk(uint16_t a_ui16Type, float a_fRadius, float a_fRed, float a_fGreen, float a_fBlue);
Bytes CameraChunk(float a_fNear, float a_fFar, int32_t a_i32Projection = 1);

struct SceneClump {
    std::vector<SceneFrame> m_Frames = {SceneFrame{}};
    std::vector<SceneGeometry> m_Geometries = {SceneGeometry{}};
    // (frame index, geometry index) per atomic.
    std::vector<std::pair<int32_t, int32_t>> m_Atomics = {{0, 0}};
    std::vector<int32_t> m_LightFrames;
    std::vector<int32_t> m_CameraFrames;
    std::vector<Bytes> m_FrameExtensions;  // per frame; missing ones are empty
};
Bytes ClumpChunk(const SceneClump& a_Clump);

// Team dictionary: per element its kind, and per set slot an atomic (with node identifier for kind 1).
struct SceneTeamElement {
    int32_t m_i32Kind = 2;
    uint32_t m_ui32Mask = 0;
    int32_t m_i32NodeId = 7;
};
Bytes TeamDictionaryChunk(const std::vector<SceneTeamElement>& a_Elements);
// The same with every slot's atomic over the given geometry.
Bytes TeamDictionaryChunk(const std::vector<SceneTeamElement>& a_Elements, const SceneGeometry& a_Geometry);
struct SceneTeamPlayer {
    int32_t m_i32Flags = 1;
    std::vector<int32_t> m_Elements;  // one per dictionary element
    // The player's clump: its frames (with their extensions), no geometry.
    std::vector<SceneFrame> m_Frames = {SceneFrame{}};
    std::vector<Bytes> m_FrameExtensions;
};
struct SceneTeamOverride {
    int32_t m_aiFields[5] = {0, 0, 0, 0, 0};  // kind, element, slot, material, player
    std::string m_szTexture;
};
Bytes TeamChunk(uint32_t a_ui32Elements, const std::vector<SceneTeamPlayer>& a_Players,
                const std::vector<SceneTeamOverride>& a_Overrides, float a_fDistance = 10.0f);

// ---------------------------------------------------------------- kit files

// The shared folder of real kit files; tests that read it skip when it is absent (a
// checkout on its own has none).
std::string KitTestDataDir();
bool HaveKitTestData();
// The files of a folder whose names end with one of the extensions (any case), sorted.
std::vector<std::string> KitFilesIn(const std::string& a_szDir, std::initializer_list<const char*> a_Extensions);
Bytes ReadFileBytes(const std::string& a_szPath);

// What one kit file holds.
struct KitFileSummary {
    uint32_t m_ui32Type = 0;
    uint32_t m_ui32Version = 0;
    uint32_t m_ui32Frames = 0;
    uint32_t m_ui32Atomics = 0;
    uint32_t m_ui32Geometries = 0;
    uint32_t m_ui32Vertices = 0;
    uint32_t m_ui32Triangles = 0;
    uint32_t m_ui32Materials = 0;
    uint32_t m_ui32Textures = 0;
    std::string m_szFormats;  // texture dictionaries: the native formats
    std::string Line(const std::string& a_szName) const;
};
// Reads the top-level chunk of a kit file (a clump or a texture dictionary) and stops at
// its end; false with the kit's message when the read fails.
bool ReadKitFile(const uint8_t* a_pData, size_t a_Size, KitFileSummary* a_pSummary, std::string* a_pError);

}  // namespace testdata
