#pragma once
// graphics/render: the renderables and what draws them.
//
// A visible mesh of a level: one kit atomic hung in the renderable list of a scene node,
// with a colour, a material and an attached renderable that follows it. The node culls
// it; its Update queues it in the render list that ChooseRenderList picked from its flags
// and its material.
#include "core/math/CColor.h"
#include "graphics/render/CRendable.h"

class CMaterial;
class CNode;
struct KitAtomic;
struct KitGeometry;

class CGeometry : public CRendable {
    K_DECLARE_CLASS(CGeometry, CRendable)
public:
    // Atomic source byte: the kit atomic chunk follows; any other value names an earlier
    // geometry whose atomic is cloned.
    static constexpr uint8_t kAtomicInStream = 1;
    // The render list every geometry of material kinds 7 and 8 goes to.
    static constexpr uint32_t kScreenEffectList = 16;
    // Render-list table: rows by flag bits 17-18, columns by list kind.
    enum EColumn { COLUMN_OPAQUE, COLUMN_ALPHA_TESTED, COLUMN_PRIORITY_SECOND, COLUMN_PRIORITY,
                   COLUMN_BLENDED_SECOND, COLUMN_BLENDED, COLUMN_PARTICLES, COLUMN_ADDITIVE_PARTICLES, COLUMN_COUNT };
    static constexpr uint32_t kRowCount = 3;
    static const uint8_t s_aaui8RenderListTable[kRowCount][COLUMN_COUNT];
    // Deepest chain of geometries attached to each other that is updated and notified:
    // each passes the call on to the next.
    static constexpr uint32_t kMaxAttachedDepth = 8;

    CGeometry();
    ~CGeometry() override;

    // Passes the code to the attached renderable; answers 1.
    int Notify(int a_iCode) override;
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Release() override;
    bool IsOwnedByLevel() const override { return true; }

    bool QueryState() override { return true; }
    void PreUpdate(CKTimer*) override {}
    // Material step once per frame, distance test, attached renderable, then queued.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    void Draw(CKTimer* a_pFrame) override;
    void ChooseRenderList() override;
    void GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) override;
    bool IsEnabled() override { return true; }
    void UpdateSortKey(int a_iRefresh) override;

    // Brings the world bounding sphere (centre, radius) up to date for the owning node.
    virtual const float* PrepareDraw(CNode* a_pNode);
    virtual void UpdateMorph();
    virtual KitGeometry* GetRwGeometry();
    virtual bool HasContent();

    // Each calls ChooseRenderList when the value changes.
    void SetTransparencyMode(int a_iMode);
    void SetTranslucent(bool a_bOn);
    // After the vertices were edited: the kit rebuilds its instance data.
    bool UnlockGeometry();

    KitAtomic* GetAtomic() const { return m_pAtomic; }
    // The atomic's world bounding sphere as last prepared (centre, radius); null without atomic.
    const float* GetWorldSphere() const;
    CMaterial* GetMaterial() const { return m_pMaterial; }
    // The material's kind, 0 without material.
    uint32_t GetMaterialKind() const;

    CGeometry* m_pNextGeometry;  // the node's renderable list
    KitAtomic* m_pAtomic;        // owned
    CColor m_Colour;
    CMaterial* m_pMaterial;
    CRendable* m_pAttached;

protected:
    // Reads the CGeometry record; on failure nothing it made is kept.
    bool LoadGeometryRecord(CKStream* a_pStream);
    // Geometries the calls pass through from this one's attached renderable on (another
    // kind of renderable ends the chain); kMaxAttachedDepth + 1 when the chain runs longer
    // or comes back to this geometry.
    uint32_t AttachedDepth() const;
    // The render-list entry of the flags' row; false (and nothing changed) for a row the
    // table does not have.
    bool SetListFromTable(uint32_t a_ui32Column);
    // Squared distance from the main camera to the world-sphere centre; false without a camera.
    bool DistanceSqToMainCamera(float* a_pfOut) const;
    void DestroyAtomic();
};
