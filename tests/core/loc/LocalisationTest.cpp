// Localisation: texts of the game file get their strings from the language files,
// identified texts, the language choice and the text variables.
#include <gtest/gtest.h>

#include <optional>

#include "core/io/CKStream.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKTrcText.h"
#include "core/loc/CLocManager.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CoreUtilities.h"
#include "support/core/EngineFixture.h"
#include "writers/core/EngineRecords.h"
#include "writers/core/GameManagerRecords.h"
#include "support/core/FakeManagers.h"
#include "writers/core/KwnWriters.h"

using namespace testdata;

namespace {

constexpr uint32_t kLocTextId = CKLocText::kClassId;
constexpr uint32_t kLocText = CKLocText::kClassIndex;

// Gives "(null)" for a missing string, so that a failed check can tell it from an empty one. The
// string must end in a 0 unit, since nothing else stops the loop.
std::u16string Text(const CKLocText* text) {
    const uint16_t* p = text->GetText();
    if (!p) return u"(null)";
    std::u16string s;
    while (*p) s.push_back(static_cast<char16_t>(*p++));
    return s;
}

// A localisation manager whose language record comes after a value its reader leaves out
// (0xBAD) and goes on.
constexpr int kOmittingCode = 0x10043;
constexpr uint32_t kLeftOutValue = 0xBAD;

class OmittingLocManager : public CLocManager {
public:
    // For kind 3 four bytes are taken before the base class reads, whatever their value, so a
    // language file for this manager has to start with one extra 32-bit value. Other kinds pass
    // through with nothing consumed, as the kind is tested first.
    int Load(CKStream* a_pStream, int a_iKind) override {
        if (a_iKind == 3 && a_pStream->ReadU32() == kLeftOutValue)
            LeaveOutData(kOmittingCode, "K_Err: omitting record: its first part is left out");
        return CLocManager::Load(a_pStream, a_iKind);
    }
    // Counts the language loads that got as far as this step, which shows whether a read went on
    // to its end.
    int AfterLoad(int a_iKind) override {
        if (a_iKind == 3) ++m_iAfterLoads;
        return CLocManager::AfterLoad(a_iKind);
    }
    int m_iAfterLoads = 0;
};

// Starts each test with a game file already imported: texts 0 and 1 are listed by position, texts
// 2 and 3 under the identifiers 203 and 309, and there are two text variables. Language files are
// written by the tests themselves.
class LocalisationTest : public LoaderFixture {
protected:
    void SetUp() override {
        LoaderFixture::SetUp();
        // The game file holds a record for the manager but does not create it, so the manager has
        // to exist and be registered before the import.
        m_pLoc = static_cast<CLocManager*>(CreateObjectById(CLocManager::kClassId));
        CKYellowPages::SetLocManager(m_pLoc);
        GameFileWriter game;
        game.Created(kLocTextId, {Id{{1, 0, 0, 0}}, Id{{2, 0, 0, 0}}, Id{{3, 0, 0, 0}}, Id{{4, 0, 0, 0}}},
                     {IdentifiedRecord(0), IdentifiedRecord(0), IdentifiedRecord(0), IdentifiedRecord(0)});
        LocGameSpec spec;
        // Each variable is its starting value and the hash of its name; the name itself is not in
        // the file, so a lookup has to hash what it is given.
        spec.variables = {{5, HashString("TRC_MC_NEED_FREE_SPACE")}, {0, HashString("LIVES")}};
        spec.textRefs = {RefOf(12, kLocText, 0), RefOf(12, kLocText, 1)};
        spec.identified = {{203, RefOf(12, kLocText, 2)}, {309, RefOf(12, kLocText, 3)}};
        game.Existing(CLocManager::kClassId, 1, {LocManagerGameRecord(spec)});
        game.Existing(MakeClassId(12, kTestGameManagerIndex), 1, {GameManagerRecord(GameManagerGameSpec::StartingAt(-1))});
        m_Data.Write("GAME.KWN", game.Build());
        ASSERT_EQ(m_pLoading->ImportKGame(), 1) << m_pLoading->GetLastError();
    }
    CKLocText* TextAt(uint32_t i) { return static_cast<CKLocText*>(m_pLoc->GetTextAt(i)); }
    // The slot decides the file name, as in 00GLOC.KWN for slot 0, and a second call for the same
    // slot replaces the file.
    void WriteLanguage(int slot, LocLanguageSpec spec) {
        LocFileWriter file;
        file.Object(12, 59, LocManagerLanguageRecord(std::move(spec)));
        m_Data.Write(GlobalLocFileName(slot), file.Build());
    }
    // A language that fits the game file: two plain texts and the identifiers 203 and 309. One
    // string of each sort is empty, and the media languages hold one -1 and one number beyond the
    // three slots, for the tests of those edges.
    static LocLanguageSpec English() {
        LocLanguageSpec spec;
        spec.languageNumbers = {0, 1, 2};
        spec.mediaLanguages = {-1, 0, 7};
        spec.texts = {u"Hello", u""};
        spec.identified = {{203, u"Loading"}, {309, u""}};
        return spec;
    }

    CLocManager* m_pLoc = nullptr;
};

TEST_F(LocalisationTest, StringsExistOnlyWhileALanguageIsLoaded) {
    // Without a language GetText answers an empty string, not null; the same holds again after the
    // release below.
    EXPECT_EQ(Text(TextAt(0)), u"") << "nothing loaded yet";
    WriteLanguage(0, English());
    ASSERT_EQ(m_pLoading->ImportKLoc(0, 3, -1), 1) << m_pLoading->GetLastError();
    EXPECT_TRUE(m_pLoc->IsLoaded());
    EXPECT_EQ(Text(TextAt(0)), u"Hello");
    EXPECT_EQ(TextAt(1)->GetText(), nullptr) << "a string of length 0 is no string";
    EXPECT_EQ(Text(static_cast<CKLocText*>(m_pLoc->FindText(203))), u"Loading");
    EXPECT_EQ(Text(static_cast<CKLocText*>(m_pLoc->FindText(309))), u"-NO TRC DEFINED-")
        << "an identified entry of length 0 takes the default string";
    // An unknown identifier gives the default text object itself, so callers need not check for
    // null.
    EXPECT_EQ(m_pLoc->FindText(999), m_pLoc->GetDefaultText());
    EXPECT_EQ(Text(m_pLoc->GetDefaultText()), u"-NO TRC DEFINED-");

    m_pLoc->ReleaseLocalisedData();
    EXPECT_EQ(Text(TextAt(0)), u"");
}

TEST_F(LocalisationTest, LanguageFilesThatLieAreRefused) {
    LocLanguageSpec tooMany = English();
    // Both lists get 17 entries, so they agree with each other and only their number can be the
    // reason for the refusal.
    tooMany.languageNumbers.assign(17, 1);
    tooMany.mediaLanguages.assign(17, -1);
    WriteLanguage(0, tooMany);
    EXPECT_EQ(m_pLoading->ImportKLoc(0, 3, -1), CKLoadingManager::kBadData);
    EXPECT_FALSE(m_pLoc->IsLoaded());

    // A string whose last unit is not 0 would be read past its end.
    LocFileWriter file;
    // Written by hand to get a string the test needs broken: one language numbered 0 with media
    // language -1, then the units 'a' and 'b' without a closing 0.
    file.Object(12, 59, [](ByteWriter& out) {
        out.U16(1).I32(0).I32(-1).U32(2).U32(2).U16('a').U16('b').U32(0);
    });
    m_Data.Write(GlobalLocFileName(1), file.Build());
    EXPECT_EQ(m_pLoading->ImportKLoc(1, 3, -1), CKLoadingManager::kBadData);
    EXPECT_FALSE(m_pLoc->IsLoaded());
}

TEST_F(LocalisationTest, ChoosesTheLastSlotOfTheSystemLanguage) {
    struct Case {
        std::vector<int32_t> numbers;
        int32_t system;
        int expected;
    } cases[] = {
        {{0, 2, 1, 2}, 2, 3},  // the last German slot
        {{0, 1, 3, 1}, 2, 3},  // no German: the last slot numbered 1
        {{0, 3, 4}, 2, 0},     // neither: slot 0
    };
    for (const Case& c : cases) {
        LocLanguageSpec spec = English();
        spec.languageNumbers = c.numbers;
        // The record holds one media language for each language number, so this list has to follow
        // the length of the other.
        spec.mediaLanguages.assign(c.numbers.size(), -1);
        WriteLanguage(0, spec);
        ASSERT_EQ(m_pLoading->ImportKLoc(0, 3, -1), 1);
        // Set after the import, because the choice is made from the numbers of the language file
        // just read. In the first case slots 1 and 3 both hold 2, and the later one wins.
        m_pLoc->SetSystemLanguage(c.system);
        EXPECT_EQ(m_pLoc->ChooseLanguage(), c.expected);
    }
    // The low ten bits of a Windows language identifier name the language: 0x0407 is German, here
    // 2, 0x040C French, here 0, and 0x0409 English, here 1. 0x0043 is the last one the table
    // covers; anything tried beyond it gives 1.
    EXPECT_EQ(CLocManager::LanguageFromSystemId(0x0407), 2);
    EXPECT_EQ(CLocManager::LanguageFromSystemId(0x040C), 0);
    EXPECT_EQ(CLocManager::LanguageFromSystemId(0x0043), 0);
    EXPECT_EQ(CLocManager::LanguageFromSystemId(0x0044), 1) << "past the table";
    EXPECT_EQ(CLocManager::LanguageFromSystemId(0x0409), 1);
}

TEST_F(LocalisationTest, MediaLanguageFallsBackToTheSlot) {
    WriteLanguage(0, English());
    ASSERT_EQ(m_pLoading->ImportKLoc(0, 3, -1), 1);
    // The file's entries are -1, 0 and 7 for three languages. Slot 1 takes its entry 0 as it
    // stands, while 7 is not below 3 and so slot 2 answers 2.
    EXPECT_EQ(m_pLoc->GetMediaLanguageOf(0), 0) << "-1 gives the slot itself";
    EXPECT_EQ(m_pLoc->GetMediaLanguageOf(1), 0);
    EXPECT_EQ(m_pLoc->GetMediaLanguageOf(2), 2) << "an entry past the language count gives the slot";
}

TEST_F(LocalisationTest, TextVariablesNotifyTheInterfaceOnlyOnChange) {
    FakeManager2d twoD;
    CKYellowPages::SetManager2d(&twoD);
    // Calls logged up to here, such as those of the fixture's import, must not count as
    // notifications.
    CallLog::Get().calls.clear();
    int index = m_pLoc->FindTextVariable("TRC_MC_NEED_FREE_SPACE");
    ASSERT_EQ(index, 0);
    EXPECT_EQ(m_pLoc->GetTextVariable(index), 5);
    // The variable already holds 5, so setting it succeeds without a call; only the change to 380
    // below notifies, and once.
    EXPECT_TRUE(m_pLoc->SetTextVariable("TRC_MC_NEED_FREE_SPACE", 5));
    EXPECT_TRUE(CallLog::Get().calls.empty());
    EXPECT_TRUE(m_pLoc->SetTextVariable("TRC_MC_NEED_FREE_SPACE", 380));
    EXPECT_EQ(CallLog::Get().calls, (std::vector<std::string>{"2d.NotifyChange5,0"}));
    EXPECT_FALSE(m_pLoc->SetTextVariable("NO_SUCH_VARIABLE", 1));
    // The game file defines two variables, so index 2 is the first one out of range. Setting there
    // fails, while reading out of range gives 0.
    EXPECT_FALSE(m_pLoc->SetTextVariableAt(2, 1));
    EXPECT_EQ(m_pLoc->FindTextVariable(nullptr), -1);
    EXPECT_EQ(m_pLoc->GetTextVariable(7), 0);
    // The fake lives on this function's stack, so the global pointer to it has to be taken back
    // before the test ends.
    CKYellowPages::SetManager2d(nullptr);
}

// Some readers take a text's string without asking whether a language is loaded (the
// message boxes, the system message): a released or refused language leaves no text with
// a string of its blocks, which are gone.
TEST_F(LocalisationTest, NoTextKeepsAStringOfAReleasedOrRefusedLanguage) {
    LocLanguageSpec cutInIdentified = English();
    // The plain texts are good and only the number of identified strings is wrong, one against
    // two, so the refusal comes from that part of the record.
    cutInIdentified.identified = {{203, u"Loading"}};  // the game file names two entries
    const struct {
        const char* name;
        std::optional<LocLanguageSpec> next;  // none: the language is only released
    } cases[] = {
        {"released", std::nullopt},
        {"refused in its identified strings", cutInIdentified},
    };
    for (const auto& c : cases) {
        WriteLanguage(0, English());
        ASSERT_EQ(m_pLoading->ImportKLoc(0, 3, -1), 1) << m_pLoading->GetLastError();
        // Done in both cases, so the refused file is read when no language is loaded, and whatever
        // string is found afterwards comes from the release or from the refused read.
        m_pLoc->ReleaseLocalisedData();
        if (c.next) {
            WriteLanguage(1, *c.next);
            ASSERT_EQ(m_pLoading->ImportKLoc(1, 3, -1), CKLoadingManager::kBadData) << c.name;
        }
        EXPECT_FALSE(m_pLoc->IsLoaded()) << c.name;
        // Looks at m_pText directly, since GetText answers an empty string while no language is
        // loaded and would hide a pointer left behind. Game objects that are not texts fall out at
        // the cast.
        for (uint32_t i = 0; i < m_pLoading->GetGameObjectCount(); ++i)
            if (const auto* pText = dynamic_cast<const CKText*>(m_pLoading->GetGameObject(i)))
                EXPECT_EQ(pText->m_pText, nullptr) << c.name << ", game object " << i;
        // Checked apart from the loop, because the default text is reached through the manager and
        // not through the game objects.
        EXPECT_EQ(m_pLoc->GetDefaultText()->m_pText, nullptr) << c.name;
    }
}

// Language files are read again with every change of language: what is wrong with one is
// said the first time, naming the file. A part its reader leaves out is said so, and the
// read goes on; a file that is refused answers its failure every time.
TEST_F(LocalisationTest, WhatIsWrongWithALanguageFileIsSaidOnceNamingTheFile) {
    const std::string data = m_Data.Path().string() + "/";
    LocFileWriter leaving;
    leaving.Object(12, 59, [](ByteWriter& out) {
        out.U32(kLeftOutValue);
        LocManagerLanguageRecord(English())(out);
    });
    m_Data.Write(GlobalLocFileName(0), leaving.Build());
    LocFileWriter cut;
    cut.Object(12, 59, [](ByteWriter& out) {
        // Any value but 0xBAD will do: OmittingLocManager takes these four bytes without leaving
        // anything out, so this file is wrong only by being cut.
        out.U32(0);
        LocManagerLanguageRecord(English())(out);
    });
    std::vector<uint8_t> bytes = cut.Build();
    // Half the bytes are gone, so the file ends before its record does.
    bytes.resize(bytes.size() / 2);
    m_Data.Write(GlobalLocFileName(1), bytes);
    OmittingLocManager omitting;
    // Stands in for the fixture's manager during the imports only. It is a local object, so m_pLoc
    // is registered again before it goes out of scope.
    CKYellowPages::SetLocManager(&omitting);

    testing::internal::CaptureStderr();
    // Both files are read in turn three times, so each is repeated with the other in between, and
    // the message of one must not make the other be said again.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_pLoading->ImportKLoc(0, 3, -1), 1) << "a part left out fails nothing";
        EXPECT_TRUE(omitting.IsLoaded());
        EXPECT_EQ(m_pLoading->ImportKLoc(1, 3, -1), CKLoadingManager::kBadData);
        // The failure and its text are answered in every round, although stderr gets the line only
        // once.
        EXPECT_EQ(std::string(m_pLoading->GetLastError()).rfind(data + "01GLOC.KWN: offset ", 0), 0u)
            << m_pLoading->GetLastError();
    }
    const std::string said = testing::internal::GetCapturedStderr();
    CKYellowPages::SetLocManager(m_pLoc);
    // One for each read of slot 0; the cut file never gets to AfterLoad.
    EXPECT_EQ(omitting.m_iAfterLoads, 3) << "the read went on past the part left out";
    const std::string leftOut =
        "K_Err: " + data + "00GLOC.KWN: omitting record: its first part is left out (error 0x10043)\n";
    // The omission has to be the very first thing said. What follows it must be the refusal, and
    // its first line break must also be the last character, so three rounds give exactly two
    // lines.
    ASSERT_EQ(said.rfind(leftOut, 0), 0u) << said;
    const std::string refused = said.substr(leftOut.size());
    EXPECT_EQ(refused.rfind("K_Err: " + data + "01GLOC.KWN: offset ", 0), 0u) << said;
    EXPECT_EQ(refused.find('\n'), refused.size() - 1) << "one line each: " << said;
}

// The file lists as many identified strings as the game file names entries, but one
// identifier twice: the entry it leaves out shows the default string, never the string
// the language before gave it.
TEST_F(LocalisationTest, AnIdentifiedTextTheLanguageDoesNotNameShowsTheDefaultString) {
    LocLanguageSpec first = English();
    first.identified = {{203, u"Loading"}, {309, u"Saving"}};
    WriteLanguage(0, first);
    ASSERT_EQ(m_pLoading->ImportKLoc(0, 3, -1), 1) << m_pLoading->GetLastError();
    m_pLoc->ReleaseLocalisedData();
    LocLanguageSpec twice = English();
    // Two entries match the two the game file names, so the count is accepted, yet 309 is given no
    // string and 203 gets two.
    twice.identified = {{203, u"Chargement"}, {203, u"Encore"}};
    WriteLanguage(1, twice);
    ASSERT_EQ(m_pLoading->ImportKLoc(1, 3, -1), 1) << m_pLoading->GetLastError();
    const CKText* pLeftOut = m_pLoc->FindText(309);
    // Compares the pointers, not the characters: the entry must share the default string, because
    // "Saving" belonged to the language released above and its memory is gone.
    ASSERT_EQ(pLeftOut->m_pText, m_pLoc->GetDefaultText()->m_pText) << "a string of the released language";
    EXPECT_EQ(Text(static_cast<const CKLocText*>(pLeftOut)), u"-NO TRC DEFINED-");
    EXPECT_EQ(Text(static_cast<CKLocText*>(m_pLoc->FindText(203))), u"Encore") << "the last string named wins";
}

}  // namespace
