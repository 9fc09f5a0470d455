#pragma once
// An enemy's movement parameters as the level gives them: one value nobody reads, then
// the embedded movement component that the steering runs on.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "enemies/EnemiesClassIds.h"
#include "enemies/components/CKHkMoveCpnt.h"

class CKEnemyCpnt : public CKComponent {
    K_DECLARE_CLASS(CKEnemyCpnt, CKComponent)
public:
    static constexpr uint32_t kRecordSize = 4 + CKHkMoveCpnt::kRecordSize;

    CKEnemyCpnt();
    ~CKEnemyCpnt() override = default;

    void Release() override {}
    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    // Kind 0: the 32-bit value, then the movement record. A record cut short, or a
    // movement value that is not finite, is refused and changes nothing.
    int Load(CKStream* a_pStream, int a_iKind) override;

    uint32_t m_ui32Value;  // loaded, read by nobody
    CKHkMoveCpnt m_MoveCpnt;

protected:
    // The record's part of this class, read aside for a descendant that commits only when
    // its own part is whole too.
    struct LoadedPart {
        uint32_t m_ui32Value;
        float m_afMove[CKHkMoveCpnt::kRecordValueCount];
    };
    static bool ReadPart(CKStream* a_pStream, const char* a_szRecord, LoadedPart* a_pOut);
    void CommitPart(const LoadedPart& a_Part);
};
