/*
 * Checks how a command line becomes program state. FindCommandLineOption locates an option's text,
 * while ParseCommandLine fills the application record and the file system's data path, answering
 * 1, or 0 with an error text when a path is refused. The record and the null platform are shared
 * by the whole process, so the fixture resets both around each test. Several tests parse a number
 * of lines in a row, because what an earlier parse left behind is part of what they check.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CGameDescription.h"
#include "platform/null/NullPlatform.h"
#include "shell/WinMain.h"

namespace {

// EXPECT is used because the fatal ASSERT macros cannot stand in a function that returns a value.
// The code therefore runs on after a failure, and the emptiness guard keeps back and pop_back off
// an empty string, where they are undefined.
std::string DataPathWithoutSeparator() {
    std::string path = CKYellowPages::GetFileSystem()->GetDataPath();
    EXPECT_FALSE(path.empty());
    if (!path.empty()) {
        EXPECT_TRUE(path.back() == '/' || path.back() == '\\') << path << ": the file system ends it in a separator";
        path.pop_back();
    }
    return path;
}

class CommandLineTest : public testing::Test {
protected:
    void SetUp() override {
        platform::NullPlatform::Reset();
        platform::NullPlatform::Get().system.m_ExecutablePath = "/opt/brelune/bin/brelune";
        m_pRecord = GetApplicationRecord();
        m_pRecord->Reset();
        ASSERT_NE(CKYellowPages::GetFileSystem(), nullptr);
    }
    void TearDown() override {
        m_pRecord->Reset();
        platform::NullPlatform::Reset();
    }

    CApplicationRecord* m_pRecord = nullptr;
};

// The answer starts after the next blank, not a fixed length past the match. That is why -Pa gives
// the same text as -Path: the rest of the word, th, is skipped up to the blank.
TEST(FindCommandLineOptionTest, AnswersTheTextAfterTheOptionsBlank) {
    const char* szLine = " -Path \"/data/\" -BackColor \"0x10\" -RelaunchMce";
    struct Case {
        const char* option;
        const char* expected;  // null: not found
    } cases[] = {
        {"-Path", "\"/data/\" -BackColor \"0x10\" -RelaunchMce"},
        {"-BackColor", "\"0x10\" -RelaunchMce"},
        {"-RelaunchMce", "-RelaunchMce"},  // at the end: the option itself
        {"-path", nullptr},                // case matters
        {"-GameState", nullptr},
        {"-Pa", "\"/data/\" -BackColor \"0x10\" -RelaunchMce"},  // a plain substring
    };
    for (const Case& c : cases) {
        const char* found = FindCommandLineOption(szLine, c.option);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr) << c.option;
        } else {
            ASSERT_NE(found, nullptr) << c.option;
            EXPECT_STREQ(found, c.expected) << c.option;
        }
    }
    const char* szFlagLast = " -PerformanceAnalysis";
    // Comparing pointers shows that the answer points into the given line: offset 1 is the option
    // itself, just after the leading blank.
    EXPECT_EQ(FindCommandLineOption(szFlagLast, "-PerformanceAnalysis"), szFlagLast + 1);
}

TEST_F(CommandLineTest, DataPathComesFromAQuotedPathElseTheProgramsFolder) {
    // The cases share one file system, so an unusable -Path after a good one also shows that the
    // earlier folder does not linger. A missing closing quote is accepted, and the path then runs
    // to the end of the line.
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"", "/opt/brelune/bin"},
        {"-Path \"/data/game/\"", "/data/game"},
        {"-Path \"/data/with space\" -FullScreen", "/data/with space"},
        {"-Path /data/game/", "/opt/brelune/bin"},  // unquoted: ignored
        {"-Path", "/opt/brelune/bin"},
        {"-Path \"/no/closing", "/no/closing"},
        {"-FullScreen -Path \"/later/\"", "/later"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCommandLine(c.line), 1);
        EXPECT_EQ(DataPathWithoutSeparator(), c.expected) << c.line;
    }
}

// A -Path is taken whole or refused: 258 characters and the separator fill the file
// system's path; one more, or a double quote inside, and nothing is taken.
TEST_F(CommandLineTest, APathThatCannotBeTakenWholeIsRefused) {
    // A slash and 257 letters make 258 characters, 259 with the separator. The longer path has 259
    // without it and would need 260, so it is refused in both spellings.
    const std::string fits = "/" + std::string(257, 'f');
    const std::string tooLong = fits + "g";
    struct Case {
        std::string line;
        int answer;
    } cases[] = {
        {"-Path \"" + fits + "\"", 1},
        {"-Path \"" + fits + "/\"", 1},  // its own separator
        {"-Path \"" + tooLong + "\"", 0},
        {"-Path \"" + tooLong + "/\"", 0},
        {"-Path \"/a\"b\"", 0},
        {"-Path \"/a\"-FullScreen", 0},
        {"-Path \"/a\" -FullScreen", 1},
    };
    for (const Case& c : cases) {
        // A known path goes in first. A refusal must leave /before in place, which differs from
        // the program's folder that a line without -Path would give.
        ParseCommandLine("-Path \"/before/\"");
        EXPECT_EQ(ParseCommandLine(c.line.c_str()), c.answer) << c.line;
        EXPECT_EQ(std::string(GetCommandLineError()).empty(), c.answer == 1) << GetCommandLineError();
        if (c.answer == 0) EXPECT_EQ(DataPathWithoutSeparator(), "/before") << c.line << ": nothing taken";
    }
    EXPECT_EQ(ParseCommandLine(("-Path \"" + fits + "\"").c_str()), 1);
    EXPECT_EQ(DataPathWithoutSeparator(), fits);
}

TEST_F(CommandLineTest, WithoutTheProgramsPathTheDataPathIsTheCurrentFolder) {
    platform::NullPlatform::Get().system.m_ExecutablePath.clear();
    ParseCommandLine("");
    EXPECT_EQ(std::string(CKYellowPages::GetFileSystem()->GetDataPath()), "./");
}

TEST_F(CommandLineTest, BackColourIsAQuotedHexNumberWithAlphaCleared) {
    struct Case {
        const char* line;
        // The lowest byte of the number is red, so 0x123456 gives red 0x56, green 0x34 and blue
        // 0x12. A number that parses leaves alpha 0 even with 0xff written on top; a missing,
        // unquoted or unprefixed one gives black with alpha 255.
        uint8_t r, g, b, a;
    } cases[] = {
        {"", 0, 0, 0, 255},
        {"-BackColor \"0x00ff00\"", 0, 255, 0, 0},
        {"-BackColor \"0xff\"", 255, 0, 0, 0},
        {"-BackColor \"0x123456\"", 0x56, 0x34, 0x12, 0},
        {"-BackColor \"0xff123456\"", 0x56, 0x34, 0x12, 0},
        {"-BackColor \"00ff00\"", 0, 0, 0, 255},
        {"-BackColor \"zz\"", 0, 0, 0, 255},
        {"-BackColor 0x00ff00", 0, 0, 0, 255},
        {"-BackColor", 0, 0, 0, 255},
    };
    for (const Case& c : cases) {
        m_pRecord->m_aui8BackColor[3] = 77;  // each parse starts again from opaque black
        ParseCommandLine(c.line);
        const uint8_t* colour = m_pRecord->m_aui8BackColor;
        EXPECT_EQ(colour[0], c.r) << c.line;
        EXPECT_EQ(colour[1], c.g) << c.line;
        EXPECT_EQ(colour[2], c.b) << c.line;
        EXPECT_EQ(colour[3], c.a) << c.line;
    }
}

TEST_F(CommandLineTest, FullScreenTakesAnOptionalQuotedSize) {
    ParseCommandLine("-FullScreen \"640x480\"");
    EXPECT_EQ(m_pRecord->m_bFullScreen, 1);
    EXPECT_EQ(m_pRecord->m_i32Width, 640);
    EXPECT_EQ(m_pRecord->m_i32Height, 480);
    // Without this reset the 640 from the first line could hide that an unquoted size is ignored
    // while the option itself still counts.
    m_pRecord->Reset();
    ParseCommandLine("-FullScreen 640x480");
    EXPECT_EQ(m_pRecord->m_bFullScreen, 1);
    EXPECT_EQ(m_pRecord->m_i32Width, 0);
    m_pRecord->Reset();
    ParseCommandLine("-Path \"/x/\"");
    EXPECT_EQ(m_pRecord->m_bFullScreen, 0);
}

TEST_F(CommandLineTest, FlagsAndTheGameState) {
    ParseCommandLine("-RelaunchMce -PerformanceAnalysis");
    EXPECT_EQ(m_pRecord->m_bRelaunch, 1);
    EXPECT_EQ(m_pRecord->m_bPerformanceAnalysis, 1);
    EXPECT_EQ(m_pRecord->m_bMenuFlag, 1);
    // An empty line clears the performance flag but leaves the menu flag at 1.
    ParseCommandLine("");
    EXPECT_EQ(m_pRecord->m_bPerformanceAnalysis, 0);
    EXPECT_EQ(m_pRecord->m_bMenuFlag, 1);

    ParseCommandLine("-GameState \"0x1, 0x2, 0xabc, 0xffffffff\"");
    EXPECT_EQ(m_pRecord->m_GameStateId.m_aui32Words[0], 1u);
    EXPECT_EQ(m_pRecord->m_GameStateId.m_aui32Words[1], 2u);
    EXPECT_EQ(m_pRecord->m_GameStateId.m_aui32Words[2], 0xABCu);
    EXPECT_EQ(m_pRecord->m_GameStateId.m_aui32Words[3], 0xFFFFFFFFu);
    EXPECT_EQ(m_pRecord->m_i32GameStateIndex, -1);
    // Three ways of giving no usable identifier differ: an unquoted one keeps the previous value,
    // a quoted one with too few words clears it, and so does a line without the option.
    ParseCommandLine("-GameState 0x9, 0x9, 0x9, 0x9");
    EXPECT_EQ(m_pRecord->m_GameStateId.m_aui32Words[2], 0xABCu) << "unquoted: the identifier stays";
    ParseCommandLine("-GameState \"0x1, 0x2\"");
    EXPECT_TRUE(m_pRecord->m_GameStateId.IsNull()) << "a failed parse clears it";
    ParseCommandLine("-GameState \"0x5, 0x6, 0x7, 0x8\"");
    ParseCommandLine("-RelaunchMce");
    EXPECT_TRUE(m_pRecord->m_GameStateId.IsNull()) << "absent: cleared";
}

TEST_F(CommandLineTest, NamesComeFromTheGameDescriptionAndTheTitleResource) {
    const CGameDescription& description = CGameDescription::Get();
    for (bool bResources : {true, false}) {
        platform::NullPlatform::Get().system.m_bResources = bResources;
        // The reset empties the names, so the parse has to write them again. They must come out
        // the same with the resources switched off.
        m_pRecord->Reset();
        ParseCommandLine("");
        EXPECT_STREQ(m_pRecord->m_szClassName, "Brelune at the Certamic Games");
        EXPECT_STREQ(m_pRecord->m_szTitle, "Brelune at the Certamic Games");
        EXPECT_STREQ(m_pRecord->m_szPublisher, "Movra");
        EXPECT_STREQ(m_pRecord->m_szShortName, "BreluneQS");
        EXPECT_STREQ(m_pRecord->m_szPlatformProjectId, "BRELUNE_QS-PC");
    }
    EXPECT_EQ(description.m_ui32LevelCount, 12u);
    EXPECT_EQ(description.m_ui32FirstBlockSize, 12288u);
    EXPECT_EQ(description.m_ui32SecondBlockSize, 3072u);
    EXPECT_EQ(description.m_ui32ProfileRecordSize, 6144u);
    EXPECT_STREQ(description.m_szProjectId, "BRELUNE_QS");
    EXPECT_STREQ(description.m_szVersion, "0.01");
    EXPECT_EQ(description.m_ui32IconResource, 101u);
    EXPECT_EQ(description.m_ui32FailureTextResource, 201u);
    EXPECT_EQ(description.m_ui32FailureCaptionResource, 202u);
    EXPECT_EQ(description.m_ui32TitleResource, 203u);
}

TEST(ApplicationRecordTest, StartsEmptyWithNoGameStateIndex) {
    CApplicationRecord* pRecord = GetApplicationRecord();
    // Values other than the defaults go in first, or the checks could pass on a record that Reset
    // never touched. The index goes back to -1, not 0.
    pRecord->m_i32Width = 5;
    pRecord->m_szTitle[0] = 'x';
    pRecord->m_GameStateId.m_aui32Words[1] = 3;
    pRecord->m_i32GameStateIndex = 4;
    pRecord->Reset();
    EXPECT_EQ(pRecord->m_i32Width, 0);
    EXPECT_EQ(pRecord->m_szTitle[0], 0);
    EXPECT_TRUE(pRecord->m_GameStateId.IsNull());
    EXPECT_EQ(pRecord->m_i32GameStateIndex, -1);
    EXPECT_EQ(pRecord->m_pWindow, nullptr);
}

}  // namespace
