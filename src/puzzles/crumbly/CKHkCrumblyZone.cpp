// The crumbly zone's record, messages, queries and engine phases.
#include "puzzles/crumbly/CKHkCrumblyZone.h"

#include <cmath>
#include <cstdio>

#include "collision/grounds/CCollisionObject.h"
#include "collision/service/CCollisionQuery.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKQueryBinding.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "effects/blasts/CKExplosionFxData.h"
#include "effects/interfaces/CKProjectileInterfaces.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/TimedContacts.h"
#include "gameplay/bonus/CKBonusData.h"
#include "gameplay/interfaces/CKEnemyInterfaces.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "graphics/anim/CAnimationDictionary.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "heroes/hero/CKHkY6Hero.h"
#include "puzzles/crumbly/CKCrumblyZoneCpnt.h"

K_REGISTER_CLASS(CKHkCrumblyZone);

const CKMessageRecordType CKCrumblyPointQuery::kType = {"crumbly point query"};
const CKMessageRecordType CKCrumblyGroundQuery::kType = {"crumbly ground query"};

namespace {

constexpr const char* kCrumblyRecord = "crumbly zone";

// One statement for each component fixes the order x, y, z, which CrumblyWriteVector must match.
CVector3 CrumblyReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

void CrumblyWriteVector(CKStream* a_pStream, const CVector3& a_V) {
    a_pStream->WriteF32(a_V.x);
    a_pStream->WriteF32(a_V.y);
    a_pStream->WriteF32(a_V.z);
}


// A projectile accessor: the interface's kind (the classes that have it lie above).
CKObject* CrumblyReadAccessor(CKStream* a_pStream) {
    // The signature matches StreamReadRef, so CrumblyReadRefs can take this reader for the piece
    // launchers too.
    return StreamReadKindRef(a_pStream, CKProjectileAccessorInterface::kClassId, kCrumblyRecord, "piece launcher");
}

// a_ui32Count references read with the reader into a fresh array; false when the stream
// failed or the heap had no room.
template <class T>
bool CrumblyReadRefs(CKStream* a_pStream, uint32_t a_ui32Count, CKArray<T*>& a_Out, T* (*a_Read)(CKStream*)) {
    // A count of 0 allocates nothing and succeeds with an empty array. Load checks the count
    // against the stream before it calls this, so a damaged count does not reach the allocation.
    if (a_ui32Count && !a_Out.Allocate(a_ui32Count)) return false;
    for (uint32_t i = 0; i < a_ui32Count; ++i) {
        T* p = a_Read(a_pStream);
        // Asked after each reference, so the loop stops at the first bad one and does not append
        // it.
        if (a_pStream->HasReadError()) return false;
        a_Out.Append(p);
    }
    return true;
}

template <class T>
void CrumblyWriteRefs(CKStream* a_pStream, const CKArray<T*>& a_Refs) {
    // The count is left to the caller because its width differs: 32 bits for most lists, one byte
    // for the linked zones.
    for (uint32_t i = 0; i < a_Refs.Count(); ++i) StreamWriteObjectRef(a_pStream, a_Refs[i]);
}

// The record read aside, so that a refused record leaves the zone as it was.
struct CrumblyStaged {
    CKSoundDictionaryID* pSounds = nullptr;
    CCollisionObject* pIntactGround = nullptr;
    CNode* pIntactModel = nullptr;
    CNode* pCrumbledModel = nullptr;
    CKObject* pDebrisLauncher = nullptr;
    CParticlesNodeFx* pCrumbleParticles = nullptr;
    CParticlesNodeFx* pShakeParticles = nullptr;
    float fLaunchValue = 0.0f;
    CVector3 vSpread, vOrigin;
    uint16_t ui16NavNode = 0;
    CKEventList onCrumbled, onShaken;
    float fAmplitude = 0.0f, fDuration = 0.0f, fSpeed = 0.0f;
    uint32_t ui32Options = 0, ui32Options2 = 0, ui32PressMask = 0, ui32TouchMask = 0;
    CCollisionObject* pCrumbledGround = nullptr;
    float fDustSpeed = 0.0f;
    CKHkCrumblyZone::SGroundParams ground = {{0.0f, 0.0f, 0.0f}, 0};
    CKArray<CCollisionObject*> intactColliders, crumbledColliders;
    CKCrumblyZoneCpnt* pCpnt = nullptr;
    // -1 stands for no emitter. AfterLoad lowers an index to it when the component has no such
    // emitter.
    int32_t i32CrumbleEmitter = -1, i32ShakeEmitter = -1;
    // Carried along so that Save can write these values back in their places and the record keeps
    // its layout.
    uint8_t aui8Unused[4] = {0, 0, 0, 0};
    float afUnused[2] = {0.0f, 0.0f};
    CAnimationDictionary* pAnimations = nullptr;
    float fAnimationSpeed = 0.0f;
    float fShrinkX = 0.0f, fShrinkZ = 0.0f;
    uint16_t ui16Life = 0, ui16TouchDamage = 0, ui16PressDamage = 0;
    float fFarRadius = 0.0f, fFarDistance = 0.0f, fNearRadius = 0.0f, fNearDistance = 0.0f;
    CKArray<CKObject*> points;
    CVector3 vVelocityBase, vVelocitySpread;
    CKBonusData* pBonus = nullptr;
    CKArray<CKHkCrumblyZone*> linked;
    CKObject* pUnusedRef = nullptr;
    CKQuakeCpntUpdater* pUpdater = nullptr;
    CKArray<CKObject*> launchers;
    CKArray<CKHkCrumblyZone::SDebrisPoint> debrisPoints;
    CKArray<CKHkCrumblyZone::SIntactVolume> volumes;
    CKExplosionFxData* pFxData = nullptr;
};

// The first field that is not a finite number (or is negative where it may not be), or
// null.
const char* CrumblyBadNumber(const CrumblyStaged& r) {
    // The flag set to true lets a negative value pass, though the value must still be finite. A
    // far radius of -1 is reported by name, while a near radius of -1 is accepted. The names
    // returned are string literals, so they outlive this local table.
    const struct {
        const char* m_szName;
        float m_fValue;
        bool m_bSigned;
    } numbers[] = {{"piece launch value", r.fLaunchValue, true},
                   {"shake amplitude", r.fAmplitude, false},
                   {"shake duration", r.fDuration, false},
                   {"shake speed", r.fSpeed, false},
                   {"dust speed", r.fDustSpeed, true},
                   {"first ground value", r.ground.m_afValues[0], true},
                   {"second ground value", r.ground.m_afValues[1], true},
                   {"third ground value", r.ground.m_afValues[2], true},
                   {"animation speed", r.fAnimationSpeed, true},
                   {"far radius", r.fFarRadius, false},
                   {"far distance", r.fFarDistance, false},
                   {"near radius", r.fNearRadius, true},
                   {"near distance", r.fNearDistance, false}};
    // The finite test is needed beside the sign test: NaN compares false with everything, so "less
    // than 0" alone would let it through.
    for (const auto& number : numbers)
        if (!std::isfinite(number.m_fValue) || (!number.m_bSigned && number.m_fValue < 0.0f)) return number.m_szName;
    // Offsets and velocities may point either way, so the vectors are tested for being finite but
    // not for their sign.
    if (!IsFinite(r.vSpread) || !IsFinite(r.vOrigin) || !IsFinite(r.vVelocityBase) ||
        !IsFinite(r.vVelocitySpread))
        return "piece vector";
    for (const CKHkCrumblyZone::SIntactVolume& volume : r.volumes)
        if (!IsFinite(volume.m_vOffset)) return "volume offset";
    return nullptr;
}

// The cast relies on BindQuery, which puts the zone itself into the binding as the object.
bool CrumblyQueryIntact(CKObject* a_pObject, uint32_t) { return static_cast<CKHkCrumblyZone*>(a_pObject)->IsIntact(); }
bool CrumblyQueryCrumbled(CKObject* a_pObject, uint32_t) {
    // The plain opposite of the intact query, so the two cannot disagree about one state.
    return !static_cast<CKHkCrumblyZone*>(a_pObject)->IsIntact();
}
int32_t CrumblyQueryLife(CKObject* a_pObject, uint32_t) { return static_cast<CKHkCrumblyZone*>(a_pObject)->GetLife(); }

}  // namespace

CKHkCrumblyZone::CKHkCrumblyZone() { m_LaunchMatrix.SetIdentity(); }

CKHkCrumblyZone::~CKHkCrumblyZone() {
    ClearTimedContacts(&m_pContacts);
    CMatrix::Destroy(m_pRestMatrix);
    CMatrix::Destroy(m_pDamageBase);
}

// Used by Release, and by Load just before the staged arrays are moved in.
void CKHkCrumblyZone::ReleaseArrays() {
    FreeArrayStorage(m_IntactColliders);
    FreeArrayStorage(m_CrumbledColliders);
    FreeArrayStorage(m_PointObjects);
    FreeArrayStorage(m_LinkedZones);
    FreeArrayStorage(m_PieceLaunchers);
    FreeArrayStorage(m_DebrisPoints);
    FreeArrayStorage(m_IntactVolumes);
}

void CKHkCrumblyZone::Release() {
    CKHook::Release();
    ClearTimedContacts(&m_pContacts);
    ReleaseArrays();
    CMatrix::Destroy(m_pRestMatrix);
    CMatrix::Destroy(m_pDamageBase);
    // Both pointers are cleared because the destructor destroys the matrices too, and because
    // AfterLoad creates a matrix only where the pointer is null.
    m_pRestMatrix = m_pDamageBase = nullptr;
}

// ---------------------------------------------------------------- record

int CKHkCrumblyZone::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind != 0) return 1;
    // The hook part is read straight into the zone, unlike the rest, so its fields are remembered
    // first and put back if a later part is refused.
    const SHookFields kept(this);
    const int iHook = LoadHookRecord(this, a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return iHook;
    CrumblyStaged r;
    // Refusals after the hook part go through here. Restoring the hook fields is enough, since the
    // zone's own fields are not written until everything has been read and checked. The format
    // takes exactly one string.
    auto refuse = [&](const char* a_szFormat, const char* a_szWhat) {
        kept.Restore(this);
        return RefuseRecord(a_pStream, kCrumblyRecord, a_szFormat, a_szWhat);
    };
    auto failed = [&](const char* a_szWhat) { return refuse("%s", a_szWhat); };

    // From here the order of the reads is the layout of the record, and Save has to write in the
    // same order. Errors are asked for after a group of reads, so a message names the group and
    // not the single field.
    r.pSounds = StreamReadRef<CKSoundDictionaryID>(a_pStream);
    r.pIntactGround = StreamReadRef<CCollisionObject>(a_pStream);
    r.pIntactModel = StreamReadRef<CNode>(a_pStream);
    r.pCrumbledModel = StreamReadRef<CNode>(a_pStream);
    if (a_pStream->HasReadError()) return failed("cut short, or a reference to something of another kind");
    // Stands between two error checks of its own so that a wrong kind of launcher gets its own
    // message.
    r.pDebrisLauncher = CrumblyReadAccessor(a_pStream);
    if (a_pStream->HasReadError()) return failed("a debris launcher that is no projectile accessor");
    r.pCrumbleParticles = StreamReadRef<CParticlesNodeFx>(a_pStream);
    r.pShakeParticles = StreamReadRef<CParticlesNodeFx>(a_pStream);
    r.fLaunchValue = a_pStream->ReadF32();
    r.vSpread = CrumblyReadVector(a_pStream);
    r.vOrigin = CrumblyReadVector(a_pStream);
    r.ui16NavNode = a_pStream->ReadU16();
    if (a_pStream->HasReadError()) return failed("cut short, or a reference to something of another kind");
    // The event lists are loaded into the staged record as well, so a list that fails halfway does
    // not disturb those the zone already has.
    r.onCrumbled.Load(a_pStream, a_iKind);
    r.onShaken.Load(a_pStream, a_iKind);
    if (a_pStream->HasReadError()) return failed("an event list longer than the record");
    r.fAmplitude = a_pStream->ReadF32();
    r.fDuration = a_pStream->ReadF32();
    r.fSpeed = a_pStream->ReadF32();
    r.ui32Options = a_pStream->ReadU32();
    r.ui32Options2 = a_pStream->ReadU32();
    r.ui32PressMask = a_pStream->ReadU32();
    r.ui32TouchMask = a_pStream->ReadU32();
    r.pCrumbledGround = StreamReadRef<CCollisionObject>(a_pStream);
    r.fDustSpeed = a_pStream->ReadF32();
    // Three floats and a byte: HandleMessage later gives them out in answer to a hit query, as the
    // push and the number of lives lost.
    for (float& f : r.ground.m_afValues) f = a_pStream->ReadF32();
    r.ground.m_ui8Value = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return failed("cut short, or a crumbled ground of another kind");

    // The arrays follow one pattern: read the count, check that the stream can hold that many
    // entries, and only then allocate. With four bytes a reference, a count of 10 needs 40 bytes,
    // so a damaged count is refused before it can ask for a huge block.
    const uint32_t ui32Intact = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Intact, 4))
        return failed("more intact colliders than the record holds");
    if (!CrumblyReadRefs(a_pStream, ui32Intact, r.intactColliders, StreamReadRef<CCollisionObject>))
        return failed("an intact collider that is no collision object");
    const uint32_t ui32Crumbled = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Crumbled, 4))
        return failed("more crumbled colliders than the record holds");
    if (!CrumblyReadRefs(a_pStream, ui32Crumbled, r.crumbledColliders, StreamReadRef<CCollisionObject>))
        return failed("a crumbled collider that is no collision object");

    r.pCpnt = StreamReadRef<CKCrumblyZoneCpnt>(a_pStream);
    r.i32CrumbleEmitter = a_pStream->ReadI32();
    r.i32ShakeEmitter = a_pStream->ReadI32();
    // Bytes and floats alternate here as two bytes, a float, two bytes and a float, so the two
    // arrays cannot be filled in one loop each without shifting everything after them.
    r.aui8Unused[0] = a_pStream->ReadU8();
    r.aui8Unused[1] = a_pStream->ReadU8();
    r.afUnused[0] = a_pStream->ReadF32();
    r.aui8Unused[2] = a_pStream->ReadU8();
    r.aui8Unused[3] = a_pStream->ReadU8();
    r.afUnused[1] = a_pStream->ReadF32();
    r.pAnimations = StreamReadRef<CAnimationDictionary>(a_pStream);
    r.fAnimationSpeed = a_pStream->ReadF32();
    r.fShrinkX = a_pStream->ReadF32();
    r.fShrinkZ = a_pStream->ReadF32();
    r.ui16Life = a_pStream->ReadU16();
    r.ui16TouchDamage = a_pStream->ReadU16();
    r.ui16PressDamage = a_pStream->ReadU16();
    r.fFarRadius = a_pStream->ReadF32();
    r.fFarDistance = a_pStream->ReadF32();
    r.fNearRadius = a_pStream->ReadF32();
    r.fNearDistance = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return failed("cut short, or a component or animation list of another kind");

    const uint32_t ui32Points = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Points, 4))
        return failed("more point objects than the record holds");
    if (!CrumblyReadRefs(a_pStream, ui32Points, r.points, StreamReadRef<CKObject>))
        return failed("cut short among its point objects");
    r.vVelocityBase = CrumblyReadVector(a_pStream);
    r.vVelocitySpread = CrumblyReadVector(a_pStream);
    r.pBonus = StreamReadRef<CKBonusData>(a_pStream);
    // This count is a single byte, unlike the other arrays, which limits a zone to 255 linked
    // zones.
    const uint8_t ui8Linked = a_pStream->ReadU8();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui8Linked, 4))
        return failed("cut short, a bonus configuration of another kind, or more linked zones than the record holds");
    if (!CrumblyReadRefs(a_pStream, ui8Linked, r.linked, StreamReadRef<CKHkCrumblyZone>))
        return failed("a linked zone that is no crumbly zone");
    r.pUnusedRef = StreamReadRef<CKObject>(a_pStream);
    r.pUpdater = StreamReadRef<CKQuakeCpntUpdater>(a_pStream);
    if (a_pStream->HasReadError()) return failed("a shake updater that is no quake updater");

    // The launchers must be read before the debris points, whose launcher indices are checked
    // against this count.
    const uint32_t ui32Launchers = a_pStream->ReadU32();
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Launchers, 4))
        return failed("more piece launchers than the record holds");
    if (!CrumblyReadRefs(a_pStream, ui32Launchers, r.launchers, CrumblyReadAccessor))
        return failed("a piece launcher that is no projectile accessor");
    const uint32_t ui32DebrisPoints = a_pStream->ReadU32();
    // Eight bytes a point: a 32-bit launcher index and a four-byte reference to the hot spot.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32DebrisPoints, 8))
        return failed("more debris points than the record holds");
    if (ui32DebrisPoints && !r.debrisPoints.Allocate(ui32DebrisPoints)) return failed("no memory for its debris points");
    for (uint32_t i = 0; i < ui32DebrisPoints; ++i) {
        SDebrisPoint point;
        point.m_ui32Launcher = a_pStream->ReadU32();
        point.m_pSpot = StreamReadRef<CSGHotSpot>(a_pStream);
        if (a_pStream->HasReadError()) return failed("a debris point whose spot is no hot spot");
        // With 3 launchers the indices 0 to 2 pass and 3 is refused. With no launchers at all, any
        // debris point refuses the record.
        if (point.m_ui32Launcher >= ui32Launchers) {
            // The text is put together here because refuse passes on a single string, and this
            // message needs three numbers.
            char szWhat[96];
            std::snprintf(szWhat, sizeof(szWhat), "debris point %u names launcher %u of %u", unsigned(i),
                          unsigned(point.m_ui32Launcher), unsigned(ui32Launchers));
            return refuse("%s", szWhat);
        }
        r.debrisPoints.Append(point);
    }
    const uint32_t ui32Volumes = a_pStream->ReadU32();
    // Sixteen bytes a volume: a four-byte reference and an offset of three floats.
    if (a_pStream->HasReadError() || !a_pStream->CheckCount(ui32Volumes, 16))
        return failed("more intact volumes than the record holds");
    if (ui32Volumes && !r.volumes.Allocate(ui32Volumes)) return failed("no memory for its intact volumes");
    for (uint32_t i = 0; i < ui32Volumes; ++i) {
        SIntactVolume volume;
        volume.m_pVolume = StreamReadRef<CKBoundingVolume>(a_pStream);
        volume.m_vOffset = CrumblyReadVector(a_pStream);
        if (a_pStream->HasReadError()) return failed("an intact volume that is no bounding volume");
        r.volumes.Append(volume);
    }
    r.pFxData = StreamReadRef<CKExplosionFxData>(a_pStream);
    if (a_pStream->HasReadError()) return failed("cut short, or crumble effect data that is no explosion data");

    // The values are judged after the last read, so a record that is cut short is reported as such
    // and not as one with bad numbers.
    if (const char* szBad = CrumblyBadNumber(r)) return refuse("a %s that is negative or not a finite number", szBad);
    // The wanted range is written out and then negated, so that NaN, which fails every comparison,
    // is refused too. Both 0 and 1 are allowed.
    if (!(r.fShrinkX >= 0.0f && r.fShrinkX <= 1.0f && r.fShrinkZ >= 0.0f && r.fShrinkZ <= 1.0f))
        return refuse("%s", "navigation shrink fractions outside 0 to 1");
    // OnCommand sets a life of 0 to bring the zone down, so a zone that started with 0 would be no
    // different after a restart.
    if (r.ui16Life == 0) return refuse("%s", "an initial life of 0");

    // Taken.
    ReleaseArrays();
    // No step below can refuse the record, so the zone passes from its old state to the new one as
    // a whole.
    m_pSounds = r.pSounds;
    m_pIntactGround = r.pIntactGround;
    m_pIntactModel = r.pIntactModel;
    m_pCrumbledModel = r.pCrumbledModel;
    m_pDebrisLauncher = r.pDebrisLauncher;
    m_pCrumbleParticles = r.pCrumbleParticles;
    m_pShakeParticles = r.pShakeParticles;
    m_fPieceLaunchValue = r.fLaunchValue;
    m_vPieceSpread = r.vSpread;
    m_vDebrisOrigin = r.vOrigin;
    m_ui16NavigationNode = r.ui16NavNode;
    m_OnCrumbled = r.onCrumbled;
    m_OnShaken = r.onShaken;
    m_fShakeAmplitude = r.fAmplitude;
    m_fShakeDuration = r.fDuration;
    m_fShakeSpeed = r.fSpeed;
    m_ui32Options = r.ui32Options;
    m_ui32Options2 = r.ui32Options2;
    m_ui32InitialPressMask = r.ui32PressMask;
    m_ui32InitialTouchMask = r.ui32TouchMask;
    m_pCrumbledGround = r.pCrumbledGround;
    m_fDustSpeed = r.fDustSpeed;
    m_GroundParams = r.ground;
    // The storage changes hands instead of being copied, so no allocation can fail at this point.
    MoveArrayStorage(m_IntactColliders, r.intactColliders);
    MoveArrayStorage(m_CrumbledColliders, r.crumbledColliders);
    m_pCpnt = r.pCpnt;
    m_i32CrumbleEmitter = r.i32CrumbleEmitter;
    m_i32ShakeEmitter = r.i32ShakeEmitter;
    for (int i = 0; i < 4; ++i) m_aui8Unused[i] = r.aui8Unused[i];
    m_afUnused[0] = r.afUnused[0];
    m_afUnused[1] = r.afUnused[1];
    m_pAnimations = r.pAnimations;
    m_fAnimationSpeed = r.fAnimationSpeed;
    m_fNavigationShrinkX = r.fShrinkX;
    m_fNavigationShrinkZ = r.fShrinkZ;
    m_ui16InitialLife = r.ui16Life;
    m_ui16TouchDamage = r.ui16TouchDamage;
    m_ui16PressDamage = r.ui16PressDamage;
    m_fFarRadius = r.fFarRadius;
    m_fFarDistance = r.fFarDistance;
    m_fNearRadius = r.fNearRadius;
    m_fNearDistance = r.fNearDistance;
    MoveArrayStorage(m_PointObjects, r.points);
    m_vPieceVelocityBase = r.vVelocityBase;
    m_vPieceVelocitySpread = r.vVelocitySpread;
    m_pBonusConfig = r.pBonus;
    MoveArrayStorage(m_LinkedZones, r.linked);
    m_pUnusedRef = r.pUnusedRef;
    m_pShakeUpdater = r.pUpdater;
    MoveArrayStorage(m_PieceLaunchers, r.launchers);
    MoveArrayStorage(m_DebrisPoints, r.debrisPoints);
    MoveArrayStorage(m_IntactVolumes, r.volumes);
    m_pCrumbleFxData = r.pFxData;
    // The running life and hero masks start from the loaded values. Those values are kept beside
    // them, because RestartLevelState and ResetToInitial return to them after play has changed the
    // running ones.
    m_ui16Life = m_ui16InitialLife;
    m_ui32HeroPressMask = m_ui32InitialPressMask;
    m_ui32HeroTouchMask = m_ui32InitialTouchMask;
    return 1;
}

int CKHkCrumblyZone::Save(CKStream* a_pStream, int a_iKind) {
    // The base is called for any kind, while the zone's own record belongs to kind 0 alone.
    CKHook::Save(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    // The hook part comes first because Load reads it before anything else.
    SaveHookRecord(this, a_pStream);
    StreamWriteObjectRef(a_pStream, m_pSounds);
    StreamWriteObjectRef(a_pStream, m_pIntactGround);
    StreamWriteObjectRef(a_pStream, m_pIntactModel);
    StreamWriteObjectRef(a_pStream, m_pCrumbledModel);
    StreamWriteObjectRef(a_pStream, m_pDebrisLauncher);
    StreamWriteObjectRef(a_pStream, m_pCrumbleParticles);
    StreamWriteObjectRef(a_pStream, m_pShakeParticles);
    a_pStream->WriteF32(m_fPieceLaunchValue);
    CrumblyWriteVector(a_pStream, m_vPieceSpread);
    CrumblyWriteVector(a_pStream, m_vDebrisOrigin);
    a_pStream->WriteU16(m_ui16NavigationNode);
    // The lists too: what Load reads must be there to read again.
    m_OnCrumbled.Save(a_pStream, a_iKind);
    m_OnShaken.Save(a_pStream, a_iKind);
    a_pStream->WriteF32(m_fShakeAmplitude);
    a_pStream->WriteF32(m_fShakeDuration);
    a_pStream->WriteF32(m_fShakeSpeed);
    a_pStream->WriteU32(m_ui32Options);
    a_pStream->WriteU32(m_ui32Options2);
    // The initial masks are written and not the running ones, so heroes allowed or forbidden by
    // messages during play leave no trace in the record.
    a_pStream->WriteU32(m_ui32InitialPressMask);
    a_pStream->WriteU32(m_ui32InitialTouchMask);
    StreamWriteObjectRef(a_pStream, m_pCrumbledGround);
    a_pStream->WriteF32(m_fDustSpeed);
    for (float f : m_GroundParams.m_afValues) a_pStream->WriteF32(f);
    a_pStream->WriteU8(m_GroundParams.m_ui8Value);
    a_pStream->WriteU32(m_IntactColliders.Count());
    CrumblyWriteRefs(a_pStream, m_IntactColliders);
    a_pStream->WriteU32(m_CrumbledColliders.Count());
    CrumblyWriteRefs(a_pStream, m_CrumbledColliders);
    StreamWriteObjectRef(a_pStream, m_pCpnt);
    // AfterLoad may have lowered these indices, in which case -1 is written in place of the index
    // first read.
    a_pStream->WriteI32(m_i32CrumbleEmitter);
    a_pStream->WriteI32(m_i32ShakeEmitter);
    // Same alternation of bytes and floats as in Load.
    a_pStream->WriteU8(m_aui8Unused[0]);
    a_pStream->WriteU8(m_aui8Unused[1]);
    a_pStream->WriteF32(m_afUnused[0]);
    a_pStream->WriteU8(m_aui8Unused[2]);
    a_pStream->WriteU8(m_aui8Unused[3]);
    a_pStream->WriteF32(m_afUnused[1]);
    StreamWriteObjectRef(a_pStream, m_pAnimations);
    a_pStream->WriteF32(m_fAnimationSpeed);
    a_pStream->WriteF32(m_fNavigationShrinkX);
    a_pStream->WriteF32(m_fNavigationShrinkZ);
    // The initial life, not what is left of it: a zone that is damaged or crumbled while being
    // saved loads again with its full life.
    a_pStream->WriteU16(m_ui16InitialLife);
    a_pStream->WriteU16(m_ui16TouchDamage);
    a_pStream->WriteU16(m_ui16PressDamage);
    a_pStream->WriteF32(m_fFarRadius);
    a_pStream->WriteF32(m_fFarDistance);
    a_pStream->WriteF32(m_fNearRadius);
    a_pStream->WriteF32(m_fNearDistance);
    a_pStream->WriteU32(m_PointObjects.Count());
    CrumblyWriteRefs(a_pStream, m_PointObjects);
    CrumblyWriteVector(a_pStream, m_vPieceVelocityBase);
    CrumblyWriteVector(a_pStream, m_vPieceVelocitySpread);
    StreamWriteObjectRef(a_pStream, m_pBonusConfig);
    // Load fills this list from a one-byte count, so the cast loses nothing of a list that came
    // from a record.
    a_pStream->WriteU8(static_cast<uint8_t>(m_LinkedZones.Count()));
    CrumblyWriteRefs(a_pStream, m_LinkedZones);
    StreamWriteObjectRef(a_pStream, m_pUnusedRef);
    StreamWriteObjectRef(a_pStream, m_pShakeUpdater);
    a_pStream->WriteU32(m_PieceLaunchers.Count());
    CrumblyWriteRefs(a_pStream, m_PieceLaunchers);
    a_pStream->WriteU32(m_DebrisPoints.Count());
    // Each point is written as index then spot, the eight bytes that Load reckons with when it
    // checks the count.
    for (const SDebrisPoint& point : m_DebrisPoints) {
        a_pStream->WriteU32(point.m_ui32Launcher);
        StreamWriteObjectRef(a_pStream, point.m_pSpot);
    }
    a_pStream->WriteU32(m_IntactVolumes.Count());
    // Reference first, then offset: sixteen bytes for each volume, as Load expects.
    for (const SIntactVolume& volume : m_IntactVolumes) {
        StreamWriteObjectRef(a_pStream, volume.m_pVolume);
        CrumblyWriteVector(a_pStream, volume.m_vOffset);
    }
    StreamWriteObjectRef(a_pStream, m_pCrumbleFxData);
    return 1;
}

int CKHkCrumblyZone::AfterLoad(int a_iKind) {
    const int iResult = CKHook::AfterLoad(a_iKind);
    if (a_iKind != 0) return iResult;
    // Created once and then kept, so a second call does not leak the first pair.
    if (!m_pRestMatrix) m_pRestMatrix = CMatrix::Create();
    if (!m_pDamageBase) m_pDamageBase = CMatrix::Create();
    // Without the matrices the zone reports 0 in place of the base's result.
    if (!m_pRestMatrix || !m_pDamageBase) return 0;
    // Every frame compares the heroes' ground with it.
    m_pStandGround = dynamic_cast<CKGroundObject*>(m_pIntactGround);
    // The component is loaded by now: an emitter it does not have bursts nothing.
    const int32_t i32Emitters = m_pCpnt ? m_pCpnt->GetEmitterCount() : 0;
    for (int32_t* pi32Emitter : {&m_i32CrumbleEmitter, &m_i32ShakeEmitter})
        if (*pi32Emitter >= i32Emitters) {
            // With a component of 3 emitters, index 2 stays, while 3 is reported and becomes -1. A
            // zone that has no component at all loses its index without a report, because there is
            // no emitter count to hold against it.
            if (*pi32Emitter >= 0 && m_pCpnt)
                ReportRecordFault(kCrumblyRecord, "emitter %d of a component with %d; it bursts nothing",
                                  int(*pi32Emitter), int(i32Emitters));
            *pi32Emitter = -1;
        }
    return iResult;
}

// ---------------------------------------------------------------- messages and queries

int CKHkCrumblyZone::SetHeroBit(uint32_t* a_pMask, const void* a_pParam, bool a_bOn) {
    // Returns 0 when the bit was changed, 1 without a parameter and kRefused for an index the mask
    // cannot hold. Hero 2 has the bit 4: allowing it turns a mask of 1 into 5, forbidding it turns
    // 5 back into 1.
    if (!a_pParam) return 1;
    const uint8_t ui8Hero = *static_cast<const uint8_t*>(a_pParam);
    // The masks have 32 bits: a shift by more would be undefined.
    if (ui8Hero >= 32) return kRefused;
    *a_pMask = a_bOn ? (*a_pMask | (1u << ui8Hero)) : (*a_pMask & ~(1u << ui8Hero));
    return 0;
}

void CKHkCrumblyZone::ReadReports(CCollisionQuery* a_pReports) {
    // The intact test is part of the loop condition, so if one contact brings the zone down, the
    // remaining reports are dropped.
    for (CCollisionQuery* pReport = a_pReports; pReport && IsIntact(); pReport = pReport->GetNext()) {
        CKBoundingVolume* pOther = pReport->GetVolume();
        // The zone's own volume may stand on either side of a report, so the other side is taken
        // when the first one is its own. A report with nothing foreign on the chosen side is
        // skipped.
        if (pOther && pOther->m_pOwner == this) pOther = pReport->GetOtherVolume();
        if (!pOther || pOther->m_pOwner == this) continue;
        CKContactInfo contact;
        contact.m_ui16Flags = pOther->m_ui16HitFlags;
        contact.m_ui8Type = pOther->m_ui8Kind;
        // A volume without an owner stands in as the object itself, so the contact has an object
        // in either case and the kind test below can be called on it.
        contact.m_pObject = pOther->m_pOwner ? pOther->m_pOwner : pOther;
        contact.m_vPosition = *pOther->GetCentre();
        // The volume's type byte is not enough for the cast: the object's class is checked as
        // well, and otherwise the hero index keeps its default.
        if (contact.m_ui8Type == CKContactInfo::TYPE_HERO)
            if (contact.m_pObject->IsKindOf(CKHkY6Hero::kClassId))
                contact.m_ui8HeroIndex = static_cast<CKHkY6Hero*>(contact.m_pObject)->GetHeroIndex();
        OnContact(contact);
    }
}

int CKHkCrumblyZone::HandleMessage(uint16_t a_ui16Message, void* a_pParam) {
    // A missing parameter reads as 0, so the switch messages below take it as "off" and do not
    // fail.
    const auto byteParam = [a_pParam] { return a_pParam ? *static_cast<const uint8_t*>(a_pParam) : uint8_t(0); };
    switch (a_ui16Message) {
        case MSG_CONTACT_PAIRS:
        case MSG_CONTACTS: ReadReports(static_cast<CCollisionQuery*>(a_pParam)); return 0;
        case MSG_POINT: {
            auto* pQuery = MessageRecord<CKCrumblyPointQuery>(a_pParam);
            if (!pQuery) return 1;
            // One of two fields is filled: the object when the zone lists point objects, the
            // position when it has none. An index past the end of the list yields a null object.
            if (m_PointObjects.Count())
                pQuery->m_pObject = pQuery->m_ui8Index < m_PointObjects.Count() ? m_PointObjects[pQuery->m_ui8Index] : nullptr;
            else
                pQuery->m_vPosition = DebrisOriginWorld();
            return 0;
        }
        case MSG_GROUND: {
            auto* pQuery = MessageRecord<CKCrumblyGroundQuery>(a_pParam);
            // An inactive zone leaves the caller's ground as it was but still answers 0; 1 means
            // that the parameter was no such query.
            if (pQuery && !IsInactive()) pQuery->m_pGround = m_pIntactGround;
            return pQuery ? 0 : 1;
        }
        case MSG_POINT_COUNT: {
            if (!a_pParam) return 1;
            uint8_t ui8Count = 0;
            // A zone without point objects counts as 1, for the debris origin that the point
            // message then returns. A crumbled zone, or one with its points switched off, reports
            // 0.
            if (IsIntact() && HasOption2(kOpt2Points))
                ui8Count = m_PointObjects.Count() ? static_cast<uint8_t>(m_PointObjects.Count()) : 1;
            *static_cast<uint8_t*>(a_pParam) = ui8Count;
            return 0;
        }
        case MSG_REBUILD:
            if (!IsInactive()) Rebuild();
            return 0;
        case MSG_CRUMBLE:
            // Sent to a zone that has already crumbled, the message does nothing and still counts
            // as handled.
            if (IsIntact()) Crumble(nullptr, false);
            return 0;
        case MSG_RESTORE: Restore(); return 0;
        case MSG_TYPE2_PRESS: SetOption(kOptType2Press, byteParam() != 0); return 0;
        case MSG_TYPE2_TOUCH: SetOption(kOptType2Touch, byteParam() != 0); return 0;
        case MSG_TYPE1_PRESS: SetOption(kOptType1Press, byteParam() != 0); return 0;
        case MSG_TYPE1_TOUCH: SetOption(kOptType1Touch, byteParam() != 0); return 0;
        case MSG_ALLOW_PRESS: return SetHeroBit(&m_ui32HeroPressMask, a_pParam, true);
        case MSG_ALLOW_TOUCH: return SetHeroBit(&m_ui32HeroTouchMask, a_pParam, true);
        case MSG_FORBID_PRESS: return SetHeroBit(&m_ui32HeroPressMask, a_pParam, false);
        case MSG_FORBID_TOUCH: return SetHeroBit(&m_ui32HeroTouchMask, a_pParam, false);
        case MSG_CRUMBLE_SILENTLY:
            // The linked zones are reached only through an intact zone: if this one has crumbled
            // already, the message does not go on to them. The loop itself goes one link deep and
            // leaves out linked zones that are down.
            if (!IsIntact()) return 0;
            CrumbleSilently();
            for (CKHkCrumblyZone* pLinked : m_LinkedZones)
                if (pLinked && pLinked->IsIntact()) pLinked->CrumbleSilently();
            return 0;
        case MSG_POINTS: SetOption2(kOpt2Points, byteParam() != 0); return 0;
        case CKHitQuery::kMessage: {
            auto* pQuery = MessageRecord<CKHitQuery>(a_pParam);
            if (!pQuery) return 1;
            pQuery->m_Push = {m_GroundParams.m_afValues[0], m_GroundParams.m_afValues[1], m_GroundParams.m_afValues[2]};
            pQuery->m_ui8LivesLost = m_GroundParams.m_ui8Value;
            // The source point is filled in when the body is a scene leaf. A null body or one of
            // another type fails the cast, and the query keeps the point it came with.
            if (auto* pBody = dynamic_cast<CSGLeaf*>(pQuery->m_pBody)) pQuery->m_SourcePoint = pBody->GetWorldMatrix()->m_Pos;
            return 0;
        }
        case MSG_LIFE: {
            if (!a_pParam) return 1;
            auto* pui16Out = static_cast<uint16_t*>(a_pParam);
            // The caller must provide room for two 16-bit values, the present life and then the
            // initial one.
            pui16Out[0] = m_ui16Life;
            pui16Out[1] = m_ui16InitialLife;
            return 0;
        }
        default: return CKHook::HandleMessage(a_ui16Message, a_pParam);
    }
}

int CKHkCrumblyZone::BindQuery(CKQueryBinding* a_pBinding, int a_iKind) {
    if (a_iKind != 0 || !a_pBinding) return 1;
    // An unknown id returns before the object is set, so a binding that is refused is not tied to
    // this zone.
    switch (a_pBinding->m_ui32QueryId) {
        case QUERY_INTACT: CKQueryBinding::Bind(a_pBinding, &CrumblyQueryIntact); break;
        case QUERY_CRUMBLED: CKQueryBinding::Bind(a_pBinding, &CrumblyQueryCrumbled); break;
        case QUERY_LIFE: BindIntQuery(a_pBinding, &CrumblyQueryLife); break;
        default: return 1;
    }
    a_pBinding->m_pObject = this;
    return 0;
}

// ---------------------------------------------------------------- engine phases

void CKHkCrumblyZone::RestartLevelState() {
    // Changes the state values alone. The models and the navigation follow when PlaceFromState or
    // OnActivate next reads the state.
    m_ui16Life = m_ui16InitialLife;
    // The option has two bits: one holds the loaded setting, the other is the running one that
    // MSG_POINTS switches. The first is copied over the second.
    SetOption2(kOpt2Points, HasOption2(kOpt2PointsAtStart));
}

void CKHkCrumblyZone::Restart(int) { RestartLevelState(); }

int CKHkCrumblyZone::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const Command*>(a_pCommand);
    // 0 tells the caller that the command was not taken, 1 that it was.
    if (!pCommand || pCommand->m_i32Kind != kSwitchCommand) return 0;
    // A value other than 0 brings the zone down by emptying its life, with none of the crumble
    // effects started here; 0 puts back the life and the points option.
    if (pCommand->m_i32Value != 0)
        m_ui16Life = 0;
    else
        RestartLevelState();
    return 1;
}

// Returns contacts, permissions and shake bits to their starting values. The life is not touched
// here, as that belongs to RestartLevelState, and nothing is shown until PlaceFromState.
void CKHkCrumblyZone::ResetToInitial() {
    SetFlagBits(kContactThisFrame, false);
    ClearTimedContacts(&m_pContacts);
    TakeVolumesOut(false);
    // Each permission has a bit for the start and a running bit. If a message switched off type 1
    // presses during play while their start bit is set, this turns them on again.
    SetFlagBits(kType5Press, HasFlag(kType5PressAtStart));
    SetFlagBits(kType5Touch, HasFlag(kType5TouchAtStart));
    SetOption(kOptType1Press, HasOption(kOptType1PressAtStart));
    SetOption(kOptType1Touch, HasOption(kOptType1TouchAtStart));
    SetOption(kOptType2Press, HasOption(kOptType2PressAtStart));
    SetOption(kOptType2Touch, HasOption(kOptType2TouchAtStart));
    // Undoes the allow and forbid messages, which change the running masks and leave the initial
    // ones alone.
    m_ui32HeroPressMask = m_ui32InitialPressMask;
    m_ui32HeroTouchMask = m_ui32InitialTouchMask;
    SetOption(kOptShaking | kOptDamageShake, false);
}

// Makes what is seen and walked on match the state already set, without changing the life. An
// inactive zone skips the models and the navigation, and OnActivate does that work later.
void CKHkCrumblyZone::PlaceFromState() {
    SetFlagBits(kContactThisFrame, false);
    TakeVolumesOut(false);
    if (!IsInactive()) {
        if (IsIntact())
            ShowIntact();
        else
            ShowCrumbled();
        // Comes after the choice of the model, so that the navigation is updated for the state now
        // shown.
        UpdateNavigation(false);
        // A running shake is ended before its option bits are cleared below.
        if (IsShaking()) EndShake();
    }
    SetOption(kOptShaking | kOptDamageShake, false);
}

void CKHkCrumblyZone::OnActivate() {
    CKHook::OnActivate();
    // With this option a crumbled zone comes back whole each time it is activated; without it, the
    // zone stays as it was left.
    const bool bRestore = HasOption2(kOpt2RestoreOnActivate);
    if (IsIntact() || bRestore) {
        // The life first: the navigation marks the set of the state it finds.
        if (bRestore) m_ui16Life = m_ui16InitialLife;
        ShowIntact();
        UpdateNavigation(false);
    } else {
        ShowCrumbled();
        UpdateNavigation(false);
    }
    StartModelAnimation(0);
    m_ui32HeroesOn = CountHeroesOn();
    // The rest pose is copied from the intact model on each activation. AfterLoad makes the
    // matrix, and if the model or its frame is missing, the earlier contents stay.
    if (m_pRestMatrix && m_pIntactModel && m_pIntactModel->GetFrame()) m_pRestMatrix->Copy(m_pIntactModel->GetModellingMatrix());
}

void CKHkCrumblyZone::OnDeactivate() {
    CKHook::OnDeactivate();
    TakeVolumesOut(true);
    // Clears the two flags that the component's PlayBurst sets, so dust set off just before does
    // not go on emitting from a zone that is out of play.
    for (CParticlesNodeFx* pNode : {m_pCrumbleParticles, m_pShakeParticles})
        if (pNode) pNode->ClearFlags(CParticlesNodeFx::kEmitting | CParticlesNodeFx::kBurst);
    // The navigation is updated here as well, since a zone that leaves play must not keep the
    // marks it made while active.
    UpdateNavigation(false);
    if (IsShaking()) EndShake();
    // The looping sound has to be stopped by hand, as it would not end by itself.
    StopSound(SOUND_LOOP);
}
