#pragma once
// An effect service over the pools the test fills: each node joins the pool of its effect
// class and a variant, global nodes are looked up by class, and no node is free for Play.
// It keeps every pool and play it was asked for.
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "gameplay/interfaces/CKFxInterfaces.h"

namespace testdata {

class RecordingFxService : public CKSrvFxInterface {
    K_DECLARE_CLASS_WITH(RecordingFxService, CKSrvFxInterface, CKClassIdentity::Concrete(1, 2049, "RecordingFx"))
public:
    struct PoolAsked {
        int32_t nodeClass;
        uint8_t variant;
    };
    struct Played {
        CKFxDataInterface* data;
        void* owner;
    };

    int Init() override { return 1; }
    int Shutdown() override { return 1; }
    CKFxNodeInterface* const* FindFxNodes(const int32_t& a_i32NodeClassId, uint8_t* a_pui8Count,
                                          uint8_t a_ui8Variant) override {
        m_PoolsAsked.push_back({a_i32NodeClassId, a_ui8Variant});
        auto it = m_Pools.find({a_i32NodeClassId, a_ui8Variant});
        const bool bFound = it != m_Pools.end() && !it->second.empty();
        *a_pui8Count = bFound ? static_cast<uint8_t>(it->second.size()) : 0;
        return bFound ? it->second.data() : nullptr;
    }
    CKFxNodeInterface* const* GetGlobalNodes(uint8_t* a_pui8Count) override {
        *a_pui8Count = static_cast<uint8_t>(m_Globals.size());
        return m_Globals.empty() ? nullptr : m_Globals.data();
    }
    CKFxNodeInterface* FindGlobalNode(int32_t a_i32NodeClassId) override {
        for (CKFxNodeInterface* pNode : m_Globals)
            if (pNode->GetFxClassId() == a_i32NodeClassId) return pNode;
        return nullptr;
    }
    CKFxNodeInterface* Play(CKFxDataInterface* a_pData, void* a_pOwner) override {
        m_Played.push_back({a_pData, a_pOwner});
        return nullptr;
    }

    // Into the pool of its own class.
    void Pool(CKFxNodeInterface* a_pNode, uint8_t a_ui8Variant = 0) {
        m_Pools[{a_pNode->GetFxClassId(), a_ui8Variant}].push_back(a_pNode);
    }

    std::map<std::pair<int32_t, uint8_t>, std::vector<CKFxNodeInterface*>> m_Pools;  // by class and variant
    std::vector<CKFxNodeInterface*> m_Globals;
    std::vector<PoolAsked> m_PoolsAsked;
    std::vector<Played> m_Played;
};

}  // namespace testdata
