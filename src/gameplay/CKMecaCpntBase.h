#pragma once
// The base of the mechanism components that the mechanism group resets, stops and ticks
// (crumbly zones, hero-ball spawners, light mechanisms, save points...).
#include "core/objects/CKComponent.h"
#include "gameplay/GameplayClassIds.h"

class CKTimer;

class CKMecaCpntBase : public CKComponent {
    K_DECLARE_ABSTRACT_CLASS(CKMecaCpntBase, CKComponent)
public:
    uint32_t GetClassIndex() const override { return kIdentity.m_ui16ClassIndex; }
    void Release() override { OnRelease(); }
    int AfterLoad(int) override {
        OnLoaded();
        return 1;
    }
    int Notify(int) override { return 1; }
    int Save(CKStream*, int) override { return 1; }
    int Load(CKStream*, int) override { return 1; }

    virtual void OnLoaded() {}
    virtual void OnRelease() {}
    virtual void Reset() {}
    virtual void Stop() {}
    virtual void Tick(CKTimer*) {}
};
