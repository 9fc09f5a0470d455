#pragma once
// Effect nodes and data that exist only for the tests: they count what the service and
// the borrowers ask of them, and load one 32-bit field of their own.
#include <cstdint>
#include <string>
#include <vector>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/RecordErrors.h"
#include "effects/nodes/CKFxData.h"
#include "effects/nodes/CKNodeFx.h"
#include "support/core/RecordingManager2d.h"

namespace fxtest {

// Names of what was called, in order, shared by the objects of one test.
using FxCallLog = std::vector<std::string>;

class CTestFxNode : public CKNodeFx3d {
public:
    void Start() override {
        ++m_iStarts;
        Log("start");
        CKNodeFx3d::Start();
    }
    void End() override {
        ++m_iEnds;
        Log("end");
        CKNodeFx3d::End();
    }
    void Update(CKTimer*) override {
        ++m_iUpdates;
        Log("update");
        if (m_iEndAfterUpdates && m_iUpdates >= m_iEndAfterUpdates) End();
    }
    void Suspend() override { ++m_iSuspends; }
    void Unsuspend() override {
        ++m_iUnsuspends;
        CKNodeFx3d::Unsuspend();
    }
    void DeactivateIf(int a_iSector) override {
        ++m_iDeactivations;
        m_iLastSector = a_iSector;
    }
    int Notify(int a_iCode) override {
        ++m_iNotifies;
        return CKNodeFx3d::Notify(a_iCode);
    }
    // A setter as the concrete classes have them: only for the key that reserved the node.
    void SetValue(uint32_t a_ui32Value, void* a_pOwner) {
        if (IsOwnedBy(a_pOwner)) m_ui32Value = a_ui32Value;
    }

    void Log(const char* a_szWhat) {
        if (m_pLog) m_pLog->push_back(m_szName + " " + a_szWhat);
    }

    std::string m_szName = "node";
    FxCallLog* m_pLog = nullptr;
    int m_iStarts = 0, m_iEnds = 0, m_iUpdates = 0, m_iSuspends = 0, m_iUnsuspends = 0, m_iDeactivations = 0;
    int m_iNotifies = 0;
    int m_iLastSector = -1;
    int m_iEndAfterUpdates = 0;  // 0: plays until stopped
    uint32_t m_ui32Value = 0;

protected:
    // Kind 0: one 32-bit value, refused when cut.
    int LoadFields(CKStream* a_pStream, int a_iKind) override {
        if (a_iKind != 0) return 1;
        const uint32_t ui32Value = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, "test effect node", "the value is cut short");
        m_ui32Value = ui32Value;
        return 1;
    }
    void SaveFields(CKStream* a_pStream, int a_iKind) override {
        if (a_iKind == 0) a_pStream->WriteU32(m_ui32Value);
    }
};

class CTestFxNodeA : public CTestFxNode {
    K_DECLARE_CLASS_WITH(CTestFxNodeA, CTestFxNode, CKClassIdentity::Concrete(12, 2520, "CTestFxNodeA"))
};

class CTestFxNodeB : public CTestFxNode {
    K_DECLARE_CLASS_WITH(CTestFxNodeB, CTestFxNode, CKClassIdentity::Concrete(12, 2521, "CTestFxNodeB"))
};

// A global node: one instance, re-targeted by whoever plays its data.
class CTestFxGlobalNode : public CTestFxNode {
    K_DECLARE_CLASS_WITH(CTestFxGlobalNode, CTestFxNode, CKClassIdentity::Concrete(12, 2522, "CTestFxGlobalNode"))
public:
    bool IsGlobal() const override { return true; }
};

class CTestFx2dNode : public CKNodeFx2d {
    K_DECLARE_CLASS_WITH(CTestFx2dNode, CKNodeFx2d, CKClassIdentity::Concrete(12, 2523, "CTestFx2dNode"))
};

// Data played by the node class it is given; answers the play message; one 32-bit field.
class CTestFxData : public CKFxData {
    K_DECLARE_CLASS_WITH(CTestFxData, CKFxData, CKClassIdentity::Concrete(12, 2524, "CTestFxData"))
public:
    CTestFxData() = default;
    CTestFxData(int32_t a_i32NodeClassId, uint8_t a_ui8Variant, bool a_bGlobal = false)
        : m_i32NodeClassId(a_i32NodeClassId), m_bGlobal(a_bGlobal) {
        m_ui8Variant = a_ui8Variant;
    }
    bool IsGlobal() const override { return m_bGlobal; }
    int32_t GetNodeFxClassId() const override { return m_i32NodeClassId; }
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override {
        if (a_ui16Message == kMsgPlay) return CombineMessageResults(CKFxData::HandleMessage(a_ui16Message, a_pParam), PlaySelf());
        return CKFxData::HandleMessage(a_ui16Message, a_pParam);
    }
    void* Key() { return GetOwnerKey(); }

    int32_t m_i32NodeClassId = CTestFxNodeA::kClassId;
    bool m_bGlobal = false;
    uint32_t m_ui32Value = 0;

protected:
    bool LoadFields(CKStream* a_pStream) override {
        const uint32_t ui32Value = a_pStream->ReadU32();
        if (a_pStream->HasReadError()) {
            RefuseRecord(a_pStream, "test effect data", "the value is cut short");
            return false;
        }
        m_ui32Value = ui32Value;
        return true;
    }
    void SaveFields(CKStream* a_pStream) override { a_pStream->WriteU32(m_ui32Value); }
};

// An object of no effect kind that counts what it is told.
class CTestFxTarget : public CKObject {
    K_DECLARE_CLASS_WITH(CTestFxTarget, CKObject, CKClassIdentity::Concrete(12, 2526, "CTestFxTarget"))
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

// A 2D manager whose overlay scene is its own.
class FxManager2d : public testdata::RecordingManager2d {
public:
    FxManager2d() { m_pOverlay = &m_Scene; }
    testdata::RecordingScene2d m_Scene;
};

}  // namespace fxtest
