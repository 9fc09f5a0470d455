/*
 * Adds one record for each of seven scene classes to a level and links them by reference. A
 * reference is made from the class identity alone, so a record may name a class that is only added
 * further down.
 */
#include "writers/graphics/SpecialNodesLevel.h"

#include "graphics/GraphicsClassIds.h"
#include "writers/graphics/GraphicsRecords.h"

namespace testdata {

void AddSpecialNodes(LevelFileWriter& a_Level, int32_t a_i32Sector, uint8_t a_ui8HotSpotBone) {
    // Index 0 is enough because each class here gets a single record.
    auto ref = [](const CKClassIdentity& a_Class) { return RefOf(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex, 0); };
    auto classOf = [&a_Level](const CKClassIdentity& a_Class) -> LevelFileWriter::ClassSpec& {
        return a_Level.Class(a_Class.m_ui16Category, a_Class.m_ui16ClassIndex).Created(1, 1);
    };
    classOf(class_ids::CMultiGeometryBasic).records = {ShapeRecord(SphereShape({0, 0, 0}, 3))};
    classOf(class_ids::CKDisplayBox).records = {ShapeRecord(BoxShape({1, 1, 1}, {0, 0, 0}))};
    // Each link is set on both its ends, parent and first child, before the specs are handed to
    // the records.
    NodeSpec sectorRoot, zone, anchor;
    sectorRoot.firstChild = ref(class_ids::CZoneNode);
    zone.parent = ref(class_ids::CSGSectorRoot);
    zone.firstChild = ref(class_ids::CSGAnchor);
    anchor.parent = ref(class_ids::CZoneNode);
    classOf(class_ids::CSGSectorRoot).records = {SectorRootRecord(sectorRoot, a_i32Sector)};
    classOf(class_ids::CZoneNode).records = {
        ZoneNodeRecord(zone, 1, {ref(class_ids::CKDisplayBox), ref(class_ids::CMultiGeometryBasic)})};
    classOf(class_ids::CSGAnchor).records = {AnchorRecord(anchor, ref(class_ids::CZoneNode))};
    // The background root is given no links here, so it stays apart from the sector's tree.
    classOf(class_ids::CSGBkgRootNode).records = {NodeRecord(NodeSpec{})};
    HotSpotSpec hotSpot;
    hotSpot.target = ref(class_ids::CZoneNode);
    hotSpot.bone = a_ui8HotSpotBone;
    hotSpot.position = {0, 4, 0};
    classOf(class_ids::CSGHotSpot).records = {HotSpotRecord(hotSpot)};
}

}  // namespace testdata
