#pragma once
// An actor of a cinematic scene: the hook its blocs act on, the animations they play by
// index, and whether the scene enables the actor and keeps its placement.
#include <cstdint>

#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

struct CMatrix;

class CKCinematicSceneData : public CKObject {
    K_DECLARE_CLASS(CKCinematicSceneData, CKObject)
public:
    static constexpr uint8_t kOptionEnableAtStart = 1u << 0;
    static constexpr uint8_t kOptionKeepPlacement = 1u << 2;

    CKCinematicSceneData();
    ~CKCinematicSceneData() override;

    int Notify(int a_iCode) override;
    // The record is the level's: nothing is saved.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: actor, animation dictionary, options, start beacon (four 16-bit words).
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }

    // The object the scene enables and disables for this actor: its linked entity when it
    // has one, else the actor.
    CKObject* GetEntity() const;

    CKObject* m_pActor = nullptr;
    CKObject* m_pAnimations = nullptr;
    uint8_t m_ui8Options = 0;
    uint16_t m_aui16StartBeacon[4] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    CKObject* m_pShadow = nullptr;
    CMatrix* m_pSavedPlacement = nullptr;
};
