#pragma once
// The graph's doors: the start door that opens a scene, the end door that may end it, and
// the logical And and Or that join branches.
#include "scripting/cinematics/CKCinematicNode.h"

class CKCinematicDoor : public CKCinematicNode {
    K_DECLARE_ABSTRACT_CLASS(CKCinematicDoor, CKCinematicNode)
public:
    // Registers with the saving manager for every code but the saving passes (4 to 6).
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: required arrivals, the successor slice, flags, kept reference, scene.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Finish() override;
    void Update(CKTimer* a_pFrame) override;
    void Stop() override {}
    void Reset() override;

    uint32_t m_ui32Arrivals = 0;
    uint32_t m_ui32RequiredArrivals = 0;

protected:
    // The first arrival enters the scene's active list; every arrival is counted.
    void Arrive();
};

class CKStartDoor : public CKCinematicDoor {
    K_DECLARE_CLASS(CKStartDoor, CKCinematicDoor)
public:
    void Start() override;
    void Finish() override {}
    void Update(CKTimer*) override {}
    void Reset() override {}
};

class CKEndDoor : public CKCinematicDoor {
    K_DECLARE_CLASS(CKEndDoor, CKCinematicDoor)
public:
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
};

class CKLogicalAnd : public CKCinematicDoor {
    K_DECLARE_CLASS(CKLogicalAnd, CKCinematicDoor)
public:
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
};

class CKLogicalOr : public CKCinematicDoor {
    K_DECLARE_CLASS(CKLogicalOr, CKCinematicDoor)
public:
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
};
