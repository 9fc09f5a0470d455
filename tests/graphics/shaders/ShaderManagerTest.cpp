// The shader manager: its identity, the shader level it detects, the cache it reads into
// its two tables (when enabled), and the override it applies.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "graphics/shaders/CShader.h"
#include "graphics/shaders/CShaderConstant.h"
#include "graphics/shaders/CShaderManager.h"
#include "graphics/shaders/ShaderTestSupport.h"
#include "platform/null/NullPlatform.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitShader.h"
#include "platform/kit/anim/KitSkin.h"
#include "support/core/EngineFixture.h"
#include "writers/graphics/ShaderCacheBytes.h"

using shadertest::Key;
using shadertest::Reader;
using testdata::ByteWriter;
using testdata::ShaderKeyBytes;
using testdata::ShaderStage;
using testdata::ShaderTokens;

namespace {

constexpr uint32_t kVS11 = 0xFFFE0101, kVS20 = 0xFFFE0200, kVS30 = 0xFFFE0300;
// The upper half of a version word names the stage, FFFE for vertex and FFFF for pixel; the lower
// half holds the major and minor number in a byte each, so 0x0300 is 3.0.
constexpr uint32_t kPS20 = 0xFFFF0200, kPS30 = 0xFFFF0300;

// A cache file and where each record ends, so that tests can cut it anywhere.
struct Cache {
    ByteWriter bytes;
    // Offsets from the start of the whole file, each one past its record's last byte; a record is
    // complete in a file cut at or after its offset.
    std::vector<size_t> vertexEnds, pixelEnds;

    // Has to be called before Pixel, and each of them once: a section is written straight to the
    // end of the bytes, and the reader takes the first one as the vertex section.
    Cache& Vertex(std::initializer_list<ShaderKeyBytes> a_Keys) { return Section(a_Keys, ShaderStage::kVertex, vertexEnds); }
    Cache& Pixel(std::initializer_list<ShaderKeyBytes> a_Keys) { return Section(a_Keys, ShaderStage::kPixel, pixelEnds); }
    Cache& Section(std::initializer_list<ShaderKeyBytes> a_Keys, ShaderStage a_eStage, std::vector<size_t>& a_Ends) {
        bytes.U32(static_cast<uint32_t>(a_Keys.size()));
        for (const ShaderKeyBytes& key : a_Keys) {
            // The n-th record of a section has n tokens between the version and the end token, so
            // the token count tells the records apart: the third has 3 + 2 = 5.
            testdata::WriteShaderRecord(bytes, key, ShaderTokens(a_eStage, 1 + static_cast<uint32_t>(a_Ends.size())));
            a_Ends.push_back(bytes.Size());
        }
        return *this;
    }
};

class ShaderManagerTest : public testing::Test {
protected:
    void SetUp() override {
        KitShaderResetState();
        m_pManager = static_cast<CShaderManager*>(CreateObjectById(CShaderManager::kClassId));
        ASSERT_NE(m_pManager, nullptr);
    }
    void TearDown() override {
        // A failed creation ends SetUp early with a null pointer, yet TearDown still runs.
        if (m_pManager) {
            m_pManager->Release();
            DestroyObject(m_pManager);
        }
        EXPECT_EQ(CShaderManager::GetInstance(), nullptr);
    }

    // Reads the bytes as the cache with the manager enabled.
    void Read(const std::vector<uint8_t>& a_Bytes) {
        m_pManager->SetEnabledForTest(true);
        Reader stream(a_Bytes);
        if (stream.Get()) m_pManager->ReadCache(stream.Get());
    }
    uint32_t Vertices() const { return m_pManager->GetVertexShaders().GetCount(); }
    uint32_t Pixels() const { return m_pManager->GetPixelShaders().GetCount(); }
    // The shader stored under the key in its bucket, or null; fails when there is no entry.
    static CShader* StoredUnder(const CShaderManager::CShaderTable& a_Table, const CShaderKey& a_Key) {
        // Compares whole keys rather than going through Find, whose match rules could return a
        // compatible entry of another type. A null result alone is ambiguous, as a refused shader
        // is stored as null; the failure added below marks the case of no entry at all.
        for (auto* p = a_Table.GetBucket(a_Table.BucketOf(a_Key)); p; p = p->m_pNext)
            if (p->m_Key == a_Key) return p->m_Value;
        ADD_FAILURE() << "no entry for type " << a_Key.m_i32Type;
        return nullptr;
    }

    CShaderManager* m_pManager = nullptr;
};

TEST_F(ShaderManagerTest, IsTheRegisteredPublishedManagerAndStartsDisabled) {
    EXPECT_EQ(MakeClassId(m_pManager->GetCategory(), m_pManager->GetClassIndex()), 3917u);
    for (uint32_t ui32Id : {3917u, 12u, 13u}) EXPECT_EQ(m_pManager->IsKindOf(ui32Id), ui32Id != 13) << ui32Id;
    EXPECT_TRUE(m_pManager->IsOwnedByLevel() && CShaderManager::GetInstance() == m_pManager);
    EXPECT_EQ(m_pManager->GetDetectedLevel(), 6u) << "the stand-in device reports 3.0 for both stages";
    EXPECT_FALSE(m_pManager->IsEnabled()) << "detected, then disabled";
    EXPECT_FALSE(m_pManager->IsAlternateLayout());
    EXPECT_FALSE(m_pManager->IsLevelSupported(0));
    EXPECT_FALSE(m_pManager->IsLevelSupported(10));
}

// Both words have to be exactly 2.0 or 3.0 of their own stage. Two times 3.0 gives level 6, any
// other such pair 4, and all else 0: vertex word 0xFFFE0201 gives 0 although it is above 2.0, and
// so does a vertex word in the pixel's place.
TEST_F(ShaderManagerTest, OnlyExactVersionWordsGiveALevel) {
    struct Case {
        uint32_t m_ui32Vertex, m_ui32Pixel, m_ui32Level;
    } aCases[] = {
        {kVS30, kPS20, 4},   {kVS20, kPS30, 4},        {kVS30, kPS30, 6},         {kVS20, kPS20, 4},
        {kVS11, kPS30, 0},   {kVS30, 0xFFFF0101, 0},   {0xFFFE0201, kPS30, 0},    {kVS30, 0xFFFE0300, 0},
        {0xFFFF0300, kPS30, 0}, {0, 0, 0},
    };
    for (const Case& c : aCases) {
        m_pManager->DetectShaderLevel(c.m_ui32Vertex, c.m_ui32Pixel);
        EXPECT_EQ(m_pManager->GetDetectedLevel(), c.m_ui32Level) << std::hex << c.m_ui32Vertex << " " << c.m_ui32Pixel;
        EXPECT_EQ(m_pManager->IsEnabled(), c.m_ui32Level >= 4) << std::hex << c.m_ui32Vertex << " " << c.m_ui32Pixel;
    }
}

TEST_F(ShaderManagerTest, TypeTenNeedsShaderModelThree) {
    struct Case {
        uint32_t m_ui32Vertex, m_ui32Pixel;
        bool m_bEnabled;
        bool m_bType10, m_bOthers;
    } aCases[] = {
        {kVS30, kPS30, true, true, true},
        {kVS30, kPS20, true, false, true},
        {kVS30, kPS30, false, false, false},
        {kVS11, kPS30, true, false, false},  // level 0, enabled by hand
    };
    for (const Case& c : aCases) {
        m_pManager->DetectShaderLevel(c.m_ui32Vertex, c.m_ui32Pixel);
        // Has to follow the detection, which sets the switch itself: the third case would be
        // enabled by its 3.0 pair, the fourth disabled by its level of 0.
        m_pManager->SetEnabledForTest(c.m_bEnabled);
        EXPECT_EQ(m_pManager->IsLevelSupported(10), c.m_bType10);
        for (int32_t i32Type : {0, 4, 9, 11, -1}) EXPECT_EQ(m_pManager->IsLevelSupported(i32Type), c.m_bOthers) << i32Type;
    }
}

TEST_F(ShaderManagerTest, AnEmptyCacheLoadsNothing) {
    Cache cache;
    cache.Vertex({}).Pixel({});
    Read(cache.bytes.bytes);
    EXPECT_EQ(Vertices(), 0u);
    EXPECT_EQ(Pixels(), 0u);
}

TEST_F(ShaderManagerTest, RecordsGoToTheBucketsOfTheirKeys) {
    Cache cache;
    // Keys 5 and 10 without flags would satisfy the vertex rule for each other, but they hash to
    // buckets 5 and 10, so the third record is not taken for a copy of the second.
    cache.Vertex({{5, {4}}, {5, {}}, {10, {}}}).Pixel({{2, {}}, {40, {}}});
    Read(cache.bytes.bytes);
    ASSERT_EQ(Vertices(), 3u);
    ASSERT_EQ(Pixels(), 2u);
    const auto& vertex = m_pManager->GetVertexShaders();
    EXPECT_EQ(vertex.GetBucket(0)->m_Key, CShaderKey(5).SetFlag(4));
    EXPECT_EQ(vertex.GetBucket(5)->m_Key, CShaderKey(5));
    EXPECT_EQ(m_pManager->GetPixelShaders().GetBucket(3)->m_Key, CShaderKey(40));
    // Each record's own shader, with the slots of its key.
    CShader* pShader = StoredUnder(vertex, CShaderKey(10));
    ASSERT_NE(pShader, nullptr);
    uint32_t ui32Count = 0;
    KitShaderGetFunction(pShader->GetHandle(), &ui32Count);
    EXPECT_EQ(ui32Count, 5u) << "the third record's tokens";
    EXPECT_EQ(pShader->GetConstants().Count(), 3u);  // slots 3, 8, 1
    EXPECT_EQ(pShader->GetConstants()[1]->m_ui32Id, 8u);
}

TEST_F(ShaderManagerTest, ARecordMatchingALoadedKeyIsSkipped) {
    Cache cache;
    // Vertex: type 3 with flag 4 matches the type-0 key with flag 4 (flag 1 is not compared).
    // Pixel: a type-2 probe ignores flag 10, a type-10 probe does not (flag 0 puts all three
    // in bucket 0).
    cache.Vertex({{0, {4}}, {3, {4, 1}}, {7, {}}}).Pixel({{2, {0, 10}}, {2, {0}}, {10, {0}}});
    Read(cache.bytes.bytes);
    EXPECT_EQ(Vertices(), 2u);
    EXPECT_EQ(Pixels(), 2u);
    const auto& vertex = m_pManager->GetVertexShaders();
    // The key loaded first stays and the later match leaves no entry, unlike Insert, where an
    // equal key replaces the value.
    for (auto* p = vertex.GetBucket(0); p; p = p->m_pNext) EXPECT_NE(p->m_Key.m_i32Type, 3);
    uint32_t ui32Count = 0;
    KitShaderGetFunction(StoredUnder(vertex, CShaderKey(7))->GetHandle(), &ui32Count);
    EXPECT_EQ(ui32Count, 5u) << "the record after the skipped one is read from its own start";
    EXPECT_NE(StoredUnder(m_pManager->GetPixelShaders(), Key(10, {0})), nullptr);
}

// The refused record still makes an entry, with null as its shader, so the count is 2. The record
// after it loads normally, since the refused tokens were read to their end.
TEST_F(ShaderManagerTest, ARefusedShaderKeepsItsPlaceWithoutAnObject) {
    ByteWriter bytes;
    bytes.U32(2);
    testdata::WriteShaderRecord(bytes, {1, {}}, ShaderTokens(ShaderStage::kPixel));  // wrong stage
    testdata::WriteShaderRecord(bytes, {2, {}}, ShaderTokens(ShaderStage::kVertex));
    bytes.U32(0);
    Read(bytes.bytes);
    ASSERT_EQ(Vertices(), 2u);
    EXPECT_EQ(StoredUnder(m_pManager->GetVertexShaders(), CShaderKey(1)), nullptr);
    EXPECT_NE(StoredUnder(m_pManager->GetVertexShaders(), CShaderKey(2)), nullptr);
    // Has to cope with the null shader in the table; TearDown then calls it again on tables that
    // are already empty.
    m_pManager->Release();
    EXPECT_EQ(Vertices(), 0u);
}

TEST_F(ShaderManagerTest, ACutCacheKeepsTheRecordsBeforeTheCutAndNothingElse) {
    Cache cache;
    cache.Vertex({{1, {}}, {2, {}}}).Pixel({{1, {}}, {2, {}}});
    const std::vector<uint8_t>& full = cache.bytes.bytes;
    const size_t pixelStart = cache.vertexEnds.back();
    // Tries every length from an empty file to the whole one, so cuts fall inside counts, keys and
    // tokens as well as exactly between records.
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        testing::internal::CaptureStderr();
        Read(std::vector<uint8_t>(full.begin(), full.begin() + cut));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a short file is no error: " << cut;
        uint32_t ui32Vertex = 0, ui32Pixel = 0;
        for (size_t end : cache.vertexEnds) ui32Vertex += cut >= end;
        for (size_t end : cache.pixelEnds) ui32Pixel += cut >= end;
        EXPECT_EQ(Vertices(), ui32Vertex) << "cut at " << cut;
        EXPECT_EQ(Pixels(), ui32Pixel) << "cut at " << cut << " (pixel section at " << pixelStart << ")";
        // Empties the tables for the next length; entries kept from this one would be counted
        // again.
        m_pManager->Release();
    }
}

// The refusal has to come on both paths, for a record that is to be loaded and for one whose key
// is already there. Reading stops for the whole file, since the real length of the record, and
// with it the start of all that follows, cannot be told.
TEST_F(ShaderManagerTest, AnOversizeRecordIsRefusedAndEndsTheReading) {
    struct Case {
        const char* m_szWhat;
        ShaderKeyBytes m_SecondKey;
    } aCases[] = {
        {"a record to read", {9, {}}},
        {"a record to skip", {0, {}}},  // matches the first key
    };
    for (const Case& c : aCases) {
        ByteWriter bytes;
        bytes.U32(3);
        testdata::WriteShaderRecord(bytes, {0, {}}, ShaderTokens(ShaderStage::kVertex));
        // The key takes 15 bytes, 4 for its type and 11 for its flags, so the token count stands
        // that far after the first record.
        const size_t countAt = bytes.Size() + 15;
        testdata::WriteShaderKey(bytes, c.m_SecondKey);
        // Claims 131073 tokens but supplies two. The records written after it are well formed, so
        // they would show up in the counts if the reader went on behind those two.
        bytes.U32(0x00020001).U32(0xFFFE0300).U32(0x0000FFFF);
        testdata::WriteShaderRecord(bytes, {5, {}}, ShaderTokens(ShaderStage::kVertex));
        bytes.U32(1);
        testdata::WriteShaderRecord(bytes, {0, {}}, ShaderTokens(ShaderStage::kPixel));
        testing::internal::CaptureStderr();
        Read(bytes.bytes);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("K_Err: SHADER_RECORD_TOO_LARGE"), std::string::npos) << c.m_szWhat << ": " << said;
        // The space after the number keeps offset 12 from being found in 123.
        EXPECT_NE(said.find("offset " + std::to_string(countAt) + " "), std::string::npos) << said;
        EXPECT_EQ(Vertices(), 1u) << c.m_szWhat << ": only the record before it";
        EXPECT_EQ(Pixels(), 0u) << c.m_szWhat << ": where the pixel section starts is unknown";
        m_pManager->Release();
    }
}

TEST_F(ShaderManagerTest, ReleaseGivesBackEveryShader) {
    Cache cache;
    cache.Vertex({{1, {}}, {2, {}}}).Pixel({{1, {}}});
    Read(cache.bytes.bytes);
    CShader* pShader = StoredUnder(m_pManager->GetVertexShaders(), CShaderKey(2));
    ASSERT_NE(pShader, nullptr);
    pShader->Bind(nullptr);
    EXPECT_NE(KitVertexShaderGetCurrent(), nullptr);
    m_pManager->Release();
    EXPECT_EQ(Vertices(), 0u);
    EXPECT_EQ(Pixels(), 0u);
    EXPECT_EQ(m_pManager->GetPairs().GetCount(), 0u);
    EXPECT_EQ(KitVertexShaderGetCurrent(), nullptr) << "the bound device shader was destroyed";
}

// An override is put on an atomic unless its geometry has a skin. The result tells whether there
// is an override, not whether the atomic took it: the skinned one gives true and keeps its
// pipeline.
TEST_F(ShaderManagerTest, TheOverrideGoesOnAtomicsWithoutSkinOnly) {
    KitAtomic* pPlain = KitAtomicCreate();
    KitAtomic* pSkinned = KitAtomicCreate();
    KitGeometry* pGeometry = KitGeometryCreate(3, 1, 0);
    ASSERT_TRUE(KitGeometrySetSkin(pGeometry, KitSkinCreate(1, 3)));
    ASSERT_TRUE(KitAtomicSetGeometry(pSkinned, pGeometry));
    KitGeometryDestroy(pGeometry);
    pSkinned->m_ui32PipelineId = 0x116;

    EXPECT_FALSE(m_pManager->ApplyOverride(pPlain)) << "no override";
    EXPECT_EQ(pPlain->m_ui32PipelineId, 0u);
    m_pManager->SetOverrideForTest(KitPipelineCreate(0x4242, 7));
    EXPECT_TRUE(m_pManager->ApplyOverride(pPlain));
    EXPECT_EQ(pPlain->m_ui32PipelineId, 0x4242u);
    EXPECT_EQ(pPlain->m_ui32PipelineData, 7u);
    EXPECT_TRUE(m_pManager->ApplyOverride(pSkinned));
    EXPECT_EQ(pSkinned->m_ui32PipelineId, 0x116u);
    KitAtomicDestroy(pPlain);
    KitAtomicDestroy(pSkinned);
}

// The cache file beside the executable, through the engine's file system.
class ShaderCacheFileTest : public ShaderManagerTest {
protected:
    // The manager finds its file through two globals, the platform's executable path and the
    // published file system. Both are saved and replaced here and put back in TearDown.
    void SetUp() override {
        ShaderManagerTest::SetUp();
        platform::NullSystem& system = platform::NullPlatform::Get().system;
        m_SavedExecutable = system.m_ExecutablePath;
        system.m_ExecutablePath = (m_Folder.Path() / "brelune").string();
        m_pSavedFiles = CKYellowPages::GetFileSystem();
        m_pFiles = new CKFileSystem();
        CKYellowPages::SetFileSystem(m_pFiles);
    }
    // The old file system is published again before the new one is deleted, so the global does not
    // point at a freed object. The base comes last and destroys the manager.
    void TearDown() override {
        CKYellowPages::SetFileSystem(m_pSavedFiles);
        delete m_pFiles;
        platform::NullPlatform::Get().system.m_ExecutablePath = m_SavedExecutable;
        ShaderManagerTest::TearDown();
    }

    testdata::TempFolder m_Folder;
    std::string m_SavedExecutable;
    CKFileSystem* m_pSavedFiles = nullptr;
    CKFileSystem* m_pFiles = nullptr;
};

TEST_F(ShaderCacheFileTest, IsReadFromTheExecutablesFolderOnlyWhenEnabled) {
    m_pManager->LoadCache();
    m_pManager->SetEnabledForTest(true);
    // A missing file leaves the tables empty, and the same manager can still load the file once it
    // exists.
    m_pManager->LoadCache();
    EXPECT_EQ(Vertices(), 0u) << "no file, no shaders";

    Cache cache;
    cache.Vertex({{1, {}}}).Pixel({{1, {}}, {2, {}}});
    m_Folder.Write("Shader/Win32/shfct.bin", cache.bytes.bytes);
    m_pManager->SetEnabledForTest(false);
    m_pManager->LoadCache();
    EXPECT_EQ(Vertices() + Pixels(), 0u) << "disabled: not read";
    m_pManager->SetEnabledForTest(true);
    m_pManager->LoadCache();
    EXPECT_EQ(Vertices(), 1u);
    EXPECT_EQ(Pixels(), 2u);
}

}  // namespace
