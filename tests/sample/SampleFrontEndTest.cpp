// The sample game's front end as the program loads it: the game starts at the front-end
// level, first in the game's order, which holds the title pages, the options page, the
// load/save and game pages and the message box; the story levels hold the pause page; the
// keys of the sample's mapping reach the pause and menu commands the game flow reads.
#include <gtest/gtest.h>

#include <set>

#include "core/loading/CKLevel.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/saving/CKSaveFlow.h"
#include "core/structure/CKGameLevel.h"
#include "core/structure/CKGameStructure.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKInput.h"
#include "devices/input/hardware/CKInputDeviceMaker.h"
#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuLoadSave.h"
#include "game/menus/CKY6MenuStory.h"
#include "writers/core/EngineRecords.h"
#include "support/devices/InputFakes.h"
#include "sample/content/formats/SampleFont.h"
#include "sample/content/frontend/SampleFrontEnd.h"
#include "sample/content/frontend/SampleGame.h"
#include "sample/content/devices/SampleInput.h"
#include "sample/content/frontend/SampleInterface.h"
#include "sample/content/formats/SampleSounds.h"
#include "ui/2d/CManager2d.h"
#include "ui/2d/CMenuManager.h"
#include "ui/UiClassIds.h"
#include "ui/flash/CKFlashText.h"
#include "ui/pages/CFlashMessageBox2d.h"
#include "ui/pages/CKMenuMessageBox.h"
#include "ui/flash/CKFlashUI.h"
#include "game/menus/CKY6MenuMain.h"
#include "game/menus/CKY6MenuPauseStory.h"
#include "ui/pages/CKInterfaceButton.h"
#include "ui/pages/CKInterfaceButtonDouble.h"
#include "ui/2d/CText2d.h"
#include "ui/pages/CKInterfaceWidget.h"
#include "ui/pages/CKMenuBase.h"
#include "DemonstrationFixture.h"

using namespace testdata;

namespace {

class SampleFrontEndTest : public DemonstrationTest {
protected:
    void SetUp() override {
        DemonstrationTest::SetUp();
        // The fixture's game file again, with the sample's order of levels and the menus'
        // texts (the fixture has no localisation manager to list them).
        GameFileWriter game;
        game.gameManagerIndex = class_ids::CKY6GameManager.m_ui16ClassIndex;
        std::vector<Id> ids;
        std::vector<Record> records;
        LocGameSpec loc;
        AddSampleMenuGameTexts(&ids, &records, &loc, 0);
        game.Created(class_ids::CKLocText.Id(), ids, records);
        game.Existing(class_ids::CKY6GameManager.Id(), 1, {GameManagerRecord(SampleGameManagerSpec(true))});
        AddSampleGameProgress(game, true, SampleLevelNameTexts());
        AddSampleGameSounds(game);
        m_Data.Write("GAME.KWN", game.Build());
        m_pLoading->ReleaseKGame();
        m_pLoop->SetGameManager(nullptr);
        DestroyObject(m_pGame);
        m_pGame = nullptr;
        CKYellowPages::SetGameManager(nullptr);
        ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
        m_pGame = CKY6GameManager::Get();
        ASSERT_NE(m_pGame, nullptr);
    }
    // The level and the game file list the game manager and the profiles it owns: they go
    // before the manager does.
    void TearDown() override {
        m_pLoading->UnloadKLevel();
        m_pLoading->ReleaseKGame();
        DemonstrationTest::TearDown();
    }
    // Level 1 of the fixture with a_Menus' pages and its game manager record.
    void PlayWith(GameManagerLevelSpec (*a_pfnMenus)(LevelFileWriter&)) {
        m_bInterface = true;
        ASSERT_NO_FATAL_FAILURE(Play(false, [a_pfnMenus](LevelFileWriter& a_Level) {
            AddSampleLevelProgress(a_Level, 1, a_pfnMenus(a_Level));
        }));
    }
    static bool IsClass(const CKObject* a_pObject, const CKClassIdentity& a_Class) {
        return a_pObject && a_pObject->GetCategory() == a_Class.m_ui16Category &&
               a_pObject->GetClassIndex() == a_Class.m_ui16ClassIndex;
    }
    // The widget classes of a page by index; null entries are empty slots.
    static std::vector<const CKClassIdentity*> WidgetClasses(CKMenuBase* a_pPage) {
        std::vector<const CKClassIdentity*> classes;
        for (uint32_t i = 0; i < a_pPage->m_apWidgets.Count(); ++i) {
            CKObject* pWidget = a_pPage->GetWidget(i);
            if (!pWidget)
                classes.push_back(nullptr);
            else if (IsClass(pWidget, class_ids::CKInterfaceButton))
                classes.push_back(&class_ids::CKInterfaceButton);
            else if (IsClass(pWidget, class_ids::CKInterfaceButtonDouble))
                classes.push_back(&class_ids::CKInterfaceButtonDouble);
            else
                classes.push_back(&class_ids::CKMenuBase);  // anything else is wrong
        }
        return classes;
    }
    void ExpectMessageBox() {
        auto* pManager2d = CManager2d::Get();
        ASSERT_NE(pManager2d, nullptr);
        auto* pMenus = dynamic_cast<CMenuManager*>(pManager2d->m_pMenuManager);
        ASSERT_NE(pMenus, nullptr) << "the 2D manager has a menu manager";
        EXPECT_TRUE(IsClass(pMenus->m_pOverlay, class_ids::CFlashMessageBox2d)) << "its overlay is the box";
    }
};

TEST_F(SampleFrontEndTest, TheGameStartsAtTheFrontEndLevelFirstInTheOrder) {
    EXPECT_EQ(m_pGame->GetNextLevel(), kSampleFrontEndLevel);
    auto* pFrontEnd = dynamic_cast<CKGameLevel*>(m_pGame->m_pFrontEndLevel);
    ASSERT_NE(pFrontEnd, nullptr) << "the game record names the front end";
    EXPECT_EQ(pFrontEnd->m_i32LevelNumber, kSampleFrontEndLevel);
    CKGameStructure* pStructure = m_pGame->m_pGameStructure;
    ASSERT_NE(pStructure, nullptr);
    const auto& levels = pStructure->GetGameLevels();
    ASSERT_EQ(levels.Count(), uint32_t(kSampleGameLevels + 1));
    for (uint32_t i = 0; i < levels.Count(); ++i)
        EXPECT_EQ(levels[i]->m_i32LevelNumber, int32_t(i)) << "levels in order, the front end first";
    EXPECT_EQ(levels[0], pFrontEnd);
}

TEST_F(SampleFrontEndTest, TheFrontEndLevelHoldsTheTitlePagesAndTheMessageBox) {
    ASSERT_NO_FATAL_FAILURE(PlayWith(AddSampleFrontEnd));
    CKMenuBase** ppMenus = m_pGame->GetMenuTable();
    struct Page {
        uint8_t menu;
        const CKClassIdentity& cls;
    };
    const Page pages[] = {Page{kSamplePressStartMenu, class_ids::CKY6MenuPressStart},
                          Page{kSampleLanguageMenu, class_ids::CKY6MenuLanguage},
                          Page{kSampleMainMenu, class_ids::CKY6MenuMain_PC},
                          Page{kSampleOptionsMenu, class_ids::CKY6MenuOptionOutGamePC},
                          Page{kSampleLoadSaveMenu, class_ids::CKY6MenuLoadSave},
                          Page{kSampleStoryMenu, class_ids::CKY6MenuStory}};
    for (const Page& page : pages) {
        EXPECT_TRUE(IsClass(ppMenus[page.menu], page.cls)) << "menu " << int(page.menu);
        if (ppMenus[page.menu]) EXPECT_NE(ppMenus[page.menu]->GetFlashUI(), nullptr) << "menu " << int(page.menu);
    }
    for (int i = 0; i < CKY6GameManager::kMenuCount; ++i) {
        bool bListed = false;
        for (const Page& page : pages) bListed |= page.menu == i;
        if (!bListed) EXPECT_EQ(ppMenus[i], nullptr) << "menu " << i;
    }
    const CKClassIdentity* pButton = &class_ids::CKInterfaceButton;
    const CKClassIdentity* pDouble = &class_ids::CKInterfaceButtonDouble;
    ASSERT_NE(ppMenus[kSampleMainMenu], nullptr);
    EXPECT_EQ(WidgetClasses(ppMenus[kSampleMainMenu]),
              (std::vector<const CKClassIdentity*>{pButton, pButton, pButton, nullptr, nullptr, nullptr, nullptr, pButton}));
    ASSERT_NE(ppMenus[kSampleLanguageMenu], nullptr);
    EXPECT_EQ(WidgetClasses(ppMenus[kSampleLanguageMenu]), (std::vector<const CKClassIdentity*>{pDouble, pButton}));
    ASSERT_NE(ppMenus[kSampleOptionsMenu], nullptr);
    EXPECT_EQ(WidgetClasses(ppMenus[kSampleOptionsMenu]),
              (std::vector<const CKClassIdentity*>{pDouble, pDouble, pDouble, pDouble, nullptr, nullptr, nullptr, nullptr,
                                                   nullptr, pButton, pButton}));
    ExpectMessageBox();
}

// The load/save page: a button per slot and Back (left by the back command), and a text
// object for each of its class links, the title showing the data's title; the game page:
// Continue going on from the profile (a null spawn point), Options and Main menu.
TEST_F(SampleFrontEndTest, TheFrontEndHoldsTheLoadSavePageAndTheGamePage) {
    ASSERT_NO_FATAL_FAILURE(PlayWith(AddSampleFrontEnd));
    CKMenuBase** ppMenus = m_pGame->GetMenuTable();
    const CKClassIdentity* pButton = &class_ids::CKInterfaceButton;

    auto* pLoadSave = dynamic_cast<CKY6MenuLoadSave*>(ppMenus[kSampleLoadSaveMenu]);
    ASSERT_NE(pLoadSave, nullptr);
    EXPECT_EQ(WidgetClasses(pLoadSave), std::vector<const CKClassIdentity*>(kSampleLoadSaveWidgets, pButton));
    auto* pBack = static_cast<CKInterfaceButton*>(pLoadSave->GetWidget(LOADSAVE_BACK));
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->m_ui8Shortcut, CKMenuBase::kBackCommand);
    for (uint32_t i = 0; i < CKY6MenuLoadSave::kLinkCount; ++i)
        EXPECT_TRUE(IsClass(pLoadSave->m_aLinks[i].m_pSecond, class_ids::CText2d)) << "link " << i;
    auto* pTitle = dynamic_cast<CText2d*>(pLoadSave->m_aLinks[CKY6MenuLoadSave::LINK_TITLE].m_pSecond);
    ASSERT_NE(pTitle, nullptr);
    EXPECT_NE(pTitle->GetLocText(), nullptr) << "the title the page keeps";
    EXPECT_NE(pLoadSave->GetElements()[0], nullptr) << "the element that finishes the page";

    auto* pStory = dynamic_cast<CKY6MenuStory*>(ppMenus[kSampleStoryMenu]);
    ASSERT_NE(pStory, nullptr);
    EXPECT_EQ(WidgetClasses(pStory),
              (std::vector<const CKClassIdentity*>{pButton, nullptr, nullptr, pButton, nullptr, pButton}));
    auto* pContinue = static_cast<CKInterfaceButton*>(pStory->GetWidget(STORY_CONTINUE));
    ASSERT_NE(pContinue, nullptr);
    const CKArray<CKObject*>& spawnPoints = pContinue->m_aStates[CKInterfaceButton::STATE_PRESSED].m_SpawnPoints;
    ASSERT_EQ(spawnPoints.Count(), 1u);
    EXPECT_EQ(spawnPoints[0], nullptr) << "the profile's own progress";
    for (uint8_t ui8Widget : {STORY_OPTIONS, STORY_MAIN_MENU}) {
        auto* pOther = static_cast<CKInterfaceButton*>(pStory->GetWidget(ui8Widget));
        ASSERT_NE(pOther, nullptr);
        EXPECT_EQ(pOther->m_aStates[CKInterfaceButton::STATE_PRESSED].m_SpawnPoints.Count(), 0u);
    }
}

TEST_F(SampleFrontEndTest, AStoryLevelHoldsThePauseAndOptionsPagesAndTheMessageBox) {
    ASSERT_NO_FATAL_FAILURE(PlayWith(AddSampleLevelMenus));
    CKMenuBase** ppMenus = m_pGame->GetMenuTable();
    EXPECT_TRUE(IsClass(ppMenus[kSamplePauseMenu], class_ids::CKY6MenuPauseStory));
    EXPECT_TRUE(IsClass(ppMenus[kSampleOptionsMenu], class_ids::CKY6MenuOptionOutGamePC));
    EXPECT_EQ(ppMenus[kSampleMainMenu], nullptr) << "no main menu over the level";
    const CKClassIdentity* pButton = &class_ids::CKInterfaceButton;
    ASSERT_NE(ppMenus[kSamplePauseMenu], nullptr);
    EXPECT_EQ(WidgetClasses(ppMenus[kSamplePauseMenu]),
              (std::vector<const CKClassIdentity*>{pButton, nullptr, pButton, pButton}));
    ExpectMessageBox();
}

// Every text the sample's flow can show exists in both languages: the questions and
// notices found by identifier (of the save flow, the start-up check, the manager and the
// system messages), the manager's own texts the pages ask, and every label, title, value
// and movie text of every page of the front end and of a story level.
class SampleTextsTest : public SampleFrontEndTest {
protected:
    // The sample text a localised text object stands for; null when it is none of them.
    // The sample's texts are known by their identifiers, numbered from kSampleMenuTextId.
    const SampleMenuText* TextOf(CKObject* a_pText) {
        auto* pText = dynamic_cast<CKLocText*>(a_pText);
        const CUniqueId* pId = pText ? pText->GetIdentifier() : nullptr;
        const std::vector<SampleMenuText>& texts = SampleMenuTexts();
        if (!pId || pId->m_aui32Words[0] < kSampleMenuTextId || pId->m_aui32Words[0] - kSampleMenuTextId >= texts.size())
            return nullptr;
        return &texts[pId->m_aui32Words[0] - kSampleMenuTextId];
    }
    void ExpectWritten(const SampleMenuText* a_pText, const std::string& a_What) {
        ASSERT_NE(a_pText, nullptr) << a_What << ": no text of the sample";
        EXPECT_FALSE(a_pText->english.empty()) << a_What << " in English";
        EXPECT_FALSE(a_pText->french.empty()) << a_What << " in French";
        // A letter the font lacks is left out of what the player reads.
        static const std::set<char16_t> drawn = [] {
            std::set<char16_t> codes;
            const FontSpec font = SampleFontSpec();
            for (const auto& [ui8Code, ui16Glyph] : font.m_LowMap) codes.insert(ui8Code);
            for (size_t i = 0; i < font.m_CodeMap.size(); ++i)
                if (font.m_CodeMap[i] != 0xFFFF) codes.insert(char16_t(font.m_ui32CodeBase + i));
            return codes;
        }();
        for (const std::u16string* pText : {&a_pText->english, &a_pText->french})
            for (char16_t c : *pText) EXPECT_TRUE(drawn.count(c)) << a_What << ": the font has no glyph for U+" << std::hex << int(c);
    }
    // Every text a page shows: its movie's text elements, its buttons' labels in every
    // state, its double buttons' titles and values.
    void ExpectPageTexts(CKMenuBase* a_pPage, const std::string& a_Name) {
        ASSERT_NE(a_pPage, nullptr) << a_Name;
        if (CKFlashUI* pMovie = a_pPage->GetFlashUI())
            for (uint32_t i = 0; i < pMovie->m_ui32TextCount; ++i) {
                CKFlashText* pElement = pMovie->m_ppTexts[i];
                ASSERT_NE(pElement, nullptr);
                // An element with nothing to show draws its fallback, "NO_ID_<name>".
                ASSERT_NE(pElement->m_pAccessor, nullptr) << a_Name << ": movie text " << i << " has no text";
                if (pElement->GetLocText()) ExpectWritten(TextOf(pElement->GetLocText()), a_Name + ": movie text");
            }
        for (uint32_t w = 0; w < a_pPage->m_apWidgets.Count(); ++w) {
            const std::string what = a_Name + ": widget " + std::to_string(w);
            if (auto* pButton = dynamic_cast<CKInterfaceButton*>(a_pPage->GetWidget(w))) {
                bool bLabelled = false;
                for (const CKButtonStateRecord& rState : pButton->m_aStates) {
                    if (!rState.m_pLabelText) continue;
                    bLabelled = true;
                    ExpectWritten(TextOf(rState.m_pLabelText), what + " label");
                }
                // The message box's buttons take their labels from the layout.
                if (!IsClass(a_pPage, class_ids::CKMenuMessageBox)) EXPECT_TRUE(bLabelled) << what << " has no label";
            } else if (auto* pDouble = dynamic_cast<CKInterfaceButtonDouble*>(a_pPage->GetWidget(w))) {
                ExpectWritten(TextOf(pDouble->m_pTitle), what + " title");
                ASSERT_TRUE(pDouble->HasItems()) << what;
                for (uint8_t i = 0; i < pDouble->m_ui8ItemCount; ++i)
                    ExpectWritten(TextOf(pDouble->m_pItems[i].m_pLabel), what + " value " + std::to_string(i));
            }
        }
    }
    void ExpectMenusTexts() {
        CKMenuBase** ppMenus = m_pGame->GetMenuTable();
        for (int i = 0; i < CKY6GameManager::kMenuCount; ++i)
            if (ppMenus[i]) ExpectPageTexts(ppMenus[i], "menu " + std::to_string(i));
        auto* pManager2d = CManager2d::Get();
        ASSERT_NE(pManager2d, nullptr);
        auto* pMenus = dynamic_cast<CMenuManager*>(pManager2d->m_pMenuManager);
        ASSERT_NE(pMenus, nullptr);
        auto* pBox = dynamic_cast<CFlashMessageBox2d*>(pMenus->m_pOverlay);
        ASSERT_NE(pBox, nullptr);
        ExpectPageTexts(pBox->m_pPage, "the message box");
        // The manager's texts that its flows and the pages ask for.
        ASSERT_NE(m_pGame->m_pTexts, nullptr);
        for (uint32_t entry : {uint32_t(kSampleSaveQuestionText), CKY6GameManager::kNoSaveText,
                               CKY6MenuMain::kQuitQuestionText, CKY6MenuPauseStory::kQuitQuestionText})
            ExpectWritten(TextOf(m_pGame->m_pTexts->GetText(entry)), "the manager's text " + std::to_string(entry));
    }
};

TEST_F(SampleTextsTest, EveryQuestionAndNoticeFoundByIdentifierIsWrittenInBothLanguages) {
    const int32_t kShown[] = {
        // The system messages of the file device's states (203, a sector still streaming, is
        // one of the game's own texts).
        200, 201, 202, 204,
        CKSaveFlow::TEXT_FAULTY, CKSaveFlow::TEXT_NO_SPACE, CKSaveFlow::TEXT_BECAME_FAULTY,
        CKSaveFlow::TEXT_CREATE_FILE, CKSaveFlow::TEXT_NO_DATA, CKSaveFlow::TEXT_DAMAGED,
        CKSaveFlow::TEXT_STARTUP_NO_SPACE, CKSaveFlow::TEXT_LOADED, CKSaveFlow::TEXT_SAVED, CKSaveFlow::TEXT_SAVED_ALT,
        CKSaveFlow::TEXT_ASK_SAVE, CKSaveFlow::TEXT_ASK_LOAD, CKSaveFlow::TEXT_ASK_OVERWRITE_PROFILE,
        CKSaveFlow::TEXT_ASK_SAVE_SECOND, CKSaveFlow::TEXT_ASK_SAVE_SECOND_ALONE, CKSaveFlow::TEXT_ASK_SAVE_ALT,
        CKSaveFlow::TEXT_READ_ERROR, CKSaveFlow::TEXT_WRITE_ERROR, CKSaveFlow::TEXT_READ_ERROR_FAULTY,
        CKSaveFlow::TEXT_WRITE_ERROR_FAULTY, CKSaveFlow::TEXT_WRITE_ERROR_ALT, CKSaveFlow::TEXT_WRITE_ERROR_ALT_FAULTY,
        CKSaveFlow::TEXT_RETRY_SAVE, CKSaveFlow::TEXT_RETRY_LOAD, CKSaveFlow::TEXT_RETRY_SAVE_ALT,
        CKSaveFlow::TEXT_SAVING, CKSaveFlow::TEXT_LOADING, CKSaveFlow::TEXT_SAVING_ALT, CKSaveFlow::TEXT_CHECKING,
        CKGameManagerBase::TEXT_MEDIUM_GONE, CKGameManagerBase::TEXT_STARTUP_FILE_ERROR,
        CKGameManagerBase::TEXT_STARTUP_FAULT, CKGameManagerBase::TEXT_STARTUP_DEVICE,
        CKGameManagerBase::TEXT_STARTUP_NO_SPACE, CKGameManagerBase::TEXT_RETRY_SAVE,
        CKGameManagerBase::TEXT_RETRY_LOAD, CKGameManagerBase::TEXT_OTHER_FILE, CKY6GameManager::kSecondPadText,
    };
    // A language that names an identifier twice is bad data: each is written once.
    std::set<int32_t> ids;
    for (const SampleMenuText& text : SampleMenuTexts())
        if (text.identifier >= 0) EXPECT_TRUE(ids.insert(text.identifier).second) << "text " << text.identifier << " twice";
    EXPECT_EQ(ids.count(203), 0u) << "203 is the game's own text";
    for (int32_t i32Id : kShown) {
        const SampleMenuText* pText = nullptr;
        for (const SampleMenuText& text : SampleMenuTexts())
            if (text.identifier == i32Id) pText = &text;
        ExpectWritten(pText, "text " + std::to_string(i32Id));
    }
}

// The lines the level's sequences show on the subtitle line.
TEST_F(SampleTextsTest, EverySubtitleIsWrittenInBothLanguages) {
    for (uint32_t i = 0; i < kSampleSubtitleTexts; ++i)
        ExpectWritten(&SampleSubtitleText(i), "subtitle " + std::to_string(i));
}

TEST_F(SampleTextsTest, EveryPageOfTheFrontEndShowsWrittenTexts) {
    ASSERT_NO_FATAL_FAILURE(PlayWith(AddSampleFrontEnd));
    ExpectMenusTexts();
}

TEST_F(SampleTextsTest, EveryPageOfAStoryLevelShowsWrittenTexts) {
    ASSERT_NO_FATAL_FAILURE(PlayWith(AddSampleLevelMenus));
    ExpectMenusTexts();
}

// The sample mapping through the real input manager on the null devices: which commands of
// the game manager's map and of the menus' map each key holds down.
TEST_F(SampleFrontEndTest, TheSampleKeysHoldThePauseAndMenuCommands) {
    platform::NullInput& devices = platform::NullPlatform::Get().input;
    devices.Reset();
    CKInputDeviceMaker maker;
    CKInput::SetDeviceFactory(&maker);
    CKInput input;
    ASSERT_EQ(input.Init(&m_Record), 1);
    InputMappingSpec spec = SampleGameInputMapping();
    AddSampleMenuInput(spec);
    inputtest::BytesStream stream(InputMappingBytes(spec));
    ASSERT_EQ(input.Load(stream.Get(), 1), 1);
    const int32_t i32Game = input.FindActionMap(kSampleActionMap), i32Menus = input.FindActionMap("Flash Manager");
    ASSERT_GE(i32Game, 0);
    ASSERT_GE(i32Menus, 0);
    CKActionMap* pGame = input.GetActionMap(uint32_t(i32Game), 0);
    CKActionMap* pMenus = input.GetActionMap(uint32_t(i32Menus), 0);
    ASSERT_GT(pGame->GetCommandCount(), uint32_t(kSampleSecondPause));
    ASSERT_EQ(pMenus->GetCommandCount(), kSampleMenuCommands);
    auto held = [](CKActionMap* a_pMap) {
        std::vector<uint32_t> commands;
        for (uint32_t c = 0; c < a_pMap->GetCommandCount(); ++c)
            if (a_pMap->GetCommandState(c)) commands.push_back(c);
        return commands;
    };
    struct Case {
        uint32_t key;
        uint8_t scan;
        bool extended;
        std::vector<uint32_t> game, menus;
    };
    const Case cases[] = {
        {platform::VKEY_ESCAPE, 0x01, false, {kSamplePause}, {5}},
        {platform::VKEY_A + ('P' - 'A'), 0x19, false, {kSampleSecondPause}, {}},
        {platform::VKEY_RETURN, 0x1C, false, {}, {4, 10}},
        {platform::VKEY_SPACE, 0x39, false, {kSampleJump, kSampleRumble}, {11, 14}},
        {platform::VKEY_BACK, 0x0E, false, {}, {15}},
        {platform::VKEY_UP, 0x48, true, {kSampleStickForward}, {2}},
        {platform::VKEY_LEFT, 0x4B, true, {kSampleStickLeft}, {0}},
        {platform::VKEY_A + ('E' - 'A'), 0x12, false, {kSampleUse}, {}},
    };
    float fNow = 0.0f;
    auto frame = [&] {
        m_Timer.Step(kStep);
        fNow += kStep;
        input.BeginFrame(&m_Timer);
    };
    for (const Case& c : cases) {
        devices.PushKey(c.key, true, c.scan, c.extended);
        frame();
        EXPECT_EQ(held(pGame), c.game) << "key " << c.key;
        EXPECT_EQ(held(pMenus), c.menus) << "key " << c.key;
        devices.PushKey(c.key, false, c.scan, c.extended);
        frame();
        EXPECT_TRUE(held(pGame).empty()) << "key " << c.key;
        EXPECT_TRUE(held(pMenus).empty()) << "key " << c.key;
    }
    input.PreUnload();
    input.Shutdown();
    CKInput::SetDeviceFactory(nullptr);
}

}  // namespace
