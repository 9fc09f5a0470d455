#pragma once
// Counters read from their records, each list naming one operand, and a trigger service
// that logs which of a counter's lists fire, in order. Objects are mapped to reference
// words for the records.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "graphics/SceneTestSupport.h"
#include "scripting/counters/CKIntegerCounter.h"
#include "scripting/counters/CKSrvCounter.h"
#include "scripting/counters/CKTimeCounter.h"
#include "support/core/MapResolver.h"
#include "writers/scripting/CounterRecords.h"
#include "support/core/RecordingTriggers.h"

namespace countertest {

// An event operand stand-in: the lists only hold it.
class CounterOperand : public CKObject {
    K_DECLARE_CLASS_WITH(CounterOperand, CKObject, CKClassIdentity::Concrete(12, 2311, "CounterOperand"))
};

// A frame record with the state and frame time the test gives.
class CounterFrame : public CKTimer {
public:
    CounterFrame(uint32_t a_ui32State, float a_fFrameTime) {
        m_ui32State = a_ui32State;
        for (float& f : m_afDelta) f = a_fFrameTime;
    }
    double GetTime() override { return 0.0; }
    int Init() override { return 1; }
    void Release() override {}
};

class CounterWorld : public testing::Test {
protected:
    static constexpr int32_t kOperandRef = 900;

    void SetUp() override {
        ClearLastRecordError();
        m_pSavedTriggers = CKYellowPages::GetSrvTrigger();
        CKYellowPages::SetSrvTrigger(&m_Signals);
        m_Resolver.m_Objects[kOperandRef] = &m_Operand;
    }
    void TearDown() override {
        CKYellowPages::SetSrvTrigger(m_pSavedTriggers);
        ClearLastRecordError();
    }

    // The word that names an object in the records of this test.
    int32_t Ref(CKObject* a_pObject) {
        for (const auto& [i32Word, pObject] : m_Resolver.m_Objects)
            if (pObject == a_pObject) return i32Word;
        const int32_t i32Word = 100 + static_cast<int32_t>(m_Resolver.m_Objects.size());
        m_Resolver.m_Objects[i32Word] = a_pObject;
        return i32Word;
    }

    template <class T>
    T* Own(std::unique_ptr<T> a_pObject) {
        T* p = a_pObject.get();
        m_Objects.push_back(std::move(a_pObject));
        return p;
    }

    // An object of class T read from its record; the test fails when it is refused.
    template <class T>
    T* Load(const testdata::Record& a_Record) {
        T* p = Own(std::make_unique<T>());
        EXPECT_TRUE(scenetest::LoadRecord(p, testdata::RecordData(a_Record), &m_Resolver)) << LastRecordError();
        return p;
    }
    bool LoadInto(CKObject* a_pObject, const std::vector<uint8_t>& a_Bytes) {
        return scenetest::LoadRecord(a_pObject, a_Bytes, &m_Resolver);
    }
    std::vector<uint8_t> Saved(CKObject* a_pObject) {
        testdata::MapRefWriter writer(m_Resolver);
        return scenetest::SavedRecord(a_pObject, &writer);
    }

    // Counters whose every list names the operand, so that each firing is seen.
    CKIntegerCounter* MakeInteger(int32_t a_i32Minimum, int32_t a_i32Maximum, uint32_t a_ui32LoopLimit,
                                  int32_t a_i32Initial = 0) {
        testdata::IntegerCounterSpec spec{a_i32Initial, a_i32Minimum, a_i32Maximum, a_ui32LoopLimit};
        spec.wrapEvents = spec.underflowEvents = spec.finishEvents = {kOperandRef};
        CKIntegerCounter* p = Load<CKIntegerCounter>(testdata::IntegerCounterRecord(spec));
        p->Reset();
        return p;
    }
    CKTimeCounter* MakeTime(float a_fPeriod, uint32_t a_ui32LoopLimit = 0) {
        testdata::TimeCounterSpec spec{a_fPeriod, a_ui32LoopLimit};
        spec.wrapEvents = spec.finishEvents = {kOperandRef};
        return Load<CKTimeCounter>(testdata::TimeCounterRecord(spec));
    }

    // The lists of the counter fired since the last call, by name, in order.
    std::vector<std::string> Fired(const CKCounter* a_pCounter) {
        const CKEventList* pUnderflow = nullptr;
        if (auto* pInteger = dynamic_cast<const CKIntegerCounter*>(a_pCounter)) pUnderflow = &pInteger->m_UnderflowEvents;
        std::vector<std::string> names;
        for (const CKEventList* pList : m_Signals.Lists()) {
            if (pList == &a_pCounter->m_WrapEvents) names.push_back("wrap");
            else if (pList == &a_pCounter->m_FinishEvents) names.push_back("finish");
            else if (pList == pUnderflow) names.push_back("underflow");
            else names.push_back("other");
        }
        m_Signals.m_Signals.clear();
        return names;
    }

    testdata::RecordingTriggers m_Signals{256};
    CounterOperand m_Operand;
    testdata::MapResolver m_Resolver;
    CKSrvTriggerInterface* m_pSavedTriggers = nullptr;
    std::vector<std::unique_ptr<CKObject>> m_Objects;
};

// The value a bound query gives, as the conditions read it.
struct QueryAnswer {
    int result;     // what BindQuery answered
    uint32_t kind;  // the getter's kind when bound
    double value;   // a predicate as 0 or 1
};

inline QueryAnswer Ask(CKObject* a_pObject, uint32_t a_ui32Id, uint32_t a_ui32Selector = 0, int a_iFlag = 0) {
    CKQueryBinding binding;
    binding.m_ui32QueryId = a_ui32Id;
    const int iResult = a_pObject->BindQuery(&binding, a_iFlag);
    if (!binding.IsBound()) return {iResult, 99, 0.0};
    CKObject* pAnswerer = binding.m_pObject;
    double dValue;
    switch (binding.m_ui32Kind) {
        case CKQueryBinding::PREDICATE: dValue = binding.Evaluate(pAnswerer, a_ui32Selector) ? 1.0 : 0.0; break;
        case CKQueryBinding::INTEGER: dValue = binding.GetInt(pAnswerer, a_ui32Selector); break;
        default: dValue = binding.GetFloat(pAnswerer, a_ui32Selector); break;
    }
    return {iResult, binding.m_ui32Kind, dValue};
}

}  // namespace countertest
