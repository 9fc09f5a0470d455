/*
 * Sets up a rig with a root domain and a recording target, and offers helpers that fill in a
 * record and load it. Records name objects by the reference number they have in the rig, and RefOf
 * finds that number for a pointer. Parts are therefore made before whatever lists them: condition,
 * trigger, then domain. Afterwards m_Log shows which conditions were evaluated and the target
 * shows which actions were sent.
 */
#pragma once
// A trigger service whose root domain the test fills: triggers over scripted or event
// conditions, actions sent to a recording target, and child domains.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/ScriptRig.h"

namespace triggertest {

using scripttest::Message;
using scripttest::MessageTarget;
using scripttest::ScriptedCondition;
using scripttest::ScriptRig;

class TriggerFixture : public testing::Test {
protected:
    static constexpr int32_t REF_ROOT = 1;
    static constexpr int32_t REF_TARGET = 2;

    void SetUp() override {
        m_pRoot = m_Rig.Add<CKTriggerDomain>(REF_ROOT);
        m_pTarget = m_Rig.Add<MessageTarget>(REF_TARGET);
        // The service's record names the root by reference, so the root has to be in the rig
        // first.
        m_Rig.LoadService(REF_ROOT);
    }

    int32_t RefOf(const CKObject* a_pObject) const {
        for (const auto& [i32Ref, pObject] : m_Rig.m_Resolver.m_Objects)
            if (pObject == a_pObject) return i32Ref;
        // A fatal assertion needs a void function, so this marks the test as failed and lets it go
        // on with kNoRef.
        ADD_FAILURE() << "an object the rig does not map";
        return testdata::kNoRef;
    }
    // An action sending the message to the recording target, with an int parameter.
    testdata::TriggerActionSpec ToTarget(uint16_t a_ui16Message, uint32_t a_ui32Word = 0) const {
        return {REF_TARGET, a_ui16Message, 1, a_ui32Word, testdata::kNoRef};
    }
    testdata::TriggerActionSpec ToObject(const CKObject* a_pObject, uint16_t a_ui16Message) const {
        return {RefOf(a_pObject), a_ui16Message, 1, 0, testdata::kNoRef};
    }

    // A condition that answers a_bResult and logs its name when evaluated.
    ScriptedCondition* MakeCondition(const char* a_szName, bool a_bResult) {
        auto* pCondition = m_Rig.Add<ScriptedCondition>(m_i32NextRef++);
        pCondition->m_szName = a_szName;
        pCondition->m_bResult = a_bResult;
        pCondition->m_pLog = &m_Log;
        return pCondition;
    }
    CKTrigger* MakeTrigger(const CKCondition* a_pCondition, std::vector<testdata::TriggerActionSpec> a_Actions = {},
                           uint8_t a_ui8Always = 0, std::vector<int32_t> a_Events = {}) {
        testdata::TriggerSpec spec;
        spec.condition = RefOf(a_pCondition);
        spec.actions = std::move(a_Actions);
        spec.always = a_ui8Always;
        spec.events = std::move(a_Events);
        // Loading takes the actions out of the service's pool, so each trigger made lowers what
        // GetActionsLeft() reports.
        return m_Rig.Make<CKTrigger>(m_i32NextRef++, testdata::TriggerRecord(spec));
    }
    // A trigger over a new scripted condition that sends a_ui16Message to the target.
    CKTrigger* MakeScriptedTrigger(const char* a_szName, bool a_bResult, uint16_t a_ui16Message, uint8_t a_ui8Always = 0) {
        return MakeTrigger(MakeCondition(a_szName, a_bResult), {ToTarget(a_ui16Message)}, a_ui8Always);
    }
    // The domain is mapped but not loaded, which lets records refer to one another in whatever
    // order they are loaded.
    CKTriggerDomain* AddDomain() { return m_Rig.Add<CKTriggerDomain>(m_i32NextRef++); }
    void LoadDomain(CKTriggerDomain* a_pDomain, uint32_t a_ui32Flags, const std::vector<CKTriggerDomain*>& a_Children,
                    const std::vector<CKTrigger*>& a_Triggers, int32_t a_i32Synchro = testdata::kNoRef) {
        testdata::TriggerDomainSpec spec;
        spec.flags = a_ui32Flags;
        for (const CKTriggerDomain* p : a_Children) spec.children.push_back(RefOf(p));
        for (const CKTrigger* p : a_Triggers) spec.triggers.push_back(RefOf(p));
        spec.synchro = a_i32Synchro;
        // A failed assertion leaves only this helper; the calling test runs on, marked as failed.
        ASSERT_TRUE(m_Rig.Load(a_pDomain, testdata::TriggerDomainRecord(spec))) << LastRecordError();
    }
    std::vector<uint16_t> SentMessages() const {
        std::vector<uint16_t> ids;
        for (const Message& m : m_pTarget->m_Messages) ids.push_back(m.id);
        return ids;
    }
    void ClearRecords() {
        // Dirty marks, active bits and the counters of the conditions stay as they are.
        m_pTarget->m_Messages.clear();
        m_Log.clear();
    }

    ScriptRig m_Rig;
    CKTriggerDomain* m_pRoot = nullptr;
    MessageTarget* m_pTarget = nullptr;
    std::vector<std::string> m_Log;
    // Starts well clear of REF_ROOT and REF_TARGET and goes up with each object made, so that no
    // two share a number.
    int32_t m_i32NextRef = 100;
};

constexpr uint32_t kActive = CKTriggerDomain::kFlagActive;
constexpr uint32_t kInitial = CKTriggerDomain::kFlagInitiallyActive;
constexpr uint32_t kExclusive = CKTriggerDomain::kFlagExclusive;

}  // namespace triggertest
