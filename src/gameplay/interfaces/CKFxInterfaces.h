#pragma once
// The visual effects as the layers below them borrow them: the effect service's pools and
// global nodes, the nodes a borrower steers (electric arcs, distortions, explosions, button
// prompts), the effect data that says which node class and variant plays it, and the
// weather centre's presets. The effect classes implement these.
#include <cstdint>

#include "core/objects/CKService.h"

class CKObject;
class CKTimer;
struct CMatrix;
struct CVector3;

// Effect data: a parameter record of the level that names the node class playing it.
class CKFxDataInterface {
public:
    virtual ~CKFxDataInterface() = default;
    // Played by the effect service's one global node of its class, not a pooled one.
    virtual bool IsGlobal() const { return false; }
    // Category plus 64 times the class index of the node class that plays it.
    virtual int32_t GetNodeFxClassId() const = 0;
    // The second pool key, after the node class.
    virtual uint8_t GetVariant() const = 0;
    // The hero (player) a button prompt is for; other data ignore it.
    virtual void SetHeroIndex(int32_t a_i32Hero) { (void)a_i32Hero; }
    // The player a marker or a hit of the data stands for: 255 none, 254 a follower, else
    // the controller.
    virtual void SetPlayer(uint8_t a_ui8Player) { (void)a_ui8Player; }
    // Chooses what the data plays by an identifier (a hero's attack burst: its kind + 28).
    virtual void SelectById(int32_t a_i32Id) { (void)a_i32Id; }
    // Where the next play stands, or the scene node it plays on; data that play elsewhere
    // ignore them.
    virtual void SetPlayPosition(const CVector3* a_pPosition) { (void)a_pPosition; }
    virtual void SetPlayTarget(CKObject* a_pTarget) { (void)a_pTarget; }
};

// The lightning effect data (CKLightningObjectFxData) as a cinematic bloc aims it: the two
// ends of the strike and the flag byte whose low bits the bloc sets and clears.
class CKLightningFxDataInterface {
public:
    static constexpr uint32_t kClassId = 6540;  // category 12, class 102

    virtual ~CKLightningFxDataInterface() = default;
    virtual void SetStartPoint(const CVector3& a_Point) = 0;
    virtual void SetEndPoint(const CVector3& a_Point) = 0;
    virtual uint8_t GetLightningFlags() const = 0;
    virtual void SetLightningFlags(uint8_t a_ui8Flags) = 0;
};

// An effect node of the effect service, pooled or global. The operations that take an owner
// key act only while the node is reserved (Owned) by that key.
class CKFxNodeInterface {
public:
    static constexpr uint8_t kIdle = 0x01;    // plays nothing
    static constexpr uint8_t kOwned = 0x02;   // reserved by its owner key
    static constexpr uint8_t kActive = 0x04;  // the class's active phase

    virtual ~CKFxNodeInterface() = default;
    // Category plus 64 times the class index of the node's class.
    virtual int32_t GetFxClassId() const = 0;
    virtual uint8_t GetFxFlags() const = 0;
    virtual void SetFxFlags(uint8_t a_ui8Flags) = 0;

    // Release lets the effect play to its end, Stop ends it now.
    virtual void Release(void* a_pOwner) = 0;
    virtual void Stop(void* a_pOwner) = 0;
    virtual void Unfreeze() = 0;
    virtual void Freeze() = 0;
    virtual void Start() = 0;
    virtual void Abort() = 0;
    virtual void End() = 0;
    virtual void Suspend() = 0;
    virtual void Unsuspend() = 0;
    virtual void Update(CKTimer* a_pFrame) = 0;
    virtual void DeactivateIf(int a_iSector) = 0;
    virtual CKFxDataInterface* GetFxData() = 0;
    virtual int SetFxData(CKFxDataInterface* a_pData) = 0;
    virtual void SetOwner(void* a_pOwner) = 0;
    // The key the node last played or was reserved for (compared, never read through).
    virtual const void* GetOwner() const = 0;
    // SetFxData, then the owner; neither starts the node nor touches its flags.
    virtual int Play(CKFxDataInterface* a_pData, void* a_pOwner) = 0;
    virtual bool IsGlobal() const { return false; }

    bool IsIdle() const { return (GetFxFlags() & kIdle) != 0; }
    bool IsOwned() const { return (GetFxFlags() & kOwned) != 0; }
    // Reserved by that key: a borrower that keeps a node checks it still holds it (the
    // service frees every node when the level starts over).
    bool IsOwnedBy(const void* a_pOwner) const { return IsOwned() && GetOwner() == a_pOwner; }
    // Idle and not reserved: a borrower may take it.
    bool IsFree() const { return (GetFxFlags() & (kIdle | kOwned)) == kIdle; }
};

// The node interfaces below share CKFxNodeInterface virtually with the node base class, so
// that a node of both has one set of flags and one way to each of them.

// A bolt between two world points; the setters act only for the owner.
class CKElectricArcNodeInterface : public virtual CKFxNodeInterface {
public:
    virtual void SetEnds(const CVector3* a_pStart, const CVector3* a_pEnd, void* a_pOwner) = 0;
    virtual void SetStart(const CVector3* a_pStart, void* a_pOwner) = 0;
};

// The screen distortion, centred on a scene node; the setter acts only for the owner.
class CKDistortionNodeInterface : public virtual CKFxNodeInterface {
public:
    virtual void SetSourceNode(CKObject* a_pNode, void* a_pOwner) = 0;
};

// An explosion, placed, configured and set off by the owner that reserved it; its
// collision sphere deals hits of the kind and flags given, in the instigator's name.
class CKExplosionNodeInterface : public virtual CKFxNodeInterface {
public:
    virtual void SetPosition(const CVector3* a_pPosition, void* a_pOwner) = 0;
    virtual void SetInstigator(CKObject* a_pInstigator, void* a_pOwner) = 0;
    virtual void SetHitKind(uint8_t a_ui8Kind, void* a_pOwner) = 0;
    // Only the low 16 bits are kept.
    virtual void SetHitFlags(uint32_t a_ui32Flags, void* a_pOwner) = 0;
    // The launch argument and the source go, unread, to the debris the blast throws.
    virtual void Explode(void* a_pOwner, void* a_pLaunchArg, CKObject* a_pSource) = 0;
};

// A throw target's cursor; its setters act only for the owner that reserved it.
class CKTargetCursorNodeInterface : public virtual CKFxNodeInterface {
public:
    virtual void SetPosition(void* a_pOwner, float a_fX, float a_fY, float a_fZ) = 0;
    // Restarts the appear phase.
    virtual void Appear(void* a_pOwner) = 0;
    // Fades out (at once when asked) and gives the node back.
    virtual void Dismiss(void* a_pOwner, bool a_bImmediate) = 0;
};

// A water splash: its owner reserves it, starts it at a point and gives it back at once;
// the splash finishes by itself.
class CKWaterSplashNodeInterface : public virtual CKFxNodeInterface {
public:
    virtual void StartAt(const CVector3* a_pPoint, void* a_pOwner) = 0;
};

// The rings a wader leaves: its owner keeps it, moves its point every frame, then ends it.
class CKWaterWaveNodeInterface : public virtual CKFxNodeInterface {
public:
    virtual void SetPoint(const CVector3* a_pPoint, void* a_pOwner) = 0;
    virtual void EndWave(void* a_pOwner) = 0;
};

// A weapon trail: its user arms one of its nodes between two world points, moves the
// ends each frame and lets it go; the node draws the streak.
class CKTrailNodeInterface {
public:
    virtual ~CKTrailNodeInterface() = default;
    virtual bool IsTrailActive() const = 0;
    // On or off, with the length the trail keeps (its saved length).
    virtual void SetTrailActive(bool a_bOn, float a_fLength) = 0;
    virtual float GetSavedLength() const = 0;
    virtual void SetTrailEnds(const CVector3* a_pFrom, const CVector3* a_pTo) = 0;
    // Forgets the drawn streak: the next frame starts it again from the ends.
    virtual void ResetTrail() = 0;
};

// A trail as its user names it: the nodes it may arm.
class CKTrailInterface {
public:
    virtual ~CKTrailInterface() = default;
    virtual uint32_t GetTrailNodeCount() const = 0;
    virtual CKTrailNodeInterface* GetTrailNode(uint32_t a_ui32Index) const = 0;
};

// A button prompt shown over an object. Its setters act whatever the owner: only the object
// that borrowed it steers it.
class CKInputIconNodeInterface : public virtual CKFxNodeInterface {
public:
    // At the matrix's position plus the data's offset along the matrix's axes.
    virtual void SetTransform(const CMatrix* a_pMatrix) = 0;
    // At the position plus the data's offset.
    virtual void SetPosition(const CVector3* a_pPosition) = 0;
    // Hidden on request (the glyph keeps updating) or shown again.
    virtual void SetFrozen(bool a_bFrozen) = 0;
    // The glyph of a device's control for a command (-1: the device's default control)
    // instead of the command key of the data; a null device goes back to the data's key.
    virtual void SetDeviceCommand(CKObject* a_pDevice, int32_t a_i32Command) = 0;
};

// The effect service: its pools by node class and variant, and its global nodes.
class CKSrvFxInterface : public CKService {
public:
    // The first pool of the class whose variant entry matches (later class entries with the
    // same class are searched too); null and a count of 0 when none does.
    virtual CKFxNodeInterface* const* FindFxNodes(const int32_t& a_i32NodeClassId, uint8_t* a_pui8Count,
                                                  uint8_t a_ui8Variant) = 0;
    virtual CKFxNodeInterface* const* GetGlobalNodes(uint8_t* a_pui8Count) = 0;
    // The first global node of the class, or null.
    virtual CKFxNodeInterface* FindGlobalNode(int32_t a_i32NodeClassId) = 0;
    // Borrows without reservation: the node started, or null when none is free.
    virtual CKFxNodeInterface* Play(CKFxDataInterface* a_pData, void* a_pOwner) = 0;
};

// The effect service of the directory of managers, or null.
CKSrvFxInterface* GetSrvFxInterface();

// Borrows a node for the data: global data re-targets the global node of its class
// (started only when it was idle and not reserved); pooled data takes the first free node
// of its pool, gives it the data, reserves it for a_pOwner when a_bOwned, and starts it.
// Null when there is no effect service or no free node.
CKFxNodeInterface* BorrowFxNode(CKFxDataInterface* a_pData, void* a_pOwner, bool a_bOwned);
// The same through the service given (null: nothing).
CKFxNodeInterface* BorrowFxNodeFrom(CKSrvFxInterface* a_pService, CKFxDataInterface* a_pData, void* a_pOwner,
                                    bool a_bOwned);

// The level's weather centre (CKHkWeatherCenter): presets pushed and popped by requesters,
// blended over the time given.
class CKWeatherCenterInterface {
public:
    static constexpr uint32_t kClassId = 14978;

    virtual ~CKWeatherCenterInterface() = default;
    virtual void PushPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) = 0;
    virtual void PopPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) = 0;
};
