#pragma once
// A node of the input-block graph. Running nodes sit in an intrusive enabled list (their
// parent sequence's, or the input service's for nodes without parent), so starting and
// stopping never allocates.
#include <cstdint>
#include <vector>

#include "core/objects/CKObject.h"
#include "devices/DevicesClassIds.h"

class CKInputAnchorBase;
class CKInputBlockSequential;
class CKInputGraphSource;

using CKInputAnchorList = std::vector<CKInputAnchorBase*>;

class CKInputNode : public CKObject {
    K_DECLARE_ABSTRACT_CLASS(CKInputNode, CKObject)
public:
    // Parent and ancestor walks stop after this many steps: bad data may close a loop.
    static constexpr int kMaxDepth = 64;

    CKInputNode();
    uint32_t GetCategory() const override { return kIdentity.m_ui16Category; }
    // The graph keeps nothing in saved images.
    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }

    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Update(float a_fTimeStep) = 0;
    virtual void CollectAnchors(CKInputAnchorList& a_Anchors) = 0;
    virtual void UnlinkAnchors() = 0;
    virtual void OnAnchorChanged(uint8_t a_ui8Value) = 0;
    // Joins the parent's or the service's enabled list; answers the previous state.
    virtual int Enable();
    virtual void Disable();

    bool IsEnabled() const { return m_ui8Enabled != 0; }
    CKInputBlockSequential* GetParent() const { return m_pParent; }

    // The source of action states the graph reads: the directory's input service's, else
    // the input manager's game map.
    static CKInputGraphSource* GetSource();

    CKInputNode* m_pNext;
    CKInputBlockSequential* m_pParent;
    uint16_t m_ui16Id;
    uint8_t m_ui8Enabled;

protected:
    struct NodeRecord {
        uint16_t m_ui16Id = 0;
        CKInputBlockSequential* m_pParent = nullptr;
    };
    // False when the record is refused (the stream is marked).
    static bool ReadNodeRecord(CKStream* a_pStream, const char* a_szRecord, NodeRecord& a_Record);
    void ApplyNodeRecord(const NodeRecord& a_Record);
};
