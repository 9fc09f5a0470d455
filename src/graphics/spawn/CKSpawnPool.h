#pragma once
// A spawn pool: per entry index (a level sector number) the shake parameters and the
// distance fade of the spawn nodes that name it, and a few animated skeleton instances
// that those nodes borrow in turn, each animated at most once a frame.
#include <cstdint>

#include "core/memory/CKArray.h"
#include "core/objects/CKObject.h"
#include "graphics/GraphicsClassIds.h"

class CAnimatedNode;
class CKAnmKeyFrameController;
class CKSpawnPoolParams;
class CKTimer;
class CRenderList;
class CSpawnPoolRenderParam;
struct KitCamera;
struct KitFrame;
struct KitHAnimHierarchy;

class CKSpawnPool : public CKObject {
    K_DECLARE_CLASS(CKSpawnPool, CKObject)
public:
    static constexpr uint32_t kFlagKeepTime = 0x1;  // lent instances keep their time
    // More entries or animated instances than any level has; larger counts are refused.
    static constexpr uint32_t kMaxEntries = 4096;
    static constexpr uint32_t kMaxAnimatedInstances = 256;

    struct AnimatedInstance {
        KitHAnimHierarchy* m_pHierarchy;  // owned through the frame that carries it
        CKAnmKeyFrameController* m_pController;
        KitFrame* m_pRoot;
        uint16_t m_ui16FrameStamp;  // the frame it was last animated in; 0 never
        float m_afSphere[4];        // node-space centre and radius of that frame
        float m_fTime;
    };

    CKSpawnPool();
    ~CKSpawnPool() override;

    // Destroys every instance's skeleton.
    void Release() override;
    int Notify(int a_iCode) override;
    // Kind 0: shake parameters and render parameters (counted reference lists), flags,
    // template controller, then at least one animated instance.
    int Load(CKStream* a_pStream, int a_iKind) override;
    // Gives every instance's controller the template's animation from time 0.
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // The animated instance to lend next (-1 when the pool has none); unless flag bit 0
    // is set it starts at a random time of its animation.
    int32_t NextAnimatedInstance();
    // Binds the instance to the node and animates it on the node once a frame; the
    // node-space sphere of that frame goes to a_pfOutSphere (centre, radius). False for an
    // index past the instances.
    bool AnimateInstance(CAnimatedNode* a_pNode, CRenderList** a_ppRenderLists, CKTimer* a_pFrame,
                         int32_t a_i32Index, float* a_pfOutSphere, KitCamera* a_pCamera, int a_iFlag);

    // The entry's parameters; null for an index past the entries or an empty entry.
    CKSpawnPoolParams* GetParams(int32_t a_i32Entry) const;
    CSpawnPoolRenderParam* GetRenderParam(int32_t a_i32Entry) const;
    uint32_t GetParamsCount() const { return m_Params.Count(); }
    uint32_t GetAnimatedInstanceCount() const { return m_Instances.Count(); }
    const AnimatedInstance* GetAnimatedInstance(int32_t a_i32Index) const;

    CKAnmKeyFrameController* m_pTemplate;
    uint32_t m_ui32Flags;
    CKArray<CKSpawnPoolParams*> m_Params;
    CKArray<CSpawnPoolRenderParam*> m_RenderParams;
    CKArray<AnimatedInstance> m_Instances;
    uint32_t m_ui32Cursor;

private:
    void FreeInstances();
};
