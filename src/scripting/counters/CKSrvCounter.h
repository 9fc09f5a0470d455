#pragma once
// Holds the level's counters: advances the running time counters by the frame time while
// the clock runs, and puts every counter back in the engine's reset phases.
#include <cstdint>
#include <vector>

#include "core/objects/CKService.h"
#include "scripting/ScriptingClassIds.h"

class CKIntegerCounter;
class CKTimeCounter;

class CKSrvCounter : public CKService {
    K_DECLARE_CLASS(CKSrvCounter, CKService)
public:
    static constexpr int32_t kOrder = 135;
    // Far above any level's count, low enough that a damaged record cannot ask for an
    // unbounded array.
    static constexpr uint32_t kMaxCounters = 1u << 16;

    CKSrvCounter();
    ~CKSrvCounter() override;
    CKSrvCounter(const CKSrvCounter&) = delete;
    CKSrvCounter& operator=(const CKSrvCounter&) = delete;

    // The counter service of the directory of managers, or null.
    static CKSrvCounter* GetService();

    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    // Frees both arrays.
    void Release() override;
    // Kind 0: the integer counters' count and references, then the time counters'. A
    // count the stream cannot hold or above kMaxCounters, or a reference that names no
    // counter of its kind, refuses the record and leaves the service as it was.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Every integer counter, then every time counter, back to its reset state.
    void ResetToInitial() override;
    // The time counters start over, stopped; the integer counters keep their state.
    void PlaceFromState() override;
    // While the clock runs, the running time counters advance by the frame time.
    void Update(CKTimer* a_pFrame) override;

    std::vector<CKIntegerCounter*> m_IntegerCounters;
    std::vector<CKTimeCounter*> m_TimeCounters;
};
