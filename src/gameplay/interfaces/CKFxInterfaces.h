#pragma once
// The visual effects as the gameplay framework borrows them: the effect service's pools
// and global nodes, the nodes a borrower steers (electric arcs, distortions), and the
// weather centre's presets. The effect classes derive from these.
#include <cstdint>

#include "core/objects/CKService.h"

class CKFxRecord;
class CKObject;
struct CMatrix;
struct CVector3;

// An effect node of the effect service, pooled or global.
class CKFxNodeInterface {
public:
    static constexpr uint8_t kIdle = 0x01;   // plays nothing
    static constexpr uint8_t kOwned = 0x02;  // reserved by its owner key

    virtual ~CKFxNodeInterface() = default;
    // Category plus 64 times the class index of the node's class.
    virtual uint32_t GetFxClassId() = 0;
    virtual bool IsGlobal() { return false; }
    virtual uint8_t GetFxFlags() = 0;
    virtual void SetFxFlags(uint8_t a_ui8Flags) = 0;
    // The effect record the node plays next.
    virtual void SetFxRecord(const CKFxRecord* a_pRecord) = 0;
    virtual void SetOwner(void* a_pOwner) = 0;
    virtual void Start() = 0;
    // Both act only for the owner that reserved the node: Release lets the effect play
    // to its end, Stop ends it now.
    virtual void Release(void* a_pOwner) = 0;
    virtual void Stop(void* a_pOwner) = 0;

    bool IsIdle() { return (GetFxFlags() & kIdle) != 0; }
    bool IsFree() { return (GetFxFlags() & (kIdle | kOwned)) == kIdle; }
};

// A bolt between two world points; the setters act only for the owner.
class CKElectricArcNodeInterface : public CKFxNodeInterface {
public:
    virtual void SetEnds(const CVector3* a_pStart, const CVector3* a_pEnd, void* a_pOwner) = 0;
    virtual void SetStart(const CVector3* a_pStart, void* a_pOwner) = 0;
};

// The screen distortion, centred on a scene node; the setter acts only for the owner.
class CKDistortionNodeInterface : public CKFxNodeInterface {
public:
    virtual void SetSourceNode(CKObject* a_pNode, void* a_pOwner) = 0;
};

// An explosion, placed and set off by the owner that reserved it.
class CKExplosionNodeInterface : public CKFxNodeInterface {
public:
    virtual void SetPosition(const CVector3* a_pPosition, void* a_pOwner) = 0;
    virtual void Explode(void* a_pOwner, const CKFxRecord* a_pRecord, CKObject* a_pSource) = 0;
};

// A button prompt shown over an object, placed at a world matrix.
class CKInputIconNodeInterface : public CKFxNodeInterface {
public:
    virtual void SetTransform(const CMatrix* a_pMatrix) = 0;
};

// Effect data that level objects name by reference (an object of the effect classes):
// the record its nodes play. The button prompt's data also says which hero it is for.
class CKFxDataInterface {
public:
    virtual ~CKFxDataInterface() = default;
    virtual const CKFxRecord* GetFxRecord() const = 0;
    virtual void SetHeroIndex(int32_t a_i32Hero) { (void)a_i32Hero; }
};

// The effect service: its pools by node class and variant, and its global nodes.
class CKSrvFxInterface : public CKService {
public:
    // The nodes pooled under the node class and variant; null (count 0) when none is.
    virtual CKFxNodeInterface* const* FindFxNodes(uint32_t a_ui32NodeClassId, uint8_t a_ui8Variant,
                                                  uint32_t* a_pui32Count) = 0;
    virtual CKFxNodeInterface* const* GetGlobalNodes(uint32_t* a_pui32Count) = 0;
};

// The effect service of the directory of managers, or null.
CKSrvFxInterface* GetSrvFxInterface();

// Borrows a node for the record: a global record re-targets the global node of its class
// (started only when it was idle and not reserved); a pooled record takes the first free
// node of its pool, gives it the record, reserves it for a_pOwner when a_bOwned, and
// starts it. Null when there is no effect service or no free node.
CKFxNodeInterface* BorrowFxNode(const CKFxRecord* a_pRecord, void* a_pOwner, bool a_bOwned);

// The level's weather centre (CKHkWeatherCenter): presets pushed and popped by requesters,
// blended over the time given.
class CKWeatherCenterInterface {
public:
    static constexpr uint32_t kClassId = 14978;

    virtual ~CKWeatherCenterInterface() = default;
    virtual void PushPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) = 0;
    virtual void PopPreset(uint8_t a_ui8Preset, float a_fBlendTime, void* a_pRequester) = 0;
};
