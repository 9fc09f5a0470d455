#pragma once
// The eight kinds of render list. They share one chain and the ten batch-leader heads
// (CChainedRenderList); each kind says how Add orders, which preset SetStates sets and
// what Draw sets for each renderable.
#include <cstdint>

#include "graphics/render/CRenderList.h"

enum class ERenderListKind : uint8_t {
    kOpaque,
    kAlphaTested,
    kSortedBlended,
    kSortedCutOutBlended,
    kBlended,
    kSortedTranslucent,
    kChainedTranslucent,
    kChainedBlended,
};

// The render-state presets of the kinds.
enum class ERenderPreset : uint8_t { kP1 = 1, kP2, kP3, kP4, kP5 };

class CChainedRenderList : public CRenderList {
public:
    static constexpr int kChainHeads = 10;

    // What Draw sets for each renderable before drawing it.
    enum EDrawStep : uint32_t {
        kBlendMode = 0x1,      // source and destination blend from the reported mode
        kBlendSwitch = 0x2,    // alpha blending on exactly when the mode is not 0
        kAlphaTest = 0x4,      // alpha-test function and reference
        kDepthWrite = 0x8,     // depth write off for additive or opaque-alpha blends
        kLights = 0x10,        // the renderable's light set
        kChained = 0x20,       // renderables wait on the batch-leader heads
    };

    CChainedRenderList(ERenderListKind a_eKind, ERenderPreset a_ePreset, uint32_t a_ui32Steps);

    void Add(CRendable* a_pRendable) override;
    void Discard() override;
    bool IsEmpty() const override;
    void Reset() override;
    void SetStates() override;
    void Draw(CKTimer* a_pFrame) override;

    ERenderListKind GetKind() const { return m_eKind; }
    ERenderPreset GetPreset() const { return m_ePreset; }
    // The chain as it would be drawn (renderables added by key placed).
    CRendable* GetFirst() {
        PlaceKeyed();
        return m_pHead;
    }

    uint8_t m_bDepthTest;

protected:
    void PushFront(CRendable* a_pRendable);
    // After every renderable whose key is greater or equal: ties keep arrival order. The
    // renderable waits with the others added by key until the chain is needed, and they
    // are placed together (PlaceKeyed).
    void InsertByKey(CRendable* a_pRendable);
    // The same place, found by walking the chain as it is now.
    void InsertWalking(CRendable* a_pRendable);
    // Places the waiting renderables as one insertion after another would have.
    void PlaceKeyed();
    void AddChained(CRendable* a_pRendable);
    // Links the renderables waiting on the heads after their leaders, or by key.
    void ResolveChains();
    void DrawOne(CRendable* a_pRendable, CKTimer* a_pFrame);

    CRendable* m_pHead;
    CRendable* m_apChainHeads[kChainHeads];
    ERenderListKind m_eKind;
    ERenderPreset m_ePreset;
    uint32_t m_ui32Steps;
    // Added by key and not placed yet, in arrival order; the bits of their keys' sort words
    // (or and and), whether their keys never rise (then they are in place already) and
    // whether one is not a number.
    CRendable* m_pKeyedFirst;
    CRendable* m_pKeyedLast;
    uint32_t m_ui32KeyedOr;
    uint32_t m_ui32KeyedAnd;
    bool m_bKeyedDescending;
    bool m_bKeyedNaN;
};

// The kinds, one class each so that a list's kind is its type.
class COpaqueRenderList : public CChainedRenderList {
public:
    COpaqueRenderList();
};
class CAlphaTestedRenderList : public CChainedRenderList {
public:
    CAlphaTestedRenderList();
};
class CSortedBlendedRenderList : public CChainedRenderList {
public:
    CSortedBlendedRenderList();
};
class CSortedCutOutBlendedRenderList : public CChainedRenderList {
public:
    CSortedCutOutBlendedRenderList();
};
class CBlendedRenderList : public CChainedRenderList {
public:
    CBlendedRenderList();
};
class CSortedTranslucentRenderList : public CChainedRenderList {
public:
    CSortedTranslucentRenderList();
};
class CChainedTranslucentRenderList : public CChainedRenderList {
public:
    CChainedTranslucentRenderList();
};
class CChainedBlendedRenderList : public CChainedRenderList {
public:
    CChainedBlendedRenderList();
};

// A new list of the kind (engine heap); null without memory.
CChainedRenderList* CreateRenderList(ERenderListKind a_eKind);
