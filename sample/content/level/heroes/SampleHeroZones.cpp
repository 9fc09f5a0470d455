/*
 * Adds a tracker, a separation manager and a pass manager to the level, with the shapes,
 * detectors, hero lists and marker nodes they work with. Data is built from the bottom up: lists
 * and shapes feed detectors, and the detectors feed the three hooks. The hooks are chained into
 * one group, whose bundle joins the life service last. The heroes and a filled detect service must
 * already be there, or the program aborts.
 */
#include "sample/content/level/heroes/SampleHeroZones.h"

#include <cstdlib>
#include <vector>

#include "gameplay/GameplayClassIds.h"
#include "heroes/HeroesClassIds.h"
#include "heroes/managers/CKHkTrackerManager.h"
#include "scripting/ScriptingClassIds.h"
#include "writers/gameplay/LifeRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/heroes/ZoneManagerRecords.h"
#include "sample/content/level/LevelClassRefs.h"
#include "sample/content/level/SampleBonuses.h"
#include "sample/content/level/SampleHeroes.h"
#include "sample/content/level/SampleScriptJoin.h"
#include "writers/scripting/DetectorRecords.h"

namespace testdata {

namespace {

// The first three numbers are the maximum corner and the last three the minimum; they go to
// BoxShape in that order.
ShapeSpec HeroZoneBox(const float (&a_Box)[6]) {
    return BoxShape({a_Box[0], a_Box[1], a_Box[2]}, {a_Box[3], a_Box[4], a_Box[5]});
}

// The next instance of the class the level will make.
int32_t HeroZoneNext(LevelFileWriter& a_Level, const CKClassIdentity& a_Class, uint32_t a_ui32Ahead = 0) {
    // The instance need not exist yet. The reference comes true only if the next one appended to
    // that class is the one meant.
    return Ref(a_Class, ClassOf(a_Level, a_Class).B + a_ui32Ahead);
}

}  // namespace

void AddSampleHeroZones(LevelFileWriter& level) {
    LevelFileWriter::ClassSpec& detectService = ClassOf(level, class_ids::CKSrvDetect);
    if (ClassOf(level, class_ids::CKHkY6Hero).B < kSampleHeroCount || detectService.records.empty()) std::abort();
    // The record is read as words: a count, then that many list references. A count of 3 therefore
    // needs at least 4 words. An empty or cut-off record aborts here, before anything has been
    // added to the level.
    const std::vector<uint32_t> detectWords = SampleRecordWords(detectService.records.at(0));
    if (detectWords.size() < 2 || detectWords[0] == 0 || detectWords.size() < 1 + size_t(detectWords[0])) std::abort();
    // Relies on the service's first list holding all the heroes; the separation and pass zones
    // watch through it.
    const int32_t i32AllHeroes = int32_t(detectWords[1]);

    // One list per hero, for the tracker's column of that hero; they join the service's.
    auto list = [ui32First = ClassOf(level, class_ids::CKDetectedMovable).B](uint32_t h) {
        // The first number is captured when the lambda is made, before the append, so list(h)
        // still names the right list once the class has grown.
        return Ref(class_ids::CKDetectedMovable, ui32First + h);
    };
    std::vector<Record> lists;
    for (uint32_t h = 0; h < kSampleHeroCount; ++h)
        lists.push_back(DetectedMovableRecord({{Ref(class_ids::CKHkY6Hero, h), 0, 1}}));
    AppendCreated(level, class_ids::CKDetectedMovable, lists);
    std::vector<int32_t> serviceLists;
    // The old lists keep their places and the new ones follow, so 2 lists and 3 heroes give 5. The
    // record is then rebuilt from the joined list.
    for (uint32_t i = 0; i < detectWords[0]; ++i) serviceLists.push_back(int32_t(detectWords[1 + i]));
    for (uint32_t h = 0; h < kSampleHeroCount; ++h) serviceLists.push_back(list(h));
    detectService.records[0] = DetectServiceRecord(serviceLists);


    // The shapes: the tracker's zone (one per hero), the separation's two ends, the stones.
    enum : uint32_t { kWestEnd = kSampleHeroCount, kEastEnd, kStones, kShapeCount };
    auto shape = [ui32First = ClassOf(level, class_ids::CMultiGeometry).B](uint32_t s) {
        return Ref(class_ids::CMultiGeometry, ui32First + s);
    };
    // Pushed in the order of the enum above, because shape(s) and zone(s) find their instances by
    // that position. With three heroes, 0 to 2 are the tracker's, 3 the west end, 4 the east end
    // and 5 the stones.
    std::vector<Record> shapes;
    for (uint32_t h = 0; h < kSampleHeroCount; ++h) shapes.push_back(ShapeRecord(HeroZoneBox(kSampleTrackerZone)));
    shapes.push_back(ShapeRecord(HeroZoneBox(kSampleSeparationZones[0])));
    shapes.push_back(ShapeRecord(HeroZoneBox(kSampleSeparationZones[1])));
    shapes.push_back(ShapeRecord(HeroZoneBox(kSamplePassZone)));
    AppendCreated(level, class_ids::CMultiGeometry, shapes);

    // A plain detector per shape: the tracker's watch one hero each, the others every hero.
    auto zone = [ui32First = ClassOf(level, class_ids::CKDetectorBase).B](uint32_t s) {
        return Ref(class_ids::CKDetectorBase, ui32First + s);
    };
    std::vector<Record> detectors;
    for (uint32_t s = 0; s < kShapeCount; ++s) {
        DetectorSpec detector;
        detector.geometry = shape(s);
        // The first detectors each see one hero, so the tracker can tell from the detector who is
        // in its zone; the later ones share the list of all.
        detector.movables = s < kSampleHeroCount ? list(s) : i32AllHeroes;
        detectors.push_back(DetectorRecord(detector));
    }
    AppendCreated(level, class_ids::CKDetectorBase, detectors);

    // The markers, under a holder of their own.
    std::vector<HeldNode> markers(kSampleTrackerMarkerCount);
    for (uint32_t i = 0; i < kSampleTrackerMarkerCount; ++i)
        markers[i].matrix = NodeMatrix::At(kSampleTrackerMarkers[i][0], 0.0f, kSampleTrackerMarkers[i][1]);
    const uint32_t ui32Holder = AddHeldNodes(level, markers);
    // The markers are numbered straight after their holder, hence the 1.
    auto marker = [ui32Holder](uint32_t i) { return Ref(class_ids::CNode, ui32Holder + 1 + i); };

    // All four references are taken before any of the records is made, because they form a loop:
    // the hooks name their owner, the owner names the tracker, and each hook names the next.
    const int32_t i32Owner = HeroZoneNext(level, class_ids::CKCommonBaseGroup);
    const int32_t i32Tracker = HeroZoneNext(level, class_ids::CKHkTrackerManager);
    const int32_t i32Separation = HeroZoneNext(level, class_ids::CKHkY6SeparationManager);
    const int32_t i32Pass = HeroZoneNext(level, class_ids::CKHkY6PassManager);

    // Runs from the start. With the leader in its zone, a follower goes to the free marker
    // nearest to the leader (sets 0 and 2: whether or not it stands in the zone itself).
    TrackerSpec tracker;
    tracker.hook.flags = CKHkTrackerManager::kRunningBit;
    tracker.hook.owner = i32Owner;
    tracker.hook.nextMember = tracker.hook.nextInGroup = i32Separation;
    tracker.rowsA = 1;
    // One row with a column per hero, so the order of the zones must be the order of the heroes.
    for (uint32_t h = 0; h < kSampleHeroCount; ++h) tracker.gridA.push_back(zone(h));
    for (uint32_t k : {0u, 2u}) {
        TrackerSetSpec& set = tracker.sets[k];
        for (uint32_t i = 0; i < kSampleTrackerMarkerCount; ++i)
            set.candidates.push_back({marker(i), 0x7u | CKHkTrackerManager::kMaskGoTo});
        set.filters = {{CKHkTrackerManager::FILTER_FIRST_LEADER, CKHkTrackerManager::DISTANCE_NEAREST}};
    }
    for (uint32_t i = 0; i < kSampleTrackerMarkerCount; ++i) tracker.targets.push_back({marker(i), 0});
    AppendCreated(level, class_ids::CKHkTrackerManager, {TrackerRecord(tracker)});

    SeparationSpec separation;
    separation.hook.owner = i32Owner;
    separation.hook.nextMember = separation.hook.nextInGroup = i32Pass;
    // With strict set the sides are not interchangeable: swapping the two zones would change which
    // hero has to stand at which end.
    separation.zonesA = {zone(kWestEnd)};
    separation.zonesB = {zone(kEastEnd)};
    separation.notifyDevice = 1;
    separation.strict = 1;
    AppendCreated(level, class_ids::CKHkY6SeparationManager, {SeparationRecord(separation)});

    PassManagerSpec pass;
    pass.hook.owner = i32Owner;
    pass.zones = {zone(kStones)};
    AppendCreated(level, class_ids::CKHkY6PassManager, {PassManagerRecord(pass)});

    GroupSpec owner;
    // Names a bundle that does not exist yet, so no other bundle may be made before the
    // AddLifeBundle call below.
    owner.bundle = HeroZoneNext(level, class_ids::CKBundle);
    // Only the first member is named; the separation and pass managers are reached through the
    // tracker's links.
    owner.members = i32Tracker;
    AppendCreated(level, class_ids::CKCommonBaseGroup, {GroupFieldsRecord(owner)});
    AddLifeBundle(level, i32Owner, i32Tracker);
}

}  // namespace testdata
