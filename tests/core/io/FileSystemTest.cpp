// The file system: paths, the open table, registered streams handed to the kit, the
// file-slot limits and the kit's file devices as the engine starts them.
#include <gtest/gtest.h>

#include "support/platform/TestFiles.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/memory/EngineHeap.h"
#include "core/io/CKFileSystem.h"
#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKStream.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKYellowPages.h"
#include "platform/kit/KitFileSystem.h"
#include "platform/null/NullPlatform.h"

namespace fs = std::filesystem;

using testfiles::Pattern;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

using coretest::EnsureEngineHeap;

// Cuts the vector to the count that Read returned, so a short read shows up as a different size
// instead of trailing zeros. That count must not be negative, as it becomes the new size.
std::vector<uint8_t> ReadAll(CKStream* a_pStream, int32_t a_i32Count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(a_i32Count));
    bytes.resize(static_cast<size_t>(a_pStream->Read(bytes.data(), a_i32Count)));
    return bytes;
}

// A stream that records what is asked of it.
class RecordingStream : public CKStream {
public:
    bool Open(const void*, int, int) override { return true; }
    int Close() override { return m_iCloseResult; }
    int32_t Read(void*, int32_t) override { return 0; }
    // Logs the size asked for, not the size taken, and takes only what the remaining room allows,
    // like a disk that fills up. With room for 10000, a first write of 8192 leaves 1808, and a
    // second one of 8192 returns 1808.
    int32_t Write(const void* a_pBuffer, int32_t a_i32Count) override {
        m_Writes.push_back(a_i32Count);
        const uint8_t* p = static_cast<const uint8_t*>(a_pBuffer);
        // One byte other than zero clears the flag for good, across all later writes.
        for (int32_t i = 0; i < a_i32Count; ++i) m_bAllZero = m_bAllZero && p[i] == 0;
        int32_t i32Taken = a_i32Count < m_i32Room ? a_i32Count : m_i32Room;
        m_i32Room -= i32Taken;
        return i32Taken;
    }
    int Seek(int32_t a_i32Offset, int a_iWhence) override {
        // Packs both arguments into one number, so a whole call compares as a single integer:
        // offset 5 with whence 1 is logged as 51, and offset 0 with whence 0 as 0.
        m_Seeks.push_back(a_i32Offset * 10 + a_iWhence);
        return 0;
    }
    bool IsEof() override { return true; }
    int Flush() override { return 0; }
    int32_t Tell() override { return 0; }
    ~RecordingStream() override {
        if (m_pbDestroyed) *m_pbDestroyed = true;
    }

    std::vector<int32_t> m_Writes;
    std::vector<int32_t> m_Seeks;
    bool m_bAllZero = true;
    // By default the room is as good as endless, so a test has to lower it to get a short write.
    int32_t m_i32Room = INT32_MAX;
    int m_iCloseResult = 0;
    // Lets a test learn of the destruction without touching the dead object. It stays null for
    // streams on the stack that nobody watches.
    bool* m_pbDestroyed = nullptr;
};

// Gives each test a temporary folder, an object directory and a file system of its own, and puts
// the shared state back afterwards.
class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureEngineHeap();
        platform::NullPlatform::Reset();
        std::random_device random;
        // create_directory returns false for a folder that already exists, so the loop draws new
        // numbers until it has made a fresh one and two runs never share files.
        do {
            m_Root = fs::temp_directory_path() / ("kfs-" + std::to_string(random()));
        } while (!fs::create_directory(m_Root));
        // The separator at the end lets Path() simply append a name.
        m_DataPath = m_Root.string() + "/";
        // A directory of our own; the engine core's comes back afterwards.
        m_pSavedDirectory = CKYellowPages::GetInstance();
        m_pDirectory = new CKYellowPages();
        m_pFileSystem = new CKFileSystem();
        CKYellowPages::SetFileSystem(m_pFileSystem);
        m_pFileSystem->SetDataPath(m_DataPath.c_str());
    }

    void TearDown() override {
        // The devices go down before the file system is deleted, because the stream device calls
        // into it.
        ShutdownFileDevices();
        // Doubles as a leak check for each test: a disk file left open fails here.
        EXPECT_EQ(0u, KitFileDeviceOpenCount(KitStandardFileDevice())) << "every disk file was closed";
        // The standard device is shared by all tests in the process and some of them overwrite its
        // status, so the next test must find it ready again.
        KitStandardFileDevice()->m_ui32Status = KIT_STATUS_READY;
        delete m_pFileSystem;
        delete m_pDirectory;
        CKYellowPages::SetInstance(m_pSavedDirectory);
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        std::error_code error;
        fs::remove_all(m_Root, error);
    }

    std::string Path(const char* a_szName) const { return m_DataPath + a_szName; }
    // Opens a disk file under the data path. With a_iRegister set to 1 the stream is also offered
    // to the kit, and GetKitStream tells whether the kit took it.
    CKStream* OpenData(const char* a_szName, int a_iMode, int a_iRegister = 0) {
        return m_pFileSystem->Open(a_szName, a_iMode, CKFileSystem::KIND_FILE_ALT, CKFileSystem::ROOT_DATA, a_iRegister, 0, 0);
    }
    // Looked up anew on each call, since the device is registered only between InitFileDevices and
    // ShutdownFileDevices.
    static KitFileDevice* StreamDevice() { return KitFileSystemFind("QMV:"); }

    fs::path m_Root;
    std::string m_DataPath;
    CKYellowPages* m_pSavedDirectory = nullptr;
    CKYellowPages* m_pDirectory = nullptr;
    CKFileSystem* m_pFileSystem = nullptr;
};

}  // namespace

// ---------------------------------------------------------------- paths

TEST_F(FileSystemTest, PathsOfTheConstructor) {
    EXPECT_STREQ("/opt/brelune/", m_pFileSystem->GetExePath());
    EXPECT_STREQ(m_DataPath.c_str(), m_pFileSystem->GetDataPath());
    // Stays empty until SetSavePath is called.
    EXPECT_STREQ("", m_pFileSystem->GetSavePath());
    EXPECT_NE(nullptr, m_pFileSystem->GetSaveDevice());
}

// A plain name is joined to the folder of its root. A name with a device prefix, a name that
// already contains the data path, and any name under ROOT_NONE or an unknown root come back as
// they are. Backslashes are kept.
TEST_F(FileSystemTest, ResolvePathRules) {
    std::string inData = m_DataPath + "LVL001\\LVL01.KWN";
    struct Case {
        std::string m_Name;
        uint32_t m_ui32Root;
        std::string m_Expected;
    } cases[] = {
        {"LVL001\\LVL01.KWN", CKFileSystem::ROOT_DATA, m_DataPath + "LVL001\\LVL01.KWN"},
        {"Shader\\Win32\\shfct.bin", CKFileSystem::ROOT_EXE, "/opt/brelune/Shader\\Win32\\shfct.bin"},
        {"QMV:LVL01.KWN", CKFileSystem::ROOT_DATA, "QMV:LVL01.KWN"},
        {inData, CKFileSystem::ROOT_DATA, inData},
        {"x" + inData, CKFileSystem::ROOT_DATA, "x" + inData},  // anywhere in the name
        {"GAME.KWN", CKFileSystem::ROOT_NONE, "GAME.KWN"},
        {"GAME.KWN", 9, "GAME.KWN"},
        {std::string(300, 'a'), CKFileSystem::ROOT_DATA, ""},  // does not fit: refused later
    };
    for (const Case& c : cases) {
        char szOut[CKFileSystem::kPathSize];
        m_pFileSystem->ResolvePath(szOut, c.m_Name.c_str(), c.m_ui32Root);
        EXPECT_EQ(c.m_Expected, szOut) << c.m_Name << " under root " << c.m_ui32Root;
    }
}

// The names of stream, video and picture files come from data records: joined to the data
// path, only names that stay inside the data folder form a path.
TEST_F(FileSystemTest, OnlyNamesInsideTheDataFolderFormADataFilePath) {
    // A part that is exactly ".." is refused with either separator, even where the path would end
    // up inside the folder again. Dots that are only part of a longer name are accepted. Names
    // that start at a root or a drive are refused.
    struct Case {
        const char* m_szName;
        bool m_bInside;
    } cases[] = {
        {"STARTUP.MKV", true},
        {"MUSIC\\0\\STRA0.rws", true},
        {"LVL003/SPEECH/2_WIN0.rws", true},
        {"....", true},  // a name of dots, not a part that climbs
        {"..a/b..", true},
        {"./a", true},
        {"", true},
        {"..", false},
        {"../GAME.KWN", false},
        {"..\\GAME.KWN", false},
        {"a/../..", false},
        {"a\\..\\..\\b", false},
        {"a/..", false},
        {"a/../b", false},  // a link at a could take it anywhere
        {"MUSIC\\..", false},
        {"/etc/passwd", false},
        {"\\MUSIC\\0.rws", false},
        {"C:\\GAME\\0.rws", false},
        {"c:/0.rws", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m_bInside, IsDataFolderName(c.m_szName)) << '"' << c.m_szName << '"';
        char szPath[CKFileSystem::kPathSize + 8];
        // Filled with junk so that a refused name must be seen to write an empty string, not
        // merely leave the buffer alone.
        std::memset(szPath, 'x', sizeof(szPath));
        EXPECT_EQ(c.m_bInside, FormDataFilePath(szPath, sizeof(szPath), c.m_szName, ".PNG")) << c.m_szName;
        // The name goes in unchanged, backslashes included, and the extension is added behind it.
        // An empty name therefore gives the data path followed by ".PNG".
        EXPECT_EQ(c.m_bInside ? m_DataPath + c.m_szName + ".PNG" : std::string(), szPath) << c.m_szName;
    }
    EXPECT_FALSE(IsDataFolderName(nullptr));
    // Eight bytes cannot hold the data path with this name. The result is a refusal and an empty
    // string, never a path cut short.
    char szShort[8];
    EXPECT_FALSE(FormDataFilePath(szShort, sizeof(szShort), "STARTUP.MKV")) << "a path that does not fit";
    EXPECT_STREQ("", szShort);
}

// Messages name a file by the path this system opens: no '\' in it, and the whole path
// even when it is too long to open.
TEST_F(FileSystemTest, DescribedPathsAreThePathsTheSystemOpens) {
    m_pFileSystem->SetDataPath("build/dev");  // stored as "build/dev\"
    struct Case {
        std::string m_Name;
        uint32_t m_ui32Root;
        std::string m_Expected;
    } cases[] = {
        {"GAME.KWN", CKFileSystem::ROOT_DATA, "build/dev/GAME.KWN"},
        {"LVL001\\STR01_02.KWN", CKFileSystem::ROOT_DATA, "build/dev/LVL001/STR01_02.KWN"},
        {"Shader\\Win32\\shfct.bin", CKFileSystem::ROOT_EXE, "/opt/brelune/Shader/Win32/shfct.bin"},
        {"saves\\a.sav", CKFileSystem::ROOT_NONE, "saves/a.sav"},
        {std::string(300, 'a'), CKFileSystem::ROOT_DATA, "build/dev/" + std::string(300, 'a')},
    };
    for (const Case& c : cases) {
        // Large enough for the longest case, 10 characters of folder and 300 of name, which shows
        // that the length limit of ResolvePath does not apply here.
        char szOut[512];
        m_pFileSystem->DescribePath(szOut, sizeof(szOut), c.m_Name.c_str(), c.m_ui32Root);
        EXPECT_EQ(c.m_Expected, szOut) << c.m_Name << " under root " << c.m_ui32Root;
    }
    // Seven characters and the terminator fit. A cut text still helps in a message, so here the
    // path is shortened where FormDataFilePath would refuse.
    char szShort[8];
    m_pFileSystem->DescribePath(szShort, sizeof(szShort), "GAME.KWN", CKFileSystem::ROOT_DATA);
    EXPECT_STREQ("build/d", szShort) << "cut to the buffer";
}

TEST_F(FileSystemTest, FolderPathsEndInASeparator) {
    // A path that already ends in either separator is kept. Otherwise the data path gets a '\' and
    // the save path a '/'. The empty path differs too: the data path stays empty, while the save
    // path becomes "/".
    struct Case {
        const char* m_szPath;
        const char* m_szData;
        const char* m_szSave;
    } cases[] = {
        {"/data/", "/data/", "/data/"},
        {"/data", "/data\\", "/data/"},  // the save path is a folder of this system
        {"C:\\Game\\", "C:\\Game\\", "C:\\Game\\"},
        {"./", "./", "./"},
        {"", "", "/"},
    };
    for (const Case& c : cases) {
        m_pFileSystem->SetDataPath(c.m_szPath);
        m_pFileSystem->SetSavePath(c.m_szPath);
        EXPECT_STREQ(c.m_szData, m_pFileSystem->GetDataPath()) << c.m_szPath;
        EXPECT_STREQ(c.m_szSave, m_pFileSystem->GetSavePath()) << c.m_szPath;
    }
}

// ---------------------------------------------------------------- opening

TEST_F(FileSystemTest, RefusedOpensTouchNothing) {
    // Covers modes and a kind that Open does not know, an empty name, a file that does not exist
    // and a save device without a save path.
    struct Case {
        const char* m_szName;
        int m_iMode;
        uint32_t m_ui32Kind;
    } cases[] = {
        {"new.bin", 3, CKFileSystem::KIND_FILE},  {"new.bin", 7, CKFileSystem::KIND_FILE_ALT},
        {"new.bin", 9, CKFileSystem::KIND_FILE},  {"new.bin", -1, CKFileSystem::KIND_FILE},
        {"new.bin", 1, 4},                         {"", 1, CKFileSystem::KIND_FILE},
        {"missing.bin", 0, CKFileSystem::KIND_FILE},
        {"new.bin", 1, CKFileSystem::KIND_SAVE_DEVICE},  // no save path yet
    };
    for (const Case& c : cases) {
        EXPECT_EQ(nullptr, m_pFileSystem->Open(c.m_szName, c.m_iMode, c.m_ui32Kind, CKFileSystem::ROOT_DATA, 0, 0, 0))
            << c.m_szName << " mode " << c.m_iMode << " kind " << c.m_ui32Kind;
    }
    // Mode 1 creates its file, so an open accepted by mistake would leave new.bin behind in the
    // folder.
    EXPECT_TRUE(fs::is_empty(m_Root));
}

TEST_F(FileSystemTest, DiskStreamsGetTheAccessOfTheirMode) {
    WriteFile(Path("old.bin"), Pattern(100, 1));
    // The order matters: mode 5 empties the file, so it comes last, after the modes that expect to
    // find 100 bytes.
    struct Case {
        int m_iMode;
        uint32_t m_ui32Access;
        int32_t m_i32Size;
    } cases[] = {{0, CKStream::ACCESS_READ, 100}, {8, CKStream::ACCESS_READ, 100}, {2, CKStream::ACCESS_READ_WRITE, 100},
                 {6, CKStream::ACCESS_READ_WRITE, 100}, {5, CKStream::ACCESS_WRITE, 0}};
    for (const Case& c : cases) {
        CKStream* pStream = OpenData("old.bin", c.m_iMode);
        ASSERT_NE(nullptr, pStream) << c.m_iMode;
        EXPECT_EQ(c.m_ui32Access, pStream->GetAccess());
        EXPECT_EQ(c.m_i32Size, pStream->GetSize());
        // Nothing was registered, so the stream has no counterpart in the kit.
        EXPECT_EQ(nullptr, pStream->GetKitStream());
        EXPECT_EQ(0, m_pFileSystem->Close(pStream));
    }
}

TEST_F(FileSystemTest, MemoryStreamsOpenOnTheirBuffer) {
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(64, 0));
    CKStream* pStream = m_pFileSystem->Open(&buffer, 2, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE, 0, 0, 0);
    ASSERT_NE(nullptr, pStream);
    EXPECT_EQ(CKStream::ACCESS_READ_WRITE, pStream->GetAccess());
    // An open stream counts as a writer of its buffer until Close gives the count back.
    EXPECT_EQ(1u, buffer.GetWriterCount());
    pStream->WriteU32(0xCAFEF00Du);
    EXPECT_EQ(0, m_pFileSystem->Close(pStream));
    EXPECT_EQ(0u, buffer.GetWriterCount());
    // The size follows what was written, four bytes, not the 64 the buffer was created with.
    EXPECT_EQ(4u, buffer.GetSize());
    // A buffer on which Create was never called has nothing to open, so the result is null.
    CKMemoryBuffer none;
    EXPECT_EQ(nullptr, m_pFileSystem->Open(&none, 0, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE, 0, 0, 0));
}

TEST_F(FileSystemTest, CloseAnswersTheStreamsCloseAndDestroysIt) {
    bool bDestroyed = false;
    // Made with new because Close destroys the stream. It never went through Open, which shows
    // that Close relies on the stream alone.
    RecordingStream* pStream = new RecordingStream();
    pStream->m_iCloseResult = -1;
    pStream->m_pbDestroyed = &bDestroyed;
    // A stream whose own Close fails is destroyed all the same, and its result is passed on.
    EXPECT_EQ(-1, m_pFileSystem->Close(pStream));
    EXPECT_TRUE(bDestroyed);
}

TEST_F(FileSystemTest, AFifthDiskFileWaitsForAFreeSlot) {
    std::vector<CKStream*> open;
    for (int i = 0; i < 5; ++i) WriteFile(Path(("f" + std::to_string(i)).c_str()), Pattern(10, static_cast<uint32_t>(i)));
    for (int i = 0; i < 4; ++i) {
        open.push_back(OpenData(("f" + std::to_string(i)).c_str(), 0));
        ASSERT_NE(nullptr, open.back());
    }
    // The call does not block: with four disk files open it returns null at once, and the caller
    // has to try again after a Close.
    EXPECT_EQ(nullptr, OpenData("f4", 0));
    EXPECT_EQ(nullptr, OpenData("f4", 1)) << "writing needs a slot too";
    m_pFileSystem->Close(open[1]);
    CKStream* pFifth = OpenData("f4", 0);
    ASSERT_NE(nullptr, pFifth);
    // The original bytes are still there, so the refused open for writing did not empty the file.
    EXPECT_EQ(Pattern(10, 4), ReadAll(pFifth, 10));
    m_pFileSystem->Close(pFifth);
    // Index 1 is left out because that stream was closed above to free its slot.
    for (int i : {0, 2, 3}) m_pFileSystem->Close(open[static_cast<size_t>(i)]);
}

TEST_F(FileSystemTest, ExistsAsksTheFileLayer) {
    WriteFile(Path("here.bin"), Pattern(4, 2));
    // A folder is on the disk but is not a file, so Exists must answer false for it.
    fs::create_directory(m_Root / "folder");
    EXPECT_TRUE(m_pFileSystem->Exists("here.bin", CKFileSystem::KIND_FILE, CKFileSystem::ROOT_DATA));
    EXPECT_TRUE(m_pFileSystem->Exists(Path("here.bin").c_str(), CKFileSystem::KIND_FILE, CKFileSystem::ROOT_NONE));
    EXPECT_FALSE(m_pFileSystem->Exists("gone.bin", CKFileSystem::KIND_FILE, CKFileSystem::ROOT_DATA));
    EXPECT_FALSE(m_pFileSystem->Exists("folder", CKFileSystem::KIND_FILE, CKFileSystem::ROOT_DATA));
    EXPECT_FALSE(m_pFileSystem->Exists("", CKFileSystem::KIND_FILE, CKFileSystem::ROOT_DATA));
    EXPECT_FALSE(m_pFileSystem->Exists("unused", CKFileSystem::KIND_SAVE_DEVICE, CKFileSystem::ROOT_NONE));
}

TEST_F(FileSystemTest, PreallocateHalvesItsPieces) {
    RecordingStream stream;
    EXPECT_TRUE(m_pFileSystem->Preallocate(&stream, 20000));
    // Pieces start at 8192 and are halved until one fits what is left. 20000 less two pieces of
    // 8192 leaves 3616, so 4096 is skipped; 2048 leaves 1568, 1024 leaves 544, 512 leaves 32, and
    // 32 completes it.
    EXPECT_EQ((std::vector<int32_t>{8192, 8192, 2048, 1024, 512, 32}), stream.m_Writes);
    EXPECT_TRUE(stream.m_bAllZero);
    EXPECT_EQ((std::vector<int32_t>{0, 0}), stream.m_Seeks) << "from position 0 and back to it";

    RecordingStream full;
    // The first piece fits and leaves room for 1808. The second comes back short, so Preallocate
    // gives up and no third write follows.
    full.m_i32Room = 10000;
    EXPECT_FALSE(m_pFileSystem->Preallocate(&full, 20000));
    EXPECT_EQ(2u, full.m_Writes.size());
}

// ---------------------------------------------------------------- registered streams

TEST_F(FileSystemTest, TheKitReadsTheRegisteredStreamAtTheSamePosition) {
    // Must come before the open, because only a registered stream device can take the stream.
    ASSERT_EQ(1, InitFileDevices());
    std::vector<uint8_t> bytes = Pattern(300000, 3);
    WriteFile(Path("LVL01.KWN"), bytes);
    CKStream* pStream = OpenData("LVL01.KWN", 0, 1);
    ASSERT_NE(nullptr, pStream);
    KitStream* pKit = pStream->GetKitStream();
    ASSERT_NE(nullptr, pKit);
    EXPECT_EQ(1u, KitFileDeviceOpenCount(StreamDevice()));

    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), ReadAll(pStream, 10));
    // Both sides share one position: the engine reads 10 bytes and the kit stands at 10; the kit
    // reads 200000 and the engine stands at 200010.
    EXPECT_EQ(10, KitStreamTell(pKit));
    std::vector<uint8_t> kitBytes(200000);
    ASSERT_EQ(200000, KitStreamRead(pKit, kitBytes.data(), 200000));
    EXPECT_EQ(0, std::memcmp(kitBytes.data(), bytes.data() + 10, 200000));
    EXPECT_EQ(200010, pStream->Tell());
    EXPECT_TRUE(KitStreamSkip(pKit, 90));
    EXPECT_EQ(200100, pStream->Tell());
    // 200100 plus 100000 would pass the end at 300000, so the skip is refused and the position
    // does not move.
    EXPECT_FALSE(KitStreamSkip(pKit, 100000));
    EXPECT_EQ(200100, pStream->Tell());
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 200100, bytes.begin() + 200110), ReadAll(pStream, 10));

    EXPECT_EQ(0, m_pFileSystem->Close(pStream));
    // Closing the engine's stream has closed the kit's file as well, so the slot is free again.
    EXPECT_EQ(0u, KitFileDeviceOpenCount(StreamDevice()));
}

TEST_F(FileSystemTest, TheKitWritesThroughARegisteredStream) {
    ASSERT_EQ(1, InitFileDevices());
    CKStream* pStream = OpenData("out.bin", 1, 1);
    ASSERT_NE(nullptr, pStream);
    ASSERT_NE(nullptr, pStream->GetKitStream());
    pStream->WriteU32(0x01020304u);
    const uint8_t chunk[3] = {9, 8, 7};
    EXPECT_EQ(3, KitStreamWrite(pStream->GetKitStream(), chunk, 3));
    EXPECT_EQ(0, m_pFileSystem->Close(pStream));
    // The engine writes the low byte first, so 0x01020304 becomes 4, 3, 2, 1. The kit's three
    // bytes follow directly, in the order of the calls.
    EXPECT_EQ((std::vector<uint8_t>{4, 3, 2, 1, 9, 8, 7}), ReadFile(Path("out.bin")));
}

TEST_F(FileSystemTest, ModesWithoutKitAccessKeepTheirStreamToThemselves) {
    ASSERT_EQ(1, InitFileDevices());
    WriteFile(Path("a.bin"), Pattern(16, 10));
    WriteFile(Path("b.bin"), Pattern(16, 20));
    for (int iMode : {4, 5, 6}) {
        // Written again in each round, since mode 5 empties the file.
        WriteFile(Path("a.bin"), Pattern(16, 10));
        CKStream* pFirst = OpenData("a.bin", iMode, 1);
        ASSERT_NE(nullptr, pFirst) << iMode;
        EXPECT_EQ(nullptr, pFirst->GetKitStream());
        CKStream* pSecond = OpenData("b.bin", 0);
        ASSERT_NE(nullptr, pSecond);
        EXPECT_NE(pFirst, pSecond);
        // Had the first stream stayed registered, this open could have been handed it. The two
        // patterns differ, so the bytes tell whose file is read.
        EXPECT_EQ(Pattern(16, 20), ReadAll(pSecond, 16)) << "the next open gets its own file";
        m_pFileSystem->Close(pSecond);
        m_pFileSystem->Close(pFirst);
    }
}

TEST_F(FileSystemTest, AStreamTheKitCannotTakeGoesBackToItsCaller) {
    // Without the kit's devices nobody takes the stream.
    WriteFile(Path("a.bin"), Pattern(16, 10));
    WriteFile(Path("b.bin"), Pattern(16, 20));
    // InitFileDevices is not called in this test. The open must still succeed and return a stream
    // the engine can use, only without a kit stream.
    for (int iMode : {0, 1}) {
        CKStream* pFirst = OpenData("a.bin", iMode, 1);
        ASSERT_NE(nullptr, pFirst);
        EXPECT_EQ(nullptr, pFirst->GetKitStream());
        EXPECT_FALSE(fs::exists(fs::current_path() / "QMV:")) << "the device name is never a disk file";
        CKStream* pNext = OpenData("b.bin", 0);
        ASSERT_NE(nullptr, pNext);
        EXPECT_NE(pFirst, pNext);
        EXPECT_EQ(Pattern(16, 20), ReadAll(pNext, 16)) << "the next open is not handed the first one";
        m_pFileSystem->Close(pNext);
        m_pFileSystem->Close(pFirst);
    }
}

TEST_F(FileSystemTest, AFifthKitStreamWaitsForAFreeSlot) {
    ASSERT_EQ(1, InitFileDevices());
    // Streams on one memory buffer are used because disk files have a limit of four of their own,
    // which would be reached first and hide the kit's limit.
    CKMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Create(32, 0));
    ASSERT_TRUE(buffer.SetSize(32));
    auto openRegistered = [&] {
        return m_pFileSystem->Open(&buffer, 0, CKFileSystem::KIND_MEMORY, CKFileSystem::ROOT_NONE, 1, 0, 0);
    };
    std::vector<CKStream*> open;
    for (int i = 0; i < 4; ++i) {
        open.push_back(openRegistered());
        ASSERT_NE(nullptr, open.back());
        ASSERT_NE(nullptr, open.back()->GetKitStream());
    }
    // Unlike a fifth disk file, this open succeeds: the stream works for the engine and lacks only
    // the kit's side.
    CKStream* pWithout = openRegistered();
    ASSERT_NE(nullptr, pWithout);
    EXPECT_EQ(nullptr, pWithout->GetKitStream()) << "the kit has no fifth file";
    m_pFileSystem->Close(pWithout);
    m_pFileSystem->Close(open[2]);
    CKStream* pFifth = openRegistered();
    ASSERT_NE(nullptr, pFifth);
    EXPECT_NE(nullptr, pFifth->GetKitStream());
    EXPECT_EQ(4u, KitFileDeviceOpenCount(StreamDevice()));
    // Takes the place of the pointer closed above, so the loop below closes each stream exactly
    // once.
    open[2] = pFifth;
    for (CKStream* pStream : open) m_pFileSystem->Close(pStream);
    EXPECT_EQ(0u, buffer.GetReaderCount());
    EXPECT_EQ(0u, KitFileDeviceOpenCount(StreamDevice()));
}

TEST_F(FileSystemTest, TwoThreadsOpeningRegisteredStreamsEachGetTheirOwn) {
    ASSERT_EQ(1, InitFileDevices());
    const int kThreads = 2;
    const int kRounds = 150;
    std::vector<std::vector<uint8_t>> contents;
    for (int t = 0; t < kThreads; ++t) {
        // Each file has its own pattern, so a stream handed to the wrong thread shows up in the
        // bytes read.
        contents.push_back(Pattern(64, static_cast<uint32_t>(100 + t)));
        WriteFile(Path(("sector" + std::to_string(t)).c_str()), contents.back());
    }
    std::atomic<int> failures{0};
    std::atomic<int> mixUps{0};
    // Opens, reads and closes its own file again and again. At most two streams are open at a
    // time, fewer than the four slots, so a failure cannot be blamed on a lack of slots.
    auto worker = [&](int t) {
        std::string name = "sector" + std::to_string(t);
        for (int round = 0; round < kRounds; ++round) {
            CKStream* pStream = OpenData(name.c_str(), 0, 1);
            if (!pStream || !pStream->GetKitStream()) {
                ++failures;
                // A stream without its kit side counts as a failure but is still closed, or it
                // would hold a slot in all later rounds.
                if (pStream) m_pFileSystem->Close(pStream);
                continue;
            }
            uint8_t bytes[64];
            if (KitStreamRead(pStream->GetKitStream(), bytes, 64) != 64 ||
                std::memcmp(bytes, contents[static_cast<size_t>(t)].data(), 64) != 0)
                ++mixUps;
            m_pFileSystem->Close(pStream);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back(worker, t);
    // The threads are joined before the counters are read, so the totals are final.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, mixUps.load());
}

namespace {

// A "QMV:" device whose first open stops inside the kit until the test lets it go, so
// a test can run other opens while a registering open is half-way.
struct GateDevice {
    // The kit calls plain functions that receive no GateDevice, so they find it through this
    // pointer. Only one gate can be in use at a time.
    static GateDevice* s_pGate;
    KitFileDevice m_Device;
    KitFile m_aFiles[4];
    std::atomic<bool> m_bInside{false};
    std::atomic<bool> m_bRelease{false};
    std::atomic<int> m_iOpens{0};

    GateDevice() {
        // Static because the device keeps only a pointer to the table. Just opening, closing,
        // reading and fetching a file are filled in, so a test can do nothing else through this
        // device.
        static const KitFileDeviceFunctions s_Functions = {
            &Open, &Close, &Read, nullptr, nullptr, nullptr, nullptr, nullptr, &GetFile, nullptr, nullptr, nullptr, nullptr, nullptr,
        };
        m_Device.SetNames("QMV:", "QMV");
        m_Device.m_pFunctions = &s_Functions;
        m_Device.m_ui32MaxFiles = 4;
        // Each slot has to know its device and its own index before the kit uses it; GetFile finds
        // slots by that index.
        for (uint32_t i = 0; i < 4; ++i) {
            m_aFiles[i].m_pDevice = &m_Device;
            m_aFiles[i].m_ui32Index = i;
        }
        s_pGate = this;
    }
    // Takes the stream that the calling thread registered and puts it in a free slot as the file's
    // handle. Returns null if nothing was registered or all four slots are taken.
    static KitFile* Open(KitFileDevice*, const char*, uint32_t) {
        GateDevice* g = s_pGate;
        // The increment is atomic and yields the old value, so exactly one caller sees 0 and
        // waits. Later opens run straight through.
        if (g->m_iOpens++ == 0) {
            g->m_bInside = true;
            while (!g->m_bRelease) std::this_thread::yield();
        }
        // Taken only after the wait, so other threads have had their chance to take this stream
        // before its owner does.
        CKStream* pStream = CKYellowPages::GetFileSystem()->TakeRegisteredStream();
        if (!pStream) return nullptr;
        for (KitFile& file : g->m_aFiles) {
            if (file.m_bInUse) continue;
            file.m_bInUse = 1;
            file.m_pHandle = pStream;
            return &file;
        }
        return nullptr;
    }
    // Frees the slot only. The stream in the handle belongs to the file system, whose Close
    // destroys it.
    static int Close(KitFileDevice*, KitFile* a_pFile) {
        a_pFile->m_bInUse = 0;
        return 0;
    }
    static int64_t Read(KitFileDevice*, KitFile* a_pFile, void* a_pBuffer, int64_t a_i64Count) {
        return static_cast<CKStream*>(a_pFile->m_pHandle)->Read(a_pBuffer, static_cast<int32_t>(a_i64Count));
    }
    static KitFile* GetFile(KitFileDevice*, uint32_t a_ui32Index) { return &s_pGate->m_aFiles[a_ui32Index]; }
};
GateDevice* GateDevice::s_pGate = nullptr;

}  // namespace

TEST_F(FileSystemTest, AHalfDoneRegisteringOpenKeepsItsStream) {
    GateDevice gate;
    // The kit is started by hand, not through InitFileDevices, so that the gate is the device that
    // answers to "QMV:".
    ASSERT_TRUE(KitFileSystemOpen(4));
    ASSERT_TRUE(KitFileSystemRegister(&gate.m_Device));
    WriteFile(Path("a.bin"), Pattern(16, 10));
    WriteFile(Path("b.bin"), Pattern(16, 20));

    CKStream* pFirst = nullptr;
    std::thread first([&] { pFirst = OpenData("a.bin", 0, 1); });
    while (!gate.m_bInside) std::this_thread::yield();
    // While the first open is inside the kit: another registering open, and a bare
    // take from a thread that registered nothing.
    CKStream* pSecond = nullptr;
    // A marker that is not null: the check below passes only if the take really ran and returned
    // null.
    CKStream* pStolen = reinterpret_cast<CKStream*>(1);
    std::thread second([&] { pSecond = OpenData("b.bin", 0, 1); });
    std::thread thief([&] { pStolen = m_pFileSystem->TakeRegisteredStream(); });
    // Gives both threads time to reach the file system while the first open is held. If they come
    // later the test still passes, it only proves less.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Has to come before the joins, because the first thread cannot end while the gate holds it.
    gate.m_bRelease = true;
    first.join();
    second.join();
    thief.join();

    EXPECT_EQ(nullptr, pStolen);
    ASSERT_NE(nullptr, pFirst);
    ASSERT_NE(nullptr, pSecond);
    uint8_t bytes[16];
    // Read through the kit and the gate's Read, so the bytes show which stream the open was paired
    // with.
    ASSERT_EQ(16, KitStreamRead(pFirst->GetKitStream(), bytes, 16));
    EXPECT_EQ(Pattern(16, 10), std::vector<uint8_t>(bytes, bytes + 16));
    ASSERT_EQ(16, KitStreamRead(pSecond->GetKitStream(), bytes, 16));
    EXPECT_EQ(Pattern(16, 20), std::vector<uint8_t>(bytes, bytes + 16));
    m_pFileSystem->Close(pFirst);
    m_pFileSystem->Close(pSecond);
    // The gate is a local object, so the kit has to let go of its device before the test returns.
    KitFileSystemClose();
}

// ---------------------------------------------------------------- the kit's devices

TEST_F(FileSystemTest, InitFileDevicesRegistersBothDevices) {
    EXPECT_EQ(2u, GetFileDeviceStatus()) << "no device yet";
    ASSERT_EQ(1, InitFileDevices());
    EXPECT_EQ(2u, KitFileSystemDeviceCount());
    EXPECT_EQ(KitStandardFileDevice(), KitFileSystemGetDefault());
    // The standard device takes the data path as its name, so SetDataPath has to come before
    // InitFileDevices, as it does in SetUp.
    EXPECT_STREQ(m_DataPath.c_str(), KitStandardFileDevice()->m_szDeviceName);
    KitFileDevice* pStream = StreamDevice();
    ASSERT_NE(nullptr, pStream);
    EXPECT_STREQ("QMV:", pStream->m_szDeviceName);
    EXPECT_STREQ("QMV", pStream->m_szName);
    EXPECT_EQ(4u, pStream->m_ui32MaxFiles);
    // A name without a device prefix goes to the default device.
    EXPECT_EQ(KitStandardFileDevice(), KitFileSystemFind("LVL001\\LVL01.KWN"));

    // The stream device asks the file system whether a name exists.
    WriteFile(Path("here.bin"), Pattern(4, 2));
    EXPECT_TRUE(KitFileExists(pStream, Path("here.bin").c_str()));
    EXPECT_FALSE(KitFileExists(pStream, Path("gone.bin").c_str()));

    ShutdownFileDevices();
    EXPECT_EQ(0u, KitFileSystemDeviceCount());
    // An error is planted in the device after the shutdown. The answer of 2 shows that the status
    // of a device no longer registered is not asked for.
    KitStandardFileDevice()->m_ui32Status = KIT_STATUS_READ_FAILED;
    EXPECT_EQ(2u, GetFileDeviceStatus()) << "the devices are gone";
}

TEST_F(FileSystemTest, DeviceStatusQuestionsAndTheMessageCallback) {
    ASSERT_EQ(1, InitFileDevices());
    // Statuses 3 to 5 count as not ready and as errors, 6 and 7 as errors only, 2 and 8 as
    // neither.
    struct Case {
        uint32_t m_ui32Status;
        bool m_bNotReady;
        bool m_bInError;
    } statuses[] = {{2, false, false}, {3, true, true}, {4, true, true}, {5, true, true},
                    {6, false, true},  {7, false, true}, {8, false, false}};
    for (const Case& c : statuses) {
        // Written straight into the device, since a working disk would not produce these statuses.
        // TearDown sets it back to ready.
        KitStandardFileDevice()->m_ui32Status = c.m_ui32Status;
        EXPECT_EQ(c.m_ui32Status, GetFileDeviceStatus());
        EXPECT_EQ(c.m_bNotReady, IsFileDeviceNotReady()) << c.m_ui32Status;
        EXPECT_EQ(c.m_bInError, IsFileDeviceInError()) << c.m_ui32Status;
    }
    // In these cases a message stays open, answered by false, while its own status lasts: 204 with
    // status 3, 200 with 4, 201 with 5, 202 with 6 and 7. Under another status it is done. Message
    // -1 works the other way round: false at status 2 and true at 3.
    struct Message {
        uint32_t m_ui32Status;
        int32_t m_i32Message;
        bool m_bDone;
    } messages[] = {
        {3, 204, false}, {3, 200, true},  {4, 200, false}, {4, 204, true},  {5, 201, false}, {5, 200, true},
        {6, 202, false}, {7, 202, false}, {7, 201, true},  {2, 204, true},  {2, -1, false},  {3, -1, true},
    };
    for (const Message& m : messages) {
        KitStandardFileDevice()->m_ui32Status = m.m_ui32Status;
        EXPECT_EQ(m.m_bDone, SaveDeviceMessageCallback(nullptr, m.m_i32Message, 0))
            << "status " << m.m_ui32Status << " message " << m.m_i32Message;
    }
}

TEST_F(FileSystemTest, PollFileDevicesCompletesAsynchronousReads) {
    std::vector<uint8_t> bytes = Pattern(5000, 6);
    WriteFile(Path("music.rws"), bytes);
    ASSERT_EQ(1, InitFileDevices());
    KitFile* pFile = KitFileOpen(KitStandardFileDevice(), Path("music.rws").c_str(), KIT_FILE_READ);
    ASSERT_NE(nullptr, pFile);
    // The starting values -1 and 99 differ from the expected results, so the checks below prove
    // that the callback filled them in.
    struct Done {
        int m_iCalls = 0;
        int64_t m_i64Bytes = -1;
        uint32_t m_ui32Result = 99;
    } done;
    std::vector<uint8_t> buffer(4096);
    // The callback captures nothing so that it can be passed as a plain function pointer; its
    // results travel through the user pointer. Both done and the buffer must live until the read
    // completes.
    ASSERT_TRUE(KitFileReadAsync(
        pFile, buffer.data(), 4096,
        [](KitFile*, int64_t a_i64Bytes, uint32_t a_ui32Result, void* a_pUser) {
            Done* p = static_cast<Done*>(a_pUser);
            ++p->m_iCalls;
            p->m_i64Bytes = a_i64Bytes;
            p->m_ui32Result = a_ui32Result;
        },
        &done));
    // Holds even if the data has already arrived, because the callback runs only inside
    // PollFileDevices. That also makes a plain int enough for the counter.
    EXPECT_EQ(0, done.m_iCalls) << "completions come from the poll";
    // The number of polls is limited, so a read that never completes fails the next check instead
    // of hanging the test.
    for (int i = 0; i < 10000 && done.m_iCalls == 0; ++i) PollFileDevices(0);
    EXPECT_EQ(1, done.m_iCalls);
    EXPECT_EQ(4096, done.m_i64Bytes);
    EXPECT_EQ(0u, done.m_ui32Result);
    EXPECT_EQ(0, std::memcmp(buffer.data(), bytes.data(), 4096));
    // The asynchronous read moves the file position on, as an ordinary read would.
    EXPECT_EQ(4096, KitFileTell(pFile));
    // A completion is delivered once: another poll must not call the callback again.
    PollFileDevices(0);
    EXPECT_EQ(1, done.m_iCalls);
    // The file has to be closed here, or the count of open disk files in TearDown would not be
    // zero.
    EXPECT_EQ(0, KitFileClose(pFile));
}
