// The trigger service: its pools and their record, the events raised by lists and
// lowered after the update, the domain passes, and the registration in the directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/CKYellowPages.h"
#include "scripting/triggers/TriggerFixture.h"

namespace triggertest {

// Runs the trigger service as a whole: events raised through lists, the passes over the domains,
// the pools its record sizes, and its entry in the directory. The event tests build a trigger
// whose condition holds while its event is raised, signal the event through a list and run a
// frame. The outcome is read from the sent messages, the dirty marks, the raised state and the
// length of the queue. The record tests load totals and check how triggers and event lists draw on
// them. The kind and directory tests use no fixture and create their objects themselves.
class ServiceEvents : public TriggerFixture {
protected:
    // A trigger that fires when its bool event (latched or not) is raised.
    struct EventTrigger {
        CKTrigger* trigger;
        CKComparedData* event;
    };
    EventTrigger MakeEventTrigger(bool a_bLatched, uint16_t a_ui16Message) {
        // The references form a ring: the event names the trigger, the comparator the event, and
        // the trigger the comparator. The trigger is put in the rig unloaded to get its number,
        // and loaded last.
        auto* pTrigger = m_Rig.Add<CKTrigger>(m_i32NextRef++);
        const int32_t i32Trigger = RefOf(pTrigger);
        auto* pEvent = m_Rig.Make<CKComparedData>(m_i32NextRef++,
                                                  testdata::ComparedDataRecord(testdata::EventOperand(i32Trigger, a_bLatched)));
        auto* pOne = m_Rig.Make<CKComparedData>(m_i32NextRef++, testdata::ComparedDataRecord(testdata::ByteConstant(1)));
        // Compares the event with the byte 1, so the condition is true while the event is raised
        // and false once it is lowered.
        auto* pComparator = m_Rig.Make<CKComparator>(
            m_i32NextRef++, testdata::ComparatorRecord({CKComparator::OP_EQUAL, RefOf(pEvent), RefOf(pOne)}));
        testdata::TriggerSpec spec;
        spec.condition = RefOf(pComparator);
        spec.actions = {ToTarget(a_ui16Message)};
        EXPECT_TRUE(m_Rig.Load(pTrigger, testdata::TriggerRecord(spec))) << LastRecordError();
        return {pTrigger, pEvent};
    }
    // A list that raises the operands, loaded from the service's reference pool.
    CKEventList MakeList(const std::vector<const CKObject*>& a_Operands) {
        // The list's record is a count followed by that many references; two operands give the
        // number 2 and two references.
        testdata::ByteWriter out;
        out.U32(static_cast<uint32_t>(a_Operands.size()));
        for (const CKObject* p : a_Operands) out.Ref(RefOf(p));
        CKEventList list;
        // Loads the list as an owner's record does.
        struct ListHolder : MessageTarget {
            CKEventList* pList = nullptr;
            int Load(CKStream* a_pStream, int a_iKind) override { return pList->Load(a_pStream, a_iKind); }
        } holder;
        holder.pList = &list;
        EXPECT_TRUE(scenetest::LoadRecord(&holder, out.bytes, &m_Rig.m_Resolver));
        return list;
    }
};

TEST_F(ServiceEvents, AnUnlatchedEventIsSeenInItsFrameAndLoweredAfterIt) {
    EventTrigger unlatched = MakeEventTrigger(false, 0x51);
    EventTrigger latched = MakeEventTrigger(true, 0x52);
    CKTriggerDomain* pOff = AddDomain();
    // This domain stays off for the first frame, so the latched trigger is signalled but not
    // evaluated.
    LoadDomain(pOff, 0, {}, {latched.trigger});
    LoadDomain(m_pRoot, kActive | kInitial, {pOff}, {unlatched.trigger});
    m_Rig.AfterLoad();
    CKEventList list = MakeList({unlatched.event, latched.event});
    ASSERT_EQ(list.m_ui32Count, 2u);

    list.Signal(nullptr);
    // One signal does two things: it raises the event and marks the event's trigger dirty.
    EXPECT_TRUE(unlatched.trigger->m_ui8Dirty && latched.trigger->m_ui8Dirty);
    EXPECT_EQ(m_Rig.m_Service.GetQueue().GetCount(), 1u) << "only the unlatched event is queued";
    m_Rig.Update();
    EXPECT_EQ(SentMessages(), std::vector<uint16_t>{0x51});
    // Lowering comes after the walk, as 0x51 was sent while the event was still raised.
    EXPECT_FALSE(unlatched.event->IsSignalled());
    EXPECT_TRUE(latched.event->IsSignalled()) << "its domain is off: it waits, raised";
    EXPECT_EQ(m_Rig.m_Service.GetQueue().GetCount(), 0u);

    // Switched on, the latched event survives the activation and fires, then is reset.
    ClearRecords();
    // The walk never reached this trigger, so its dirty mark from the first signal is still there,
    // and no new signal is needed for it to fire.
    pOff->HandleMessage(CKTriggerDomain::kMsgOn, nullptr);
    m_Rig.Update();
    EXPECT_EQ(SentMessages(), std::vector<uint16_t>{0x52});
    EXPECT_FALSE(latched.event->IsSignalled()) << "reset after its trigger fired";

    // An unlatched event raised while its domain is off is forgotten when it comes on.
    ClearRecords();
    // The list raises the latched event as well. With pOff switched off, that one cannot fire when
    // the root comes back on and spoil the empty result at the end.
    pOff->HandleMessage(CKTriggerDomain::kMsgOff, nullptr);
    m_pRoot->HandleMessage(CKTriggerDomain::kMsgOff, nullptr);
    list.Signal(nullptr);
    // The event is already raised, yet it is queued again: entries are not merged.
    list.Signal(nullptr);
    EXPECT_EQ(m_Rig.m_Service.GetQueue().GetCount(), 2u) << "queued once per signal";
    m_Rig.Update();
    EXPECT_TRUE(m_Log.empty() && SentMessages().empty()) << "the root is off: nothing is evaluated";
    EXPECT_FALSE(unlatched.event->IsSignalled()) << "the queue is cleared all the same";
    EXPECT_EQ(m_Rig.m_Service.GetQueue().GetCount(), 0u);
    // The mark outlives the frame because only a walk that reaches the trigger spends it.
    EXPECT_EQ(unlatched.trigger->m_ui8Dirty, 1);
    m_pRoot->HandleMessage(CKTriggerDomain::kMsgOn, nullptr);
    m_Rig.Update();
    // The trigger is evaluated this time, its comparator answers false, and the evaluation uses up
    // the mark.
    EXPECT_TRUE(SentMessages().empty()) << "dirty, but its event was lowered";
    EXPECT_EQ(unlatched.trigger->m_ui8Dirty, 0);
}

TEST_F(ServiceEvents, ActivationLowersAnUnlatchedEventRaisedBeforeIt) {
    EventTrigger unlatched = MakeEventTrigger(false, 0x61);
    LoadDomain(m_pRoot, 0, {}, {unlatched.trigger});
    m_Rig.AfterLoad();
    CKEventList list = MakeList({unlatched.event});
    // The order matters: the signal comes while the domain is off, and it is the switch to on that
    // then lowers the event.
    list.Signal(nullptr);
    m_pRoot->HandleMessage(CKTriggerDomain::kMsgOn, nullptr);
    EXPECT_FALSE(unlatched.event->IsSignalled());
    m_Rig.Update();
    EXPECT_TRUE(SentMessages().empty());
}

TEST_F(ServiceEvents, AFiredTriggersListRaisesALaterTriggerInTheSameWalk) {
    EventTrigger later = MakeEventTrigger(false, 0x72);
    CKCondition* pTrue = MakeCondition("first", true);
    testdata::TriggerSpec spec;
    spec.condition = RefOf(pTrue);
    // The list names the event, not the trigger; raising the event is what marks the later trigger
    // dirty.
    spec.events = {RefOf(later.event)};
    spec.actions = {ToTarget(0x71)};
    // Nothing signals this trigger, so it has to be an always trigger to start the chain.
    spec.always = 1;
    CKTrigger* pFirst = m_Rig.Make<CKTrigger>(m_i32NextRef++, testdata::TriggerRecord(spec));
    // pFirst has to stand before the later trigger: it raises the event before the walk gets
    // there, so both fire in one frame. In the other order the walk would already have passed the
    // later trigger.
    LoadDomain(m_pRoot, kActive, {}, {pFirst, later.trigger});
    m_Rig.AfterLoad();
    m_Rig.Update();
    EXPECT_EQ(SentMessages(), (std::vector<uint16_t>{0x71, 0x72}));
    EXPECT_FALSE(later.event->IsSignalled());
}

TEST_F(ServiceEvents, ThePassesSetDomainsBackAndEmptyTheQueueWithoutLoweringIt) {
    EventTrigger unlatched = MakeEventTrigger(false, 0x81);
    CKTriggerDomain* pSynchroDomain = AddDomain();
    CKTriggerDomain* pPlain = AddDomain();
    auto* pSynchro = m_Rig.Add<CKTriggerSynchro>(m_i32NextRef++);
    // Answers false, so its trigger sends nothing; it is here to count the calls each pass makes
    // on it.
    ScriptedCondition* pCondition = MakeCondition("plain", false);
    LoadDomain(pSynchroDomain, 0, {}, {}, RefOf(pSynchro));
    // Every domain but the synchro's ends inactive, so no activation lowers the event.
    LoadDomain(pPlain, 0, {}, {MakeTrigger(pCondition), unlatched.trigger});
    LoadDomain(m_pRoot, 0, {pSynchroDomain, pPlain}, {});
    m_Rig.AfterLoad();
    CKEventList list = MakeList({unlatched.event});

    struct Case {
        const char* name;
        // A pointer to the member function, so that one loop body can run all three passes.
        void (CKSrvTrigger::*pass)();
        bool synchroDomainActive;
        int resetsToInitial, placements, stops;
    };
    for (const Case& c : {Case{"reset to initial", &CKSrvTrigger::ResetToInitial, true, 1, 0, 0},
                          Case{"place from state", &CKSrvTrigger::PlaceFromState, true, 0, 1, 0},
                          Case{"stop running", &CKSrvTrigger::StopRunning, false, 0, 0, 1}}) {
        // All three domains are loaded inactive and switched on here, so a pass that sets them
        // back makes a visible difference.
        m_pRoot->SetActive(true);
        pSynchroDomain->SetActive(true);
        pPlain->SetActive(true);
        // Cleared after the domains are switched on and before the pass, so that each count
        // belongs to this pass alone.
        pCondition->m_iResetsToInitial = pCondition->m_iPlacements = pCondition->m_iStops = 0;
        // Lowered first, because the stop case may leave it raised; each case then begins with one
        // fresh signal.
        unlatched.event->Lower();
        list.Signal(nullptr);
        (m_Rig.m_Service.*c.pass)();
        EXPECT_EQ(m_Rig.m_Service.GetQueue().GetCount(), 0u) << c.name;
        EXPECT_EQ(pSynchroDomain->IsActive(), c.synchroDomainActive) << c.name;
        EXPECT_EQ(pCondition->m_iResetsToInitial, c.resetsToInitial) << c.name;
        EXPECT_EQ(pCondition->m_iPlacements, c.placements) << c.name;
        EXPECT_EQ(pCondition->m_iStops, c.stops) << c.name;
        // For the place pass, only the synchro's domain has its active bit checked.
        if (c.pass != &CKSrvTrigger::PlaceFromState) {
            EXPECT_FALSE(m_pRoot->IsActive()) << c.name << ": back to initially inactive";
            EXPECT_FALSE(pPlain->IsActive()) << c.name << ": back to initially inactive";
        }
        if (c.pass == &CKSrvTrigger::StopRunning)
            EXPECT_TRUE(unlatched.event->IsSignalled()) << "emptied, not lowered";
        // An ordinary frame has to run after each pass and must leave the queue empty too.
        m_Rig.Update();
        EXPECT_EQ(m_Rig.m_Service.GetQueue().GetCount(), 0u);
    }
}

// The full identifiers each class answers its kind test for, and one it does not.
TEST(ScriptClasses, KindTestsAnswerTheClassAndItsAncestors) {
    struct Case {
        const char* name;
        std::unique_ptr<CKObject> object;
        // The class's own identifier first, then those of its ancestors; notKind is one it must
        // turn down.
        std::vector<uint32_t> kinds;
        uint32_t notKind;
    };
    // Combiner and comparator share the ancestor 8844 but turn down each other's identifier, and
    // 12 stands in every row. The cast at the end takes cases[5], so the synchro has to stay the
    // sixth row.
    Case cases[] = {{"combiner", std::make_unique<CKCombiner>(), {8908, 8844, 12}, 8972},
                    {"comparator", std::make_unique<CKComparator>(), {8972, 8844, 12}, 8908},
                    {"compared data", std::make_unique<CKComparedData>(), {9036, 12}, 8844},
                    {"trigger", std::make_unique<CKTrigger>(), {9100, 12}, 8844},
                    {"trigger domain", std::make_unique<CKTriggerDomain>(), {10444, 12}, 9100},
                    {"trigger synchro", std::make_unique<CKTriggerSynchro>(), {22220, 12}, 10444},
                    {"trigger service", std::make_unique<CKSrvTrigger>(), {1153, 1, 1022, 12}, 9100}};
    for (const Case& c : cases) {
        for (uint32_t ui32Kind : c.kinds) EXPECT_TRUE(c.object->IsKindOf(ui32Kind)) << c.name << " " << ui32Kind;
        EXPECT_FALSE(c.object->IsKindOf(c.notKind)) << c.name;
    }
    // The level and the game modules reach the synchro through its interface.
    EXPECT_NE(dynamic_cast<CKTriggerSynchroInterface*>(cases[5].object.get()), nullptr);
}

TEST(ServiceDirectory, TheServiceIsFoundWhileItLives) {
    // Holds only while no other service is alive, which is why this test does without the fixture
    // and its rig.
    EXPECT_EQ(CKSrvTrigger::GetService(), nullptr);
    {
        // The constructor enters the service in the directory and the destructor, at the end of
        // this block, takes it out again.
        CKSrvTrigger service;
        EXPECT_EQ(CKSrvTrigger::GetService(), &service);
        EXPECT_EQ(CKYellowPages::GetSrvTrigger(), &service);
        EXPECT_EQ(service.m_i32Order, 130);
    }
    EXPECT_EQ(CKYellowPages::GetSrvTrigger(), nullptr);
}

TEST_F(ServiceEvents, AResetToInitialForgetsALatchedEventAndStopRunningKeepsIt) {
    struct Case {
        const char* name;
        void (CKSrvTrigger::*pass)();
        bool raisedAfter;
    };
    for (const Case& c : {Case{"reset to initial", &CKSrvTrigger::ResetToInitial, false},
                          Case{"place from state", &CKSrvTrigger::PlaceFromState, false},
                          Case{"stop running", &CKSrvTrigger::StopRunning, true}}) {
        ClearRecords();
        EventTrigger latched = MakeEventTrigger(true, 0x91);
        // kInitial keeps the root on through the passes that set domains back, so the frame at the
        // end can still fire. Loading the root again also drops the trigger of the case before.
        LoadDomain(m_pRoot, kActive | kInitial, {}, {latched.trigger});
        latched.event->AfterLoad(0);
        CKEventList list = MakeList({latched.event});
        list.Signal(nullptr);
        (m_Rig.m_Service.*c.pass)();
        EXPECT_EQ(latched.event->IsSignalled(), c.raisedAfter) << c.name;
        m_Rig.Update();
        // After the stop pass the event is still raised and 0x91 goes out; after the other two the
        // condition is false and nothing is sent.
        EXPECT_EQ(SentMessages(), c.raisedAfter ? std::vector<uint16_t>{0x91} : std::vector<uint16_t>{}) << c.name;
    }
}

class ServiceRecord : public TriggerFixture {};

TEST_F(ServiceRecord, TotalsAndRootItCannotTakeRefuseTheRecord) {
    struct Case {
        const char* name;
        // The root's reference, the total of actions and the total of event-list entries, in that
        // order.
        testdata::TriggerServiceSpec spec;
        const char* error;
    };
    // REF_TARGET does resolve to an object, but not to a domain, so it gets a different error from
    // 9999, which resolves to null.
    for (const Case& c : {Case{"too many actions", {REF_ROOT, 70000, 1}, "70000 actions are more than"},
                          Case{"too many entries", {REF_ROOT, 1, 0x7FFFFFFF}, "2147483647 event-list entries"},
                          Case{"a null root", {9999, 1, 1}, "the root domain is null"},
                          Case{"a root that is no domain", {REF_TARGET, 1, 1}, "the root domain is an object of category 12"}}) {
        CKSrvTrigger& service = m_Rig.m_Service;
        EXPECT_FALSE(m_Rig.Load(&service, testdata::TriggerServiceRecord(c.spec))) << c.name;
        // Copied before the pool is tried below, because a refused slice reports an error of its
        // own.
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("trigger service record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        // SetUp had loaded this service with a valid root, so a refused record also clears what
        // was there and does not fall back to it.
        EXPECT_EQ(service.m_pRoot, nullptr);
        EXPECT_EQ(service.GetActionsLeft(), 0u);
        EXPECT_EQ(service.ReservePoolSlice(1), nullptr);
        ClearLastRecordError();
    }
}

TEST_F(ServiceRecord, TriggersTakeTheirActionsFromThePoolInOrder) {
    // Three actions and two entries: the triggers below use two and one actions, which empties the
    // pool exactly.
    m_Rig.LoadService(REF_ROOT, 3, 2);
    CKCondition* pCondition = MakeCondition("c", true);
    CKTrigger* pFirst = MakeTrigger(pCondition, {ToTarget(0x11, 7), ToTarget(0x12, 8)});
    CKTrigger* pSecond = MakeTrigger(pCondition, {ToTarget(0x13, 9)});
    EXPECT_EQ(pSecond->m_pActions, pFirst->m_pActions + 2) << "contiguous slices";
    EXPECT_EQ(m_Rig.m_Service.GetActionsLeft(), 0u);
    // Fire() is called directly, with no domain and no evaluation, and sends the actions in record
    // order, each with its own parameter.
    pFirst->Fire();
    EXPECT_EQ(m_pTarget->m_Messages, (std::vector<Message>{{0x11, 7}, {0x12, 8}}));

    // A trigger asking for more than is left is refused, and takes nothing.
    auto* pRefused = m_Rig.Add<CKTrigger>(m_i32NextRef++);
    testdata::TriggerSpec spec;
    spec.condition = RefOf(pCondition);
    spec.actions = {ToTarget(1)};
    // One action is asked for and none is left. The pool never grows, so the totals in the
    // service's record have to cover every trigger loaded.
    EXPECT_FALSE(m_Rig.Load(pRefused, testdata::TriggerRecord(spec)));
    EXPECT_NE(std::string(LastRecordError()).find("1 actions, but the trigger service's pool has 0 left"), std::string::npos)
        << LastRecordError();
    EXPECT_EQ(pRefused->m_ui32ActionCount, 0u);
    ClearLastRecordError();

    // An event list past the entry total is dropped and reported.
    EXPECT_NE(m_Rig.m_Service.ReservePoolSlice(2), nullptr);
    EXPECT_EQ(m_Rig.m_Service.ReservePoolSlice(1), nullptr);
    EXPECT_NE(std::string(LastRecordError()).find("asks for 1 entries, 0 are left of 2"), std::string::npos)
        << LastRecordError();
}

TEST_F(ServiceRecord, ATriggerWithoutItsConditionOrWithALyingCountIsRefused) {
    CKCondition* pCondition = MakeCondition("c", true);
    struct Case {
        const char* name;
        int32_t condition;
        // -1 writes the true number of actions. The last case writes 40 while the record holds
        // none, so the count runs past the end.
        int64_t actionCount;
        const char* error;
    };
    // REF_ROOT resolves to a domain, which the error names by category 12 and class 163; 163 * 64
    // + 12 is 10444, the identifier the kind test above expects of a trigger domain.
    for (const Case& c : {Case{"a null condition", 9999, -1, "the condition is null"},
                          Case{"a domain for a condition", REF_ROOT, -1, "the condition is an object of category 12, class 163"},
                          Case{"a count past the end", RefOf(pCondition), 40, "40 actions do not fit"}}) {
        auto* pTrigger = m_Rig.Add<CKTrigger>(m_i32NextRef++);
        testdata::TriggerSpec spec;
        spec.condition = c.condition;
        spec.actionCount = c.actionCount;
        EXPECT_FALSE(m_Rig.Load(pTrigger, testdata::TriggerRecord(spec))) << c.name;
        const std::string error = LastRecordError();
        EXPECT_NE(error.find("trigger record"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(pTrigger->m_pCondition, nullptr);
        // 64 is the total the fixture's service starts with, and it must be untouched after each
        // refusal, even when the count asked for 40 of them.
        EXPECT_EQ(m_Rig.m_Service.GetActionsLeft(), 64u) << c.name << ": nothing is taken";
        ClearLastRecordError();
    }
}

}  // namespace triggertest
