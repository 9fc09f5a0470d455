// The game manager's level flow when the level file cannot be loaded: the player is told
// which file and why, and the game ends with a failure instead of running on no level.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKGameLoop.h"
#include "game/manager/CKY6GameManager.h"
#include "platform/MessageBoxes.h"
#include "platform/null/NullPlatform.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/KwnWriters.h"
#include "GameLoopFixture.h"

using namespace testdata;

namespace {

// Drives the game manager's level import until it gives up, and checks what the player is shown
// and what state is left. One test calls ImportNextLevel directly for three kinds of bad file; the
// other goes through ProcessRequests, as a frame would. Both count tries against
// kLevelImportAttempts and read the boxes that the null platform records. That record is shared by
// the whole process, so it is emptied before and after each test.
class GameManagerBaseTest : public GameLoopFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        platform::NullPlatform::Get().messageBoxes.m_Shown.clear();
        StartGame();
    }
    void TearDown() override {
        // The game goes first, while what LoaderFixture set up is still there: the reverse of
        // SetUp.
        EndGame();
        platform::NullPlatform::Get().messageBoxes.m_Shown.clear();
        LoaderFixture::TearDown();
    }
};

TEST_F(GameManagerBaseTest, ALevelThatCannotBeLoadedIsShownByItsFileAndEndsTheGame) {
    const std::string data = m_Data.Path().string() + "/";
    const std::filesystem::path file = m_Data.Path() / LevelFileName(1);
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
    std::vector<uint8_t> cut = level.Build();
    // Half the bytes remain, so the file can be opened and the failure comes while its content is
    // read, which is why the third message names an offset.
    cut.resize(cut.size() / 2);
    struct Case {
        std::function<void()> make;
        std::string said;  // the start of the box's text
    } cases[] = {
        {[] {}, "Level 1 cannot be played: the level file " + data + "LVL001/LVL01.KWN is missing"},
        {[&] { std::filesystem::create_directories(file); },
         "Level 1 cannot be played: the level file " + data + "LVL001/LVL01.KWN cannot be read"},
        {[&] {
             std::filesystem::remove_all(file);
             m_Data.Write(LevelFileName(1), cut);
         },
         "Level 1 cannot be played: " + data + "LVL001/LVL01.KWN: offset "},
    };
    for (const Case& c : cases) {
        c.make();
        platform::NullPlatform::Get().messageBoxes.m_Shown.clear();
        m_pLoop->SetExitCode(0);
        m_pGame->RequestLevel(1);
        // Tried again on the following frames; given up only when it keeps failing.
        for (int i = 1; i < CKGameManagerBase::kLevelImportAttempts; ++i) {
            ASSERT_FALSE(m_pGame->ImportNextLevel());
            ASSERT_EQ(m_pGame->GetNextLevel(), 1) << c.said << ": asked for again, try " << i;
            ASSERT_TRUE(platform::NullPlatform::Get().messageBoxes.m_Shown.empty()) << c.said;
        }
        EXPECT_FALSE(m_pGame->ImportNextLevel());
        const auto& shown = platform::NullPlatform::Get().messageBoxes.m_Shown;
        // Fatal on failure, because the next lines read shown[0].
        ASSERT_EQ(shown.size(), 1u) << c.said;
        // rfind with position 0 matches only at the start, so the offset and reason after the
        // prefix are left open.
        EXPECT_EQ(shown[0].m_Text.rfind(c.said, 0), 0u) << shown[0].m_Text;
        EXPECT_EQ(shown[0].m_Icon, platform::MB_ICON_ERROR);
        EXPECT_TRUE(m_pLoop->IsQuitRequested()) << c.said << ": the game ends";
        EXPECT_EQ(m_pLoop->GetExitCode(), 1) << c.said;
        EXPECT_EQ(m_pGame->GetNextLevel(), -1) << c.said << ": not asked for again";
        EXPECT_FALSE(m_pLoading->IsLevelLoaded());
    }
}

TEST_F(GameManagerBaseTest, ALevelRequestWaitsWhileARequestIsPendingThenIsTriedEveryFrame) {
    // A reference, so each later check sees the boxes shown by then.
    const auto& shown = platform::NullPlatform::Get().messageBoxes.m_Shown;
    m_pGame->RequestLevel(1);  // no level file: every try fails
    m_pGame->m_ui32Flags |= CKGameManagerBase::FLAG_RESERVED_REQUEST;
    // Twice the limit, so blocked frames would show a box if they counted as tries.
    for (int i = 0; i < 2 * CKGameManagerBase::kLevelImportAttempts; ++i) m_pGame->ProcessRequests(nullptr);
    EXPECT_TRUE(shown.empty()) << "no import while busy";
    EXPECT_EQ(m_pGame->GetNextLevel(), 1);
    m_pGame->m_ui32Flags &= ~CKGameManagerBase::FLAG_RESERVED_REQUEST;
    // The full allowance is still there after the wait: one try fewer than the limit shows
    // nothing, and the next call shows the box.
    for (int i = 1; i < CKGameManagerBase::kLevelImportAttempts; ++i) m_pGame->ProcessRequests(nullptr);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(m_pGame->GetNextLevel(), 1) << "tried again on the next frame";
    m_pGame->ProcessRequests(nullptr);
    EXPECT_EQ(shown.size(), 1u) << "given up once it kept failing";
    EXPECT_EQ(m_pGame->GetNextLevel(), -1);
}

}  // namespace
