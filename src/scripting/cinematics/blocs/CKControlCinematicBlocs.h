#pragma once
// Blocs that steer a cut-scene rather than show something: a wait, an event list fired
// into the triggers, the camera handed to the camera service for a while, and the actor's
// entity switched on or off.
#include "core/objects/CKEventList.h"
#include "scripting/cinematics/CKCinematicBloc.h"

class CKCameraBase;

class CKPauseCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKPauseCinematicBloc, CKCinematicBloc)
public:
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the duration.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    void Finish() override;

    float m_fDuration = 0.0f;
    float m_fRemaining = 0.0f;
};

class CKStartEventCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKStartEventCinematicBloc, CKCinematicBloc)
public:
    // Also notifies the list.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the event list.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    // Fires the list once and ends.
    void Update(CKTimer* a_pFrame) override;

    CKEventList m_Events;
};

class CKManageCameraCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKManageCameraCinematicBloc, CKCinematicBloc)
public:
    static constexpr uint32_t kFlagTimed = 1u << 7;
    static constexpr uint32_t kFlagUntilCameraFinished = 1u << 8;
    // Remaining time before the first update hands the camera over.
    static constexpr float kNotHandedOver = -1.0f;

    // Passes the code to the camera, and to the target node when it hangs under no node.
    int Notify(int a_iCode) override;
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the head, the camera, the blend time and curve, the target node, the duration.
    int Load(CKStream* a_pStream, int a_iKind) override;
    void Start() override;
    void Update(CKTimer* a_pFrame) override;
    // Rewinds the camera; the camera stays the service's after the bloc ends.
    void Reset() override;

    // The camera, the actor's scene node or else the target node, to the camera service.
    void HandOver();

    CKCameraBase* m_pCamera = nullptr;
    float m_fBlendTime = 0.0f;
    uint8_t m_ui8BlendCurve = 0;
    CKObject* m_pTargetNode = nullptr;
    float m_fDuration = 0.0f;
    float m_fRemaining = kNotHandedOver;
};

class CKLockUnlockCinematicBloc : public CKCinematicBloc {
    K_DECLARE_CLASS(CKLockUnlockCinematicBloc, CKCinematicBloc)
public:
    // Its record is the head alone: the base's Load and Save.
    int Notify(int a_iCode) override;
    void Start() override;
    // Switches the actor's entity to the other state and ends: enabled, the actor's shadow
    // is taken again; disabled, the exclusive blocs still acting on the actor are stopped.
    void Update(CKTimer* a_pFrame) override;

    // Stops every other active exclusive bloc of the scene on this bloc's actor.
    void StopClaimsOnActor();
};
