// Progress through the sample game, as two runs of the program see it: the start-up state
// of a game that begins on its front end makes the save file with the default settings,
// and the next start takes them back; finishing level 1 (the walk through its sectors
// done) stores its level image, moves on to level 2 and saves the progress into the first
// slot; a second run, with a fresh game manager on the same save folder, continues from
// that slot (as the main menu's Continue does) at level 2 with level 1's image kept.
// Without the sample's demonstrations nothing finishes the level: the game plays it on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/saving/CKSaveFlow.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameSpawnPoint.h"
#include "core/structure/CKGameStructure.h"
#include "game/interfaces/CKLevelDemosInterface.h"
#include "game/structure/CKY6Player.h"
#include "graphics/postfx/CDistortionScreenFx.h"
#include "graphics/postfx/CLensFlareFx.h"
#include "graphics/postfx/CPostRenderingFx.h"
#include "sample/content/frontend/SampleDataFiles.h"
#include "sample/content/frontend/SampleGame.h"
#include "DemonstrationFixture.h"

using namespace testdata;

namespace {

class SampleProgressTest : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        m_SavedRecord = *GetApplicationRecord();
        std::strcpy(GetApplicationRecord()->m_szPublisher, "Movra");
        std::strcpy(GetApplicationRecord()->m_szTitle, "Brelune at the Certamic Games");
        std::strcpy(GetApplicationRecord()->m_szShortName, "BreluneQS");
        platform::NullPlatform::Get().system.m_DocumentsFolder = m_Documents.Path().string();
        CKYellowPages::GetFileSystem()->InitSaveDevice();
        m_pSavedSaving = CKYellowPages::GetSavingManager();
        m_pSaving = static_cast<CKSavingManager*>(CreateObjectById(CKSavingManager::kClassId));
        CKYellowPages::SetSavingManager(m_pSaving);
        WriteSampleGame(false);
    }
    void TearDown() override {
        // The level and the game file list the game manager and the profiles it owns:
        // they go before the manager does.
        m_pLoading->UnloadKLevel();
        m_pLoading->ReleaseKGame();
        CKYellowPages::SetSavingManager(m_pSavedSaving);
        DestroyObject(m_pSaving);
        *GetApplicationRecord() = m_SavedRecord;
        DemonstrationTest::TearDown();
    }

    // The game file with the level order and profiles, and both levels with their sectors;
    // with a_bFrontEnd, level 1 is the game's front end.
    void WriteSampleGame(bool a_bFrontEnd) {
        GameFileWriter game;
        game.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
        GameManagerGameSpec spec = SampleGameManagerSpec();
        if (a_bFrontEnd)
            spec.frontEndLevel = RefOf(class_ids::CKY6GameLevel.m_ui16Category, class_ids::CKY6GameLevel.m_ui16ClassIndex, 0);
        game.Existing(class_ids::CKY6GameManager.Id(), 1, {GameManagerRecord(spec)});
        AddSampleGameProgress(game);
        AddSampleGameTexts(game, false);
        AddSampleGameSounds(game);
        AddSampleCutSceneVideo(game);
        m_Data.Write("GAME.KWN", game.Build());
        for (int n = 1; n <= kSampleGameLevels; ++n) {
            LevelFileWriter level;
            BuildSampleLevel(level, n == 1, n);
            AddSampleSounds(level);
            const uint32_t ui32Crate = AddSampleCollision(level);
            AddSampleCharacters(level);
            AddSampleEffects(level);
            AddSampleHeroes(level);
            AddSampleCameras(level, ui32Crate);
            AddSampleScripts(level);
            AddSampleLevelProgress(level, n);
            m_Data.Write(LevelFileName(n), level.Build());
            for (int k = 1; k <= kSampleStreamedSectors; ++k)
                m_Data.Write(SectorFileName(n, k), SampleSectorFile(level, k, AddSampleSectorCollision));
        }
    }
    // A run of the program: the game file is read afresh and the game manager started.
    void StartRun() {
        // The previous run ends as the fixture ends one: level, game file, manager.
        m_pLoading->UnloadKLevel();
        m_pLoading->ReleaseKGame();
        m_pLoop->SetGameManager(nullptr);
        DestroyObject(m_pGame);
        CKYellowPages::SetGameManager(nullptr);
        ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
        m_pGame = CKY6GameManager::Get();
        ASSERT_NE(m_pGame, nullptr);
        m_pGame->Start();
        ForgetSectors();
    }
    // Frames until the level that runs is finished (the walk's leader at its exit), at
    // most a_fSeconds.
    bool RunUntilFinished(float a_fSeconds) {
        for (int i = 0; i < int(a_fSeconds / kStep); ++i) {
            FrameWithSectors(kStep);
            if (m_pGame->IsLevelFinished()) return true;
        }
        return false;
    }
    int32_t LoadedLevelNumber() const {
        for (int n = 1; n <= kSampleGameLevels; ++n) {
            const Id id = SampleLevelId(n);
            if (std::memcmp(m_pLevel->GetLevelId().m_aui32Words, id.w, sizeof(id.w)) == 0) return n;
        }
        return -1;
    }
    CKY6Player* Current() const { return m_pGame->GetCurrentPlayer(); }
    // What the main menu's Continue does: the progress of the save file's slot is read
    // back and the game goes to its spawn point.
    void Continue() {
        ASSERT_EQ(m_pGame->LoadFlow(false, true, false), CKSaveFlow::RESULT_DONE);
        m_pGame->ReloadCurrentLevel();
        ForgetSectors();
        Frame(kStep);
    }
    std::filesystem::path SaveFile() const {
        return m_Documents.Path() / "Movra" / "Brelune at the Certamic Games" / "BreluneQS.sav";
    }

    // Long enough for a level's script to see the leader in its exit zone and finish.
    static constexpr float kFinishSeconds = 2.0f;
    // The exit zone's middle, on the floor.
    static CVector3 ExitPoint() {
        return {(kSampleExitZone[0] + kSampleExitZone[3]) / 2.0f, 0.0f, (kSampleExitZone[2] + kSampleExitZone[5]) / 2.0f};
    }
    // The leader walks into the exit, and the level finishes.
    bool FinishLevel() { return LeaderNamed() && PlaceLeader(ExitPoint()) && RunUntilFinished(kFinishSeconds); }

    TempFolder m_Documents;
    CApplicationRecord m_SavedRecord;
    CKSavingManager* m_pSaving = nullptr;
    CKSavingManager* m_pSavedSaving = nullptr;
};

TEST_F(SampleProgressTest, TheStartUpStateMakesTheSaveFileWithItsSettingsAndTheNextStartTakesThemBack) {
    WriteSampleGame(true);
    StartRun();
    ASSERT_EQ(LoadedLevelNumber(), 1) << "the front end is the game record's first level";
    ASSERT_EQ(m_pGame->GetMainState(), CKCommonGameManager::MAIN_STARTUP);
    Frame(kStep);
    EXPECT_EQ(m_pGame->GetMainState(), CKCommonGameManager::MAIN_STARTUP) << "the first update reads nothing";
    EXPECT_EQ(m_pGame->GetFlags() & CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST, 0u);
    Frame(kStep);
    EXPECT_NE(m_pGame->GetMainState(), CKCommonGameManager::MAIN_STARTUP) << "the second reads the settings";
    EXPECT_FALSE(std::filesystem::exists(SaveFile()));
    EXPECT_NE(m_pGame->GetFlags() & CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST, 0u)
        << "no save file: the settings are to be saved";
    // A setting the player changed before the save runs on a later frame.
    m_pGame->m_AppliedSettings.m_fMusicVolume = 0.25f;
    Frame(kStep);
    EXPECT_EQ(m_pGame->GetFlags() & CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST, 0u);
    ASSERT_TRUE(std::filesystem::exists(SaveFile()));
    EXPECT_EQ(static_cast<uintmax_t>(CKSaveFlow::kFileSize), std::filesystem::file_size(SaveFile()));

    StartRun();
    Frame(kStep);
    Frame(kStep);
    EXPECT_EQ(m_pGame->m_i32LastSessionResult, CKSaveFlow::RESULT_DONE);
    EXPECT_FLOAT_EQ(m_pGame->m_AppliedSettings.m_fMusicVolume, 0.25f);
    EXPECT_EQ(m_pGame->GetFlags() & CKGameManagerBase::FLAG_SETTINGS_SAVE_REQUEST, 0u)
        << "settings read back are not saved again";
}

TEST_F(SampleProgressTest, FinishingLevelOneSavesTheProgressAndTheNextRunContinuesAtLevelTwo) {
    StartRun();
    ASSERT_EQ(LoadedLevelNumber(), 1);
    // While the leader stays in the arena: nothing finished, nothing saved but the settings.
    ASSERT_FALSE(RunUntilFinished(3.0f));
    EXPECT_FALSE(m_pGame->IsSlotInUse(CKY6GameManager::kProgressSlot));
    ASSERT_TRUE(FinishLevel()) << "the leader in the exit did not finish the level";

    // The finishing frame: level 1's image stored, level 2 asked for, slot 0 written.
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->m_ui32LevelImageMask, 1u << 1);
    EXPECT_EQ(m_pGame->GetNextLevel(), 2);
    EXPECT_TRUE(m_pGame->IsSlotInUse(CKY6GameManager::kProgressSlot));
    EXPECT_FALSE(m_pGame->IsLastSaveEmpty());
    ASSERT_TRUE(std::filesystem::exists(SaveFile()));
    const CKGameSpawnPoint* pSpawn = m_pGame->m_pGameStructure->GetCurrentSpawnPoint();
    ASSERT_TRUE(pSpawn && pSpawn->m_pGameLevel);
    EXPECT_EQ(pSpawn->m_pGameLevel->m_i32LevelNumber, 2) << "the next level's first spawn point is current";
    // The next frame plays level 2, its heroes back at their start.
    FrameWithSectors(kStep);
    EXPECT_EQ(LoadedLevelNumber(), 2);
    EXPECT_EQ(m_pGame->GetCurrentLevelNumber(), 2);
    ASSERT_TRUE(LeaderNamed());
    EXPECT_LT(std::hypot(CKLevelDemos::GetLeader()->m_Position.x, CKLevelDemos::GetLeader()->m_Position.z), 0.01f);
    EXPECT_FALSE(m_pGame->IsLevelFinished());

    // The second run: a fresh manager starts at level 1 and continues from slot 0 at level 2.
    StartRun();
    EXPECT_EQ(LoadedLevelNumber(), 1);
    ASSERT_NO_FATAL_FAILURE(Continue());
    EXPECT_EQ(LoadedLevelNumber(), 2);
    EXPECT_EQ(m_pGame->GetCurrentLevelNumber(), 2);
    EXPECT_TRUE(m_pGame->IsSlotInUse(CKY6GameManager::kProgressSlot));
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->m_ui32LevelImageMask, 1u << 1) << "level 1's image came back with the profile";
    std::vector<uint8_t> image(m_pGame->GetProfileImage() + CKSaveFlow::kProfileRecordSize,
                               m_pGame->GetProfileImage() + 2 * CKSaveFlow::kProfileRecordSize);
    EXPECT_NE(std::count(image.begin(), image.end(), uint8_t(0)), static_cast<ptrdiff_t>(image.size()))
        << "level 1's image holds the level's state";

    // Level 2 finished in its turn: the order wraps to level 1, whose image is restored.
    ASSERT_TRUE(FinishLevel()) << "level 2 did not finish";
    EXPECT_EQ(Current()->m_ui32LevelImageMask, (1u << 1) | (1u << 2));
    EXPECT_EQ(m_pGame->GetNextLevel(), 1);
    Frame(kStep);
    EXPECT_EQ(LoadedLevelNumber(), 1);
}

// The demonstrations' slot empty, as in a game built without the sample library: the game
// managers made meanwhile have none.
class WithoutDemonstrationsTest : public SampleProgressTest {
protected:
    void SetUp() override {
        m_pSavedMaker = GetLevelDemosMaker();
        SetLevelDemosMaker(nullptr);
        SampleProgressTest::SetUp();
    }
    void TearDown() override {
        SampleProgressTest::TearDown();
        SetLevelDemosMaker(m_pSavedMaker);
    }

    LevelDemosMaker m_pSavedMaker = nullptr;
};

// Ten seconds of play: the level plays on and is not finished (no hero walks to its exit),
// nothing is saved, the leader and the camera target stay where they are, and the screen
// effects that only the demonstrations start rest.
TEST_F(WithoutDemonstrationsTest, TheGameManagerPlaysTheLevelOnAndNeverFinishesIt) {
    ASSERT_NE(m_pSavedMaker, nullptr) << "the sample suite links the sample library";
    StartRun();
    ASSERT_EQ(m_pGame->GetDemos(), nullptr);
    ASSERT_EQ(LoadedLevelNumber(), 1);
    auto* pDistortion = Level<CDistortionScreenFx>();
    auto* pFlare = Level<CLensFlareFx>();
    auto* pPost = Level<CPostRenderingFx>();
    ASSERT_TRUE(pDistortion && pFlare && pPost) << "level 1 carries the screen effects";
    const uint32_t ui32PostOn = CPostRenderingFx::kBlurOn | CPostRenderingFx::kHDROn;
    for (int i = 0; i < int(10.0f / kStep); ++i) {
        Frame(kStep);
        ASSERT_FALSE(pDistortion->IsActive() || pFlare->IsActive() || (pPost->m_ui32Flags & ui32PostOn))
            << "an effect took a turn at frame " << i;
        const CVector3* pTarget = m_pGame->GetCameraTargetPosition();
        ASSERT_TRUE(pTarget && pTarget->x == 0.0f && pTarget->y == 0.0f && pTarget->z == 0.0f)
            << "the camera target walked at frame " << i;
    }
    EXPECT_EQ(m_pGame->GetMainState(), CKCommonGameManager::MAIN_PLAY) << "the level was played all along";
    EXPECT_EQ(LoadedLevelNumber(), 1);
    EXPECT_EQ(m_pGame->GetCurrentLevelNumber(), 1);
    EXPECT_NE(m_pGame->GetNextLevel(), 2) << "no next level asked for";
    EXPECT_FALSE(m_pGame->IsSlotInUse(CKY6GameManager::kProgressSlot));
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(Current()->m_ui32LevelImageMask, 0u) << "no level image stored";
    EXPECT_FALSE(m_pGame->IsLevelFinished());
}

}  // namespace
