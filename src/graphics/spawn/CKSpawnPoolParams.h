#pragma once
// graphics/spawn: spawn pools. A pool lends a few pre-built instances to the many spawn
// nodes that show the same kind of object: animated skeletons evaluated once a frame
// however many nodes show them, and shake matrices driven by quake updaters.
//
// The shake side of one entry of a pool: its instances (a matrix and the quake updater
// that moves it), which of them are active and the next one to lend.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CKQuakeUpdaterInterface;
class CKTimer;
struct CMatrix;
struct CVector3;

class CKSpawnPoolParams : public CKObject {
    K_DECLARE_CLASS(CKSpawnPoolParams, CKObject)
public:
    static constexpr uint32_t kFlagEnabled = 0x1;
    static constexpr uint32_t kFlagLooping = 0x2;
    static constexpr uint32_t kFlagShared = 0x4;  // one instance shared by every node
    // More shake instances than any pool lends; a larger count is refused.
    static constexpr uint32_t kMaxInstances = 4096;
    static constexpr uint16_t kNeverComputed = 0xFFFF;

    struct Instance {
        CMatrix* m_pMatrix;  // owned
        uint16_t m_ui16FrameStamp;
        CKObject* m_pUpdaterObject;
        CKQuakeUpdaterInterface* m_pUpdater;  // the same object, null without one
    };

    CKSpawnPoolParams();
    ~CKSpawnPoolParams() override;

    void Release() override;
    // Code 0: registers itself, then the owner and every updater.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: owner, flags, a count of instances (at least one), one updater each.
    int Load(CKStream* a_pStream, int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // The instance to lend next (0 for a shared looping entry).
    int32_t NextInstance();
    // Starts the updater of one instance, or of every active one for -1.
    void RestartInstance(int32_t a_i32Index);
    // The instance's shake matrix, computed once a frame from the timer (null: the
    // clock's). With a_bUseDirection the shake is built around the direction. Null for
    // an index past the instances.
    const CMatrix* GetInstanceMatrix(int32_t a_i32Index, const CVector3* a_pDirection, bool a_bUseDirection,
                                     CKTimer* a_pTimer = nullptr);
    // Every active instance back to the identity, its updater stopped.
    void ResetInstances();
    // Whether the instance's updater runs (false for an index past the instances).
    bool IsInstanceRunning(int32_t a_i32Index) const;

    uint32_t GetInstanceCount() const { return m_Instances.Count(); }
    uint32_t GetActiveCount() const { return m_ui32ActiveCount; }
    const Instance* GetInstance(int32_t a_i32Index) const;

    uint32_t m_ui32Flags;
    CKObject* m_pOwner;
    CKArray<Instance> m_Instances;
    uint32_t m_ui32ActiveCount;
    uint32_t m_ui32Cursor;

private:
    void FreeInstances();
    void UpdateInstance(Instance& a_Instance, const CVector3* a_pDirection, bool a_bUseDirection, CKTimer* a_pTimer);
};
