/*
 * Appends five movable characters to a level file being written, with the nodes, paths, stops,
 * group and bundle they need. AddSampleCharacters fills one spec per character, indexed by
 * SampleCharacter, and turns them into records near the end. Records point at each other by class
 * and instance number, so the first numbers of characters, group and bundle are taken before those
 * are appended, which lets a character name a group that is not there yet. Node and path numbers
 * are counted from the holder and the first path, so the order of adding them matters.
 */
#include "support/SampleCharacters.h"

#include <vector>

#include "game/GameClassIds.h"
#include "gameplay/characters/CKHkMovableCharacter.h"
#include "support/EngineRecords.h"
#include "support/GraphicsRecords.h"
#include "support/LevelClassRefs.h"
#include "support/LifeRecords.h"
#include "support/MovableCharacterRecords.h"
#include "support/PathRecords.h"
#include "support/SampleBonuses.h"
#include "support/SampleLevel.h"

namespace testdata {

namespace {

constexpr float kBoxHalf[3] = {0.35f, 0.7f, 0.35f};
constexpr std::array<uint8_t, 4> kColours[kSampleCharacterCount] = {
    {90, 220, 110, 255}, {240, 120, 200, 255}, {250, 240, 90, 255}, {240, 90, 60, 255}, {240, 90, 60, 255}};

// A box standing on its node's origin: the box round the origin raised by its half height.
SceneGeometry StandingBox(std::array<uint8_t, 4> a_Colour) {
    SceneGeometry box = BoxGeometry(kBoxHalf[0], kBoxHalf[1], kBoxHalf[2], 1, "", a_Colour);
    // Positions are x, y, z triples, so index 1 and every third one after it is a height: the box
    // moves from -0.7..0.7 to 0..1.4.
    for (size_t i = 1; i < box.m_Positions.size(); i += 3) box.m_Positions[i] += kBoxHalf[1];
    // The sphere has to rise with the box, or it would stay centred on the node's origin, at the
    // box's foot.
    box.m_afSphere[1] += kBoxHalf[1];
    return box;
}

// A node with a box for each character and the bare node the fleers watch last, held
// under a bare node; answers the holder's instance.
uint32_t AddNodes(LevelFileWriter& a_Level) {
    // Six entries, 0 to 5. AddSampleCharacters counts on entry i being instance holder + 1 + i, so
    // the watched node is holder + 6.
    std::vector<HeldNode> nodes(kSampleCharacterCount + 1);
    for (uint32_t i = 0; i < kSampleCharacterCount; ++i) {
        nodes[i].box = StandingBox(kColours[i]);
        nodes[i].colour = kColours[i];
        // The square of a distance of 100.
        nodes[i].maxDistanceSq = 10000.0f;
    }
    return AddHeldNodes(a_Level, nodes);
}

// The walker's lap and the pacer's line, each travelled by a flagged path without flags.
void AddPaths(LevelFileWriter& a_Level, uint32_t* a_pFirstPath) {
    std::vector<PathPoint> lap;
    for (const auto& corner : kSampleLapCorners) lap.push_back({corner[0], 0.0f, corner[1]});
    // Back to the first corner: the five points give 30 + 4 + 30 + 4 = 68, which is
    // kSampleLapLength. Without this the lap would lack its last side of 4.
    lap.push_back(lap.front());
    // Taken before the lines are appended, since the two paths below name them as ui32FirstLine
    // and ui32FirstLine + 1, the lap first and the pacer's line second.
    const uint32_t ui32FirstLine = ClassOf(a_Level, class_ids::CKLine).B;
    AppendCreated(a_Level, class_ids::CKLine,
                  {LineRecord(LineThrough(lap)),
                   LineRecord(LineThrough({{kSamplePaceX[0], 0.0f, kSamplePaceZ}, {kSamplePaceX[1], 0.0f, kSamplePaceZ}}))});
    *a_pFirstPath = ClassOf(a_Level, class_ids::CKFlaggedPath).B;
    std::vector<Record> paths;
    for (uint32_t i = 0; i < 2; ++i) {
        FlaggedPathSpec spec;
        spec.path = Ref(class_ids::CKLine, ui32FirstLine + i);
        paths.push_back(FlaggedPathRecord(spec));
    }
    AppendCreated(a_Level, class_ids::CKFlaggedPath, paths);
}

// The common base of all five specs. Callers add behaviour flags with |= so that kWalksOnGround
// stays set.
MovableCharacterSpec Walker(float a_fSpeed) {
    MovableCharacterSpec spec;
    spec.movementKind = 2;  // no area
    spec.behaviour = CKHkMovableCharacter::kWalksOnGround;
    spec.values[kMcWalkSpeed] = a_fSpeed;
    spec.values[kMcWalkAccel] = 3.0f;
    spec.values[kMcMinWander] = 2.0f;
    spec.values[kMcMaxWander] = 5.0f;
    return spec;
}

// Starts from Walker and then changes movementKind, so that the area counts. The area comes as x0,
// z0, x1, z1 and gets height 0: the wanderer's gives the corners (-20, 0, 2) and (-12, 0, 12).
MovableCharacterSpec InArea(const float (&a_Area)[4], const float (&a_Start)[2]) {
    MovableCharacterSpec spec = Walker(kSampleWalkSpeed);
    spec.movementKind = 0;
    spec.corner1 = {a_Area[0], 0.0f, a_Area[1]};
    spec.corner2 = {a_Area[2], 0.0f, a_Area[3]};
    spec.start = {a_Start[0], 0.0f, a_Start[1]};
    return spec;
}

}  // namespace

void AddSampleCharacters(LevelFileWriter& level) {
    const uint32_t ui32Holder = AddNodes(level);
    uint32_t ui32FirstPath = 0;
    AddPaths(level, &ui32FirstPath);
    const uint32_t ui32Steps = ClassOf(level, class_ids::CKPathStepCpnt).B;
    // Measured from (-15, 18), distance 10 is the point (-5, 18). Distance 44 uses up sides of 30
    // and 4 and then goes 10 along the far side, to (5, 14).
    AppendCreated(level, class_ids::CKPathStepCpnt, {PathStepRecord({kSampleLapStops[0], kSampleLapStops[1]})});

    MovableCharacterSpec specs[kSampleCharacterCount];
    specs[kSampleWanderer] = InArea(kSampleWanderArea, kSampleWandererStart);
    // Now and then it halts a moment before wandering on.
    specs[kSampleWanderer].behaviour |= CKHkMovableCharacter::kRandomStops;
    specs[kSampleWanderer].values[kMcStopProbability] = 0.3f;
    specs[kSampleWanderer].values[kMcMinIdle] = 0.5f;
    specs[kSampleWanderer].values[kMcMaxIdle] = 1.5f;
    // It halts at each stop until released: no idle time of its own.
    specs[kSamplePathWalker] = Walker(2.0f);
    specs[kSamplePathWalker].behaviour |= CKHkMovableCharacter::kRandomStops;
    specs[kSamplePathWalker].values[kMcMinIdle] = specs[kSamplePathWalker].values[kMcMaxIdle] = 0.0f;
    specs[kSamplePathWalker].path = Ref(class_ids::CKFlaggedPath, ui32FirstPath);
    specs[kSamplePathWalker].pathSteps = Ref(class_ids::CKPathStepCpnt, ui32Steps);
    specs[kSamplePacer] = Walker(2.0f);
    specs[kSamplePacer].behaviour |= CKHkMovableCharacter::kStayOnNavOrBackAndForth;
    specs[kSamplePacer].path = Ref(class_ids::CKFlaggedPath, ui32FirstPath + 1);
    for (uint32_t f = 0; f < 2; ++f) {
        MovableCharacterSpec& fleer = specs[kSampleFirstFleer + f];
        // Assigns the whole spec, so the flag and values below have to come after it.
        fleer = InArea(kSampleFleeArea, kSampleFleerStarts[f]);
        fleer.behaviour |= CKHkMovableCharacter::kWatches;
        fleer.values[kMcAlertDistance] = kSampleFleeAlert;
        fleer.values[kMcRunSpeed] = kSampleFleeRun;
        fleer.values[kMcRunAccel] = 10.0f;
        // Headings 0 and 1.5, so the two fleers do not start alike.
        fleer.values[kMcStartHeading] = 1.5f * float(f);
        fleer.watched = {Ref(class_ids::CNode, ui32Holder + 1 + kSampleCharacterCount)};
    }

    const uint32_t ui32First = ClassOf(level, class_ids::CKHkMovableCharacter).B;
    auto character = [ui32First](uint32_t i) { return Ref(class_ids::CKHkMovableCharacter, ui32First + i); };
    const uint32_t ui32Group = ClassOf(level, class_ids::CKCommonBaseGroup).B;
    const uint32_t ui32Bundle = ClassOf(level, class_ids::CKBundle).B;
    std::vector<Record> records;
    for (uint32_t i = 0; i < kSampleCharacterCount; ++i) {
        MovableCharacterSpec& spec = specs[i];
        // Both links run from character 0 through 1, 2 and 3 to 4, whose links are kNoRef. The
        // group enters this chain at character 0.
        spec.hook.nextMember = spec.hook.nextInGroup = i + 1 < kSampleCharacterCount ? character(i + 1) : kNoRef;
        spec.hook.node = Ref(class_ids::CNode, ui32Holder + 1 + i);
        spec.hook.owner = Ref(class_ids::CKCommonBaseGroup, ui32Group);
        records.push_back(MovableCharacterRecord(spec));
    }
    AppendCreated(level, class_ids::CKHkMovableCharacter, records);
    GroupSpec group;
    group.bundle = Ref(class_ids::CKBundle, ui32Bundle);
    group.members = character(0);
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});

    // The characters' bundle comes first in the life service's list, before those it had.
    LevelFileWriter::ClassSpec& life = ClassOf(level, class_ids::CKServiceLife);
    // The old head of the list is to be had only as bytes: the first record is written to a
    // scratch buffer and its first four bytes are joined, low byte first, so 05 01 00 00 gives
    // 261. Without a record it stays kNoRef.
    int32_t i32OldFirst = kNoRef;
    if (!life.records.empty()) {
        ByteWriter bytes;
        life.records[0](bytes);
        uint32_t v = 0;
        for (size_t b = 0; b < 4 && b < bytes.bytes.size(); ++b) v |= uint32_t(bytes.bytes[b]) << (8 * b);
        i32OldFirst = static_cast<int32_t>(v);
    }
    AppendCreated(level, class_ids::CKBundle,
                  {BundleRecord(i32OldFirst, 0x7FFFFFFFu, Ref(class_ids::CKCommonBaseGroup, ui32Group), character(0),
                                kNoRef)});
    // Comes after the old head was read, because it replaces the record that held it. The bundle
    // number is captured by value, since the level keeps this writer and can run it after the
    // function has returned.
    life.Existing(1).records = {[ui32Bundle](ByteWriter& out) { out.Ref(Ref(class_ids::CKBundle, ui32Bundle)); }};
}

}  // namespace testdata
