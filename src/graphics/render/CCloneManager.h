#pragma once
// Draws the crowds of a level in one pass: it owns a team of the kit's team toolkit and
// its dictionary, binds each team player to a clone node of the scene, switches the
// players on and off as their nodes are seen and draws the active ones once per frame.
// Gameplay tints single clones through the players' material colours.
#include <cstdint>

#include "graphics/GraphicsClassIds.h"
#include "graphics/render/CRendable.h"

class CNode;
struct KitTeam;
struct KitTexture;

class CCloneManager : public CRendable {
    K_DECLARE_CLASS(CCloneManager, CRendable)
public:
    static constexpr bool kMadeByFiles = false;  // one instance, made by the renderer
    static constexpr uint32_t kCrowdRecordBytes = 16;
    static constexpr uint32_t kSphereBytes = 16;
    static constexpr uint32_t kRenderList = 6;
    static constexpr uint32_t kRenderOptions = 0xE;
    // The kit state set to this value before every crowd draw, as the data's engine did;
    // what the state does is not known, so the kit only keeps it.
    static constexpr uint32_t kCrowdDrawState = 20;
    static constexpr uintptr_t kCrowdDrawStateValue = 1;
    static constexpr uint32_t kInitialCapacity = 10;

    CCloneManager();
    ~CCloneManager() override;

    // Unbinds every player from its node, destroys the team and its dictionary.
    void Release() override;
    // Code 0: registers with the saving manager and passes the code to every clone node.
    int Notify(int a_iCode) override;
    // Kind 0: the renderable's record, the clone count, then (with clones) the crowd
    // record, the light set, the clone nodes, the dictionary and team chunks and a sphere
    // per clone. Missing chunks leave no team; counts that do not match refuse the record.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int) override { return 1; }
    bool IsOwnedByLevel() const override { return false; }

    bool QueryState() override { return true; }
    void PreUpdate(CKTimer*) override {}
    // Switches on the players stamped this frame and off the others; queues itself in
    // list 6 when one was stamped.
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;
    // Under the scene lock: the crowd draw state, then the team render.
    void Draw(CKTimer* a_pFrame) override;
    void ChooseRenderList() override {}
    void GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) override;
    // Off while the renderer skips its 3D lists this frame.
    bool IsEnabled() override;

    // Tints the later material with the texture of the first element the clone's player
    // shows that has one. Nodes of other kinds are ignored.
    void SetCloneElement(CNode* a_pClone, const KitTexture* a_pTexture, const uint8_t a_aui8Rgba[4]);
    // Every player's materials with the texture back to opaque white; answers whether any was.
    bool ResetElement(const KitTexture* a_pTexture);

    KitTeam* GetTeam() const { return m_pTeam; }
    int32_t GetCloneCount() const { return m_i32CloneCount; }
    CNode* GetClone(int32_t a_i32Index) const;

    KitTeam* m_pTeam;
    uint32_t m_ui32TeamWord;
    int32_t m_ai32Settings[2];
    int32_t m_i32CloneCount;
    CNode** m_ppClones;
    uint32_t m_ui32Capacity;
    int32_t m_i32Count;
    uint8_t m_aui8CrowdRecord[kCrowdRecordBytes];
};
