// Trigger domains: the walk (children first, dirty and always triggers, exclusive
// domains), the on, off and toggle messages, the query of the active bit, and the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripting/triggers/TriggerFixture.h"

namespace triggertest {

// Builds small trees of trigger domains from records and checks which conditions are evaluated,
// which messages reach the recording target and what state is left behind. The walk tests mark
// triggers dirty by hand or load them as always triggers, then run a frame through m_Rig.Update()
// or call Evaluate() on one domain. Records name other objects by reference, so children and
// triggers have to be in the rig before LoadDomain lists them. The remaining tests drive
// HandleMessage and BindQuery directly, or load records that have to be refused and then look at
// what the refusal left.
class DomainWalk : public TriggerFixture {};

TEST_F(DomainWalk, OnlyDirtyOrAlwaysTriggersAreEvaluatedAndATrueConditionFires) {
    CKTrigger* pDirty = MakeScriptedTrigger("dirty", true, 0x10);
    CKTrigger* pIdle = MakeScriptedTrigger("idle", true, 0x11);
    CKTrigger* pAlways = MakeScriptedTrigger("always", true, 0x12, 1);
    CKTrigger* pFalse = MakeScriptedTrigger("false", false, 0x13, 1);
    LoadDomain(m_pRoot, kActive | kInitial, {}, {pDirty, pIdle, pAlways, pFalse});
    // pIdle is the one trigger with neither a dirty mark nor the always flag. Its condition would
    // answer true, so its absence from the log shows that it was not evaluated at all.
    pDirty->m_ui8Dirty = 1;
    m_Rig.Update();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"dirty", "always", "false"}));
    EXPECT_EQ(SentMessages(), (std::vector<uint16_t>{0x10, 0x12}));
    EXPECT_EQ(pDirty->m_ui8Dirty, 0);
    EXPECT_EQ(static_cast<ScriptedCondition*>(pDirty->m_pCondition)->m_iResets, 1) << "reset after it fired";
    // Evaluation alone resets nothing: pFalse was evaluated in the same frame, but did not fire.
    EXPECT_EQ(static_cast<ScriptedCondition*>(pFalse->m_pCondition)->m_iResets, 0);
    ClearRecords();
    m_Rig.Update();
    EXPECT_EQ(SentMessages(), std::vector<uint16_t>{0x12}) << "the always trigger fires every frame";
    ClearRecords();
    // The log was emptied just before, and pAlways would write to it in any frame that walks the
    // root, so one run in any of the three states would show.
    for (uint32_t ui32State : {CKTimer::SUSPENDED, CKTimer::STOPPED, CKTimer::PAUSED}) m_Rig.Update(ui32State);
    EXPECT_TRUE(m_Log.empty()) << "nothing while the timer does not run";
}

TEST_F(DomainWalk, ChildrenComeFirstAndAnInactiveChildIsSkippedWholly) {
    CKTriggerDomain* pOn = AddDomain();
    CKTriggerDomain* pOff = AddDomain();
    CKTriggerDomain* pUnderOff = AddDomain();
    // Every trigger here is an always trigger, so a name can be missing from the log only because
    // its domain was skipped. pUnderOff is active itself, but is reached only through pOff.
    LoadDomain(pUnderOff, kActive, {}, {MakeScriptedTrigger("under off", true, 1, 1)});
    // kInitial without kActive leaves the domain off: the walk goes by the active bit alone.
    LoadDomain(pOff, kInitial, {pUnderOff}, {MakeScriptedTrigger("off", true, 2, 1)});
    LoadDomain(pOn, kActive, {}, {MakeScriptedTrigger("on", true, 3, 1)});
    LoadDomain(m_pRoot, kActive, {pOff, pOn}, {MakeScriptedTrigger("root", true, 4, 1)});
    m_Rig.Update();
    EXPECT_EQ(m_Log, (std::vector<std::string>{"on", "root"}));
}

struct ExclusiveCase {
    const char* name;
    uint32_t flags;
    uint8_t alwaysC;
    // Messages expected from two Evaluate() calls in a row with no new signal between them; an
    // empty list means that nothing fires.
    std::vector<uint16_t> firstFrame, secondFrame;
};

TEST_F(DomainWalk, AnExclusiveDomainFiresItsFirstTrueTriggerOnly) {
    // In the exclusive cases A fires 0xA, while B and C lose their dirty marks without firing. The
    // second evaluation then finds nothing to do, unless C is an always trigger: A and B are clean
    // by then, so C is the first true one and sends 0xC.
    for (const ExclusiveCase& c :
         {ExclusiveCase{"exclusive", kActive | kExclusive, 0, {0xA}, {}},
          ExclusiveCase{"exclusive, C always", kActive | kExclusive, 1, {0xA}, {0xC}},
          ExclusiveCase{"not exclusive", kActive, 0, {0xA, 0xB, 0xC}, {}}}) {
        ClearRecords();
        CKTrigger* pA = MakeScriptedTrigger("A", true, 0xA);
        CKTrigger* pB = MakeScriptedTrigger("B", true, 0xB);
        CKTrigger* pC = MakeScriptedTrigger("C", true, 0xC, c.alwaysC);
        // The domain is not hung under the root, as Evaluate() is called on it directly. A new one
        // for each case keeps the triggers of the case before out of the walk.
        CKTriggerDomain* pDomain = AddDomain();
        LoadDomain(pDomain, c.flags, {}, {pA, pB, pC});
        for (CKTrigger* p : {pA, pB, pC}) p->m_ui8Dirty = 1;
        pDomain->Evaluate();
        EXPECT_EQ(SentMessages(), c.firstFrame) << c.name;
        // A mark left on B or C would make it fire in the second evaluation, where only an always
        // trigger may.
        EXPECT_EQ(pB->m_ui8Dirty + pC->m_ui8Dirty, 0) << c.name << ": the others' signals are spent";
        ClearRecords();
        pDomain->Evaluate();
        EXPECT_EQ(SentMessages(), c.secondFrame) << c.name;
    }
}

TEST_F(DomainWalk, ATriggerSwitchingItsOwnDomainOffLetsTheWalkGoOn) {
    CKTriggerDomain* pDomain = AddDomain();
    // The action is aimed at the domain itself, not at the recording target, so the off message
    // does not turn up in SentMessages().
    CKTrigger* pOff = MakeTrigger(MakeCondition("off", true), {ToObject(pDomain, CKTriggerDomain::kMsgOff)});
    CKTrigger* pAfter = MakeScriptedTrigger("after", true, 0x77);
    LoadDomain(pDomain, kActive, {}, {pOff, pAfter});
    LoadDomain(m_pRoot, kActive, {pDomain}, {});
    pOff->m_ui8Dirty = pAfter->m_ui8Dirty = 1;
    m_Rig.Update();
    EXPECT_FALSE(pDomain->IsActive());
    // The active bit is cleared in the middle of the list and "after" is still evaluated: the bit
    // decides whether a walk enters a domain, not whether it finishes.
    EXPECT_EQ(m_Log, (std::vector<std::string>{"off", "after"}));
    EXPECT_EQ(SentMessages(), std::vector<uint16_t>{0x77});
    EXPECT_EQ(static_cast<ScriptedCondition*>(pAfter->m_pCondition)->m_iDeactivations, 1) << "told when the domain went off";
    ClearRecords();
    // Marked again, so that the empty log below cannot be put down to a clean trigger.
    pAfter->m_ui8Dirty = 1;
    m_Rig.Update();
    EXPECT_TRUE(m_Log.empty()) << "the domain is off now";
    EXPECT_EQ(pAfter->m_ui8Dirty, 1) << "it stays dirty until its domain is on again";
}

class DomainMessages : public TriggerFixture {};

struct MessageCase {
    const char* name;
    uint32_t flags;
    uint16_t message;
    // 0 when the domain took the message, 1 when it is not one of its own.
    int answer;
    bool activeAfter;
    int activations, deactivations;  // of the own trigger's and the child's conditions each
};

TEST_F(DomainMessages, OnOffAndToggleSwitchTheDomainAndTellItsConditions) {
    // On, off and toggle are 0x2200 to 0x2202, and 0x21FF and 0x2203 are the values right outside
    // them. A message that changes nothing, such as on when already on, is still answered with 0
    // but tells no condition.
    for (const MessageCase& c : {MessageCase{"on when off", 0, 0x2200, 0, true, 1, 0},
                                 MessageCase{"on when on", kActive, 0x2200, 0, true, 0, 0},
                                 MessageCase{"off when on", kActive, 0x2201, 0, false, 0, 1},
                                 MessageCase{"off when off", 0, 0x2201, 0, false, 0, 0},
                                 MessageCase{"toggle on", 0, 0x2202, 0, true, 1, 0},
                                 MessageCase{"toggle off", kActive, 0x2202, 0, false, 0, 1},
                                 MessageCase{"below the range", kActive, 0x21FF, 1, true, 0, 0},
                                 MessageCase{"above the range", 0, 0x2203, 1, false, 0, 0},
                                 MessageCase{"a camera message", kActive, 0x700, 1, true, 0, 0}}) {
        // New conditions for each case, so that no count carries over from the one before.
        ScriptedCondition* pOwn = MakeCondition("own", true);
        ScriptedCondition* pChilds = MakeCondition("child's", true);
        CKTriggerDomain* pChild = AddDomain();
        // The child is loaded inactive and its condition is still expected to be told: the notice
        // goes down the tree whatever the child's own bit says.
        LoadDomain(pChild, 0, {}, {MakeTrigger(pChilds)});
        CKTriggerDomain* pDomain = AddDomain();
        LoadDomain(pDomain, c.flags, {pChild}, {MakeTrigger(pOwn)});
        EXPECT_EQ(pDomain->HandleMessage(c.message, nullptr), c.answer) << c.name;
        EXPECT_EQ(pDomain->IsActive(), c.activeAfter) << c.name;
        EXPECT_FALSE(pChild->IsActive()) << c.name << ": a child's active bit is its own";
        for (ScriptedCondition* p : {pOwn, pChilds}) {
            EXPECT_EQ(p->m_iActivations, c.activations) << c.name << ", " << p->m_szName;
            EXPECT_EQ(p->m_iDeactivations, c.deactivations) << c.name << ", " << p->m_szName;
        }
    }
}

TEST_F(DomainMessages, ConditionsAreToldFromTheLastChildToTheFirstThenTheOwnTriggersLastToFirst) {
    std::vector<std::string> order;
    // Writes the name on activation and the name with a minus on deactivation into one shared
    // list. The counters of ScriptedCondition are kept per condition and could not show the order
    // between them.
    struct OrderCondition : ScriptedCondition {
        std::vector<std::string>* pOrder = nullptr;
        void Activate() override { pOrder->push_back(m_szName); }
        void Deactivate() override { pOrder->push_back(std::string("-") + m_szName); }
    };
    auto make = [&](const char* a_szName) {
        auto* p = m_Rig.Add<OrderCondition>(m_i32NextRef++);
        p->m_szName = a_szName;
        p->pOrder = &order;
        return MakeTrigger(p);
    };
    CKTriggerDomain* pFirst = AddDomain();
    CKTriggerDomain* pSecond = AddDomain();
    LoadDomain(pFirst, 0, {}, {make("c1")});
    LoadDomain(pSecond, 0, {}, {make("c2")});
    // Loaded inactive, since an on message to an active domain would tell nobody.
    LoadDomain(m_pRoot, 0, {pFirst, pSecond}, {make("t1"), make("t2")});
    m_pRoot->HandleMessage(CKTriggerDomain::kMsgOn, nullptr);
    // The root is on by now, so the toggle acts as an off message and yields the names with a
    // minus.
    m_pRoot->HandleMessage(CKTriggerDomain::kMsgToggle, nullptr);
    // Children c1, c2 and triggers t1, t2 are each gone through from the back, children first.
    // Switching off keeps that order and does not mirror it.
    EXPECT_EQ(order, (std::vector<std::string>{"c2", "c1", "t2", "t1", "-c2", "-c1", "-t2", "-t1"}));
}

TEST_F(DomainMessages, QueryOneReadsTheActiveBit) {
    LoadDomain(m_pRoot, kActive, {}, {});
    CKQueryBinding binding;
    binding.m_ui32QueryId = CKTriggerDomain::kActiveQuery;
    EXPECT_EQ(m_pRoot->BindQuery(&binding, 1), 1) << "another kind binds nothing";
    EXPECT_FALSE(binding.IsBound());
    binding.m_ui32QueryId = 2;
    EXPECT_EQ(m_pRoot->BindQuery(&binding, 0), 1);
    EXPECT_FALSE(binding.IsBound());
    binding.m_ui32QueryId = CKTriggerDomain::kActiveQuery;
    // Fatal if it fails, because the lines below call through the binding.
    ASSERT_EQ(m_pRoot->BindQuery(&binding, 0), 0);
    EXPECT_EQ(binding.m_ui32Kind, CKQueryBinding::PREDICATE);
    EXPECT_TRUE(binding.Evaluate(binding.m_pObject, 0));
    m_pRoot->HandleMessage(CKTriggerDomain::kMsgOff, nullptr);
    // The binding is not made again after the message: it reads the bit at each call and keeps no
    // copy from when it was bound.
    EXPECT_FALSE(binding.Evaluate(binding.m_pObject, 0));
}

class DomainRecord : public TriggerFixture {};

struct DomainRefusal {
    const char* name;
    std::vector<int32_t> children, triggers;
    // Counts written into the record; -1 stands for the true length of the list. With 1000 and an
    // empty list the record promises more than it holds.
    int64_t childCount, triggerCount;
    const char* error;
};

TEST_F(DomainRecord, ListsItCannotHoldRefuseTheRecord) {
    CKTriggerDomain* pFree = AddDomain();
    CKTriggerDomain* pHeld = AddDomain();
    CKTriggerDomain* pParent = AddDomain();
    CKTriggerDomain* pDomain = AddDomain();
    CKTrigger* pTrigger = MakeTrigger(MakeCondition("c", true));
    // This gives pHeld an owner and makes pParent an ancestor of pDomain, which the held and loop
    // cases below need.
    LoadDomain(pParent, 0, {pHeld, pDomain}, {});
    // NONE is a number no object in the rig has, so it resolves to null.
    const int32_t FREE = RefOf(pFree), HELD = RefOf(pHeld), PARENT = RefOf(pParent), SELF = RefOf(pDomain),
                  TRIGGER = RefOf(pTrigger), NONE = 9999;
    // A child is claimed as its entry is read: in {FREE, FREE} the first entry takes pFree, and
    // the second, number 1 of 2, finds it held.
    for (const DomainRefusal& c :
         {DomainRefusal{"children past the end", {}, {}, 1000, -1, "1000 child domains and 0 triggers do not fit"},
          DomainRefusal{"triggers past the end", {}, {TRIGGER}, -1, 70000, "0 child domains and 70000 triggers"},
          DomainRefusal{"a null child", {FREE, NONE}, {}, -1, -1, "child domain 1 of 2 is null"},
          DomainRefusal{"a trigger for a child", {TRIGGER}, {}, -1, -1, "child domain 0 of 1 is no trigger domain"},
          DomainRefusal{"itself as a child", {SELF}, {}, -1, -1, "child domain 0 of 1 holds this domain"},
          DomainRefusal{"its parent as a child", {PARENT}, {}, -1, -1, "child domain 0 of 1 holds this domain: the domains loop"},
          DomainRefusal{"a child of another domain", {HELD}, {}, -1, -1, "child domain 0 of 1 is already held"},
          DomainRefusal{"a child twice", {FREE, FREE}, {}, -1, -1, "child domain 1 of 2 is already held"},
          DomainRefusal{"a null trigger", {FREE}, {TRIGGER, NONE}, -1, -1, "trigger 1 of 2 is null"},
          DomainRefusal{"a domain for a trigger", {}, {FREE}, -1, -1, "trigger 0 of 1 is no trigger"}}) {
        testdata::TriggerDomainSpec spec{kActive, c.children, c.triggers, c.childCount, c.triggerCount, testdata::kNoRef};
        EXPECT_FALSE(m_Rig.Load(pDomain, testdata::TriggerDomainRecord(spec))) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("trigger domain record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // A refusal keeps nothing: in the null trigger case FREE and TRIGGER were good entries,
        // yet neither list may hold them.
        EXPECT_TRUE(pDomain->m_Children.empty() && pDomain->m_Triggers.empty()) << c.name;
        // If pFree kept its parent, a later case would fail on the wrong entry: "a child twice"
        // would report child 0 instead of child 1.
        EXPECT_EQ(pFree->m_pParent, nullptr) << c.name << ": a child taken is let go";
        EXPECT_EQ(pHeld->m_pParent, pParent) << c.name;
        ClearLastRecordError();
    }
    // What stands is a tree: every walk ends.
    pParent->SetActive(true);
    // Both are switched on by hand, because the walk skips an inactive domain and would not get
    // down to pDomain.
    pDomain->SetActive(true);
    pParent->Evaluate();
    pParent->ResetToInitialPass();
    pParent->StopRunningPass();
}

// The walks recurse once per level: a chain of domains past the bound is refused, linked
// from the top or from the bottom.
TEST_F(DomainRecord, NestingPastTheBoundIsRefusedInEitherLoadOrder) {
    for (bool bTopFirst : {true, false}) {
        for (uint32_t ui32Levels : {CKTriggerDomain::kMaxDepth, CKTriggerDomain::kMaxDepth + 1}) {
            std::vector<CKTriggerDomain*> chain;
            for (uint32_t i = 0; i < ui32Levels; ++i) chain.push_back(AddDomain());
            bool bAllLoaded = true;
            for (uint32_t k = 0; k < ui32Levels; ++k) {
                // With three levels, top first loads 0, 1, 2 and bottom first 2, 1, 0. The link
                // that goes one too deep is therefore met at different ends of the chain.
                const uint32_t i = bTopFirst ? k : ui32Levels - 1 - k;
                testdata::TriggerDomainSpec spec;
                spec.flags = kActive;
                if (i + 1 < ui32Levels) spec.children.push_back(RefOf(chain[i + 1]));
                // Load stands left of the && so that it runs for each level even after a refusal;
                // the other way round the rest of the chain would stay unloaded.
                bAllLoaded = m_Rig.Load(chain[i], testdata::TriggerDomainRecord(spec)) && bAllLoaded;
            }
            const std::string error = LastRecordError();
            EXPECT_EQ(bAllLoaded, ui32Levels <= CKTriggerDomain::kMaxDepth) << ui32Levels << " levels, top first " << bTopFirst;
            if (!bAllLoaded) EXPECT_NE(error.find("nests the domains too deep"), std::string::npos) << error;
            // After a refusal the chain is cut at the refused link, and walking what hangs below
            // the top must still come to an end.
            chain[0]->Evaluate();
            chain[0]->StopRunningPass();
            ClearLastRecordError();
        }
    }
}

TEST_F(DomainRecord, ItReadsItsFlagsListsAndSynchro) {
    CKTriggerDomain* pChild = AddDomain();
    CKTrigger* pTrigger = MakeTrigger(MakeCondition("c", true));
    auto* pSynchro = m_Rig.Add<CKTriggerSynchro>(m_i32NextRef++);
    CKTriggerDomain* pDomain = AddDomain();
    // kActive is left out, which shows that being initially active does not set the active bit on
    // load.
    LoadDomain(pDomain, kExclusive | kInitial, {pChild}, {pTrigger}, RefOf(pSynchro));
    EXPECT_TRUE(pDomain->IsExclusive());
    EXPECT_TRUE(pDomain->IsInitiallyActive());
    EXPECT_FALSE(pDomain->IsActive());
    EXPECT_EQ(pDomain->m_Children, std::vector<CKTriggerDomain*>{pChild});
    EXPECT_EQ(pDomain->m_Triggers, std::vector<CKTrigger*>{pTrigger});
    EXPECT_EQ(pDomain->m_pSynchro, pSynchro);
    EXPECT_EQ(pChild->m_pParent, pDomain);
    // Loaded again, it lets its old children go first.
    LoadDomain(pDomain, 0, {}, {});
    // A child that kept its old parent would be refused as already held by the next domain that
    // lists it.
    EXPECT_EQ(pChild->m_pParent, nullptr);
}

}  // namespace triggertest
