#pragma once
// The heroes' zone hooks over a real hero group and its heroes (HeroGroupFixture): zones
// that the test puts heroes in and out of and that count their detections, placement
// markers, a camera that sees what lies at x >= 0, a rhythm device that records its
// separated byte, and a game manager that holds the group and the device.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CMultiGeometryBasic.h"
#include "heroes/group/HeroGroupFixture.h"
#include "heroes/interfaces/CKDetectorZoneInterface.h"
#include "heroes/interfaces/CKWorldDeviceInterfaces.h"
#include "writers/heroes/ZoneManagerRecords.h"

namespace zonetest {

// A detector as the zone hooks see it: its presence bits are what the test sets, its
// detections are counted, and its shape is a box or a sphere when given one.
class FakeZone : public CKObject, public CKDetectorZoneInterface {
    K_DECLARE_CLASS_WITH(FakeZone, CKObject, CKClassIdentity::Concrete(12, 2120, "FakeZone"))
public:
    bool Detect() override {
        ++m_iDetections;
        m_DetectOrder->push_back(this);
        return true;
    }
    bool IsPresent(uint32_t a_ui32Index) const override {
        return a_ui32Index == kZoneInside ? m_bInside : a_ui32Index == kZoneLeft ? m_bLeft : false;
    }
    const CMultiGeometryBasic* GetZoneShape() const override { return m_bShaped ? &m_Shape : nullptr; }

    void SetBox(const CVector3& a_Min, const CVector3& a_Max) {
        m_Shape.m_ui8ShapeKind = CMultiGeometryBasic::kBox;
        const float af[6] = {a_Max.x, a_Max.y, a_Max.z, a_Min.x, a_Min.y, a_Min.z};
        for (int i = 0; i < 6; ++i) m_Shape.m_afShape[i] = af[i];
        m_bShaped = true;
    }
    void SetSphere(const CVector3& a_Centre, float a_fRadius) {
        m_Shape.m_ui8ShapeKind = CMultiGeometryBasic::kSphere;
        const float af[5] = {a_Centre.x, a_Centre.y, a_Centre.z, a_fRadius, a_fRadius * a_fRadius};
        for (int i = 0; i < 5; ++i) m_Shape.m_afShape[i] = af[i];
        m_bShaped = true;
    }
    // Inside this frame; a_bLeft: left it this frame.
    void Set(bool a_bInside, bool a_bLeft = false) {
        m_bInside = a_bInside;
        m_bLeft = a_bLeft;
    }

    bool m_bInside = false;
    bool m_bLeft = false;
    int m_iDetections = 0;
    bool m_bShaped = false;
    CMultiGeometryBasic m_Shape;
    std::vector<const FakeZone*>* m_DetectOrder = nullptr;
};

// Whatever lies at x >= 0 is in view; the view looks along +z from the origin.
class HalfViewCamera : public testdata::FakeCameraService {
public:
    uint8_t ClassifySphere(const CVector3& a_Centre, float a_fRadius, uint32_t a_ui32LastPlane) override {
        m_LastPlanes.push_back(a_ui32LastPlane);
        return a_Centre.x + a_fRadius >= 0.0f ? 2 : 0;
    }
    std::vector<uint32_t> m_LastPlanes;
};

class RecordingRhythmDevice : public CKObject, public CKRhythmDeviceInterface {
    K_DECLARE_CLASS_WITH(RecordingRhythmDevice, CKObject, CKClassIdentity::Concrete(12, 2121, "RhythmDevice"))
public:
    void SetSeparated(uint8_t a_ui8Separated) override { m_Bytes.push_back(a_ui8Separated); }
    std::vector<uint8_t> m_Bytes;
};

class ZoneGame : public herogrouptest::HeroGame {
public:
    CKObject* GetHeroGroup() override { return m_pGroup; }
    CKObject* GetRhythmDevice() override { return m_pRhythm; }
    CKObject* m_pGroup = nullptr;
    CKObject* m_pRhythm = nullptr;
};

// Reference words past the hero group's: zones, then markers.
enum : int32_t {
    REF_ZONE = herogrouptest::REF_COUNT,  // kZones zones
    REF_MARKER = REF_ZONE + 16,           // kMarkers markers
    REF_PLAIN = REF_MARKER + 8,           // an object that is neither
    REF_ZONE_COUNT = REF_PLAIN + 1,
};

class ZoneFixture : public herogrouptest::HeroGroupFixture {
public:
    static constexpr int kZones = 16;
    static constexpr int kMarkers = 8;

    void SetUp() override {
        herogrouptest::HeroGroupFixture::SetUp();
        m_ZoneGame.m_pGroup = &m_Group;
        m_ZoneGame.m_pRhythm = nullptr;
        m_ZoneGame.m_bSecondPlayer = false;
        m_ZoneGame.m_iActiveController = -1;
        m_ZoneGame.m_Claims.clear();
        m_Rhythm.m_Bytes.clear();
        CKYellowPages::SetGameManager(&m_ZoneGame);
        m_View.m_Position = {0.0f, 0.0f, 0.0f};
        m_View.m_Direction = {0.0f, 0.0f, 1.0f};
        m_View.m_LastPlanes.clear();
        CKYellowPages::SetSrvCamera(&m_View);
        m_DetectOrder.clear();
        m_Resolver.m_Objects.resize(REF_ZONE_COUNT, nullptr);
        m_Zones.clear();
        m_Markers.clear();
        for (int i = 0; i < kZones; ++i) {
            m_Zones.emplace_back();
            m_Zones.back().m_DetectOrder = &m_DetectOrder;
            m_Resolver.m_Objects[size_t(REF_ZONE + i)] = &m_Zones.back();
        }
        for (int i = 0; i < kMarkers; ++i) {
            m_Markers.emplace_back();
            m_Resolver.m_Objects[size_t(REF_MARKER + i)] = &m_Markers.back();
        }
        m_Resolver.m_Objects[REF_PLAIN] = &m_aAids[0];
    }

    FakeZone& Zone(int a_i) { return m_Zones[size_t(a_i)]; }
    CNode& Marker(int a_i) { return m_Markers[size_t(a_i)]; }
    void PlaceMarker(int a_i, float a_fX, float a_fZ) { Marker(a_i).GetWorldMatrix()->m_Pos = {a_fX, 0.0f, a_fZ}; }

    // Loads a record into the object; false when it was refused.
    bool Load(CKObject* a_pObject, const testdata::Record& a_Record) {
        return scenetest::LoadRecord(a_pObject, testdata::RecordData(a_Record), &m_Resolver);
    }

    ZoneGame m_ZoneGame;
    HalfViewCamera m_View;
    RecordingRhythmDevice m_Rhythm;
    std::deque<FakeZone> m_Zones;
    std::deque<CNode> m_Markers;
    std::vector<const FakeZone*> m_DetectOrder;
};

}  // namespace zonetest
