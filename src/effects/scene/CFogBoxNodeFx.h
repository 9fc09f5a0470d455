#pragma once
// Boxes of slowly moving sprites (fog, dust, motes) sharing one particle tank: the first
// visible box runs the simulation, every further visible box shows a copy of its sprites
// placed by its own matrix. Boxes may be claimed at run time by objects that carry a box
// with them.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/math/CLinearApproach.h"
#include "core/math/CVector3.h"
#include "core/math/CKPointChaser.h"
#include "effects/scene/CNodeFx.h"

struct CMatrix;
struct KitParticleTank;
struct KitTexture;

struct CFogBox {
    CMatrix* m_pMatrix;   // world space, or relative to the node with NodeSpaceBoxes
    CKObject* m_pOwner;   // the object that claimed the box
    float m_fScale;       // stretches the box along its z axis in some modes
    float m_fDistance;    // from the camera to the box's sphere, this frame
};

struct CFogColourKey {
    float m_fDuration;     // seconds from this key's colour to the next
    float m_fDurationVar;  // relative spread
    CColor m_ColourA;
    CColor m_ColourB;
};

struct CFogParticleColour {
    CColor m_Target;
    CColor m_Displayed;
    float m_fRate;  // per second, in units of 255
    float m_afChannels[4];
    uint32_t m_ui32Key;
};

// One tank entry: where its position, colour and rotation live and which particle is there.
struct CFogSlot {
    float* m_pPosition;
    uint8_t* m_pColour;
    uint16_t m_ui16Particle;
    float* m_pRotation;  // null without Spinning
};

struct CFogRotation {
    float m_fAngle;  // degrees
    float m_fSpin;   // degrees per second
};

class CFogBoxNodeFx : public CNodeFx {
    K_DECLARE_CLASS(CFogBoxNodeFx, CNodeFx)
public:
    // Flag bits of the node's flag word.
    static constexpr uint32_t kFrameAnimation = 0x200;
    static constexpr uint32_t kNodeSpaceBoxes = 0x400;
    static constexpr uint32_t kClaimedBoxes = 0x800;
    static constexpr uint32_t kSpinning = 0x2000;
    static constexpr uint32_t kRunWhilePaused = 0x4000;
    static constexpr uint32_t kNearFade = 0x8000;
    static constexpr uint32_t kWorldStream = 0x10000;

    static constexpr uint16_t kMsgFadeIn = 0x1A00;
    static constexpr uint16_t kMsgFadeOut = 0x1A01;

    static constexpr uint32_t kMaxKeys = 8;
    static constexpr uint32_t kMaxFrames = 36;
    // 8-byte units of the atlas rectangles in a record (two per rectangle).
    static constexpr uint32_t kMaxFrameUnits = 2 * kMaxFrames;
    static constexpr uint32_t kMaxMode = 4;
    static constexpr uint32_t kSortStackDepth = 30;
    static constexpr uint32_t kSmallSortRange = 8;
    // Where hidden sprites go, and the sphere of a node with no visible box.
    static constexpr float kHiddenPosition = 9999.0f;
    static constexpr uint8_t kHiddenAlpha = 10;

    CFogBoxNodeFx();
    ~CFogBoxNodeFx() override;

    int Load(CKStream* a_pStream, int a_iKind) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    void Update(CRenderList** a_ppRenderLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iDistanceCull,
                float a_fMaxDistanceSq) override;

    // Mode 0 with WorldStream only, and only when a_bScatter: every chaser is put at a random
    // point of the box.
    void ScatterParticles(bool a_bScatter, uint32_t a_ui32Box);

    // Takes the next free box for the owner at the matrix; answers its index, or -1 when
    // every box is in use.
    int32_t ClaimBox(CKObject* a_pOwner, const CMatrix* a_pMatrix);
    // Gives back the owner's box: the last active box moves into its place. False when the
    // owner holds none.
    bool ReleaseBox(CKObject* a_pOwner);
    // Null past the box records.
    CFogBox* GetBox(uint32_t a_ui32Index) const { return a_ui32Index < m_ui32BoxCount ? &m_pBoxes[a_ui32Index] : nullptr; }
    // The tank the node draws through; null when its geometry has none that fits.
    KitParticleTank* GetTank() const { return m_pTank; }

    float m_fTime;
    float m_fRadius;
    CFogBox** m_ppVisibleBoxes;
    CFogBox* m_pBoxes;
    uint32_t m_ui32ActiveBoxes;
    uint32_t m_ui32BoxCount;
    uint32_t m_ui32VisibleBoxes;
    KitTexture* m_pTexture;
    CGeometry* m_pDrawGeometry;
    uint32_t m_ui32Particles;
    uint32_t m_ui32Slots;
    uint32_t m_ui32Total;
    CVector3 m_vHalfSize;
    float m_fParticleWidth;
    float m_fParticleHeight;
    float m_fNextFrameTime;
    float m_fFramePeriod;
    float m_aFrameRects[kMaxFrames][4];
    uint8_t m_aui8FrameSequence[kMaxFrames];
    uint8_t m_ui8FrameStep;
    uint8_t m_ui8SequenceCols;
    uint8_t m_ui8SequenceRows;
    uint8_t m_ui8Mode;
    uint8_t m_ui8TransparencyMode;
    uint8_t m_ui8GridX;
    uint8_t m_ui8GridY;
    uint8_t m_ui8GridZ;
    uint32_t m_ui32KeyCount;
    CFogColourKey m_aKeys[kMaxKeys];
    CFogParticleColour* m_pColours;
    CKPointChaser* m_pChasers;
    float m_fSpeed;
    float m_fSpeedVar;
    CFogRotation* m_pRotations;
    float m_fSpin;
    float m_fSpinVar;
    float m_fAngle;
    float m_fAngleVar;
    float m_fNearFadeStart;
    float m_fNearFadeLength;
    float m_fNearFadeInv;
    uint8_t m_ui8NearFadeExponent;
    float* m_pStartAngles;
    float* m_pAngularSpeeds;
    float m_fGridJitter;
    float m_fSpare;
    CVector3* m_pGridPoints;
    float m_fColumnSpin;
    float m_fFadeTarget;
    CLinearApproach m_Fade;
    float m_fSwirlRadius;
    float m_fSwirlRadiusVar;
    float m_fSwirlSpeed;
    float m_fSwirlSpeedVar;
    float* m_pSwirlRadii;
    float* m_pSwirlSpeeds;
    float* m_pDistances;
    CFogSlot* m_pSlots;
    uint8_t* m_pAlphas;

private:
    // Refuses the record: everything read so far is given back.
    int RefuseFogBox(CKStream* a_pStream, const char* a_szFormat, ...) __attribute__((format(printf, 3, 4)));
    // The boxes with their matrices (one block, the first box's), then the particle tables.
    bool AllocateBoxes(uint32_t a_ui32Boxes);
    bool AllocateParticleTables();
    void FreeTables();
    bool IsStreaming() const { return m_ui8Mode == 0 && (m_ui32Flags & kWorldStream); }

    // After loading.
    bool AttachTank();
    void BuildSlots();
    void SetUpTank();
    void InitialiseParticles();
    void InitialiseColours();
    // Writes the particle's data into its entry of every box block.
    void WritePosition(uint32_t a_ui32Particle, const CVector3& a_Position);
    float RandomSpeed() const;
    // A random point on the line between the key's two colours.
    static CColor MixKey(const CFogColourKey& a_Key);

    // Per frame (CFogBoxNodeFxUpdate.cpp).
    CVector3 CameraPosition() const;
    // The box matrix in world space (through the node's world matrix with NodeSpaceBoxes).
    void BoxWorldMatrix(const CFogBox& a_Box, CMatrix* a_pOut) const;
    void Simulate(CFogBox* a_pBox, float a_fStep);
    void CycleColour(CFogParticleColour* a_pColour, float a_fStep);
    void CopyBlock(uint32_t a_ui32From, uint32_t a_ui32To);
    void PlaceBlock(uint32_t a_ui32Block, const CFogBox& a_Box);
    void FadeNearBlock(uint32_t a_ui32Block, const CVector3& a_Camera);
    void SortBlock(uint32_t a_ui32Block, const CVector3& a_Camera);
    void SwapSlots(CFogSlot* a_pA, CFogSlot* a_pB);
    void StepFrameAnimation();

    KitParticleTank* m_pTank;  // the draw geometry's, when it fits the slot tables
};
