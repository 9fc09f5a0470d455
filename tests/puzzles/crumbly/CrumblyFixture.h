#pragma once
// Crumbly zones over the pressure stones' world (the real heroes on an open navigation
// area, a mechanism group, the recording trigger service, the silent sound rig), with their
// component, models, grounds, a quake that shakes along the right axis of its base, a
// recording piece launcher and a camera whose view the test decides.
#include <gtest/gtest.h>

#include <vector>

#include "collision/volumes/CKBoundingSphere.h"
#include "core/math/CMatrix.h"
#include "effects/interfaces/CKProjectileInterfaces.h"
#include "effects/scene/CParticlesNodeFx.h"
#include "gameplay/motion/CKQuakeCpnt.h"
#include "gameplay/motion/CKQuakeCpntUpdater.h"
#include "gameplay/motion/CKSinCurve2DCpnt.h"
#include "puzzles/crumbly/CKCrumblyZoneCpnt.h"
#include "puzzles/crumbly/CKHkCrumblyZone.h"
#include "puzzles/crumbly/CKHkCrumblyZoneAnimated.h"
#include "puzzles/stones/StoneFixture.h"
#include "support/effects/RecordingProjectiles.h"
#include "support/gameplay/FakeCameraService.h"
#include "writers/gameplay/MotionRecords.h"
#include "writers/graphics/SpawnRecords.h"
#include "writers/puzzles/CrumblyRecords.h"

namespace crumblytest {

class CrumblyFixture : public stonetest::StoneFixture {
public:
    enum CrumblyRef : int32_t {
        REF_ZONE = 100,           // zones 100 to 103 (103 the animated one)
        REF_MODEL = 110,          // their intact models
        REF_RUBBLE = 120,         // their crumbled models
        REF_GROUND = 130,         // their intact grounds
        REF_CRUMBLED_GROUND = 140,
        REF_CPNT = 150,
        REF_DUST = 151,           // the component's one emitter
        REF_QUAKE = 160,
        REF_CURVE = 161,
        REF_UPDATER = 162,
        REF_ZONE_SOUNDS = 163,
        REF_PIECES = 164,
        REF_VOLUME = 170,
        REF_ZONE_NODE = 180,
    };
    static constexpr int kZones = 4;
    // The zones stand in a row along x, four cells apart, their models 0.5 up.
    static constexpr float kZoneAt[2] = {-4.5f, 4.5f};
    static constexpr float kQuakeDuration = 0.4f;
    static constexpr float kQuakeAmplitude = 0.1f;

    void SetUp() override {
        StoneFixture::SetUp();
        m_pSavedCamera = CKYellowPages::GetSrvCamera();
        CKYellowPages::SetSrvCamera(&m_Camera);
        m_Meca.m_Components.Append(&m_Cpnt);
        for (int i = 0; i < kZones; ++i) {
            m_Resolver.m_Objects[REF_ZONE + i] = &Zone(i);
            m_Resolver.m_Objects[REF_MODEL + i] = &m_aModels[i];
            m_Resolver.m_Objects[REF_RUBBLE + i] = &m_aRubble[i];
            m_Resolver.m_Objects[REF_GROUND + i] = &m_aGrounds[i];
            m_Resolver.m_Objects[REF_CRUMBLED_GROUND + i] = &m_aCrumbledGrounds[i];
            m_Resolver.m_Objects[REF_ZONE_NODE + i] = &m_aZoneNodes[i];
            PlaceNode(m_aModels[i], ZoneX(i), 0.5f, kZoneAt[1]);
            PlaceNode(m_aZoneNodes[i], ZoneX(i), 0.0f, kZoneAt[1]);
            // Each ground covers the 2 x 2 cells round its zone, the crumbled one the 2 x 2
            // cells a cell farther along +x.
            m_aGrounds[i].m_Box.m_Max = {ZoneX(i) + 1.0f, 0.2f, kZoneAt[1] + 1.0f};
            m_aGrounds[i].m_Box.m_Min = {ZoneX(i) - 1.0f, 0.0f, kZoneAt[1] - 1.0f};
            m_aCrumbledGrounds[i].m_Box.m_Max = {ZoneX(i) + 2.0f, 0.2f, kZoneAt[1] + 1.0f};
            m_aCrumbledGrounds[i].m_Box.m_Min = {ZoneX(i), 0.0f, kZoneAt[1] - 1.0f};
        }
        m_Resolver.m_Objects[REF_CPNT] = &m_Cpnt;
        m_Resolver.m_Objects[REF_DUST] = &m_Dust;
        m_Resolver.m_Objects[REF_QUAKE] = &m_Quake;
        m_Resolver.m_Objects[REF_CURVE] = &m_Curve;
        m_Resolver.m_Objects[REF_UPDATER] = &m_Updater;
        m_Resolver.m_Objects[REF_PIECES] = &m_Pieces;
        m_Resolver.m_Objects[REF_VOLUME] = &m_Volume;
        ASSERT_TRUE(Load(m_Cpnt, testdata::CrumblyCpntRecord({REF_DUST})));
        // The quake sways its base's right axis (output 0) on one sine curve.
        ASSERT_TRUE(Load(m_Curve, testdata::SinCurveRecord({kQuakeDuration, 4.0f, kQuakeAmplitude})));
        testdata::QuakeChannelSpec sway;
        sway.curve = REF_CURVE;
        sway.mask = 0x1;
        sway.weights = {1, 0, 0, 0};
        ASSERT_TRUE(Load(m_Quake, testdata::QuakeRecord(kQuakeDuration, {sway})));
        ASSERT_TRUE(Load(m_Updater, testdata::QuakeUpdaterRecord(REF_QUAKE)));
        ASSERT_EQ(m_Updater.AfterLoad(0), 1);

        CKWave* pWave = MakeWave(2.0f, 8000);
        m_pZoneSounds = Make<CKSoundDictionaryID>();
        m_pZoneSounds->m_ppSounds = new CKSound*[3];
        m_pZoneSounds->m_ui32Count = 3;
        for (int i = 0; i < 3; ++i) m_pZoneSounds->m_ppSounds[i] = MakeSound(pWave);
        m_Resolver.m_Objects[REF_ZONE_SOUNDS] = m_pZoneSounds;
    }
    void TearDown() override {
        for (int i = 0; i < kZones; ++i) Zone(i).Release();
        m_Cpnt.Release();
        m_Updater.Release();
        m_Quake.Release();
        m_Curve.Release();
        m_Meca.m_Components.m_ui32Count = 0;
        CKYellowPages::SetSrvCamera(m_pSavedCamera);
        m_Pieces.m_Launches.clear();
        StoneFixture::TearDown();
    }

    static float ZoneX(int a_iZone) { return kZoneAt[0] + 4.0f * float(a_iZone); }
    CKHkCrumblyZone& Zone(int a_iZone) {
        return a_iZone == kZones - 1 ? static_cast<CKHkCrumblyZone&>(m_Animated) : m_aZones[a_iZone];
    }

    // Zone i's models, grounds, node, sounds, component and lists (one operand each), life
    // 3 and press damage 1, heroes pressing and touching.
    static testdata::CrumblyZoneSpec Spec(int a_iZone = 0) {
        testdata::CrumblyZoneSpec spec;
        spec.hook.node = REF_ZONE_NODE + a_iZone;
        spec.sounds = REF_ZONE_SOUNDS;
        spec.intactModel = REF_MODEL + a_iZone;
        spec.crumbledModel = REF_RUBBLE + a_iZone;
        spec.intactGround = REF_GROUND + a_iZone;
        spec.crumbledGround = REF_CRUMBLED_GROUND + a_iZone;
        spec.cpnt = REF_CPNT;
        spec.onCrumbled.refs = {REF_OPERAND};
        spec.onShaken.refs = {REF_OPERAND};
        return spec;
    }
    // Loads the zone and brings it into play as the level does; the animated one with the
    // animation list and speed of its own given.
    void StartZone(const testdata::CrumblyZoneSpec& a_Spec, int a_iZone = 0,
                   int32_t a_i32OwnAnimations = testdata::kNoRef, float a_fOwnSpeed = 1.0f) {
        CKHkCrumblyZone& zone = Zone(a_iZone);
        if (a_iZone == kZones - 1)
            ASSERT_TRUE(Load(zone, testdata::AnimatedCrumblyZoneRecord(a_Spec, a_i32OwnAnimations, a_fOwnSpeed)));
        else
            ASSERT_TRUE(Load(zone, testdata::CrumblyZoneRecord(a_Spec)));
        ASSERT_EQ(zone.AfterLoad(0), 1);
        zone.ResetToInitial();
        zone.m_ui32Flags &= ~CKEntity::kInactiveBit;
        zone.OnActivate();
        zone.Restart(0);
    }
    // A frame as the mechanism group's bundle runs it: the group (the component), then the
    // zones that were started.
    void Frames(int a_iFrames, float a_fStep = kStep) {
        for (int i = 0; i < a_iFrames; ++i) {
            CKTimer* pFrame = NextFrame(a_fStep);
            m_Meca.Update(pFrame);
            for (int z = 0; z < kZones; ++z)
                if (Zone(z).GetNode()) Zone(z).Update(pFrame);
        }
    }
    // A contact of hero a_iHero, by default a press, from a point beside the zone.
    CKContactInfo HeroContact(int a_iHero, uint16_t a_ui16Flags = CKContactInfo::kPress, float a_fDx = 0.0f,
                              float a_fDz = 0.0f, int a_iZone = 0) {
        CKContactInfo contact;
        contact.m_ui16Flags = a_ui16Flags;
        contact.m_ui8Type = CKContactInfo::TYPE_HERO;
        contact.m_pObject = &m_aHeroes[a_iHero];
        contact.m_ui8HeroIndex = static_cast<uint8_t>(a_iHero);
        contact.m_vPosition = {ZoneX(a_iZone) + a_fDx, 0.5f, kZoneAt[1] + a_fDz};
        return contact;
    }
    // The hero lands: its contact comes in each frame it stays, after the zones' update (the
    // collision service runs after the bundles).
    void Land(int a_iHero = 0, int a_iZone = 0, int a_iFramesOn = 1) {
        for (int i = 0; i < a_iFramesOn; ++i) {
            Zone(a_iZone).OnContact(HeroContact(a_iHero, CKContactInfo::kPress, 0.0f, 0.0f, a_iZone));
            Frames(1);
        }
    }
    bool Shown(const CNode& a_Node) const { return !a_Node.IsFrozen(); }
    int Signals(const CKEventList& a_List) const { return m_Triggers.Count(&a_List); }

    CKHkCrumblyZone m_aZones[kZones - 1];
    CKHkCrumblyZoneAnimated m_Animated;
    CNode m_aModels[kZones];
    CNode m_aRubble[kZones];
    CNode m_aZoneNodes[kZones];
    CGround m_aGrounds[kZones];
    CGround m_aCrumbledGrounds[kZones];
    CKCrumblyZoneCpnt m_Cpnt;
    CParticlesNodeFx m_Dust;
    CKSinCurve2DCpnt m_Curve;
    CKQuakeCpnt m_Quake;
    CKQuakeCpntUpdater m_Updater;
    testdata::RecordingProjectiles m_Pieces;
    CKBoundingSphere m_Volume;
    CKSoundDictionaryID* m_pZoneSounds = nullptr;
    testdata::FakeCameraService m_Camera;
    CKService* m_pSavedCamera = nullptr;
};

}  // namespace crumblytest
