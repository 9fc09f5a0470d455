/*
 * Loads a crowd team from a level's data, ties its players to clone nodes, and each frame turns
 * visibility stamps into a single team render. Load builds everything in locals and hands it to
 * the members only after the checks, so the other methods see either a whole team or a null
 * m_pTeam, on which they return early. Update compares each player's stamp with the frame number
 * and queues the manager, and Draw then renders the players Update left active. The tint methods
 * go from a clone node to its player and search that player's elements for materials by texture.
 * Release undoes the binding and has to run before another team is taken.
 */
#include "graphics/render/CCloneManager.h"

#include <cstring>
#include <new>
#include <vector>

#include "core/io/CKStream.h"
#include "core/io/CKStreamRefs.h"
#include "core/objects/CKClassRegistry.h"
#include "core/saving/CKSavingManager.h"
#include "formats/BinStream.h"
#include "formats/KitError.h"
#include "formats/scene/TeamStream.h"
#include "graphics/anim/CBoneMask.h"
#include "graphics/render/CLightManager.h"
#include "graphics/render/CLightSet.h"
#include "graphics/render/CRenderer.h"
#include "graphics/scene/instances/CAnimatedClone.h"
#include "graphics/scene/instances/CClone.h"
#include "graphics/scene/SceneLock.h"
#include "graphics/textures/KitChunkReader.h"
#include "platform/kit/anim/KitHAnim.h"
#include "platform/kit/anim/KitInterpolator.h"
#include "platform/kit/KitRenderState.h"
#include "platform/kit/scene/KitScene.h"
#include "platform/kit/scene/KitTeam.h"

K_REGISTER_CLASS(CCloneManager);

namespace {

constexpr const char* kRecord = "clone manager";

// Owns the dictionary and team while Load can still refuse the record: any return before the
// hand-over destroys both here. Load nulls the two fields once the manager has taken them.
struct TeamParts {
    KitTeamDictionary* m_pDictionary = nullptr;
    KitTeam* m_pTeam = nullptr;
    ~TeamParts() {
        // The link is cut first, so the team is destroyed without a dictionary and the dictionary
        // goes through its own call below.
        if (m_pTeam) m_pTeam->m_pDictionary = nullptr;
        KitTeamDestroy(m_pTeam);
        KitTeamDictionaryDestroy(m_pDictionary);
    }
};

// Reads the chunk of the type that comes next with a_fnRead; false when there is none.
// A chunk found but not read sets *a_pbBad.
template <class F>
bool ReadChunk(BinStream* a_pBin, uint32_t a_ui32Type, bool* a_pbBad, F a_fnRead) {
    uint32_t ui32Size = 0;
    uint64_t ui64Start = 0;
    // A chunk that is not there leaves *a_pbBad as it was, so the caller has to start it at false;
    // this is how Load tells a missing chunk from a broken one.
    if (!FindWholeChunk(a_pBin, a_ui32Type, &ui32Size, &ui64Start)) return false;
    bool bRead;
    {
        BinStreamChunkScope chunk(a_pBin, ui32Size);
        bRead = a_fnRead();
    }
    // Leaving goes by the start and size found above, not by where a_fnRead stopped, and comes
    // after the chunk scope has closed.
    LeaveChunk(a_pBin, ui64Start, ui32Size);
    *a_pbBad = !bRead;
    return bRead;
}

}  // namespace

// Members are initialised in the header's order, so m_ui32Capacity can test m_ppClones: a failed
// allocation gives a null array with capacity 0.
CCloneManager::CCloneManager()
    : m_pTeam(nullptr), m_ui32TeamWord(0), m_ai32Settings{0, 0}, m_i32CloneCount(0),
      m_ppClones(new (std::nothrow) CNode*[kInitialCapacity]()), m_ui32Capacity(m_ppClones ? kInitialCapacity : 0),
      m_i32Count(0), m_aui8CrowdRecord{} {}

CCloneManager::~CCloneManager() {
    Release();
    delete[] m_ppClones;
}

// Null for an index outside 0 to count - 1, but also for a valid index whose node reference was
// empty at load; callers have to test the result either way.
CNode* CCloneManager::GetClone(int32_t a_i32Index) const {
    return a_i32Index >= 0 && a_i32Index < m_i32Count ? m_ppClones[a_i32Index] : nullptr;
}

// The players are unbound while the team still exists, then the dictionary and the team are
// destroyed, then the array. The clone nodes themselves are not destroyed, only the array of
// pointers to them.
void CCloneManager::Release() {
    if (m_pTeam) {
        SceneLock lock;
        KitTeamMarkChanged(m_pTeam);
        for (uint32_t i = 0; i < m_pTeam->m_ui32PlayerCount; ++i) {
            KitTeamPlayer* pPlayer = &m_pTeam->m_pPlayers[i];
            if (!pPlayer->m_pFrame) continue;
            if (pPlayer->m_pHierarchy) {
                // The interpolator drops its current animation before the player is unbound from
                // the hierarchy.
                if (pPlayer->m_pHierarchy->m_pInterpolator)
                    KitAnimInterpolatorSetCurrentAnim(pPlayer->m_pHierarchy->m_pInterpolator, nullptr);
                KitTeamPlayerUnbind(pPlayer);
            } else if (KitFrame* pExtra = pPlayer->m_pFrame->m_pParent) {
                // The frame made at load carries the player's frame: both go.
                KitFrameDestroyHierarchy(pExtra);
                // The frame was destroyed along with its parent, so the player must not keep
                // pointers to it when the team is destroyed below.
                pPlayer->m_pFrame = nullptr;
                pPlayer->m_ElementFrames.clear();
            }
        }
        KitTeamDictionary* pDictionary = m_pTeam->m_pDictionary;
        m_pTeam->m_pDictionary = nullptr;
        KitTeamDictionaryDestroy(pDictionary);
        KitTeamDestroy(m_pTeam);
        m_pTeam = nullptr;
    }
    // Outside the team test, because a record without team chunks leaves clone nodes and no team.
    delete[] m_ppClones;
    m_ppClones = nullptr;
    m_ui32Capacity = 0;
    m_i32CloneCount = 0;
    m_i32Count = 0;
}

int CCloneManager::Notify(int a_iCode) {
    RegisterForSavingOn(this, a_iCode);
    if (a_iCode == 0)
        for (int32_t i = 0; i < m_i32Count; ++i)
            if (m_ppClones[i]) m_ppClones[i]->Notify(0);
    return 1;
}

// A short or negative count is refused before Release, so the earlier crowd stays; a refusal after
// it leaves the manager empty, because the members are set only by commit. Kinds other than 0 stop
// after the base class.
int CCloneManager::Load(CKStream* a_pStream, int a_iKind) {
    CRendable::Load(a_pStream, a_iKind);
    if (a_iKind != 0) return 1;
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    const int32_t i32Clones = int32_t(a_pStream->ReadU32());
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kRecord, "short read of the clone count");
    if (i32Clones < 0) return RefuseRecord(a_pStream, kRecord, "clone count %d", i32Clones);
    Release();
    // A record with no clones ends at the count: no crowd record, light set or chunks are read.
    if (i32Clones == 0) return 1;
    // A reference and a sphere per clone at least.
    if (!a_pStream->CheckCount(uint64_t(i32Clones), 4 + kSphereBytes))
        return RefuseRecord(a_pStream, kRecord, "%d clones cannot fit in the data", i32Clones);

    uint8_t aui8Crowd[kCrowdRecordBytes];
    a_pStream->ReadBytes(aui8Crowd, kCrowdRecordBytes);
    CKObject* pLightSet = StreamReadKindRef(a_pStream, CLightSet::kClassId, kRecord, "light set");
    std::vector<CNode*> clones(size_t(i32Clones), nullptr);
    for (CNode*& pClone : clones) pClone = StreamReadRecordRef<CNode>(a_pStream, kRecord, "clone node");
    if (a_pStream->HasReadError()) return kSceneLoadFailed;
    // The binding step casts each node to CClone or CAnimatedClone without asking again, so other
    // kinds have to be refused here. Empty slots are allowed and skipped later.
    for (int32_t i = 0; i < i32Clones; ++i) {
        CNode* pClone = clones[size_t(i)];
        if (pClone && !pClone->IsKindOf(CClone::kClassId) && !pClone->IsKindOf(CAnimatedClone::kClassId))
            return RefuseRecord(a_pStream, kRecord, "clone %d is a node of no clone kind", i);
    }

    TeamParts parts;
    bool bBad = false;
    {
        // Clears older kit errors so that the message used in the refusal below comes from this
        // read.
        KitErrorClear();
        BinStream* pBin = OpenKitChunkReader(a_pStream);
        if (!pBin) return RefuseRecord(a_pStream, kRecord, "no kit stream for the team chunks");
        // The dictionary has to come first because reading the team needs it; without one the team
        // chunk is not looked for.
        if (ReadChunk(pBin, CHUNK_TEAM_DICTIONARY, &bBad, [&] {
                return (parts.m_pDictionary = TeamDictionaryStreamRead(pBin)) != nullptr;
            }))
            ReadChunk(pBin, CHUNK_TEAM, &bBad,
                      [&] { return (parts.m_pTeam = TeamStreamRead(pBin, parts.m_pDictionary)) != nullptr; });
        CloseKitChunkReader(pBin);
    }
    if (bBad)
        return RefuseRecord(a_pStream, kRecord, "unreadable team chunk: %s",
                            KitLastError().m_szMessage[0] ? KitLastError().m_szMessage : "no detail");

    // Until commit takes it, this array belongs to Load, which is why the later refusals go
    // through the refuse lambda that deletes it.
    CNode** ppClones = new (std::nothrow) CNode*[size_t(i32Clones)]();
    if (!ppClones) return RefuseRecord(a_pStream, kRecord, "no memory for %d clones", i32Clones);
    for (int32_t i = 0; i < i32Clones; ++i) ppClones[i] = clones[size_t(i)];
    auto commit = [&] {
        std::memcpy(m_aui8CrowdRecord, aui8Crowd, kCrowdRecordBytes);
        m_pLightSet = reinterpret_cast<CLightSet*>(pLightSet);
        m_ppClones = ppClones;
        m_ui32Capacity = uint32_t(i32Clones);
        m_i32CloneCount = i32Clones;
        m_i32Count = i32Clones;
    };
    if (!parts.m_pTeam) {
        // Without both chunks there is no team, and nothing more to read.
        commit();
        return 1;
    }
    KitTeam* pTeam = parts.m_pTeam;
    auto refuse = [&](int a_iCode) {
        delete[] ppClones;
        return a_iCode;
    };
    // Clones and players are paired by index from here on, so unequal counts would run past one of
    // the two arrays.
    if (uint32_t(i32Clones) != pTeam->m_ui32PlayerCount)
        return refuse(RefuseRecord(a_pStream, kRecord, "%d clones for a team of %u players", i32Clones,
                                   pTeam->m_ui32PlayerCount));
    // Four floats per clone: clone 2 takes floats 8 to 11.
    std::vector<float> spheres(size_t(i32Clones) * 4);
    a_pStream->ReadF32s(spheres.data(), uint32_t(spheres.size()));
    if (a_pStream->HasReadError()) return refuse(RefuseRecord(a_pStream, kRecord, "short read of the clone spheres"));
    for (int32_t i = 0; i < i32Clones; ++i) {
        const KitTeamPlayer& player = pTeam->m_pPlayers[i];
        CNode* pClone = ppClones[i];
        // Which cast the binding step uses depends on whether the player has a hierarchy, so the
        // node's kind has to agree with it in both directions. An empty slot fits either sort of
        // player.
        const bool bAnimated = pClone && pClone->IsKindOf(CAnimatedClone::kClassId);
        if (pClone && player.m_pHierarchy != nullptr && !bAnimated)
            return refuse(RefuseRecord(a_pStream, kRecord, "clone %d is plain but its player has bones", i));
        if (bAnimated && !player.m_pHierarchy)
            return refuse(RefuseRecord(a_pStream, kRecord, "animated clone %d has a player without bones", i));
        if (player.m_pHierarchy && (player.m_pHierarchy->m_i32NodeCount <= 0 ||
                                    player.m_pHierarchy->m_i32NodeCount > int32_t(CBoneMask::kMaxBones)))
            return refuse(RefuseRecord(a_pStream, kRecord, "player %d has %d bones, at most %u", i,
                                       player.m_pHierarchy->m_i32NodeCount, CBoneMask::kMaxBones));
        if (!player.m_pFrame) return refuse(RefuseRecord(a_pStream, kRecord, "player %d has no frame", i));
    }
    // Everything is checked: the players are bound to their nodes.
    std::vector<KitFrame*> extras(size_t(i32Clones), nullptr);
    // The extra frames for boneless players are made before commit, while running out of memory
    // can still refuse the record. Players with bones and empty slots need none.
    for (int32_t i = 0; i < i32Clones; ++i) {
        if (pTeam->m_pPlayers[i].m_pHierarchy || !ppClones[i]) continue;
        extras[size_t(i)] = KitFrameCreate();
        if (!extras[size_t(i)]) {
            for (KitFrame* pFrame : extras) KitFrameDestroyHierarchy(pFrame);
            return refuse(RefuseRecord(a_pStream, kRecord, "no memory for the frame of clone %d", i));
        }
    }
    commit();
    m_pTeam = pTeam;
    // The manager owns the team now and reaches the dictionary through it; nulling both keeps the
    // destructor of parts from destroying them on return.
    parts.m_pTeam = nullptr;
    parts.m_pDictionary = nullptr;
    {
        SceneLock lock;
        for (int32_t i = 0; i < i32Clones; ++i) {
            KitTeamPlayer* pPlayer = &pTeam->m_pPlayers[i];
            // Every player starts switched off with stamp 0 and waits for Update to find it
            // stamped with the current frame.
            KitTeamPlayerSetActive(pPlayer, false);
            pPlayer->m_ui32VisibleStamp = 0;
            std::memcpy(pPlayer->m_afSphere, &spheres[size_t(i) * 4], kSphereBytes);
            CNode* pClone = ppClones[i];
            if (!pClone) continue;
            if (pPlayer->m_pHierarchy) {
                CAnimatedClone* pAnimated = static_cast<CAnimatedClone*>(pClone);
                pAnimated->SetCrowdPlayer(pPlayer->m_afSphere, pPlayer, pPlayer->m_pHierarchy, pPlayer->m_pFrame);
                pAnimated->m_SkeletonMask = CBoneMask::Range(0, uint32_t(pPlayer->m_pHierarchy->m_i32NodeCount));
                KitFrameAddChild(pClone->GetFrame(), pPlayer->m_pFrame);
            } else {
                static_cast<CClone*>(pClone)->SetCrowdPlayer(pPlayer->m_afSphere, pPlayer);
                // The extra frame sits between the clone's frame and the player's. Release finds
                // it again as the parent of the player's frame.
                KitFrameAddChild(extras[size_t(i)], pPlayer->m_pFrame);
                KitFrameAddChild(pClone->GetFrame(), extras[size_t(i)]);
            }
        }
    }
    CLightManager* pLights = CRenderer::GetInstance() ? CRenderer::GetInstance()->GetLightManager() : nullptr;
    KitTeamSetLights(pTeam, pLights ? pLights->GetAmbientLight() : nullptr,
                     pLights ? pLights->GetDirectionalLight(0) : nullptr);
    // The team is given the address of a member, so the manager must stay where it is for as long
    // as the team lives.
    pTeam->m_pWord = &m_ui32TeamWord;
    m_ai32Settings[0] = 0;
    m_ai32Settings[1] = 5;
    KitTeamApplyChanges(pTeam);
    return 1;
}

// In frame 120 a player stamped 120 is switched on and gets the manager queued; an active one
// still stamped 119 is switched off and its stamp set to 0. Players already in the right state are
// not touched.
void CCloneManager::Update(CRenderList** a_ppRenderLists, CKTimer*, KitCamera*, int, float) {
    if (!m_pTeam) return;
    const uint32_t ui32Frame = CRenderer::GetInstance() ? CRenderer::GetInstance()->GetFrameNumber() : 1;
    bool bStamped = false;
    for (uint32_t i = 0; i < m_pTeam->m_ui32PlayerCount; ++i) {
        KitTeamPlayer* pPlayer = &m_pTeam->m_pPlayers[i];
        if (pPlayer->m_ui32VisibleStamp == ui32Frame) {
            if (!KitTeamPlayerIsActive(pPlayer)) KitTeamPlayerSetActive(pPlayer, true);
            bStamped = true;
        } else if (KitTeamPlayerIsActive(pPlayer)) {
            KitTeamPlayerSetActive(pPlayer, false);
            pPlayer->m_ui32VisibleStamp = 0;
        }
    }
    KitTeamApplyChanges(m_pTeam);
    // With no player stamped the manager is in no list, so no crowd draw is asked for in that
    // frame.
    if (bStamped) QueueIn(a_ppRenderLists, kRenderList);
}

void CCloneManager::Draw(CKTimer*) {
    if (!m_pTeam) return;
    SceneLock lock;
    KitRenderStateSetNumbered(kCrowdDrawState, kCrowdDrawStateValue);
    KitTeamRender(m_pTeam, kRenderOptions);
}

// The answer is fixed for the whole crowd, so an alpha given to a single clone by SetCloneElement
// does not show up here.
void CCloneManager::GetBlendInfo(bool* a_pbTranslucent, uint8_t* a_pui8Alpha, bool* a_pbAlphaTested, int* a_piMode) {
    *a_pbTranslucent = false;
    *a_pui8Alpha = 255;
    *a_pbAlphaTested = true;
    *a_piMode = 1;
}

bool CCloneManager::IsEnabled() {
    const CRenderer* pRenderer = CRenderer::GetInstance();
    return !pRenderer || !(pRenderer->GetFlags() & CRenderer::kFlagSkip3d);
}

namespace {

// The two clone classes each have their own GetCrowdPlayer, so the kind is asked before the cast.
// Null for a null node or another kind.
KitTeamPlayer* PlayerOf(CNode* a_pNode) {
    if (!a_pNode) return nullptr;
    if (a_pNode->IsKindOf(CClone::kClassId)) return static_cast<CClone*>(a_pNode)->GetCrowdPlayer();
    if (a_pNode->IsKindOf(CAnimatedClone::kClassId)) return static_cast<CAnimatedClone*>(a_pNode)->GetCrowdPlayer();
    return nullptr;
}

// Calls a_fnVisit(material) for each material with the texture of the slot-0 geometries
// of the elements the player shows, element slots in order, materials last to first,
// until it answers false. Answers whether it stopped early.
template <class F>
bool VisitTexturedMaterials(const KitTeam* a_pTeam, const KitTeamPlayer* a_pPlayer, const KitTexture* a_pTexture,
                            F a_fnVisit) {
    for (uint32_t e = 0; e < a_pTeam->m_ui32ElementCount; ++e) {
        const KitTeamElement* pElement = KitTeamPlayerElement(a_pTeam, a_pPlayer, e);
        const KitAtomic* pAtomic = pElement ? pElement->m_apSlots[0] : nullptr;
        const KitGeometry* pGeometry = pAtomic ? pAtomic->m_pGeometry : nullptr;
        if (!pGeometry) continue;
        for (int32_t m = pGeometry->m_Materials.m_i32Count - 1; m >= 0; --m) {
            const KitMaterial* pMaterial = pGeometry->m_Materials.m_ppMaterials[m];
            if (pMaterial && pMaterial->m_pTexture == a_pTexture && !a_fnVisit(pMaterial)) return true;
        }
    }
    // Also the answer when no material had the texture, so a caller that needs to know about a hit
    // has to note it in its visitor, as ResetElement does.
    return false;
}

}  // namespace

// With the texture on materials 0 and 2 of an element, material 2 is tinted, since the search runs
// from the last one down, and later elements are not reached.
void CCloneManager::SetCloneElement(CNode* a_pClone, const KitTexture* a_pTexture, const uint8_t a_aui8Rgba[4]) {
    KitTeamPlayer* pPlayer = m_pTeam ? PlayerOf(a_pClone) : nullptr;
    if (!pPlayer) return;
    VisitTexturedMaterials(m_pTeam, pPlayer, a_pTexture, [&](const KitMaterial* a_pMaterial) {
        KitTeamPlayerSetMaterialColour(pPlayer, a_pMaterial, a_aui8Rgba);
        return false;  // the first one found only
    });
}

bool CCloneManager::ResetElement(const KitTexture* a_pTexture) {
    // Materials are matched by comparing texture pointers, so a null texture would match every
    // material that has none.
    if (!a_pTexture || !m_pTeam) return false;
    static const uint8_t kWhite[4] = {255, 255, 255, 255};
    bool bReset = false;
    // The test comes before the decrement, so the unsigned index runs from count - 1 down to 0 and
    // an empty team is skipped.
    for (uint32_t p = m_pTeam->m_ui32PlayerCount; p-- > 0;) {
        KitTeamPlayer* pPlayer = &m_pTeam->m_pPlayers[p];
        VisitTexturedMaterials(m_pTeam, pPlayer, a_pTexture, [&](const KitMaterial* a_pMaterial) {
            KitTeamPlayerSetMaterialColour(pPlayer, a_pMaterial, kWhite);
            bReset = true;
            // Going on after a hit resets all matching materials of the player, unlike
            // SetCloneElement, which stops at the first.
            return true;
        });
    }
    return bReset;
}
