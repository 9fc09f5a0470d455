/*
 * Builds a cut-scene as level records: a graph of linked nodes, the actor they move, and the
 * detector, conditions and triggers that start and steer it. References are worked out before the
 * records exist, from how many records each class already holds, so nodes, operands and triggers
 * can name one another freely. Each class must then be appended in the order its references were
 * taken. The scene record comes last, and its detector, triggers and scene are then joined to the
 * level's lists. A separate function gives the game file the video that the last bloc plays.
 */
#include "sample/content/level/SampleCutScene.h"

#include <vector>

#include "cameras/CamerasClassIds.h"
#include "collision/CollisionClassIds.h"
#include "devices/DevicesClassIds.h"
#include "devices/video/CKVideo.h"
#include "effects/EffectsClassIds.h"
#include "graphics/anim/CAnimationManager.h"
#include "scripting/cinematics/CKCinematicScene.h"
#include "scripting/cinematics/blocs/CKControlCinematicBlocs.h"
#include "scripting/cinematics/blocs/CKDisplayPictureCinematicBloc.h"
#include "scripting/cinematics/blocs/CKFlaggedPathCinematicBloc.h"
#include "scripting/cinematics/blocs/CKPathFindingCinematicBloc.h"
#include "scripting/cinematics/blocs/CKSoundEffectCinematicBlocs.h"
#include "writers/cameras/TrackRecords.h"
#include "writers/collision/PathRecords.h"
#include "sample/content/devices/SampleLevelSounds.h"
#include "writers/game/InterfaceRecords.h"
#include "writers/graphics/AnimationRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "sample/content/level/SampleEffects.h"
#include "sample/content/level/SampleSpeech.h"
#include "writers/scripting/ActorBlocRecords.h"
#include "writers/scripting/CinematicBlocRecords.h"
#include "writers/scripting/CinematicNodeRecords.h"
#include "writers/scripting/CinematicRecords.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/DetectorRecords.h"
#include "writers/scripting/SekensBlocRecords.h"
#include "writers/scripting/TriggerRecords.h"
#include "ui/UiClassIds.h"

namespace testdata {

namespace {

// The instance the next record appended to the class takes, n records on.
int32_t CutSceneNext(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, uint32_t a_ui32Ahead = 0) {
    // The reference is a forecast, not a reservation: it holds only if the caller's record is the
    // next one appended to that class. Asking twice without appending gives the same instance
    // twice. With 4 records there, an offset of 0 names instance 4 and an offset of 2 names
    // instance 6.
    return Ref(a_Class, ClassOf(a_Level, a_Class).B + a_ui32Ahead);
}

// Names a beacon by the scene's own set and its index within that set, so the order of
// kSampleSceneBeacons must agree with ESampleSceneBeacon.
BeaconWords CutSceneBeacon(uint32_t a_ui32Beacon) {
    return BeaconWords{0, 0, kSampleSceneBeaconSet, static_cast<uint16_t>(a_ui32Beacon)};
}

// A record of the level read back as the 32-bit words it writes (every field of the lists
// the scene joins is one).
// The scene's sequence when the level has it. Asked when the level is written out, so that
// the speech may be added before or after the script.
Record CutSceneSekensorRecord(const LevelFileWriter& a_Level, CinematicBlocHeadSpec a_Head) {
    // The level is captured by reference, so it must still exist when the record is written; the
    // head is copied because callers pass a temporary.
    return [&a_Level, a_Head](ByteWriter& out) {
        SekensorBlocSpec spec;
        spec.head = a_Head;
        // Instances count from zero, so the sequence at this index exists only once the class
        // holds one record more than the index. Otherwise the spec keeps its default sequence.
        if (LevelHas(a_Level, class_ids::CKSekens, kSampleSceneSekens + 1))
            spec.sequence = Ref(class_ids::CKSekens, kSampleSceneSekens);
        SekensorBlocRecord(spec)(out);
    };
}

}  // namespace

// Needs a level whose script is already in place, since a_Lists carries references and an index
// into it. Optional parts (sounds, beacons, navigation, sparks) are tested once at the top. A
// missing one leaves a field empty but never drops a node, so the graph and the triggers' targets
// keep the same shape in every level.
void AddSampleCutScene(LevelFileWriter& level, const SampleScriptLists& a_Lists) {
    // Taken first because every door and bloc head carries it, though the scene's record is
    // appended last. No other scene may be appended in between.
    const int32_t i32Scene = CutSceneNext(level, class_ids::CKCinematicScene);
    const bool bSounds = LevelHas(level, class_ids::CKSoundDictionaryID);
    const bool bBeacons = LevelHas(level, class_ids::CKSrvBeacon) && LevelHas(level, class_ids::CKBeaconKluster);
    const bool bNavigation = LevelHas(level, class_ids::CKSrvPathFinding);
    const bool bSparks = LevelHas(level, class_ids::CParticlesNodeFx, kSampleSparksNode + 1);

    // The nodes, one of each class (the doorway scene's camera and pause blocs come first).
    const int32_t start = CutSceneNext(level, class_ids::CKStartDoor), join = CutSceneNext(level, class_ids::CKLogicalAnd),
                  end = CutSceneNext(level, class_ids::CKEndDoor);
    const int32_t lock = CutSceneNext(level, class_ids::CKLockUnlockCinematicBloc),
                  teleport = CutSceneNext(level, class_ids::CKTeleportCinematicBloc),
                  wave = CutSceneNext(level, class_ids::CKPlayAnimCinematicBloc),
                  path = CutSceneNext(level, class_ids::CKFlaggedPathCinematicBloc),
                  attach = CutSceneNext(level, class_ids::CKAttachObjectsCinematicBloc),
                  home = CutSceneNext(level, class_ids::CKPathFindingCinematicBloc),
                  camera = CutSceneNext(level, class_ids::CKManageCameraCinematicBloc),
                  chimes = CutSceneNext(level, class_ids::CKPlaySoundCinematicBloc),
                  group = CutSceneNext(level, class_ids::CKGroupBlocCinematicBloc),
                  sparks = CutSceneNext(level, class_ids::CKParticleCinematicBloc),
                  picture = CutSceneNext(level, class_ids::CKDisplayPictureCinematicBloc),
                  speech = CutSceneNext(level, class_ids::CKSekensorCinematicBloc),
                  movie = CutSceneNext(level, class_ids::CKFlashUICinematicBloc),
                  signal = CutSceneNext(level, class_ids::CKStartEventCinematicBloc),
                  pause = CutSceneNext(level, class_ids::CKPauseCinematicBloc),
                  video = CutSceneNext(level, class_ids::CKPlayVideoCinematicBloc);

    // The wanderer's way: taken over, put on the first beacon, a wave, the walk north with
    // the lantern, the way home; the view, the chimes and the group meanwhile; the interface,
    // the signal, a pause and the video once both ways have arrived.
    SampleSceneGraph graph;
    // Four branches start together. Camera and chimes lead nowhere: the first is timed, the second
    // loops until a trigger stops it, so neither holds up the end of the scene.
    graph.Link(start, {lock, camera, chimes, group});
    graph.Link(lock, {teleport});
    graph.Link(teleport, {wave});
    graph.Link(wave, {path, attach});
    graph.Link(path, {home});
    // The attach bloc stands in a list of its own, apart from the node that comes next: it has
    // been running since the wave, and it is tied to the end of the way home, not to the end of
    // the flagged path.
    graph.Link(home, {join}, {attach});
    // The group's way out is linked here on the group itself. Its inner chain of sparks, picture
    // and speech stops at the speech, which has no link because it is the group's exit.
    graph.Link(group, {movie});
    graph.Link(sparks, {picture});
    graph.Link(picture, {speech});
    graph.Link(movie, {join});
    graph.Link(join, {signal});
    graph.Link(signal, {pause});
    graph.Link(pause, {video});
    graph.Link(video, {end});

    // The actor: the wanderer, with the figures' stand, walk and wave.
    const int32_t i32Actor = CutSceneNext(level, class_ids::CKCinematicSceneData);
    // These are column numbers in the actor's animation dictionary, so they must follow the order
    // in which the handles are pushed below. kWave is 2, the third handle. The blocs name
    // animations by these numbers, not by handle.
    enum : int32_t { kStand, kWalk, kWave };
    AnimationDictionarySpec animations;
    // Has to equal the number of handles pushed, one per column for this single actor.
    animations.columns = 3;
    for (uint32_t a : {kSampleStandAnimation, kSampleWalkAnimation, kSampleWaveAnimation})
        animations.handles.push_back(CAnimationManager::MakeHandle(0, a));
    const int32_t i32Animations = CutSceneNext(level, class_ids::CAnimationDictionary);
    AppendCreated(level, class_ids::CAnimationDictionary, {AnimationDictionaryRecord(animations)});
    CinematicActorSpec actor;
    actor.actor = a_Lists.wanderer;
    actor.animations = i32Animations;
    AppendCreated(level, class_ids::CKCinematicSceneData, {CinematicActorRecord(actor)});

    // The doors.
    CinematicDoorSpec joinDoor = graph.Door(join, i32Scene), endDoor = graph.Door(end, i32Scene);
    // The two arrivals are the wanderer reaching home and the interface bloc finishing after the
    // group. With fewer, the signal, pause and video would start while the other branch was still
    // running; with more, the scene would never get past this door.
    joinDoor.requiredArrivals = 2;
    // The assignment replaces whatever flags the graph gave the door, which is why kNodeUpdated is
    // named again beside the flag that ends the scene.
    endDoor.flags = kNodeUpdated | kNodeSceneEnd;
    AppendCreated(level, class_ids::CKStartDoor, {CinematicDoorRecord(graph.Door(start, i32Scene))});
    AppendCreated(level, class_ids::CKLogicalAnd, {CinematicDoorRecord(joinDoor)});
    AppendCreated(level, class_ids::CKEndDoor, {CinematicDoorRecord(endDoor)});

    // The script that the blocs and the path's flag reach: the zone's detector plays the
    // scene; the flag halts the walk (gait 0); the signal stops the chimes.
    const int32_t i32SceneTrigger = CutSceneNext(level, class_ids::CKTrigger),
                  i32FlagTrigger = CutSceneNext(level, class_ids::CKTrigger, 1),
                  i32SignalTrigger = CutSceneNext(level, class_ids::CKTrigger, 2);
    // Positions in the batch of operands appended just below; adding or moving an operand means
    // changing both lists alike.
    enum : uint32_t { kEntered, kFlagPassed, kSignalled, kTrue, kFalse, kPlaying };
    // The count is read before the batch is appended and copied into the lambda, so operand()
    // stays right after the class has grown. With 10 operands already there, kSignalled, which is
    // 2, gives instance 12.
    const uint32_t ui32Operands = ClassOf(level, class_ids::CKComparedData).B;
    auto operand = [ui32Operands](uint32_t a_ui32Operand) { return Ref(class_ids::CKComparedData, ui32Operands + a_ui32Operand); };
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(i32SceneTrigger)), ComparedDataRecord(EventOperand(i32FlagTrigger)),
                   ComparedDataRecord(EventOperand(i32SignalTrigger)), ComparedDataRecord(ByteConstant(1)),
                   ComparedDataRecord(ByteConstant(0)),
                   ComparedDataRecord(QueryOperand(0, i32Scene, CKCinematicScene::kQueryPlaying))});

    const int32_t i32Geometry = CutSceneNext(level, class_ids::CMultiGeometry);
    const float (&z)[6] = kSampleCutSceneZone;
    // The corners go in as maximum, then minimum, like the constant: x from -18 to -12, y from -1
    // to 4, z from -10 to -6. The wanderer's first beacon, at z -3, lies north of the box.
    AppendCreated(level, class_ids::CMultiGeometry, {ShapeRecord(BoxShape({z[0], z[1], z[2]}, {z[3], z[4], z[5]}))});
    EventDetectorSpec detector;
    detector.detector.geometry = i32Geometry;
    detector.detector.movables = a_Lists.heroes;
    // A hero's entry raises this operand, which belongs to the play trigger; that trigger's
    // condition then decides whether the scene starts.
    detector.enteredEvents = {operand(kEntered)};
    const int32_t i32Detector = CutSceneNext(level, class_ids::CKDetectorEvent);
    AppendCreated(level, class_ids::CKDetectorEvent, {EventDetectorRecord(detector)});

    auto equals = [&](uint32_t a_ui32Left, uint32_t a_ui32Right) {
        return ComparatorRecord({4, operand(a_ui32Left), operand(a_ui32Right)});
    };
    // Read before the comparators are appended, as with the operands. Their order counts: 0 and 1
    // feed the combiner, 2 is the flag's condition and 3 the signal's.
    const uint32_t ui32Comparators = ClassOf(level, class_ids::CKComparator).B;
    auto comparator = [ui32Comparators](uint32_t i) { return Ref(class_ids::CKComparator, ui32Comparators + i); };
    AppendCreated(level, class_ids::CKComparator,
                  {equals(kEntered, kTrue), equals(kPlaying, kFalse), equals(kFlagPassed, kTrue), equals(kSignalled, kTrue)});
    const int32_t i32Combiner = CutSceneNext(level, class_ids::CKCombiner);
    // Joins the hero's entry with the scene not playing, so that walking in again during the scene
    // does not send it another play message.
    AppendCreated(level, class_ids::CKCombiner, {CombinerRecord({0, {comparator(0), comparator(1)}})});
    // Sets only the target and the message; everything else keeps the spec's defaults, and that is
    // how the gait message comes to carry gait 0.
    auto message = [](int32_t a_i32Target, uint16_t a_ui16Message) {
        TriggerActionSpec action;
        action.target = a_i32Target;
        action.message = a_ui16Message;
        return action;
    };
    TriggerSpec play, halt, quiet;
    play.condition = i32Combiner;
    play.actions = {message(i32Scene, CKCinematicScene::kMsgPlay)};
    halt.condition = comparator(2);
    halt.actions = {message(path, CKFlaggedPathCinematicBloc::kMsgGait)};  // gait 0: wait
    quiet.condition = comparator(3);
    quiet.actions = {message(chimes, CKCinematicNode::kMsgStop)};
    // The order must stay play, halt, quiet, because the operands, the flag and the signal already
    // refer to the triggers by position.
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(play), TriggerRecord(halt), TriggerRecord(quiet)});

    // The walk: a line north from the first beacon, its flag half-way.
    const int32_t i32Line = CutSceneNext(level, class_ids::CKLine);
    // A beacon is stored as x, z and heading, so element 1 is z and goes into the third coordinate
    // of the point. The line runs from (-15, 0, -3) to (-15, 0, 5), 8 long, which puts the flag at
    // 4 exactly half-way. Moving either end means moving the flag too.
    const float* pfStart = kSampleSceneBeacons[kSampleSceneStartBeacon];
    AppendCreated(level, class_ids::CKLine,
                  {LineRecord(LineThrough({{pfStart[0], 0.0f, pfStart[1]}, {kSampleScenePathEnd[0], 0.0f, kSampleScenePathEnd[1]}}))});
    FlaggedPathSpec walk;
    walk.path = i32Line;
    // Passing the flag raises kFlagPassed, comparator 2 then holds, and the halt trigger sends the
    // gait message back to the bloc that is walking this path.
    walk.flags = {FlagSpec{kSampleScenePathFlag, {operand(kFlagPassed)}}};
    const int32_t i32Path = CutSceneNext(level, class_ids::CKFlaggedPath);
    AppendCreated(level, class_ids::CKFlaggedPath, {FlaggedPathRecord(walk)});

    // The camera that follows the wanderer, from the south-east.
    FixTrackSpec view;
    view.camera.fieldOfView = 50.0f;
    view.camera.farDistance = 160.0f;
    // Refers to the level's first fog record, which must already be there.
    view.camera.fogDatas = Ref(class_ids::CKCameraFogDatas, 0);
    for (int a = 0; a < 3; ++a) view.camera.position[a] = kSampleCutSceneCamera[a];
    view.aimHeight = 1.0f;
    const int32_t i32Camera = CutSceneNext(level, class_ids::CKCameraFixTrack);
    AppendCreated(level, class_ids::CKCameraFixTrack, {FixTrackRecord(view)});

    // The picture over the game: a golden glow in the upper right.
    const int32_t i32Picture = CutSceneNext(level, class_ids::CBillboard2d);
    // Position (0.85, 0.3), size 0.2 and colour repeat the starting values of the picture bloc
    // below; change them together.
    AppendCreated(level, class_ids::CBillboard2d, {[](ByteWriter& out) {
                      Object2dHead(out, 3, 2, 1, 1, kNoRef, kNoRef, kNoRef, 0.85f, 0.3f);
                      PictureRecord(out, "flare", Rgba(255, 210, 90), 0.2f, 0.2f);
                      out.Ref(kNoRef);
                  }});

    // The blocs, class by class.
    const int32_t i32Actorless = kNoRef;
    AppendCreated(level, class_ids::CKLockUnlockCinematicBloc, {CinematicBlocHeadRecord(graph.Head(lock, i32Scene, 0, i32Actor))});
    TeleportBlocSpec put;
    put.head = graph.Head(teleport, i32Scene, 0, i32Actor);
    // Without beacons the bloc keeps its default and the actor stays where it is. With them, the
    // level must hold the scene's set at kSampleSceneBeaconSet.
    if (bBeacons) put.beacon = CutSceneBeacon(kSampleSceneStartBeacon);
    AppendCreated(level, class_ids::CKTeleportCinematicBloc, {TeleportBlocRecord(put)});
    PlayAnimBlocSpec waving;
    waving.head = graph.Head(wave, i32Scene, 0, i32Actor);
    waving.head.blendTime = 0.2f;
    waving.duration = kSampleSceneWaveSeconds;
    waving.animation = kWave;
    AppendCreated(level, class_ids::CKPlayAnimCinematicBloc, {PlayAnimBlocRecord(waving)});
    FlaggedPathBlocSpec walking;
    walking.head = graph.Head(path, i32Scene, CKFlaggedPathCinematicBloc::kFlagFaceTangent, i32Actor);
    walking.head.blendTime = 0.2f;
    walking.walkSpeed = kSampleSceneWalkSpeed;
    walking.runSpeed = 2.0f * kSampleSceneWalkSpeed;
    walking.waitTime = kSampleSceneFlagWait;
    walking.turnSpeed = 3.0f;
    walking.path = i32Path;
    // The three gait lists are read side by side, one entry per gait: 0 stands still, 1 walks at
    // 1.5, 2 goes at 3. The actor's dictionary has no running animation, so gait 2 uses the walk
    // again. Gait 0 is the one the flag's trigger asks for.
    walking.gaitAnimations = {kStand, kWalk, kWalk};
    walking.gaitSpeeds = {0.0f, kSampleSceneWalkSpeed, 2.0f * kSampleSceneWalkSpeed};
    walking.gaitRates = {3.0f, 3.0f, 3.0f};
    AppendCreated(level, class_ids::CKFlaggedPathCinematicBloc, {FlaggedPathBlocRecord(walking)});
    AttachBlocSpec carrying;
    carrying.head = graph.Head(attach, i32Scene, 0, i32Actor);
    carrying.child = Ref(class_ids::CNode, kSampleLanternNode);
    carrying.attachPosition = {0.3f, 0.9f, 0.25f};
    carrying.restoreOption = 1;
    AppendCreated(level, class_ids::CKAttachObjectsCinematicBloc, {AttachBlocRecord(carrying)});
    PathFindingBlocSpec goingHome;
    goingHome.head = graph.Head(home, i32Scene, 0, i32Actor);
    goingHome.head.blendTime = 0.2f;
    goingHome.walkSpeed = kSampleSceneWalkSpeed;
    goingHome.turnSpeed = 3.0f;
    goingHome.arrivalDistance = kSampleSceneArrival;
    goingHome.walkAnimation = kWalk;
    goingHome.options = CKPathFindingCinematicBloc::kOptionFinalTurn;
    // The way home needs both a beacon to aim for and a grid to find the path over, so either one
    // missing leaves the beacon unset.
    if (bBeacons && bNavigation) goingHome.beacon = CutSceneBeacon(kSampleSceneHomeBeacon);
    AppendCreated(level, class_ids::CKPathFindingCinematicBloc, {PathFindingBlocRecord(goingHome)});

    CameraBlocSpec viewing;
    viewing.head = graph.Head(camera, i32Scene, CKManageCameraCinematicBloc::kFlagTimed, i32Actor);
    viewing.camera = i32Camera;
    viewing.blendTime = 1.0f;
    viewing.curve = 1;
    // The 14 seconds are meant to outlast the wanderer's part: 2 of waving, 8 / 1.5 or about 5.3
    // on the path, 1 at the flag, and about 4.7 for the 7 units home in a straight line, some 13
    // in all. Slower walking or longer waits call for a longer view.
    viewing.duration = kSampleCutSceneViewSeconds;
    AppendCreated(level, class_ids::CKManageCameraCinematicBloc, {CameraBlocRecord(viewing)});
    SoundBlocSpec ringing;
    ringing.head = graph.Head(chimes, i32Scene, CKPlaySoundCinematicBloc::kFlagLoop, i32Actorless);
    // The sound is an index into the dictionary that the scene record names at the end, so both
    // depend on the same test. Without sounds the bloc stays in the graph as a valid target for
    // the stop message.
    ringing.sound = bSounds ? static_cast<int32_t>(kSampleChimeSound) : CKPlaySoundCinematicBloc::kNoSound;
    ringing.volume = 0.8f;
    ringing.pitch = 1.0f;
    AppendCreated(level, class_ids::CKPlaySoundCinematicBloc, {SoundBlocRecord(ringing)});

    GroupBlocSpec grouped;
    grouped.head = graph.Head(group, i32Scene);
    // The children are reached only through the group: it starts at the sparks and is done when
    // the speech is, and then its own link leads on to the interface bloc.
    grouped.children = RefList({sparks, picture, speech});
    grouped.entry = sparks;
    grouped.exit = speech;
    AppendCreated(level, class_ids::CKGroupBlocCinematicBloc, {GroupBlocRecord(grouped)});
    ParticleBlocSpec burst;
    burst.head = graph.Head(sparks, i32Scene, CKParticleCinematicBloc::kFlagOneBurst);
    if (bSparks) burst.emitters = RefList({Ref(class_ids::CParticlesNodeFx, kSampleSparksNode)});
    AppendCreated(level, class_ids::CKParticleCinematicBloc, {ParticleBlocRecord(burst)});
    PictureBlocSpec glow;
    glow.head = graph.Head(picture, i32Scene,
                           CKDisplayPictureCinematicBloc::kFlagGlide | CKDisplayPictureCinematicBloc::kFlagTakeAway);
    glow.picture = i32Picture;
    glow.colour = Rgba(255, 210, 90);
    glow.width = glow.height = 0.2f;
    glow.fadeTime = kSampleScenePictureFade;
    glow.holdTime = kSampleScenePictureHold;
    glow.moveTime = kSampleScenePictureGlide;
    // Only y changes, from 0.3 to 0.2, so the picture glides straight up.
    glow.startX = glow.endX = 0.85f;
    glow.startY = 0.3f;
    glow.endY = 0.2f;
    AppendCreated(level, class_ids::CKDisplayPictureCinematicBloc, {PictureBlocRecord(glow)});
    // The record looks for the sequence only when it is written, so unlike the other optional
    // parts this one may be added to the level after this call.
    AppendCreated(level, class_ids::CKSekensorCinematicBloc, {CutSceneSekensorRecord(level, graph.Head(speech, i32Scene))});

    FlashUIBlocSpec shown;
    shown.head = graph.Head(movie, i32Scene);
    AppendCreated(level, class_ids::CKFlashUICinematicBloc, {FlashUIBlocRecord(shown)});
    StartEventBlocSpec signalling;
    signalling.head = graph.Head(signal, i32Scene);
    // Raises the operand that the quiet trigger's condition reads; this is what ends the looping
    // chimes.
    signalling.events = RefList({operand(kSignalled)});
    AppendCreated(level, class_ids::CKStartEventCinematicBloc, {StartEventBlocRecord(signalling)});
    PauseBlocSpec waiting;
    waiting.head = graph.Head(pause, i32Scene);
    waiting.duration = kSampleScenePauseSeconds;
    AppendCreated(level, class_ids::CKPauseCinematicBloc, {PauseBlocRecord(waiting)});
    PlayVideoBlocSpec playing;
    playing.head = graph.Head(video, i32Scene);
    // Instance 0 is the game file's first video, not an object of this level, so it is named only
    // when a game file is there to supply it.
    playing.videos = {a_Lists.toGameManager ? Ref(class_ids::WIN32_CKVideo, 0) : kNoRef};
    // Videos, sequences and skippable flags go together entry by entry, one for each video. The
    // sequence is given as a plain index, not as a reference.
    playing.sequences = {static_cast<int32_t>(kSampleSceneSekens)};
    playing.skippable = {1};
    AppendCreated(level, class_ids::CKPlayVideoCinematicBloc, {PlayVideoBlocRecord(playing)});

    // The scene: bands that fade in and out, the heroes held and their pads let go, the
    // view taken; the chimes from the level's sounds.
    CinematicSceneSpec scene;
    scene.state = CKCinematicScene::kStateOnce;
    scene.options = CKCinematicScene::kOptionFreezeInput | CKCinematicScene::kOptionHoldHeroes;
    scene.actors = {i32Actor};
    // Taken once every Link call has been made; a link added after this point would be missing
    // from the scene.
    scene.links = graph.Links();
    scene.startDoor = start;
    // Shifts bind tighter than the bitwise or, so each fade is moved into its own field, opening
    // or closing, before the fields are combined with the bands flag.
    scene.transitions = CKCinematicScene::kTransitionBands |
                        CKCinematicScene::TRANSITION_FADE << CKCinematicScene::kOpeningShift |
                        CKCinematicScene::TRANSITION_FADE << CKCinematicScene::kClosingShift;
    scene.bandColour = Rgba(0, 0, 0);
    scene.bandSize = 0.12f;
    scene.openingFade = scene.closingFade = 0.8f;
    scene.sounds = bSounds ? Ref(class_ids::CKSoundDictionaryID, 0) : kNoRef;
    scene.takesCamera = 1;
    scene.cameraBlend = 1.0f;
    AppendCreated(level, class_ids::CKCinematicScene, {CinematicSceneRecord(scene)});

    // The lists the scene joins, read back from their records: the common sector's
    // detectors, the root domain's triggers (three more actions; three more event-list
    // entries: the zone's, the flag's and the signal's), the cinematic service's scenes.
    SampleScriptJoin joined;
    joined.detectors = {i32Detector};
    joined.triggers = {i32SceneTrigger, i32FlagTrigger, i32SignalTrigger};
    joined.actions = joined.references = 3;
    joined.scenes = {i32Scene};
    joined.sectorDetector = a_Lists.sectorDetector;
    JoinSampleScript(level, joined);
}

// Has to add the first video of the game file, since the scene's bloc refers to instance 0; a
// video created before it would be played instead.
void AddSampleCutSceneVideo(GameFileWriter& a_Game) {
    a_Game.Created(class_ids::WIN32_CKVideo.Id(), {Id{{0x56494400u, 0x5A4D, 0, 1}}}, {[](ByteWriter& out) {
                       // No sound track; the picture kept in its proportions (9 high to 16 wide).
                       out.U32(CKVideo::kNoSound | CKVideo::kKeepAspect).String16(kSampleSceneVideoFile);
                       // The proportion is height over width, 9 / 16 = 0.5625, so a video of
                       // another shape needs its own value here.
                       out.U32(255).F32(9.0f / 16.0f);
                   }});
}

}  // namespace testdata
