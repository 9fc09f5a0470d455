// Every kit file of the shared folder, and of KIT_SAMPLE_DIR when it is set, reads whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "formats/BinStream.h"
#include "formats/scene/ClumpStream.h"
#include "formats/KitError.h"
#include "formats/KitPlugins.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/formats/SceneChunks.h"
#include "writers/formats/TextureChunks.h"

using namespace testdata;

namespace {

// Without a slash find_last_of returns npos, and npos + 1 wraps to 0, so the whole string comes
// back.
std::string BaseName(const std::string& a_szPath) { return a_szPath.substr(a_szPath.find_last_of('/') + 1); }

// Prints one line per file; any read error fails.
std::vector<std::string> ReadEvery(const std::vector<std::string>& a_Files) {
    std::vector<std::string> lines;
    for (const std::string& path : a_Files) {
        Bytes bytes = ReadFileBytes(path);
        KitFileSummary summary;
        std::string error;
        bool bOk = ReadKitFile(bytes.data(), bytes.size(), &summary, &error);
        EXPECT_TRUE(bOk) << path << ": " << error;
        // A file that fails is reported but gets no line, so the rest are still read and the
        // caller can compare the counts.
        if (!bOk) continue;
        lines.push_back(summary.Line(BaseName(path)));
        std::printf("%s\n", lines.back().c_str());
    }
    return lines;
}

TEST(KitFilesTest, EveryFileReadsWhole) {
    if (!HaveKitTestData()) GTEST_SKIP() << "no shared kit files at " << KitTestDataDir();
    std::vector<std::string> files = KitFilesIn(KitTestDataDir(), {".dff", ".txd"});
    // These are the four files listed in SharedFilesHoldWhatTheirChunksSay. They are counted
    // before the samples join them, whose number is not known.
    ASSERT_EQ(files.size(), 4u) << KitTestDataDir();
    // getenv returns null for an unset variable; then the shared files alone are read.
    if (const char* szSamples = std::getenv("KIT_SAMPLE_DIR")) {
        std::vector<std::string> samples = KitFilesIn(szSamples, {".dff", ".txd"});
        files.insert(files.end(), samples.begin(), samples.end());
    }
    EXPECT_EQ(ReadEvery(files).size(), files.size());
}

// A sample folder as KIT_SAMPLE_DIR would name it: dictionaries list their formats.
TEST(KitFilesTest, TextureDictionaryLineNamesItsFormats) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "kit-files-test";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(WriteFile((dir / "dict.TXD").string(), TexDictionaryChunk({SolidTexture("a", 21), SolidTexture("d", 0)})));
    // The file on disk ends in .TXD while the filter says .txd, so the single line expected below
    // also shows that the match ignores case.
    std::vector<std::string> lines = ReadEvery(KitFilesIn(dir.string(), {".dff", ".txd"}));
    // Removed before the checks on the lines, so that a failed one leaves no folder behind.
    std::filesystem::remove_all(dir);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "dict.TXD: version=0x37002 textures=2 formats=DXT1,A8R8G8B8");
}

// Counts worked out from the files' chunk trees: the clump struct's counts, the frame list
// count, each geometry struct's vertex and triangle counts, each material list's entries
// and the texture chunks inside the material chunks.
TEST(KitFilesTest, SharedFilesHoldWhatTheirChunksSay) {
    if (!HaveKitTestData()) GTEST_SKIP() << "no shared kit files at " << KitTestDataDir();
    struct Case {
        const char* file;
        const char* line;
    } cases[] = {
        {"camera-clump.dff",
         "version=0x37002 frames=11 atomics=11 geometries=11 vertices=1010 triangles=989 materials=18 textures=18"},
        {"checker.dff", "version=0x35000 frames=2 atomics=1 geometries=1 vertices=334 triangles=288 materials=2 textures=0"},
        {"subrast-clump.dff",
         "version=0x37002 frames=2 atomics=1 geometries=1 vertices=1089 triangles=2048 materials=1 textures=1"},
        {"teapot.dff", "version=0x35000 frames=1 atomics=1 geometries=1 vertices=684 triangles=1024 materials=1 textures=0"},
    };
    for (const Case& c : cases) {
        Bytes bytes = ReadFileBytes(KitTestDataDir() + "/" + c.file);
        KitFileSummary summary;
        std::string error;
        // Fatal, because the summary of a file that was not read whole has nothing worth
        // comparing.
        ASSERT_TRUE(ReadKitFile(bytes.data(), bytes.size(), &summary, &error)) << c.file << ": " << error;
        // Line puts the given name and a colon before the counts, which the table leaves out.
        EXPECT_EQ(summary.Line(c.file), std::string(c.file) + ": " + c.line);
    }
}

}  // namespace

namespace {

// The clump of a shared file, read as the loaders read it.
KitClump* ReadShared(const char* a_szFile, Bytes* a_pBytes) {
    // Extension children without a registered plugin are skipped, so the plugins have to be
    // attached before the clump is read.
    KitAttachPlugins();
    *a_pBytes = ReadFileBytes(KitTestDataDir() + "/" + a_szFile);
    // The stream is opened on the caller's vector, which also lets a test compare the clump with
    // the raw bytes afterwards.
    BinStream* pStream = BinStreamOpenMemory(a_pBytes->data(), static_cast<uint32_t>(a_pBytes->size()));
    // Null stands both for a file without a clump and for a failed read; the callers print the
    // last error to tell which. The returned clump belongs to the caller.
    KitClump* pClump = BinStreamFindChunk(pStream, CHUNK_CLUMP, nullptr, nullptr) ? ClumpStreamRead(pStream) : nullptr;
    BinStreamClose(pStream, nullptr);
    return pClump;
}

TEST(KitFilesTest, SharedFilesKeepTheirContent) {
    if (!HaveKitTestData()) GTEST_SKIP() << "no shared kit files at " << KitTestDataDir();
    Bytes bytes;
    KitClump* pClump = ReadShared("teapot.dff", &bytes);
    ASSERT_TRUE(pClump) << KitLastError().m_szMessage;
    const KitGeometry* pTeapot = pClump->m_ppGeometries[0];
    EXPECT_EQ(pTeapot->m_ui32TexCoordSets, 1u);
    EXPECT_NE(pTeapot->m_pMorphTargets[0].m_pNormals, nullptr);
    // Fatal, since the sums below go through this pointer.
    ASSERT_TRUE(pTeapot->m_pMeshHeader);
    // The indices are added up mesh by mesh to check the stored total, and then the size of the
    // bin mesh. With one mesh, for example, 12 + 8 + 4 * 3072 = 12308, where 3072 is three indices
    // for each of the 1024 triangles.
    uint32_t ui32Indices = 0;
    for (uint32_t m = 0; m < pTeapot->m_pMeshHeader->m_ui32MeshCount; ++m)
        ui32Indices += pTeapot->m_pMeshHeader->m_pMeshes[m].m_ui32IndexCount;
    EXPECT_EQ(ui32Indices, pTeapot->m_pMeshHeader->m_ui32TotalIndices);
    // 12308 bytes of bin mesh: 12 + 8 per mesh + 4 per index.
    EXPECT_EQ(12 + 8 * pTeapot->m_pMeshHeader->m_ui32MeshCount + 4 * ui32Indices, 12308u);
    // Released before pClump is reused for the next file.
    KitClumpDestroy(pClump);

    pClump = ReadShared("camera-clump.dff", &bytes);
    ASSERT_TRUE(pClump) << KitLastError().m_szMessage;
    // A set, because several materials may name the same texture; count then gives 0 or 1 for a
    // name.
    std::set<std::string> names;
    for (int32_t g = 0; g < pClump->m_i32Geometries; ++g) {
        const KitMaterialList& list = pClump->m_ppGeometries[g]->m_Materials;
        for (int32_t m = 0; m < list.m_i32Count; ++m) names.insert(list.m_ppMaterials[m]->m_szTextureName);
    }
    EXPECT_TRUE(names.count("shinleg") && names.count("shinbody") && names.count("shinface"));
    // The first geometry's bin mesh data starts at byte 5836 of the file.
    uint32_t aui32Stored[3];
    // Copied out with memcpy, since a byte offset in the vector need not suit a pointer to words.
    // The three words are the kind, the mesh count and the total of indices, in that order.
    std::memcpy(aui32Stored, &bytes[5836], sizeof(aui32Stored));
    // The parsed header has to agree with the raw words, which ties the reader to the file and not
    // just to its own sums.
    const KitMeshHeader* pHeader = pClump->m_ppGeometries[0]->m_pMeshHeader;
    EXPECT_EQ(pHeader->m_ui32Kind, aui32Stored[0]);
    EXPECT_EQ(pHeader->m_ui32MeshCount, aui32Stored[1]);
    EXPECT_EQ(pHeader->m_ui32TotalIndices, aui32Stored[2]);
    KitClumpDestroy(pClump);
}

}  // namespace
