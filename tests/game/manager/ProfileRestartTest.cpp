// A profile saved by the game manager in one run of the program is there in the next:
// the first run is a child process that saves and exits, the second a fresh game
// manager that loads the file the child left.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/saving/CKSaveFlow.h"
#include "core/saving/CKSavingManager.h"
#include "game/manager/CKY6GameManager.h"
#include "platform/null/NullPlatform.h"
#include "support/core/EngineFixture.h"
#include "game/SaveFileFixture.h"

using namespace testdata;

namespace {

class ProfileRestartTest : public SaveFileFixture {
protected:
    void TearDown() override {
        UseGameManager(nullptr);
        SaveFileFixture::TearDown();
    }

    // A game manager as the game file makes it, installed in the game loop.
    CKY6GameManager* NewGameManager() {
        auto* pGame = static_cast<CKY6GameManager*>(CreateObjectById(CKY6GameManager::kClassId));
        UseGameManager(pGame);
        return pGame;
    }
    void UseGameManager(CKY6GameManager* a_pGame) {
        m_pLoop->SetGameManager(a_pGame);
        if (m_pGame) DestroyObject(m_pGame);
        m_pGame = a_pGame;
    }
    static int32_t Run(int32_t a_i32Kind, int32_t a_i32Slot) {
        CKSaveFlow flow;
        flow.m_i32Kind = a_i32Kind;
        flow.m_bFirstBlock = 1;
        flow.m_bSecondBlock = 1;
        flow.m_i32Slot = a_i32Slot;
        flow.m_bSlotArea = 1;
        flow.m_bSilent = 1;
        flow.Run();
        return flow.m_i32Result;
    }
    CKY6GameManager* m_pGame = nullptr;
};

std::vector<uint8_t> Profile(uint8_t a_ui8Seed) {
    std::vector<uint8_t> bytes(CKSaveFlow::kSlotAreaSize);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + a_ui8Seed);
    return bytes;
}

TEST_F(ProfileRestartTest, AProfileSavedInOneRunLoadsInTheNext) {
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first run: play, then save the profile of slot 2.
        CKY6GameManager* pGame = NewGameManager();
        std::vector<uint8_t> profile = Profile(3);
        std::memcpy(pGame->GetProfileImage(), profile.data(), profile.size());
        _exit(Run(CKSaveFlow::KIND_SAVE, 2) == CKSaveFlow::RESULT_DONE ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the first run did not save, status " << status;
    ASSERT_EQ(static_cast<uintmax_t>(CKSaveFlow::kFileSize), std::filesystem::file_size(SaveFile()));

    // The next run: a fresh game manager with an empty profile loads slot 2.
    CKY6GameManager* pGame = NewGameManager();
    const std::vector<uint8_t> empty(CKSaveFlow::kSlotAreaSize, 0);
    ASSERT_EQ(0, std::memcmp(pGame->GetProfileImage(), empty.data(), empty.size()));
    ASSERT_EQ(CKSaveFlow::RESULT_DONE, Run(CKSaveFlow::KIND_LOAD, 2));
    EXPECT_EQ(0, std::memcmp(pGame->GetProfileImage(), Profile(3).data(), CKSaveFlow::kSlotAreaSize));
}

}  // namespace
