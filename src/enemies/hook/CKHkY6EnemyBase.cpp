// The enemy hook's base: its record (every element of the body, the squad, the path client,
// the avoidance entry, the parameter component and the shadow), what it frees, and the
// parts of waking, sleeping and placing that only touch those fields.
#include "enemies/hook/CKHkY6EnemyBase.h"

#include <cmath>

#include "collision/pathfinding/CKPathFindingCpnt.h"
#include "collision/volumes/CKBoundingVolume.h"
#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CKRandom15.h"
#include "core/memory/CKMemoryManager.h"
#include "core/objects/CKGroup.h"
#include "core/objects/CKYellowPages.h"
#include "enemies/components/CKEnemySectorCpnt.h"
#include "enemies/components/CKY6EnemyCpnt.h"
#include "enemies/groups/CKGrpFightZone.h"
#include "enemies/groups/CKGrpY6Enemy.h"
#include "gameplay/beacons/CKSrvAvoidance.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"

namespace {

// Turns a stream record into an enemy's fields in two stages: ReadBody fills a separate LoadedBody
// and checks it, then TakeBody frees what the hook held and moves the new arrays in, while
// DropBody throws a refused body away. The hook owns the arrays and the path client, but not the
// objects the arrays point to. Wake resets the working state and then enters the enemy with the
// avoidance and shadow services; Sleep takes it out again, guided by the registered flags.
// Teleport moves the enemy and restarts its path client there.
constexpr const char* kEnemyRecord = "enemy hook";
// The path client's mover is never wider than half a navigation cell less a margin.
constexpr float kEnemyBaseMaxMoverSize = 0.45f;
// A teleported enemy lands within this of its spawn point in x and z.
constexpr float kEnemyBaseSpawnJitter = 0.1f;

// A count of zero gives null, so an empty list owns no block and its count has to be looked at
// before its pointer is used.
template <class T>
T* EnemyBaseAlloc(uint32_t a_ui32Count) {
    return a_ui32Count ? static_cast<T*>(MemCalloc(a_ui32Count, sizeof(T))) : nullptr;
}

// Takes 12 bytes, in x, y, z order; the count checks below use the same 12 for each vector.
CVector3 EnemyBaseReadVector(CKStream* a_pStream) {
    CVector3 v;
    v.x = a_pStream->ReadF32();
    v.y = a_pStream->ReadF32();
    v.z = a_pStream->ReadF32();
    return v;
}

// A reference read from the record must be of the kind the hook takes it for.
bool EnemyBaseKindOk(CKObject* a_pObject, uint32_t a_ui32ClassId) { return !a_pObject || a_pObject->IsKindOf(a_ui32ClassId); }

}  // namespace

// Everything the record gives, read aside first so that a refused record leaves the hook
// as it was.
struct CKHkY6EnemyBase::LoadedBody : CKHeapObject {
    // The body owns this array but not the objects in it, and the same goes for its other CKObject
    // arrays.
    CKObject** m_ppVisualSets = nullptr;
    uint8_t m_ui8VisualSetCount = 0;
    uint16_t* m_pui16PartCodes = nullptr;
    uint8_t m_ui8PartCount = 0;
    uint16_t* m_pui16ExtraCodes = nullptr;
    uint8_t m_ui8ExtraCount = 0;
    uint16_t* m_pui16FollowerCodes = nullptr;
    uint8_t m_ui8FollowerCount = 0;
    CKObject** m_ppVolumes = nullptr;
    uint8_t m_ui8VolumeCount = 0;
    // Group g covers the volumes from its start up to start plus size, end excluded: a start of 2
    // and a size of 3 mean volumes 2, 3 and 4.
    uint8_t* m_pui8GroupSizes = nullptr;
    uint8_t* m_pui8GroupStarts = nullptr;
    uint8_t m_ui8GroupCount = 0;
    // One code per volume, so m_ui8VolumeCount is its length too.
    uint16_t* m_pui16VolumeCodes = nullptr;
    CKObject** m_ppSpheres = nullptr;
    CKStrikeSphereDesc* m_pSphereDescs = nullptr;
    float* m_pfSphereRadii = nullptr;
    CVector3* m_pSphereOffsets = nullptr;
    uint8_t m_ui8SphereCount = 0;
    CKObject** m_ppEmitters = nullptr;
    uint16_t* m_pui16EmitterCodes = nullptr;
    uint8_t m_ui8EmitterCount = 0;
    CKObject** m_ppTrails = nullptr;
    // Not in the record: ReadBody sets one entry per trail to 255.
    uint8_t* m_pui8TrailArmed = nullptr;
    uint8_t m_ui8TrailCount = 0;
    CKObject** m_ppLinked = nullptr;
    uint16_t* m_pui16LinkedCodes = nullptr;
    uint8_t m_ui8LinkedCount = 0;
    uint8_t m_ui8Type = 0;
    CKObject* m_pSquad = nullptr;
    CKObject* m_pSquadExtra = nullptr;
    CVector3 m_vPosition{0.0f, 0.0f, 0.0f};
    CKPathFindingCpnt* m_pPathClient = nullptr;
    // Kept as raw 32-bit words; TakeBody turns the same bits into the avoidance entry's radius and
    // yield.
    uint32_t m_aui32Avoidance[2] = {0, 0};
    CKObject* m_pCpnt = nullptr;
    CKObject* m_pShadowNode = nullptr;
    CVector3* m_pVolumeOffsets = nullptr;
    // May be larger than the volume count but never smaller, as ReadBody refuses a record with
    // fewer.
    uint8_t m_ui8VolumeOffsetCount = 0;

    // For a body that is being thrown away. The array pointers are left as they are, so the body
    // must not be used or freed again afterwards; DropBody deletes it straight away. Once TakeBody
    // has handed the arrays to the hook, this must not run, or the hook would be left holding
    // freed memory.
    void Free() {
        MemFree(m_ppVisualSets);
        MemFree(m_pui16PartCodes);
        MemFree(m_pui16ExtraCodes);
        MemFree(m_pui16FollowerCodes);
        MemFree(m_ppVolumes);
        MemFree(m_pui8GroupSizes);
        MemFree(m_pui8GroupStarts);
        MemFree(m_pui16VolumeCodes);
        MemFree(m_ppSpheres);
        MemFree(m_pSphereDescs);
        MemFree(m_pfSphereRadii);
        MemFree(m_pSphereOffsets);
        MemFree(m_ppEmitters);
        MemFree(m_pui16EmitterCodes);
        MemFree(m_ppTrails);
        MemFree(m_pui8TrailArmed);
        MemFree(m_ppLinked);
        MemFree(m_pui16LinkedCodes);
        MemFree(m_pVolumeOffsets);
        delete m_pPathClient;
        m_pPathClient = nullptr;
    }
};

// ReleaseRuntime does not touch the path client, so it is deleted separately here, as it is in
// TakeBody.
CKHkY6EnemyBase::~CKHkY6EnemyBase() {
    ReleaseRuntime();
    delete m_pPathClient;
    m_pPathClient = nullptr;
}

// Null when there is no game manager, when it has no enemy group, or when the group is of another
// kind, so callers must test the result.
CKGrpY6Enemy* CKHkY6EnemyBase::GetEnemyGroup() {
    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    CKObject* pGroup = pGame ? pGame->GetEnemyGroup() : nullptr;
    return pGroup && pGroup->IsKindOf(CKGrpY6Enemy::kClassId) ? static_cast<CKGrpY6Enemy*>(pGroup) : nullptr;
}

CKGrpFightZone* CKHkY6EnemyBase::GetFightZone() const {
    // A squad is a sub-group of its fight zone.
    if (!m_pSquad || !m_pSquad->IsKindOf(CKGroup::kClassId)) return nullptr;
    // Looks one level up only: a squad nested deeper than directly under the zone gives null.
    CKGroup* pParent = static_cast<CKGroup*>(m_pSquad)->m_pParent;
    return pParent && pParent->IsKindOf(CKGrpFightZone::kClassId) ? static_cast<CKGrpFightZone*>(pParent) : nullptr;
}

// Picks one set by variant. Types the group marks as single-variant use set 0 whatever the zone
// says; the others follow the fight zone's variant, or fall back to 0 without a zone. With no
// enemy group the type counts as not single, so the zone still decides. With two sets, a zone
// variant of 1 gives the second and a variant of 2 gives null.
CKEnemySectorCpnt* CKHkY6EnemyBase::GetVisualSet() const {
    if (!m_ppVisualSets || m_ui8VisualSetCount == 0) return nullptr;
    uint32_t ui32Variant = 0;
    CKGrpY6Enemy* pGroup = GetEnemyGroup();
    const bool bSingle = pGroup && pGroup->IsTypeSingleVariant(m_ui8Type) != 0;
    if (!bSingle) {
        const CKGrpFightZone* pZone = GetFightZone();
        if (pZone) ui32Variant = pZone->GetVisualVariant();
    }
    // A variant the enemy was not given a set for is none.
    if (ui32Variant >= m_ui8VisualSetCount) return nullptr;
    // The entry itself can be null, since loading accepts empty references.
    CKObject* pSet = m_ppVisualSets[ui32Variant];
    return pSet && pSet->IsKindOf(CKEnemySectorCpnt::kClassId) ? static_cast<CKEnemySectorCpnt*>(pSet) : nullptr;
}

CKY6EnemyCpnt* CKHkY6EnemyBase::GetCpnt() const { return m_pCpnt; }

// ---------------------------------------------------------------- record

CKHkY6EnemyBase::LoadedBody* CKHkY6EnemyBase::ReadBody(CKStream* a_pStream) {
    // The fields are read strictly in record order, so moving one read shifts everything after it.
    // On success the caller owns the body and must pass it to TakeBody or DropBody.
    LoadedBody* pBody = new LoadedBody();
    if (!pBody) {
        RefuseRecord(a_pStream, kEnemyRecord, "no memory for the record");
        return nullptr;
    }
    LoadedBody& b = *pBody;
    // Frees whatever has been read so far, the path client included, and returns null. The
    // reference b dangles once this has run, so each use returns at once.
    auto refuse = [&](const char* a_szWhat) -> LoadedBody* {
        DropBody(pBody);
        // The reason goes through "%s" so that it is printed as text and not taken as a format.
        RefuseRecord(a_pStream, kEnemyRecord, "%s", a_szWhat);
        return nullptr;
    };
    // A byte count, then that many entries of a_ui32Size bytes.
    auto countOk = [&](uint8_t a_ui8Count, uint32_t a_ui32Size) { return a_pStream->CheckCount(a_ui8Count, a_ui32Size); };

    b.m_ui8VisualSetCount = a_pStream->ReadU8();
    // Four bytes for each object reference.
    if (!countOk(b.m_ui8VisualSetCount, 4)) return refuse("more visual sets than the record holds");
    b.m_ppVisualSets = EnemyBaseAlloc<CKObject*>(b.m_ui8VisualSetCount);
    StreamReadObjectRefs(a_pStream, b.m_ppVisualSets, b.m_ui8VisualSetCount);
    for (uint32_t i = 0; i < b.m_ui8VisualSetCount; ++i)
        if (!EnemyBaseKindOk(b.m_ppVisualSets[i], CKEnemySectorCpnt::kClassId))
            return refuse("a visual set that is not one");

    // The three lists share one layout, a count byte followed by 16-bit codes. Each row points at
    // the body's own fields, so a list refused halfway is already reachable for freeing. The order
    // of the rows is the order in the record.
    struct CodeList {
        uint16_t** m_ppCodes;
        uint8_t* m_pui8Count;
        const char* m_szWhat;
    } aLists[3] = {{&b.m_pui16PartCodes, &b.m_ui8PartCount, "more part attach codes than the record holds"},
                   {&b.m_pui16ExtraCodes, &b.m_ui8ExtraCount, "more extra-node attach codes than the record holds"},
                   {&b.m_pui16FollowerCodes, &b.m_ui8FollowerCount, "more follower attach codes than the record holds"}};
    for (CodeList& list : aLists) {
        *list.m_pui8Count = a_pStream->ReadU8();
        if (!countOk(*list.m_pui8Count, 2)) return refuse(list.m_szWhat);
        *list.m_ppCodes = EnemyBaseAlloc<uint16_t>(*list.m_pui8Count);
        for (uint32_t i = 0; i < *list.m_pui8Count; ++i) (*list.m_ppCodes)[i] = a_pStream->ReadU16();
    }

    b.m_ui8VolumeCount = a_pStream->ReadU8();
    // Six bytes a volume: its reference, read just below, and its attach code, which only comes
    // after the volume groups. Ten volumes need at least 60 bytes.
    if (!countOk(b.m_ui8VolumeCount, 4 + 2)) return refuse("more volumes than the record holds");
    b.m_ppVolumes = EnemyBaseAlloc<CKObject*>(b.m_ui8VolumeCount);
    StreamReadObjectRefs(a_pStream, b.m_ppVolumes, b.m_ui8VolumeCount);
    for (uint32_t i = 0; i < b.m_ui8VolumeCount; ++i)
        if (!EnemyBaseKindOk(b.m_ppVolumes[i], CKBoundingVolume::kClassId))
            return refuse("a volume that is not a bounding volume");

    b.m_ui8GroupCount = a_pStream->ReadU8();
    // Two bytes a group, one for its size and one for its start.
    if (!countOk(b.m_ui8GroupCount, 2)) return refuse("more volume groups than the record holds");
    b.m_pui8GroupSizes = EnemyBaseAlloc<uint8_t>(b.m_ui8GroupCount);
    b.m_pui8GroupStarts = EnemyBaseAlloc<uint8_t>(b.m_ui8GroupCount);
    if (b.m_ui8GroupCount) {
        // All the sizes come first, then all the starts; they are not stored in pairs.
        a_pStream->ReadBytes(b.m_pui8GroupSizes, b.m_ui8GroupCount);
        a_pStream->ReadBytes(b.m_pui8GroupStarts, b.m_ui8GroupCount);
    }
    // A group reaching past the volumes would switch volumes the enemy does not have.
    for (uint32_t g = 0; g < b.m_ui8GroupCount; ++g)
        if (static_cast<uint32_t>(b.m_pui8GroupStarts[g]) + b.m_pui8GroupSizes[g] > b.m_ui8VolumeCount)
            return refuse("a volume group reaching past the volumes");

    // No count of its own in the record: the volume count read earlier gives the length.
    b.m_pui16VolumeCodes = EnemyBaseAlloc<uint16_t>(b.m_ui8VolumeCount);
    for (uint32_t i = 0; i < b.m_ui8VolumeCount; ++i) b.m_pui16VolumeCodes[i] = a_pStream->ReadU16();

    b.m_ui8SphereCount = a_pStream->ReadU8();
    // A sphere takes 21 bytes: 5 for the descriptor (2 + 1 + 1 + 1), 4 for the radius and 12 for
    // the offset. Three spheres need 63.
    if (!countOk(b.m_ui8SphereCount, 5 + 4 + 12)) return refuse("more strike spheres than the record holds");
    if (b.m_ui8SphereCount) {
        // The record carries no sphere references, so this array gets its room here but no
        // objects.
        b.m_ppSpheres = EnemyBaseAlloc<CKObject*>(b.m_ui8SphereCount);
        b.m_pSphereDescs = EnemyBaseAlloc<CKStrikeSphereDesc>(b.m_ui8SphereCount);
        b.m_pfSphereRadii = EnemyBaseAlloc<float>(b.m_ui8SphereCount);
        b.m_pSphereOffsets = EnemyBaseAlloc<CVector3>(b.m_ui8SphereCount);
        for (uint32_t i = 0; i < b.m_ui8SphereCount; ++i) {
            CKStrikeSphereDesc& desc = b.m_pSphereDescs[i];
            desc.m_ui16HitFlags = a_pStream->ReadU16();
            desc.m_i32HitKind = a_pStream->ReadU8();
            desc.m_ui8AttachKind = a_pStream->ReadU8();
            desc.m_ui8AttachIndex = a_pStream->ReadU8();
        }
        // Descriptors, radii and offsets lie in three separate runs, so these loops cannot be
        // merged into one.
        for (uint32_t i = 0; i < b.m_ui8SphereCount; ++i) b.m_pfSphereRadii[i] = a_pStream->ReadF32();
        for (uint32_t i = 0; i < b.m_ui8SphereCount; ++i) b.m_pSphereOffsets[i] = EnemyBaseReadVector(a_pStream);
        for (uint32_t i = 0; i < b.m_ui8SphereCount; ++i)
            if (!std::isfinite(b.m_pfSphereRadii[i]) || !IsFinite(b.m_pSphereOffsets[i]))
                return refuse("a strike sphere size or offset that is not a finite number");
    }

    b.m_ui8EmitterCount = a_pStream->ReadU8();
    if (!countOk(b.m_ui8EmitterCount, 4 + 2)) return refuse("more effect emitters than the record holds");
    if (b.m_ui8EmitterCount) {
        b.m_ppEmitters = EnemyBaseAlloc<CKObject*>(b.m_ui8EmitterCount);
        b.m_pui16EmitterCodes = EnemyBaseAlloc<uint16_t>(b.m_ui8EmitterCount);
        // All the references first, then all the codes, as for the linked objects below.
        StreamReadObjectRefs(a_pStream, b.m_ppEmitters, b.m_ui8EmitterCount);
        for (uint32_t i = 0; i < b.m_ui8EmitterCount; ++i) b.m_pui16EmitterCodes[i] = a_pStream->ReadU16();
    }

    b.m_ui8TrailCount = a_pStream->ReadU8();
    if (!countOk(b.m_ui8TrailCount, 4)) return refuse("more trails than the record holds");
    if (b.m_ui8TrailCount) {
        b.m_ppTrails = EnemyBaseAlloc<CKObject*>(b.m_ui8TrailCount);
        b.m_pui8TrailArmed = EnemyBaseAlloc<uint8_t>(b.m_ui8TrailCount);
        StreamReadObjectRefs(a_pStream, b.m_ppTrails, b.m_ui8TrailCount);
        // The same value that ResetDefaults writes back at every wake.
        for (uint32_t i = 0; i < b.m_ui8TrailCount; ++i) b.m_pui8TrailArmed[i] = 255;
    }

    b.m_ui8LinkedCount = a_pStream->ReadU8();
    if (!countOk(b.m_ui8LinkedCount, 4 + 2)) return refuse("more linked objects than the record holds");
    if (b.m_ui8LinkedCount) {
        b.m_ppLinked = EnemyBaseAlloc<CKObject*>(b.m_ui8LinkedCount);
        b.m_pui16LinkedCodes = EnemyBaseAlloc<uint16_t>(b.m_ui8LinkedCount);
        StreamReadObjectRefs(a_pStream, b.m_ppLinked, b.m_ui8LinkedCount);
        for (uint32_t i = 0; i < b.m_ui8LinkedCount; ++i) b.m_pui16LinkedCodes[i] = a_pStream->ReadU16();
    }

    b.m_ui8Type = a_pStream->ReadU8();
    b.m_pSquad = StreamReadResolvedRef(a_pStream);
    b.m_pSquadExtra = StreamReadResolvedRef(a_pStream);
    b.m_vPosition = EnemyBaseReadVector(a_pStream);
    // Tested before the values are judged, so that a record cut short is reported as such and not
    // as a bad type or position.
    if (a_pStream->HasReadError()) return refuse("short read");
    // The group's per-type tables hold five types.
    if (b.m_ui8Type > 4) return refuse("an enemy type above 4");
    // GetFightZone later casts the squad to a group to reach its parent.
    if (!EnemyBaseKindOk(b.m_pSquad, CKGroup::kClassId)) return refuse("a squad that is not a group");
    if (!IsFinite(b.m_vPosition)) return refuse("a position that is not a finite number");

    // Stored in the body at once, so that a refusal from here on deletes it.
    b.m_pPathClient = new CKPathFindingCpnt();
    if (!b.m_pPathClient) return refuse("no memory for the path client");
    // The path client reads its own part from the same stream, and the fields below start where it
    // stops. Its read error is therefore checked before going on.
    b.m_pPathClient->Load(a_pStream, 0);
    if (a_pStream->HasReadError()) return refuse("a path client record that cannot be read");

    // Read as integers to keep the exact bits; no check for a finite number is made on them.
    b.m_aui32Avoidance[0] = a_pStream->ReadU32();
    b.m_aui32Avoidance[1] = a_pStream->ReadU32();
    b.m_pCpnt = StreamReadResolvedRef(a_pStream);
    b.m_pShadowNode = StreamReadResolvedRef(a_pStream);
    b.m_ui8VolumeOffsetCount = a_pStream->ReadU8();
    if (a_pStream->HasReadError()) return refuse("short read");
    // TakeBody casts this reference without testing it, so the kind has to be settled here.
    if (!EnemyBaseKindOk(b.m_pCpnt, CKY6EnemyCpnt::kClassId))
        return refuse("a parameter component that is not an enemy's");
    // RegisterShadow and RemoveShadow cast the shadow node without testing it and rely on this
    // check.
    if (!EnemyBaseKindOk(b.m_pShadowNode, CKShadowCpnt::kClassId))
        return refuse("a shadow node that is not a shadow component");
    // Three floats of 4 bytes for each offset.
    if (!countOk(b.m_ui8VolumeOffsetCount, 12)) return refuse("more volume offsets than the record holds");
    // Every volume is moved by its offset when it is attached.
    if (b.m_ui8VolumeOffsetCount < b.m_ui8VolumeCount) return refuse("fewer volume offsets than volumes");
    if (b.m_ui8VolumeOffsetCount) {
        b.m_pVolumeOffsets = EnemyBaseAlloc<CVector3>(b.m_ui8VolumeOffsetCount);
        for (uint32_t i = 0; i < b.m_ui8VolumeOffsetCount; ++i) b.m_pVolumeOffsets[i] = EnemyBaseReadVector(a_pStream);
        for (uint32_t i = 0; i < b.m_ui8VolumeOffsetCount; ++i)
            if (!IsFinite(b.m_pVolumeOffsets[i])) return refuse("a volume offset that is not a finite number");
    }
    // Covers the offsets, the last values read; a body with a short tail is dropped like the
    // others.
    if (a_pStream->HasReadError()) return refuse("short read");
    return pBody;
}

// Accepts null. Frees the contents as well as the body, unlike the plain delete at the end of
// TakeBody.
void CKHkY6EnemyBase::DropBody(LoadedBody* a_pBody) {
    if (!a_pBody) return;
    a_pBody->Free();
    delete a_pBody;
}

// Expects a body that ReadBody accepted, never null. The old arrays and path client go first,
// because the assignments below overwrite the only pointers to them. From here on the hook owns
// everything the body held.
void CKHkY6EnemyBase::TakeBody(LoadedBody* a_pBody) {
    ReleaseRuntime();
    delete m_pPathClient;
    LoadedBody& b = *a_pBody;
    m_ppVisualSets = b.m_ppVisualSets;
    m_ui8VisualSetCount = b.m_ui8VisualSetCount;
    m_pui16PartAttachCodes = b.m_pui16PartCodes;
    m_ui8PartAttachCount = b.m_ui8PartCount;
    m_pui16ExtraAttachCodes = b.m_pui16ExtraCodes;
    m_ui8ExtraAttachCount = b.m_ui8ExtraCount;
    m_pui16FollowerAttachCodes = b.m_pui16FollowerCodes;
    m_ui8FollowerAttachCount = b.m_ui8FollowerCount;
    m_ppVolumes = b.m_ppVolumes;
    m_ui8VolumeCount = b.m_ui8VolumeCount;
    m_ui8VolumeGroupCount = b.m_ui8GroupCount;
    m_pui8VolumeGroupSizes = b.m_pui8GroupSizes;
    m_pui8VolumeGroupStarts = b.m_pui8GroupStarts;
    m_pui16VolumeAttachCodes = b.m_pui16VolumeCodes;
    m_ppStrikeSpheres = b.m_ppSpheres;
    m_pStrikeSphereDescs = b.m_pSphereDescs;
    m_pfStrikeSphereRadii = b.m_pfSphereRadii;
    m_pStrikeSphereOffsets = b.m_pSphereOffsets;
    m_ui8StrikeSphereCount = b.m_ui8SphereCount;
    m_ppEmitters = b.m_ppEmitters;
    m_pui16EmitterAttachCodes = b.m_pui16EmitterCodes;
    m_ui8EmitterCount = b.m_ui8EmitterCount;
    m_ppTrails = b.m_ppTrails;
    m_pui8TrailArmed = b.m_pui8TrailArmed;
    m_ui8TrailCount = b.m_ui8TrailCount;
    m_ppLinked = b.m_ppLinked;
    m_pui16LinkedAttachCodes = b.m_pui16LinkedCodes;
    m_ui8LinkedCount = b.m_ui8LinkedCount;
    m_ui8Type = b.m_ui8Type;
    m_pSquad = b.m_pSquad;
    m_pSquadExtra = b.m_pSquadExtra;
    // The record's position is kept apart, so later moves of m_vPosition do not lose it.
    m_vPosition = m_vRecordPosition = b.m_vPosition;
    m_vVelocity = CVector3{0.0f, 0.0f, 0.0f};
    m_pPathClient = b.m_pPathClient;
    m_aui32AvoidanceValues[0] = b.m_aui32Avoidance[0];
    m_aui32AvoidanceValues[1] = b.m_aui32Avoidance[1];
    // The entry's radius is the movement parameters' at wake; the second word is its yield.
    m_Avoidance = CKAvoidanceAgent();
    // Reinterprets the bits instead of converting the number: the word 0x3F800000 becomes 1.0, not
    // 1065353216.0.
    m_Avoidance.m_fRadius = std::bit_cast<float>(b.m_aui32Avoidance[0]);
    m_Avoidance.m_fYield = std::bit_cast<float>(b.m_aui32Avoidance[1]);
    // The node is filled in by ResetDefaults, which Wake runs before it registers the entry.
    m_Avoidance.m_pNode = nullptr;
    m_pCpnt = static_cast<CKY6EnemyCpnt*>(b.m_pCpnt);
    m_pShadowNode = b.m_pShadowNode;
    m_pVolumeOffsets = b.m_pVolumeOffsets;
    m_ui8VolumeOffsetCount = b.m_ui8VolumeOffsetCount;
    // Deletes the shell only. Calling Free or DropBody here would release the arrays the hook has
    // just taken.
    delete a_pBody;
}

// ---------------------------------------------------------------- life cycle

void CKHkY6EnemyBase::ReleaseRuntime() {
    // Frees only the arrays, never the objects they refer to. The squad, the parameter component,
    // the shadow node and the path client stay as they are.
    MemFree(m_pui16PartAttachCodes);
    MemFree(m_pui16ExtraAttachCodes);
    MemFree(m_pui16FollowerAttachCodes);
    MemFree(m_ppVolumes);
    MemFree(m_pui8VolumeGroupSizes);
    MemFree(m_pui8VolumeGroupStarts);
    MemFree(m_pVolumeOffsets);
    MemFree(m_pui16VolumeAttachCodes);
    MemFree(m_ppStrikeSpheres);
    MemFree(m_pStrikeSphereDescs);
    MemFree(m_pfStrikeSphereRadii);
    MemFree(m_pStrikeSphereOffsets);
    MemFree(m_ppEmitters);
    MemFree(m_pui16EmitterAttachCodes);
    MemFree(m_ppTrails);
    MemFree(m_pui8TrailArmed);
    MemFree(m_ppLinked);
    MemFree(m_pui16LinkedAttachCodes);
    MemFree(m_ppVisualSets);
    // Pointers and counts are cleared together, so this can run again, as it does when TakeBody is
    // followed by the destructor, and a loop over a count finds nothing to visit.
    m_pui16PartAttachCodes = m_pui16ExtraAttachCodes = m_pui16FollowerAttachCodes = nullptr;
    m_pui16VolumeAttachCodes = m_pui16EmitterAttachCodes = m_pui16LinkedAttachCodes = nullptr;
    m_ppVolumes = m_ppStrikeSpheres = m_ppEmitters = m_ppTrails = m_ppLinked = m_ppVisualSets = nullptr;
    m_pui8VolumeGroupSizes = m_pui8VolumeGroupStarts = m_pui8TrailArmed = nullptr;
    m_pVolumeOffsets = m_pStrikeSphereOffsets = nullptr;
    m_pStrikeSphereDescs = nullptr;
    m_pfStrikeSphereRadii = nullptr;
    m_ui8PartAttachCount = m_ui8ExtraAttachCount = m_ui8FollowerAttachCount = 0;
    m_ui8VolumeCount = m_ui8VolumeGroupCount = m_ui8VolumeOffsetCount = 0;
    m_ui8StrikeSphereCount = m_ui8EmitterCount = m_ui8TrailCount = m_ui8LinkedCount = m_ui8VisualSetCount = 0;
    // The ground matrix is not part of the record, yet it is released along with the record's
    // arrays.
    CMatrix::Destroy(m_pGroundMatrix);
    m_pGroundMatrix = nullptr;
}

// Puts the ground probing, the ground contact and the motion back to their starting values. The
// position, the path client and the record's arrays stay, apart from the trail marks.
void CKHkY6EnemyBase::ResetDefaults() {
    m_fProbeUp = 0.2f;
    m_fProbeDown = 2.0f;
    m_GroundContact.Reset();
    m_fDropHeight = 0.0f;
    m_ui8OnMovingGround = 0;
    m_fStepHeight = 0.5f;
    // Back to the origin, not to m_vPosition; Teleport is what lines the two up.
    m_vPrevPosition = CVector3{0.0f, 0.0f, 0.0f};
    m_vVelocity = CVector3{0.0f, 0.0f, 0.0f};
    // TakeBody leaves the entry without a node, so this has to come before the entry is
    // registered.
    m_Avoidance.m_pNode = m_pNode;
    // The loop stops at once when there is no array, whatever the count says.
    for (uint32_t i = 0; i < m_ui8TrailCount && m_pui8TrailArmed; ++i) m_pui8TrailArmed[i] = 255;
}

void CKHkY6EnemyBase::Wake() {
    // Comes first because it gives the avoidance entry the node it is registered with.
    ResetDefaults();
    // The flag keeps a second Wake without a Sleep from registering the entry twice. It is set
    // only when Register returns something, so a failed attempt is tried again at the next Wake.
    if (auto* pAvoidance = CKSrvAvoidance::Get();
        pAvoidance && pAvoidance->IsKindOf(CKSrvAvoidance::kClassId) && !m_bAvoidanceRegistered)
        m_bAvoidanceRegistered = pAvoidance->Register(&m_Avoidance) != nullptr;
    // Null when the enemy has no parameter component; both uses below allow for that.
    const CKHkMoveCpnt* pMove = GetMoveParameters();
    if (m_pPathClient) {
        const float fRadius = pMove ? pMove->m_fBodyRadius : kEnemyBaseMaxMoverSize;
        // The smaller of the body radius and the limit: 0.3 stays 0.3, 0.6 becomes 0.45, and
        // without movement parameters the limit itself is used.
        m_pPathClient->m_Mover.m_fSize = fRadius < kEnemyBaseMaxMoverSize ? fRadius : kEnemyBaseMaxMoverSize;
    }
    RegisterShadow();
    // Replaces the radius that came with the record; without movement parameters the record's
    // value stays.
    if (pMove) m_Avoidance.m_fRadius = pMove->m_fAvoidanceRadius;
}

void CKHkY6EnemyBase::Sleep() {
    // Safe to repeat for the avoidance entry, since the flag is cleared even when the service is
    // no longer there, and the next Wake can then register again.
    if (m_bAvoidanceRegistered) {
        if (auto* pAvoidance = CKSrvAvoidance::Get();
            pAvoidance && pAvoidance->IsKindOf(CKSrvAvoidance::kClassId))
            pAvoidance->Unregister(&m_Avoidance);
        m_bAvoidanceRegistered = false;
    }
    RemoveShadow();
    // Stopped but not deleted, because the next Wake uses the same path client.
    if (m_pPathClient) m_pPathClient->Stop();
}

// Either pointer may be null: without a position the enemy is placed again where it stands, and
// without a direction it keeps its facing. The last argument is ignored.
void CKHkY6EnemyBase::Teleport(const CVector3* a_pPosition, const CVector3* a_pDirection, uint32_t) {
    if (a_pPosition) m_vPosition = *a_pPosition;
    // A teleport is no move: the ground tracking that follows measures from the new place,
    // not from wherever the enemy stood before (or the origin, for one never placed).
    m_vPrevPosition = m_vPosition;
    // Drops the navigation node held for the old place.
    m_i16NavNode = -1;
    // Given the exact spot, before the random shift below is added.
    if (m_pPathClient) m_pPathClient->StartAt(&m_vPosition);
    if (m_pNode && a_pDirection) {
        const CVector3 up{0.0f, 1.0f, 0.0f};
        m_pNode->LookAlong(a_pDirection, &up);
    }
    // Stretches a fraction from 0..1 to -1..1 and scales it by the jitter: 0.75 gives +0.05 and
    // 0.25 gives -0.05. The height is left alone. As the shift comes last, m_vPrevPosition keeps
    // the unshifted spot.
    const float fDx = (CKRandom15::NextFraction() * 2.0f - 1.0f) * kEnemyBaseSpawnJitter;
    const float fDz = (CKRandom15::NextFraction() * 2.0f - 1.0f) * kEnemyBaseSpawnJitter;
    m_vPosition.x += fDx;
    m_vPosition.z += fDz;
}

// Points into the parameter component, so the result is not to be freed and lasts no longer than
// the component.
const CKHkMoveCpnt* CKHkY6EnemyBase::GetMoveParameters() const { return m_pCpnt ? &m_pCpnt->m_MoveCpnt : nullptr; }

// Does nothing without the service, a shadow node or a scene node, or when the entry is already
// registered, so repeated wakes add one caster only.
void CKHkY6EnemyBase::RegisterShadow() {
    auto* pShadows = CKSrvShadow::Get();
    if (!pShadows || !m_pShadowNode || !m_pNode || m_Shadow.m_ui8Registered) return;
    // The entry starts at the position, flat, on the ground.
    m_Shadow.m_Position = m_vPosition;
    m_Shadow.m_Normal = CVector3{0.0f, 1.0f, 0.0f};
    m_Shadow.m_fHeight = 0.0f;
    // The service is handed the address of the hook's own entry, which is why RemoveShadow passes
    // the same address back.
    pShadows->AddCaster(static_cast<CKShadowCpnt*>(m_pShadowNode), m_pNode, &m_Shadow);
}

// With no service left to remove the entry, the flag is cleared by hand; otherwise RegisterShadow
// would take the entry as still registered and refuse it at the next wake.
void CKHkY6EnemyBase::RemoveShadow() {
    if (!m_Shadow.m_ui8Registered) return;
    auto* pShadows = CKSrvShadow::Get();
    if (pShadows)
        pShadows->RemoveCaster(&m_Shadow, static_cast<CKShadowCpnt*>(m_pShadowNode));
    else
        m_Shadow.m_ui8Registered = 0;
}
