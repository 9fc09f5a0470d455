#pragma once
// What a burst of bonuses is made of: entries naming a bonus kind, a random count and
// the distribution shape of the bonus service that lays them out, with the time between
// successive bonuses and the placement flags.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

class CKBonusData : public CKComponent {
    K_DECLARE_CLASS(CKBonusData, CKComponent)
public:
    struct Entry {
        int32_t m_i32Kind;         // the kind key of a bonus pool
        int32_t m_i32Minimum;
        int32_t m_i32Maximum;
        int32_t m_i32ConfigIndex;  // into the bonus service's configuration table
    };
    // Flag bits.
    static constexpr uint8_t kRandomOrder = 0x1;
    static constexpr uint8_t kRandomPlacement = 0x2;
    // More bonuses than one entry may ask for: a burst that size is a broken record, and
    // the queue would grow without end.
    static constexpr int32_t kMaxCount = 1024;

    CKBonusData() = default;
    ~CKBonusData() override;
    CKBonusData(const CKBonusData&) = delete;
    CKBonusData& operator=(const CKBonusData&) = delete;

    void Release() override;
    // Kinds 0 and 1: the entry count, the entries, the step and the flags. A record whose
    // entries are out of order (minimum above maximum, a count past kMaxCount, a negative
    // configuration index) is refused and the old entries stay.
    int Load(CKStream* a_pStream, int a_iKind) override;

    // The count of one entry: minimum + ((RandInt x (maximum - minimum)) >> 15).
    static int32_t DrawCount(const Entry& a_Entry);

    uint8_t m_ui8Count = 0;
    Entry* m_pEntries = nullptr;  // owned, from the engine heap
    float m_fStep = 0.0f;         // seconds between start times; 0: all at once
    uint8_t m_ui8Flags = 0;
};
