// The platform's file layer: POSIX files behind the engine's '\' paths, only regular
// files opened, asynchronous reads on a worker thread, and the null twin whose reads
// complete at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/platform/TestFiles.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/null/NullPlatform.h"
#include "platform/real/RealFiles.h"

namespace fs = std::filesystem;

using testfiles::Pattern;
using testfiles::ReadFile;
using testfiles::WriteFile;

namespace {

// gtest builds a new fixture object for each test, so each one works in a folder of its own and
// fixed names such as data.bin never meet another test's leftovers. The back end under test is a
// member; tests that also exercise the null twin create it themselves.
class RealFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        // create_directory returns false when the folder is already there, so a number used by
        // another run is drawn again. Other errors throw, so a temporary folder that can't be
        // written to ends the test instead of looping.
        do {
            m_Root = fs::temp_directory_path() / ("kfiles-" + std::to_string(random()));
        } while (!fs::create_directory(m_Root));
    }
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing out of TearDown. Links are
        // removed as links, so what they point at outside the folder stays untouched.
        std::error_code error;
        fs::remove_all(m_Root, error);
    }
    std::string Path(const char* a_szName) const { return (m_Root / a_szName).string(); }
    // The same path with the engine's separators.
    std::string EnginePath(const char* a_szName) const {
        // The leading slash is turned over as well: /tmp/kfiles-7/a.bin becomes
        // \tmp\kfiles-7\a.bin, so the back end has to translate an absolute path down to its root.
        std::string path = Path(a_szName);
        for (char& c : path)
            if (c == '/') c = '\\';
        return path;
    }
    // Polls without sleeping until the status is anything but pending, and hands that status back
    // for the caller to check. The byte count is the one from the last poll. A read that never
    // finishes keeps this loop running.
    platform::EAsyncStatus WaitForRead(platform::Files& a_Files, platform::FileHandle* a_pFile, int64_t* a_pDone) {
        platform::EAsyncStatus eStatus;
        while ((eStatus = a_Files.PollAsync(a_pFile, a_pDone)) == platform::ASYNC_PENDING) {
        }
        return eStatus;
    }

    fs::path m_Root;
    platform::RealFiles m_Files;
};

}  // namespace

TEST_F(RealFilesTest, NativePathsUseSlashes) {
    char out[32];
    platform::ToNativePath("LVL001\\LVL01.KWN", out, sizeof(out));
    EXPECT_STREQ("LVL001/LVL01.KWN", out);
    // The size counts the terminating zero: with 5 bytes, four characters fit and the path is cut
    // to "abcd", still terminated.
    platform::ToNativePath("abcdefghij", out, 5);
    EXPECT_STREQ("abcd", out);
}

TEST_F(RealFilesTest, OpenFlags) {
    std::string path = Path("flags.bin");
    struct Case {
        const char* m_szName;
        // When set, a ten-byte file stands at the path before the open, which is why the expected
        // size is 10 wherever the flags keep the content.
        bool m_bFileBefore;
        uint32_t m_ui32Flags;
        bool m_bOpens;
        // Size and position are compared only when the open is expected to succeed and does;
        // refused cases carry zeros that nobody reads.
        int64_t m_i64Size;
        int64_t m_i64Position;
    } cases[] = {
        {"read missing", false, platform::FILE_READ, false, 0, 0},
        {"read", true, platform::FILE_READ, true, 10, 0},
        {"create", false, platform::FILE_READ | platform::FILE_WRITE | platform::FILE_CREATE, true, 0, 0},
        {"keep", true, platform::FILE_WRITE | platform::FILE_CREATE, true, 10, 0},
        {"truncate", true, platform::FILE_WRITE | platform::FILE_TRUNCATE, true, 0, 0},
        {"append", true, platform::FILE_WRITE | platform::FILE_APPEND, true, 10, 10},
        {"write missing", false, platform::FILE_WRITE, false, 0, 0},
        {"new", false, platform::FILE_WRITE | platform::FILE_NEW, true, 0, 0},
        {"new over a file", true, platform::FILE_WRITE | platform::FILE_NEW, false, 0, 0},
    };
    for (const Case& c : cases) {
        std::error_code error;
        // An earlier case may have created or emptied the file, so each case starts from a missing
        // one and puts the ten bytes back only if it asks for them.
        fs::remove(path, error);
        if (c.m_bFileBefore) WriteFile(path, Pattern(10, 1));
        platform::FileHandle* pFile = m_Files.Open(path.c_str(), c.m_ui32Flags);
        EXPECT_EQ(c.m_bOpens, pFile != nullptr) << c.m_szName;
        if (!pFile) continue;
        EXPECT_EQ(c.m_i64Size, m_Files.Size(pFile)) << c.m_szName;
        EXPECT_EQ(c.m_i64Position, m_Files.Tell(pFile)) << c.m_szName;
        m_Files.Close(pFile);
    }
    fs::create_directory(m_Root / "folder");
    EXPECT_EQ(nullptr, m_Files.Open(Path("folder").c_str(), platform::FILE_READ)) << "a folder is no file";
}

// The temporary file of a replacement has a fixed name beside the file: whatever a crash
// or someone else left under that name, the replacement writes only the file it replaces,
// which ends a regular file holding exactly the new bytes.
TEST_F(RealFilesTest, AReplacementWritesNeitherThroughNorOverWhatHasItsTemporaryName) {
    // The planted name must be the one ReplaceFile uses for its temporary. If that suffix changes,
    // this one has to follow, or the obstacles no longer lie in the way and the test passes
    // without testing anything.
    const std::string path = Path("game.sav"), temporary = path + ".tmp";
    const std::string sentinel = Path("sentinel.bin"), elsewhere = Path("elsewhere.bin");
    // Sizes and seeds all differ, so a mixture shows. The left-over temporary has 5000 bytes
    // against 1000 new ones: writing over it without emptying it first would leave 4000 old bytes
    // at the end.
    const std::vector<uint8_t> sentinelBytes = Pattern(300, 5), newBytes = Pattern(1000, 6);
    const struct {
        const char* m_szName;
        // A plain function pointer is enough because the planting lambdas capture nothing; the
        // three paths come in as arguments.
        void (*m_pfnPlant)(const std::string& a_Temporary, const std::string& a_Sentinel,
                           const std::string& a_Elsewhere);
    } cases[] = {
        {"a link to a file", [](const std::string& t, const std::string& s,
                                const std::string&) { fs::create_symlink(s, t); }},
        {"a link to nothing", [](const std::string& t, const std::string&,
                                 const std::string& e) { fs::create_symlink(e, t); }},
        {"a longer temporary left by a crash", [](const std::string& t, const std::string&,
                                                  const std::string&) { WriteFile(t, Pattern(5000, 7)); }},
    };
    for (const auto& c : cases) {
        std::error_code error;
        // fs::remove takes away a link itself and not its target, so clearing a planted link from
        // the round before can't touch the sentinel. Removing the elsewhere file keeps the second
        // link dangling.
        for (const std::string& name : {path, temporary, elsewhere}) fs::remove(name, error);
        WriteFile(sentinel, sentinelBytes);
        WriteFile(path, Pattern(800, 8));
        c.m_pfnPlant(temporary, sentinel, elsewhere);
        ASSERT_TRUE(m_Files.ReplaceFile(path.c_str(), newBytes.data(), int64_t(newBytes.size()))) << c.m_szName;
        EXPECT_EQ(sentinelBytes, ReadFile(sentinel)) << c.m_szName << ": the link's file was written";
        // Opening a dangling link for writing with creation makes the file it names, so this
        // file's absence shows that the link was not followed.
        EXPECT_FALSE(fs::exists(elsewhere)) << c.m_szName << ": a file was made where the link points";
        // is_regular_file follows links and would accept a link to a regular file, so the link
        // check has to stand on its own. Renaming a planted link over the path would be caught
        // here.
        EXPECT_FALSE(fs::is_symlink(path)) << c.m_szName << ": the file became the link";
        EXPECT_TRUE(fs::is_regular_file(path)) << c.m_szName;
        EXPECT_EQ(newBytes, ReadFile(path)) << c.m_szName;
        // symlink_status looks at the name itself. Plain exists would follow a dangling link and
        // report nothing there although the link remained.
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.m_szName;
    }
}

TEST_F(RealFilesTest, TransfersThroughEnginePaths) {
    platform::FileHandle* pFile =
        m_Files.Open(EnginePath("data.bin").c_str(), platform::FILE_READ | platform::FILE_WRITE | platform::FILE_CREATE);
    ASSERT_NE(nullptr, pFile);
    std::vector<uint8_t> bytes = Pattern(5000, 2);
    EXPECT_EQ(5000, m_Files.Write(pFile, bytes.data(), 5000));
    EXPECT_EQ(5000, m_Files.Size(pFile));
    EXPECT_TRUE(m_Files.Seek(pFile, 1000));
    // The refused seek must leave the position at 1000. The read below asks for 5000 bytes but
    // only 5000 - 1000 = 4000 are left, and the position then stands at 5000.
    EXPECT_FALSE(m_Files.Seek(pFile, -1));
    std::vector<uint8_t> back(5000);
    EXPECT_EQ(4000, m_Files.Read(pFile, back.data(), 5000));
    EXPECT_EQ(0, std::memcmp(back.data(), bytes.data() + 1000, 4000));
    EXPECT_EQ(5000, m_Files.Tell(pFile));
    m_Files.Close(pFile);
    // Read back through the native path: had the separators not been translated, the bytes would
    // sit in a file with backslashes in its name and this one would be missing.
    EXPECT_EQ(bytes, ReadFile(Path("data.bin")));
}

TEST_F(RealFilesTest, FoldersAndExistence) {
    WriteFile(Path("file.bin"), {1});
    // Starts as the wrong answer, so the first call must write false and not merely leave the flag
    // alone.
    bool bExisted = true;
    EXPECT_TRUE(m_Files.MakeDirectory(EnginePath("made").c_str(), &bExisted));
    EXPECT_FALSE(bExisted);
    EXPECT_TRUE(m_Files.MakeDirectory(EnginePath("made").c_str(), &bExisted));
    EXPECT_TRUE(bExisted);
    // Only the last folder of a path is made; a missing parent is a failure.
    EXPECT_FALSE(m_Files.MakeDirectory(EnginePath("missing\\deeper").c_str(), &bExisted));
    EXPECT_TRUE(m_Files.IsDirectory(EnginePath("made").c_str()));
    EXPECT_FALSE(m_Files.IsDirectory(EnginePath("file.bin").c_str()));
    EXPECT_TRUE(m_Files.Exists(EnginePath("file.bin").c_str()));
    // Exists asks for a file: a folder that is there still answers false, and IsDirectory is the
    // question for it.
    EXPECT_FALSE(m_Files.Exists(EnginePath("made").c_str()));
    EXPECT_FALSE(m_Files.Exists(EnginePath("none").c_str()));
    uint64_t ui64Free = 0;
    EXPECT_TRUE(m_Files.FreeSpace(EnginePath("made").c_str(), &ui64Free));
    EXPECT_GT(ui64Free, 0u);
    EXPECT_FALSE(m_Files.FreeSpace(EnginePath("none\\x").c_str(), &ui64Free));
}

TEST_F(RealFilesTest, OnlyRegularFilesOpenAndAPipeHoldsNoOne) {
    WriteFile(Path("file.bin"), {1});
    fs::create_directory(m_Root / "folder");
    ASSERT_EQ(0, mkfifo(Path("pipe").c_str(), 0644));
    // Kinds are judged behind the link: this one leads to a character device and counts as other,
    // while the link to file.bin counts as a file and may be opened.
    fs::create_symlink("/dev/zero", m_Root / "device");
    fs::create_symlink(m_Root / "file.bin", m_Root / "link");
    struct Case {
        const char* m_szName;
        platform::EPathKind m_eKind;
    } cases[] = {
        {"none", platform::PATH_NONE},        {"file.bin\\below", platform::PATH_NONE},
        {"file.bin", platform::PATH_FILE},    {"link", platform::PATH_FILE},
        {"folder", platform::PATH_DIRECTORY}, {"pipe", platform::PATH_OTHER},
        {"device", platform::PATH_OTHER},
    };
    // A pipe without a writer would hold a blocking open for ever: the alarm ends the
    // suite instead.
    alarm(60);
    for (const Case& c : cases) {
        EXPECT_EQ(c.m_eKind, m_Files.PathKind(EnginePath(c.m_szName).c_str())) << c.m_szName;
        // Both single directions are tried because a blocking open of a pipe waits for the
        // opposite end in either case. The braces turn the enumerators into uint32_t so the list
        // has one type.
        for (uint32_t ui32Flags : {uint32_t{platform::FILE_READ}, uint32_t{platform::FILE_WRITE},
                                   uint32_t{platform::FILE_READ | platform::FILE_WRITE | platform::FILE_CREATE}}) {
            platform::FileHandle* pFile = m_Files.Open(EnginePath(c.m_szName).c_str(), ui32Flags);
            // Existing regular files open with all three flag sets. Of the missing names only
            // "none" can be created; "file.bin\below" can't, as its parent is a file and not a
            // folder.
            bool bOpens = c.m_eKind == platform::PATH_FILE ||
                          (c.m_eKind == platform::PATH_NONE && (ui32Flags & platform::FILE_CREATE) &&
                           std::string(c.m_szName) == "none");
            EXPECT_EQ(bOpens, pFile != nullptr) << c.m_szName << ", flags " << ui32Flags;
            if (pFile) m_Files.Close(pFile);
        }
        std::error_code error;
        if (std::string(c.m_szName) == "none") fs::remove(Path("none"), error);
    }
    // Cancelled at once, because a pending alarm would otherwise end the process in the middle of
    // a later test.
    alarm(0);
    EXPECT_TRUE(fs::is_fifo(Path("pipe")));
}

TEST_F(RealFilesTest, AsynchronousReadsRunBesideTheFilePosition) {
    std::vector<uint8_t> bytes = Pattern(300000, 3);
    WriteFile(Path("async.bin"), bytes);
    platform::NullFiles nullFiles;
    platform::Files* apFiles[] = {&m_Files, &nullFiles};
    for (platform::Files* pFiles : apFiles) {
        platform::FileHandle* pFile = pFiles->Open(Path("async.bin").c_str(), platform::FILE_READ);
        ASSERT_NE(nullptr, pFile);
        EXPECT_EQ(platform::ASYNC_IDLE, pFiles->PollAsync(pFile, nullptr)) << "nothing started";
        // An odd position that no read below uses. The asynchronous reads carry their own offsets,
        // so Tell must still give 7 afterwards.
        ASSERT_TRUE(pFiles->Seek(pFile, 7));
        std::vector<uint8_t> buffer(250000);
        ASSERT_TRUE(pFiles->ReadAsync(pFile, buffer.data(), 40000, 250000));
        // No valid count is negative, so a poll that reports completion without filling in the
        // count is noticed.
        int64_t done = -1;
        EXPECT_EQ(platform::ASYNC_DONE, WaitForRead(*pFiles, pFile, &done));
        EXPECT_EQ(250000, done);
        EXPECT_EQ(0, std::memcmp(buffer.data(), bytes.data() + 40000, 250000));
        EXPECT_EQ(7, pFiles->Tell(pFile)) << "the file position is the caller's";

        // Past the end: what is there.
        ASSERT_TRUE(pFiles->ReadAsync(pFile, buffer.data(), 290000, 250000));
        EXPECT_EQ(platform::ASYNC_DONE, WaitForRead(*pFiles, pFile, &done));
        EXPECT_EQ(10000, done);
        // Starting wholly behind the end is no failure either: the read completes with 0 bytes.
        ASSERT_TRUE(pFiles->ReadAsync(pFile, buffer.data(), 400000, 10));
        EXPECT_EQ(platform::ASYNC_DONE, WaitForRead(*pFiles, pFile, &done));
        EXPECT_EQ(0, done);
        EXPECT_FALSE(pFiles->ReadAsync(nullptr, buffer.data(), 0, 10));
        pFiles->Close(pFile);
    }
}

TEST_F(RealFilesTest, ClosingDuringAnAsynchronousReadWaitsForIt) {
    WriteFile(Path("close.bin"), Pattern(1 << 20, 4));
    for (int i = 0; i < 20; ++i) {
        platform::FileHandle* pFile = m_Files.Open(Path("close.bin").c_str(), platform::FILE_READ);
        ASSERT_NE(nullptr, pFile);
        // On the heap so that it can be freed right after Close. A worker still copying would then
        // write into freed memory, and twenty rounds give the two threads different timings.
        std::vector<uint8_t>* pBuffer = new std::vector<uint8_t>(1 << 20);
        ASSERT_TRUE(m_Files.ReadAsync(pFile, pBuffer->data(), 0, 1 << 20));
        // Closed without a single poll, so Close itself has to wait for the read that may still be
        // running.
        m_Files.Close(pFile);
        // The worker is done with the buffer once Close returned.
        delete pBuffer;
    }
}

TEST_F(RealFilesTest, TheNullTwinForgetsAClosedFilesRead) {
    WriteFile(Path("twin.bin"), Pattern(64, 5));
    platform::NullFiles nullFiles;
    uint8_t buffer[64];
    // A new handle may get the address of the one just closed. A result kept under that address
    // would make the first poll say done instead of idle, so the round is repeated.
    for (int i = 0; i < 20; ++i) {
        platform::FileHandle* pFile = nullFiles.Open(Path("twin.bin").c_str(), platform::FILE_READ);
        ASSERT_NE(nullptr, pFile);
        EXPECT_EQ(platform::ASYNC_IDLE, nullFiles.PollAsync(pFile, nullptr)) << "a new file has no finished read";
        ASSERT_TRUE(nullFiles.ReadAsync(pFile, buffer, 0, 64));
        int64_t done = 0;
        EXPECT_EQ(platform::ASYNC_DONE, nullFiles.PollAsync(pFile, &done)) << "complete at once";
        EXPECT_EQ(64, done);
        // The bad offset doesn't stop the read from being started; the failure arrives through the
        // poll, which also sets the count back to 0.
        ASSERT_TRUE(nullFiles.ReadAsync(pFile, buffer, -5, 64));
        EXPECT_EQ(platform::ASYNC_FAILED, nullFiles.PollAsync(pFile, &done));
        EXPECT_EQ(0, done);
        nullFiles.Close(pFile);
    }
}

// Every call makes a new folder under $TMPDIR, empty and readable by this user only, so two
// runs at once never share one; a prefix that would climb out of it is refused.
TEST_F(RealFilesTest, TemporaryFoldersAreNewPrivateAndUnderTheSystemsTemporaryFolder) {
    const char* szSaved = getenv("TMPDIR");
    // Copied because the setenv calls below may invalidate the pointer getenv gave. Afterwards the
    // pointer serves only to tell whether the variable was set at all, so an unset one is unset
    // again and not left empty.
    const std::string saved = szSaved ? szSaved : "";
    setenv("TMPDIR", m_Root.c_str(), 1);
    std::string first, second;
    ASSERT_TRUE(platform::MakeTemporaryFolder("bench-level-", &first));
    ASSERT_TRUE(platform::MakeTemporaryFolder("bench-level-", &second));
    EXPECT_NE(first, second);
    for (const std::string& folder : {first, second}) {
        fs::path path(folder);
        EXPECT_EQ(path.parent_path(), m_Root) << folder;
        EXPECT_EQ(path.filename().string().rfind("bench-level-", 0), 0u) << folder;
        // Six characters follow the prefix to make the name unique: 12 + 6 = 18 in all.
        EXPECT_EQ(path.filename().string().size(), std::string("bench-level-").size() + 6) << folder;
        EXPECT_TRUE(fs::is_directory(path)) << folder;
        EXPECT_TRUE(fs::is_empty(path)) << folder;
        EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_all) << folder;
    }
    // A marker that every refused call must leave in place, including the one with the missing
    // parent folder, whose result isn't compared again.
    std::string refused = "untouched";
    for (const char* szPrefix : {"../out-", "sub/dir-", "back\\slash-"})
        EXPECT_FALSE(platform::MakeTemporaryFolder(szPrefix, &refused)) << szPrefix;
    EXPECT_EQ(refused, "untouched");
    setenv("TMPDIR", (m_Root / "missing").c_str(), 1);
    EXPECT_FALSE(platform::MakeTemporaryFolder("bench-", &refused)) << "no such temporary folder";
    if (szSaved)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}
