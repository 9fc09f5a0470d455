// The player's settings: the 96-byte block as the save file holds it, how a block is put
// in force (the order the systems hear it in, and what they report back), and the edit
// steps that must not run away when nothing fits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/io/CKMemoryBuffer.h"
#include "core/io/CKMemoryStream.h"
#include "core/interfaces/CKSrvSekensorInterface.h"
#include "core/objects/CKYellowPages.h"
#include "game/manager/CKY6GameManager.h"
#include "game/manager/SSettingsBlock.h"
#include "support/graphics/FakeDisplay.h"
#include "support/core/FakeManagers.h"
#include "GameLoopFixture.h"

using namespace testdata;

namespace {

// Covers the settings block from bytes to running systems: first its layout and range check, then
// the lookup tables for speaker mode and aspect, then the game manager's apply, defaults and edit
// steps. The recording doubles write the calls they receive into one shared CallLog, and
// ApplySettings tests compare that log with expected lines, so both the order and the arguments
// are checked. GameSettingsTest starts the game, swaps the doubles into CKYellowPages and clears
// the log, in that order, and undoes the swap before the game ends. ModesGraphic supplies the
// video modes that the aspect steps search.
void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}
// Copies the bit pattern instead of converting the value, so 0.25f goes in as 0x3E800000 and lands
// as the bytes 00 00 80 3E.
void PutF32(std::vector<uint8_t>& out, size_t at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    PutU32(out, at, bits);
}

// A block laid out by the documented offsets, every field a value of its own.
std::vector<uint8_t> DocumentedBlock() {
    // The zero fill also covers the gaps between fields (bytes 5 to 7, 31 and 41 to 43). The
    // comparison after Write therefore expects zeros there too.
    std::vector<uint8_t> bytes(96, 0);
    PutU32(bytes, 0, 2);  // language
    bytes[4] = 0;         // sequence texts
    PutU32(bytes, 8, 3);  // speaker index
    PutU32(bytes, 12, 1);  // aspect index
    PutF32(bytes, 16, 0.25f);
    PutF32(bytes, 20, 0.75f);
    PutF32(bytes, 24, 0.125f);
    bytes[28] = 1;
    bytes[29] = 1;
    bytes[30] = 0;
    // A negative offset is stored as two's complement: -4 becomes 0xFFFFFFFC, bytes FC FF FF FF.
    // Reading it back as -4 shows that the sign survives.
    PutU32(bytes, 32, static_cast<uint32_t>(-4));
    PutU32(bytes, 36, 6);
    bytes[40] = 0;
    PutF32(bytes, 44, 0.625f);
    PutU32(bytes, 48, 1280);
    PutU32(bytes, 52, 720);
    PutU32(bytes, 56, 32);
    PutU32(bytes, 60, 2);
    // The two 16-byte ids get separate ranges, A0 to AF and 10 to 1F. The last byte of the first
    // and the first byte of the second are checked below, so ids that are swapped or shifted by
    // one byte show up.
    for (int i = 0; i < 16; ++i) bytes[64 + i] = static_cast<uint8_t>(0xA0 + i);
    for (int i = 0; i < 16; ++i) bytes[80 + i] = static_cast<uint8_t>(0x10 + i);
    return bytes;
}

TEST(SettingsBlockTest, ReadsAndWritesTheDocumentedLayout) {
    const std::vector<uint8_t> bytes = DocumentedBlock();
    SSettingsBlock block;
    block.Read(bytes.data());
    EXPECT_EQ(block.m_i32Language, 2);
    EXPECT_EQ(block.m_bSequenceTexts, 0);
    EXPECT_EQ(block.m_i32SpeakerIndex, 3);
    EXPECT_EQ(block.m_i32AspectIndex, 1);
    EXPECT_EQ(block.m_fEffectsVolume, 0.25f);
    EXPECT_EQ(block.m_fSpeechVolume, 0.75f);
    EXPECT_EQ(block.m_fMusicVolume, 0.125f);
    EXPECT_EQ(block.m_bVibration, 1);
    EXPECT_EQ(block.m_bFlag29, 1);
    EXPECT_EQ(block.m_i32ScreenOffsetX, -4);
    EXPECT_EQ(block.m_i32ScreenOffsetY, 6);
    EXPECT_EQ(block.m_bQuietAutosave, 0);
    EXPECT_EQ(block.m_fGamma, 0.625f);
    EXPECT_EQ(block.m_i32Width, 1280);
    EXPECT_EQ(block.m_i32Height, 720);
    EXPECT_EQ(block.m_i32Depth, 32);
    EXPECT_EQ(block.m_i32MultiSample, 2);
    EXPECT_EQ(block.m_aaui8PadGuid[0][15], 0xAF);
    EXPECT_EQ(block.m_aaui8PadGuid[1][0], 0x10);
    EXPECT_TRUE(block.IsSane());

    // Filled with 0xEE so that a byte Write leaves alone, a gap included, differs from the source
    // block.
    std::vector<uint8_t> written(96, 0xEE);
    block.Write(written.data());
    EXPECT_EQ(written, bytes);

    // Through a stream: a block cut short is refused and nothing changes.
    CKMemoryBuffer buffer;
    // One byte less than a full block, so that the fields themselves are nearly all present and
    // only the length can cause the refusal.
    ASSERT_TRUE(buffer.Create(95, 0));
    buffer.SetSize(95);
    std::memcpy(buffer.GetData(), bytes.data(), 95);
    CKMemoryStream stream;
    stream.SetAccess(CKStream::ACCESS_READ);
    ASSERT_TRUE(stream.Open(&buffer, 0, 0));
    SSettingsBlock untouched;
    EXPECT_FALSE(untouched.Read(&stream));
    // The bytes hold 3 for the speaker index and 0.75 for the speech volume. Still seeing the
    // defaults 0 and 0.8 means no part of the short block was taken over.
    EXPECT_EQ(untouched.m_i32SpeakerIndex, 0);
    EXPECT_EQ(untouched.m_fSpeechVolume, 0.8f);
    stream.Close();
}

TEST(SettingsBlockTest, SanityRefusesWhatCannotBePutInForce) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(SSettingsBlock&);
    } cases[] = {
        {"speaker index 6", [](SSettingsBlock& b) { b.m_i32SpeakerIndex = 6; }},
        {"speaker index -1", [](SSettingsBlock& b) { b.m_i32SpeakerIndex = -1; }},
        {"aspect index 4", [](SSettingsBlock& b) { b.m_i32AspectIndex = 4; }},
        {"effects volume 1.5", [](SSettingsBlock& b) { b.m_fEffectsVolume = 1.5f; }},
        {"music volume -0.1", [](SSettingsBlock& b) { b.m_fMusicVolume = -0.1f; }},
        {"speech volume NaN", [](SSettingsBlock& b) { b.m_fSpeechVolume = std::nanf(""); }},
        {"gamma 2", [](SSettingsBlock& b) { b.m_fGamma = 2.0f; }},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh default block, which must itself be sane, so the one
        // spoiled field is what causes the refusal. The NaN case matters because every ordered
        // comparison with NaN is false: a test of the form "below 0 or above 1" would let it
        // through.
        SSettingsBlock block;
        EXPECT_TRUE(block.IsSane());
        c.spoil(block);
        EXPECT_FALSE(block.IsSane()) << c.what;
    }
}

TEST(SettingsTablesTest, SpeakerAndAspectTables) {
    // Index and mode are different numbers: index 2 means mode 3 and index 3 means mode 2. Code
    // that passes the index straight on as a mode fails here.
    EXPECT_EQ(CKGameManagerBase::kSpeakerTable[2], 3);
    EXPECT_EQ(CKGameManagerBase::kSpeakerTable[3], 2);
    struct Case {
        int32_t width, height, index;
    } cases[] = {{640, 480, 0}, {1920, 1080, 1}, {1280, 800, 2}, {1280, 1024, 3}, {800, 0, 3}};
    // The ratios are 1.333, 1.778 and 1.6 for indices 0 to 2, while 1280x1024 gives 1.25 and falls
    // through to 3. A height of 0 has no ratio and must also end at 3.
    for (const Case& c : cases)
        EXPECT_EQ(CKGameManagerBase::GetAspectIndex(c.width, c.height), c.index) << c.width << "x" << c.height;
    // 5:4 has no override: the display follows the screen.
    EXPECT_EQ(CKGameManagerBase::kAspectTable[CKGameManagerBase::GetAspectIndex(1280, 1024)], 0.0f);
}

// --- the systems the block reaches, recording what they hear

class RecordingInput : public FakeInput {
public:
    // The request is logged even when it is refused. With m_bRefuses set the state stays off, so
    // IsVibrationEnabled reports something other than what was asked, which the caller has to
    // notice.
    void SetVibrationEnabled(bool on) override {
        CallLog::Get().Add(std::string("input.SetVibrationEnabled ") + (on ? "1" : "0"));
        m_bOn = on && !m_bRefuses;
    }
    bool IsVibrationEnabled() const override { return m_bOn; }
    bool m_bOn = false;
    bool m_bRefuses = false;
};

class RecordingDisplay : public FakeDisplay {
public:
    // Logged before the base class decides, so a refused gamma still appears in the log.
    // std::to_string prints six decimals, which is why the expected lines read like 0.750000.
    bool SetGamma(float gamma) override {
        CallLog::Get().Add("display.SetGamma " + std::to_string(gamma));
        return FakeDisplay::SetGamma(gamma);
    }
    void SetAspectRatio(float ratio) override { CallLog::Get().Add("display.SetAspectRatio " + std::to_string(ratio)); }
};

class RecordingSequences : public CKSrvSekensorInterface {
    K_DECLARE_CLASS_WITH(RecordingSequences, CKSrvSekensorInterface,
                         CKClassIdentity::Concrete(1, 2091, "RecordingSequences"))
public:
    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    CKObject* GetCurrentSpeaker() override { return nullptr; }
    void SetSubtitlesEnabled(bool shown) override { CallLog::Get().Add("sequences.SetSubtitlesEnabled " + std::to_string(shown)); }
};

// Video modes as the graphics system lists them.
class ModesGraphic : public FakeGraphic {
public:
    struct Mode {
        int32_t width, height, depth;
    };
    // Returns the number of modes, one past the last stored entry. GetVideoModeInfo answers false
    // for that index, so a search that includes it gets no mode from it, and an empty list yields
    // 0 and then false.
    int32_t GetLastVideoModeIndex() const override { return static_cast<int32_t>(m_Modes.size()); }
    bool GetVideoModeInfo(int32_t index, int32_t* width, int32_t* height, int32_t* depth) const override {
        if (index < 0 || index >= static_cast<int32_t>(m_Modes.size())) return false;
        *width = m_Modes[index].width;
        *height = m_Modes[index].height;
        *depth = m_Modes[index].depth;
        return true;
    }
    std::vector<Mode> m_Modes;
};

class GameSettingsTest : public GameLoopFixture {
protected:
    // The old services are read after StartGame, so what TearDown puts back is what the running
    // game used. The log is cleared last, which keeps calls made during start-up out of the
    // counts.
    void SetUp() override {
        LoaderFixture::SetUp();
        StartGame();
        m_pOldSound = CKYellowPages::GetSoundManager();
        m_pOldInput = CKYellowPages::GetInput();
        m_pOldDisplay = CKYellowPages::GetDisplay();
        m_pOldGraphic = CKYellowPages::GetGraphic();
        m_pOldSequences = CKYellowPages::GetSrvSekensor();
        m_Sound.m_iSpeakerMode = 0;
        CKYellowPages::SetSoundManager(&m_Sound);
        CKYellowPages::SetInput(&m_Input);
        CKYellowPages::SetDisplay(&m_Display);
        CKYellowPages::SetGraphic(&m_Graphic);
        CKYellowPages::SetSrvSekensor(&m_Sequences);
        CallLog::Get().calls.clear();
    }
    void TearDown() override {
        // The doubles are members of the fixture, so the global pointers must let go of them
        // before it is destroyed. This happens ahead of EndGame, so the game shuts down with its
        // former services.
        CKYellowPages::SetSoundManager(m_pOldSound);
        CKYellowPages::SetInput(m_pOldInput);
        CKYellowPages::SetDisplay(m_pOldDisplay);
        CKYellowPages::SetGraphic(m_pOldGraphic);
        CKYellowPages::SetSrvSekensor(m_pOldSequences);
        CallLog::Get().calls.clear();
        EndGame();
        LoaderFixture::TearDown();
    }
    // "sound.Set" matches both SetVolumes and SetSpeakerMode, and the vibration prefix leaves out
    // other input calls.
    std::vector<std::string> SettingsCalls() const {
        return CallLog::Get().Only({"sequences.", "sound.Set", "input.SetVibration", "display."});
    }

    FakeSound m_Sound;
    RecordingInput m_Input;
    RecordingDisplay m_Display;
    ModesGraphic m_Graphic;
    RecordingSequences m_Sequences;
    CKSoundInterface* m_pOldSound = nullptr;
    CKInputInterface* m_pOldInput = nullptr;
    CKDisplayInterface* m_pOldDisplay = nullptr;
    CKGraphicInterface* m_pOldGraphic = nullptr;
    CKSrvSekensorInterface* m_pOldSequences = nullptr;
};

TEST_F(GameSettingsTest, ABlockReachesTheSystemsInOrderAndTakesBackWhatTheyReport) {
    SSettingsBlock block;
    block.m_bSequenceTexts = 0;
    block.m_fEffectsVolume = 0.25f;
    block.m_fSpeechVolume = 0.75f;
    block.m_fMusicVolume = 0.5f;
    block.m_bVibration = 1;
    block.m_i32SpeakerIndex = 2;
    block.m_i32AspectIndex = 1;
    block.m_fGamma = 0.25f;
    // Vibration is requested as 1 but the input double keeps it off, so the block must come back
    // with 0.
    m_Input.m_bRefuses = true;
    m_pGame->ApplySettings(&block, true);
    // The volumes follow a leading 1.0 in the order music, speech, effects. The block's gamma of
    // 0.25 reaches the display as 0.75, speaker index 2 as mode 3, and aspect index 1 as 16/9.
    const std::vector<std::string> expected = {
        "sequences.SetSubtitlesEnabled 0",
        "sound.SetVolumes 1.000000 0.500000 0.750000 0.250000",
        "input.SetVibrationEnabled 1",
        "sound.SetSpeakerMode 3",
        "display.SetGamma 0.750000",
        "display.SetAspectRatio 1.777778",
    };
    EXPECT_EQ(SettingsCalls(), expected);
    EXPECT_EQ(block.m_i32SpeakerIndex, 2) << "mode 3 is in force";
    EXPECT_EQ(block.m_bVibration, 0) << "the input manager kept vibration off";

    // An output that cannot take the mode leaves the index naming the mode in force;
    // without input the vibration is left alone; without gamma the block keeps 0.5.
    CallLog::Get().calls.clear();
    // Index 3 below asks for mode 2, which this output refuses. Mode 4 stays in force, so the
    // block's index has to change from 3 to 4.
    m_Sound.m_iSpeakerMode = 4;
    m_Sound.m_iRefusedMode = 2;
    m_Display.m_bCanSetGamma = false;
    block.m_i32SpeakerIndex = 3;
    block.m_i32AspectIndex = 3;
    m_pGame->ApplySettings(&block, false);
    EXPECT_EQ(block.m_i32SpeakerIndex, 4);
    EXPECT_EQ(block.m_fGamma, 0.5f);
    // Both spellings are counted, since switching vibration off would be a call just as much as
    // switching it on.
    EXPECT_EQ(CallLog::Get().Count("input.SetVibrationEnabled 1") + CallLog::Get().Count("input.SetVibrationEnabled 0"),
              0);
    // Aspect index 3 has ratio 0 in the table. It is still sent to the display, because that is
    // what removes an earlier override.
    EXPECT_EQ(CallLog::Get().Count("display.SetAspectRatio 0.000000"), 1);
}

TEST_F(GameSettingsTest, DefaultsTakeTheSpeakerModeInForceAndTheApplyCopyPutsThemInForce) {
    m_Sound.m_iSpeakerMode = 3;
    // A value that differs from the default, so that finding 0.5 afterwards shows the field was
    // really reset.
    m_pGame->m_AppliedSettings.m_fMusicVolume = 0.1f;
    m_pGame->RestoreDefaultSettings(false);
    const SSettingsBlock& applied = m_pGame->m_AppliedSettings;
    EXPECT_EQ(applied.m_i32SpeakerIndex, 2);
    EXPECT_EQ(applied.m_fEffectsVolume, 0.5f);
    EXPECT_EQ(applied.m_fSpeechVolume, 0.8f);
    EXPECT_EQ(applied.m_fMusicVolume, 0.5f);
    EXPECT_EQ(applied.m_bQuietAutosave, 1);
    EXPECT_EQ(applied.m_bSequenceTexts, 1);
    // The block alone could hold the defaults without any system knowing; this call shows they
    // also reached the sound manager.
    EXPECT_EQ(CallLog::Get().Count("sound.SetVolumes 1.000000 0.500000 0.800000 0.500000"), 1);
}

TEST_F(GameSettingsTest, EditStepsWrap) {
    struct Case {
        int32_t from;
        bool backward;
        int32_t to;
    } speakers[] = {{0, true, 5}, {5, false, 0}, {9, true, 5}, {2, false, 3}, {3, true, 2}};
    // Besides the wrap at both ends (0 back to 5, 5 on to 0), a starting index outside the table
    // is covered: 9 stepped backward gives 5, not 8.
    for (const Case& c : speakers) {
        m_pGame->m_EditedSettings.m_i32SpeakerIndex = c.from;
        m_pGame->StepSpeakerMode(c.backward);
        EXPECT_EQ(m_pGame->m_EditedSettings.m_i32SpeakerIndex, c.to) << c.from << (c.backward ? " back" : " on");
    }
    m_pGame->m_EditedSettings.m_i32ScreenOffsetX = 0;
    // Each call moves the offset by 2, so two decreases take X from 0 to -4.
    m_pGame->DecreaseScreenOffsetX();
    m_pGame->DecreaseScreenOffsetX();
    m_pGame->IncreaseScreenOffsetY();
    EXPECT_EQ(m_pGame->m_EditedSettings.m_i32ScreenOffsetX, -4);
    EXPECT_EQ(m_pGame->m_EditedSettings.m_i32ScreenOffsetY, 2);
}

TEST_F(GameSettingsTest, AspectStepsOnlyToAspectsSomeModeHasAndStopsWhenNoneHasOne) {
    // No mode at all, or none wide enough or deep enough: the step ends, the index stays.
    for (const std::vector<ModesGraphic::Mode>& modes :
         {std::vector<ModesGraphic::Mode>{}, {{640, 480, 16}, {1280, 720, 16}}, {{600, 450, 32}}}) {
        // The lists fail for different reasons: the first is empty, the second has only 16-bit
        // modes, and the third has a 32-bit 4:3 mode that is too small. A step that kept looping
        // until something fitted would hang here.
        m_Graphic.m_Modes = modes;
        m_pGame->m_EditedSettings.m_i32AspectIndex = 2;
        EXPECT_FALSE(m_pGame->StepAspect(false));
        EXPECT_FALSE(m_pGame->StepAspect(true));
        EXPECT_EQ(m_pGame->m_EditedSettings.m_i32AspectIndex, 2);
    }
    // A 32-bit desktop reporting its modes as 24 bits still offers them.
    m_Graphic.m_Modes = {{640, 480, 32}, {1280, 720, 24}};
    m_pGame->m_EditedSettings.m_i32AspectIndex = 0;
    EXPECT_TRUE(m_pGame->StepAspect(false));
    EXPECT_EQ(m_pGame->m_EditedSettings.m_i32AspectIndex, 1);
    // From index 1 the step passes 2 and 3, which no listed mode has, and wraps to 0, where
    // 640x480 fits.
    EXPECT_TRUE(m_pGame->StepAspect(false)) << "past 16:9 nothing fits until 4:3 again";
    EXPECT_EQ(m_pGame->m_EditedSettings.m_i32AspectIndex, 0);
    // Starts at -1, which is no valid mode, so a success that leaves the output unwritten is
    // noticed.
    int32_t i32Mode = -1;
    EXPECT_TRUE(m_pGame->FindVideoModeByAspect(true, 1, 0, &i32Mode));
    EXPECT_EQ(i32Mode, 0);
    // Aspect 3 takes a mode that is none of the other three.
    m_Graphic.m_Modes.push_back({1280, 1024, 32});
    // Modes 0 and 1 are 4:3 and 16:9, so they are passed over; 1280x1024 at index 2 is the first
    // that matches none of the named aspects.
    EXPECT_TRUE(m_pGame->FindVideoModeByAspect(false, 0, 3, &i32Mode));
    EXPECT_EQ(i32Mode, 2);
}

}  // namespace
