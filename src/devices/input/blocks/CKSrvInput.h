#pragma once
// The input service: holds the root blocks that the game code fetches by index, and
// updates every enabled node without parent once per frame with the unscaled time step
// (slow motion never changes the graph's timings).
#include <vector>

#include "core/objects/CKService.h"
#include "devices/DevicesClassIds.h"

class CKInputGraphSource;
class CKInputNode;

class CKSrvInput : public CKService {
    K_DECLARE_CLASS(CKSrvInput, CKService)
public:
    static constexpr int32_t kOrder = 121;
    static constexpr float kPromptScale = 2.0f;

    CKSrvInput();
    ~CKSrvInput() override;
    // The input service of the directory, or null.
    static CKSrvInput* Get();

    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    void Release() override;
    // Reserved count, link count, root blocks, prompt scale. A root count past the bound or
    // the record, or a root that is no node, refuses the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    int Init() override;
    int Shutdown() override;
    void Update(CKTimer* a_pFrame) override;
    void StopRunning() override;

    // Null past the array.
    CKInputNode* GetRootBlock(uint32_t a_ui32Index) const;
    uint32_t GetRootBlockCount() const { return static_cast<uint32_t>(m_RootBlocks.size()); }
    void AddNode(CKInputNode* a_pNode);
    void RemoveNode(CKInputNode* a_pNode);
    CKInputNode* GetEnabledList() const { return m_pEnabledList; }

    uint32_t GetLinkCount() const { return m_ui32LinkCount; }
    void OnLinkRemoved() {
        if (m_ui32LinkCount) --m_ui32LinkCount;
    }
    uint32_t GetReservedCount() const { return m_ui32ReservedCount; }
    float GetPromptScale() const { return m_fPromptScale; }

    // The action states the blocks read; the game manager may hand its own (not owned).
    // Without one the blocks read the input manager's game map.
    void SetGraphSource(CKInputGraphSource* a_pSource) { m_pSource = a_pSource; }
    CKInputGraphSource* GetGraphSource() const { return m_pSource; }

private:
    uint32_t m_ui32ReservedCount;
    uint32_t m_ui32LinkCount;
    std::vector<CKInputNode*> m_RootBlocks;
    CKInputNode* m_pEnabledList;
    float m_fPromptScale;
    CKInputGraphSource* m_pSource;
};
