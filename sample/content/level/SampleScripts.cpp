#include "sample/content/level/SampleScripts.h"

#include <algorithm>
#include <vector>

#include "cameras/CamerasClassIds.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "sample/runtime/SampleClassIds.h"
#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"
#include "ui/UiClassIds.h"
#include "scripting/cinematics/CKCinematicNode.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "writers/cameras/TrackRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/game/InterfaceRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleCharacters.h"
#include "sample/content/level/SampleCutScene.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleDoor.h"
#include "sample/content/level/SampleSpeech.h"
#include "writers/scripting/CinematicBlocRecords.h"
#include "writers/scripting/CinematicNodeRecords.h"
#include "writers/scripting/CinematicRecords.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/DetectorRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

ShapeSpec Box(const float (&a_afBox)[6]) {
    return BoxShape({a_afBox[0], a_afBox[1], a_afBox[2]}, {a_afBox[3], a_afBox[4], a_afBox[5]});
}

ShapeSpec Box(const BoxSpec& a_Box) { return BoxShape({a_Box.maxX, a_Box.maxY, a_Box.maxZ}, {a_Box.minX, a_Box.minY, a_Box.minZ}); }

// Instances appended to a class, counted from where the class stood.
struct Block {
    const CKClassIdentity& cls;
    uint32_t first;
    int32_t operator[](uint32_t a_ui32Index) const { return Ref(cls, first + a_ui32Index); }
};

Block Append(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, const std::vector<Record>& a_Records) {
    const uint32_t ui32First = ClassOf(a_Level, a_Class).B;
    AppendCreated(a_Level, a_Class, a_Records);
    return Block{a_Class, ui32First};
}

// The instance the next record appended to the class takes, n records on.
int32_t Next(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, uint32_t a_ui32Ahead = 0) {
    return Ref(a_Class, ClassOf(a_Level, a_Class).B + a_ui32Ahead);
}

TriggerActionSpec Message(int32_t a_i32Target, uint16_t a_ui16Message) {
    TriggerActionSpec action;
    action.target = a_i32Target;
    action.message = a_ui16Message;
    return action;
}

// The doorway scene: its start door starts a camera bloc (the fixed camera for a while) and
// a pause; both lead into a logical And, which lets the end door end the scene once both
// have arrived.
void AddSampleScene(LevelFileWriter& level, int32_t a_i32Scene) {
    FixTrackSpec view;
    view.camera.fieldOfView = 55.0f;
    view.camera.farDistance = 160.0f;
    view.camera.fogDatas = Ref(class_ids::CKCameraFogDatas, 0);
    for (int a = 0; a < 3; ++a) view.camera.position[a] = kSampleSceneCamera[a];
    view.aimHeight = 1.0f;
    const Block camera = Append(level, class_ids::CKCameraFixTrack, {FixTrackRecord(view)});

    // The link array: the two blocs, the And, the end door.
    const int32_t i32View = Next(level, class_ids::CKManageCameraCinematicBloc),
                  i32Wait = Next(level, class_ids::CKPauseCinematicBloc);
    const int32_t i32And = Next(level, class_ids::CKLogicalAnd), i32End = Next(level, class_ids::CKEndDoor);
    const std::vector<int32_t> links = {i32View, i32Wait, i32And, i32End};
    CameraBlocSpec viewing;
    viewing.head.scene = a_i32Scene;
    viewing.head.firstStart = 2;
    viewing.head.successorCount = 1;
    // Timed: the view is held for its seconds.
    viewing.head.flags |= CKManageCameraCinematicBloc::kFlagTimed;
    viewing.camera = camera[0];
    viewing.blendTime = 0.5f;
    viewing.curve = 1;
    viewing.duration = kSampleSceneViewSeconds;
    PauseBlocSpec waiting;
    waiting.head = viewing.head;
    waiting.head.flags = kNodeUpdated | kNodePropagates;
    waiting.duration = kSampleSceneWaitSeconds;
    Append(level, class_ids::CKManageCameraCinematicBloc, {CameraBlocRecord(viewing)});
    Append(level, class_ids::CKPauseCinematicBloc, {PauseBlocRecord(waiting)});
    CinematicDoorSpec start, join, end;
    start.firstStart = 0;
    start.successorCount = 2;
    start.scene = join.scene = end.scene = a_i32Scene;
    join.requiredArrivals = 2;
    join.firstStart = 3;
    join.successorCount = 1;
    end.flags = kNodeUpdated | kNodeSceneEnd;
    const Block startDoor = Append(level, class_ids::CKStartDoor, {CinematicDoorRecord(start)});
    Append(level, class_ids::CKLogicalAnd, {CinematicDoorRecord(join)});
    Append(level, class_ids::CKEndDoor, {CinematicDoorRecord(end)});

    // Black bands that fade in and out; the heroes held and their pads let go meanwhile,
    // the view taken.
    CinematicSceneSpec scene;
    scene.state = CKCinematicScene::kStateOnce;
    scene.options = CKCinematicScene::kOptionFreezeInput | CKCinematicScene::kOptionHoldHeroes;
    scene.links = links;
    scene.startDoor = startDoor[0];
    scene.transitions = CKCinematicScene::kTransitionBands |
                        CKCinematicScene::TRANSITION_FADE << CKCinematicScene::kOpeningShift |
                        CKCinematicScene::TRANSITION_FADE << CKCinematicScene::kClosingShift;
    scene.bandColour = Rgba(0, 0, 0);
    scene.bandSize = kSampleSceneBandSize;
    scene.openingFade = scene.closingFade = kSampleSceneFadeSeconds;
    scene.takesCamera = 1;
    scene.cameraBlend = 1.0f;
    Append(level, class_ids::CKCinematicScene, {CinematicSceneRecord(scene)});

    // The bands and the fade screen: plain pictures that the scene places and colours, their
    // widths in screen widths so that they span a wide screen too.
    auto overlay = [](float a_fHeight) -> Record {
        return [=](ByteWriter& out) {
            Object2dHead(out, 3, 2, 1, 1, kNoRef, kNoRef, kNoRef, 0.5f, 0.5f);
            PictureRecord(out, "", Rgba(0, 0, 0), 1.5f, a_fHeight, true);
            out.Ref(kNoRef);
        };
    };
    const Block pictures =
        Append(level, class_ids::CBillboard2d, {overlay(kSampleSceneBandSize), overlay(kSampleSceneBandSize), overlay(1.0f)});
    CinematicServiceSpec service;
    service.scenes = {a_i32Scene};
    service.topBand = pictures[0];
    service.bottomBand = pictures[1];
    service.fadeScreen = pictures[2];
    ClassOf(level, class_ids::CKSrvCinematic).Existing(1).records = {CinematicServiceRecord(service)};
}

}  // namespace

BoxSpec SampleMusicHomeBox() {
    BoxSpec box = SampleSectorBox(0);
    box.maxX = (SampleSectorBox(kSampleQuietSector - 1).maxX + SampleSectorBox(kSampleQuietSector).minX) / 2.0f - 0.5f;
    return box;
}

void AddSampleScripts(LevelFileWriter& level, bool a_bToGameManager) {
    AddSampleSpeech(level, a_bToGameManager);
    const uint32_t ui32Heroes = ClassOf(level, class_ids::CKHkY6Hero).B - kSampleHeroCount;
    const uint32_t ui32Characters = ClassOf(level, class_ids::CKHkMovableCharacter).B - kSampleCharacterCount;
    const int32_t i32Walker = Ref(class_ids::CKHkMovableCharacter, ui32Characters + kSamplePathWalker);
    const int32_t i32Pacer = Ref(class_ids::CKHkMovableCharacter, ui32Characters + kSamplePacer);

    // Where the detectors look, and whom they see.
    enum : uint32_t { kSceneZone, kExitZone, kStopZone1, kStopZone2, kPacerGate, kLapGate, kArenaMusic, kQuietMusic };
    const Block geometry = Append(
        level, class_ids::CMultiGeometry,
        {ShapeRecord(Box(kSampleSceneZone)), ShapeRecord(Box(kSampleExitZone)), ShapeRecord(Box(kSampleStopZones[0])),
         ShapeRecord(Box(kSampleStopZones[1])),
         // Across the pacer's walk (the x plane; half sizes along y, then z) and the end of
         // the walker's lap (the z plane; along x, then y).
         ShapeRecord(GateShape({kSamplePacerGate[0], kSamplePacerGate[1], kSamplePacerGate[2]}, 2.0f, 2.0f, 1)),
         ShapeRecord(GateShape({kSampleLapGate[0], kSampleLapGate[1], kSampleLapGate[2]}, 1.5f, 2.0f, 5)),
         ShapeRecord(Box(SampleMusicHomeBox())), ShapeRecord(Box(SampleSectorBox(kSampleQuietSector)))});
    std::vector<DetectedMovableEntry> heroes;
    for (uint32_t h = 0; h < kSampleHeroCount; ++h) heroes.push_back({Ref(class_ids::CKHkY6Hero, ui32Heroes + h), 0, 1});
    const Block movables =
        Append(level, class_ids::CKDetectedMovable,
               {DetectedMovableRecord(heroes), DetectedMovableRecord({{i32Walker, 0, 1}}), DetectedMovableRecord({{i32Pacer, 0, 1}})});
    enum : uint32_t { kHeroes, kWalker, kPacer };

    // The triggers, their conditions and the event operands the detectors raise.
    enum : uint32_t { kSceneTrigger, kExitTrigger, kReleaseTrigger, kLapTrigger, kTriggerCount };
    auto trigger = [&](uint32_t t) { return Next(level, class_ids::CKTrigger, t); };
    enum : uint32_t { kEnteredScene, kEnteredExit, kPacerCrossed, kLapEnded, kTrue, kFalse, kScenePlaying, kInStop1, kInStop2 };
    const int32_t i32Scene = Next(level, class_ids::CKCinematicScene);
    const Block operands = Append(
        level, class_ids::CKComparedData,
        {ComparedDataRecord(EventOperand(trigger(kSceneTrigger))), ComparedDataRecord(EventOperand(trigger(kExitTrigger))),
         ComparedDataRecord(EventOperand(trigger(kReleaseTrigger))), ComparedDataRecord(EventOperand(trigger(kLapTrigger))),
         ComparedDataRecord(ByteConstant(1)), ComparedDataRecord(ByteConstant(0)),
         ComparedDataRecord(QueryOperand(0, i32Scene, CKCinematicScene::kQueryPlaying)),
         ComparedDataRecord(QueryOperand(0, Next(level, class_ids::CKDetectorEvent, 2), 100)),
         ComparedDataRecord(QueryOperand(0, Next(level, class_ids::CKDetectorEvent, 3), 100))});

    // Event detectors, in the order the stop-zone queries above expect.
    auto detector = [&](uint32_t a_ui32Zone, uint32_t a_ui32Movables) {
        EventDetectorSpec spec;
        spec.detector.geometry = geometry[a_ui32Zone];
        spec.detector.movables = movables[a_ui32Movables];
        return spec;
    };
    EventDetectorSpec scene = detector(kSceneZone, kHeroes), exit = detector(kExitZone, kHeroes);
    scene.enteredEvents = {operands[kEnteredScene]};
    exit.enteredEvents = {operands[kEnteredExit]};
    EventDetectorSpec pacer = detector(kPacerGate, kPacer), lap = detector(kLapGate, kWalker);
    // Either way across.
    pacer.enteredEvents = pacer.leftEvents = {operands[kPacerCrossed]};
    lap.enteredEvents = {operands[kLapEnded]};
    const Block detectors =
        Append(level, class_ids::CKDetectorEvent,
               {EventDetectorRecord(scene), EventDetectorRecord(exit), EventDetectorRecord(detector(kStopZone1, kWalker)),
                EventDetectorRecord(detector(kStopZone2, kWalker)), EventDetectorRecord(pacer), EventDetectorRecord(lap)});
    constexpr uint32_t kEventDetectors = 6;

    if (!ClassOf(level, class_ids::CKSrvMusic).records.empty()) {
        // The music: the level's list stops in the quiet sector, and plays on the way to it. The
        // music service runs them, not the detect service, in turn until one acts: the quiet
        // sector's first, since the heroes left behind in the arena would keep the music on.
        MusicDetectorSpec arena, quiet;
        arena.detector.geometry = geometry[kArenaMusic];
        arena.detector.movables = movables[kHeroes];
        quiet = arena;
        quiet.detector.geometry = geometry[kQuietMusic];
        quiet.action = 1;
        const Block music = Append(level, class_ids::CKDetectorMusic, {MusicDetectorRecord(quiet), MusicDetectorRecord(arena)});
        ClassOf(level, class_ids::CKSrvMusic).records = {[music](ByteWriter& out) {
            out.U32(1).Ref(Ref(class_ids::CKMusicPlayList, 0));
            out.U8(1).U32(2).Ref(music[0]).Ref(music[1]);  // one priority level, two detectors
        }};
    }

    // The common sector's detectors, which run whatever sector is current.
    std::vector<int32_t> listed;
    for (uint32_t d = 0; d < kEventDetectors; ++d) listed.push_back(detectors[d]);
    const Block sectorDetector = Append(level, class_ids::CKSectorDetector, {SectorDetectorRecord(listed)});
    std::vector<SectorSpec> sectors = SampleSectorSpecs(nullptr);
    sectors[0].ref1 = sectorDetector[0];
    ClassOf(level, class_ids::CKSector).records[0] = SectorRecord(sectors[0]);
    ClassOf(level, class_ids::CKSrvDetect).Existing(1).records = {
        DetectServiceRecord({movables[kHeroes], movables[kWalker], movables[kPacer]})};

    // Conditions: by the doorway, a hero entered and the scene does not play; at the exit,
    // a hero entered; at the pacer's gate, it crossed while the walker stands at a stop; at
    // the lap's gate, the walker crossed.
    auto equals = [](int32_t a_i32Left, int32_t a_i32Right) { return ComparatorRecord({4, a_i32Left, a_i32Right}); };
    enum : uint32_t { kSceneEntered, kSceneIdle, kExitEntered, kPacerCrossing, kWalkerInStop1, kWalkerInStop2, kLapCrossing };
    const Block comparators = Append(
        level, class_ids::CKComparator,
        {equals(operands[kEnteredScene], operands[kTrue]), equals(operands[kScenePlaying], operands[kFalse]),
         equals(operands[kEnteredExit], operands[kTrue]), equals(operands[kPacerCrossed], operands[kTrue]),
         equals(operands[kInStop1], operands[kTrue]), equals(operands[kInStop2], operands[kTrue]),
         equals(operands[kLapEnded], operands[kTrue])});
    const int32_t i32InStop = Next(level, class_ids::CKCombiner, 1);
    const Block combiners = Append(
        level, class_ids::CKCombiner,
        {CombinerRecord({0, {comparators[kSceneEntered], comparators[kSceneIdle]}}),
         CombinerRecord({2, {comparators[kWalkerInStop1], comparators[kWalkerInStop2]}}),
         CombinerRecord({0, {comparators[kPacerCrossing], i32InStop}})});

    TriggerSpec playScene, finish, release, restartLap;
    playScene.condition = combiners[0];
    playScene.actions = {Message(i32Scene, CKCinematicScene::kMsgPlay)};
    finish.condition = comparators[kExitEntered];
    if (a_bToGameManager) finish.actions = {Message(Ref(class_ids::CKY6GameManager), kSampleLevelFinishedMessage)};
    release.condition = combiners[2];
    release.actions = {Message(i32Walker, CKHkMovableCharacter::MSG_RELEASE_STOP)};
    restartLap.condition = comparators[kLapCrossing];
    restartLap.actions = {Message(i32Walker, CKHkMovableCharacter::MSG_RESTART_PATH)};
    const Block triggers = Append(level, class_ids::CKTrigger,
                                  {TriggerRecord(playScene), TriggerRecord(finish), TriggerRecord(release), TriggerRecord(restartLap)});
    TriggerDomainSpec root;
    for (uint32_t t = 0; t < kTriggerCount; ++t) root.triggers.push_back(triggers[t]);
    const Block domains = Append(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(root)});
    TriggerServiceSpec service;
    service.root = domains[0];
    service.actionTotal = a_bToGameManager ? kTriggerCount : kTriggerCount - 1;
    // Every entry of the detectors' lists: one each by the doorway, at the exit and at the
    // lap's end, two at the pacer's gate.
    service.referenceTotal = 5;
    ClassOf(level, class_ids::CKSrvTrigger).Existing(1).records = {TriggerServiceRecord(service)};
    AddSampleDoor(level);

    AddSampleScene(level, i32Scene);

    // The script's services run before the cameras: what the detectors see this frame, the
    // triggers send on this frame, and a scene started now takes the view this frame.
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    std::vector<int32_t> order = ServiceListRefs(services.records[0]);
    const int32_t i32Cameras = Ref(class_ids::CKSrvCamera, 0);
    auto at = std::find(order.begin(), order.end(), i32Cameras);
    order.insert(at, {Ref(class_ids::CKSrvDetect, 0), Ref(class_ids::CKSrvTrigger, 0), Ref(class_ids::CKSrvCinematic, 0)});
    services.Existing(1).records = {ServiceListRecord(order)};

    // The second cut-scene, in the arena's south-west, joins the lists above.
    SampleScriptLists lists;
    lists.heroes = movables[kHeroes];
    lists.sectorDetector = sectorDetector.first;
    lists.wanderer = Ref(class_ids::CKHkMovableCharacter, ui32Characters + kSampleWanderer);
    lists.toGameManager = a_bToGameManager;
    AddSampleCutScene(level, lists);
}

}  // namespace testdata
