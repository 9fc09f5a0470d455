// The save device of the PC: where the save file lives, its folders, its free space and
// the opening of the file through the file system.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/memory/EngineHeap.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKStream.h"
#include "core/io/CUniqueId.h"
#include "core/io/WIN32_CKSaveDevice.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "platform/kit/KitFileSystem.h"
#include "platform/null/NullPlatform.h"
#include "support/core/ScriptedFiles.h"
#include "support/platform/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using coretest::EnsureEngineHeap;

using testdata::ScriptedFiles;
using testfiles::ReadFile;
using testfiles::WriteFile;

// The terms are 18 + 12,288 + 3,072 + 368,640. The sum is 18 bytes over 375 * 1024, so it also
// serves the free space test as a size that does not divide evenly into kilobytes.
constexpr int32_t kSaveFileSize = 18 + 12288 + 3072 + 5 * 12 * 6144;  // 384,018 bytes

// Runs each test against a fresh documents folder and a fresh file system. The application record,
// the platform's file pointer and the directory instance are shared by the whole process, so SetUp
// keeps their old values and TearDown puts them back.
class SaveDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEngineHeap();
        platform::NullPlatform::Reset();
        std::random_device random;
        // create_directory answers false for a folder that already exists, so the loop draws
        // numbers until the folder is new. TearDown can then delete the whole tree without
        // touching anything that was there before.
        do {
            m_Documents = fs::temp_directory_path() / ("ksave-" + std::to_string(random()));
        } while (!fs::create_directory(m_Documents));
        platform::NullPlatform::Get().system.m_DocumentsFolder = m_Documents.string();
        CApplicationRecord* pRecord = GetApplicationRecord();
        // This is a copy by value, taken before the names are overwritten in place; keeping only
        // the pointer would lose the old texts.
        m_SavedRecord = *pRecord;
        std::strcpy(pRecord->m_szPublisher, "Movra");
        std::strcpy(pRecord->m_szTitle, "Brelune at the Certamic Games");
        std::strcpy(pRecord->m_szShortName, "BreluneQS");
        // The scripted files stand between the device and the disk, so a test can refuse a path,
        // limit the room for writes or set the free space. The old pointer is also what
        // FreeSpaceOfTheRealDisk switches back to.
        m_pSavedFiles = platform::Get().files;
        platform::Get().files = &m_Files;
        // The installed directory has to be read before another one is built and given a file
        // system, because TearDown hands this pointer back to SetInstance.
        m_pSavedDirectory = CKYellowPages::GetInstance();
        m_pDirectory = new CKYellowPages();
        m_pFileSystem = new CKFileSystem();
        CKYellowPages::SetFileSystem(m_pFileSystem);
        m_pDevice = m_pFileSystem->GetSaveDevice();
    }

    void TearDown() override {
        // The count belongs to the shared standard device, so a stream that a test forgot to close
        // shows up here, in the test that leaked it.
        EXPECT_EQ(0u, KitFileDeviceOpenCount(KitStandardFileDevice())) << "every file was closed";
        // The status sits on the shared device too; setting it to ready keeps one test's disk
        // state from reaching the next.
        KitStandardFileDevice()->m_ui32Status = KIT_STATUS_READY;
        // The order is the reverse of SetUp: the file system goes while the directory it was
        // registered with still exists.
        delete m_pFileSystem;
        delete m_pDirectory;
        CKYellowPages::SetInstance(m_pSavedDirectory);
        *GetApplicationRecord() = m_SavedRecord;
        // m_Files is a member and dies with the fixture, so the global pointer must stop referring
        // to it here.
        platform::Get().files = m_pSavedFiles;
        std::error_code error;
        // The overload with an error code does not throw on a failed removal, so a folder that
        // cannot be deleted does not fail the test.
        fs::remove_all(m_Documents, error);
    }

    // Turns backslashes into forward slashes, so that a path from the device can be compared as a
    // path of the host whichever separator it was built with.
    std::string Native(const std::string& a_Path) const {
        std::string native = a_Path;
        for (char& c : native)
            if (c == '\\') c = '/';
        return native;
    }
    fs::path PublisherFolder() const { return m_Documents / "Movra"; }
    fs::path TitleFolder() const { return PublisherFolder() / "Brelune at the Certamic Games"; }
    fs::path SaveFile() const { return TitleFolder() / "BreluneQS.sav"; }
    // Opens the save file through the file system. The path argument plays no part for this kind:
    // the tests find the result at SaveFile(). Mode 0 is used for reading, 1 gives write access
    // and 2 gives read and write access. The size is what the file shall have after a writing
    // open.
    CKStream* OpenSave(int a_iMode, int32_t a_i32Size) {
        return m_pFileSystem->Open("unused", a_iMode, CKFileSystem::KIND_SAVE_DEVICE, CKFileSystem::ROOT_NONE, 0,
                                   a_i32Size, 0);
    }

    fs::path m_Documents;
    ScriptedFiles m_Files;
    platform::Files* m_pSavedFiles = nullptr;
    CApplicationRecord m_SavedRecord;
    CKYellowPages* m_pSavedDirectory = nullptr;
    CKYellowPages* m_pDirectory = nullptr;
    CKFileSystem* m_pFileSystem = nullptr;
    // Borrowed from m_pFileSystem and not deleted here; it must not be used once the file system
    // is gone.
    WIN32_CKSaveDevice* m_pDevice = nullptr;
};

}  // namespace

// A documents folder with and without a trailing slash has to give the same save path, ending in
// exactly one slash.
TEST_F(SaveDeviceTest, TheSavePathComesFromTheDocumentsFolder) {
    struct Case {
        std::string m_Documents;
        std::string m_SavePath;
    } cases[] = {
        {m_Documents.string(), m_Documents.string() + "/"},
        {m_Documents.string() + "/", m_Documents.string() + "/"},
    };
    for (const Case& c : cases) {
        platform::NullPlatform::Get().system.m_DocumentsFolder = c.m_Documents;
        // The path is worked out at this call, so it has to be repeated after the folder changes
        // in each round.
        m_pFileSystem->InitSaveDevice();
        EXPECT_EQ(c.m_SavePath, m_pFileSystem->GetSavePath());
        EXPECT_EQ(c.m_SavePath + "Movra/Brelune at the Certamic Games/BreluneQS.sav", m_pDevice->GetFilePath());
        EXPECT_EQ(SaveFile(), fs::path(Native(m_pDevice->GetFilePath())).lexically_normal());
    }
}

// Covers both ways of having no folder: the system does not know one, or it answers with an empty
// text. Setup fails in both, and the two paths stay as empty as they were.
TEST_F(SaveDeviceTest, NoDocumentsFolderChangesNothing) {
    for (bool bKnown : {false, true}) {
        platform::NullPlatform::Get().system.m_bDocumentsKnown = bKnown;
        platform::NullPlatform::Get().system.m_DocumentsFolder = "";
        EXPECT_FALSE(m_pDevice->SetupSavePath());
        EXPECT_STREQ("", m_pFileSystem->GetSavePath());
        EXPECT_STREQ("", m_pDevice->GetFilePath());
        EXPECT_EQ(nullptr, OpenSave(0, -1)) << "an empty path opens nothing";
    }
}

TEST_F(SaveDeviceTest, FoldersAreCreatedOnceAndFoundAfterwards) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    EXPECT_EQ(0, m_pDevice->SaveFoldersExist());
    EXPECT_TRUE(m_pDevice->CreateSaveFolders());
    EXPECT_TRUE(m_pDevice->CreateSaveFolders()) << "folders that exist are no failure";
    EXPECT_TRUE(fs::is_directory(TitleFolder()));
    EXPECT_EQ(1, m_pDevice->SaveFoldersExist());

    // fs::remove takes away just the empty title folder. The publisher folder stays, which gives
    // the half-made state that must still count as missing.
    fs::remove(TitleFolder());
    EXPECT_EQ(0, m_pDevice->SaveFoldersExist()) << "only the publisher folder";
    CUniqueId id;
    // 77 is a marker: if the header read touched the identifier although there is no file, the
    // value would be gone.
    id.m_aui32Words[0] = 77;
    EXPECT_EQ(0, m_pDevice->ReadSaveHeader(&id));
    EXPECT_EQ(77u, id.m_aui32Words[0]);

    // A file where a folder should be cannot be made a folder.
    WriteFile(TitleFolder().string(), {1});
    // The name exists, but as a regular file, so testing for existence alone would give the wrong
    // answer.
    EXPECT_EQ(0, m_pDevice->SaveFoldersExist());
}

// Mode 1 discards the old content. The 50 bytes of 0xAB must not show up in the new file, which
// consists of 384,018 zeros although nothing was written to the stream.
TEST_F(SaveDeviceTest, AWriteOpenReservesTheWholeFile) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    ASSERT_TRUE(m_pDevice->CreateSaveFolders());
    WriteFile(SaveFile().string(), std::vector<uint8_t>(50, 0xAB));
    CKStream* pStream = OpenSave(1, kSaveFileSize);
    ASSERT_NE(nullptr, pStream);
    EXPECT_EQ(CKStream::ACCESS_WRITE, pStream->GetAccess());
    EXPECT_EQ(0, pStream->Tell());
    EXPECT_EQ(kSaveFileSize, pStream->GetSize());
    EXPECT_EQ(0, m_pDevice->CloseFile(pStream));
    std::vector<uint8_t> bytes = ReadFile(SaveFile().string());
    EXPECT_EQ(static_cast<size_t>(kSaveFileSize), bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(static_cast<size_t>(kSaveFileSize), 0), bytes);
}

TEST_F(SaveDeviceTest, AReadWriteOpenKeepsTheFileAndCompletesIt) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    ASSERT_TRUE(m_pDevice->CreateSaveFolders());
    WriteFile(SaveFile().string(), std::vector<uint8_t>(100, 0xAB));
    CKStream* pStream = OpenSave(2, kSaveFileSize);
    ASSERT_NE(nullptr, pStream);
    EXPECT_EQ(CKStream::ACCESS_READ_WRITE, pStream->GetAccess());
    EXPECT_EQ(kSaveFileSize, pStream->GetSize()) << "a short old file is completed with zeros";
    // Offset 16 lies inside the 100 old bytes. The result is therefore 16 old bytes, the new 1, 83
    // old bytes and then zeros up to the full size.
    ASSERT_EQ(0, pStream->Seek(16, CKStream::SEEK_FROM_START));
    pStream->WriteU8(1);
    EXPECT_EQ(std::vector<uint8_t>(100, 0xAB), ReadFile(SaveFile().string())) << "nothing reaches the disk before the close";
    EXPECT_EQ(0, m_pDevice->CloseFile(pStream));
    std::vector<uint8_t> expected(kSaveFileSize, 0);
    std::fill(expected.begin(), expected.begin() + 100, 0xAB);
    expected[16] = 1;
    EXPECT_EQ(expected, ReadFile(SaveFile().string()));
    // The temporary file beside the save file must not be left behind after a successful close.
    EXPECT_FALSE(fs::exists(SaveFile().string() + ".tmp"));
}

TEST_F(SaveDeviceTest, AReadWriteOpenHasTheExactSizeWhateverTheOldFile) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    ASSERT_TRUE(m_pDevice->CreateSaveFolders());
    // The sizes are empty, short, exact, one byte too long, and one and three megabytes, so both
    // completing and cutting are covered.
    for (size_t oldSize : {size_t{0}, size_t{100}, size_t(kSaveFileSize), size_t(kSaveFileSize) + 1, size_t{1} << 20,
                           size_t{3} << 20}) {
        // The old size is also the seed of the pattern, so bytes left over from the previous round
        // would not match.
        const std::vector<uint8_t> old = testfiles::Pattern(oldSize, static_cast<uint32_t>(oldSize));
        WriteFile(SaveFile().string(), old);
        CKStream* pStream = OpenSave(2, kSaveFileSize);
        ASSERT_NE(nullptr, pStream) << oldSize;
        EXPECT_EQ(kSaveFileSize, pStream->GetSize()) << oldSize;
        EXPECT_EQ(0, m_pDevice->CloseFile(pStream)) << oldSize;
        std::vector<uint8_t> expected = old;
        // resize does both jobs: 100 old bytes are followed by 383,918 zeros, and an old file of
        // 1,048,576 bytes keeps its first 384,018.
        expected.resize(kSaveFileSize, 0);
        EXPECT_EQ(expected, ReadFile(SaveFile().string())) << oldSize << ": the old bytes, cut or completed";
    }
}

TEST_F(SaveDeviceTest, ReadSaveHeaderTellsAMissingFileFromOneThatCannotBeRead) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    ASSERT_TRUE(m_pDevice->CreateSaveFolders());
    // Four little-endian words, 9, 8, 7 and 6, and one byte more. A successful read therefore
    // shows as 9 in the first word.
    const std::vector<uint8_t> header = {9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 6, 0, 0, 0, 1};
    enum EMake { NOTHING, READABLE, DENIED, OVERSIZED, FOLDER, DEVICE };
    struct Case {
        const char* m_szName;
        EMake m_eMake;
        int m_iAnswer;
        CKSaveDevice::EFileKind m_eKind;
    } cases[] = {
        {"none", NOTHING, CKSaveDevice::HEADER_NONE, CKSaveDevice::FILE_KIND_NONE},
        {"readable", READABLE, CKSaveDevice::HEADER_READ, CKSaveDevice::FILE_KIND_REGULAR},
        {"denied", DENIED, CKSaveDevice::HEADER_UNREADABLE, CKSaveDevice::FILE_KIND_REGULAR},
        {"over 2 GiB", OVERSIZED, CKSaveDevice::HEADER_UNREADABLE, CKSaveDevice::FILE_KIND_REGULAR},
        {"folder", FOLDER, CKSaveDevice::HEADER_UNREADABLE, CKSaveDevice::FILE_KIND_OTHER},
        {"device", DEVICE, CKSaveDevice::HEADER_UNREADABLE, CKSaveDevice::FILE_KIND_OTHER},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // The previous round may have left a file, a folder or a link under this name. Removing
        // the link leaves its target alone.
        fs::remove_all(SaveFile(), ignored);
        m_Files.m_Denied.clear();
        if (c.m_eMake == READABLE || c.m_eMake == DENIED || c.m_eMake == OVERSIZED)
            WriteFile(SaveFile().string(), header);
        // The file really exists and only its opening is refused, which is why its kind is still
        // regular while the header is unreadable.
        if (c.m_eMake == DENIED) m_Files.m_Denied.insert(SaveFile().string());
        // That is 2,147,483,664 bytes, more than a signed 32-bit size can hold. The header bytes
        // at the front are valid, so the size alone causes the refusal.
        if (c.m_eMake == OVERSIZED) fs::resize_file(SaveFile(), (2ull << 30) + 16);  // sparse
        if (c.m_eMake == FOLDER) fs::create_directory(SaveFile());
        // /dev/zero delivers as many bytes as are asked for, so a check on the number of bytes
        // read would accept it. The kind of the file has to decide.
        if (c.m_eMake == DEVICE) fs::create_symlink("/dev/zero", SaveFile());
        EXPECT_EQ(c.m_eKind, m_pDevice->GetFileKind()) << c.m_szName;
        CUniqueId id;
        id.Clear();
        id.m_aui32Words[0] = 77;
        EXPECT_EQ(c.m_iAnswer, m_pDevice->ReadSaveHeader(&id)) << c.m_szName;
        EXPECT_EQ(c.m_iAnswer == CKSaveDevice::HEADER_READ ? 9u : 77u, id.m_aui32Words[0])
            << c.m_szName << ": the identifier changes only when it was read";
    }
    m_Files.m_Denied.clear();
    std::error_code ignored;
    fs::remove_all(SaveFile(), ignored);
}

TEST_F(SaveDeviceTest, AWriteThatComesUpShortKeepsTheOldFile) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    ASSERT_TRUE(m_pDevice->CreateSaveFolders());
    std::vector<uint8_t> old(kSaveFileSize, 0x5A);
    WriteFile(SaveFile().string(), old);
    for (int iMode : {1, 2}) {
        // The room is less than the 384,018 bytes needed. It is set again in each round so that
        // both modes start with the same amount.
        m_Files.m_i64WriteRoom = 200000;  // the disk fills up half-way
        CKStream* pStream = OpenSave(iMode, kSaveFileSize);
        // The open succeeds despite the small disk, because the content goes out only at the
        // close. A caller learns of the failure from CloseFile and must check its answer.
        ASSERT_NE(nullptr, pStream);
        pStream->WriteU8(1);
        EXPECT_NE(0, m_pDevice->CloseFile(pStream)) << iMode;
        EXPECT_EQ(old, ReadFile(SaveFile().string())) << iMode;
        EXPECT_FALSE(fs::exists(SaveFile().string() + ".tmp")) << iMode;
    }
    // Abandoned, nothing is written at all.
    m_Files.m_i64WriteRoom = -1;
    CKStream* pStream = OpenSave(1, kSaveFileSize);
    ASSERT_NE(nullptr, pStream);
    // AbandonFile ends the stream without the write that CloseFile does, and the open file count
    // in TearDown confirms that nothing is left open.
    EXPECT_EQ(0, m_pDevice->AbandonFile(pStream));
    EXPECT_EQ(old, ReadFile(SaveFile().string()));
}

TEST_F(SaveDeviceTest, ReadSaveHeaderNeedsSixteenBytes) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    ASSERT_TRUE(m_pDevice->CreateSaveFolders());
    CUniqueId id;
    EXPECT_EQ(0, m_pDevice->ReadSaveHeader(&id)) << "no file";
    // One byte short of the four 32-bit words of an identifier.
    WriteFile(SaveFile().string(), std::vector<uint8_t>(15, 1));
    EXPECT_EQ(0, m_pDevice->ReadSaveHeader(&id)) << "15 bytes";
    // The last word is stored as 78 56 34 12 and must come back as 0x12345678. The 17th byte lies
    // behind the identifier and is not needed for it.
    std::vector<uint8_t> header = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 1};
    WriteFile(SaveFile().string(), header);
    EXPECT_EQ(1, m_pDevice->ReadSaveHeader(&id));
    EXPECT_EQ(1u, id.m_aui32Words[0]);
    EXPECT_EQ(2u, id.m_aui32Words[1]);
    EXPECT_EQ(3u, id.m_aui32Words[2]);
    EXPECT_EQ(0x12345678u, id.m_aui32Words[3]);
    EXPECT_TRUE(m_pFileSystem->Exists("unused", CKFileSystem::KIND_SAVE_DEVICE, CKFileSystem::ROOT_NONE));
}

TEST_F(SaveDeviceTest, FreeSpaceInKilobytes) {
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    struct Case {
        bool m_bKnown;
        uint64_t m_ui64Bytes;
        uint32_t m_ui32Kilobytes;
    } cases[] = {
        {true, 6000000000ull, 5859375u},         // more than 4 GB
        {true, 1023, 0},
        {true, 384018, 375},
        {true, 1ull << 50, 0xFFFFFFFFu},         // more than 4 TB of kilobytes
        {false, 0, 0xFFFFFFFu},                  // unknown: never blocks a save
    };
    // Bytes are divided by 1024 and rounded down: 1,023 gives 0 and 384,018 gives 375. 2^50 bytes
    // would be 2^40 kilobytes, so the answer stops at the largest 32-bit value. The answer for an
    // unknown space has seven F digits, not eight, and differs from that limit.
    for (const Case& c : cases) {
        m_Files.m_bFreeSpaceKnown = c.m_bKnown;
        m_Files.m_ui64FreeBytes = c.m_ui64Bytes;
        EXPECT_EQ(c.m_ui32Kilobytes, m_pDevice->GetFreeSpace()) << c.m_ui64Bytes;
        EXPECT_EQ(m_pFileSystem->GetSavePath(), m_Files.m_LastFreeSpacePath);
    }
    m_Files.m_bFreeSpaceKnown = true;
    // Exactly 376 KB are free. A need of 376 already counts as lacking space and 375 does not, so
    // the free space has to be larger than the need, not equal to it.
    m_Files.m_ui64FreeBytes = 376 * 1024;
    EXPECT_TRUE(m_pDevice->LacksSpace(376));
    EXPECT_FALSE(m_pDevice->LacksSpace(375));
}

TEST_F(SaveDeviceTest, FreeSpaceOfTheRealDisk) {
    // Uses the platform's own files in place of the scripted ones. If an assertion ends the test
    // early, TearDown still restores the pointer.
    platform::Get().files = m_pSavedFiles;
    ASSERT_TRUE(m_pDevice->SetupSavePath());
    std::error_code error;
    fs::space_info space = fs::space(m_Documents, error);
    ASSERT_FALSE(error);
    uint64_t expected = space.available / 1024;
    uint32_t answer = m_pDevice->GetFreeSpace();
    // Other programs write meanwhile: allow a few megabytes of drift.
    EXPECT_NEAR(static_cast<double>(expected > UINT32_MAX ? UINT32_MAX : expected), static_cast<double>(answer), 8192.0);
    platform::Get().files = &m_Files;
}
