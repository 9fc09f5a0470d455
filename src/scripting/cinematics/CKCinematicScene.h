#pragma once
// One scripted in-engine cut-scene: a graph of nodes entered through its start door, the
// actors its blocs move, the entities that exist only while it plays, and its letterbox
// bands with their opening and closing transitions and the full-screen fade.
#include <cstdint>

#include "core/math/CColor.h"
#include "core/objects/CKEventList.h"
#include "core/objects/CKObject.h"
#include "scripting/ScriptingClassIds.h"

class CKCinematicNode;
class CKCinematicSceneData;
class CKEntity;
class CKStartDoor;
class CKTimer;

class CKCinematicScene : public CKObject {
    K_DECLARE_CLASS(CKCinematicScene, CKObject)
public:
    // State word.
    static constexpr uint16_t kStatePlaying = 1u << 0;
    static constexpr uint16_t kStateOnce = 1u << 1;
    static constexpr uint16_t kStatePlayed = 1u << 2;
    static constexpr uint16_t kStateRun5 = 1u << 5;
    static constexpr uint16_t kStateStopIssued = 1u << 6;
    static constexpr uint16_t kStateRun11 = 1u << 11;
    static constexpr uint16_t kStateKeepOverlays = 1u << 13;
    static constexpr uint16_t kStateDisabled = 1u << 14;
    static constexpr uint16_t kLoadedStateMask = 0x77DA & ~kStateStopIssued;
    static constexpr uint16_t kRestoredStateMask = 0xF79A;
    // Options word.
    static constexpr uint16_t kOptionCutScene = 1u << 0;
    static constexpr uint16_t kOptionFreezeInput = 1u << 1;
    static constexpr uint16_t kOptionInputWasFrozen = 1u << 2;
    static constexpr uint16_t kOptionHoldHeroes = 1u << 3;
    // Transition byte.
    static constexpr uint8_t kTransitionBands = 1u << 0;
    static constexpr uint8_t kOpeningShift = 1;
    static constexpr uint8_t kClosingShift = 3;
    static constexpr uint8_t kOpeningRunning = 1u << 5;
    static constexpr uint8_t kClosingRunning = 1u << 6;
    enum ETransition : uint8_t { TRANSITION_CUT = 0, TRANSITION_FADE = 1, TRANSITION_SLIDE = 2, TRANSITION_SCREEN_FADE = 3 };
    static constexpr float kMinTransitionTime = 0.01f;

    static constexpr uint16_t kMsgPlay = 0x500;
    static constexpr uint16_t kMsgStop = 0x501;
    static constexpr uint32_t kQueryPlaying = 5;
    static constexpr uint32_t kCommandKind = 4;

    CKCinematicScene();
    ~CKCinematicScene() override;

    // Frees the arrays after unlinking the active list.
    void Release() override;
    int HandleMessage(uint16_t a_ui16Message, void* a_pParam) override;
    int Notify(int a_iCode) override;
    // Kinds 0 and 4 write what Load reads.
    int Save(CKStream* a_pStream, int a_iKind) override;
    // Kind 0: the whole record; kind 4: the state word only.
    int Load(CKStream* a_pStream, int a_iKind) override;
    int AfterLoad(int a_iKind) override;
    bool IsOwnedByLevel() const override { return true; }
    void Restart(int a_iArgument) override;
    int OnCommand(void* a_pCommand) override;
    int BindQuery(CKQueryBinding* a_pBinding, int a_iFlag) override;

    void Play();
    void Stop(bool a_bImmediate);
    void Run(CKTimer* a_pFrame);
    void Abort();
    void CompleteClosing();
    void SuspendNodes();
    void UnsuspendNodes();

    // Entering play enables the actors marked for it (keeping their placement when asked),
    // the scene's entities, freezes and holds the heroes as the options say; leaving
    // undoes it and tells the service's listeners.
    void SetPlaying(bool a_bOn);
    // The bands' opening and closing by their modes, and their step each frame.
    void BeginOpening();
    void BeginClosing();
    void UpdateTransitions(CKTimer* a_pFrame);
    // Both bands at (0.5, y) fractions with size (1.5, band height): the first at
    // 1 - h / 2 + offset, the second at h / 2 - offset (offset 0: at rest).
    void PlaceBands(float a_fOffset);
    void SetBandsColour(const CColor& a_Colour);
    void SetFadeScreenColour(const CColor& a_Colour);
    CColor BandColourWithAlpha(uint8_t a_ui8Alpha) const {
        CColor colour = m_BandColour;
        colour.a = a_ui8Alpha;
        return colour;
    }
    // The scene ends (bands: once its closing has run): state bits 0 and 6 and the closing
    // bit cleared.
    void EndClosing();
    void ReleaseCamera();
    void RestoreListener();
    void UnlinkActiveList();
    void ClearFinishedNodes();
    void FreeArrays();

    // What the scene switches for an actor or an entity of its list: the hook's owner when
    // it has one, else the object itself when it is an entity.
    static CKEntity* SwitchedEntity(CKObject* a_pObject);
    static bool IsEntityEnabled(CKEntity* a_pEntity);
    // Through the core manager (directly without one); nothing when already so.
    static void SetEntityEnabled(CKEntity* a_pEntity, bool a_bOn);

    bool IsPlaying() const { return (m_ui16State & kStatePlaying) != 0; }
    bool HasBands() const { return (m_ui8Transitions & kTransitionBands) != 0; }
    bool IsClosing() const { return (m_ui8Transitions & kClosingRunning) != 0; }
    uint8_t GetOpeningMode() const { return (m_ui8Transitions >> kOpeningShift) & 3; }
    uint8_t GetClosingMode() const { return (m_ui8Transitions >> kClosingShift) & 3; }

    CKCinematicSceneData** GetActors(uint16_t* a_pui16Count) const;
    CKObject** GetEntities(uint32_t* a_pui32Count) const;
    float GetBandHeight() const;

    // The graph (kept with the nodes' code).
    // Kind 1 the node's start successors, kind 2 its stop successors: a pointer into the
    // link array and the count; null and 0 for none.
    CKCinematicNode** GetSuccessors(uint32_t a_ui32Kind, const CKCinematicNode* a_pNode, uint16_t* a_pui16Count) const;
    void AddActiveNode(CKCinematicNode* a_pNode);
    void RemoveActiveNode(CKCinematicNode* a_pNode);
    bool IsInActiveList(const CKCinematicNode* a_pNode) const;
    // The scene's after-load check of its graph: every listed node's successor slices lie
    // in the link array, and no chain of doors that pass at once leads back to itself. A
    // graph it refuses is reported and cut off (no start door, no links), so that the
    // scene plays and stops at once. Answers whether the graph stood.
    bool CheckGraph();

    CKCinematicNode** m_ppLinks = nullptr;
    uint32_t m_ui32LinkCount = 0;
    CKCinematicNode* m_pActiveList = nullptr;
    // Counts the nodes taken out of the active list: a run checks its next node only when
    // an update took some out.
    uint32_t m_ui32ActiveRemovals = 0;
    CKCinematicSceneData** m_ppActors = nullptr;
    uint32_t m_ui32ActorCount = 0;
    CKObject** m_ppEntities = nullptr;
    uint32_t m_ui32EntityCount = 0;
    uint16_t m_ui16State = 0;
    uint16_t m_ui16Options = 0;
    CKStartDoor* m_pStartDoor = nullptr;
    uint32_t m_ui32Sector = 0;
    uint8_t m_ui8Transitions = 0;
    CColor m_BandColour{0, 0, 0, 255};
    float m_fBandSize = 0.0f;
    uint8_t m_ui8CurrentAlpha = 255;
    float m_fRate = 0.0f;
    float m_fOpeningFadeTime = 0.0f;
    float m_fClosingFadeTime = 0.0f;
    float m_fSlideOffset = 0.0f;
    float m_fOpeningSlideTime = 0.0f;
    float m_fClosingSlideTime = 0.0f;
    float m_fScreenFadeTime = 0.0f;
    CKEventList m_StartList;
    CKEventList m_EndList;
    CKObject* m_pSoundDictionary = nullptr;
    uint8_t m_ui8TakesCamera = 0;
    uint8_t m_ui8ListenerMoved = 0;
    float m_fCameraBlendTime = 0.0f;
    // The chain of starts the nodes' propagation is running: how deep it nests and how
    // many starts it has made; both go back to 0 when the outermost start returns.
    uint32_t m_ui32CascadeDepth = 0;
    uint32_t m_ui32CascadeStarts = 0;
};
