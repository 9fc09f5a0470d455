// Full-screen pictures read from PNG files into a picture's texture on a worker thread and
// applied by the main thread: one load at a time, a name already shown, a damaged file,
// and the wait through modal frames.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Ui2dFixture.h"
#include "core/io/CKFileSystem.h"
#include "core/loading/RecordErrors.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CKThreads.h"
#include "platform/PngFile.h"
#include "platform/kit/textures/KitRaster.h"
#include "support/core/EngineFixture.h"
#include "support/core/Eventually.h"
#include "ui/2d/CBillboard2d.h"

using namespace ui2dtest;

namespace {

// The fixture points the data path at a temporary folder and gives the picture a 4 by 4 texture
// named SHOWN. It remembers that texture's raster, so a test can tell by the pointer whether the
// image was replaced.
class LoadPictureTest : public Ui2dTest {
protected:
    void SetUp() override {
        Ui2dTest::SetUp();
        CKFileSystem* pFiles = CKYellowPages::GetFileSystem();
        // The file system is shared with the other tests, so its path is kept here for TearDown to
        // put back.
        m_SavedDataPath = pFiles->GetDataPath();
        pFiles->SetDataPath((m_Folder.Path().string() + "/").c_str());
        m_pShown = MakeTexture("SHOWN", 4, 4);
        m_Picture.SetTexture(m_pShown);
        m_pRaster = m_pShown->m_pRaster;
    }
    void TearDown() override {
        // Whatever a test left running ends before the next one.
        EXPECT_TRUE(testdata::Eventually([this] { return m_Picture.IsPictureLoadDone(); }));
        // The path goes back only after the wait above, so a load still under way does not see it
        // change.
        CKYellowPages::GetFileSystem()->SetDataPath(m_SavedDataPath.c_str());
        Ui2dTest::TearDown();
    }
    // An 8 by 2 picture under the data folder.
    std::string WritePicture(const char* a_szName) {
        // Four bytes a pixel, so 8 by 2 pixels take 64 bytes.
        const std::vector<uint8_t> rgba(8 * 2 * 4, 200);
        const std::string path = (m_Folder.Path() / (std::string(a_szName) + ".PNG")).string();
        std::string error;
        EXPECT_TRUE(platform::WritePng(path.c_str(), 8, 2, rgba.data(), &error)) << error;
        return path;
    }

    testdata::TempFolder m_Folder;
    std::string m_SavedDataPath;
    CBillboard2d m_Picture;
    KitTexture* m_pShown = nullptr;
    KitRaster* m_pRaster = nullptr;
};

TEST_F(LoadPictureTest, ThePictureReplacesTheImageAndTheNameOfTheTexture) {
    WritePicture("TITLE");
    ASSERT_TRUE(m_Picture.LoadPicture("TITLE", false));
    ASSERT_TRUE(testdata::Eventually([this] { return m_Picture.IsPictureLoadDone(); }));
    EXPECT_EQ(m_Picture.GetTexture(), m_pShown) << "the same texture, a new image";
    ASSERT_NE(m_pShown->m_pRaster, nullptr);
    // The texture started as 4 by 4, so a size of 8 by 2 can only come from the file.
    EXPECT_EQ(m_pShown->m_pRaster->m_ui32Width, 8u);
    EXPECT_EQ(m_pShown->m_pRaster->m_ui32Height, 2u);
    EXPECT_STREQ(m_pShown->m_szName, "TITLE");
    EXPECT_EQ(KitTextureRefCount(m_pShown), 2) << "the load's own use is given back";
    EXPECT_EQ(GetRunningThreadCount(), 0) << "the worker has been joined";
}

TEST_F(LoadPictureTest, TheNameAlreadyShownAnswersTrueAndReadsNothing) {
    // No file named "shown" was written. The call can succeed only by comparing the name with that
    // of the texture already in place.
    ASSERT_TRUE(m_Picture.LoadPicture("shown", false)) << "compared ignoring case";
    EXPECT_TRUE(m_Picture.IsPictureLoadDone());
    EXPECT_EQ(m_pShown->m_pRaster, m_pRaster);
    EXPECT_EQ(GetRunningThreadCount(), 0);
}

TEST_F(LoadPictureTest, OnlyOneLoadRunsAtATime) {
    WritePicture("FIRST");
    WritePicture("SECOND");
    CBillboard2d other;
    KitTexture* pOther = MakeTexture("OTHER");
    other.SetTexture(pOther);
    ASSERT_TRUE(m_Picture.LoadPicture("FIRST", false));
    // Until the main thread has applied the first, whether its reading has ended or not.
    EXPECT_FALSE(other.LoadPicture("SECOND", false));
    EXPECT_FALSE(m_Picture.LoadPicture("SECOND", false));
    // The load state is shared by all pictures: polling through the other picture is enough to
    // finish the load started by the first one. This thread makes no other call meanwhile, so the
    // new image and name are applied within the polls.
    ASSERT_TRUE(testdata::Eventually([&other] { return other.IsPictureLoadDone(); }));
    EXPECT_STREQ(m_pShown->m_szName, "FIRST");
    EXPECT_STREQ(pOther->m_szName, "OTHER") << "the refused load changed nothing";
    ASSERT_TRUE(other.LoadPicture("SECOND", false)) << "the next load starts once the first has ended";
    ASSERT_TRUE(testdata::Eventually([&other] { return other.IsPictureLoadDone(); }));
    EXPECT_STREQ(pOther->m_szName, "SECOND");
}

TEST_F(LoadPictureTest, ADamagedOrMissingFileEndsTheLoadWithTheTextureUnchanged) {
    const std::string path = WritePicture("DAMAGED");
    // Half the file keeps the PNG signature but loses the end of its data, so the damage is met
    // while reading and not when opening.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    for (const char* szName : {"DAMAGED", "MISSING"}) {
        // LoadPicture answers true because the load was started; it does not promise that the file
        // can be read. The second name also shows that a failed load makes room for the next one.
        ASSERT_TRUE(m_Picture.LoadPicture(szName, false)) << szName;
        ASSERT_TRUE(testdata::Eventually([this] { return m_Picture.IsPictureLoadDone(); })) << szName;
        EXPECT_EQ(m_pShown->m_pRaster, m_pRaster) << szName;
        EXPECT_STREQ(m_pShown->m_szName, "SHOWN") << szName;
        // The count is the same as after a successful load, so the failed one has given back its
        // own use of the texture too.
        EXPECT_EQ(KitTextureRefCount(m_pShown), 2) << szName;
    }
}

TEST_F(LoadPictureTest, APictureWithoutATextureOrANameTooLongLoadsNothing) {
    WritePicture("TITLE");
    // The file exists, so the refusal comes from the picture having no texture to receive the
    // image.
    CBillboard2d bare;
    EXPECT_FALSE(bare.LoadPicture("TITLE", false));
    EXPECT_FALSE(m_Picture.LoadPicture(std::string(300, 'L').c_str(), false));
    // Both refusals happen before a load starts, so there is nothing to wait for.
    EXPECT_TRUE(m_Picture.IsPictureLoadDone());
    EXPECT_EQ(GetRunningThreadCount(), 0);
}

// A picture named by the data is a file under the data path: a name that climbs out of
// the data folder reads nothing, even when the file it climbs to is there.
TEST_F(LoadPictureTest, ANameThatLeavesTheDataFolderLoadsNothing) {
    // The file is written while the temporary folder is still the data path. The path then moves
    // down to a subfolder, which leaves the file one level above it.
    WritePicture("ABOVE");
    std::filesystem::create_directory(m_Folder.Path() / "data");
    CKYellowPages::GetFileSystem()->SetDataPath((m_Folder.Path() / "data").string().append("/").c_str());
    // The names climb with a slash, with a backslash, and after first going down: data/../../ABOVE
    // goes one level down and two up, which ends one level above the data folder.
    for (const char* szName : {"../ABOVE", "..\\ABOVE", "data/../../ABOVE"}) {
        // The last error is cleared for each name, so the text checked below belongs to this call.
        ClearLastRecordError();
        EXPECT_FALSE(m_Picture.LoadPicture(szName, false)) << szName;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("K_Err: picture"), std::string::npos) << error;
        EXPECT_NE(error.find(szName), std::string::npos) << error;
        EXPECT_TRUE(m_Picture.IsPictureLoadDone()) << szName;
        EXPECT_EQ(GetRunningThreadCount(), 0) << szName << ": no read was started";
        EXPECT_EQ(m_pShown->m_pRaster, m_pRaster) << szName;
        EXPECT_STREQ(m_pShown->m_szName, "SHOWN") << szName;
    }
}

TEST_F(LoadPictureTest, WaitingRunsModalFramesUntilThePictureIsIn) {
    WritePicture("WAITED");
    CKGameLoop* pSavedLoop = CKYellowPages::GetGameLoop();
    CKGameLoop loop;
    // The wait runs its frames on the game loop found in the directory, so the loop must be set
    // before the call.
    CKYellowPages::SetGameLoop(&loop);
    SetWindowActive(true);
    // With true as the second argument the call returns once the picture has been applied, so the
    // checks below need no polling.
    ASSERT_TRUE(m_Picture.LoadPicture("WAITED", true));
    EXPECT_TRUE(loop.IsInModalFrame()) << "the wait ran modal frames";
    EXPECT_TRUE(m_Picture.IsPictureLoadDone());
    EXPECT_STREQ(m_pShown->m_szName, "WAITED");
    EXPECT_EQ(m_pShown->m_pRaster->m_ui32Width, 8u);
    // The directory holds a pointer to the local loop, so the former one is put back before the
    // local one is destroyed.
    CKYellowPages::SetGameLoop(pSavedLoop);
}

}  // namespace
