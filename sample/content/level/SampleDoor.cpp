/*
 * Writes a lever-driven gate into a level: the drawn slab and frame, the lever's zone, and the
 * script records and hooks that link them. Records name each other by class and instance index,
 * often before the one named has been appended, so indices are taken first and the appends must
 * follow the order they assume. In play, control passes from the activator to the first trigger,
 * the counter, the second trigger and the gate's hook. The trigger service, root domain and
 * service list are already in the level, so they are read back, extended and replaced whole.
 */
#include "sample/content/level/SampleDoor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cameras/CamerasClassIds.h"
#include "gameplay/level/CKHkHeroActivator.h"
#include "gameplay/motion/CKHkDynamicObject.h"
#include "scripting/ScriptingClassIds.h"
#include "scripting/counters/CKCounter.h"
#include "writers/collision/CollisionRecords.h"
#include "writers/core/EngineRecords.h"
#include "writers/gameplay/DynamicObjectRecords.h"
#include "writers/gameplay/LevelHookRecords.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "sample/content/graphics/SampleLevel.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleEffects.h"
#include "writers/scripting/ConditionRecords.h"
#include "writers/scripting/CounterRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

namespace {

constexpr std::array<uint8_t, 4> kDoorFrameColour = {150, 140, 120, 255};

// Reads back what a record wrote: 32-bit words, in order.
class DoorRecordWords {
public:
    // A record is a callable that writes bytes, so running it into a buffer of our own is how its
    // fields are got back.
    explicit DoorRecordWords(const Record& a_Record) { a_Record(m_Bytes); }
    uint32_t Next() {
        uint32_t v = 0;
        // The lowest byte comes first. Bytes past the end count as zero, so a record that is too
        // short yields zeros instead of stopping.
        for (size_t b = 0; b < 4 && m_At + b < m_Bytes.bytes.size(); ++b)
            v |= uint32_t(m_Bytes.bytes[m_At + b]) << (8 * b);
        m_At += 4;
        return v;
    }

private:
    ByteWriter m_Bytes;
    size_t m_At = 0;
};

// The instance sits above the low 17 bits. The cast to unsigned keeps a negative reference from
// smearing its sign: 131072 gives 1, and -1 gives 32767, which the caller's range check stops
// unless there are that many domains.
uint32_t DoorInstanceOf(int32_t a_i32Ref) { return uint32_t(a_i32Ref) >> 17; }

// Hangs a_i32Domain under the script's root domain and adds the actions and event-list
// entries to the trigger service's totals.
void JoinDoorTriggers(LevelFileWriter& a_Level, int32_t a_i32Domain, uint32_t a_ui32Actions, uint32_t a_ui32Entries) {
    LevelFileWriter::ClassSpec& service = ClassOf(a_Level, class_ids::CKSrvTrigger);
    if (service.records.empty()) std::abort();
    DoorRecordWords serviceWords(service.records[0]);
    TriggerServiceSpec totals;
    // The reads must keep the order in which the record stores its words: root, actions, entries.
    totals.root = int32_t(serviceWords.Next());
    totals.actionTotal = serviceWords.Next() + a_ui32Actions;
    totals.referenceTotal = serviceWords.Next() + a_ui32Entries;
    service.records[0] = TriggerServiceRecord(totals);

    LevelFileWriter::ClassSpec& domains = ClassOf(a_Level, class_ids::CKTriggerDomain);
    const uint32_t ui32Root = DoorInstanceOf(totals.root);
    if (ui32Root >= domains.records.size()) std::abort();
    DoorRecordWords rootWords(domains.records[ui32Root]);
    TriggerDomainSpec root;
    root.flags = rootWords.Next();
    // Both counts stand before either list, so they are read before the loops. Declarators in one
    // declaration run left to right, so the children's count takes the earlier word.
    const uint32_t ui32Children = rootWords.Next(), ui32Triggers = rootWords.Next();
    for (uint32_t i = 0; i < ui32Children; ++i) root.children.push_back(int32_t(rootWords.Next()));
    for (uint32_t i = 0; i < ui32Triggers; ++i) root.triggers.push_back(int32_t(rootWords.Next()));
    root.synchro = int32_t(rootWords.Next());
    // Added last, so the children already there keep their order.
    root.children.push_back(a_i32Domain);
    domains.records[ui32Root] = TriggerDomainRecord(root);
}

// The gate's frame: two posts and a lintel over the slab's way up.
std::vector<HeldNode> DoorFrame() {
    // The slab is 2.2 high and rises 2.2, so its top ends at 4.4; the extra 0.1 makes the posts
    // 4.5 high and leaves a gap under the lintel.
    const float fHeight = 2.0f * kSampleGateHalf[1] + kSampleGateRise + 0.1f;
    // Posts stand 1.65 either side of the middle with a half width of 0.13, so their inner faces
    // are at 1.52, just clear of the slab's 1.5.
    const float fPostX = kSampleGateHalf[0] + 0.15f;
    std::vector<HeldNode> frame(3);
    for (int side = 0; side < 2; ++side) {
        frame[side].matrix = NodeMatrix::At(kSampleGate[0] + (side ? fPostX : -fPostX), fHeight / 2.0f, kSampleGate[1]);
        frame[side].box = BoxGeometry(0.13f, fHeight / 2.0f, 0.16f, 1.0f, "");
    }
    frame[2].matrix = NodeMatrix::At(kSampleGate[0], fHeight + 0.1f, kSampleGate[1]);
    // The half width of 1.78 reaches the posts' outer faces. With its middle at 4.6 and a half
    // height of 0.1, the lintel rests on their tops at 4.5.
    frame[2].box = BoxGeometry(fPostX + 0.13f, 0.1f, 0.16f, 1.0f, "");
    for (HeldNode& node : frame) node.colour = kDoorFrameColour;
    return frame;
}

}  // namespace

void AddSampleDoor(LevelFileWriter& level) {
    // The references to the counter and the gate's hook are built from these two constants, so a
    // level that does not match them stops here before anything is added.
    if (ClassOf(level, class_ids::CKIntegerCounter).B != kSampleDoorCounter ||
        ClassOf(level, class_ids::CKHkDynamicObject).B != kSampleGateHook)
        std::abort();

    // The frame's holder holds the gate's slab and the lever's zone first, then the frame.
    const uint32_t ui32Holder = ClassOf(level, class_ids::CNode).B;
    const std::vector<HeldNode> frame = DoorFrame();
    // The holder comes first, then the three frame pieces, then the slab: with the holder at 10,
    // the frame takes 11 to 13 and the gate 14. The slab must therefore be the next node appended
    // after AddHeldNodes.
    const uint32_t ui32Gate = ui32Holder + 1 + uint32_t(frame.size());
    const int32_t i32Zone = Ref(class_ids::CKAABB, ClassOf(level, class_ids::CKAABB).B);
    if (AddHeldNodes(level, frame, Ref(class_ids::CNode, ui32Gate)) != ui32Holder) std::abort();
    const uint32_t ui32Geometry = ClassOf(level, class_ids::CGeometry).B;
    NodeSpec gate;
    gate.matrix = NodeMatrix::At(kSampleGate[0], kSampleGateHalf[1], kSampleGate[1]);
    gate.parent = Ref(class_ids::CNode, ui32Holder);
    // The sibling chain runs slab, zone, first frame piece; the zone's own link below closes the
    // gap.
    gate.nextSibling = i32Zone;
    gate.firstRenderable = Ref(class_ids::CGeometry, ui32Geometry);
    AppendCreated(level, class_ids::CNode, {NodeRecord(gate)});
    GeometrySpec slab;
    slab.lightSet = Ref(class_ids::CLightSet, kSampleCastLightSet);
    slab.flags = 5u;
    slab.atomic = StandaloneAtomic(
        BoxGeometry(kSampleGateHalf[0], kSampleGateHalf[1], kSampleGateHalf[2], 1.0f, "crate", {200, 150, 110, 255}));
    AppendCreated(level, class_ids::CGeometry, {GeometryRecord(slab)});
    // Not in the world of the contact pass: only the activator asks what it holds.
    VolumeSpec zone;
    zone.pos = {kSampleLever[0], kSampleLeverZoneY, kSampleLever[2]};
    zone.parent = Ref(class_ids::CNode, ui32Holder);
    zone.nextSibling = Ref(class_ids::CNode, ui32Holder + 1);
    zone.flags = 0;
    // Half the box's diagonal, so that the sphere encloses its corners: the root of 1 + 2.25 + 1,
    // about 2.06.
    zone.radius = std::sqrt(kSampleLeverZoneHalf[0] * kSampleLeverZoneHalf[0] +
                            kSampleLeverZoneHalf[1] * kSampleLeverZoneHalf[1] +
                            kSampleLeverZoneHalf[2] * kSampleLeverZoneHalf[2]);
    zone.shape = {kSampleLeverZoneHalf[0], kSampleLeverZoneHalf[1], kSampleLeverZoneHalf[2]};
    AppendCreated(level, class_ids::CKAABB, {VolumeRecord(zone)});

    // The script: a pull raises the first trigger's event, which adds 1 to the counter; the
    // counter's finish raises the second's, which starts the gate's slide. The second comes
    // after the first in the domain, so that it fires in the frame of the third pull.
    const uint32_t ui32Trigger = ClassOf(level, class_ids::CKTrigger).B;
    const int32_t i32Counter = Ref(class_ids::CKIntegerCounter, kSampleDoorCounter);
    const int32_t i32GateHook = Ref(class_ids::CKHkDynamicObject, kSampleGateHook);
    const uint32_t ui32Operand = ClassOf(level, class_ids::CKComparedData).B;
    // Offsets into the three operands appended next, in the same order. Both comparators share the
    // constant kTrue.
    enum : uint32_t { kPulled, kFinished, kTrue };
    AppendCreated(level, class_ids::CKComparedData,
                  {ComparedDataRecord(EventOperand(Ref(class_ids::CKTrigger, ui32Trigger))),
                   ComparedDataRecord(EventOperand(Ref(class_ids::CKTrigger, ui32Trigger + 1))),
                   ComparedDataRecord(ByteConstant(1))});
    auto operand = [ui32Operand](uint32_t a_ui32Which) { return Ref(class_ids::CKComparedData, ui32Operand + a_ui32Which); };
    const uint32_t ui32Comparator = ClassOf(level, class_ids::CKComparator).B;
    AppendCreated(level, class_ids::CKComparator,
                  {ComparatorRecord({4, operand(kPulled), operand(kTrue)}),
                   ComparatorRecord({4, operand(kFinished), operand(kTrue)})});
    TriggerSpec count, open;
    count.condition = Ref(class_ids::CKComparator, ui32Comparator);
    TriggerActionSpec add;
    add.target = i32Counter;
    add.message = CKCounter::kMsgAdd;
    add.paramType = 1;
    add.word = 1;
    count.actions = {add};
    open.condition = Ref(class_ids::CKComparator, ui32Comparator + 1);
    TriggerActionSpec slide;
    slide.target = i32GateHook;
    slide.message = CKHkDynamicObject::MSG_START_SLIDE;
    open.actions = {slide};
    AppendCreated(level, class_ids::CKTrigger, {TriggerRecord(count), TriggerRecord(open)});
    const int32_t i32Domain = Ref(class_ids::CKTriggerDomain, ClassOf(level, class_ids::CKTriggerDomain).B);
    TriggerDomainSpec domain;
    domain.triggers = {Ref(class_ids::CKTrigger, ui32Trigger), Ref(class_ids::CKTrigger, ui32Trigger + 1)};
    AppendCreated(level, class_ids::CKTriggerDomain, {TriggerDomainRecord(domain)});
    // Two actions; the activator's list and the counter's each hold one entry.
    JoinDoorTriggers(level, i32Domain, 2, 2);

    IntegerCounterSpec counter;
    counter.maximum = kSampleDoorPulls;
    counter.loopLimit = 1;
    // The operand that the second trigger's comparator tests, which is how reaching the maximum of
    // 3 leads to the slide.
    counter.finishEvents = {operand(kFinished)};
    AppendCreated(level, class_ids::CKIntegerCounter, {IntegerCounterRecord(counter)});
    CounterServiceSpec counters;
    counters.integers = {i32Counter};
    // Written whole, not merged, with this counter as its sole integer one.
    ClassOf(level, class_ids::CKSrvCounter).Existing(1).records = {CounterServiceRecord(counters)};
    LevelFileWriter::ClassSpec& services = ClassOf(level, class_ids::CKServiceManager);
    std::vector<int32_t> order = ServiceListRefs(services.records[0]);
    // The counter service goes just ahead of the cameras: A, camera, B becomes A, counter, camera,
    // B. If no camera service is listed, find returns the end and it goes last.
    order.insert(std::find(order.begin(), order.end(), Ref(class_ids::CKSrvCamera, 0)), Ref(class_ids::CKSrvCounter, 0));
    services.Existing(1).records = {ServiceListRecord(order)};

    // The hooks: the gate's (still until told to slide, straight up), then the activator,
    // armed from the start and again at every start of the level. A group of their own
    // runs them.
    const int32_t i32Group = Ref(class_ids::CKCommonBaseGroup, ClassOf(level, class_ids::CKCommonBaseGroup).B);
    const int32_t i32Activator = Ref(class_ids::CKHkHeroActivator, ClassOf(level, class_ids::CKHkHeroActivator).B);
    DynamicObjectSpec gateHook;
    gateHook.hook.node = Ref(class_ids::CNode, ui32Gate);
    gateHook.hook.owner = i32Group;
    // The group's list starts at the gate's hook and goes on to the activator, whose own links
    // stay at their defaults.
    gateHook.hook.nextMember = gateHook.hook.nextInGroup = i32Activator;
    gateHook.slideAxis = {0.0f, 1.0f, 0.0f};
    gateHook.slideSpeed = kSampleGateSpeed;
    // The rise equals the slab's full height, so its foot ends at 2.2, where its top stood.
    gateHook.slideLength = kSampleGateRise;
    // Three unrotated axes, then the position, which must match the matrix given to the gate's
    // node above.
    gateHook.base = {1, 0, 0, 0, 1, 0, 0, 0, 1, kSampleGate[0], kSampleGateHalf[1], kSampleGate[1]};
    gateHook.alternate = gateHook.base;
    AppendCreated(level, class_ids::CKHkDynamicObject, {DynamicObjectRecord(gateHook)});
    HookSpec activatorHook;
    activatorHook.flags = CKHkHeroActivator::kArmed | CKHkHeroActivator::kArmOnRestart;
    activatorHook.owner = i32Group;
    HeroActivatorSpec lever;
    lever.zone = i32Zone;
    // With these lists empty only stepping in raises an event, so staying in the zone counts as
    // one pull and the leader must leave and come back for the next.
    lever.whileTrue = lever.becameFalse = {};
    lever.becameTrue = {operand(kPulled)};
    lever.heroCount = 1;
    lever.heroRule = CKHkHeroActivator::LEADER_INSIDE;
    lever.countRule = CKHkHeroActivator::COUNT_AT_LEAST;
    lever.heroMask = 0x7;
    AppendCreated(level, class_ids::CKHkHeroActivator, {HeroActivatorRecord(activatorHook, lever)});
    // Taken before AddLifeBundle runs, because the group's record has to name its bundle and that
    // call is handed the finished group.
    const uint32_t ui32Bundle = ClassOf(level, class_ids::CKBundle).B;
    GroupSpec group;
    group.bundle = Ref(class_ids::CKBundle, ui32Bundle);
    group.members = i32GateHook;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(group)});
    AddLifeBundle(level, i32Group, i32GateHook);
}

}  // namespace testdata
