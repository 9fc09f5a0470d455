/*
 * Builds Kit chunks in memory as byte vectors and, in the other direction, reads Kit files through
 * the library to count what they hold. The builders nest from the inside out: a struct body is
 * written field by field, wrapped with its header, joined to its child chunks and wrapped again,
 * because a header needs the finished body's size. ReadKitFile takes one stream through the
 * header, the version check and the clump or dictionary reader, then counts the objects and frees
 * them. It relies on the library's last-error record, which it clears at the start and copies out
 * on failure.
 */
#include "writers/formats/SceneChunks.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "formats/textures/TexDictionaryStream.h"
#include "platform/kit/textures/KitRaster.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/textures/KitTexDictionary.h"
#include "platform/kit/textures/KitTexture.h"

namespace testdata {

Bytes Cat(std::initializer_list<Bytes> a_Parts) {
    Bytes out;
    for (const Bytes& part : a_Parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Header(uint32_t a_ui32Type, uint32_t a_ui32Size, uint32_t a_ui32Stamp) {
    ByteWriter w;
    w.U32(a_ui32Type).U32(a_ui32Size).U32(a_ui32Stamp);
    return w.bytes;
}

// The size in the header leaves out the header's own 12 bytes: a body of 8 bytes stores 8 and
// makes a chunk of 20.
Bytes Chunk(uint32_t a_ui32Type, const Bytes& a_Body, uint32_t a_ui32Stamp) {
    return Cat({Header(a_ui32Type, static_cast<uint32_t>(a_Body.size()), a_ui32Stamp), a_Body});
}

Bytes Struct(const Bytes& a_Body, uint32_t a_ui32Stamp) { return Chunk(0x1, a_Body, a_ui32Stamp); }

Bytes Extension(std::initializer_list<Bytes> a_Children) {
    Bytes body;
    for (const Bytes& child : a_Children) body.insert(body.end(), child.begin(), child.end());
    // The extension gets the default stamp, as there is no parameter for another; without children
    // it is a bare header of size 0.
    return Chunk(0x3, body);
}

Bytes StringChunk(const std::string& a_Text) {
    Bytes body(a_Text.begin(), a_Text.end());
    // Rounds up to a multiple of 4 with at least one zero byte as terminator: 3 characters take 4
    // bytes, 4 take 8, and an empty text takes 4.
    body.resize((a_Text.size() + 4) & ~size_t(3), 0);
    return Chunk(0x2, body);
}

Bytes WideStringChunk(const std::u16string& a_Text) {
    ByteWriter w;
    // Unlike StringChunk, this adds neither terminator nor padding: three units make a body of 6
    // bytes. A caller that wants a terminator puts it in the text.
    for (char16_t c : a_Text) w.U16(static_cast<uint16_t>(c));
    return Chunk(0x13, w.bytes);
}

Bytes Words(std::initializer_list<uint32_t> a_Words) {
    ByteWriter w;
    for (uint32_t v : a_Words) w.U32(v);
    return w.bytes;
}

Bytes Reals(std::initializer_list<float> a_Reals) {
    ByteWriter w;
    for (float v : a_Reals) w.F32(v);
    return w.bytes;
}

}  // namespace testdata

// ---------------------------------------------------------------- kit files


namespace testdata {

std::string KitTestDataDir() { return K_KIT_TESTDATA_DIR; }

bool HaveKitTestData() { return std::filesystem::is_directory(KitTestDataDir()); }

std::vector<std::string> KitFilesIn(const std::string& a_szDir, std::initializer_list<const char*> a_Extensions) {
    std::vector<std::string> files;
    std::error_code error;
    // With the error code given, a folder that cannot be opened yields the end iterator, so the
    // result is an empty list and not an exception.
    for (const auto& entry : std::filesystem::directory_iterator(a_szDir, error)) {
        std::string name = entry.path().filename().string();
        std::string lower = name;
        // Only the file name is lowered, so the extensions must be passed in lower case. The
        // unsigned char parameter keeps bytes above 127 from reaching tolower as negative values,
        // which is undefined.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        for (const char* szExtension : a_Extensions) {
            std::string ext = szExtension;
            // The name must be longer than the extension, so a file called just ".txd" is not
            // taken for a match.
            if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
                files.push_back(a_szDir + "/" + name);
                // One match is enough; without the break a name that fits two of the extensions
                // would be listed twice.
                break;
            }
        }
    }
    // Directory order is unspecified, so sorting gives callers the same sequence on every machine.
    std::sort(files.begin(), files.end());
    return files;
}

Bytes ReadFileBytes(const std::string& a_szPath) {
    std::ifstream in(a_szPath, std::ios::binary);
    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string KitFileSummary::Line(const std::string& a_szName) const {
    // snprintf cuts a longer line at 511 characters; a dictionary's format list grows with its
    // textures and can reach that.
    char szLine[512];
    if (m_ui32Type == 0x16) {
        std::snprintf(szLine, sizeof(szLine), "%s: version=0x%X textures=%u formats=%s", a_szName.c_str(), m_ui32Version,
                      m_ui32Textures, m_szFormats.c_str());
    } else {
        std::snprintf(szLine, sizeof(szLine),
                      "%s: version=0x%X frames=%u atomics=%u geometries=%u vertices=%u triangles=%u materials=%u "
                      "textures=%u",
                      a_szName.c_str(), m_ui32Version, m_ui32Frames, m_ui32Atomics, m_ui32Geometries, m_ui32Vertices,
                      m_ui32Triangles, m_ui32Materials, m_ui32Textures);
    }
    return szLine;
}

namespace {

// The vertex, triangle, material and texture counts are added to what the summary holds, so it
// must come in zeroed, as ReadKitFile leaves it.
void SummarizeClump(const KitClump* a_pClump, KitFileSummary* a_pSummary) {
    a_pSummary->m_ui32Frames = KitFrameCount(a_pClump->m_pFrame);
    a_pSummary->m_ui32Atomics = KitClumpAtomicCount(a_pClump);
    a_pSummary->m_ui32Geometries = static_cast<uint32_t>(a_pClump->m_i32Geometries);
    for (int32_t i = 0; i < a_pClump->m_i32Geometries; ++i) {
        const KitGeometry* pGeometry = a_pClump->m_ppGeometries[i];
        a_pSummary->m_ui32Vertices += static_cast<uint32_t>(pGeometry->m_i32Vertices);
        a_pSummary->m_ui32Triangles += static_cast<uint32_t>(pGeometry->m_i32Triangles);
        // Counts list entries, shared ones included, while textures below are counted once per
        // distinct material. A list A, B, A with both textured gives 3 materials and 2 textures.
        a_pSummary->m_ui32Materials += static_cast<uint32_t>(pGeometry->m_Materials.m_i32Count);
        // Shared entries name one material chunk.
        for (int32_t m = 0; m < pGeometry->m_Materials.m_i32Count; ++m) {
            const KitMaterial* pMaterial = pGeometry->m_Materials.m_ppMaterials[m];
            bool bFirst = true;
            // Compares pointers with the earlier entries of this geometry only; a material object
            // used by two geometries would count in both.
            for (int32_t e = 0; e < m; ++e) bFirst = bFirst && pGeometry->m_Materials.m_ppMaterials[e] != pMaterial;
            if (bFirst && pMaterial->m_bTextured) ++a_pSummary->m_ui32Textures;
        }
    }
}

// Returns null for a format without a name here, which makes the caller print the number.
const char* D3DFormatName(uint32_t a_ui32Format) {
    switch (a_ui32Format) {
        case KIT_D3D_A8R8G8B8: return "A8R8G8B8";
        case KIT_D3D_X8R8G8B8: return "X8R8G8B8";
        case KIT_D3D_R5G6B5: return "R5G6B5";
        case KIT_D3D_X1R5G5B5: return "X1R5G5B5";
        case KIT_D3D_A1R5G5B5: return "A1R5G5B5";
        case KIT_D3D_A4R4G4B4: return "A4R4G4B4";
        case KIT_D3D_P8: return "P8";
        case KIT_D3D_L8: return "L8";
        case KIT_D3D_A8L8: return "A8L8";
        default: return nullptr;
    }
}

// Texture dictionaries (.txd): the textures and the Direct3D format of each, as a
// FourCC or a name when it has one, else its number.
bool SummarizeTexDictionary(BinStream* a_pStream, KitFileSummary* a_pSummary) {
    KitTexDictionary* pDictionary = TexDictionaryStreamRead(a_pStream);
    if (!pDictionary) return false;
    for (const KitTexture* pTexture = pDictionary->m_pFirst; pTexture; pTexture = pTexture->m_pNext) {
        ++a_pSummary->m_ui32Textures;
        // A texture without a raster still gets an entry, as format 0, so the format list has as
        // many items as there are textures.
        uint32_t ui32Format = pTexture->m_pRaster ? pTexture->m_pRaster->m_ui32D3DFormat : 0;
        char szFormat[16];
        // A value with its top byte set is taken as a FourCC, whose first character is the lowest
        // byte: 0x31545844 prints as DXT1. Smaller values are looked up by name. The buffer of 16
        // holds the longest plain number, 10 digits.
        if (ui32Format > 0xFFFFFF)
            std::snprintf(szFormat, sizeof(szFormat), "%c%c%c%c", char(ui32Format), char(ui32Format >> 8),
                          char(ui32Format >> 16), char(ui32Format >> 24));
        else if (const char* szName = D3DFormatName(ui32Format))
            std::snprintf(szFormat, sizeof(szFormat), "%s", szName);
        else
            std::snprintf(szFormat, sizeof(szFormat), "%u", ui32Format);
        if (!a_pSummary->m_szFormats.empty()) a_pSummary->m_szFormats += ",";
        a_pSummary->m_szFormats += szFormat;
    }
    // The dictionary belongs to this function once read. The summary keeps copies of the text, so
    // nothing in it points into what is freed here.
    KitTexDictionaryDestroy(pDictionary);
    return true;
}

}  // namespace

bool ReadKitFile(const uint8_t* a_pData, size_t a_Size, KitFileSummary* a_pSummary, std::string* a_pError) {
    KitAttachPlugins();
    KitErrorClear();  // what a refusal reports is its own
    *a_pSummary = KitFileSummary{};
    BinStream* pStream = BinStreamOpenMemory(a_pData, static_cast<uint32_t>(a_Size));
    bool bOk = pStream != nullptr;
    ChunkHeaderInfo info;
    if (bOk) bOk = BinStreamReadChunkHeaderInfo(pStream, &info) != nullptr;
    // The version is checked before the body is touched, so a refused file leaves the summary all
    // zero apart from the error text.
    if (bOk && !KitVersionAccepted(info.m_ui32Version)) {
        BinStreamFail(pStream, KIT_ERR_BAD_VERSION, info.m_ui32Type, "version 0x%X", info.m_ui32Version);
        bOk = false;
    }
    if (bOk) {
        // Type and version are stored before the body is read, so they remain set when the clump
        // or dictionary reader fails later.
        a_pSummary->m_ui32Type = info.m_ui32Type;
        a_pSummary->m_ui32Version = info.m_ui32Version;
        // The scope ends with this block, before BinStreamClose below, so it never outlives the
        // stream it was given.
        BinStreamChunkScope scope(pStream, info.m_ui32Size);
        if (info.m_ui32Type == CHUNK_CLUMP) {
            KitClump* pClump = ClumpStreamRead(pStream);
            bOk = pClump != nullptr;
            // The summary takes only numbers from the clump, which can therefore be destroyed
            // right after.
            if (bOk) SummarizeClump(pClump, a_pSummary);
            KitClumpDestroy(pClump);
        } else if (info.m_ui32Type == CHUNK_TEXTURE_DICTIONARY) {
            bOk = SummarizeTexDictionary(pStream, a_pSummary);
        } else {
            BinStreamFail(pStream, KIT_ERR_BAD_DATA, info.m_ui32Type, "not a clump or a texture dictionary");
            bOk = false;
        }
    }
    // The message is copied out before the stream is closed. On success a_pError is left as it
    // was, and it may be null when the caller wants no text.
    if (!bOk && a_pError) *a_pError = KitLastError().m_szMessage;
    BinStreamClose(pStream, nullptr);
    return bOk;
}

}  // namespace testdata

// ---------------------------------------------------------------- scene chunks

namespace testdata {

namespace {

// Twelve floats (48 bytes), the parent index and a zero word make the 56 bytes of one frame. The
// parent is written unchecked, so a test can also store a bad one.
Bytes Frame56(const SceneFrame& a_Frame) {
    ByteWriter w;
    for (const float* v : {a_Frame.m_afRight, a_Frame.m_afUp, a_Frame.m_afAt, a_Frame.m_afPos})
        w.F32(v[0]).F32(v[1]).F32(v[2]);
    w.I32(a_Frame.m_i32Parent).U32(0);
    return w.bytes;
}

// Cat for a number of parts known only at run time, which an initializer list cannot hold.
Bytes Concat(const std::vector<Bytes>& a_Parts) {
    Bytes out;
    for (const Bytes& part : a_Parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

Bytes FrameListChunk(const std::vector<SceneFrame>& a_Frames, std::vector<Bytes> a_Extensions) {
    ByteWriter body;
    body.U32(static_cast<uint32_t>(a_Frames.size()));
    for (const SceneFrame& frame : a_Frames) body.Raw(Frame56(frame));
    std::vector<Bytes> parts = {Struct(body.bytes)};
    // There must be one extension per frame, in frame order, since nothing else ties them
    // together. Frames past the end of a_Extensions get an empty one, and surplus extensions are
    // dropped.
    for (size_t i = 0; i < a_Frames.size(); ++i) parts.push_back(i < a_Extensions.size() ? a_Extensions[i] : Extension());
    return Chunk(0xE, Concat(parts));
}

Bytes MaterialChunk(const SceneMaterial& a_Material) {
    ByteWriter w;
    w.U32(0);
    for (uint8_t c : a_Material.m_aui8Colour) w.U8(c);
    // This flag and the texture chunk below hang on the same test and must stay in step: the flag
    // announces whether a texture chunk follows the struct.
    w.U32(0).U32(a_Material.m_szTexture.empty() ? 0 : 1);
    for (float f : a_Material.m_afCoefficients) w.F32(f);
    Bytes texture = a_Material.m_szTexture.empty() ? Bytes{} : TextureChunk(a_Material.m_szTexture);
    return Chunk(0x7, Cat({Struct(w.bytes), texture, a_Material.m_Extension}));
}

Bytes MaterialListChunk(const std::vector<int32_t>& a_Entries, const std::vector<SceneMaterial>& a_Materials) {
    ByteWriter w;
    w.U32(static_cast<uint32_t>(a_Entries.size()));
    size_t next = 0;
    // The first part is held free for the struct, which must precede the materials but is complete
    // only after the loop over the entries.
    std::vector<Bytes> parts = {Bytes{}};
    for (int32_t entry : a_Entries) {
        w.I32(entry);
        // Other entries are written as they are and bring no chunk. Entries -1, 0, -1 with two
        // materials give a count of 3 and two material chunks. When the materials run out, a
        // further -1 is still written, without a chunk.
        if (entry == -1 && next < a_Materials.size()) parts.push_back(MaterialChunk(a_Materials[next++]));
    }
    parts[0] = Struct(w.bytes);
    return Chunk(0x8, Concat(parts));
}

// Writes the counts, the per-vertex arrays, the triangles and then the morph targets. The default
// geometry takes 16 bytes of counts, 24 of texture coordinates, 8 for its triangle, 24 for the
// sphere and flags, and 36 each for positions and normals: 144 in all.
Bytes GeometryStruct(const SceneGeometry& a_Geometry) {
    const SceneGeometry& g = a_Geometry;
    ByteWriter w;
    w.U32(g.m_ui32Format).U32(static_cast<uint32_t>(g.m_Triangles.size())).U32(g.m_ui32Vertices).U32(g.m_ui32MorphTargets);
    // The native bit or a vertex count of 0 drops every array, triangles included, though the
    // counts above keep their values.
    bool bArrays = !(g.m_ui32Format & 0x01000000) && g.m_ui32Vertices > 0;
    uint32_t sets = (g.m_ui32Format >> 16) & 0xFF;
    // Bits 16 to 23 give the number of sets; only when they are 0 do the flags decide. 0x00010076
    // gives 1 from the count, 0x84 gives 2 from bit 0x80, and 0x04 alone gives 1.
    if (!sets) sets = (g.m_ui32Format & 0x80) ? 2 : (g.m_ui32Format & 0x04) ? 1 : 0;
    if (bArrays) {
        // The first byte is the vertex number, so colours can be told apart; it starts again at 0
        // from vertex 256.
        if (g.m_ui32Format & 0x08)
            for (uint32_t v = 0; v < g.m_ui32Vertices; ++v) w.U8(uint8_t(v)).U8(2).U8(3).U8(255);
        for (uint32_t s = 0; s < sets; ++s)
            for (uint32_t v = 0; v < g.m_ui32Vertices; ++v) {
                // The caller's list must cover all vertices or it is ignored as a whole, and it is
                // repeated for every set. The placeholder differs by vertex and set: vertex 3 in
                // set 1 gets (0.75, 0.5).
                if (g.m_TexCoords.size() >= 2 * g.m_ui32Vertices)
                    w.F32(g.m_TexCoords[2 * v]).F32(g.m_TexCoords[2 * v + 1]);
                else
                    w.F32(0.25f * v).F32(0.5f * s);
            }
        // The stored order is vertex 1, vertex 0, material, vertex 2: a triangle 0, 1, 2 with
        // material 5 is written as 1, 0, 5, 2.
        for (const SceneTriangle& t : g.m_Triangles)
            w.U16(t.m_aui16Vertex[1]).U16(t.m_aui16Vertex[0]).U16(t.m_ui16Material).U16(t.m_aui16Vertex[2]);
    }
    for (uint32_t m = 0; m < g.m_ui32MorphTargets; ++m) {
        bool bPositions = bArrays && g.m_bPositions, bNormals = bArrays && g.m_bNormals;
        // Each morph target gets the same sphere; values missing from the list become 0 and those
        // after the fourth are ignored.
        for (size_t k = 0; k < 4; ++k) w.F32(k < g.m_afSphere.size() ? g.m_afSphere[k] : 0.0f);
        // The flags tell which arrays follow, so the same two values must steer the loops below. A
        // native geometry stores 0 for both but still has its sphere.
        w.U32(bPositions).U32(bNormals);
        bool bOwnPositions = g.m_Positions.size() >= 3 * g.m_ui32Vertices;
        bool bOwnNormals = g.m_Normals.size() >= 3 * g.m_ui32Vertices;
        if (bPositions)
            for (uint32_t v = 0; v < g.m_ui32Vertices; ++v) {
                // Given positions are the same for each morph target, while the placeholder puts
                // the target's number in y, so the targets differ.
                if (bOwnPositions)
                    w.F32(g.m_Positions[3 * v]).F32(g.m_Positions[3 * v + 1]).F32(g.m_Positions[3 * v + 2]);
                else
                    w.F32(float(v)).F32(float(m)).F32(1);
            }
        if (bNormals)
            for (uint32_t v = 0; v < g.m_ui32Vertices; ++v) {
                if (bOwnNormals)
                    w.F32(g.m_Normals[3 * v]).F32(g.m_Normals[3 * v + 1]).F32(g.m_Normals[3 * v + 2]);
                else
                    w.F32(0).F32(0).F32(1);
            }
    }
    return w.bytes;
}

Bytes GeometryChunk(const SceneGeometry& a_Geometry) {
    // The extension is made with Chunk because Extension takes only an initializer list and the
    // children here are a vector.
    return Chunk(0xF, Cat({Struct(GeometryStruct(a_Geometry)),
                           MaterialListChunk(a_Geometry.m_MaterialEntries, a_Geometry.m_Materials),
                           Chunk(0x3, Concat(a_Geometry.m_ExtensionChildren))}));
}

Bytes BinMeshChunk(uint32_t a_ui32Kind, const std::vector<std::pair<uint32_t, std::vector<uint32_t>>>& a_Meshes) {
    ByteWriter w;
    uint32_t total = 0;
    // The total stands before the meshes, so it is summed in a pass of its own. Meshes of 3 and 6
    // indices store 9 and make a body of 12 + 20 + 32 = 64 bytes.
    for (const auto& mesh : a_Meshes) total += static_cast<uint32_t>(mesh.second.size());
    w.U32(a_ui32Kind).U32(static_cast<uint32_t>(a_Meshes.size())).U32(total);
    for (const auto& mesh : a_Meshes) {
        w.U32(static_cast<uint32_t>(mesh.second.size())).U32(mesh.first);
        for (uint32_t index : mesh.second) w.U32(index);
    }
    return Chunk(0x50E, w.bytes);
}

namespace {

// Words of the writer's device objects: the reader must not keep them.
constexpr uint32_t kWriterIndexBuffer = 0xDEAD0008;
constexpr uint32_t kWriterDeclaration = 0xDEAD0034;
constexpr uint32_t kWriterBaseIndex = 0xDEAD0014;

// The header image, the bin mesh and the triangle count all take their total from here, so they
// agree.
uint32_t NativeIndexCount(const SceneNativeGeometry& a_Geometry) {
    uint32_t total = 0;
    for (const SceneNativeMesh& mesh : a_Geometry.m_Meshes) total += static_cast<uint32_t>(mesh.m_Indices.size());
    return total;
}

}  // namespace

Bytes NativeDataChunk(const SceneNativeGeometry& a_Geometry) {
    const SceneNativeGeometry& g = a_Geometry;
    // The image has its own writer because its size goes in front of it. Its fixed part is 64
    // bytes: four words, four for each of the two streams, and four more; one record per mesh
    // follows.
    ByteWriter image;
    image.U32(0).U32(static_cast<uint32_t>(g.m_Meshes.size())).U32(kWriterIndexBuffer).U32(0);
    for (const SceneNativeStream& stream : g.m_aStreams)
        image.U32(stream.m_ui32Buffer).U32(stream.m_ui32Offset).U32(stream.m_ui32Stride).U32(0);
    image.U32(1).U32(kWriterDeclaration).U32(NativeIndexCount(g)).U32(g.m_ui32Vertices);
    for (const SceneNativeMesh& mesh : g.m_Meshes) {
        image.U32(static_cast<uint32_t>(mesh.m_Indices.size())).U32(mesh.m_ui32FirstVertex).U32(mesh.m_ui32Material);
        image.Zeros(8).U32(kWriterBaseIndex).Zeros(12);
    }
    ByteWriter w;
    w.U32(g.m_ui32Platform).U32(static_cast<uint32_t>(image.Size())).Raw(image.bytes);
    // The count includes the end element written after the loop: three elements store 4.
    w.U32(static_cast<uint32_t>(g.m_Declaration.size() + 1));
    for (const SceneNativeElement& e : g.m_Declaration)
        w.U16(e.m_ui16Stream).U16(e.m_ui16Offset).U8(e.m_ui8Type).U8(0).U8(e.m_ui8Usage).U8(e.m_ui8UsageIndex);
    w.U16(0xFF).U16(0).U8(17).U8(0).U8(0).U8(0);  // the end element
    // The indices carry no counts of their own; the split between meshes is found only in the
    // image's mesh records, so both loops must go in the same order.
    for (const SceneNativeMesh& mesh : g.m_Meshes)
        for (uint16_t index : mesh.m_Indices) w.U16(index);
    for (const SceneNativeStream& stream : g.m_aStreams) {
        w.U32(stream.m_ui32Buffer).U32(stream.m_ui32Offset).U32(stream.m_ui32Stride).U32(0);
        // Without a buffer the stream is only its four words. The data has no length in front, so
        // it must be exactly vertex count times stride bytes, or what follows is misplaced.
        if (stream.m_ui32Buffer) w.Raw(stream.m_Data);
    }
    return Chunk(0x510, Struct(w.bytes));
}

Bytes NativeGeometryChunk(const SceneNativeGeometry& a_Geometry) {
    const SceneNativeGeometry& g = a_Geometry;
    // Written here and not with BinMeshChunk, which would put the indices after each mesh; in the
    // native form they are in the native data.
    ByteWriter binMesh;
    binMesh.U32(g.m_ui32MeshKind).U32(static_cast<uint32_t>(g.m_Meshes.size())).U32(NativeIndexCount(g));
    for (const SceneNativeMesh& mesh : g.m_Meshes)
        binMesh.U32(static_cast<uint32_t>(mesh.m_Indices.size())).U32(mesh.m_ui32Material);
    SceneGeometry plain;
    // The native bit makes GeometryStruct leave out the arrays, so only counts, spheres and flags
    // remain.
    plain.m_ui32Format = g.m_ui32Format | 0x01000000;
    plain.m_ui32Vertices = g.m_ui32Vertices;
    // Only the number of these triangles reaches the bytes, since a native struct writes no
    // triangle data: 12 indices store a count of 4.
    plain.m_Triangles.assign(NativeIndexCount(g) / 3, SceneTriangle{{0, 0, 0}, 0});
    plain.m_ui32MorphTargets = g.m_ui32MorphTargets;
    plain.m_MaterialEntries = g.m_MaterialEntries;
    plain.m_Materials = g.m_Materials;
    plain.m_ExtensionChildren = {Chunk(0x50E, binMesh.bytes), NativeDataChunk(g)};
    plain.m_ExtensionChildren.insert(plain.m_ExtensionChildren.end(), g.m_ExtensionChildren.begin(),
                                     g.m_ExtensionChildren.end());
    return GeometryChunk(plain);
}

// The geometry goes between struct and extension when the atomic carries its own, as in the team
// dictionary. In a clump it is empty and the index points into the geometry list.
Bytes AtomicChunk(int32_t a_i32Frame, int32_t a_i32Geometry, uint32_t a_ui32Flags, const Bytes& a_Geometry,
                  const Bytes& a_Extension) {
    ByteWriter w;
    w.I32(a_i32Frame).I32(a_i32Geometry).U32(a_ui32Flags).U32(0);
    return Chunk(0x14, Cat({Struct(w.bytes), a_Geometry, a_Extension}));
}

Bytes LightChunk(uint16_t a_ui16Type, float a_fRadius, float a_fRed, float a_fGreen, float a_fBlue) {
    ByteWriter w;
    // The last two values are 16 bits each and share one word, with the type in the second half;
    // the struct is 24 bytes.
    w.F32(a_fRadius).F32(a_fRed).F32(a_fGreen).F32(a_fBlue).F32(-1.0f).U16(3).U16(a_ui16Type);
    return Chunk(0x12, Cat({Struct(w.bytes), Extension()}));
}

Bytes CameraChunk(float a_fNear, float a_fFar, int32_t a_i32Projection) {
    ByteWriter w;
    // The seventh value is derived from the far distance: far 100 stores 50.
    w.F32(0.5f).F32(0.4f).F32(0).F32(0).F32(a_fNear).F32(a_fFar).F32(a_fFar / 2).I32(a_i32Projection);
    return Chunk(0x5, Cat({Struct(w.bytes), Extension()}));
}

// The order is fixed: counts, frame list, geometry list, atomics, lights, cameras, extension.
// Frame and geometry indices are not checked against the lists, so a caller can build a clump with
// bad references.
Bytes ClumpChunk(const SceneClump& a_Clump) {
    ByteWriter counts;
    counts.U32(static_cast<uint32_t>(a_Clump.m_Atomics.size()))
        .U32(static_cast<uint32_t>(a_Clump.m_LightFrames.size()))
        .U32(static_cast<uint32_t>(a_Clump.m_CameraFrames.size()));
    std::vector<Bytes> geometries = {Struct(Words({static_cast<uint32_t>(a_Clump.m_Geometries.size())}))};
    for (const SceneGeometry& g : a_Clump.m_Geometries) geometries.push_back(GeometryChunk(g));
    std::vector<Bytes> parts = {Struct(counts.bytes), FrameListChunk(a_Clump.m_Frames, a_Clump.m_FrameExtensions), Chunk(0x1A, Concat(geometries))};
    for (const auto& atomic : a_Clump.m_Atomics) parts.push_back(AtomicChunk(atomic.first, atomic.second));
    // The light itself has no frame field, so a struct with the frame index goes right before it;
    // cameras below work the same way.
    for (int32_t frame : a_Clump.m_LightFrames)
        parts.push_back(Cat({Struct(Words({uint32_t(frame)})), LightChunk(2, 1, 0.5f, 0.5f, 0.5f)}));
    for (int32_t frame : a_Clump.m_CameraFrames)
        parts.push_back(Cat({Struct(Words({uint32_t(frame)})), CameraChunk(0.1f, 100)}));
    parts.push_back(Extension());
    return Chunk(0x10, Concat(parts));
}

namespace {
// A small atomic with its geometry, as the dictionary stores them.
Bytes TeamAtomic(const SceneGeometry& a_Geometry) { return AtomicChunk(0, 0, 5, GeometryChunk(a_Geometry)); }
}  // namespace

Bytes TeamDictionaryChunk(const std::vector<SceneTeamElement>& a_Elements) {
    return TeamDictionaryChunk(a_Elements, SceneGeometry{});
}

Bytes TeamDictionaryChunk(const std::vector<SceneTeamElement>& a_Elements, const SceneGeometry& a_Geometry) {
    ByteWriter w;
    // The 7 is the number of slots and must match the loop over the mask bits below.
    w.U32(static_cast<uint32_t>(a_Elements.size())).U32(7);
    for (const SceneTeamElement& e : a_Elements) w.U32(e.m_ui32Mask);
    Bytes body = Struct(w.bytes);
    // The fields after the struct's own bytes follow it directly.
    for (const SceneTeamElement& e : a_Elements) {
        body = Cat({body, Words({uint32_t(e.m_i32Kind)})});
        for (int s = 0; s < 7; ++s) {
            // Bits 0 to 6 each ask for one atomic: mask 0x5 writes slots 0 and 2. Higher bits are
            // stored in the mask but bring no atomic.
            if (!(e.m_ui32Mask & (1u << s))) continue;
            body = Cat({body, TeamAtomic(a_Geometry)});
            // The node identifier follows every atomic of the element, not the element once.
            if (e.m_i32Kind == 1) body = Cat({body, Words({uint32_t(e.m_i32NodeId)})});
        }
    }
    return Chunk(0x22, body);
}

Bytes TeamChunk(uint32_t a_ui32Elements, const std::vector<SceneTeamPlayer>& a_Players,
                const std::vector<SceneTeamOverride>& a_Overrides, float a_fDistance) {
    ByteWriter w;
    // The fourth value is 5 divided by the distance, 0.5 for the default of 10, so the distance
    // must not be 0.
    w.U32(a_ui32Elements).U32(static_cast<uint32_t>(a_Players.size())).F32(a_fDistance).F32(5.0f / a_fDistance);
    Bytes body = Struct(w.bytes);
    for (const SceneTeamPlayer& p : a_Players) {
        ByteWriter pw;
        pw.F32(0).F32(1).F32(0).F32(2).I32(p.m_i32Flags).I32(11).I32(12);
        // The player's record holds no element count, so exactly a_ui32Elements values are
        // written: a short list is filled with -1 and a long one is cut.
        for (uint32_t e = 0; e < a_ui32Elements; ++e) pw.I32(e < p.m_Elements.size() ? p.m_Elements[e] : -1);
        SceneClump clump;
        clump.m_Frames = p.m_Frames;
        clump.m_FrameExtensions = p.m_FrameExtensions;
        // A new SceneClump starts with one geometry and one atomic, so both must be cleared to
        // leave only the frames.
        clump.m_Geometries.clear();
        clump.m_Atomics.clear();
        body = Cat({body, pw.bytes, ClumpChunk(clump)});
    }
    for (const SceneTeamOverride& o : a_Overrides) {
        ByteWriter ow;
        for (int32_t v : o.m_aiFields) ow.I32(v);
        // A first field other than 0 brings a texture chunk right after the five words; with 0 the
        // texture name is ignored.
        body = Cat({body, ow.bytes, o.m_aiFields[0] ? TextureChunk(o.m_szTexture) : Bytes{}});
    }
    // No count of overrides is stored; five zero words, shaped like an override of kind 0, follow
    // the last one and are written even when there are none.
    body = Cat({body, Words({0, 0, 0, 0, 0})});
    return Chunk(0x1C, body);
}

}  // namespace testdata
