// The 2D manager: queued and immediate changes, the order of its passes and lists, its
// records (the lists, the loaded value, the pictures and fonts), the system message, and
// the manager the renderer makes, drawn through a frame of the graphics manager.
#include <algorithm>
#include <cstring>
#include <string>

#include "Ui2dFixture.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKTrcQueue.h"
#include "core/runtime/CoreUtilities.h"
#include "graphics/CKGraphic.h"
#include "graphics/SceneTestSupport.h"
#include "graphics/render/CRenderList.h"
#include "graphics/render/CRenderer.h"
#include "platform/null/NullPlatform.h"
#include "graphics/CDisplay.h"
#include "platform/kit/KitEngine.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/textures/KitRaster.h"
#include "writers/platform/ByteWriter.h"
#include "support/core/FakeManagers.h"
#include "support/devices/InputFakes.h"
#include "support/core/MapResolver.h"
#include "writers/formats/TextureChunks.h"
#include "writers/formats/TwoDChunks.h"
#include "ui/2d/CManager2d.h"
#include "ui/2d/CMenuManager.h"
#include "ui/2d/CScene2d.h"

using namespace ui2dtest;
using testdata::ByteWriter;
using testsupport::RecordingToolkit2d;

namespace {

// A renderable that logs its draw: the menu manager's overlay.
class LogRendable : public CRendable {
    K_DECLARE_CLASS_WITH(LogRendable, CRendable, CKClassIdentity::Concrete(13, 2103, "LogRendable"))
public:
    // Draw uses the log without checking it, so an object made without one must not be drawn.
    explicit LogRendable(Log* a_pLog = nullptr) : m_pLog(a_pLog) {}
    // Update enters nothing in the render lists, so a logged draw comes from somebody calling Draw
    // directly.
    void Update(CRenderList**, CKTimer*, KitCamera*, int, float) override {}
    void Draw(CKTimer*) override { m_pLog->push_back("overlay.draw"); }
    Log* m_pLog;
};

// A scene of one logging object, enabled.
struct LoggedScene {
    LoggedScene(const char* a_szName, Log* a_pLog) : m_Object(a_szName, a_pLog) {
        m_Scene.Append(&m_Object);
        m_Scene.m_bEnabled = 1;
    }
    // Declared before the scene, so it is still alive when the scene that points to it is
    // destroyed.
    LogObject2d m_Object;
    CScene2d m_Scene;
};

// The scenes, the movies and the overlay all write to one log, so the order of its entries is the
// order of calls across all of them. The manager starts without lists; a test that needs them
// calls GiveLists, and the others see how it behaves with none.
class Manager2dTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        // The directory's flash manager outlasts a single test, so it is saved before the fake
        // takes its place and restored in TearDown.
        m_pSavedFlash = CKYellowPages::GetFlashManager();
        CKYellowPages::SetFlashManager(&m_Flash);
        m_Menu.m_pScene = &m_MenuScene.m_Scene;
        m_Menu.m_pOverlay = &m_Overlay;
        m_Menu.m_bEnabled = 1;
    }
    void TearDown() override {
        CKYellowPages::SetFlashManager(m_pSavedFlash);
        Ui2dTest::TearDown();
    }
    void GiveLists() {
        m_Manager.m_pSceneA = &m_A.m_Scene;
        m_Manager.m_pSceneB = &m_B.m_Scene;
        m_Manager.m_pSceneC = &m_C.m_Scene;
        m_Manager.m_pSceneD = &m_D.m_Scene;
        m_Manager.m_pMenuManager = &m_Menu;
    }
    // Whole entries are compared, so "B.notify5" counts neither other kinds nor other scenes.
    int Count(const std::string& a_Call) const { return int(std::count(m_Log.begin(), m_Log.end(), a_Call)); }

    // The log comes first among the members because those below keep its address; it is then
    // destroyed after all of them.
    Log m_Log;
    FakeFlash m_Flash{&m_Log};
    CKObject* m_pSavedFlash = nullptr;
    LoggedScene m_A{"A", &m_Log}, m_B{"B", &m_Log}, m_C{"C", &m_Log}, m_D{"D", &m_Log}, m_MenuScene{"menu", &m_Log};
    LogRendable m_Overlay{&m_Log};
    CMenuManager m_Menu;
    CManager2d m_Manager;
};

TEST_F(Manager2dTest, FontsAreThereOnlyForIndicesZeroToNine) {
    // No font is loaded here, so the valid index 0 also answers null. For 10 and -1 the answer
    // must come from a range check, since the fonts have only ten slots.
    EXPECT_EQ(m_Manager.GetFont(10), nullptr);
    EXPECT_EQ(m_Manager.GetFont(-1), nullptr);
    EXPECT_EQ(m_Manager.GetFont(0), nullptr);
    EXPECT_EQ(m_Manager.GetFontName(0), nullptr);
}

TEST_F(Manager2dTest, TextChangesQueuedTwiceReRenderTheTextsOnceAtTheNextUpdate) {
    GiveLists();
    // A change without a parameter is kept as one bit for its kind, so asking twice before an
    // update leaves a single request.
    m_Manager.NotifyChange(CObject2dBase::CHANGE_TEXTS, 0);
    m_Manager.NotifyChange(CObject2dBase::CHANGE_TEXTS, 0);
    EXPECT_EQ(Count("flash.RefreshAllTexts"), 0) << "nothing before the update";
    m_Manager.PreUpdate(nullptr);
    EXPECT_EQ(Count("flash.RefreshAllTexts"), 1);
    // The number in a log entry is the kind of change: 5 for texts here, 1 for the view further
    // down.
    EXPECT_EQ(Count("B.notify5"), 1);
    EXPECT_EQ(m_Log.back(), "flash.UpdateAll") << "the changes come before the movies' update";
    // The first update cleared the request, so a second one with nothing new must not repeat the
    // work.
    m_Manager.PreUpdate(nullptr);
    EXPECT_EQ(Count("flash.RefreshAllTexts"), 1) << "served once";
    // Two different kinds can wait together, and the same update serves both.
    m_Manager.NotifyChange(CObject2dBase::CHANGE_FONTS_RELOADED, 0);
    m_Manager.NotifyChange(CObject2dBase::CHANGE_VIEW, 0);
    m_Manager.PreUpdate(nullptr);
    EXPECT_EQ(Count("flash.RefreshAllTextFonts"), 1);
    EXPECT_EQ(Count("A.notify1"), 1);
}

TEST_F(Manager2dTest, AChangeWithAParameterIsServedAtOnce) {
    GiveLists();
    // The pending bits have no room for a parameter, so a change that carries one is passed on
    // inside the call and leaves nothing pending.
    m_Manager.NotifyChange(CObject2dBase::CHANGE_TEXTURE_GOES, 1234);
    EXPECT_EQ(Count("C.notify7"), 1);
    // The number reaches the object unchanged, in the form of a pointer.
    EXPECT_EQ(m_C.m_Object.m_pLastParameter, reinterpret_cast<void*>(uintptr_t(1234)));
    EXPECT_EQ(m_Manager.GetPendingChanges(), 0u);
}

TEST_F(Manager2dTest, ChangesReachTheListsInTheirOrderThenTheMovies) {
    GiveLists();
    m_Manager.NotifyNow(CObject2dBase::CHANGE_TEXTS, nullptr);
    EXPECT_EQ(m_Log, (Log{"B.notify5", "D.notify5", "menu.notify5", "C.notify5", "A.notify5", "flash.RefreshAllTexts"}));
    m_Log.clear();
    // Scene B decides whether objects are told at all: without it A, C, D and the menu scene stay
    // silent although they are set, and only the movies hear of the change.
    m_Manager.m_pSceneB = nullptr;
    m_Manager.NotifyNow(CObject2dBase::CHANGE_FONTS_RELOADED, nullptr);
    EXPECT_EQ(m_Log, (Log{"flash.RefreshAllTextFonts"})) << "without scene B no object hears of it";
    m_Log.clear();
    m_Manager.m_pSceneB = &m_B.m_Scene;
    // The full refresh sends the font change and the text change, each once, to the objects and to
    // the movies.
    m_Manager.RefreshAll();
    EXPECT_EQ(Count("B.notify0"), 1);
    EXPECT_EQ(Count("B.notify5"), 1);
    EXPECT_EQ(Count("flash.RefreshAllTextFonts"), 1);
    EXPECT_EQ(Count("flash.RefreshAllTexts"), 1);
}

TEST_F(Manager2dTest, UpdateHandsSceneAItselfAndSceneDToThreeOverlayListsInOrder) {
    GiveLists();
    scenetest::RecordingLists lists;
    // Update only fills the lists. The one thing logged is the movies' preparation, and no object
    // is drawn yet.
    m_Manager.Update(lists.Get(), nullptr, nullptr, 0, 0.0f);
    EXPECT_EQ(m_Log, (Log{"flash.PreRenderAll"}));
    // Scenes B and C and the menu have no entry of their own. They are drawn from the manager's
    // Draw, under the manager's single entry.
    EXPECT_EQ(lists.Total(), 3u);
    EXPECT_EQ(lists.ListOf(&m_A.m_Scene), int(CManager2d::kSceneAList));
    EXPECT_EQ(lists.ListOf(&m_Manager), int(CManager2d::kManagerList));
    EXPECT_EQ(lists.ListOf(&m_D.m_Scene), int(CManager2d::kSceneDList));
    // Overlay lists, drawn after the 3D passes, in this order.
    EXPECT_GT(CManager2d::kSceneAList, 17u);
    // The list numbers set the layers: scene A lies below what the manager draws, and scene D
    // above it. Changing one of them changes what covers what.
    EXPECT_LT(CManager2d::kSceneAList, CManager2d::kManagerList);
    EXPECT_LT(CManager2d::kManagerList, CManager2d::kSceneDList);
    EXPECT_LT(CManager2d::kSceneDList, CRendable::kRenderListCount);
}

TEST_F(Manager2dTest, DrawPutsSceneCThenTheMoviesThenTheMenuThenSceneB) {
    GiveLists();
    m_Manager.Draw(nullptr);
    EXPECT_EQ(m_Log, (Log{"C.draw", "flash.RenderAll", "menu.draw", "B.draw"}));
    // The fake notes the depth test state at the moment it renders, so this checks that the 2D
    // states were set before the movies and not merely before the end of Draw.
    EXPECT_EQ(m_Flash.m_uDepthTestWhileRendering, 0u) << "the movies draw in the 2D states";
    m_Log.clear();
    // A disabled menu scene drops out of the pass, and the order of the rest stays the same.
    m_Menu.m_bEnabled = 0;
    m_Manager.Draw(nullptr);
    EXPECT_EQ(m_Log, (Log{"C.draw", "flash.RenderAll", "B.draw"}));
    m_Log.clear();
    // The menu scene is still disabled here, so the overlay does not depend on that flag. It is
    // drawn by Render, apart from the Draw pass.
    m_Manager.Render(nullptr);
    EXPECT_EQ(m_Log, (Log{"overlay.draw"})) << "the overlay draws whether or not the menu scene does";
}

TEST_F(Manager2dTest, ReleaseForgetsTheLevelsListsAndTheRefresh) {
    GiveLists();
    // The refresh is requested first, so that the check after Release proves it was dropped.
    m_Manager.MarkViewportRefresh();
    m_Manager.Release();
    EXPECT_EQ(m_Manager.m_pMenuManager, nullptr);
    EXPECT_EQ(m_Manager.m_pSceneB, nullptr);
    EXPECT_EQ(m_Manager.m_pSceneD, nullptr);
    EXPECT_EQ(m_Manager.m_pSceneA, nullptr);
    EXPECT_EQ(m_Manager.m_pSceneC, nullptr);
    EXPECT_FALSE(m_Manager.IsRefreshPending());
    // Drawing without any list must work: the missing scenes and menu are passed over, and the
    // movies are still rendered.
    m_Manager.Draw(nullptr);
    EXPECT_EQ(m_Log, (Log{"flash.RenderAll"}));
}

TEST_F(Manager2dTest, SystemMessageIsToldOncePerMessage) {
    testing::internal::CaptureStderr();
    // Of the five calls three print. 203 is told and its repeat is not, 204 is told as a new
    // message, and hiding forgets it, so the last 204 is told again.
    m_Manager.ShowSystemMessage(203);
    m_Manager.ShowSystemMessage(203);
    m_Manager.ShowSystemMessage(204);
    m_Manager.HideSystemMessage();
    m_Manager.ShowSystemMessage(204);
    const std::string told = testing::internal::GetCapturedStderr();
    size_t lines = 0;
    // Each search begins one character after the last hit, so every printed message is counted
    // once and the loop ends.
    for (size_t at = told.find("[system message"); at != std::string::npos; at = told.find("[system message", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u) << told;
    EXPECT_NE(told.find("204"), std::string::npos);
    // The message went to the error stream alone; no box was made for it.
    EXPECT_EQ(m_Manager.GetSystemMessageBox(), nullptr);
}

// Pads serviced while idle, with what the system-message queue allowed at that moment.
class IdlePads : public testdata::FakeInput {
public:
    void UpdatePadsIdle() override {
        CKTrcQueue* pQueue = CKYellowPages::GetTrcQueue();
        // The value is copied during the call, because the wait step restores it before a test
        // could look. 99 stands for no queue, which neither 0 nor 1 could be mistaken for.
        m_Allowed.push_back(pQueue ? pQueue->m_bDeviceMessagesAllowed.load() : 99);
    }
    std::vector<int> m_Allowed;
};

TEST_F(Manager2dTest, AWaitStepServicesThePadsWithDeviceMessagesHeldBackOrQuitsBeforeTheGame) {
    CKTrcQueue queue;
    IdlePads pads;
    testdata::FakeGameManager game;
    CKGameLoop loop;
    // These four directory entries are shared, and the test replaces them with local objects. All
    // are saved here and put back at the end, before the locals are destroyed.
    CKTrcQueue* pSavedQueue = CKYellowPages::GetTrcQueue();
    CKInputInterface* pSavedInput = CKYellowPages::GetInput();
    CKGameManagerInterface* pSavedGame = CKYellowPages::GetGameManager();
    CKGameLoop* pSavedLoop = CKYellowPages::GetGameLoop();
    CKYellowPages::SetTrcQueue(&queue);
    CKYellowPages::SetInput(&pads);
    CKYellowPages::SetGameManager(&game);
    CKYellowPages::SetGameLoop(&loop);

    queue.m_bEnabled = 1;
    queue.m_bDeviceMessagesAllowed = 1;
    m_Manager.WaitStep();
    // The flag was 1 before the step, 0 while the pads were serviced and 1 again afterwards.
    EXPECT_EQ(pads.m_Allowed, (std::vector<int>{0}));
    EXPECT_EQ(queue.m_bDeviceMessagesAllowed, 1) << "put back after the pads";
    // With the queue disabled the step does not touch the flag, so the pads see the 1 that was
    // already there.
    queue.m_bEnabled = 0;
    m_Manager.WaitStep();
    EXPECT_EQ(pads.m_Allowed, (std::vector<int>{0, 1})) << "a suspended queue is left alone";
    EXPECT_FALSE(loop.GetQuitRequest());
    // A missing game manager means that the game is not up yet. The step then asks the loop to
    // quit and leaves the pads alone, so the number of recorded calls stays at two.
    CKYellowPages::SetGameManager(nullptr);
    m_Manager.WaitStep();
    EXPECT_TRUE(loop.GetQuitRequest()) << "before the game is up the wait asks to quit";
    EXPECT_EQ(pads.m_Allowed.size(), 2u);

    CKYellowPages::SetTrcQueue(pSavedQueue);
    CKYellowPages::SetInput(pSavedInput);
    CKYellowPages::SetGameManager(pSavedGame);
    CKYellowPages::SetGameLoop(pSavedLoop);
}

// ---------------------------------------------------------------- records

class Manager2dRecordTest : public Manager2dTest {
protected:
    // Loads one record of the given kind and tells whether the stream was free of read errors. A
    // part that was merely left out still gives true. The last error is cleared first, so a text
    // found afterwards belongs to this load.
    bool Load(const std::vector<uint8_t>& a_Bytes, int a_iKind) {
        inputtest::BytesStream stream(a_Bytes);
        stream->SetReferenceResolver(&m_Resolver);
        ClearLastRecordError();
        m_Manager.Load(stream.Get(), a_iKind);
        return !stream->HasReadError();
    }
    testdata::MapResolver m_Resolver;
};

TEST_F(Manager2dRecordTest, KindZeroGivesTheMenuManagerAndScenesBCAAndD) {
    m_Resolver.m_Objects[1] = &m_Menu;
    m_Resolver.m_Objects[2] = &m_B.m_Scene;
    m_Resolver.m_Objects[3] = &m_C.m_Scene;
    m_Resolver.m_Objects[4] = &m_A.m_Scene;
    m_Resolver.m_Objects[5] = &m_D.m_Scene;
    ByteWriter w;
    w.I32(testdata::kNoRef).I32(testdata::kNoRef).U32(20);  // renderable: leader, light set, list 20
    // The ids follow the order of the record, which is not alphabetical: the menu manager, then
    // scenes B, C, A and D.
    w.I32(1).I32(2).I32(3).I32(4).I32(5);
    // Cleared beforehand, so that a set flag afterwards is the work of the load.
    m_Manager.m_bRefreshPending = 0;
    ASSERT_TRUE(Load(w.bytes, 0)) << LastRecordError();
    EXPECT_EQ(m_Manager.m_pMenuManager, &m_Menu);
    EXPECT_EQ(m_Manager.m_pSceneB, &m_B.m_Scene);
    EXPECT_EQ(m_Manager.m_pSceneC, &m_C.m_Scene);
    EXPECT_EQ(m_Manager.m_pSceneA, &m_A.m_Scene);
    EXPECT_EQ(m_Manager.m_pSceneD, &m_D.m_Scene);
    EXPECT_TRUE(m_Manager.IsRefreshPending());

    // A scene reference that names the menu manager is refused and changes nothing.
    m_Resolver.m_Objects[3] = &m_Menu;
    // Set to null first, so the check below would notice the menu manager being stored as a scene.
    m_Manager.m_pSceneC = nullptr;
    EXPECT_FALSE(Load(w.bytes, 0));
    EXPECT_EQ(m_Manager.m_pSceneC, nullptr);
}

TEST_F(Manager2dRecordTest, KindOneGivesTheLoadedValueAndOtherKindsReadNothing) {
    m_Manager.m_bRefreshPending = 0;
    ASSERT_TRUE(Load(ByteWriter().U32(77).bytes, 1));
    EXPECT_EQ(m_Manager.m_ui32LoadedValue, 77u);
    EXPECT_TRUE(m_Manager.IsRefreshPending());
    m_Manager.m_bRefreshPending = 0;
    // An empty stream makes the smallest read an error. No error after the load therefore means
    // that this kind reads nothing, while the refresh is requested all the same.
    inputtest::BytesStream empty({});
    m_Manager.Load(empty.Get(), 3);
    EXPECT_FALSE(empty->HasReadError());
    EXPECT_TRUE(m_Manager.IsRefreshPending());
}

// One entry of the font list. The slot is the index GetFont takes, and it need not follow the
// order of the entries.
struct FontEntry {
    uint32_t slot;
    testdata::Bytes chunk;
    std::string name;
};

// A font with a single glyph for the letter A. The height is what the tests use to tell one font
// from another.
testdata::Bytes OutlineFont(float a_fHeight) {
    testdata::FontSpec spec;
    spec.m_fHeight = a_fHeight;
    spec.m_LowMap = {{'A', 0}};
    spec.m_Glyphs = {testdata::GlyphSpec{}};
    return testdata::FontChunk(spec);
}

testdata::Bytes BitmapFont(const std::string& a_Page) {
    testdata::FontSpec spec;
    spec.m_ui32Kind = 0;
    spec.m_LowMap = {{'A', 0}};
    spec.m_Glyphs = {testdata::GlyphSpec{}};
    // A bitmap font carries no image of its own here. It names a page, which has to be found among
    // the pictures.
    spec.m_Pages = {a_Page};
    return testdata::FontChunk(spec);
}

// Pictures (name, mask name, image chunk), then fonts (slot, chunk, name).
std::vector<uint8_t> PicturesAndFonts(const std::vector<std::pair<std::string, std::string>>& a_Pictures,
                                      const std::vector<FontEntry>& a_Fonts) {
    ByteWriter w;
    // Each list begins with its count, and the pictures come before the fonts because a bitmap
    // font looks up its page among them.
    w.U32(uint32_t(a_Pictures.size()));
    for (const auto& [name, mask] : a_Pictures)
        w.String16(name).String16(mask).Raw(testdata::ImageChunk(testdata::SolidImage(4, 2, {1, 2, 3, 255})));
    w.U32(uint32_t(a_Fonts.size()));
    for (const FontEntry& font : a_Fonts) w.U32(font.slot).Raw(font.chunk).String16(font.name);
    return w.bytes;
}

TEST_F(Manager2dRecordTest, KindTwoMakesThePicturesAndFontsUntilASlotAboveNine) {
    // A dictionary of the test's own is made current, so that a load which left another one
    // current would be noticed.
    KitTexDictionary* pCurrent = KitTexDictionaryCreate();
    KitTexDictionarySetCurrent(pCurrent);
    // The slots come as 0, 3, 10 and 1. Slot 10 is past the last valid one and ends the list, so
    // the entry after it is not made either, although slot 1 would be valid. The load still
    // succeeds.
    const std::vector<uint8_t> bytes = PicturesAndFonts(
        {{"int_frame", "int_frame_mask"}, {"PAGE", ""}},
        {{0, OutlineFont(2.0f), "Title"}, {3, BitmapFont("PAGE"), "Body"}, {10, OutlineFont(3.0f), "Late"},
         {1, OutlineFont(4.0f), "Never"}});
    ASSERT_TRUE(Load(bytes, 2)) << LastRecordError();
    EXPECT_EQ(KitTexDictionaryGetCurrent(), pCurrent) << "the current dictionary is made current again";
    // The dictionary is no longer current when it is destroyed, so the library is not left with a
    // pointer to it.
    KitTexDictionarySetCurrent(nullptr);
    KitTexDictionaryDestroy(pCurrent);

    KitTexDictionary* pPictures = m_Manager.GetPictureDictionary();
    ASSERT_NE(pPictures, nullptr);
    EXPECT_EQ(pPictures->m_ui32Count, 2u);
    KitTexture* pFrame = KitTexDictionaryFind(pPictures, "int_frame");
    ASSERT_NE(pFrame, nullptr);
    EXPECT_STREQ(pFrame->m_szMask, "int_frame_mask");
    // The low byte of the field holds the filter mode, so the mask removes the addressing bits
    // before the comparison.
    EXPECT_EQ(pFrame->m_ui32FilterAddressing & 0xFF, uint32_t(KIT_FILTER_LINEAR));
    ASSERT_NE(pFrame->m_pRaster, nullptr);
    EXPECT_EQ(pFrame->m_pRaster->m_ui32LevelCount, 1u) << "no mip levels";
    EXPECT_EQ(FontGetTextureDictionary(), pPictures);

    Font2d* pTitle = m_Manager.GetFont(0);
    Font2d* pBody = m_Manager.GetFont(3);
    ASSERT_NE(pTitle, nullptr);
    ASSERT_NE(pBody, nullptr);
    EXPECT_FLOAT_EQ(pTitle->m_fHeight, 2.0f);
    EXPECT_EQ(pBody->m_apPages[0], KitTexDictionaryFind(pPictures, "PAGE")) << "bitmap pages among the pictures";
    EXPECT_EQ(m_Manager.GetFont(1), nullptr) << "the list ended at slot 10";
    EXPECT_STREQ(m_Manager.GetFontName(3), "Body");
    // Names are stored by position in the record and fonts by slot. Body is the second entry, so
    // it lies at index 1 here, while GetFontName finds it by its slot 3.
    EXPECT_STREQ(m_Manager.m_aszFontNames[1], "Body") << "names are kept in load order";
    EXPECT_EQ(FontFind("Title"), pTitle);
    EXPECT_EQ(FontFind("Late"), nullptr);

    // The localised data's release takes them away; texts hear of each font first.
    GiveLists();
    m_Manager.ReleaseLocalisedData();
    EXPECT_EQ(m_Manager.GetFont(0), nullptr);
    EXPECT_EQ(m_Manager.GetPictureDictionary(), nullptr);
    EXPECT_EQ(FontFind("Title"), nullptr);
    EXPECT_EQ(FontGetTextureDictionary(), nullptr);
    // Two fonts were loaded, so scene B is told twice, once for each. The texts can then let go of
    // a font before it disappears.
    EXPECT_EQ(Count("B.notify2"), 2);
}

// A font or a picture the record cannot read is left out, and said to be (for the reader
// of the whole file to say with its name); the read goes on and what was read stays. A
// font left out ends the font list.
TEST_F(Manager2dRecordTest, UnreadablePartsAreLeftOutSaidSoAndWhatWasReadStays) {
    testdata::FontSpec broken;
    broken.m_ui32Version = 0x00FFFFFF;
    const testdata::Bytes whole = OutlineFont(1.0f);
    // Cut in the middle, so the chunk begins properly but its data ends too early.
    const testdata::Bytes cutFont(whole.begin(), whole.begin() + whole.size() / 2);
    testdata::ImageSpec badImage = testdata::SolidImage(4, 2, {1, 2, 3, 255});
    badImage.m_i32Depth = 7;
    // This record is written by hand because the helper gives every picture the same good image. A
    // good picture comes first and a font follows the bad one, to show that reading continues on
    // both sides of it.
    ByteWriter badPicture;
    badPicture.U32(2);
    badPicture.String16("GOOD").String16("").Raw(testdata::ImageChunk(testdata::SolidImage(4, 2, {1, 2, 3, 255})));
    badPicture.String16("BAD").String16("").Raw(testdata::ImageChunk(badImage));
    badPicture.U32(1).U32(2).Raw(OutlineFont(1.0f)).String16("Kept");
    const struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
        // Fonts are counted from zero in the message, so "font 1" is the second entry. In the
        // first case slot 5 stays empty although its font is readable, because the broken one
        // before it ends the list.
        std::vector<int> fonts;  // the slots that hold a font afterwards
        bool badPictureOut;
    } cases[] = {
        {"an unreadable font",
         PicturesAndFonts({}, {{2, OutlineFont(1.0f), "Kept"}, {4, testdata::FontChunk(broken), "Broken"},
                               {5, OutlineFont(1.0f), "After"}}),
         "font 1 and those after it are left out: ", {2}, false},
        {"a font chunk cut short",
         ByteWriter().U32(0).U32(2).U32(2).Raw(OutlineFont(1.0f)).String16("Kept").U32(4).Raw(cutFont).bytes,
         "font 1 and those after it are left out: no whole font chunk follows", {2}, false},
        {"an unreadable picture", badPicture.bytes, "picture 1 \"BAD\" is left out: ", {2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeptOmission omission;
        // A part left out is not a read error, so the load succeeds, and the loss is reported
        // through the omission instead.
        ASSERT_TRUE(Load(c.bytes, 2)) << LastRecordError();
        EXPECT_EQ(omission.GetCode(), kSceneLoadFailed);
        const std::string text = omission.GetText();
        // Found at position 0, the text begins with these words; the offset that follows may vary.
        EXPECT_EQ(text.rfind("K_Err: 2D manager record at offset ", 0), 0u) << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        for (int slot = 0; slot < CManager2d::kFontCount; ++slot) {
            // Every slot is checked, the empty ones too, so a font put into the wrong slot fails
            // as well as a missing one.
            const bool expected = std::find(c.fonts.begin(), c.fonts.end(), slot) != c.fonts.end();
            EXPECT_EQ(m_Manager.GetFont(slot) != nullptr, expected) << "slot " << slot;
        }
        if (c.badPictureOut) {
            EXPECT_NE(KitTexDictionaryFind(m_Manager.GetPictureDictionary(), "GOOD"), nullptr);
            EXPECT_EQ(KitTexDictionaryFind(m_Manager.GetPictureDictionary(), "BAD"), nullptr);
        }
    }
}

TEST_F(Manager2dRecordTest, OverlongNamesAreRefusedAndThePicturesAndFontsStay) {
    // This load gives the state that each refused record below must leave untouched.
    ASSERT_TRUE(Load(PicturesAndFonts({{"ONE", ""}}, {{0, OutlineFont(1.0f), "First"}}), 2));
    Font2d* pFont = m_Manager.GetFont(0);
    KitTexDictionary* pPictures = m_Manager.GetPictureDictionary();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Picture and mask names may have at most 31 characters. The cases below add one more to get
    // 32, and the last load uses exactly 31.
    const std::string longest(31, 'N');
    // A refused record changes nothing, even where its first parts were good. In the last case two
    // fonts are announced and one follows: X can be read whole, but the record ends before the
    // second entry, so X is dropped too.
    const Case cases[] = {
        {"a picture name of 32 characters", PicturesAndFonts({{longest + "N", ""}}, {})},
        {"a mask name of 32 characters", PicturesAndFonts({{"TWO", longest + "M"}}, {})},
        {"a font name of 260 characters", PicturesAndFonts({{"TWO", ""}}, {{1, OutlineFont(1.0f), std::string(260, 'F')}})},
        {"no image chunk", ByteWriter().U32(1).String16("TWO").String16("").Zeros(12).U32(0).bytes},
        {"the font list cut short", ByteWriter().U32(0).U32(2).U32(1).Raw(OutlineFont(1.0f)).String16("X").bytes},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(c.bytes, 2)) << c.name;
        EXPECT_NE(std::string(LastRecordError()).find("K_Err"), std::string::npos) << c.name;
        EXPECT_EQ(m_Manager.GetFont(0), pFont) << c.name;
        EXPECT_EQ(m_Manager.GetFont(1), nullptr) << c.name;
        // The same pointers as before show that the old pictures and fonts were kept, not released
        // and made again.
        EXPECT_EQ(m_Manager.GetPictureDictionary(), pPictures) << c.name;
        EXPECT_EQ(FontGetTextureDictionary(), pPictures) << c.name;
        EXPECT_EQ(FontFind("X"), nullptr) << c.name;
    }
    // The longest names that fit are taken.
    ASSERT_TRUE(Load(PicturesAndFonts({{longest, longest}}, {{1, OutlineFont(1.0f), std::string(259, 'F')}}), 2))
        << LastRecordError();
    EXPECT_NE(KitTexDictionaryFind(m_Manager.GetPictureDictionary(), longest.c_str()), nullptr);
    // The longest font name that is taken has 259 characters; the case with 260 was refused.
    EXPECT_EQ(std::strlen(m_Manager.GetFontName(1)), 259u);
    // The new record fills only slot 1. The font that was in slot 0 goes with the old record and
    // is not merged into the new set.
    EXPECT_EQ(m_Manager.GetFont(0), nullptr) << "a new record replaces the fonts";
}

// ---------------------------------------------------------------- in the renderer

class Manager2dFrameTest : public Manager2dTest {
protected:
    // Builds a real graphics manager with its renderer on the null platform and takes the 2D
    // manager from it. The tests below use that one, m_pManager, while the inherited m_Manager
    // stays idle.
    void SetUp() override {
        Manager2dTest::SetUp();
        platform::NullPlatform::Reset();
        platform::NullPlatform& null = platform::NullPlatform::Get();
        m_Record.Reset();
        // The class has to be registered before a window of that class can be created.
        null.window.RegisterClass("Graphics2d", [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
        m_Record.m_pWindow = null.window.Create("Graphics2d", "2d", 640, 480, false);
        m_Record.m_i32Width = 640;
        m_Record.m_i32Height = 480;
        m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
        // A fatal failure here skips the test body, but TearDown still runs. It therefore checks
        // the pointer before shutting down.
        ASSERT_NE(m_pGraphic, nullptr);
        ASSERT_EQ(m_pGraphic->Init(&m_Record), 1);
        ASSERT_TRUE(m_pGraphic->CreateRenderer(&m_Record));
        // The renderer hands out an interface; the cast gets back to the class whose scenes and
        // state the tests reach.
        m_pManager = dynamic_cast<CManager2d*>(m_pGraphic->GetRenderer()->GetManager2d());
        ASSERT_NE(m_pManager, nullptr);
        // The renderer's own flash manager took the directory's entry: the log's comes back.
        CKYellowPages::SetFlashManager(&m_Flash);
    }
    void TearDown() override {
        if (m_pGraphic) {
            // The shutdown comes before the object is destroyed, and the state checked below shows
            // that it has also closed the engine.
            m_pGraphic->Shutdown();
            DestroyObject(m_pGraphic);
        }
        EXPECT_EQ(KitEngineGetState(), KIT_ENGINE_NONE);
        // The null platform is shared by the whole process, so it is reset for the next test as
        // well as for this one.
        platform::NullPlatform::Reset();
        Manager2dTest::TearDown();
    }

    CApplicationRecord m_Record;
    CKGraphic* m_pGraphic = nullptr;
    CManager2d* m_pManager = nullptr;
};

TEST_F(Manager2dFrameTest, TheRendererMakesTheManagerAndAFrameRefreshesTheView) {
    EXPECT_EQ(CKYellowPages::GetManager2d(), m_pManager);
    RecordingToolkit2d toolkit;
    m_pGraphic->Update(nullptr);
    const auto views = toolkit.Of("view");
    ASSERT_EQ(views.size(), 1u);
    EXPECT_EQ(views[0].m_afArgs[0], 0.0f);
    EXPECT_EQ(views[0].m_afArgs[1], 0.0f);
    // The view is one unit high and as wide as the screen's aspect, 640 / 480 or about 1.33, so a
    // unit is equally long in both directions.
    EXPECT_FLOAT_EQ(views[0].m_afArgs[2], 640.0f / 480.0f);
    EXPECT_EQ(views[0].m_afArgs[3], 1.0f);
    EXPECT_EQ(toolkit.Of("camera").at(0).m_pObject, m_pGraphic->GetRenderer()->GetDisplay()->Get2DCamera());
    EXPECT_FLOAT_EQ(m_pManager->GetScreenAspect(), 640.0f / 480.0f);
    // The view is refreshed during the frame, but the objects have not heard of it yet. The change
    // stays pending as the bit of its kind until the next update before drawing.
    EXPECT_EQ(m_pManager->GetPendingChanges(), 1u << CObject2dBase::CHANGE_VIEW);
    EXPECT_EQ(Count("flash.FitAllToScreen"), 1);
    float afPixel[2];
    const float afFraction[2] = {0.25f, 0.75f};
    m_pManager->FractionToPixel(afPixel, afFraction);
    // x is 0.25 * 640 = 160. y is turned over, because fractions grow upwards and pixels
    // downwards: (1 - 0.75) * 480 = 120.
    EXPECT_FLOAT_EQ(afPixel[0], 160.0f);
    EXPECT_FLOAT_EQ(afPixel[1], 120.0f);
    // Refreshed once: a second frame leaves the view alone.
    m_pGraphic->Update(nullptr);
    EXPECT_EQ(toolkit.Of("view").size(), 1u);
}

TEST_F(Manager2dFrameTest, AFrameDrawsTheListsOverThe3dPictureInTheirOrder) {
    // The renderer made this manager without any lists, so it gets the fixture's scenes by hand.
    m_pManager->m_pSceneA = &m_A.m_Scene;
    m_pManager->m_pSceneB = &m_B.m_Scene;
    m_pManager->m_pSceneC = &m_C.m_Scene;
    m_pManager->m_pSceneD = &m_D.m_Scene;
    m_pManager->m_pMenuManager = &m_Menu;
    CRenderer* pRenderer = m_pGraphic->GetRenderer();
    pRenderer->AddRendable(m_pManager);
    // Queued before the frame, so its place in the log shows when the frame serves the changes:
    // before the movies' update, which in turn comes before their preparation for drawing.
    m_pManager->NotifyChange(CObject2dBase::CHANGE_TEXTS, 0);
    m_pGraphic->Update(nullptr);
    const auto at = [this](const char* a_szCall) { return std::find(m_Log.begin(), m_Log.end(), a_szCall) - m_Log.begin(); };
    EXPECT_LT(at("B.notify5"), at("flash.UpdateAll"));
    EXPECT_LT(at("flash.UpdateAll"), at("flash.PreRenderAll"));
    Log draws;
    // Notifications and the movies' other calls share the log, so only the drawing entries are
    // picked out before the order is compared.
    for (const std::string& call : m_Log)
        if (call.find(".draw") != std::string::npos || call == "flash.RenderAll") draws.push_back(call);
    // Scene A comes from its own list. The manager's entry then gives C, the movies, the menu and
    // B, scene D follows from the last list, and the overlay is drawn after all the lists.
    EXPECT_EQ(draws, (Log{"A.draw", "C.draw", "flash.RenderAll", "menu.draw", "B.draw", "D.draw", "overlay.draw"}));
    m_Log.clear();
    // The renderer's skip of the overlay switches the manager off.
    pRenderer->SetFlags(CRenderer::kFlagSkipOverlay);
    EXPECT_FALSE(m_pManager->IsEnabled());
    pRenderer->RemoveRendable(m_pManager);
    // The scenes and the menu belong to the fixture, so they are detached before the graphics
    // manager is shut down.
    m_pManager->m_pSceneA = m_pManager->m_pSceneB = m_pManager->m_pSceneC = m_pManager->m_pSceneD = nullptr;
    m_pManager->m_pMenuManager = nullptr;
}

}  // namespace

// The cinematic bands go to the scene drawn first over the 3D picture: scene A.
TEST_F(Manager2dTest, TheOverlaySceneIsSceneA) {
    // The calls go through the interface, as they would from code that does not know the concrete
    // manager.
    CKManager2dInterface* pManager = &m_Manager;
    EXPECT_EQ(pManager->GetOverlayScene(), nullptr) << "none loaded";
    // The scene is looked up at the time of the call, so lists given later are found without
    // further setup.
    GiveLists();
    EXPECT_EQ(pManager->GetOverlayScene(), static_cast<CKScene2dInterface*>(&m_A.m_Scene));
}

// The sequences' subtitles lie over everything else of the game: scene D, the last list.
TEST_F(Manager2dTest, TheSubtitleSceneIsSceneD) {
    CKManager2dInterface* pManager = &m_Manager;
    EXPECT_EQ(pManager->GetSubtitleScene(), nullptr) << "none loaded";
    GiveLists();
    // The cast brings the scene to the same interface type the manager returns, so the two
    // pointers can be compared.
    EXPECT_EQ(pManager->GetSubtitleScene(), static_cast<CKScene2dInterface*>(&m_D.m_Scene));
    // Subtitles and bands must not share a scene: A is drawn first and D last, so the subtitles
    // stay on top of the bands.
    EXPECT_NE(pManager->GetSubtitleScene(), pManager->GetOverlayScene());
}
