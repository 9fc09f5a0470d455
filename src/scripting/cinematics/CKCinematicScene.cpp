/*
 * Plays a cut-scene as a graph of nodes and puts the game back afterwards. Play checks the state
 * word, switches actors, entities, input and camera over through SetPlaying and its own steps,
 * then starts the start door, whose successors fill the active list. Run then updates that list
 * each frame and stops the scene when the list is empty or a scene-end node is reached. Stop
 * undoes the switches and either ends the scene at once or, with bands, leaves it playing while
 * the closing runs. The state word and the transition byte are what these calls use to tell which
 * phase the scene is in.
 */
#include "scripting/cinematics/CKCinematicScene.h"

#include <memory>

#include "core/interfaces/CKGameManagerInterface.h"
#include "core/io/CKStream.h"
#include "core/loading/CKLevel.h"
#include "core/loading/RecordErrors.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/objects/CKCoreManager.h"
#include "core/objects/CKHookRoot.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "core/saving/CKSavingManager.h"
#include "devices/sound/CKSoundInstanceManager.h"
#include "devices/sound/CKSoundListener.h"
#include "devices/sound/CKSoundManager.h"
#include "gameplay/CKHook.h"
#include "graphics/interfaces/CKSrvCameraInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "scripting/cinematics/CKCinematicDoors.h"
#include "scripting/cinematics/CKCinematicNode.h"
#include "scripting/cinematics/CKCinematicSceneData.h"
#include "scripting/cinematics/CKSrvCinematic.h"
#include "scripting/cinematics/blocs/CinematicBlocStreams.h"

K_REGISTER_CLASS(CKCinematicScene);

namespace {

constexpr const char* kSceneRecord = "cinematic scene";

// Null when the sound manager or its instance manager is absent, so callers test the result.
CKSoundListener* SceneSoundListener() {
    auto* pSound = CKSoundManager::Get();
    return pSound && pSound->m_pInstances ? pSound->m_pInstances->GetListener() : nullptr;
}

// With a resolver every entry of a list names an object of the class.
bool AllOfKind(CKStream* a_pStream, const std::unique_ptr<CKObject*[]>& a_List, uint32_t a_ui32Count,
               uint32_t a_ui32ClassId) {
    // Without a resolver the entries are accepted unchecked.
    if (!a_pStream->GetReferenceResolver()) return true;
    for (uint32_t i = 0; i < a_ui32Count; ++i)
        if (!a_List[i] || !a_List[i]->IsKindOf(a_ui32ClassId)) return false;
    return true;
}

// Ownership passes from the unique_ptr to the scene, whose FreeArrays releases it with delete[].
// The cast relies on AllOfKind having checked the entries' class beforehand.
template <class T>
T** TakeArray(std::unique_ptr<CKObject*[]>* a_pArray) {
    return reinterpret_cast<T**>(a_pArray->release());
}

}  // namespace

// ---------------------------------------------------------------- entities

CKEntity* CKCinematicScene::SwitchedEntity(CKObject* a_pObject) {
    if (auto* pHook = dynamic_cast<CKHookRoot*>(a_pObject); pHook && pHook->m_pOwner) return pHook->m_pOwner;
    return dynamic_cast<CKEntity*>(a_pObject);
}

bool CKCinematicScene::IsEntityEnabled(CKEntity* a_pEntity) {
    return a_pEntity && (a_pEntity->m_ui32Flags & CKEntity::kEnabledBit) != 0;
}

void CKCinematicScene::SetEntityEnabled(CKEntity* a_pEntity, bool a_bOn) {
    // Returning when nothing changes keeps Enable and Disable from running twice in a row on an
    // entity.
    if (!a_pEntity || IsEntityEnabled(a_pEntity) == a_bOn) return;
    if (CKCoreManager* pCore = CKYellowPages::GetCoreManager()) {
        pCore->SetEntityEnabled(a_pEntity, a_bOn);
    } else if (a_bOn) {
        // Without a core manager the enabled bit is kept by hand, since IsEntityEnabled reads
        // nothing else.
        a_pEntity->Enable();
        a_pEntity->m_ui32Flags |= CKEntity::kEnabledBit;
    } else {
        a_pEntity->Disable();
        a_pEntity->m_ui32Flags &= ~CKEntity::kEnabledBit;
    }
}

// ---------------------------------------------------------------- life

CKCinematicScene::CKCinematicScene() = default;

CKCinematicScene::~CKCinematicScene() { FreeArrays(); }

void CKCinematicScene::FreeArrays() {
    // Unlinking comes first because its walk is bounded by the link count, which is zeroed below.
    // Only the pointer arrays are freed here, not the objects they name, and the nulled pointers
    // let Release and the destructor both call this.
    UnlinkActiveList();
    delete[] m_ppLinks;
    delete[] m_ppActors;
    delete[] m_ppEntities;
    m_ppLinks = nullptr;
    m_ppActors = nullptr;
    m_ppEntities = nullptr;
    m_ui32LinkCount = m_ui32ActorCount = m_ui32EntityCount = 0;
}

void CKCinematicScene::Release() { FreeArrays(); }

void CKCinematicScene::UnlinkActiveList() {
    CKCinematicNode* pNode = m_pActiveList;
    // The head is dropped and the removal count raised so that a Run in progress notices. Clearing
    // each node's next pointer also ends that Run's walk, which falls back on the pointer of the
    // node it has just updated.
    m_pActiveList = nullptr;
    ++m_ui32ActiveRemovals;
    // Bounded by the link count: a ring left by bad data cannot hold the walk.
    for (uint32_t ui32Left = m_ui32LinkCount + 1; pNode && ui32Left > 0; --ui32Left) {
        CKCinematicNode* pNext = pNode->m_pNextActive;
        pNode->m_pNextActive = nullptr;
        pNode = pNext;
    }
}

void CKCinematicScene::ClearFinishedNodes() {
    for (uint32_t i = 0; i < m_ui32LinkCount; ++i)
        if (m_ppLinks[i]) m_ppLinks[i]->m_ui32Flags &= ~CKCinematicNode::kFlagFinished;
}

// ---------------------------------------------------------------- object calls

int CKCinematicScene::HandleMessage(uint16_t a_ui16Message, void*) {
    if (a_ui16Message == kMsgPlay) {
        Play();
        return 0;
    }
    if (a_ui16Message == kMsgStop) {
        Stop(false);
        return 0;
    }
    return 1;
}

int CKCinematicScene::Notify(int a_iCode) {
    if (a_iCode == 0)
        if (CKSavingManager* pSaving = CKYellowPages::GetSavingManager()) pSaving->RegisterObject(this);
    m_StartList.Notify(a_iCode);
    m_EndList.Notify(a_iCode);
    // Code 0 alone is passed on to the nodes, actors, start door and sound dictionary; the event
    // lists above receive every code.
    if (a_iCode == 0) {
        for (uint32_t i = 0; i < m_ui32LinkCount; ++i)
            if (m_ppLinks[i]) m_ppLinks[i]->Notify(0);
        for (uint32_t i = 0; i < m_ui32ActorCount; ++i)
            if (m_ppActors[i]) m_ppActors[i]->Notify(0);
        if (m_pStartDoor) m_pStartDoor->Notify(0);
        if (m_pSoundDictionary) m_pSoundDictionary->Notify(0);
    }
    return 1;
}

int CKCinematicScene::Load(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 4) {
        // The mask clears the played bit as well as the playing one: a saved 0x4007 comes back as
        // 0x4002, which keeps disabled and once.
        const uint16_t ui16State = a_pStream->ReadU16();
        if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSceneRecord, "the saved state ends early");
        // A restore keeps the options and the disabled bit, never a playing scene.
        m_ui16State = ui16State & kRestoredStateMask;
        return 1;
    }
    if (a_iKind != 0) return 1;

    const uint16_t ui16State = a_pStream->ReadU16();
    const uint16_t ui16Options = a_pStream->ReadU16();
    // Everything is read into locals and checked before a member changes, so a refused record
    // leaves the scene as it was and the unique_ptrs free what was read.
    std::unique_ptr<CKObject*[]> actors, links, entities;
    uint32_t ui32ActorCount = 0, ui32LinkCount = 0, ui32EntityCount = 0;
    if (!cinematic_blocs::ReadRefArray(a_pStream, &ui32ActorCount, &actors) ||
        !AllOfKind(a_pStream, actors, ui32ActorCount, CKCinematicSceneData::kClassId))
        return RefuseRecord(a_pStream, kSceneRecord, "%u actors that the record cannot hold or that are no actors",
                            ui32ActorCount);
    if (!cinematic_blocs::ReadRefArray(a_pStream, &ui32LinkCount, &links) ||
        !AllOfKind(a_pStream, links, ui32LinkCount, CKCinematicNode::kClassId))
        return RefuseRecord(a_pStream, kSceneRecord, "%u links that the record cannot hold or that are no nodes",
                            ui32LinkCount);
    CKObject* pStartDoor = nullptr;
    StreamReadObjectRef(a_pStream, &pStartDoor);
    // A null start door is accepted, and Play skips it; only an object of another class is
    // refused.
    if (pStartDoor && !pStartDoor->IsKindOf(CKStartDoor::kClassId))
        return RefuseRecord(a_pStream, kSceneRecord, "a start door that is no start door");
    const uint8_t ui8Transitions = a_pStream->ReadU8();
    const uint32_t ui32Colour = a_pStream->ReadU32();
    const float fBandSize = a_pStream->ReadF32();
    // The order is opening fade, closing fade, opening slide, closing slide, screen fade, and Save
    // must write the same.
    float afTimes[5];
    for (float& f : afTimes) f = a_pStream->ReadF32();
    const uint32_t ui32Sector = a_pStream->ReadU32();
    CKEventList startList, endList;
    startList.Load(a_pStream, 0);
    endList.Load(a_pStream, 0);
    if (!cinematic_blocs::ReadRefArray(a_pStream, &ui32EntityCount, &entities) ||
        !AllOfKind(a_pStream, entities, ui32EntityCount, CKEntity::kClassId))
        return RefuseRecord(a_pStream, kSceneRecord, "%u entities that the record cannot hold or that are no entities",
                            ui32EntityCount);
    CKObject* pSounds = nullptr;
    StreamReadObjectRef(a_pStream, &pSounds);
    const uint8_t ui8TakesCamera = a_pStream->ReadU8();
    const float fBlendTime = a_pStream->ReadF32();
    if (a_pStream->HasReadError()) return RefuseRecord(a_pStream, kSceneRecord, "the record ends early");

    // No refusal can follow from here on. The old arrays go before the counts are replaced,
    // because the unlinking walk needs the old link count.
    FreeArrays();
    m_ui16State = ui16State & kLoadedStateMask;
    m_ui16Options = ui16Options;
    m_ui32ActorCount = ui32ActorCount;
    m_ppActors = TakeArray<CKCinematicSceneData>(&actors);
    m_ui32LinkCount = ui32LinkCount;
    m_ppLinks = TakeArray<CKCinematicNode>(&links);
    m_pStartDoor = static_cast<CKStartDoor*>(pStartDoor);
    // Only the bands bit and the two modes are kept. For example 0x2D becomes 0x0D: bands on,
    // opening mode 2 (slide), closing mode 1 (fade), and the opening no longer marked as running.
    m_ui8Transitions = ui8Transitions & uint8_t(~(kOpeningRunning | kClosingRunning | 0x80));
    // Red is the lowest byte: 0x80402010 gives r 0x10, g 0x20, b 0x40 and a 0x80. Save packs the
    // bytes the same way.
    m_BandColour = CColor{uint8_t(ui32Colour), uint8_t(ui32Colour >> 8), uint8_t(ui32Colour >> 16),
                          uint8_t(ui32Colour >> 24)};
    m_fBandSize = fBandSize;
    m_fOpeningFadeTime = afTimes[0];
    m_fClosingFadeTime = afTimes[1];
    m_fOpeningSlideTime = afTimes[2];
    m_fClosingSlideTime = afTimes[3];
    m_fScreenFadeTime = afTimes[4];
    m_ui32Sector = ui32Sector;
    m_StartList = startList;
    m_EndList = endList;
    m_ui32EntityCount = ui32EntityCount;
    m_ppEntities = TakeArray<CKObject>(&entities);
    m_pSoundDictionary = pSounds;
    m_ui8TakesCamera = ui8TakesCamera;
    m_fCameraBlendTime = fBlendTime;
    m_ui8CurrentAlpha = 255;
    m_fRate = 0.0f;
    m_fSlideOffset = 0.0f;
    m_ui8ListenerMoved = 0;
    return 1;
}

int CKCinematicScene::Save(CKStream* a_pStream, int a_iKind) {
    if (a_iKind == 4) {
        a_pStream->WriteU16(m_ui16State);
        return 1;
    }
    if (a_iKind != 0) return 1;
    // The fields must follow Load's order exactly, each count ahead of its array. The state goes
    // out with its run bits, which Load's masks remove.
    a_pStream->WriteU16(m_ui16State);
    a_pStream->WriteU16(m_ui16Options);
    a_pStream->WriteU32(m_ui32ActorCount);
    StreamWriteObjectRefs(a_pStream, reinterpret_cast<CKObject* const*>(m_ppActors), m_ui32ActorCount);
    a_pStream->WriteU32(m_ui32LinkCount);
    StreamWriteObjectRefs(a_pStream, reinterpret_cast<CKObject* const*>(m_ppLinks), m_ui32LinkCount);
    StreamWriteObjectRef(a_pStream, m_pStartDoor);
    a_pStream->WriteU8(m_ui8Transitions);
    a_pStream->WriteU32(uint32_t(m_BandColour.r) | uint32_t(m_BandColour.g) << 8 | uint32_t(m_BandColour.b) << 16 |
                        uint32_t(m_BandColour.a) << 24);
    a_pStream->WriteF32(m_fBandSize);
    for (float f : {m_fOpeningFadeTime, m_fClosingFadeTime, m_fOpeningSlideTime, m_fClosingSlideTime,
                    m_fScreenFadeTime})
        a_pStream->WriteF32(f);
    a_pStream->WriteU32(m_ui32Sector);
    m_StartList.Save(a_pStream, 0);
    m_EndList.Save(a_pStream, 0);
    a_pStream->WriteU32(m_ui32EntityCount);
    StreamWriteObjectRefs(a_pStream, m_ppEntities, m_ui32EntityCount);
    StreamWriteObjectRef(a_pStream, m_pSoundDictionary);
    a_pStream->WriteU8(m_ui8TakesCamera);
    a_pStream->WriteF32(m_fCameraBlendTime);
    return 1;
}

// The times are raised for every kind, the graph is checked for kind 0 only. The comparison is
// written negated so that a NaN, which fails every comparison, also becomes 0.01, just as 0 and
// negative times do.
int CKCinematicScene::AfterLoad(int a_iKind) {
    // The transitions divide by their times.
    for (float* pf : {&m_fOpeningFadeTime, &m_fClosingFadeTime, &m_fOpeningSlideTime, &m_fClosingSlideTime,
                      &m_fScreenFadeTime})
        if (!(*pf >= kMinTransitionTime)) *pf = kMinTransitionTime;
    // Every node's slice within the link array, and no loop of doors: a scene that fails
    // the check loses its graph (it plays and stops at once).
    if (a_iKind == 0) CheckGraph();
    return 1;
}

void CKCinematicScene::Restart(int a_iArgument) {
    // The disabled bit is lifted by any restart, the played bit only by argument 0; otherwise a
    // once-only scene that has played stays blocked.
    m_ui16State &= uint16_t(~kStateDisabled);
    if (a_iArgument == 0) m_ui16State &= uint16_t(~kStatePlayed);
}

int CKCinematicScene::OnCommand(void* a_pCommand) {
    const auto* pCommand = static_cast<const CKHook::Command*>(a_pCommand);
    if (!pCommand || uint32_t(pCommand->m_i32Kind) != kCommandKind) return 0;
    // Only the low byte counts, so 256 acts as 0. Values other than 0 and 1 change nothing, yet
    // the command is still answered with 1.
    const uint8_t ui8Value = uint8_t(pCommand->m_i32Value);
    if (ui8Value == 0)
        m_ui16State |= kStateDisabled;
    else if (ui8Value == 1)
        m_ui16State &= uint16_t(~kStateDisabled);
    return 1;
}

namespace {
bool ScenePlaying(CKObject* a_pObject, uint32_t) {
    // The cast holds because BindQuery pairs this function with the scene itself.
    return static_cast<CKCinematicScene*>(a_pObject)->IsPlaying();
}
}  // namespace

int CKCinematicScene::BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) {
    // Answers 1 when the query is not taken and 0 once it is bound. The binding keeps a plain
    // pointer to the scene.
    if (a_iFlag != 0 || !a_pBinding || a_pBinding->m_ui32QueryId != kQueryPlaying) return 1;
    CKQueryBinding::Bind(a_pBinding, &ScenePlaying);
    a_pBinding->m_pObject = this;
    return 0;
}

// ---------------------------------------------------------------- play and stop

void CKCinematicScene::Play() {
    // Sector 0 lets the scene play anywhere; any other value requires a level whose current sector
    // matches.
    if (m_ui32Sector != 0) {
        CKLevel* pLevel = CKYellowPages::GetLevel();
        if (!pLevel || uint32_t(pLevel->GetCurrentSector()) != m_ui32Sector) return;
    }
    // A scene keeps its playing bit during its closing, so the closing test is what allows a
    // replay to cut in at that point.
    if (IsPlaying() && !IsClosing()) return;
    // Played and disabled block only a scene that also has the once bit.
    if ((m_ui16State & kStateOnce) && (m_ui16State & (kStateDisabled | kStatePlayed))) return;
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if (pService) pService->NotifyListeners(this, CKSrvCinematic::STEP_STARTED);
    if (m_pStartDoor) m_pStartDoor->Prepare();
    SetPlaying(true);
    // Set before the start door runs, because nodes refuse the start message and Stop does nothing
    // unless the scene is playing. Clearing the stop-issued bit lets Run stop this new play.
    m_ui16State = uint16_t((m_ui16State | kStatePlaying) & ~kStateStopIssued);
    if (HasBands()) {
        // Drops the running bits, so a closing that the replay interrupts no longer makes
        // IsClosing true and Stop works again.
        m_ui8Transitions &= 0x1F;
        BeginOpening();
    }
    if (m_ui8TakesCamera == 1)
        if (CKSrvCameraInterface* pCameras = GetSrvCameraInterface()) pCameras->AddHolder(this);
    m_ui8ListenerMoved = 0;
    if (CKSoundListener* pListener = SceneSoundListener()) {
        if (pListener->m_i32PositionMode == 1 || pListener->m_i32OrientationMode == 1) {
            // Remembered so that RestoreListener undoes the move only when this play made it.
            m_ui8ListenerMoved = 1;
            pListener->SetPositionFromCamera(true);
        }
    }
    // The successors start inside this call, so nodes may already be active, or even finished,
    // when the start list is signalled.
    if (m_pStartDoor) m_pStartDoor->Start();
    m_StartList.Signal(this);
}

void CKCinematicScene::SetPlaying(bool a_bOn) {
    const uint16_t ui16Actors = uint16_t(m_ui32ActorCount);
    for (uint16_t i = 0; i < ui16Actors; ++i) {
        CKCinematicSceneData* pData = m_ppActors[i];
        if (!pData) continue;
        // Entering play enables only the actors marked for it, but leaving disables every actor
        // that has an entity, marked or not.
        if (!a_bOn || (pData->m_ui8Options & CKCinematicSceneData::kOptionEnableAtStart)) {
            CKEntity* pEntity = SwitchedEntity(pData->m_pActor);
            if (pEntity && IsEntityEnabled(pEntity) != a_bOn) {
                SetEntityEnabled(pEntity, a_bOn);
                if (a_bOn) {
                    auto* pHook = dynamic_cast<CKHookRoot*>(pData->m_pActor);
                    // Looked up only when this call really switches the actor on; one that was
                    // already enabled keeps the shadow pointer it had.
                    pData->m_pShadow = pHook ? pHook->GetComponent(CKShadowCpnt::kClassId) : nullptr;
                }
            }
        }
        if (pData->m_ui8Options & CKCinematicSceneData::kOptionKeepPlacement) {
            auto* pHook = dynamic_cast<CKHookRoot*>(pData->m_pActor);
            CSGMovable* pNode = pHook ? pHook->m_pNode : nullptr;
            if (a_bOn) {
                const CMatrix* pMatrix = pNode ? pNode->GetModellingMatrix() : nullptr;
                if (pMatrix) {
                    // The actor data owns the saved matrix. It is a copy because the node's own
                    // matrix may change during play, and an earlier copy is freed before being
                    // replaced.
                    delete pData->m_pSavedPlacement;
                    pData->m_pSavedPlacement = new CMatrix(*pMatrix);
                }
            } else if (pData->m_pSavedPlacement) {
                if (pNode) pNode->SetMatrix(pData->m_pSavedPlacement);
                // Freed even when the node is gone and there is nothing to put back.
                delete pData->m_pSavedPlacement;
                pData->m_pSavedPlacement = nullptr;
            }
        }
    }
    for (uint32_t i = 0; i < m_ui32EntityCount; ++i) SetEntityEnabled(SwitchedEntity(m_ppEntities[i]), a_bOn);

    CKGameManagerInterface* pGame = CKYellowPages::GetGameManager();
    if (m_ui16Options & kOptionFreezeInput) {
        if (a_bOn) {
            // Records whether the input was already frozen, so that leaving does not lift a freeze
            // made elsewhere. If scene A freezes the input and B then starts and ends within it, B
            // leaves the input frozen and A releases it.
            const bool bFrozen = pGame && pGame->IsHeroInputFrozen();
            m_ui16Options = bFrozen ? uint16_t(m_ui16Options | kOptionInputWasFrozen)
                                    : uint16_t(m_ui16Options & ~kOptionInputWasFrozen);
            if (pGame) pGame->SetHeroInputFrozen(true);
        } else if (!(m_ui16Options & kOptionInputWasFrozen) && pGame) {
            pGame->SetHeroInputFrozen(false);
        }
    }
    CKSrvCinematic* pService = CKSrvCinematic::GetService();
    if ((m_ui16Options & kOptionHoldHeroes) && pService) {
        if (a_bOn)
            pService->AddHoldingScene(this);
        else
            pService->RemoveHoldingScene(this);
    }
    if (!a_bOn && pService) pService->NotifyListeners(this, CKSrvCinematic::STEP_LEFT_PLAY);
}

void CKCinematicScene::Stop(bool a_bImmediate) {
    // During a closing even an immediate stop returns here; Abort is the call that cuts a closing
    // short.
    if (!IsPlaying() || IsClosing()) return;
    // Reset runs while the list is still linked. The loop reads the next pointer after the call,
    // so a Reset that unlinked its own node would cut the walk short.
    for (CKCinematicNode* pNode = m_pActiveList; pNode; pNode = pNode->m_pNextActive) pNode->Reset();
    SetPlaying(false);
    // Marked on stopping, not on starting, so a once-only scene is used up from its first stop.
    m_ui16State |= kStatePlayed;
    UnlinkActiveList();
    if (HasBands() && !a_bImmediate) {
        // The playing bit stays set here, and with it IsPlaying, until the closing has run.
        BeginClosing();
    } else {
        m_ui8Transitions &= uint8_t(~(kOpeningRunning | kClosingRunning));
        m_ui16State &= uint16_t(~kStateStopIssued);
        ClearFinishedNodes();
        // Cleared before the end list and the listeners are told, so they find the scene no longer
        // playing.
        m_ui16State &= uint16_t(~kStatePlaying);
        m_EndList.Signal(this);
        if (CKSrvCinematic* pService = CKSrvCinematic::GetService())
            pService->NotifyListeners(this, CKSrvCinematic::STEP_ENDED);
    }
    // Camera and listener go back at once in both cases, even while the bands are still closing.
    ReleaseCamera();
    RestoreListener();
    m_ui16State &= uint16_t(~(kStateRun5 | kStateRun11));
}

void CKCinematicScene::ReleaseCamera() {
    if (CKGameManagerInterface* pGame = CKYellowPages::GetGameManager()) pGame->ApplyCameraTarget();
    CKSrvCameraInterface* pCameras = GetSrvCameraInterface();
    if (!pCameras) return;
    pCameras->RemoveHolder(this);
    // While another holder remains, the camera is left alone. The last one out blends to the
    // sector's camera, unless that is already the current one.
    if (pCameras->GetHolderCount() != 0) return;
    CKObject* pCamera = pCameras->FindSectorCamera(false);
    if (pCamera && pCamera != pCameras->GetCurrentCamera()) {
        pCameras->RequestCamera(pCamera, 0.0f, 0);
        pCameras->SwitchCamera(pCameras->GetCameraTarget(), m_fCameraBlendTime, true);
    }
}

void CKCinematicScene::RestoreListener() {
    if (m_ui8ListenerMoved != 1) return;
    m_ui8ListenerMoved = 0;
    if (CKSoundListener* pListener = SceneSoundListener()) pListener->SetPositionFromCamera(false);
}

void CKCinematicScene::Run(CKTimer* a_pFrame) {
    if (!m_pActiveList && !(m_ui16State & kStateStopIssued)) {
        Stop(false);
        // Set after Stop, because a stop without bands clears this bit. It keeps later runs from
        // stopping again while the list stays empty.
        m_ui16State |= kStateStopIssued;
    }
    // Steps even with an empty list, which is how a closing advances after Stop has unlinked the
    // nodes.
    if (HasBands()) UpdateTransitions(a_pFrame);
    CKCinematicNode* pNode = m_pActiveList;
    // Bounded: a node list that bad data made into a ring cannot hold the frame.
    for (uint32_t ui32Left = m_ui32LinkCount + 1; pNode && ui32Left > 0; --ui32Left) {
        // Taken before the update, which may unlink this node and clear its pointer.
        CKCinematicNode* pNext = pNode->m_pNextActive;
        const uint32_t ui32Removals = m_ui32ActiveRemovals;
        if (pNode->m_ui32Flags & CKCinematicNode::kFlagSceneEnd) {
            // Stop empties the list, so the check below finds no next node and the walk ends;
            // nodes after the scene-end one are not updated this frame.
            Stop(false);
            m_ui16State |= kStateStopIssued;
        } else if (pNode->m_ui32Flags & CKCinematicNode::kFlagUpdated) {
            pNode->Update(a_pFrame);
        }
        // The update may take the next node out of the list: go on from this one then.
        const bool bNextListed = !pNext || ui32Removals == m_ui32ActiveRemovals || IsInActiveList(pNext);
        // With A, B and C listed, if updating A removes B, the count has changed and B is no
        // longer listed, so the walk goes on from A to C.
        pNode = bNextListed ? pNext : pNode->m_pNextActive;
    }
}

void CKCinematicScene::Abort() {
    // This may begin a closing, or return at once if one is running. The lines below therefore
    // clear the running bits, hide the overlays and drop the playing bit themselves, without
    // signalling the end list or STEP_ENDED.
    Stop(false);
    m_ui8Transitions &= uint8_t(~(kOpeningRunning | kClosingRunning));
    m_ui16State &= uint16_t(~kStateStopIssued);
    if (CKSrvCinematic* pService = CKSrvCinematic::GetService()) {
        pService->HideBands();
        pService->HideFadeScreen();
    }
    ClearFinishedNodes();
    m_ui16State &= uint16_t(~kStatePlaying);
}

void CKCinematicScene::SuspendNodes() {
    // Only nodes that Run would update are suspended, and UnsuspendNodes applies the same filter
    // so that the two calls match.
    for (CKCinematicNode* pNode = m_pActiveList; pNode; pNode = pNode->m_pNextActive)
        if (pNode->m_ui32Flags & CKCinematicNode::kFlagUpdated) pNode->Suspend();
}

void CKCinematicScene::UnsuspendNodes() {
    for (CKCinematicNode* pNode = m_pActiveList; pNode; pNode = pNode->m_pNextActive)
        if (pNode->m_ui32Flags & CKCinematicNode::kFlagUpdated) pNode->Unsuspend();
}

CKCinematicSceneData** CKCinematicScene::GetActors(uint16_t* a_pui16Count) const {
    *a_pui16Count = static_cast<uint16_t>(m_ui32ActorCount);
    return m_ppActors;
}

CKObject** CKCinematicScene::GetEntities(uint32_t* a_pui32Count) const {
    *a_pui32Count = m_ui32EntityCount;
    // The array still belongs to the scene and lasts until FreeArrays; an empty list gives null.
    return m_ui32EntityCount ? m_ppEntities : nullptr;
}
