// The trigger synchro: entries found by key that switch their domains, and its record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/triggers/TriggerFixture.h"

namespace triggertest {

class Synchro : public TriggerFixture {};

// Comparing the saved bytes with the whole input covers what the field checks leave out, such as
// the empty second entry.
TEST_F(Synchro, ItSavesWhatItLoads) {
    CKTriggerDomain* pA = AddDomain();
    CKTriggerDomain* pB = AddDomain();
    testdata::TriggerSynchroSpec spec;
    // An entry is given as its domain references, its key and a count. With -1 the record carries
    // the number of domains listed; a refusal case below puts 300 there to claim more. Domain pB
    // sits in two entries, since a domain may be shared.
    spec.entries = {{{RefOf(pA), RefOf(pB)}, 3, -1}, {{}, 0, -1}, {{RefOf(pB)}, 7, -1}};
    spec.link = REF_TARGET;
    const std::vector<uint8_t> bytes = testdata::RecordData(testdata::TriggerSynchroRecord(spec));
    CKTriggerSynchro synchro;
    ASSERT_TRUE(scenetest::LoadRecord(&synchro, bytes, &m_Rig.m_Resolver)) << LastRecordError();
    ASSERT_EQ(synchro.m_Entries.size(), 3u);
    EXPECT_EQ(synchro.m_Entries[0].m_Domains, (std::vector<CKTriggerDomain*>{pA, pB}));
    EXPECT_EQ(synchro.m_Entries[2].m_ui32Key, 7u);
    EXPECT_EQ(synchro.GetLinkedModule(), m_pTarget);
    testdata::MapRefWriter writer(m_Rig.m_Resolver);
    EXPECT_EQ(scenetest::SavedRecord(&synchro, &writer), bytes);
    // Other kinds neither read nor write.
    int32_t i32End = -1;
    // Loaded as kind 4, the same bytes still count as success, but the end position stays 0 and no
    // entry appears.
    CKTriggerSynchro other;
    EXPECT_TRUE(scenetest::LoadRecord(&other, bytes, &m_Rig.m_Resolver, 4, &i32End));
    EXPECT_EQ(i32End, 0);
    EXPECT_TRUE(other.m_Entries.empty());
}

TEST_F(Synchro, AnEntrySwitchesItsDomainsWhateverItsStoredState) {
    ScriptedCondition* pCondition = MakeCondition("c", true);
    CKTriggerDomain* pA = AddDomain();
    CKTriggerDomain* pB = AddDomain();
    LoadDomain(pA, 0, {}, {MakeTrigger(pCondition)});
    LoadDomain(pB, kActive, {}, {});
    CKTriggerSynchro synchro;
    testdata::TriggerSynchroSpec spec;
    // Key 2 occurs twice with different domains, so the lookup has to settle on the first match,
    // the entry holding pA.
    spec.entries = {{{RefOf(pA)}, 2, -1}, {{RefOf(pB)}, 5, -1}, {{RefOf(pB)}, 2, -1}};
    ASSERT_TRUE(m_Rig.Load(&synchro, testdata::TriggerSynchroRecord(spec)));
    EXPECT_EQ(synchro.FindEntry(4), nullptr);
    auto* pEntry = static_cast<CKTriggerSynchroEntry*>(synchro.FindEntry(2));
    ASSERT_EQ(pEntry, &synchro.m_Entries[0]) << "the first entry of the key";
    EXPECT_EQ(pEntry->m_ui8Active, 0);
    pEntry->SetActive(1);
    pEntry->SetActive(1);
    EXPECT_TRUE(pA->IsActive());
    EXPECT_EQ(pEntry->m_ui8Active, 1);
    EXPECT_EQ(pCondition->m_iActivations, 2) << "the stored state is not consulted";
    pEntry->SetActive(0);
    EXPECT_FALSE(pA->IsActive());
    EXPECT_EQ(pCondition->m_iDeactivations, 1);
    // Domain pB was loaded active while this entry was never switched on, and switching off must
    // still reach it.
    synchro.FindEntry(5)->SetActive(0);
    EXPECT_FALSE(pB->IsActive());
}

TEST_F(Synchro, CountsAndDomainsItCannotHoldRefuseTheRecord) {
    CKTriggerDomain* pA = AddDomain();
    struct Case {
        const char* name;
        testdata::TriggerSynchroSpec spec;
        const char* error;
    };
    // The number after the entry list is the entry count claimed, so 500 is announced where one
    // entry follows. Indices in the messages start at 0: reference 9999 is the second domain of
    // the second entry, hence entry 1, domain 1 of 2.
    for (const Case& c :
         {Case{"entries past the end", {{{{RefOf(pA)}, 1, -1}}, 500, testdata::kNoRef}, "500 entries do not fit"},
          Case{"domains past the end", {{{{RefOf(pA)}, 1, 300}}, -1, testdata::kNoRef}, "entry 0: 300 domains do not fit"},
          Case{"a null domain", {{{{}, 1, -1}, {{RefOf(pA), 9999}, 2, -1}}, -1, testdata::kNoRef},
               "entry 1: domain 1 of 2 is null"},
          Case{"a target for a domain", {{{{REF_TARGET}, 1, -1}}, -1, testdata::kNoRef},
               "entry 0: domain 0 of 1 is no trigger domain"}}) {
        CKTriggerSynchro synchro;
        EXPECT_FALSE(m_Rig.Load(&synchro, testdata::TriggerSynchroRecord(c.spec))) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("trigger synchro record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(synchro.m_Entries.empty()) << c.name;
        // In the null domain case entry 0 has key 1 and is sound in itself, yet it must not
        // survive the refusal of entry 1.
        EXPECT_EQ(synchro.FindEntry(1), nullptr) << c.name;
        ClearLastRecordError();
    }
}

}  // namespace triggertest
