#pragma once
// Pooled effect nodes, objects of the level, of the class the test gives: they keep the
// owner-key protocol of the effect service (an owner's calls act only while it holds the
// node), count their starts, stops, releases and explosions, and keep where they were put.
// Every start and release also goes to Note, for a test that logs them. One node per node
// interface the layers below the effects borrow: a plain node, a button prompt, an
// explosion, a target cursor; and a trail.
#include <cstdint>
#include <string>

#include "core/math/CMatrix.h"
#include "core/math/CVector3.h"
#include "core/objects/CKObject.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

namespace testdata {

template <class Interface>
class RecordingFxNodeOf : public CKObject, public Interface {
public:
    explicit RecordingFxNodeOf(int32_t a_i32Class = 0) : m_i32Class(a_i32Class) {}
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2056; }

    int32_t GetFxClassId() const override { return m_i32Class; }
    uint8_t GetFxFlags() const override { return m_ui8Flags; }
    void SetFxFlags(uint8_t a_ui8Flags) override { m_ui8Flags = a_ui8Flags; }
    using CKObject::Release;
    void Release(void* a_pOwner) override {
        if (!this->IsOwnedBy(a_pOwner)) return;
        m_ui8Flags &= static_cast<uint8_t>(~CKFxNodeInterface::kOwned);
        m_pOwner = nullptr;
        ++m_iReleases;
        Note("release");
    }
    void Stop(void* a_pOwner) override {
        if (!this->IsOwnedBy(a_pOwner)) return;
        m_ui8Flags = CKFxNodeInterface::kIdle;
        m_pOwner = nullptr;
        ++m_iStops;
    }
    void Unfreeze() override {}
    void Freeze() override {}
    void Start() override {
        m_ui8Flags &= static_cast<uint8_t>(~CKFxNodeInterface::kIdle);
        ++m_iStarts;
        Note("start");
    }
    void Abort() override {}
    void End() override { m_ui8Flags |= CKFxNodeInterface::kIdle; }
    void Suspend() override {}
    void Unsuspend() override {}
    void Update(CKTimer*) override {}
    void DeactivateIf(int) override {}
    CKFxDataInterface* GetFxData() override { return m_pData; }
    int SetFxData(CKFxDataInterface* a_pData) override {
        m_pData = a_pData;
        return 1;
    }
    void SetOwner(void* a_pOwner) override { m_pOwner = a_pOwner; }
    const void* GetOwner() const override { return m_pOwner; }
    int Play(CKFxDataInterface* a_pData, void* a_pOwner) override {
        m_pData = a_pData;
        m_pOwner = a_pOwner;
        return 1;
    }

    // A start or a release, by name.
    virtual void Note(const std::string& a_What) { (void)a_What; }
    // The effect played to its end (a reserved node stays reserved until its owner
    // releases it).
    void Finish() { m_ui8Flags |= CKFxNodeInterface::kIdle; }
    // Back in the pool, free, as after the service's reset.
    void Reset() {
        m_ui8Flags = CKFxNodeInterface::kIdle;
        m_pOwner = nullptr;
        m_pData = nullptr;
        m_iStarts = 0;
    }
    // Another borrower holds it.
    void Borrow(void* a_pOwner) {
        m_ui8Flags = CKFxNodeInterface::kOwned;
        m_pOwner = a_pOwner;
    }

    int32_t m_i32Class;
    uint8_t m_ui8Flags = CKFxNodeInterface::kIdle;
    void* m_pOwner = nullptr;
    CKFxDataInterface* m_pData = nullptr;
    int m_iStarts = 0, m_iStops = 0, m_iReleases = 0;
    CVector3 m_Position{0.0f, 0.0f, 0.0f};
};

using RecordingFxNode = RecordingFxNodeOf<CKFxNodeInterface>;

// A button prompt, put where it was last moved or placed.
class RecordingIconNode : public RecordingFxNodeOf<CKInputIconNodeInterface> {
public:
    using RecordingFxNodeOf::RecordingFxNodeOf;
    void SetTransform(const CMatrix* a_pMatrix) override { m_Position = a_pMatrix->m_Pos; }
    void SetPosition(const CVector3* a_pPosition) override { m_Position = *a_pPosition; }
    void SetFrozen(bool) override {}
    void SetDeviceCommand(CKObject*, int32_t) override {}
};

// An explosion, with what its owner set before setting it off with the launch argument.
class RecordingExplosionNode : public RecordingFxNodeOf<CKExplosionNodeInterface> {
public:
    using RecordingFxNodeOf::RecordingFxNodeOf;
    void SetPosition(const CVector3* a_pPosition, void* a_pOwner) override {
        if (IsOwnedBy(a_pOwner)) m_Position = *a_pPosition;
    }
    void SetInstigator(CKObject* a_pInstigator, void* a_pOwner) override {
        if (IsOwnedBy(a_pOwner)) m_pInstigator = a_pInstigator;
    }
    void SetHitKind(uint8_t a_ui8Kind, void* a_pOwner) override {
        if (IsOwnedBy(a_pOwner)) m_iHitKind = a_ui8Kind;
    }
    void SetHitFlags(uint32_t a_ui32Flags, void* a_pOwner) override {
        if (IsOwnedBy(a_pOwner)) m_i64HitFlags = a_ui32Flags;
    }
    void Explode(void* a_pOwner, void* a_pLaunchArg, CKObject*) override {
        if (!IsOwnedBy(a_pOwner)) return;
        ++m_iExplosions;
        m_pLaunchArg = a_pLaunchArg;
    }
    CKObject* m_pInstigator = nullptr;
    int m_iHitKind = -1;
    int64_t m_i64HitFlags = -1;
    int m_iExplosions = 0;
    void* m_pLaunchArg = nullptr;
};

// A target cursor: a dismissed one fades out and goes back to the pool.
class RecordingCursorNode : public RecordingFxNodeOf<CKTargetCursorNodeInterface> {
public:
    using RecordingFxNodeOf::RecordingFxNodeOf;
    void SetPosition(void* a_pOwner, float a_fX, float a_fY, float a_fZ) override {
        if (IsOwnedBy(a_pOwner)) m_Position = {a_fX, a_fY, a_fZ};
    }
    void Appear(void* a_pOwner) override { m_iAppears += IsOwnedBy(a_pOwner); }
    void Dismiss(void* a_pOwner, bool) override {
        if (!IsOwnedBy(a_pOwner)) return;
        ++m_iDismissals;
        m_ui8Flags = CKFxNodeInterface::kIdle;
        m_pOwner = nullptr;
    }
    int m_iAppears = 0;
    int m_iDismissals = 0;
};

// A weapon trail, on or off between the ends it was last given.
class RecordingTrailNode : public CKObject, public CKTrailNodeInterface {
public:
    uint32_t GetCategory() const override { return 12; }
    uint32_t GetClassIndex() const override { return 2057; }
    bool IsTrailActive() const override { return m_bActive; }
    void SetTrailActive(bool a_bOn, float) override { m_bActive = a_bOn; }
    float GetSavedLength() const override { return 1.0f; }
    void SetTrailEnds(const CVector3* a_pFrom, const CVector3* a_pTo) override { m_From = *a_pFrom, m_To = *a_pTo; }
    void ResetTrail() override { ++m_iResets; }
    bool m_bActive = false;
    CVector3 m_From{0.0f, 0.0f, 0.0f}, m_To{0.0f, 0.0f, 0.0f};
    int m_iResets = 0;
};

}  // namespace testdata
