#pragma once
// The level script on the test's side: objects mapped to reference words, records loaded
// through that map, a trigger service that owns the pools, objects that answer queries
// and record messages, and conditions that answer what the test says and count calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/loading/RecordErrors.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKTriggerAction.h"
#include "core/runtime/CKTimer.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/conditions/CKCombiner.h"
#include "scripting/conditions/CKComparator.h"
#include "scripting/conditions/CKComparedData.h"
#include "scripting/triggers/CKSrvTrigger.h"
#include "scripting/triggers/CKTrigger.h"
#include "scripting/triggers/CKTriggerDomain.h"
#include "scripting/triggers/CKTriggerSynchro.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace scripttest {

// Answers query 10 with a predicate, 11 with an integer and 12 with a float getter; each
// call is counted and sees the operand's selector.
class QueryTarget : public CKObject {
    K_DECLARE_CLASS_WITH(QueryTarget, CKObject, CKClassIdentity::Concrete(12, 2400, "ScriptQueryTarget"))
public:
    static constexpr uint32_t kPredicate = 10, kInteger = 11, kFloat = 12;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override {
        if (a_iFlag != 0) return 1;
        switch (a_pBinding->m_ui32QueryId) {
            case kPredicate: CKQueryBinding::Bind(a_pBinding, &Predicate); break;
            case kInteger: BindIntQuery(a_pBinding, &Integer); break;
            case kFloat: BindFloatQuery(a_pBinding, &Float); break;
            default: return CKObject::BindQuery(a_pBinding, a_iFlag);
        }
        a_pBinding->m_pObject = this;
        return 0;
    }
    static bool Predicate(CKObject* a_pObject, uint32_t a_ui32Selector) {
        auto* p = static_cast<QueryTarget*>(a_pObject);
        ++p->m_iCalls;
        p->m_ui32LastSelector = a_ui32Selector;
        return p->m_bFlag;
    }
    static int32_t Integer(CKObject* a_pObject, uint32_t a_ui32Selector) {
        auto* p = static_cast<QueryTarget*>(a_pObject);
        ++p->m_iCalls;
        p->m_ui32LastSelector = a_ui32Selector;
        return p->m_i32Value;
    }
    static float Float(CKObject* a_pObject, uint32_t a_ui32Selector) {
        auto* p = static_cast<QueryTarget*>(a_pObject);
        ++p->m_iCalls;
        p->m_ui32LastSelector = a_ui32Selector;
        return p->m_fValue;
    }
    bool m_bFlag = false;
    int32_t m_i32Value = 0;
    float m_fValue = 0.0f;
    int m_iCalls = 0;
    uint32_t m_ui32LastSelector = 0;
};

struct Message {
    uint16_t id;
    uint32_t word;
    bool operator==(const Message&) const = default;
};

// Records the messages it receives, with their parameter's first word.
class MessageTarget : public CKObject {
    K_DECLARE_CLASS_WITH(MessageTarget, CKObject, CKClassIdentity::Concrete(12, 2401, "ScriptMessageTarget"))
public:
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        uint32_t ui32Word = 0;
        if (a_pParam) std::memcpy(&ui32Word, a_pParam, 4);
        m_Messages.push_back({a_ui16Message, ui32Word});
        return 0;
    }
    std::vector<Message> m_Messages;
};

// A condition that answers m_bResult, logs its name on each evaluation and counts the
// passes it is told of.
class ScriptedCondition : public CKCondition {
    K_DECLARE_CLASS_WITH(ScriptedCondition, CKCondition, CKClassIdentity::Concrete(12, 2402, "ScriptedCondition"))
public:
    void Reset() override { ++m_iResets; }
    bool Evaluate() override {
        if (m_pLog) m_pLog->push_back(m_szName);
        ++m_iEvaluations;
        return m_bResult;
    }
    void OnResetToInitial() override { ++m_iResetsToInitial; }
    void OnPlaceFromState() override { ++m_iPlacements; }
    void OnStopRunning() override { ++m_iStops; }
    void Activate() override { ++m_iActivations; }
    void Deactivate() override { ++m_iDeactivations; }
    int Notify(int a_iCode) override {
        m_Notified.push_back(a_iCode);
        return CKCondition::Notify(a_iCode);
    }

    const char* m_szName = "";
    std::vector<int> m_Notified;
    std::vector<std::string>* m_pLog = nullptr;
    bool m_bResult = true;
    int m_iEvaluations = 0, m_iResets = 0, m_iResetsToInitial = 0, m_iPlacements = 0, m_iStops = 0;
    int m_iActivations = 0, m_iDeactivations = 0;
};

// A frame record in the state the test gives.
class FrameTimer : public CKTimer {
public:
    explicit FrameTimer(uint32_t a_ui32State = RUNNING) { m_ui32State = a_ui32State; }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

class ScriptRig {
public:
    ScriptRig() = default;
    ScriptRig(const ScriptRig&) = delete;
    ScriptRig& operator=(const ScriptRig&) = delete;
    ~ScriptRig() { ClearLastRecordError(); }

    // A new object of the class under the reference word.
    template <class T>
    T* Add(int32_t a_i32Ref) {
        auto pObject = std::make_unique<T>();
        T* pRaw = pObject.get();
        m_Resolver.m_Objects[a_i32Ref] = pRaw;
        m_Objects.push_back(std::move(pObject));
        return pRaw;
    }
    template <class T>
    T* Get(int32_t a_i32Ref) {
        return static_cast<T*>(m_Resolver.m_Objects.at(a_i32Ref));
    }

    // Loads the record (kind 0) into the object; false when it was refused.
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record) {
        return scenetest::LoadRecord(a_pObject, testdata::RecordData(a_Record), &m_Resolver);
    }
    // Makes the object under the word and loads its record, failing the test on refusal.
    template <class T>
    T* Make(int32_t a_i32Ref, const testdata::Record& a_Record) {
        T* pObject = Add<T>(a_i32Ref);
        EXPECT_TRUE(Load(pObject, a_Record)) << "ref " << a_i32Ref << ": " << LastRecordError();
        return pObject;
    }
    // Loads the service's record with room for the totals.
    void LoadService(int32_t a_i32Root, uint32_t a_ui32Actions = 64, uint32_t a_ui32References = 64) {
        ASSERT_TRUE(Load(&m_Service, testdata::TriggerServiceRecord({a_i32Root, a_ui32Actions, a_ui32References})))
            << LastRecordError();
    }
    // The after-load step of every operand, as the loading manager runs it.
    void AfterLoad() {
        for (auto& pObject : m_Objects) pObject->AfterLoad(0);
    }
    void Update(uint32_t a_ui32State = CKTimer::RUNNING) {
        FrameTimer frame(a_ui32State);
        m_Service.Update(&frame);
    }

    testdata::MapResolver m_Resolver;
    CKSrvTrigger m_Service;

private:
    std::vector<std::unique_ptr<CKObject>> m_Objects;
};

}  // namespace scripttest
