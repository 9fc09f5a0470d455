#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/runtime/CApplicationRecord.h"
#include "platform/null/NullPlatform.h"
#include "shell/WinMain.h"

using platform::NullPlatform;

namespace {

// Entries that stop before the engine starts run in this process; the ones that start
// and shut the engine down run in a child (a death test), because the engine core
// starts only once per process.
class WinMainTest : public testing::Test {
protected:
    void SetUp() override {
        NullPlatform::Reset();
        GetApplicationRecord()->Reset();
    }
    void TearDown() override {
        GetApplicationRecord()->Reset();
        NullPlatform::Reset();
    }
    static NullPlatform& Null() { return NullPlatform::Get(); }

    void ExpectOneBox(const char* a_szText, const char* a_szCaption) {
        ASSERT_EQ(Null().messageBoxes.m_Shown.size(), 1u);
        EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Text, a_szText);
        EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Caption, a_szCaption);
        EXPECT_TRUE(Null().window.m_Classes.empty()) << "nothing was started";
        EXPECT_TRUE(Null().window.m_Windows.empty());
    }
};

TEST_F(WinMainTest, WithoutAUsableGpuTheDirectXBoxStopsTheStart) {
    Null().gpu.m_bAvailable = false;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    ExpectOneBox("This game requires DirectX 9.0c or better.", "DirectX Version :");
}

TEST_F(WinMainTest, WithoutASoundDeviceTheSoundCardBoxStopsTheStart) {
    Null().audio.m_bHasDevice = false;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    ExpectOneBox("No sound card decteted.\n\nPlease check if sound card is installed on your PC or if drivers are "
                 "installed.",
                 "Sound card required :");
}

TEST_F(WinMainTest, ASecondStartSaysSoAndEndsWithZero) {
    Null().window.m_bOtherInstance = true;
    EXPECT_EQ(WinMain(nullptr, nullptr, "", 1), 0);
    ExpectOneBox("Brelune at the Certamic Games is already running.\n", "Brelune at the Certamic Games");
}

// Full screen always, at the desktop's size whatever size was asked for.
TEST_F(WinMainTest, AskedSizeGivesWayToTheDesktopsSize) {
    Null().gpu.m_bAvailable = false;  // stop right after the size is settled
    Null().window.m_iDesktopWidth = 1920;
    Null().window.m_iDesktopHeight = 1200;
    WinMain(nullptr, nullptr, "-FullScreen \"640x480\"", 1);
    CApplicationRecord* pRecord = GetApplicationRecord();
    EXPECT_EQ(pRecord->m_bFullScreen, 1);
    EXPECT_EQ(pRecord->m_i32Width, 1920);
    EXPECT_EQ(pRecord->m_i32Height, 1200);
    EXPECT_EQ(pRecord->m_ui32Depth, 0u);

    NullPlatform::Reset();
    Null().gpu.m_bAvailable = false;
    Null().window.m_bDesktopKnown = false;
    WinMain(nullptr, nullptr, "-FullScreen \"640x480\"", 1);
    EXPECT_EQ(pRecord->m_i32Width, 800);
    EXPECT_EQ(pRecord->m_i32Height, 600);
}

TEST_F(WinMainTest, AWindowThatCannotBeMadeEndsWithOne) {
    Null().window.m_bFailRegister = true;
    int instance = 0;
    EXPECT_EQ(WinMain(&instance, nullptr, "", 1), 1);
    EXPECT_EQ(GetApplicationRecord()->m_pInstance, &instance);
    EXPECT_TRUE(Null().events.m_bQuitPosted);
    EXPECT_EQ(Null().events.m_iQuitCode, 1);
    EXPECT_TRUE(Null().messageBoxes.m_Shown.empty());
}

// A folder given with -Path that cannot be taken whole, does not exist or is no folder is
// refused by name, with exit code 1, before anything starts; it never falls back to the
// current folder, whose data the game would then play.
TEST_F(WinMainTest, ADataFolderThatCannotBeUsedIsRefusedByName) {
    char folder[] = "/tmp/data-path-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::string file = dir + "/a-file";
    std::fclose(std::fopen(file.c_str(), "w"));
    const std::string longPath = dir + "/" + std::string(260, 'd') + "/";
    const std::string said = "The data folder given with -Path ";
    struct Case {
        std::string line;
        std::string said;
    } cases[] = {
        {"-Path \"" + longPath + "\"",
         said + "is too long (" + std::to_string(longPath.size()) + " characters, at most 258 and a separator): " +
             longPath},
        {"-Path \"" + dir + "/missing/\" -FullScreen", said + "does not exist: " + dir + "/missing/"},
        {"-Path \"" + file + "\"", said + "is not a folder: " + file},
        {"-Path \"" + dir + "/a\"b/\" -FullScreen",
         said + "holds a double quote, which cannot be passed: \"" + dir + "/a\"b/\""},
    };
    for (const Case& c : cases) {
        NullPlatform::Reset();
        EXPECT_EQ(WinMain(nullptr, nullptr, c.line.c_str(), 1), 1) << c.line;
        ExpectOneBox(c.said.c_str(), "Brelune at the Certamic Games");
        if (!Null().messageBoxes.m_Shown.empty())
            EXPECT_EQ(Null().messageBoxes.m_Shown[0].m_Icon, platform::MB_ICON_ERROR);
    }
    std::remove(file.c_str());
    rmdir(folder);
}

// Prints the boxes the child showed, for the parent to match on standard error.
void ReportBoxes() {
    for (const auto& box : NullPlatform::Get().messageBoxes.m_Shown)
        std::fprintf(stderr, "[box caption=%s icon=%d]\n", box.m_Caption.c_str(), static_cast<int>(box.m_Icon));
}

class WinMainDeathTest : public WinMainTest {
protected:
    void SetUp() override {
        WinMainTest::SetUp();
        char folder[] = "/tmp/no-game-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_CommandLine = "-Path \"" + m_Folder + "/\"";
    }
    void TearDown() override {
        rmdir(m_Folder.c_str());
        WinMainTest::TearDown();
    }

    std::string m_Folder;
    std::string m_CommandLine;
};

// The loading manager names the missing file; the program must then fail.
TEST_F(WinMainDeathTest, AMissingGameFileIsReportedWithItsPathAndEndsWithFailure) {
    EXPECT_EXIT(
        {
            int iResult = WinMain(nullptr, nullptr, m_CommandLine.c_str(), 1);
            ReportBoxes();
            std::fflush(stderr);
            std::exit(iResult);
        },
        testing::ExitedWithCode(1), m_Folder + "/");
}

// A GPU that passes the start-up probe but does not open on the window.
class GpuThatWillNotOpen : public platform::NullGpu {
public:
    bool Open(platform::WindowHandle) override { return false; }
};

TEST_F(WinMainDeathTest, AGraphicsFailureShowsTheDirect3DBox) {
    EXPECT_EXIT(
        {
            static GpuThatWillNotOpen s_Gpu;
            platform::Get().gpu = &s_Gpu;
            Null().system.m_bResources = false;  // the built-in texts
            int iResult = WinMain(nullptr, nullptr, m_CommandLine.c_str(), 1);
            ReportBoxes();
            const auto& shown = Null().messageBoxes.m_Shown;
            const char* szBuiltIn = "Direct 3D initialization failed.\nPossible causes:\n";
            if (shown.size() == 1 && shown[0].m_Text.rfind(szBuiltIn, 0) == 0) std::fprintf(stderr, "[builtin]\n");
            std::fflush(stderr);
            std::exit(iResult);
        },
        testing::ExitedWithCode(1), "caption=Initialization failed icon=1\\]\n\\[builtin\\]");
}

}  // namespace
