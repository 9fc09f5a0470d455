// The kit's file-system toolkit: the device table, kit streams on a device, and the
// default file device with its 4 files, its status word and its asynchronous reads.
#include <gtest/gtest.h>

#include "support/platform/TestFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/real/RealFiles.h"
#include "platform/kit/KitFileSystem.h"

namespace fs = std::filesystem;

using testfiles::Pattern;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

// A device over one memory block, counting what the kit asks of it.
struct MemoryDevice {
    KitFileDevice m_Device;
    KitFile m_File;
    std::vector<uint8_t> m_Data;
    int64_t m_i64Position = 0;
    int m_iReleases = 0;
    uint32_t m_ui32LastFlags = 0;

    // The function table is positional and shared by all instances; a callback finds its own
    // instance through m_pUserData. The null entries leave out optional services, among them
    // asynchronous reads and the size query. The device and its file hold pointers into this
    // object, so it must not be copied or moved once built.
    explicit MemoryDevice(const char* a_szName) {
        static const KitFileDeviceFunctions s_Functions = {
            &Open, &Close, &Read, &Write, &SetPosition, nullptr, nullptr, nullptr,
            &GetFile, &Release, nullptr, nullptr, nullptr, nullptr,
        };
        m_Device.SetNames(a_szName, "MEM");
        m_Device.m_pFunctions = &s_Functions;
        m_Device.m_pUserData = this;
        m_Device.m_ui32MaxFiles = 1;
        // Calls on an open file pass only the KitFile, so the way back to the device has to be
        // stored in it.
        m_File.m_pDevice = &m_Device;
    }
    static MemoryDevice* Of(KitFileDevice* a_pDevice) { return static_cast<MemoryDevice*>(a_pDevice->m_pUserData); }
    static KitFile* Open(KitFileDevice* a_pDevice, const char*, uint32_t a_ui32Flags) {
        MemoryDevice* p = Of(a_pDevice);
        // One file object serves the device, so a second open fails until the first is closed.
        if (p->m_File.m_bInUse) return nullptr;
        p->m_ui32LastFlags = a_ui32Flags;
        p->m_File.m_bInUse = 1;
        // Only the position is reset. The data stays even when the flags ask for creation, so
        // bytes written by an earlier stream are still there.
        p->m_i64Position = 0;
        return &p->m_File;
    }
    static int Close(KitFileDevice*, KitFile* a_pFile) {
        a_pFile->m_bInUse = 0;
        return 0;
    }
    static int64_t Read(KitFileDevice* a_pDevice, KitFile*, void* a_pBuffer, int64_t a_i64Count) {
        MemoryDevice* p = Of(a_pDevice);
        // Clamps to what is left: with 8 bytes and the position at 5, a request for 4 yields 3,
        // and at the end it yields 0.
        int64_t n = std::min<int64_t>(a_i64Count, static_cast<int64_t>(p->m_Data.size()) - p->m_i64Position);
        std::memcpy(a_pBuffer, p->m_Data.data() + p->m_i64Position, static_cast<size_t>(n));
        p->m_i64Position += n;
        return n;
    }
    static int64_t Write(KitFileDevice* a_pDevice, KitFile*, const void* a_pBuffer, int64_t a_i64Count) {
        MemoryDevice* p = Of(a_pDevice);
        const uint8_t* b = static_cast<const uint8_t*>(a_pBuffer);
        // Writes go to the end of the block whatever the position is, which then moves to the new
        // end.
        p->m_Data.insert(p->m_Data.end(), b, b + a_i64Count);
        p->m_i64Position = static_cast<int64_t>(p->m_Data.size());
        return a_i64Count;
    }
    static int64_t SetPosition(KitFileDevice* a_pDevice, KitFile*, int64_t a_i64Offset, uint32_t a_ui32Whence) {
        MemoryDevice* p = Of(a_pDevice);
        // An offset from the end counts backwards, so 0 is the end itself and a positive offset
        // lies before it.
        int64_t target = a_ui32Whence == KIT_SEEK_CURRENT ? p->m_i64Position + a_i64Offset
                         : a_ui32Whence == KIT_SEEK_END   ? static_cast<int64_t>(p->m_Data.size()) - a_i64Offset
                                                          : a_i64Offset;
        // A target outside the data leaves the position alone and returns the old one instead of
        // an error value. The kit therefore has to notice a failed skip from a position that did
        // not move as asked.
        if (target >= 0 && target <= static_cast<int64_t>(p->m_Data.size())) p->m_i64Position = target;
        return p->m_i64Position;
    }
    static KitFile* GetFile(KitFileDevice* a_pDevice, uint32_t a_ui32Index) {
        return a_ui32Index == 0 ? &Of(a_pDevice)->m_File : nullptr;
    }
    static void Release(KitFileDevice* a_pDevice) { ++Of(a_pDevice)->m_iReleases; }
};

class KitFileSystemTest : public ::testing::Test {
protected:
    // The device table is shared by the process, so it is closed before the test as well, in case
    // something earlier left it open.
    void SetUp() override { KitFileSystemClose(); }
    void TearDown() override { KitFileSystemClose(); }
};

// Real files whose transfers fail when the test says so.
class FailingFiles : public platform::NullFiles {
public:
    int64_t Read(platform::FileHandle* file, void* buffer, int64_t count) override {
        // Fails by cutting the transfer to 3 bytes, so the caller sees a short count and not an
        // error value. Requests of 3 bytes or fewer still succeed.
        if (m_bFailReads) count = count > 3 ? 3 : count;
        return NullFiles::Read(file, buffer, count);
    }
    int64_t Write(platform::FileHandle* file, const void* buffer, int64_t count) override {
        if (m_bFailWrites) count = count > 3 ? 3 : count;
        return NullFiles::Write(file, buffer, count);
    }
    bool ReadAsync(platform::FileHandle* file, void* buffer, int64_t offset, int64_t count) override {
        // The negative offset spoils the request itself. The kit's call is still expected to
        // return true, with the failure arriving through the completion.
        return NullFiles::ReadAsync(file, buffer, m_bFailReads ? -1 : offset, count);
    }
    bool m_bFailReads = false;
    bool m_bFailWrites = false;
};

class StandardDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // create_directory returns false when the directory already exists, so another number is
        // drawn until the test has a directory of its own.
        do {
            m_Root = fs::temp_directory_path() / ("kkit-" + std::to_string(random()));
        } while (!fs::create_directory(m_Root));
        m_pDevice = KitStandardFileDevice();
        // The default device is one object shared by these tests, so a failure status left by one
        // would otherwise be seen by the next.
        m_pDevice->m_ui32Status = KIT_STATUS_READY;
    }
    void TearDown() override {
        // The device has only four files, so one left open here would take a place away from later
        // tests.
        EXPECT_EQ(0u, KitFileDeviceOpenCount(m_pDevice));
        m_pDevice->m_ui32Status = KIT_STATUS_READY;
        // Tests install file objects that are locals of the test body. Those are gone by the time
        // this runs, so the pointer must be replaced before anything uses it again.
        platform::Get().files = &platform::NullPlatform::Get().files;
        KitFileSystemClose();
        // With an error code the removal does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code error;
        fs::remove_all(m_Root, error);
    }
    std::string Path(const char* a_szName) const { return (m_Root / a_szName).string(); }

    fs::path m_Root;
    KitFileDevice* m_pDevice = nullptr;
};

// Records what a completion delivered. The starting values, -1 bytes and result 99, differ from a
// real outcome such as 0 bytes with result 0, and the call count adds up when one object is used
// for several reads.
struct Completion {
    int m_iCalls = 0;
    int64_t m_i64Bytes = -1;
    uint32_t m_ui32Result = 99;
    // Static because the kit takes a plain function pointer; the Completion to fill comes back
    // through the user pointer.
    static void Done(KitFile*, int64_t a_i64Bytes, uint32_t a_ui32Result, void* a_pUser) {
        Completion* p = static_cast<Completion*>(a_pUser);
        ++p->m_iCalls;
        p->m_i64Bytes = a_i64Bytes;
        p->m_ui32Result = a_ui32Result;
    }
};

}  // namespace

// ---------------------------------------------------------------- the device table

TEST_F(KitFileSystemTest, DevicesAreFoundByTheirNamePrefix) {
    MemoryDevice qmv("QMV:");
    MemoryDevice longer("QMV:SUB\\");
    MemoryDevice fallback("/data/");
    EXPECT_FALSE(KitFileSystemRegister(&qmv.m_Device)) << "the manager is not running";
    // Room for three devices, which the registrations below fill exactly. The duplicate is tried
    // while two places are free, so it is refused for being a duplicate and not for lack of room.
    ASSERT_TRUE(KitFileSystemOpen(3));
    EXPECT_TRUE(KitFileSystemIsOpen());
    EXPECT_TRUE(KitFileSystemRegister(&qmv.m_Device));
    EXPECT_FALSE(KitFileSystemRegister(&qmv.m_Device)) << "registered twice";
    EXPECT_TRUE(KitFileSystemRegister(&longer.m_Device));
    EXPECT_TRUE(KitFileSystemRegister(&fallback.m_Device));
    MemoryDevice extra("X:");
    EXPECT_FALSE(KitFileSystemRegister(&extra.m_Device)) << "the table is full";
    EXPECT_EQ(3u, KitFileSystemDeviceCount());

    EXPECT_EQ(nullptr, KitFileSystemFind("LVL01.KWN")) << "no default yet";
    // Only a registered device can become the default, and extra was turned away.
    EXPECT_FALSE(KitFileSystemSetDefault(&extra.m_Device));
    EXPECT_TRUE(KitFileSystemSetDefault(&fallback.m_Device));
    // The longest matching prefix wins: "QMV:SUB\\A" fits both QMV devices and goes to the longer
    // name, although that one was registered later. Matching is case-sensitive, so "qmv:A" fits
    // neither and falls to the default, as does a name without any known prefix.
    struct Case {
        const char* m_szName;
        KitFileDevice* m_pDevice;
    } cases[] = {
        {"QMV:", &qmv.m_Device},
        {"QMV:LVL01.KWN", &qmv.m_Device},
        {"QMV:SUB\\A", &longer.m_Device},
        {"qmv:A", &fallback.m_Device},
        {"LVL001\\LVL01.KWN", &fallback.m_Device},
        {"/data/GAME.KWN", &fallback.m_Device},
    };
    for (const Case& c : cases) EXPECT_EQ(c.m_pDevice, KitFileSystemFind(c.m_szName)) << c.m_szName;

    EXPECT_TRUE(KitFileSystemRemove(&fallback.m_Device));
    // Removal releases the device once and also clears it as the default, so no lookup can return
    // it afterwards.
    EXPECT_EQ(1, fallback.m_iReleases);
    EXPECT_EQ(nullptr, KitFileSystemGetDefault());
    EXPECT_FALSE(KitFileSystemRemove(&fallback.m_Device));
    KitFileSystemClose();
    // Closing the manager releases the devices still in the table, once each.
    EXPECT_EQ(1, qmv.m_iReleases);
    EXPECT_EQ(1, longer.m_iReleases);
    EXPECT_EQ(0u, KitFileSystemDeviceCount());
    EXPECT_EQ(nullptr, KitFileSystemFind("QMV:"));
}

TEST_F(KitFileSystemTest, KitStreamsGoThroughTheDeviceTable) {
    MemoryDevice device("MEM:");
    device.m_Data = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(KitFileSystemOpen(2));
    ASSERT_TRUE(KitFileSystemRegister(&device.m_Device));
    EXPECT_EQ(nullptr, KitStreamOpen("MEM:x", KIT_ACCESS_NONE));
    EXPECT_EQ(nullptr, KitStreamOpen("MEM:x", 4));
    EXPECT_EQ(nullptr, KitStreamOpen("OTHER:x", KIT_ACCESS_READ)) << "no device, no default";

    KitStream* pStream = KitStreamOpen("MEM:x", KIT_ACCESS_READ);
    ASSERT_NE(nullptr, pStream);
    // Exact equality: read access must not bring any create or write flag with it.
    EXPECT_EQ(static_cast<uint32_t>(KIT_FILE_READ), device.m_ui32LastFlags);
    EXPECT_EQ(nullptr, KitStreamOpen("MEM:y", KIT_ACCESS_READ)) << "the device has one file";
    uint8_t bytes[4] = {};
    EXPECT_EQ(2, KitStreamRead(pStream, bytes, 2));
    EXPECT_TRUE(KitStreamSkip(pStream, 3));
    EXPECT_EQ(5, KitStreamTell(pStream));
    // Reading 2 and skipping 3 puts the position at 5, so 3 of the 8 bytes are left and the first
    // one read is 6.
    EXPECT_EQ(3, KitStreamRead(pStream, bytes, 4));
    EXPECT_EQ(6, bytes[0]);
    EXPECT_FALSE(KitStreamSkip(pStream, 1)) << "past the end";
    // The refused skip left the stream at the end, where a skip of zero still succeeds.
    EXPECT_TRUE(KitStreamSkip(pStream, 0));
    EXPECT_EQ(0, KitStreamWrite(pStream, bytes, 1)) << "a read stream does not write";
    EXPECT_EQ(0, KitStreamClose(pStream));

    // Pairs each writing access with the exact flags the device must receive: write asks for
    // creation, append for appending.
    struct Case {
        uint32_t m_ui32Access;
        uint32_t m_ui32Flags;
    } cases[] = {{KIT_ACCESS_WRITE, KIT_FILE_WRITE | KIT_FILE_CREATE}, {KIT_ACCESS_APPEND, KIT_FILE_WRITE | KIT_FILE_APPEND}};
    for (const Case& c : cases) {
        pStream = KitStreamOpen("MEM:x", c.m_ui32Access);
        ASSERT_NE(nullptr, pStream);
        EXPECT_EQ(c.m_ui32Flags, device.m_ui32LastFlags);
        EXPECT_EQ(2, KitStreamWrite(pStream, bytes, 2));
        EXPECT_EQ(0, KitStreamRead(pStream, bytes, 1)) << "a write stream does not read";
        EXPECT_EQ(0, KitStreamClose(pStream));
    }
    KitFileSystemClose();
    EXPECT_EQ(1, device.m_iReleases);
}

TEST_F(KitFileSystemTest, ADeviceWithoutAsynchronousReadsCompletesAtOnce) {
    MemoryDevice device("MEM:");
    device.m_Data = {9, 8, 7};
    // Files can be opened directly on a device; the file system is not running here.
    KitFile* pFile = KitFileOpen(&device.m_Device, "MEM:x", KIT_FILE_READ);
    ASSERT_NE(nullptr, pFile);
    Completion done;
    uint8_t bytes[8] = {};
    EXPECT_TRUE(KitFileReadAsync(pFile, bytes, 8, &Completion::Done, &done));
    // The completion runs inside KitFileReadAsync, before any advance. Code that passes a callback
    // must be ready for it to fire before the call returns.
    EXPECT_EQ(1, done.m_iCalls);
    EXPECT_EQ(3, done.m_i64Bytes);
    // 3 bytes out of 8 because the data ended: a short read at the end carries result 0.
    EXPECT_EQ(0u, done.m_ui32Result);
    EXPECT_EQ(7, bytes[2]);
    EXPECT_EQ(static_cast<uint32_t>(KIT_OP_IDLE), KitFileAdvance(pFile));
    EXPECT_EQ(static_cast<uint32_t>(KIT_OP_IDLE), KitFileGetOpStatus(pFile));
    EXPECT_EQ(0, KitFileCancel(pFile));
    EXPECT_EQ(-1, KitFileGetSize(pFile)) << "no size entry";
    EXPECT_EQ(0, KitFileClose(pFile));
    // MemoryDevice::Close returns 0 whenever it is called, so this -1 has to come from the kit's
    // own check that the file is open.
    EXPECT_EQ(-1, KitFileClose(pFile)) << "closed already";
    EXPECT_EQ(0, KitFileRead(pFile, bytes, 1));
}

// ---------------------------------------------------------------- the default file device

TEST_F(StandardDeviceTest, AtMostFourFilesAreOpen) {
    std::vector<KitFile*> files;
    // The index is also the pattern's second argument, so the contents tell which file was really
    // read.
    for (int i = 0; i < 5; ++i) WriteFile(Path(("f" + std::to_string(i)).c_str()), Pattern(8, static_cast<uint32_t>(i)));
    for (int i = 0; i < 4; ++i) {
        files.push_back(KitFileOpen(m_pDevice, Path(("f" + std::to_string(i)).c_str()).c_str(), KIT_FILE_READ));
        ASSERT_NE(nullptr, files.back());
    }
    EXPECT_EQ(4u, KitFileDeviceOpenCount(m_pDevice));
    EXPECT_EQ(nullptr, KitFileOpen(m_pDevice, Path("f4").c_str(), KIT_FILE_READ));
    // Closing frees the place for f4. The read below shows that the reused place serves the new
    // file from its start.
    EXPECT_EQ(0, KitFileClose(files[0]));
    files[0] = KitFileOpen(m_pDevice, Path("f4").c_str(), KIT_FILE_READ);
    ASSERT_NE(nullptr, files[0]);
    uint8_t bytes[8];
    EXPECT_EQ(8, KitFileRead(files[0], bytes, 8));
    EXPECT_EQ(Pattern(8, 4), std::vector<uint8_t>(bytes, bytes + 8));
    for (KitFile* pFile : files) EXPECT_EQ(0, KitFileClose(pFile));
}

TEST_F(StandardDeviceTest, OpenFlags) {
    std::string path = Path("flags.bin");
    struct Case {
        // Size and position are compared only when the open succeeds. "empty" cuts the 10 bytes to
        // 0, "append" keeps them and starts at 10, and "append new" creates the file. Append alone
        // grants no access, and create needs write, so both are refused.
        const char* m_szName;
        bool m_bFileBefore;
        uint32_t m_ui32Flags;
        bool m_bOpens;
        int64_t m_i64Size;
        int64_t m_i64Position;
    } cases[] = {
        {"read missing", false, KIT_FILE_READ, false, 0, 0},
        {"read", true, KIT_FILE_READ, true, 10, 0},
        {"create", false, KIT_FILE_READ | KIT_FILE_WRITE | KIT_FILE_CREATE, true, 0, 0},
        {"empty", true, KIT_FILE_WRITE | KIT_FILE_CREATE, true, 0, 0},
        {"append", true, KIT_FILE_READ | KIT_FILE_WRITE | KIT_FILE_APPEND, true, 10, 10},
        {"append new", false, KIT_FILE_WRITE | KIT_FILE_APPEND, true, 0, 0},
        {"no access", true, KIT_FILE_APPEND, false, 0, 0},
        {"create without write", true, KIT_FILE_READ | KIT_FILE_CREATE, false, 0, 0},
        {"nothing", true, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::error_code error;
        // Each case starts from a known disk state, since the one before may have created, emptied
        // or kept the file.
        fs::remove(path, error);
        if (c.m_bFileBefore) WriteFile(path, Pattern(10, 1));
        KitFile* pFile = KitFileOpen(m_pDevice, path.c_str(), c.m_ui32Flags);
        EXPECT_EQ(c.m_bOpens, pFile != nullptr) << c.m_szName;
        if (!pFile) {
            // A refused open must neither create the file nor remove an existing one.
            EXPECT_EQ(c.m_bFileBefore, fs::exists(path)) << c.m_szName;
            continue;
        }
        EXPECT_EQ(c.m_i64Size, KitFileGetSize(pFile)) << c.m_szName;
        EXPECT_EQ(c.m_i64Position, KitFileTell(pFile)) << c.m_szName;
        EXPECT_EQ(0, KitFileClose(pFile));
    }
    fs::create_directory(m_Root / "folder");
    // A directory is not a file to open, even for reading.
    EXPECT_EQ(nullptr, KitFileOpen(m_pDevice, Path("folder").c_str(), KIT_FILE_READ));
    EXPECT_EQ(nullptr, KitFileOpen(m_pDevice, std::string(2000, 'n').c_str(), KIT_FILE_READ));
}

TEST_F(StandardDeviceTest, PositionsStayInsideTheFile) {
    std::string path = Path("pos.bin");
    std::vector<uint8_t> bytes = Pattern(100, 2);
    WriteFile(path, bytes);
    KitFile* pFile = KitFileOpen(m_pDevice, path.c_str(), KIT_FILE_READ);
    ASSERT_NE(nullptr, pFile);
    // The cases share one open file, so each starts where the last one ended: 40, then 50, 100 and
    // 70. Position 100, just past the last byte, is allowed but 101 is not, and 70 - 71 would fall
    // below 0. A refused seek returns -1 and leaves the position at 70.
    struct Case {
        int64_t m_i64Offset;
        uint32_t m_ui32Whence;
        int64_t m_i64Result;
        int64_t m_i64Position;
    } cases[] = {
        {40, KIT_SEEK_START, 40, 40}, {10, KIT_SEEK_CURRENT, 50, 50}, {0, KIT_SEEK_END, 100, 100},
        {30, KIT_SEEK_END, 70, 70},   {101, KIT_SEEK_START, -1, 70},  {-71, KIT_SEEK_CURRENT, -1, 70},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.m_i64Result, KitFileSetPosition(pFile, c.m_i64Offset, c.m_ui32Whence)) << c.m_i64Offset;
        EXPECT_EQ(c.m_i64Position, KitFileTell(pFile));
    }
    EXPECT_FALSE(KitFileIsEof(pFile));
    uint8_t b;
    ASSERT_EQ(1, KitFileRead(pFile, &b, 1));
    EXPECT_EQ(bytes[70], b);
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_READY), m_pDevice->m_ui32Status.load()) << "a refused seek is no failure";
    KitFileSetPosition(pFile, 0, KIT_SEEK_END);
    EXPECT_TRUE(KitFileIsEof(pFile));
    EXPECT_EQ(0, KitFileClose(pFile));
}

TEST_F(StandardDeviceTest, FailedTransfersSetTheStatusUntilOneSucceeds) {
    FailingFiles files;
    // Installed before the open, so that the file is opened and read through the same object.
    platform::Get().files = &files;
    std::string path = Path("status.bin");
    WriteFile(path, Pattern(100, 3));
    KitFile* pFile = KitFileOpen(m_pDevice, path.c_str(), KIT_FILE_READ | KIT_FILE_WRITE);
    ASSERT_NE(nullptr, pFile);
    uint8_t bytes[100];

    // A short read at the end of the file is no failure.
    KitFileSetPosition(pFile, 98, KIT_SEEK_START);
    EXPECT_EQ(2, KitFileRead(pFile, bytes, 10));
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_READY), m_pDevice->m_ui32Status.load());

    KitFileSetPosition(pFile, 0, KIT_SEEK_START);
    files.m_bFailReads = true;
    // 100 bytes were available at position 0, so the end of the file does not explain getting only
    // 3. That is what separates this from the short read above, and the 3 bytes are still
    // reported.
    EXPECT_EQ(3, KitFileRead(pFile, bytes, 10));
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_READ_FAILED), m_pDevice->m_ui32Status.load());
    files.m_bFailReads = false;
    // One complete transfer is enough to take the status back to ready.
    EXPECT_EQ(10, KitFileRead(pFile, bytes, 10));
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_READY), m_pDevice->m_ui32Status.load());

    files.m_bFailWrites = true;
    EXPECT_EQ(3, KitFileWrite(pFile, bytes, 10));
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_WRITE_FAILED), m_pDevice->m_ui32Status.load());
    files.m_bFailWrites = false;

    // The file went away under the transfer.
    fs::remove(path);
    files.m_bFailReads = true;
    // Back to the start, so that the end of the file cannot be the reason for the short read.
    KitFileSetPosition(pFile, 0, KIT_SEEK_START);
    EXPECT_EQ(3, KitFileRead(pFile, bytes, 10));
    // The transfer falls short just as in the READ_FAILED step; the missing path is what changes
    // the status.
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_MEDIUM_GONE), m_pDevice->m_ui32Status.load());
    EXPECT_EQ(0, KitFileClose(pFile));
}

TEST_F(StandardDeviceTest, AsynchronousReadsCompleteThroughAdvance) {
    std::string path = Path("async.bin");
    std::vector<uint8_t> bytes = Pattern(200000, 4);
    WriteFile(path, bytes);
    platform::RealFiles realFiles;
    // Both implementations have to behave alike as seen through the kit, so the whole sequence
    // runs on each.
    platform::Files* apFiles[] = {&platform::NullPlatform::Get().files, &realFiles};
    for (platform::Files* pFiles : apFiles) {
        platform::Get().files = pFiles;
        KitFile* pFile = KitFileOpen(m_pDevice, path.c_str(), KIT_FILE_READ);
        ASSERT_NE(nullptr, pFile);
        // A start other than 0 shows that the read uses the file's position and not the beginning
        // of the file.
        ASSERT_EQ(1000, KitFileSetPosition(pFile, 1000, KIT_SEEK_START));
        std::vector<uint8_t> buffer(150000);
        Completion done;
        ASSERT_TRUE(KitFileReadAsync(pFile, buffer.data(), 150000, &Completion::Done, &done));
        // Unlike a device without asynchronous reads, this one stays busy until it is advanced or
        // polled, even if the data has already arrived.
        EXPECT_EQ(static_cast<uint32_t>(KIT_OP_BUSY), KitFileGetOpStatus(pFile));
        // The refusal must not touch the completion either: done still counts a single call below.
        EXPECT_FALSE(KitFileReadAsync(pFile, buffer.data(), 10, &Completion::Done, &done)) << "one at a time";
        // The completion has run by the time the advance stops returning busy, so done can be read
        // right after the loop.
        while (KitFileAdvance(pFile) == KIT_OP_BUSY) {
        }
        EXPECT_EQ(1, done.m_iCalls);
        EXPECT_EQ(150000, done.m_i64Bytes);
        EXPECT_EQ(0u, done.m_ui32Result);
        EXPECT_EQ(0, std::memcmp(buffer.data(), bytes.data() + 1000, 150000));
        EXPECT_EQ(151000, KitFileTell(pFile)) << "the file moves past what was read";

        // Up to the end: short, and no failure.
        ASSERT_TRUE(KitFileReadAsync(pFile, buffer.data(), 150000, &Completion::Done, &done));
        // The poll may already finish the read; the loop then ends at its first advance.
        KitFileDevicePoll(m_pDevice);
        while (KitFileAdvance(pFile) == KIT_OP_BUSY) {
        }
        EXPECT_EQ(2, done.m_iCalls);
        // The file stood at 151000 of 200000, which leaves 49000 bytes. The call count is 2
        // because done is used again.
        EXPECT_EQ(49000, done.m_i64Bytes);
        EXPECT_EQ(0u, done.m_ui32Result);
        EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_READY), m_pDevice->m_ui32Status.load());
        EXPECT_EQ(0, KitFileClose(pFile));
    }
}

TEST_F(StandardDeviceTest, AFailedAsynchronousReadReportsTheStatus) {
    FailingFiles files;
    platform::Get().files = &files;
    std::string path = Path("bad.bin");
    WriteFile(path, Pattern(100, 5));
    KitFile* pFile = KitFileOpen(m_pDevice, path.c_str(), KIT_FILE_READ);
    ASSERT_NE(nullptr, pFile);
    files.m_bFailReads = true;
    Completion done;
    uint8_t buffer[50];
    // Starting the read succeeds. The failure is reported later, both to the callback and in the
    // device's status.
    ASSERT_TRUE(KitFileReadAsync(pFile, buffer, 50, &Completion::Done, &done));
    KitFileDevicePoll(m_pDevice);
    EXPECT_EQ(1, done.m_iCalls);
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_READ_FAILED), done.m_ui32Result);
    EXPECT_EQ(static_cast<uint32_t>(KIT_STATUS_READ_FAILED), m_pDevice->m_ui32Status.load());
    EXPECT_EQ(0, KitFileClose(pFile));
}

TEST_F(StandardDeviceTest, CancelDropsTheCompletion) {
    std::string path = Path("cancel.bin");
    WriteFile(path, Pattern(100000, 6));
    platform::RealFiles realFiles;
    platform::Get().files = &realFiles;
    KitFile* pFile = KitFileOpen(m_pDevice, path.c_str(), KIT_FILE_READ);
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ(0, KitFileCancel(pFile)) << "nothing to cancel";
    std::vector<uint8_t> buffer(100000);
    Completion done;
    ASSERT_TRUE(KitFileReadAsync(pFile, buffer.data(), 100000, &Completion::Done, &done));
    // 1 means that a pending read was dropped, against 0 above when there was none.
    EXPECT_EQ(1, KitFileCancel(pFile));
    EXPECT_EQ(static_cast<uint32_t>(KIT_OP_IDLE), KitFileGetOpStatus(pFile));
    // Gives a late completion the chance to be delivered; the count must stay 0.
    KitFileDevicePoll(m_pDevice);
    EXPECT_EQ(0, done.m_iCalls);
    // A read in flight when the file closes finishes first: its buffer is safe to free.
    ASSERT_TRUE(KitFileReadAsync(pFile, buffer.data(), 100000, &Completion::Done, &done));
    // Closing drops the completion as a cancel does, so a caller cannot count on its callback once
    // it closes the file.
    EXPECT_EQ(0, KitFileClose(pFile));
    EXPECT_EQ(0, done.m_iCalls);
}

TEST_F(StandardDeviceTest, KitStreamsOnTheDefaultDevice) {
    ASSERT_TRUE(KitFileSystemOpen(2));
    ASSERT_TRUE(KitFileSystemRegister(m_pDevice));
    // The path starts with no registered device name, so the streams below reach the disk only
    // through the default.
    ASSERT_TRUE(KitFileSystemSetDefault(m_pDevice));
    std::string path = Path("kit.bin");
    KitStream* pStream = KitStreamOpen(path.c_str(), KIT_ACCESS_WRITE);
    ASSERT_NE(nullptr, pStream);
    const uint8_t first[3] = {1, 2, 3};
    EXPECT_EQ(3, KitStreamWrite(pStream, first, 3));
    EXPECT_EQ(0, KitStreamClose(pStream));
    pStream = KitStreamOpen(path.c_str(), KIT_ACCESS_APPEND);
    ASSERT_NE(nullptr, pStream);
    // An append stream starts at the end of the existing file, here 3, and not at 0.
    EXPECT_EQ(3, KitStreamTell(pStream));
    EXPECT_EQ(2, KitStreamWrite(pStream, first, 2));
    EXPECT_EQ(0, KitStreamClose(pStream));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 1, 2}), ReadFile(path));
    pStream = KitStreamOpen(path.c_str(), KIT_ACCESS_READ);
    ASSERT_NE(nullptr, pStream);
    EXPECT_TRUE(KitStreamSkip(pStream, 3));
    // From position 3 only 2 bytes are left, so the skip is refused and does not move. The next
    // byte read is therefore the one at index 3, which is 1.
    EXPECT_FALSE(KitStreamSkip(pStream, 3));
    uint8_t b = 0;
    EXPECT_EQ(1, KitStreamRead(pStream, &b, 1));
    EXPECT_EQ(1, b);
    EXPECT_EQ(0, KitStreamClose(pStream));
    // Removing the default device from the table keeps it usable for disk streams.
    EXPECT_TRUE(KitFileSystemRemove(m_pDevice));
    KitFile* pFile = KitFileOpen(m_pDevice, path.c_str(), KIT_FILE_READ);
    ASSERT_NE(nullptr, pFile);
    EXPECT_EQ(0, KitFileClose(pFile));
}
