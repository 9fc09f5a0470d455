// A key the player remapped goes into the profile (the second block of the save file)
// through the save flow and drives its command again in a fresh input manager that
// loaded the same mapping data; a profile with damaged input bytes does not.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/io/CKFileSystem.h"
#include "core/loading/CKLevel.h"
#include "core/loading/CKLoadingManager.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CApplicationRecord.h"
#include "core/runtime/CKGameLoop.h"
#include "core/runtime/CoreUtilities.h"
#include "core/saving/CKSaveFlow.h"
#include "core/saving/CKSavingManager.h"
#include "devices/input/bindings/CKActionMap.h"
#include "devices/input/CKILError.h"
#include "devices/input/CKInput.h"
#include "platform/null/NullPlatform.h"
#include "support/core/EngineFixture.h"
#include "game/SaveFileFixture.h"
#include "writers/core/EngineRecords.h"
#include "support/core/FakeManagers.h"
#include "support/devices/InputFakes.h"
#include "writers/devices/InputRecords.h"
#include "writers/core/KwnWriters.h"
#include "support/platform/TestFiles.h"

using namespace testdata;

namespace {

constexpr uint8_t kFirstKey = 10, kNewKey = 60;
constexpr int32_t kRemapped = 1;  // command and binding 1, key 11 by default

// Three commands on keys 10 to 12, shown and used on the keyboard.
InputMappingSpec ThreeKeys() {
    InputMappingSpec spec;
    spec.keyboards = 1;
    spec.mapHashes = {HashString("IKCommonGameManager")};
    for (uint8_t k = 0; k < 3; ++k) spec.bindings.push_back(InputBindingSpec().Alt(1, kInputKeyboard, kFirstKey + k));
    return spec;
}

// The game loop hands the save passes' notices on to its input manager; this loop has
// none of its own, so its game manager hands them on.
class ForwardingGameManager : public FakeGameManager {
public:
    int Notify(int a_iCode) override { return m_pInput ? m_pInput->Notify(a_iCode) : 1; }
    CKInput* m_pInput = nullptr;
};

class InputProfileTest : public SaveFileFixture {
protected:
    void SetUp() override {
        SaveFileFixture::SetUp();
        m_pSavedInput = CKYellowPages::GetInput();
        m_pLoop->SetGameManager(&m_Game);
        CKInput::SetDeviceFactory(&m_Factory);

        // The level names the input manager, so that a save can refer to it.
        LevelFileWriter level;
        level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
        level.Class(0, class_ids::CKInput.m_ui16ClassIndex).Existing(1).records = {Record([](ByteWriter&) {})};
        m_Data.Write(LevelFileName(1), level.Build());
    }
    void TearDown() override {
        EndRun();
        CKInput::SetDeviceFactory(nullptr);
        CKYellowPages::SetInput(m_pSavedInput);
        SaveFileFixture::TearDown();
    }

    // A run of the program: a fresh input manager with the game file's mapping data, then
    // the level.
    void StartRun() {
        EndRun();
        m_pInput = std::make_unique<CKInput>();
        ASSERT_EQ(m_pInput->Init(nullptr), 1);
        inputtest::BytesStream mapping(InputMappingBytes(ThreeKeys()));
        ASSERT_EQ(m_pInput->Load(mapping.Get(), 1), 1);
        ASSERT_EQ(m_pInput->GetBindingCount(), 3);
        CKYellowPages::SetInput(m_pInput.get());
        m_Game.m_pInput = m_pInput.get();
        ASSERT_EQ(m_pLoading->ImportKLevel(1), 1) << m_pLoading->GetLastError();
        m_pInput->SetControlScheme(3);
    }
    void EndRun() {
        if (!m_pInput) return;
        // The level names the input manager: it goes first, as when the program ends.
        m_pLoading->UnloadKLevel();
        m_Game.m_pInput = nullptr;
        CKYellowPages::SetInput(nullptr);
        m_pInput->PreUnload();
        m_pInput->Shutdown();
        m_pInput.reset();
    }

    // The profile alone: the second block, no slot area.
    static CKSaveFlow::EResult RunFlow(int32_t a_i32Kind, int32_t* a_pMessage = nullptr) {
        CKSaveFlow flow;
        flow.m_i32Kind = a_i32Kind;
        flow.m_bSecondBlock = 1;
        flow.m_bSilent = 1;
        flow.Run();
        if (a_pMessage) *a_pMessage = flow.m_i32Message;
        return static_cast<CKSaveFlow::EResult>(flow.m_i32Result);
    }

    void Frame() {
        m_fTime += 0.1f;
        m_Clock.Timer().At(m_fTime);
        m_pInput->BeginFrame(&m_Clock.Timer());
    }
    // The command bytes of the three bindings while a_ui8Key alone is held.
    std::vector<uint8_t> CommandsWhileHeld(uint8_t a_ui8Key) {
        m_pInput->OnKeyMessage(a_ui8Key, 0, 1);
        Frame();
        std::vector<uint8_t> states;
        for (uint32_t b = 0; b < 3; ++b) states.push_back(m_pInput->GetStateByte(b) != 0);
        m_pInput->OnKeyMessage(a_ui8Key, 0, 0);
        Frame();
        return states;
    }
    // The player picks command 1 on the key configuration page and presses a_ui8Key.
    void Remap(uint8_t a_ui8Key) {
        CKActionMap* pMap = m_pInput->GetActionMap(0, 0);
        int32_t command = kRemapped;
        int32_t result[2] = {-7, -7};
        Frame();
        m_pInput->CaptureControl(0, &command, &pMap, 1, result, true);
        ASSERT_EQ(result[0], CKInput::CAPTURE_NONE);
        m_pInput->OnKeyMessage(a_ui8Key, 0, 1);
        Frame();
        m_pInput->CaptureControl(0, &command, &pMap, 1, result, true);
        ASSERT_EQ(result[0], CKInput::CAPTURE_ASSIGNED);
        m_pInput->OnKeyMessage(a_ui8Key, 0, 0);
        Frame();
    }

    const std::vector<uint8_t> kNone{0, 0, 0}, kSecond{0, 1, 0};
    CKInputInterface* m_pSavedInput = nullptr;
    ForwardingGameManager m_Game;
    inputtest::FakeFactory m_Factory;
    inputtest::TestClock m_Clock;
    float m_fTime = 0.0f;
    std::unique_ptr<CKInput> m_pInput;
};

TEST_F(InputProfileTest, ARemappedKeyDrivesItsCommandAfterTheProfileIsLoadedInTheNextRun) {
    StartRun();
    ASSERT_EQ(CommandsWhileHeld(kFirstKey + 1), kSecond);
    Remap(kNewKey);
    ASSERT_EQ(CommandsWhileHeld(kNewKey), kSecond);
    ASSERT_EQ(RunFlow(CKSaveFlow::KIND_SAVE), CKSaveFlow::RESULT_DONE);

    StartRun();
    EXPECT_EQ(CommandsWhileHeld(kFirstKey + 1), kSecond) << "the defaults before the profile";
    EXPECT_EQ(CommandsWhileHeld(kNewKey), kNone);
    ASSERT_EQ(RunFlow(CKSaveFlow::KIND_LOAD), CKSaveFlow::RESULT_DONE);
    EXPECT_EQ(CommandsWhileHeld(kNewKey), kSecond);
    EXPECT_EQ(CommandsWhileHeld(kFirstKey + 1), kNone) << "the old key no longer drives the command";
    EXPECT_EQ(CommandsWhileHeld(kFirstKey), (std::vector<uint8_t>{1, 0, 0})) << "the other commands keep theirs";
}

TEST_F(InputProfileTest, DamagedInputBytesInTheProfileGiveTheDefaultKeys) {
    StartRun();
    Remap(kNewKey);
    ASSERT_EQ(RunFlow(CKSaveFlow::KIND_SAVE), CKSaveFlow::RESULT_DONE);
    const std::vector<uint8_t> good = testfiles::ReadFile(SaveFile().string());

    // The second block: the object count, then the input manager's reference, the end of
    // its record and six bytes per binding.
    const size_t block = CKSaveFlow::kSecondBlockOffset;
    uint32_t ui32Count = 0;
    std::memcpy(&ui32Count, good.data() + block, 4);
    ASSERT_EQ(ui32Count, 1u) << "the input manager alone saves into the profile";
    const size_t user = block + 12;
    auto kindAt = [&](uint32_t a_ui32Binding) { return user + 6 * a_ui32Binding + 2; };
    ASSERT_EQ(good[kindAt(kRemapped) - 1], kNewKey);

    struct Case {
        const char* what;
        uint32_t binding;  // whose kind becomes one that does not exist
        CKSaveFlow::EResult result;
        uint8_t keyOfCommand;  // what drives command 1 afterwards
    } cases[] = {
        // The record reads to its end wherever the damage lies, so the import takes it; the
        // input manager refuses the configuration as a whole and goes back to the mapping
        // data's keys.
        {"the last binding's kind", 2, CKSaveFlow::RESULT_DONE, kFirstKey + 1},
        {"the first binding's kind", 0, CKSaveFlow::RESULT_DONE, kFirstKey + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> damaged = good;
        damaged[kindAt(c.binding)] = 3;

        // A run with the player's keys loaded, then the damaged profile.
        ASSERT_TRUE(WriteFile(SaveFile().string(), good));
        StartRun();
        ASSERT_EQ(RunFlow(CKSaveFlow::KIND_LOAD), CKSaveFlow::RESULT_DONE);
        ASSERT_EQ(CommandsWhileHeld(kNewKey), kSecond);
        ASSERT_TRUE(WriteFile(SaveFile().string(), damaged));
        ClearLastKErrCode();
        int32_t i32Message = 0;
        EXPECT_EQ(RunFlow(CKSaveFlow::KIND_LOAD, &i32Message), c.result);
        if (c.result == CKSaveFlow::RESULT_DONE)
            EXPECT_EQ(GetLastKErrCode(), IL_ERR_DAMAGED_DATA);
        else
            EXPECT_EQ(i32Message, CKSaveFlow::TEXT_DAMAGED);
        EXPECT_EQ(CommandsWhileHeld(c.keyOfCommand), kSecond);
        const uint8_t otherKey = c.keyOfCommand == kNewKey ? kFirstKey + 1 : kNewKey;
        EXPECT_EQ(CommandsWhileHeld(otherKey), kNone);
    }
}

}  // namespace
