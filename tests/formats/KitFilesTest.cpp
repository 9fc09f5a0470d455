// Every kit file of the shared folder, and of KIT_SAMPLE_DIR when it is set, reads whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TextureChunks.h"

using namespace testdata;

namespace {

std::string BaseName(const std::string& a_szPath) { return a_szPath.substr(a_szPath.find_last_of('/') + 1); }

TEST(KitFilesTest, EveryFileReadsWhole) {
    std::vector<std::string> files = KitFilesIn(KitTestDataDir(), {".dff", ".txd"});
    ASSERT_EQ(files.size(), 4u) << KitTestDataDir();
    if (const char* szSamples = std::getenv("KIT_SAMPLE_DIR")) {
        std::vector<std::string> samples = KitFilesIn(szSamples, {".dff", ".txd"});
        files.insert(files.end(), samples.begin(), samples.end());
    }
    for (const std::string& path : files) {
        Bytes bytes = ReadFileBytes(path);
        KitFileSummary summary;
        std::string error;
        bool bOk = ReadKitFile(bytes.data(), bytes.size(), &summary, &error);
        EXPECT_TRUE(bOk) << path << ": " << error;
        if (bOk) std::printf("%s\n", summary.Line(BaseName(path)).c_str());
    }
}

// Counts worked out from the files' chunk trees: the clump struct's counts, the frame list
// count, each geometry struct's vertex and triangle counts, each material list's entries
// and the texture chunks inside the material chunks.
TEST(KitFilesTest, SharedFilesHoldWhatTheirChunksSay) {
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
        ASSERT_TRUE(ReadKitFile(bytes.data(), bytes.size(), &summary, &error)) << c.file << ": " << error;
        EXPECT_EQ(summary.Line(c.file), std::string(c.file) + ": " + c.line);
    }
}

}  // namespace

// No shared file is a dictionary: one is written and read through the same path.
TEST(KitFilesTest, TextureDictionaryLineNamesItsFormats) {
    Bytes bytes = TexDictionaryChunk({SolidTexture("red", 21), SolidTexture("green", 23), SolidTexture("pal", 41),
                                      SolidTexture("white", 0)});
    KitFileSummary summary;
    std::string error;
    ASSERT_TRUE(ReadKitFile(bytes.data(), bytes.size(), &summary, &error)) << error;
    EXPECT_EQ(summary.Line("made.txd"), "made.txd: version=0x37002 textures=4 formats=A8R8G8B8,R5G6B5,P8,DXT1");

    // Any read error fails the file: a level cut short, a dictionary for another device.
    Bytes cut = bytes;
    cut.resize(cut.size() - 20);
    EXPECT_FALSE(ReadKitFile(cut.data(), cut.size(), &summary, &error));
    EXPECT_FALSE(error.empty());
    Bytes other = TexDictionaryChunk({SolidTexture("red", 21)}, 7);
    EXPECT_FALSE(ReadKitFile(other.data(), other.size(), &summary, &error));
    EXPECT_NE(error.find("another device"), std::string::npos) << error;
}
