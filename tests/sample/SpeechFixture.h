#pragma once
// The demonstrations' fixture with the sample's languages: the game file of the fixture again
// with the sample's texts and the localisation manager's table of them, and the sequence
// service's delays; the global localisation file of the language read. The level played
// carries the whole script, the story level's menus (and with them the subtitle line), its
// localisation file (the sequences' spoken lengths) and its speech banks, as the sample data
// folder has them.
#include <string>

#include "core/loc/CLocManager.h"
#include "core/objects/CKCoreManager.h"
#include "scripting/sequences/CKSekens.h"
#include "scripting/sequences/CKSrvSekensor.h"
#include "sample/content/frontend/SampleDataFiles.h"
#include "sample/content/frontend/SampleFrontEnd.h"
#include "sample/content/level/SampleSpeech.h"
#include "ui/2d/CText2d.h"
#include "DemonstrationFixture.h"

class SpokenDemonstrationTest : public DemonstrationTest {
protected:
    // The language slot (and media language): 0 French, 1 English.
    explicit SpokenDemonstrationTest(int a_iLanguage = 0) : m_iLanguage(a_iLanguage) {}

    void SetUp() override {
        DemonstrationTest::SetUp();
        m_pSavedLoc = CKYellowPages::GetLocManager();
        m_pLoc = new CLocManager();
        CKYellowPages::SetLocManager(m_pLoc);
        testdata::GameFileWriter game;
        game.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
        testdata::AddSampleGameTexts(game);
        game.Existing(class_ids::CKY6GameManager.Id(), 1, {testdata::GameManagerRecord(testdata::GameManagerGameSpec())});
        testdata::AddSampleGameSounds(game);
        testdata::AddSampleGameSpeech(game);
        testdata::AddSampleCutSceneVideo(game);
        m_Data.Write("GAME.KWN", game.Build());
        m_pLoading->ReleaseKGame();
        m_pLoop->SetGameManager(nullptr);
        DestroyObject(m_pGame);
        m_pGame = nullptr;
        CKYellowPages::SetGameManager(nullptr);
        ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
        m_pGame = CKY6GameManager::Get();
        ASSERT_NE(m_pGame, nullptr);
        m_Data.Write(testdata::GlobalLocFileName(m_iLanguage), testdata::SampleLanguageFile(m_iLanguage == 0));
        ASSERT_EQ(m_pLoading->ImportKLoc(m_iLanguage, 3, -1), 1) << m_pLoading->GetLastError();
        m_pLoc->SetCurrentLanguage(m_iLanguage);
    }
    void TearDown() override {
        // The level and the game file name the texts the language's strings fill.
        m_pLoading->UnloadKLevel();
        m_pLoading->ReleaseKGame();
        if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) pCore->ReleaseLocalisedData();
        CKYellowPages::SetLocManager(m_pSavedLoc);
        delete m_pLoc;
        DemonstrationTest::TearDown();
    }

    // Level 1 with its localisation file and speech banks; the services and the hooks start
    // as the level's start starts them.
    void PlaySpoken() {
        using namespace testdata;
        m_bInterface = true;
        m_Data.Write(LevelLocFileName(1, m_iLanguage), SampleLevelLanguageFile());
        std::string unwritten;
        ASSERT_TRUE(WriteSampleSpeechBanks(m_Data.Path().string(), 1, &unwritten)) << unwritten;
        ASSERT_NO_FATAL_FAILURE(Play(true, [this](LevelFileWriter& a_Level) {
            Scripted()(a_Level);
            AddSampleLevelMenus(a_Level);
        }));
        m_pServices->ResetToInitial();
        ASSERT_TRUE(LeaderNamed());
    }

    static CKSrvSekensor* Sekensor() { return CKSrvSekensor::GetService(); }
    static CKSekens* Sekens(uint32_t a_ui32Index) {
        CKSrvSekensor* pService = Sekensor();
        return pService ? pService->GetSekens(int32_t(a_ui32Index)) : nullptr;
    }
    // The subtitle line of the 2D manager's subtitle scene, or null.
    static CText2d* SubtitleLine() {
        CKManager2dInterface* p2d = CKYellowPages::GetManager2d();
        CKScene2dInterface* pScene = p2d ? p2d->GetSubtitleScene() : nullptr;
        return pScene ? dynamic_cast<CText2d*>(pScene->GetAt(testdata::kSampleSubtitleObject)) : nullptr;
    }
    // What the line shows now: its text while it is visible, else empty.
    static std::u16string Shown() {
        CText2d* pLine = SubtitleLine();
        if (!pLine || !pLine->IsVisible()) return {};
        return std::u16string(reinterpret_cast<const char16_t*>(pLine->GetText()), pLine->GetTextLength());
    }
    // A subtitle's string in the fixture's language.
    std::u16string Subtitle(uint32_t a_ui32Subtitle) const {
        const testdata::SampleMenuText& text = testdata::SampleSubtitleText(a_ui32Subtitle);
        return m_iLanguage == 0 ? text.french : text.english;
    }
    // Frames (with sectors) until a_Done answers true; false when a_fSeconds ran out first.
    template <class Fn>
    bool Until(float a_fSeconds, Fn a_Done) {
        for (float t = 0.0f; t < a_fSeconds; t += kStep) {
            FrameWithSectors(kStep);
            if (a_Done()) return true;
        }
        return false;
    }

    int m_iLanguage;
    CLocManager* m_pLoc = nullptr;
    CLocManager* m_pSavedLoc = nullptr;
};
