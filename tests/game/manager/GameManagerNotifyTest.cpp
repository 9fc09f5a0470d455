// The game manager's save-pass notices: what registers with the saving manager in each
// pass and in which order, what the profiles do first, and the level's objects to which
// the game's layer passes the notices on.
#include <gtest/gtest.h>

#include <vector>

#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "core/structure/CKGameState.h"
#include "game/GameClassIds.h"
#include "game/manager/CKY6GameManager.h"
#include "game/structure/CKY6Player.h"
#include "support/gameplay/FakeHeroes.h"
#include "writers/core/GameManagerRecords.h"
#include "writers/core/KwnWriters.h"
#include "game/SaveFileFixture.h"

using namespace testdata;

// Named, so that the batch this file is compiled with cannot meet its helpers.
namespace game_manager_notify_test {

using Objects = std::vector<CKObject*>;

// Keeps the notices it was given.
class NoticeRecorder : public CKObject {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2064; }
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

// The game file makes the manager, so that a save can name it; its seven profiles are
// the current one, the five slots and the spare, in that order.
class GameManagerNotifyTest : public SaveFileFixture {
protected:
    void SetUp() override {
        SaveFileFixture::SetUp();
        GameFileWriter game;
        game.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
        game.Existing(class_ids::CKY6GameManager.Id(), 1, {GameManagerRecord(GameManagerGameSpec{})});
        m_Data.Write("GAME.KWN", game.Build());
        ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
        m_pGame = CKY6GameManager::Get();
        ASSERT_NE(m_pGame, nullptr);
        ASSERT_NE(m_pLoading->GetObjectRef(m_pGame), kNullRef);
        CKObject* apProfiles[CKGameManagerBase::kProfileCount] = {};
        ASSERT_TRUE(m_pGame->FindObject(12, class_ids::CKY6Player.m_ui16ClassIndex, CKGameManagerBase::kProfileCount,
                                        apProfiles));
        for (int32_t i = 0; i < CKGameManagerBase::kProfileCount; ++i) {
            m_apProfiles[i] = dynamic_cast<CKY6Player*>(apProfiles[i]);
            ASSERT_NE(m_apProfiles[i], nullptr) << i;
        }
        Attach(m_pGame);
    }
    void TearDown() override {
        if (m_pGame) {
            // The game file goes first, then the manager it made, as the game ends.
            Detach(m_pGame);
            m_pLoading->ReleaseKGame();
            m_pLoop->SetGameManager(nullptr);
            CKYellowPages::SetGameManager(nullptr);
            m_pGame->Shutdown();
            DestroyObject(m_pGame);
        }
        SaveFileFixture::TearDown();
    }
    void Attach(CKGameManagerBase* a_pGame) {
        a_pGame->m_pCurrentPlayer = m_apProfiles[0];
        for (int32_t i = 0; i < CKGameManagerBase::kSlotCount; ++i) a_pGame->m_pSlotPlayers[i] = m_apProfiles[1 + i];
        a_pGame->m_pSparePlayer = m_apProfiles[6];
    }
    static void Detach(CKGameManagerBase* a_pGame) {
        a_pGame->m_pCurrentPlayer = a_pGame->m_pSparePlayer = nullptr;
        for (CKY6Player*& rSlot : a_pGame->m_pSlotPlayers) rSlot = nullptr;
    }
    // What registers while a_pGame hears a_iCode during a pass of kind a_iPass.
    Objects Pass(CKObject* a_pGame, int a_iPass, int a_iCode) {
        m_pSaving->BeginPass(a_iPass);
        a_pGame->Notify(a_iCode);
        Objects registered;
        for (uint32_t i = 0; i < m_pSaving->GetRegisteredCount(); ++i) registered.push_back(m_pSaving->GetRegistered(i));
        m_pSaving->EndPass();
        return registered;
    }
    // The slot profiles as they register in pass 5: each, then its game state.
    Objects SlotsOfPass5() const {
        Objects slots;
        for (int32_t i = 1; i <= CKGameManagerBase::kSlotCount; ++i) {
            slots.push_back(m_apProfiles[i]);
            if (m_apProfiles[i]->m_pGameState) slots.push_back(m_apProfiles[i]->m_pGameState);
        }
        return slots;
    }

    CKY6GameManager* m_pGame = nullptr;
    CKY6Player* m_apProfiles[CKGameManagerBase::kProfileCount] = {};
};

TEST_F(GameManagerNotifyTest, EachSavePassRegistersTheManagerThenTheProfilesOfThatPass) {
    CKY6Player* pCurrent = m_apProfiles[0];
    CKY6Player* pSpare = m_apProfiles[6];
    // Pass 5 (the profiles): the slots, never the current profile.
    Objects expected{m_pGame};
    for (CKObject* p : SlotsOfPass5()) expected.push_back(p);
    EXPECT_EQ(Pass(m_pGame, 5, 5), expected);
    // Pass 4 (a level image) and pass 6 (the settings): the current profile.
    EXPECT_EQ(Pass(m_pGame, 4, 4), (Objects{m_pGame, pCurrent}));
    EXPECT_EQ(Pass(m_pGame, 6, 6), (Objects{m_pGame, pCurrent}));
    // Other notices register nothing, even while a pass runs.
    for (int iCode : {0, 1, 2, 3, 7}) EXPECT_TRUE(Pass(m_pGame, 5, iCode).empty()) << "code " << iCode;
    EXPECT_EQ(pSpare->m_i32Coins, 0) << "and change no profile";
}

TEST_F(GameManagerNotifyTest, TheProfilesPassCopiesTheCurrentProfileIntoItsSlotAndTheSpare) {
    CKY6Player* pCurrent = m_apProfiles[0];
    pCurrent->m_i32Coins = 77;
    m_pGame->m_i32CurrentSlot = 2;
    Pass(m_pGame, 5, 5);
    for (int32_t i = 0; i < CKGameManagerBase::kSlotCount; ++i) {
        const CKY6Player* pSlot = m_pGame->m_pSlotPlayers[i];
        EXPECT_EQ(pSlot->m_i32Coins, i == 2 ? 77 : 0) << "slot " << i;
        EXPECT_EQ(pSlot->m_bSlotInUse, i == 2 ? 1 : 0) << "slot " << i;
    }
    EXPECT_EQ(m_apProfiles[6]->m_i32Coins, 77) << "the spare copies the current profile";
    // A level image's pass copies it into the spare alone.
    pCurrent->m_i32Coins = 5;
    Pass(m_pGame, 4, 4);
    EXPECT_EQ(m_apProfiles[6]->m_i32Coins, 5);
    EXPECT_EQ(m_pGame->m_pSlotPlayers[2]->m_i32Coins, 77);
    // Without a slot in use, no slot takes the profile.
    m_pGame->m_i32CurrentSlot = -1;
    m_pGame->m_pSlotPlayers[2]->m_bSlotInUse = 0;
    Pass(m_pGame, 5, 5);
    for (const CKY6Player* pSlot : m_pGame->m_pSlotPlayers) EXPECT_EQ(pSlot->m_bSlotInUse, 0);
}

TEST_F(GameManagerNotifyTest, AManagerNoFileMadeRegistersOnlyItsProfiles) {
    CKY6GameManager other;
    Attach(&other);
    EXPECT_EQ(Pass(&other, 4, 4), (Objects{m_apProfiles[0]}));
    EXPECT_EQ(Pass(&other, 5, 5), SlotsOfPass5());
    Detach(&other);
    EXPECT_TRUE(Pass(&other, 6, 6).empty()) << "nor anything without profiles";
}

TEST_F(GameManagerNotifyTest, TheGamesLayerPassesTheLevelsObjectsTheirNotices) {
    NoticeRecorder level, eventA, eventC, finaleObject, music, camera0, camera1, source, screen, results, resultsData,
        sounds;
    m_pGame->m_pLevelObject = &level;
    m_pGame->m_pEventRefsA[3] = &eventA;
    m_pGame->m_pEventRefsC[8] = &eventC;
    m_pGame->m_pFinaleObjects[0] = &finaleObject;
    m_pGame->m_pFinaleMusic = &music;
    m_pGame->m_pFinaleCamera0 = &camera0;
    m_pGame->m_pFinaleCamera1 = &camera1;
    m_pGame->m_pFinaleScreenFx = &screen;
    m_pGame->m_pResultsFx = &results;
    m_pGame->m_pResultsFxData = &resultsData;
    m_pGame->m_pMenuSounds = &sounds;
    const std::vector<NoticeRecorder*> levelParts{&level, &eventA, &eventC};
    const std::vector<NoticeRecorder*> finale{&finaleObject, &music, &camera0, &camera1, &source, &screen};
    const std::vector<NoticeRecorder*> always{&results, &resultsData, &sounds};
    auto clear = [&] {
        for (auto* pList : {&levelParts, &finale, &always})
            for (NoticeRecorder* p : *pList) p->m_Codes.clear();
    };
    auto expect = [](const std::vector<NoticeRecorder*>& a_List, std::vector<int> a_Codes, const char* a_szWhat) {
        for (size_t i = 0; i < a_List.size(); ++i) EXPECT_EQ(a_List[i]->m_Codes, a_Codes) << a_szWhat << " " << i;
    };

    // The registration notice: the level's parts, but the finale only with a hero group and
    // an effect source.
    m_pGame->Notify(0);
    expect(levelParts, {0}, "level part");
    expect(finale, {}, "finale without heroes");
    expect(always, {0}, "results and sounds");
    clear();
    FakeHeroGroup heroes;
    m_pGame->m_pHeroGroup = &heroes;
    m_pGame->Notify(0);
    expect(finale, {}, "finale without an effect source");
    clear();
    m_pGame->m_pFinaleFxSources[1] = &source;
    m_pGame->Notify(0);
    expect(levelParts, {0}, "level part");
    expect(finale, {0}, "finale");
    clear();
    // Any other notice reaches the results effect, its data and the menu sounds alone.
    for (int iCode : {1, 4, 5, 6}) {
        m_pGame->Notify(iCode);
        expect(levelParts, {}, "level part");
        expect(finale, {}, "finale");
        expect(always, {iCode}, "results and sounds");
        clear();
    }

    m_pGame->m_pHeroGroup = nullptr;
    m_pGame->m_pLevelObject = nullptr;
    m_pGame->m_pEventRefsA[3] = m_pGame->m_pEventRefsC[8] = nullptr;
    m_pGame->m_pFinaleObjects[0] = m_pGame->m_pFinaleMusic = nullptr;
    m_pGame->m_pFinaleCamera0 = m_pGame->m_pFinaleCamera1 = m_pGame->m_pFinaleScreenFx = nullptr;
    m_pGame->m_pFinaleFxSources[1] = nullptr;
    m_pGame->m_pResultsFx = m_pGame->m_pResultsFxData = m_pGame->m_pMenuSounds = nullptr;
}

}  // namespace game_manager_notify_test
