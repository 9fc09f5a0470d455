// The records of the sequences, their items, the service and the launcher: what a good
// record builds, and damaged ones refused with the loading error that names the record,
// leaving the object as it was.
#include <string>

#include "core/io/CKMemoryStream.h"
#include "support/core/MapResolver.h"

#include "SekensRig.h"

namespace sekenstest {
namespace {

// Loads records built in memory into sequences, items and the service, then checks the fields they
// fill or the error they leave. Items come first, because a sequence's record holds only
// references that m_Resolver must be able to answer. The number passed to the load chooses the
// part: 0 for the level data, 2 for the localisation, which is checked against the items and so
// must follow them. The tests of damaged data clear the last error, expect the load to fail, then
// look for the reason in the text and for an unchanged object.
class SekensRecordTest : public SekensRig {
protected:
    // The error text holds the words.
    static ::testing::AssertionResult Says(const char* a_szWords) {
        // Looks for a part of the text, so a test can name the record and the reason separately; a
        // failure prints the whole message.
        const std::string text = LastRecordError();
        if (text.find(a_szWords) != std::string::npos) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "\"" << text << "\" does not say \"" << a_szWords << "\"";
    }
    // Two blocks and a marker, their references.
    std::vector<int32_t> Items() {
        std::vector<int32_t> refs;
        // The order matters to the tests: 0 is a block that starts a line, 1 a marker and 2 a
        // block that waits for the skip.
        for (const Item& item : {Block(1.0f, 1), Marker(0.5f), Block(-1.0f)}) {
            testdata::SekensItemSpec spec;
            spec.block = item.block;
            spec.duration = item.duration;
            spec.lineStart = item.lineStart;
            // Creates the text and puts its reference into the record. Markers have no text, so
            // theirs is left out.
            if (item.block) Add<CKLocText>(&spec.text);
            int32_t i32Ref = 0;
            // The casts give both branches the common base type, which the conditional operator
            // needs.
            CKObject* pItem = item.block ? static_cast<CKObject*>(Add<CKSekensBlock>(&i32Ref))
                                         : static_cast<CKObject*>(Add<CKSekensMarker>(&i32Ref));
            EXPECT_TRUE(Load(pItem, testdata::SekensItemRecord(spec))) << LastRecordError();
            refs.push_back(i32Ref);
        }
        return refs;
    }
};

TEST_F(SekensRecordTest, AGoodRecordBuildsTheSequence) {
    Thing speaker;
    const int32_t i32Speaker = 900;
    m_Resolver.m_Objects[i32Speaker] = &speaker;
    int32_t i32Text = 0;
    CKLocText* pText = Add<CKLocText>(&i32Text);
    CKSekensBlock* pBlock = Add<CKSekensBlock>();
    // In order: block, duration, speaker, text, remaining time, interruptible, line start. The
    // remaining time of 7.0 differs from the duration of 2.5, so a mix-up of the two would show.
    testdata::SekensItemSpec item{true, 2.5f, i32Speaker, i32Text, 7.0f, 0, 1};
    ASSERT_TRUE(Load(pBlock, testdata::SekensItemRecord(item))) << LastRecordError();
    EXPECT_FLOAT_EQ(pBlock->m_fDuration, 2.5f);
    EXPECT_EQ(pBlock->m_pLinkedObject, &speaker);
    EXPECT_EQ(pBlock->GetText(), pText);
    EXPECT_FLOAT_EQ(pBlock->m_fRemaining, 7.0f);
    EXPECT_FALSE(pBlock->IsInterruptible());
    EXPECT_TRUE(pBlock->IsLineStart());
    EXPECT_TRUE(pBlock->IsBlock());
    EXPECT_EQ(pBlock->m_bPassed, 0);

    testdata::SekensSpec spec;
    spec.items = Items();
    spec.subtitle = 4;
    spec.skippable = 1;
    spec.playOnce = 1;
    spec.replayDelay = 2;
    spec.idleInterval = 1;
    spec.selectionMode = 2;
    CKSekens* pSekens = Add<CKSekens>();
    ASSERT_TRUE(Load(pSekens, testdata::SekensRecord(spec))) << LastRecordError();
    EXPECT_EQ(pSekens->m_ui32ItemCount, 3u);
    EXPECT_TRUE(pSekens->m_ppItems[0]->IsBlock());
    EXPECT_FALSE(pSekens->m_ppItems[1]->IsBlock());
    EXPECT_TRUE(pSekens->m_ppItems[1]->IsInterruptible());
    EXPECT_EQ(pSekens->m_ppItems[1]->GetText(), nullptr);
    EXPECT_EQ(pSekens->m_i32SubtitleObject, 4);
    // Compares the whole word, so a flag set without being asked for fails the test as well.
    EXPECT_EQ(pSekens->m_ui32Flags, CKSekens::kFlagSubtitlesFollowSpeech | CKSekens::kFlagSkippable |
                                        CKSekens::kFlagPlayOnce);
    EXPECT_EQ(pSekens->m_ui32ReplayDelay, 2u);
    EXPECT_EQ(pSekens->m_ui32IdleInterval, 1u);
    EXPECT_EQ(pSekens->m_ui32SelectionMode, 2u);
    EXPECT_EQ(pSekens->m_i32CurrentItem, -1);

    // Each entry holds the spoken length, the volume and the segment. The -1 leaves the count at
    // the real number of entries, and 20 is the segment base.
    testdata::SekensLocSpec loc{1, {{2.0f, 0.5f, 3}, {0.0f, 1.0f, 0}, {1.5f, 0.75f, 4}}, -1, 20};
    ASSERT_TRUE(Load(pSekens, testdata::SekensLocRecord(loc), 2)) << LastRecordError();
    EXPECT_TRUE(pSekens->HasSpeech());
    EXPECT_FLOAT_EQ(pSekens->GetSpokenLength(2), 1.5f);
    EXPECT_FLOAT_EQ(pSekens->GetVolume(0), 0.5f);
    // The base of 20 plus the entry's own 4.
    EXPECT_EQ(pSekens->GetSegment(2), 24);
    EXPECT_EQ(pSekens->m_ui32SegmentBase, 20u);

    // The load only fills in the record's values; the pool of lines and the speech channel are
    // checked after this second step.
    pSekens->AfterLoad(0);
    EXPECT_EQ(pSekens->m_ui32PoolCapacity, 1u);  // one line start
    EXPECT_NE(pSekens->m_pSpeechChannel, nullptr);
}

TEST_F(SekensRecordTest, ASequenceSavesWhatItReads) {
    testdata::SekensSpec spec;
    spec.items = Items();
    spec.subtitle = 2;
    spec.interruptible = 1;
    spec.background = 1;
    spec.replayDelay = 1;
    spec.idleInterval = 0;
    spec.selectionMode = 1;
    const std::vector<uint8_t> level = testdata::RecordData(testdata::SekensRecord(spec));
    // There is one entry for each of the three items, the marker included, as the table is indexed
    // by item.
    const std::vector<uint8_t> loc =
        testdata::RecordData(testdata::SekensLocRecord({1, {{2.0f, 0.5f, 3}, {0.0f, 1.0f, 0}, {1.5f, 0.75f, 4}}, -1, 9}));
    CKSekens* pSekens = Add<CKSekens>();
    ASSERT_TRUE(scenetest::LoadRecord(pSekens, level, &m_Resolver, 0)) << LastRecordError();
    // Has to follow the level part, since the table is measured against the items loaded there.
    ASSERT_TRUE(scenetest::LoadRecord(pSekens, loc, &m_Resolver, 2)) << LastRecordError();
    // Pairs each part with the bytes it was loaded from, under the same number for loading and
    // saving.
    for (const auto& [iKind, expected] : {std::pair<int, const std::vector<uint8_t>*>{0, &level}, {2, &loc}}) {
        CKMemoryBuffer buffer;
        ASSERT_TRUE(buffer.Create(4096, 64));
        CKMemoryStream stream;
        stream.SetAccess(CKStream::ACCESS_WRITE);
        ASSERT_TRUE(stream.Open(&buffer, 0, 0));
        // Turns objects back into the reference numbers of the same resolver that loaded them;
        // with other numbers the bytes could not match.
        testdata::MapRefWriter writer(m_Resolver);
        stream.SetReferenceWriter(&writer);
        EXPECT_EQ(pSekens->Save(&stream, iKind), 1);
        // Closed before the buffer is read, so that the stream has finished with it.
        stream.Close();
        const std::vector<uint8_t> saved(buffer.GetData(), buffer.GetData() + buffer.GetSize());
        // Comparing bytes also catches a wrong field order or size, which a check of single fields
        // could miss.
        EXPECT_EQ(saved, *expected) << "kind " << iKind;
    }
}

TEST_F(SekensRecordTest, DamagedSequencesAreRefusedAndLeaveNothingBehind) {
    const std::vector<int32_t> items = Items();
    Thing stranger;
    // 901 resolves to an object that is not a sequence item, while 555 further down is not
    // registered at all; the two give different errors.
    m_Resolver.m_Objects[901] = &stranger;
    struct Case {
        const char* name;
        testdata::SekensSpec spec;
        const char* says;
    };
    std::vector<Case> cases;
    {
        testdata::SekensSpec s;
        s.items = items;
        // Replaces the count in the record while only three references follow it.
        s.itemCount = 1000;
        cases.push_back({"count past the record", s, "1000 items do not fit"});
    }
    {
        testdata::SekensSpec s;
        // No items follow. Multiplied by the size of a reference, this count would wrap in 32 bits
        // and could pass for a small one.
        s.itemCount = 0xFFFFFFFFll;
        cases.push_back({"huge count", s, "items do not fit"});
    }
    {
        testdata::SekensSpec s;
        s.items = {items[0], 901, items[2]};
        cases.push_back({"no item", s, "item 1 of 3 names no sequence item"});
    }
    {
        testdata::SekensSpec s;
        s.items = {items[0], 555};
        cases.push_back({"nothing", s, "item 1 of 2: names no object"});
    }
    for (const Case& c : cases) {
        // A new sequence for each case, so nothing from an earlier load can hide what this one
        // leaves behind.
        CKSekens* pSekens = Add<CKSekens>();
        ClearLastRecordError();
        EXPECT_FALSE(Load(pSekens, testdata::SekensRecord(c.spec))) << c.name;
        EXPECT_TRUE(Says("sequence record")) << c.name;
        EXPECT_TRUE(Says(c.says)) << c.name;
        EXPECT_EQ(pSekens->m_ui32ItemCount, 0u) << c.name;
        EXPECT_EQ(pSekens->m_ppItems, nullptr) << c.name;
    }
    // Cut short after the items.
    testdata::SekensSpec s;
    s.items = items;
    std::vector<uint8_t> bytes = testdata::RecordData(testdata::SekensRecord(s));
    // The items are read in full before the data runs out, so the refusal has to drop a list that
    // was already complete.
    bytes.resize(bytes.size() - 6);
    CKSekens* pSekens = Add<CKSekens>();
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(pSekens, bytes, &m_Resolver, 0));
    EXPECT_TRUE(Says("cut short"));
    EXPECT_EQ(pSekens->m_ppItems, nullptr);
}

TEST_F(SekensRecordTest, ALocalisationTableShorterThanTheItemsIsRefused) {
    testdata::SekensSpec spec;
    spec.items = Items();
    CKSekens* pSekens = Add<CKSekens>();
    ASSERT_TRUE(Load(pSekens, testdata::SekensRecord(spec))) << LastRecordError();
    // The third value of the localisation data replaces the entry count, with -1 keeping the real
    // one; cut is the number of bytes taken off the end.
    struct Case {
        testdata::SekensLocSpec loc;
        size_t cut;
        const char* says;
    } aCases[] = {
        {{1, {{1.0f, 1.0f, 0}, {1.0f, 1.0f, 0}}, -1, 0}, 0, "2 entries for 3 items"},
        {{0, {}, -1, 0}, 0, "0 entries for 3 items"},
        {{1, {{1.0f, 1.0f, 0}, {1.0f, 1.0f, 0}, {1.0f, 1.0f, 0}}, 40, 0}, 0, "40 entries do not fit"},
        {{1, {{1.0f, 1.0f, 0}, {1.0f, 1.0f, 0}, {1.0f, 1.0f, 0}}, -1, 0}, 2, "cut short"},
    };
    for (const Case& c : aCases) {
        std::vector<uint8_t> bytes = testdata::RecordData(testdata::SekensLocRecord(c.loc));
        bytes.resize(bytes.size() - c.cut);
        ClearLastRecordError();
        EXPECT_FALSE(scenetest::LoadRecord(pSekens, bytes, &m_Resolver, 2)) << c.says;
        EXPECT_TRUE(Says("sequence localisation record")) << c.says;
        EXPECT_TRUE(Says(c.says));
        // All cases use the same sequence, so the table has to be absent after each refusal.
        EXPECT_EQ(pSekens->m_pLocTable, nullptr) << c.says;
        // False even though three of the records announce speech: the setting must not be taken
        // over from a refused record.
        EXPECT_FALSE(pSekens->HasSpeech());
    }
    // A longer table is taken.
    testdata::SekensLocSpec longer{1, {{1.0f, 1.0f, 0}, {1.0f, 1.0f, 0}, {1.0f, 1.0f, 0}, {4.0f, 1.0f, 0}}, -1, 0};
    // Four entries for three items. Only a shorter table is refused, because it would leave items
    // without an entry.
    EXPECT_TRUE(Load(pSekens, testdata::SekensLocRecord(longer), 2)) << LastRecordError();
    EXPECT_TRUE(pSekens->HasSpeech());
}

TEST_F(SekensRecordTest, ABlockWhoseTextIsNoLocalisedTextIsRefused) {
    Thing stranger;
    // 902 exists but is no localised text, so the refusal comes from its type.
    m_Resolver.m_Objects[902] = &stranger;
    CKSekensBlock* pBlock = Add<CKSekensBlock>();
    testdata::SekensItemSpec spec;
    spec.text = 902;
    ClearLastRecordError();
    EXPECT_FALSE(Load(pBlock, testdata::SekensItemRecord(spec)));
    EXPECT_TRUE(Says("sequence block record"));
    EXPECT_EQ(pBlock->GetText(), nullptr);
    // And one cut short in its block part.
    std::vector<uint8_t> bytes = testdata::RecordData(testdata::SekensItemRecord(testdata::SekensItemSpec{}));
    // One missing byte is enough to refuse the record.
    bytes.pop_back();
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(pBlock, bytes, &m_Resolver, 0));
    EXPECT_TRUE(Says("cut short"));
}

TEST_F(SekensRecordTest, TheServiceRefusesDamagedRecords) {
    Thing stranger;
    m_Resolver.m_Objects[903] = &stranger;
    CKSekens* pSekens = Simple({1.0f});
    const int32_t i32Sekens = RefOf(pSekens);
    // The kind chooses the service's part: 0 is the list of sequences and 1 the table of delays.
    struct Case {
        int kind;
        testdata::Record record;
        const char* says;
    } aCases[] = {
        {0, testdata::SekensRefListRecord({i32Sekens}, 5), "5 sequences do not fit"},
        {0, testdata::SekensRefListRecord({}, 0x7FFFFFFF), "sequences do not fit"},
        {0, testdata::SekensRefListRecord({i32Sekens, 903}), "sequence 1 names an object of category 12"},
        {0, testdata::SekensRefListRecord({-1}), "sequence 0 names no object"},
        {1, testdata::SekensorDelayRecord({{1.0f, 2.0f}, 300}), "300 delays do not fit"},
        {1, testdata::SekensorDelayRecord({{}, 0xFFFFFFFFll}), "delays do not fit"},
    };
    for (const Case& c : aCases) {
        ClearLastRecordError();
        EXPECT_FALSE(Load(m_pService.get(), c.record, c.kind)) << c.says;
        EXPECT_TRUE(Says("sequence service record")) << c.says;
        EXPECT_TRUE(Says(c.says));
    }
    // Nothing changed: the sequence and the delay table are still there.
    EXPECT_EQ(m_pService->GetSekens(0), pSekens);
    EXPECT_EQ(m_pService->m_ui32SekensCount, 1u);
    EXPECT_FLOAT_EQ(m_pService->GetDelay(kTenSeconds), 10.0f);
    // A good level part replaces the array; the localisation pass reaches every sequence.
    CKSekens* pOther = Simple({1.0f});
    // Names the sequences in reverse order of creation, so the checks below prove that the
    // record's order is the one kept.
    ASSERT_TRUE(Load(m_pService.get(), testdata::SekensRefListRecord({RefOf(pOther), i32Sekens}), 0))
        << LastRecordError();
    EXPECT_EQ(m_pService->GetSekens(0), pOther);
    EXPECT_EQ(m_pService->GetSekens(1), pSekens);
    // The localisation pass has no count or references of its own: one table follows another in
    // the order of the list, the first for pOther and the second for pSekens.
    testdata::ByteWriter both;
    testdata::SekensLocRecord({1, {{3.0f, 1.0f, 0}}, -1, 0})(both);
    testdata::SekensLocRecord({0, {{2.0f, 1.0f, 0}}, -1, 0})(both);
    ASSERT_TRUE(scenetest::LoadRecord(m_pService.get(), both.bytes, &m_Resolver, 2)) << LastRecordError();
    EXPECT_TRUE(pOther->HasSpeech());
    // Together with the speech flag above, this shows that each sequence received its own table
    // and not its neighbour's.
    EXPECT_FLOAT_EQ(pSekens->GetSpokenLength(0), 2.0f);
    // A sequence whose table is short fails the whole pass.
    testdata::ByteWriter shortTable;
    // An empty table for the first sequence in the list, which has one item.
    testdata::SekensLocRecord({1, {}, -1, 0})(shortTable);
    ClearLastRecordError();
    EXPECT_FALSE(scenetest::LoadRecord(m_pService.get(), shortTable.bytes, &m_Resolver, 2));
    // The message comes from the sequence's own check, so the service passes on the failure and
    // its reason.
    EXPECT_TRUE(Says("0 entries for 1 items"));
}

}  // namespace
}  // namespace sekenstest
