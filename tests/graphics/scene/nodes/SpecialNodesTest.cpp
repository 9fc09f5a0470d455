// The special scene nodes across frames: zone nodes shown while the main camera is in one
// of their zones (and hiding their sector's background root), sector roots answering
// their sector number below them, background roots collected with the background camera,
// anchors driving their hook; and their records, good and bad, from bytes and level files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/loading/CKLevel.h"
#include "graphics/GraphicsErrors.h"
#include "graphics/GraphicsFixture.h"
#include "graphics/GraphicsLevelFixture.h"
#include "graphics/SceneTestSupport.h"
#include "core/loading/CKLoadingManager.h"
#include "core/loading/RecordErrors.h"
#include "core/saving/CKSavingManager.h"
#include "graphics/interfaces/CKAnchoredHookInterface.h"
#include "graphics/render/CBackgroundManager.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"
#include "graphics/scene/nodes/CSGAnchor.h"
#include "graphics/scene/CSGBkgRootNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "graphics/scene/CSGRootNode.h"
#include "graphics/scene/CSGSectorRoot.h"
#include "graphics/scene/nodes/CZoneNode.h"
#include "platform/kit/scene/KitScene.h"
#include "writers/core/EngineRecords.h"
#include "writers/graphics/GraphicsRecords.h"
#include "writers/graphics/SpecialNodesLevel.h"

using namespace testdata;

namespace graphicstest {
namespace {

// A record is a function that writes itself into a ByteWriter. Running it here gives the raw
// bytes, which tests can load, compare with saved data or cut short.
std::vector<uint8_t> RecordBytes(const testdata::Record& a_Record) {
    ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// A hook an anchor drives: it records every anchored update.
class RecordingHook : public CKObject, public CKAnchoredHookInterface {
    K_DECLARE_CLASS_WITH(RecordingHook, CKObject, CKClassIdentity::Concrete(12, 2042, "RecordingHook"))
public:
    // Keeps the timer pointer of each call, so a test can check both how often the hook was driven
    // and which timer it was given.
    void OnAnchorUpdate(CKTimer* a_pFrame) override { m_Frames.push_back(a_pFrame); }
    std::vector<CKTimer*> m_Frames;
};

// A leaf that records the camera and the code it is handed.
class ProbeLeaf : public CSGLeaf {
public:
    // Notes the camera and then passes everything on to CSGLeaf::Update. The base call must stay:
    // it sets the frame stamp that WasReached looks at.
    void Update(CRenderList** a_ppLists, CKTimer* a_pFrame, KitCamera* a_pCamera, int a_iCull, float a_fMax) override {
        m_pCamera = a_pCamera;
        CSGLeaf::Update(a_ppLists, a_pFrame, a_pCamera, a_iCull, a_fMax);
    }
    // Codes are stored in order of arrival, so a comparison with a whole vector also catches a
    // code that came twice.
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    KitCamera* m_pCamera = nullptr;
    std::vector<int> m_Codes;
};

using scenetest::TableWriter;

// The graphics manager's cameras and background manager; objects go into the resolver's
// table in the order they are made.
class SpecialNodes : public GraphicsFixture {
protected:
    // Each test starts at frame 1. Frame counts up before it updates, so the first update of a
    // test runs as frame 2.
    void SetUp() override {
        GraphicsFixture::SetUp();
        Renderer()->SetFrameNumber(1);
        ClearLastRecordError();
    }
    // The background manager lets go first, because a test can load it with nodes from this table.
    // The table, not the node tree, owns the objects: each is deleted once, in the order it was
    // made, and a test must not delete one itself.
    void TearDown() override {
        Renderer()->GetBackgroundManager()->Release();
        for (CKObject* p : m_Resolver.m_Objects) delete p;
        GraphicsFixture::TearDown();
    }
    template <class T>
    T* Make() {
        // The object's place in the table is also its reference number in records, so it must be
        // made before a record that names it is built.
        T* p = new T();
        m_Resolver.m_Objects.push_back(p);
        return p;
    }
    // Turns an object into its index in the table by a linear search. An object that did not come
    // from Make, or null, gives kNoRef.
    int32_t Ref(CKObject* a_pObject) const {
        for (size_t i = 0; i < m_Resolver.m_Objects.size(); ++i)
            if (m_Resolver.m_Objects[i] == a_pObject) return int32_t(i);
        return kNoRef;
    }
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record) {
        return scenetest::LoadRecord(a_pObject, RecordBytes(a_Record), &m_Resolver);
    }
    // Saves an object into a memory buffer and returns the bytes. References are written through
    // the same table that Ref and Load use, so the result can be compared with a record's bytes or
    // loaded again. The stream is closed before the buffer is read.
    std::vector<uint8_t> Saved(CKObject* a_pObject) {
        CKMemoryBuffer buffer;
        EXPECT_TRUE(buffer.Create(16, 32));
        CKMemoryStream writer;
        writer.SetAccess(CKStream::ACCESS_WRITE);
        EXPECT_TRUE(writer.Open(&buffer, 0, 0));
        TableWriter references(m_Resolver.m_Objects);
        writer.SetReferenceWriter(&references);
        EXPECT_EQ(a_pObject->Save(&writer, 0), 1);
        writer.Close();
        return std::vector<uint8_t>(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    }
    CMultiGeometryBasic* Shape(const ShapeSpec& a_Spec) {
        auto* p = Make<CMultiGeometryBasic>();
        EXPECT_TRUE(Load(p, ShapeRecord(a_Spec))) << LastRecordError();
        return p;
    }
    static void MoveCamera(float a_fX, float a_fY, float a_fZ) {
        ASSERT_NE(g_pCameraNode, nullptr);
        // The position is written through a pointer, past the node's own methods, so MarkChanged
        // has to tell the node about it.
        g_pCameraNode->GetModellingMatrix()->m_Pos = CVector3{a_fX, a_fY, a_fZ};
        g_pCameraNode->MarkChanged();
    }
    // Runs one frame from the given node down. The frame number goes up first, so stamps left by
    // the previous frame no longer match and only nodes updated in this one count as reached.
    // Without a camera argument the nodes are handed null.
    void Frame(CSGLeaf* a_pNode, KitCamera* a_pCamera = nullptr) {
        Renderer()->SetFrameNumber(uint16_t(Renderer()->GetFrameNumber() + 1));
        a_pNode->Update(m_Lists.Get(), &m_Timer, a_pCamera, 0, 0.0f);
    }
    // Holds only for the latest frame, so it has to be asked before the next call of Frame.
    bool WasReached(const CSGLeaf* a_pNode) const { return a_pNode->m_ui16FrameStamp == Renderer()->GetFrameNumber(); }

    scenetest::TableResolver m_Resolver;
    scenetest::RecordingLists m_Lists;
    scenetest::TestTimer m_Timer;
};

TEST_F(SpecialNodes, AZoneNodeIsShownWhileTheMainCameraIsInOneOfItsZones) {
    // The maximum corner comes first, so the box runs from (0, 0, 0) to (10, 5, 10).
    CMultiGeometryBasic* pBox = Shape(BoxShape({10, 5, 10}, {0, 0, 0}));
    CMultiGeometryBasic* pSphere = Shape(SphereShape({-20, 0, 0}, 2));
    CMultiGeometryBasic* pNone = Shape(ShapeSpec{});
    // Box faces count as inside, so x = 10 is shown and x = 10.01 is not. The sphere has its
    // centre at (-20, 0, 0) and radius 2: (-19, 1, 1) is off by (1, 1, 1), squared length 3, under
    // 4 and inside; (-18.5, 1.5, 0) is off by (1.5, 1.5, 0), squared length 4.5 and outside,
    // though each offset is below 2. One matching zone is enough, and an empty list matches
    // nothing.
    struct Case {
        const char* what;
        std::vector<CMultiGeometryBasic*> zones;
        CVector3 camera;
        bool shown;
    } cases[] = {
        {"on the box's maximum face", {pBox}, {10, 0, 0}, true},
        {"just past it", {pBox}, {10.01f, 0, 0}, false},
        {"on the box's minimum corner", {pBox}, {0, 0, 0}, true},
        {"in the sphere", {pSphere}, {-19, 1, 1}, true},
        {"in the sphere's cube, not in the sphere", {pSphere}, {-18.5f, 1.5f, 0}, false},
        {"in the second zone", {pBox, pSphere}, {-21, 0, 0}, true},
        {"in neither", {pBox, pSphere}, {-10, 0, 0}, false},
        {"a shape without data holds nothing", {pNone}, {0, 0, 0}, false},
        {"no zone at all", {}, {5, 1, 5}, false},
    };
    for (const Case& c : cases) {
        // A new zone node and child for each case, so neither the frozen state nor the stamp of
        // one case carries over to the next.
        auto* pZone = Make<CZoneNode>();
        auto* pChild = Make<ProbeLeaf>();
        std::vector<int32_t> refs;
        for (CMultiGeometryBasic* p : c.zones) refs.push_back(Ref(p));
        ASSERT_TRUE(Load(pZone, ZoneNodeRecord(NodeSpec{}, 0, refs))) << c.what << ": " << LastRecordError();
        ASSERT_EQ(pZone->GetZoneCount(), c.zones.size()) << c.what;
        pZone->AddChild(pChild);
        MoveCamera(c.camera.x, c.camera.y, c.camera.z);
        Frame(pZone);
        // Hiding works through the frozen flag: the zone node freezes itself when the camera is in
        // none of its zones, and its children are then not updated.
        EXPECT_EQ(pZone->IsFrozen(), !c.shown) << c.what;
        EXPECT_EQ(WasReached(pChild), c.shown) << c.what;
        // A hidden zone node is still reached: it shows again when the camera comes in.
        if (!c.zones.empty() && !c.shown) {
            MoveCamera(5, 1, 5);
            Frame(pZone);
            // The point (5, 1, 5) lies in the box and far from the sphere, so only a case that
            // lists the box comes back, such as "just past it". The sphere alone and the shape
            // without data stay hidden.
            const bool bBack = pBox->ContainsPoint({5, 1, 5}) && std::find(c.zones.begin(), c.zones.end(), pBox) != c.zones.end();
            EXPECT_EQ(WasReached(pChild), bBack) << c.what << ", camera moved into the box";
        }
    }
}

TEST_F(SpecialNodes, AZoneThatHidesItsSectorFreezesTheSectorsBackgroundRoot) {
    CNode* apBackgrounds[2] = {Make<CNode>(), Make<CNode>()};
    CBackgroundManager* pManager = Renderer()->GetBackgroundManager();
    // The place of an entry in the record is the sector it belongs to: the second entry, index 1,
    // serves sector 1.
    BackgroundEntrySpec first, second;
    first.node = Ref(apBackgrounds[0]);
    second.node = Ref(apBackgrounds[1]);
    ASSERT_TRUE(Load(pManager, BackgroundManagerRecord({first, second}))) << LastRecordError();

    CMultiGeometryBasic* pBox = Shape(BoxShape({10, 5, 10}, {0, 0, 0}));
    auto* pSector = Make<CSGSectorRoot>();
    ASSERT_TRUE(Load(pSector, SectorRootRecord(NodeSpec{}, 1)));
    auto* pHiding = Make<CZoneNode>();
    auto* pPlain = Make<CZoneNode>();
    // Both records carry bit 12 in the node's flags and differ only in the zone's own byte, 1 or
    // 0. This shows that the byte decides, whatever the node's flags say. Both nodes are also
    // stored as frozen, and must still be able to react to the camera.
    NodeSpec frozenAndMarked;
    frozenAndMarked.flags = CZoneNode::kFlagHidesSector | CSGLeaf::kFlagFrozen;
    ASSERT_TRUE(Load(pHiding, ZoneNodeRecord(frozenAndMarked, 1, {Ref(pBox)})));
    ASSERT_TRUE(Load(pPlain, ZoneNodeRecord(frozenAndMarked, 0, {Ref(pBox)})));
    EXPECT_TRUE(pHiding->m_ui32Flags & CZoneNode::kFlagHidesSector) << "the record's byte sets bit 12";
    EXPECT_FALSE(pPlain->m_ui32Flags & CZoneNode::kFlagHidesSector) << "bit 12 is cleared before the byte goes in";
    // The zone node finds its sector by asking upwards through its parents, so it has to hang
    // below the sector root for background 1 to be the one affected.
    pSector->AddChild(pHiding);

    // x = 20 is past the box's maximum of 10; (1, 1, 1) further down is back inside.
    MoveCamera(20, 0, 0);
    Frame(pSector);
    EXPECT_TRUE(apBackgrounds[1]->IsFrozen()) << "the camera left every zone: sector 1 is hidden";
    EXPECT_FALSE(apBackgrounds[0]->IsFrozen()) << "another sector's background stays";
    MoveCamera(1, 1, 1);
    Frame(pSector);
    EXPECT_FALSE(apBackgrounds[1]->IsFrozen());

    // Without bit 12 the sector's background is left alone.
    pSector->RemoveChild(pHiding);
    pSector->AddChild(pPlain);
    // Sets a known start, so a frozen background at the end could only come from the plain zone
    // node.
    apBackgrounds[1]->SetFrozen(false);
    MoveCamera(20, 0, 0);
    Frame(pSector);
    // The plain zone node must be hidden itself; otherwise the untouched background below would
    // prove nothing about bit 12.
    EXPECT_TRUE(pPlain->IsFrozen());
    EXPECT_FALSE(apBackgrounds[1]->IsFrozen());
}

TEST_F(SpecialNodes, SectorAndSceneRootsAnswerTheirSectorBelowThem) {
    auto* pRoot = Make<CSGRootNode>();
    auto* pSector = Make<CSGSectorRoot>();
    auto* pNode = Make<CNode>();
    auto* pLeaf = Make<ProbeLeaf>();
    auto* pOther = Make<ProbeLeaf>();
    EXPECT_EQ(pSector->GetSectorIndex(), CSGSectorRoot::kNoSector) << "before its record";
    ASSERT_TRUE(Load(pSector, SectorRootRecord(NodeSpec{}, 7)));
    pRoot->AddChild(pSector);
    pRoot->AddChild(pOther);
    pSector->AddChild(pNode);
    pNode->AddChild(pLeaf);
    // The question climbs from the leaf through the plain node, which has no number of its own, to
    // the sector root. The first ancestor that knows an answer gives it, so the scene root's 0 is
    // not reached from here.
    EXPECT_EQ(pLeaf->GetSectorIndex(), 7);
    EXPECT_EQ(pNode->GetSectorIndex(), 7);
    EXPECT_EQ(pOther->GetSectorIndex(), 0) << "the scene root answers 0";
    EXPECT_EQ(Make<ProbeLeaf>()->GetSectorIndex(), -2) << "no parent";
    // The save itself still succeeds: Saved checks that Save returns 1, and only the byte count is
    // zero.
    EXPECT_TRUE(Saved(pSector).empty()) << "a sector root saves nothing";

    pRoot->Notify(5);
    EXPECT_EQ(pOther->m_Codes, std::vector<int>{5}) << "the scene root passes codes to its children";
    EXPECT_TRUE(pLeaf->m_Codes.empty()) << "a node passes nothing on";

    // A load of another kind reads the node's part only.
    auto* pLater = Make<CSGSectorRoot>();
    // Receives the place where reading stopped. It must equal the length of a bare node record,
    // which shows that the sector number 9 was left unread and not merely ignored.
    int32_t i32End = 0;
    ASSERT_TRUE(scenetest::LoadRecord(pLater, RecordBytes(SectorRootRecord(NodeSpec{}, 9)), &m_Resolver, 1, &i32End));
    EXPECT_EQ(pLater->GetSectorIndex(), CSGSectorRoot::kNoSector);
    EXPECT_EQ(size_t(i32End), RecordBytes(NodeRecord(NodeSpec{})).size());
}

TEST_F(SpecialNodes, ABackgroundRootIsCollectedWithTheBackgroundCamera) {
    // Both cameras must exist and differ, or the child receiving the background camera would not
    // show that the root had swapped it for the main camera passed in.
    ASSERT_NE(g_pBackgroundCamera, nullptr);
    ASSERT_NE(g_pBackgroundCamera, g_pMainCamera);
    auto* pRoot = Make<CSGBkgRootNode>();
    auto* pChild = Make<ProbeLeaf>();
    ASSERT_TRUE(Load(pRoot, NodeRecord(NodeSpec{})));
    pRoot->AddChild(pChild);
    Frame(pRoot, g_pMainCamera);
    EXPECT_EQ(pChild->m_pCamera, g_pBackgroundCamera);
    EXPECT_TRUE(WasReached(pChild));
    pRoot->SetFrozen(true);
    Frame(pRoot, g_pMainCamera);
    // Only the stamp is asked here, since the child still holds the camera pointer from the frame
    // before.
    EXPECT_FALSE(WasReached(pChild)) << "frozen: as a node, nothing below is reached";
}

TEST_F(SpecialNodes, AnAnchorDrivesItsHookEveryFrameUnlessFrozen) {
    auto* pHook = Make<RecordingHook>();
    auto* pNotAHook = Make<CNode>();
    auto* pAnchor = Make<CSGAnchor>();
    auto* pIdle = Make<CSGAnchor>();
    ASSERT_TRUE(Load(pAnchor, AnchorRecord(NodeSpec{}, Ref(pHook)))) << LastRecordError();
    // A target that does not implement the hook interface is accepted at load; it is simply not
    // driven when the frame runs.
    ASSERT_TRUE(Load(pIdle, AnchorRecord(NodeSpec{}, Ref(pNotAHook))));
    EXPECT_EQ(pAnchor->m_pTarget, pHook);
    Frame(pAnchor);
    Frame(pAnchor);
    // Two frames give two calls, each with the timer that Frame passed down.
    EXPECT_EQ(pHook->m_Frames, (std::vector<CKTimer*>{&m_Timer, &m_Timer}));
    EXPECT_TRUE(WasReached(pAnchor));
    pAnchor->SetFrozen(true);
    Frame(pAnchor);
    EXPECT_EQ(pHook->m_Frames.size(), 2u) << "frozen: no update";
    EXPECT_FALSE(WasReached(pAnchor));
    Frame(pIdle);
    EXPECT_TRUE(WasReached(pIdle)) << "a target that is no hook is passed over";
}

TEST_F(SpecialNodes, ZoneAndHotSpotRecordsSaveWhatTheyLoaded) {
    CMultiGeometryBasic* pBox = Shape(BoxShape({1, 1, 1}, {0, 0, 0}));
    CMultiGeometryBasic* pSphere = Shape(SphereShape({0, 0, 0}, 1));
    auto* pZone = Make<CZoneNode>();
    // The sphere is listed twice, on either side of the box. Saving must keep the order and the
    // duplicate.
    ASSERT_TRUE(Load(pZone, ZoneNodeRecord(NodeSpec{}, 1, {Ref(pSphere), Ref(pBox), Ref(pSphere)})));
    // A zone node saves less than it loads: neither the node's part nor the byte for bit 12 is
    // written, so the expected bytes are built by hand.
    ByteWriter zones;
    zones.I32(3).Ref(Ref(pSphere)).Ref(Ref(pBox)).Ref(Ref(pSphere));
    EXPECT_EQ(Saved(pZone), zones.bytes) << "the count and the zone references";

    auto* pTarget = Make<CNode>();
    auto* pHotSpot = Make<CSGHotSpot>();
    HotSpotSpec spec;
    spec.target = Ref(pTarget);
    // The target is a plain node without bones, yet bone 4 loads and saves unchanged; the index is
    // checked only when the hot spot is used.
    spec.bone = 4;
    spec.position = {1.5f, -2, 3};
    // Of unit length, as 0.6 squared plus 0.8 squared is 1.
    spec.rotation = {0, 0.6f, 0, 0.8f};
    const std::vector<uint8_t> bytes = RecordBytes(HotSpotRecord(spec));
    ASSERT_TRUE(scenetest::LoadRecord(pHotSpot, bytes, &m_Resolver));
    EXPECT_EQ(pHotSpot->m_pTarget, pTarget);
    EXPECT_EQ(pHotSpot->m_ui8BoneIndex, 4);
    EXPECT_FLOAT_EQ(pHotSpot->m_Position.x, 1.5f);
    EXPECT_FLOAT_EQ(pHotSpot->m_Rotation.w, 0.8f);
    // A hot spot, unlike a zone node, saves its whole record. The copy below closes the circle:
    // what was saved loads, and saves again to the same bytes.
    EXPECT_EQ(Saved(pHotSpot), bytes);
    auto* pCopy = Make<CSGHotSpot>();
    ASSERT_TRUE(scenetest::LoadRecord(pCopy, Saved(pHotSpot), &m_Resolver));
    EXPECT_EQ(Saved(pCopy), bytes);
    EXPECT_TRUE(pHotSpot->IsOwnedByLevel());
}

TEST_F(SpecialNodes, BadRecordsAreRefusedWithTheGraphicsError) {
    CMultiGeometryBasic* pBox = Shape(BoxShape({1, 1, 1}, {0, 0, 0}));
    auto* pNotAShape = Make<CNode>();
    // The count can be set apart from the references really written: one reference with a count of
    // 2 runs past the data. At four bytes a reference, 0x40000000 of them come to 2 to the power
    // 32 bytes, which is 0 in 32-bit arithmetic, so a size check must not multiply in 32 bits. In
    // the last case a good zone comes before the bad one, so the list fails half way through.
    struct Case {
        const char* what;
        std::vector<int32_t> zones;
        int32_t count;
    } cases[] = {
        {"a negative zone count", {Ref(pBox)}, -1},
        {"a zone count past the data", {Ref(pBox)}, 2},
        {"a huge zone count", {}, 0x40000000},
        {"a zone that is no shape", {Ref(pBox), Ref(pNotAShape)}, INT32_MIN},
    };
    for (const Case& c : cases) {
        auto* pZone = Make<CZoneNode>();
        // The node first gets a good record, so that a refused one has something to spoil.
        ASSERT_TRUE(Load(pZone, ZoneNodeRecord(NodeSpec{}, 0, {Ref(pBox)})));
        ClearLastRecordError();
        EXPECT_FALSE(Load(pZone, ZoneNodeRecord(NodeSpec{}, 1, c.zones, c.count))) << c.what;
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << c.what << ": " << LastRecordError();
        ASSERT_EQ(pZone->GetZoneCount(), 1u) << c.what << ": the zones stay as they were";
        EXPECT_EQ(pZone->GetZone(0), pBox) << c.what;
        // The refused record had the byte set to 1, so a clear flag shows that nothing of it was
        // applied before the failure.
        EXPECT_FALSE(pZone->m_ui32Flags & CZoneNode::kFlagHidesSector) << c.what;
    }
    // Shape kind bytes outside 0 to 3, and a segment type past 5.
    for (ShapeSpec spec : {ShapeSpec{4, {}, 0}, ShapeSpec{0x81, {}, 0},
                           ShapeSpec{2, std::vector<float>(5, 0.0f), 6}}) {
        // Kind 4 is the first past the range. 0x81 has its top bit set, so it is negative when
        // read as a signed byte and would pass a test for "greater than 3" alone. The third has a
        // valid kind and fails only on its segment type, 6.
        auto* pShape = Make<CMultiGeometryBasic>();
        ClearLastRecordError();
        EXPECT_FALSE(Load(pShape, ShapeRecord(spec))) << int(spec.kind);
        EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed)) << int(spec.kind);
        EXPECT_EQ(pShape->GetShapeKind(), CMultiGeometryBasic::kNoShape) << int(spec.kind);
    }
    // A hot spot whose target is no node, and an anchor cut short.
    auto* pHotSpot = Make<CSGHotSpot>();
    HotSpotSpec spec;
    // The reference itself is good and leads to an object in the table, but a shape is not a node,
    // so the type check has to refuse it.
    spec.target = Ref(pBox);
    ClearLastRecordError();
    EXPECT_FALSE(Load(pHotSpot, HotSpotRecord(spec)));
    EXPECT_TRUE(LastReportIsGraphicsError(kSceneLoadFailed));
    EXPECT_EQ(pHotSpot->m_pTarget, nullptr);
    std::vector<uint8_t> cut = RecordBytes(AnchorRecord(NodeSpec{}, kNoRef));
    // Two bytes off the end leave the record's last field incomplete, so the read has to fail
    // instead of going on with half a value.
    cut.resize(cut.size() - 2);
    EXPECT_FALSE(scenetest::LoadRecord(Make<CSGAnchor>(), cut, &m_Resolver));
}

// ---------------------------------------------------------------- from a level file

class SpecialNodesLevel : public GraphicsLevel {};

TEST_F(SpecialNodesLevel, ZonesAnchorsAndHotSpotsComeTogetherInALevel) {
    LevelFileWriter level;
    level.Class(CKLevel::kCategory, CKLevel::kClassIndex).Existing(1).records = {LevelRecord(LevelSpec{})};
    // The 3 is the number given to the sector root, which the zone node answers further down.
    AddSpecialNodes(level, 3, 255);
    ASSERT_EQ(Import(level), 1) << m_pLoading->GetLastError();

    auto* pZone = static_cast<CZoneNode*>(m_pLoading->GetObject(11, 34, 0));
    auto* pAnchor = static_cast<CSGAnchor*>(m_pLoading->GetObject(11, 4, 0));
    auto* pHotSpot = static_cast<CSGHotSpot*>(m_pLoading->GetObject(12, 173, 0));
    // The casts above check nothing at run time, so all the objects have to be present before they
    // are used.
    ASSERT_TRUE(pZone && pAnchor && pHotSpot && m_pLoading->GetObject(11, 10, 0));
    ASSERT_EQ(pZone->GetZoneCount(), 2u);
    EXPECT_EQ(pZone->GetZone(0), m_pLoading->GetObject(12, 385, 0));
    EXPECT_EQ(pZone->GetZone(1), m_pLoading->GetObject(12, 197, 0));
    EXPECT_EQ(pZone->GetSectorIndex(), 3);
    // The links between objects of different classes are stored as references in the file, so
    // these checks show that they were resolved once the level was loaded.
    EXPECT_EQ(pAnchor->m_pParent, pZone);
    EXPECT_EQ(pAnchor->GetFrame()->m_pParent, pZone->GetFrame());
    EXPECT_EQ(pHotSpot->m_pTarget, pZone);
    CVector3 position;
    ASSERT_TRUE(pHotSpot->GetWorldPosition(&position));
    EXPECT_FLOAT_EQ(position.y, 4.0f);
    // The first level has to be gone before the second import, or its objects would still be there
    // when the test looks for leftovers.
    EXPECT_TRUE(m_pLoading->UnloadKLevel());

    // A zone count past the record fails the whole level.
    NodeSpec zone;
    // Only the zone node's record is exchanged, and its links to parent and child are given again,
    // so the count is what makes the level fail: it says 40 where one reference is written.
    zone.parent = RefTo(class_ids::CSGSectorRoot, 0);
    zone.firstChild = RefTo(class_ids::CSGAnchor, 0);
    ClassOf(level, class_ids::CZoneNode).records = {ZoneNodeRecord(zone, 1, {RefTo(class_ids::CKDisplayBox, 0)}, 40)};
    EXPECT_EQ(Import(level), CKLoadingManager::kBadData);
    // A failed import must not leave part of a level behind, including objects whose own records
    // were good.
    ExpectNothingLeft("a zone count past the record");
}

}  // namespace
}  // namespace graphicstest
