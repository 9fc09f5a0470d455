#pragma once
// The pooled effect nodes: level objects that each own one scene node (3D) or one 2D
// object (2D) and play one effect data record at a time for the owner that borrowed them.
// The level creates a fixed number of them; the effect service pools them by node class
// and variant and resets them to idle after each load.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "effects/EffectsClassIds.h"
#include "gameplay/interfaces/CKFxInterfaces.h"

class CKNodeFx : public CKObject, public virtual CKFxNodeInterface {
    K_DECLARE_ABSTRACT_CLASS(CKNodeFx, CKObject)
public:
    using CKObject::Release;

    bool IsOwnedByLevel() const override { return true; }
    // The scene node's reference whatever the kind, then the class's own fields.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Passes the code on to the scene node.
    int Notify(int a_iCode) override;
    void Release() override;

    int32_t GetFxClassId() const override { return static_cast<int32_t>(GetCategory() + 64 * GetClassIndex()); }
    uint8_t GetFxFlags() const override { return m_ui8Flags; }
    void SetFxFlags(uint8_t a_ui8Flags) override { m_ui8Flags = a_ui8Flags; }

    void Release(void* a_pOwner) override;
    void Stop(void* a_pOwner) override;
    void Abort() override {}
    void Suspend() override {}
    void Unsuspend() override { Unfreeze(); }
    void Update(CKTimer* a_pFrame) override { (void)a_pFrame; }
    void DeactivateIf(int a_iSector) override { (void)a_iSector; }
    CKFxDataInterface* GetFxData() override { return m_pFxData; }
    int SetFxData(CKFxDataInterface* a_pData) override;
    void SetOwner(void* a_pOwner) override { m_pOwner = a_pOwner; }
    int Play(CKFxDataInterface* a_pData, void* a_pOwner) override;

    const void* GetOwner() const override { return m_pOwner; }

    void* m_pOwner = nullptr;  // compared for identity only
    uint8_t m_ui8Flags = 0;
    CKObject* m_pNode = nullptr;
    CKFxDataInterface* m_pFxData = nullptr;

protected:
    // The class's own fields after the scene node's reference, for every kind (a class
    // reads its own only for kind 0). A class refuses a record that lies with the loading
    // error naming it, answers its code, and leaves its fields as they were.
    virtual int LoadFields(CKStream* a_pStream, int a_iKind) { (void)a_pStream, (void)a_iKind; return 1; }
    virtual void SaveFields(CKStream* a_pStream, int a_iKind) { (void)a_pStream, (void)a_iKind; }
    // Whether the record's node may be kept: any object by default (a 2D object is known
    // only to the layers above).
    virtual bool AcceptsNode(const CKObject* a_pNode) const { (void)a_pNode; return true; }
};

class CSGLeaf;

// A node whose effect is a scene-graph node: freezing it stops its update and drawing.
class CKNodeFx3d : public CKNodeFx {
    K_DECLARE_ABSTRACT_CLASS(CKNodeFx3d, CKNodeFx)
public:
    void Unfreeze() override;
    void Freeze() override;
    // Clears Idle only; the classes set their effect up.
    void Start() override { m_ui8Flags &= ~kIdle; }
    // Sets Idle only; the classes tear their effect down.
    void End() override { m_ui8Flags |= kIdle; }

    // The node as a scene node; null when there is none.
    CSGLeaf* GetSceneNode() const;

protected:
    // Only a scene node (or none): the class freezes and moves it as one.
    bool AcceptsNode(const CKObject* a_pNode) const override;
};

// A node whose effect is a 2D object of the 2D manager's overlay scene.
class CKNodeFx2d : public CKNodeFx {
    K_DECLARE_ABSTRACT_CLASS(CKNodeFx2d, CKNodeFx)
public:
    // Appends the object to the overlay scene / removes it.
    void Unfreeze() override;
    void Freeze() override;
    // Clears Idle and reserves the node for the key SetOwner gives.
    void Start() override;
    // Drops the reservation and sets Idle.
    void End() override;
    void Suspend() override { Freeze(); }
};
