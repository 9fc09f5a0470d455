#pragma once
// What the sample level shows until the game's own flow plays it; every game manager makes
// one through the demonstrations' slot, which this library fills, and runs it from its
// Update and ResetToInitial. The arena's small props cast blob shadows on its floor (the
// level's own script plays its screen effects). The crowd of the renderer's clone manager wears
// shirts of moving colours. The level's input gesture (hold the button a second) runs
// round and round, each ending said on the standard output, and the button shakes the
// pad, with the level's tone and noise as CKInputGestureDemo says (the lantern's hum
// starts with the common sector, the chimes ring from the level's second cut-scene); the
// level's own music and sequences play the rest. Bursts of bonuses fly out as CKBonusDemo says; the lever's prompt, the torch's sparks
// and the aim cursor play as CKFxDemo says; the pylons' arc and fire ball as CKArcDemo
// says, and the pool's splashes and rings as CKWaterDemo says. The player drives the leading hero
// (the camera target follows it), so that running it through the bonuses collects them;
// a change of leader is said with how the camera's focus followed, and a change of the
// level's current sector as the leader walks, and each hero the push-kill hazard hits. The level's movable
// characters go about their ways, their stops and laps minded by the level's script;
// those that watch flee from the leading hero, where the nodes they watch stand. What the
// subtitle line says, and the level's first integer counter (the door counter), are said
// on the standard output as they change.
#include <cstdint>
#include <string>

#include "core/math/CVector3.h"
#include "game/interfaces/CKLevelDemosInterface.h"
#include "sample/runtime/CKArcDemo.h"
#include "sample/runtime/CKBonusDemo.h"
#include "sample/runtime/CKCrowdDemo.h"
#include "sample/runtime/CKFxDemo.h"
#include "sample/runtime/CKInputGestureDemo.h"
#include "sample/runtime/CKWaterDemo.h"
#include "graphics/shadows/CKShadowInstance.h"

class CKGrpY6Hero;
class CKHkMovableCharacter;
class CKHkY6Hero;
class CKLevel;
class CKObject;
class CKShadowCpnt;
class CKTimer;
class CKY6GameManager;
class CNode;

class CKLevelDemos : public CKLevelDemosInterface {
public:
    // Nodes under the scene root with a bounding sphere up to this radius are props that
    // cast shadows; they stand still on the arena's flat floor, the plane y = kArenaFloorY,
    // so their shadows are placed once rather than asking for the ground every frame.
    static constexpr float kPropRadius = 2.0f;
    static constexpr float kArenaFloorY = 0.0f;
    static constexpr uint32_t kMaxCasters = 8;

    CKLevelDemos();
    ~CKLevelDemos() override;
    CKLevelDemos(const CKLevelDemos&) = delete;
    CKLevelDemos& operator=(const CKLevelDemos&) = delete;

    // The game manager's demonstrations, null when it has none or others.
    static CKLevelDemos* Of(CKY6GameManager* a_pGame);

    // A level begins: everything starts over.
    void Reset(CKLevel* a_pLevel) override;
    // One frame of the running level; nothing while the frame's timer is not running.
    void Update(CKTimer* a_pFrame, CKLevel* a_pLevel) override;

    // The level's one object of a class, or null.
    static CKObject* FindObjectOfClass(uint32_t a_ui32ClassId);

    const CVector3* GetCameraTarget() const override { return &m_CameraTarget; }
    // The level's hero group and its main leader, or null.
    static CKGrpY6Hero* GetHeroes();
    static CKHkY6Hero* GetLeader();
    uint32_t GetCasterCount() const { return m_ui32Casters; }
    const CKCrowdDemo& GetCrowd() const { return m_Crowd; }
    const CKInputGestureDemo& GetGesture() const { return m_Gesture; }
    CKBonusDemo& GetBonusDemo() { return m_Bonuses; }
    CKFxDemo& GetFxDemo() { return m_Effects; }
    CKArcDemo& GetArcDemo() { return m_Arcs; }
    CKWaterDemo& GetWaterDemo() { return m_Water; }
    // The level's movable characters, in the level's order (null past them).
    static CKHkMovableCharacter* GetCharacter(uint32_t a_ui32Index);
    uint32_t GetWatchedNodeCount() const { return m_ui32Watched; }

    // Registers the props drawn so far with the shadow service, once per level start.
    void RegisterCasters();
    void RemoveCasters();

private:
    // The target is where the main leader stands; a change of leader is said.
    void ReportLeader();
    // Says which camera took the view, and how, when the camera service changed it.
    void ReportCamera();
    // Says when a cut-scene of the level's script begins to play and when it has ended.
    void ReportScenes();
    // Says which sector the level made current when the leader's walk changed it.
    void ReportSector();
    // Says the subtitle line's text when it shows a new one, and when it hides.
    void ReportSubtitle();
    // Says the door counter's value when it changes.
    void ReportCounter();
    // Says when the level's fight zone starts, changes wave, stops or is won, and how many
    // enemies stand in its squads.
    void ReportFight();
    // Says each hit of the level's push-kill hazard, and the hero it hit.
    void ReportHazard();
    // Says each kick of the level's hero balls, each ball the cup swallows and each new ball
    // the spawner presents.
    void ReportBalls();
    // Says each time a stream's output ran dry in the level's play (a gap was heard): the
    // mark of a machine that could not keep pace with the sound.
    void ReportUnderruns();
    // Finds what the demonstrations show, once per level start.
    void BindDemos();
    // Finds the nodes the characters watch, and puts them where a_Position is.
    void BindWatchedNodes();
    void PlaceWatchedNodes(const CVector3& a_Position);

    CKLevel* m_pLevel = nullptr;
    CVector3 m_CameraTarget{0.0f, 0.0f, 0.0f};
    bool m_bCastersTried = false;
    bool m_bDemosBound = false;
    CKCrowdDemo m_Crowd;
    CKInputGestureDemo m_Gesture;
    CKBonusDemo m_Bonuses;
    CKFxDemo m_Effects;
    CKArcDemo m_Arcs;
    CKWaterDemo m_Water;
    // The nodes the level's characters watch: they stand where the leader does.
    static constexpr uint32_t kMaxWatchedNodes = 8;
    CNode* m_apWatched[kMaxWatchedNodes] = {};
    uint32_t m_ui32Watched = 0;
    CKHkY6Hero* m_pLastLeader = nullptr;
    // What the camera service followed and looked through when last seen.
    CKObject* m_pFollowedSeen = nullptr;
    CKObject* m_pCameraSeen = nullptr;
    // A leader's switch waits for the service to take it before it is said.
    bool m_bLeadToSay = false;
    bool m_bScenePlaying = false;
    int32_t m_i32SectorSeen = -1;
    // The streams' count of underruns when the level started, and when last said.
    uint32_t m_ui32UnderrunsAtStart = 0;
    uint32_t m_ui32UnderrunsSeen = 0;
    bool m_bUnderrunsStarted = false;
    // The subtitle text last said (UTF-8), and whether a text was said since it hid.
    // The line last said, as the text object holds it: compared without a copy each frame.
    std::u16string m_SubtitleSaid;
    bool m_bSubtitleShown = false;
    // The door counter's value when last seen; kNoCounter before the level's first frame.
    static constexpr int64_t kNoCounter = INT64_MIN;
    int64_t m_i64CounterSeen = kNoCounter;
    // The fight zone as last said.
    bool m_bFightRunning = false;
    uint32_t m_ui32FightWave = 0;
    uint32_t m_ui32FightersSeen = 0;
    // The hazard's hits when last seen; kNoHits before the level's first frame.
    static constexpr uint32_t kNoHits = UINT32_MAX;
    uint32_t m_ui32HazardHitsSeen = kNoHits;
    // The balls' kicked bits, the cup's caught ball and the spawner's presenting, as last seen.
    static constexpr uint32_t kMaxReportedBalls = 8;
    bool m_abBallKicked[kMaxReportedBalls] = {};
    CKObject* m_pCupBallSeen = nullptr;
    bool m_bSpawnerPresenting = false;
    bool m_bSectorStarted = false;
    uint32_t m_ui32Casters = 0;
    CKShadowCpnt* m_apShadowCpnts[kMaxCasters] = {};
    CNode* m_apCasterNodes[kMaxCasters] = {};
    CKShadowCaster m_aCasters[kMaxCasters];
};
