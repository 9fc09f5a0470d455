/*
 * Keeps two arrays of counter pointers, integer and time, and saves and loads them as a pair of
 * counted reference lists. Load reads both lists through one template into local arrays and swaps
 * them in only when both have passed. The constructor enters the service in the directory of
 * managers, where GetService finds it. Update drives time counters alone; integer counters are
 * touched here only by ResetToInitial.
 */
#include "scripting/counters/CKSrvCounter.h"

#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKYellowPages.h"
#include "core/runtime/CKTimer.h"
#include "scripting/counters/CKIntegerCounter.h"
#include "scripting/counters/CKTimeCounter.h"

K_REGISTER_CLASS(CKSrvCounter);

namespace {

constexpr const char* kCounterServiceRecord = "counter service";

// One array of the record: its count and references, each of class T. Answers 1, or
// the refusal's code with a_pOut untouched.
template <class T>
int CounterServiceReadArray(CKStream* a_pStream, const char* a_szKind, std::vector<T*>* a_pOut) {
    // Each refusal returns before the swap at the end, so a caller's array is either replaced
    // whole or not changed.
    const uint32_t ui32Count = a_pStream->ReadU32();
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kCounterServiceRecord, "the record ends before its %s counter count", a_szKind);
    // The count is checked before the array is sized by it, at 4 bytes a reference: 65536 counters
    // need 262144 bytes left in the stream, and 65537 are refused whatever is left.
    if (ui32Count > CKSrvCounter::kMaxCounters || !a_pStream->CheckCount(ui32Count, 4))
        return RefuseRecord(a_pStream, kCounterServiceRecord, "%u %s counters do not fit in what is left of the stream",
                            ui32Count, a_szKind);
    std::vector<CKObject*> objects(ui32Count, nullptr);
    if (ui32Count) StreamReadObjectRefs(a_pStream, objects.data(), ui32Count);
    if (a_pStream->HasReadError())
        return RefuseRecord(a_pStream, kCounterServiceRecord, "the record ends in its %s counters", a_szKind);
    std::vector<T*> counters;
    counters.reserve(ui32Count);
    for (uint32_t i = 0; i < ui32Count; ++i) {
        if (!objects[i])
            return RefuseRecord(a_pStream, kCounterServiceRecord, "%s counter %u of %u names no object", a_szKind, i,
                                ui32Count);
        // The cast below is unchecked, so this test is what keeps an object of another class out
        // of the typed array.
        if (!objects[i]->IsKindOf(T::kClassId))
            return RefuseRecord(a_pStream, kCounterServiceRecord,
                                "%s counter %u of %u names an object of category %u, class %u", a_szKind, i, ui32Count,
                                objects[i]->GetCategory(), objects[i]->GetClassIndex());
        counters.push_back(static_cast<T*>(objects[i]));
    }
    a_pOut->swap(counters);
    return 1;
}

template <class T>
void CounterServiceWriteArray(CKStream* a_pStream, const std::vector<T*>& a_Counters) {
    a_pStream->WriteU32(static_cast<uint32_t>(a_Counters.size()));
    // Copying the range converts each T* to CKObject*, which needs the full class definitions; the
    // counter headers are included for this.
    std::vector<CKObject*> objects(a_Counters.begin(), a_Counters.end());
    if (!objects.empty()) StreamWriteObjectRefs(a_pStream, objects.data(), static_cast<uint32_t>(objects.size()));
}

}  // namespace

CKSrvCounter::CKSrvCounter() {
    m_i32Order = kOrder;
    m_IntegerCounters.reserve(1);
    m_TimeCounters.reserve(1);
    CKYellowPages::SetSrvCounter(this);
}

CKSrvCounter::~CKSrvCounter() {
    Release();
    // A service built later takes over the directory entry, so only the current holder may clear
    // it.
    if (CKYellowPages::GetSrvCounter() == this) CKYellowPages::SetSrvCounter(nullptr);
}

CKSrvCounter* CKSrvCounter::GetService() {
    CKService* pService = CKYellowPages::GetSrvCounter();
    return pService && pService->IsKindOf(kClassId) ? static_cast<CKSrvCounter*>(pService) : nullptr;
}

// Drops the pointers without deleting the counters they name.
void CKSrvCounter::Release() {
    m_IntegerCounters.clear();
    m_IntegerCounters.shrink_to_fit();
    m_TimeCounters.clear();
    m_TimeCounters.shrink_to_fit();
}

int CKSrvCounter::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    std::vector<CKIntegerCounter*> integers;
    std::vector<CKTimeCounter*> times;
    // The order is the record's: integer list first, then time list, as Save writes them. A
    // refusal in the second list also discards the first.
    int iResult = CounterServiceReadArray(a_pStream, "integer", &integers);
    if (iResult != 1) return iResult;
    iResult = CounterServiceReadArray(a_pStream, "time", &times);
    if (iResult != 1) return iResult;
    m_IntegerCounters.swap(integers);
    m_TimeCounters.swap(times);
    return 1;
}

int CKSrvCounter::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    CounterServiceWriteArray(a_pStream, m_IntegerCounters);
    CounterServiceWriteArray(a_pStream, m_TimeCounters);
    return 1;
}

void CKSrvCounter::ResetToInitial() {
    for (CKIntegerCounter* pCounter : m_IntegerCounters) pCounter->Reset();
    for (CKTimeCounter* pCounter : m_TimeCounters) pCounter->Reset();
}

void CKSrvCounter::PlaceFromState() {
    for (CKTimeCounter* pCounter : m_TimeCounters) pCounter->Reset();
}

void CKSrvCounter::Update(CKTimer* a_pFrame) {
    // No frame timer, or one that is not running, leaves the time counters where they are.
    if (!a_pFrame || a_pFrame->GetState() != CKTimer::RUNNING) return;
    const float fFrameTime = a_pFrame->GetDelta(0);
    // Advance clears the running flag when a counter meets its loop limit, so later frames pass it
    // over. It also signals event lists from inside this loop, so nothing run from them may resize
    // m_TimeCounters.
    for (CKTimeCounter* pCounter : m_TimeCounters)
        if (pCounter->IsRunning()) pCounter->Advance(fFrameTime);
}
