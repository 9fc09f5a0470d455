/*
 * Declares a component that answers the launcher interface by index from its own array, which is
 * empty until Load has filled it.
 */
#pragma once
// The list of sequences a hook or mechanism starts and stops by index.
#include <cstdint>

#include "core/objects/CKComponent.h"
#include "gameplay/interfaces/CKSekensLauncherInterface.h"
#include "scripting/ScriptingClassIds.h"

class CKSekens;

class CKSekensLauncherCpnt : public CKComponent, public CKSekensLauncherInterface {
    K_DECLARE_CLASS(CKSekensLauncherCpnt, CKComponent)
public:
    ~CKSekensLauncherCpnt() override;
    // Kind 0: count, then the sequence references.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    void Release() override;

    bool Launch(int32_t a_i32Index) override;
    bool IsIdle(int32_t a_i32Index) override;
    bool IsPlaying(int32_t a_i32Index) override;
    bool IsCurrent(int32_t a_i32Index) override;
    // Answers -1 unless the sequence is the service's current one.
    int32_t GetCurrentItem(int32_t a_i32Index) override;
    bool CanInterrupt(int32_t a_i32Index) override;
    bool Stop(int32_t a_i32Index, bool a_bAtOnce) override;
    bool HasSekens(int32_t a_i32Index) override;

    CKSekens* Get(int32_t a_i32Index) const;

    // The array is owned, the sequences are not. Entries below the count may be null, and slots
    // above it are spare.
    CKSekens** m_ppSekens = nullptr;
    uint32_t m_ui32Count = 0;
};
