/*
 * Builds a level of three heroes from records and points everything their cues can touch at
 * objects that record what reached them. SetUp swaps the global services for its own, loads the
 * shadow service and the group, and fills m_aSpecs without loading the heroes, so a test can still
 * change a spec. StartLevel then loads, wires and places the heroes, and must run before any
 * helper that reads a kit. From there a test sets hero state, runs Cues at a chosen time, and
 * reads the recorders, the sound instances or the shadow service's active slots. TearDown releases
 * the heroes and puts the previous services back.
 */
#pragma once
// Three story heroes with what their cues reach: a sound list each on the silent audio
// twin, particle emitters in object list B, trails in list E, the aim marker in list D,
// hot spots at the feet, the hands and the shadow point, an effect service of recording
// nodes, a loaded shadow service and a collision service whose ground the test lays.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../hero/HeroFixture.h"
#include "collision/grounds/CGround.h"
#include "core/objects/CKYellowPages.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "devices/sound/SoundRig.h"
#include "gameplay/interfaces/CKFxInterfaces.h"
#include "graphics/anim/CKAnmKeyFrameController.h"
#include "gameplay/interfaces/CKParticlesNodeInterface.h"
#include "graphics/interfaces/CKSrvCollisionInterface.h"
#include "graphics/scene/CNode.h"
#include "graphics/scene/nodes/CSGHotSpot.h"
#include "graphics/shadows/CKShadowCpnt.h"
#include "graphics/shadows/CKSrvShadow.h"
#include "writers/graphics/GraphicsRecords.h"
#include "support/gameplay/RecordingEmitter.h"
#include "support/gameplay/RecordingFxData.h"
#include "support/gameplay/RecordingFxNode.h"
#include "support/gameplay/RecordingFxService.h"
#include "support/graphics/RecordingCollision.h"

namespace cuetest {

using Emitter = testdata::RecordingEmitter;
using FxData = testdata::RecordingFxData;

using herotest::Frame;

// A record is a callable that writes itself into the writer it is given, so it is run here on a
// fresh one to get plain bytes for LoadRecord.
inline std::vector<uint8_t> Bytes(const testdata::Record& a_Record) {
    testdata::ByteWriter out;
    a_Record(out);
    return out.bytes;
}

// Splash and Wave derive from this alias but inherit their constructors under the template's real
// name, RecordingFxNodeOf, because an alias adds no class name of its own.
template <class Interface>
using Node = testdata::RecordingFxNodeOf<Interface>;
using Explosion = testdata::RecordingExplosionNode;
using Cursor = testdata::RecordingCursorNode;
using Icon = testdata::RecordingIconNode;
using Trail = testdata::RecordingTrailNode;

// Keeps a copy of the point of each start. A call whose owner fails IsOwnedBy leaves no entry, so
// the size of m_Points counts accepted starts only.
class Splash : public Node<CKWaterSplashNodeInterface> {
public:
    using RecordingFxNodeOf::RecordingFxNodeOf;
    void StartAt(const CVector3* a_pPoint, void* a_pOwner) override {
        if (!IsOwnedBy(a_pOwner)) return;
        m_Points.push_back(*a_pPoint);
    }
    std::vector<CVector3> m_Points;
};

// Records the points an owner moves the wave through, in call order, with the same owner check as
// the splash.
class Wave : public Node<CKWaterWaveNodeInterface> {
public:
    using RecordingFxNodeOf::RecordingFxNodeOf;
    void SetPoint(const CVector3* a_pPoint, void* a_pOwner) override {
        if (IsOwnedBy(a_pOwner)) m_Points.push_back(*a_pPoint);
    }
    // Latches: once the owner has ended the wave, a later call by someone else cannot turn the
    // flag back to false.
    void EndWave(void* a_pOwner) override { m_bEnded = m_bEnded || IsOwnedBy(a_pOwner); }
    std::vector<CVector3> m_Points;
    bool m_bEnded = false;
};

// The game manager besides: the gauge and the dive hint as they are shown.
class CueGameManager : public herotest::HeroGameManager {
public:
    // One entry per gauge call, in the order the calls came. The value means the duration for
    // "show" and the gauge's value for "set", and is 0 for "hide"; the gauge number itself is not
    // kept.
    struct Gauge {
        std::string call;
        uint8_t hero;
        float value;
    };
    void ShowBarGauge(uint8_t, uint8_t a_ui8Hero, float a_fDuration) override {
        m_Gauge.push_back({"show", a_ui8Hero, a_fDuration});
    }
    void SetBarGauge(uint8_t, uint8_t a_ui8Hero, float a_fValue) override {
        m_Gauge.push_back({"set", a_ui8Hero, a_fValue});
    }
    void HideBarGauge(uint8_t a_ui8Gauge, uint8_t a_ui8Hero) override {
        // The base still gets the call, so whatever HeroGameManager does on a hide is kept beside
        // the new entry.
        HeroGameManager::HideBarGauge(a_ui8Gauge, a_ui8Hero);
        m_Gauge.push_back({"hide", a_ui8Hero, 0.0f});
    }
    // Shows and hides go into one list so that their order can be checked: a show followed by a
    // hide leaves {true, false}.
    void ShowDiveHint() override { m_DiveHints.push_back(true); }
    void HideDiveHint() override { m_DiveHints.push_back(false); }
    std::vector<Gauge> m_Gauge;
    std::vector<bool> m_DiveHints;
};

class CueFixture : public soundtest::SoundRig {
protected:
    // Reference numbers the records use in place of pointers. Hero i is REF_HERO + i (10 to 12)
    // and its node REF_NODE + i (20 to 22), so the bases must stay at least kHeroes apart.
    enum Ref : int32_t { REF_GROUP = 1, REF_HERO = 10, REF_NODE = 20 };
    static constexpr int kHeroes = 3;
    static constexpr uint32_t kSounds = 36;
    // Node classes of the pools.
    static constexpr int32_t kSplashClass = 9001, kWaveClass = 9002, kCursorClass = 9003, kIconClass = 9004,
                             kBlastClass = 9005;
    // Hot spots of heroes 0 and 1: the hands (2, 3), the feet (6, 7) and the first shadow
    // point (8); hero 2's hot spot 0 is its lower body point and its shadow point.
    static constexpr uint8_t kHandSpots[2] = {2, 3}, kFootSpots[2] = {6, 7}, kShadowSpot = 8;

    // Each hero's own things, hung on it by WireHero.
    struct Kit {
        // Held through unique_ptr because the hero keeps raw addresses: when the vector grows,
        // only the pointers move and the emitters stay where they are.
        std::vector<std::unique_ptr<Emitter>> emitters;
        std::vector<std::unique_ptr<Trail>> trails;
        CNode marker;
        // Null until WireHero sets it, so Plays and Sound need StartLevel first.
        CKSoundDictionaryID* sounds = nullptr;
        std::map<uint8_t, std::unique_ptr<CNode>> spotNodes;
        // Declared after spotNodes so that the hot spots, which point at those nodes, are
        // destroyed before them.
        std::map<uint8_t, std::unique_ptr<CSGHotSpot>> spots;
    };

    void SetUp() override {
        SoundRig::SetUp();
        // Read before the setters below replace them, since TearDown can only restore what was
        // saved here.
        m_pPreviousGame = CKYellowPages::GetGameManager();
        m_pPreviousFx = CKYellowPages::GetSrvFx();
        m_pPreviousCollision = CKYellowPages::GetSrvCollision();
        m_pPreviousShadow = CKYellowPages::GetSrvShadow();
        CKYellowPages::SetGameManager(&m_Game);
        CKYellowPages::SetSrvFx(&m_Fx);
        m_Ground.SetGround(true);
        CKYellowPages::SetSrvCollision(&m_Ground);
        // Drops any older message, so that the text printed by a failed load below belongs to that
        // load.
        ClearLastRecordError();

        m_pShadows = static_cast<CKSrvShadow*>(CreateObjectById(CKSrvShadow::kClassId));
        ASSERT_NE(m_pShadows, nullptr);
        ASSERT_TRUE(scenetest::LoadRecord(m_pShadows, Bytes(testdata::ShadowServiceRecord({8, 8})), nullptr))
            << LastRecordError();
        CKYellowPages::SetSrvShadow(m_pShadows);
        ASSERT_TRUE(scenetest::LoadRecord(&m_ShadowLook, Bytes(testdata::ShadowComponentRecord({})), nullptr));

        // Data and pools are tied by the class number: m_SplashData and both splash nodes carry
        // 9001, the key of this pool. Attack, bump, charge, burst, slam and smash data all carry
        // kBlastClass, so they share the four nodes of m_Blasts.
        for (auto* p : {&m_Splash, &m_Splash2}) m_Fx.m_Pools[{kSplashClass, 0}].push_back(p);
        m_Fx.m_Pools[{kWaveClass, 0}].push_back(&m_Wave);
        for (auto* p : {&m_Cursors[0], &m_Cursors[1]}) m_Fx.m_Pools[{kCursorClass, 0}].push_back(p);
        for (auto* p : {&m_Icons[0], &m_Icons[1]}) m_Fx.m_Pools[{kIconClass, 0}].push_back(p);
        for (Explosion& blast : m_Blasts) m_Fx.m_Pools[{kBlastClass, 0}].push_back(&blast);

        // Registered before the group is loaded, because its record names the heroes by these
        // numbers. The hero objects themselves are still unloaded at that point.
        m_Resolver.m_Objects[REF_GROUP] = &m_Group;
        for (int i = 0; i < kHeroes; ++i) {
            m_Resolver.m_Objects[REF_HERO + i] = &m_aHeroes[i];
            m_Resolver.m_Objects[REF_NODE + i] = &m_aNodes[i];
        }
        testdata::HeroGroupSpec group;
        group.heroes = {REF_HERO, REF_HERO + 1, REF_HERO + 2};
        ASSERT_TRUE(
            scenetest::LoadRecord(&m_Group, testdata::RecordData(testdata::HeroGroupRecord(group)), &m_Resolver));
        for (int i = 0; i < kHeroes; ++i) {
            testdata::HeroSpec& spec = m_aSpecs[i];
            spec = testdata::StoryHeroSpec(static_cast<uint8_t>(i), REF_GROUP);
            spec.hook.node = REF_NODE + i;
            spec.followed = spec.startFollowed = 0;
            spec.controller = spec.startController = static_cast<uint8_t>(i);
            // Heroes stand 4 apart on x, at 0, 4 and 8. WireHero uses the same step for the hot
            // spots, so the two must change together.
            spec.startPosition = {4.0f * i, 0.0f, 0.0f};
            spec.Tuning(42) = 0.9f;    // a self-led hero's volume
            spec.Tuning(43) = 0.4f;    // a follower's
            spec.Tuning(62) = 0.0f;    // the gauge refills at once
            // The array begins at byte 88, hence the subtraction: byte 96 is index 8 and byte 101
            // is index 13.
            spec.bytes[96 - 88] = 25;  // the footstep points
            spec.bytes[97 - 88] = 75;
            spec.bytes[98 - 88] = 40;  // the hand holds
            spec.bytes[99 - 88] = 90;
            spec.bytes[101 - 88] = 0;  // no shout
        }
    }
    void TearDown() override {
        // The service lets the casters go while the heroes still hold them.
        CKYellowPages::SetSrvShadow(m_pPreviousShadow);
        m_pShadows->Release();
        DestroyObject(m_pShadows);
        // The heroes go before the group and before the game, effect and collision services are
        // put back, so a release that reaches for one of those still finds the fixture's own.
        for (CKHkY6Hero& hero : m_aHeroes) hero.Release();
        m_Group.Release();
        CKYellowPages::SetSrvCollision(m_pPreviousCollision);
        CKYellowPages::SetSrvFx(m_pPreviousFx);
        CKYellowPages::SetGameManager(m_pPreviousGame);
        ClearLastRecordError();
        SoundRig::TearDown();
    }

    // Loads the heroes from m_aSpecs, hangs their kits on them and places them.
    void StartLevel() {
        // A failed assertion here returns from StartLevel only. The test body carries on unless it
        // checks HasFatalFailure itself.
        for (int i = 0; i < kHeroes; ++i)
            ASSERT_TRUE(scenetest::LoadRecord(&m_aHeroes[i], testdata::RecordData(testdata::HeroRecord(m_aSpecs[i])),
                                              &m_Resolver))
                << LastRecordError();
        m_Group.AfterLoad(0);
        // One wave serves all 108 sounds, 36 for each of the three heroes; what tells plays apart
        // is the sound, not the wave.
        CKWave* pWave = MakeWave(2.0f, 8000);
        for (int i = 0; i < kHeroes; ++i) {
            m_aHeroes[i].AfterLoad(0);
            // Must follow the hero's load, because it writes into the object list and hot spot
            // arrays the hero already has to hold.
            WireHero(i, pWave);
        }
        m_Group.PlaceFromState();
        for (CKHkY6Hero& hero : m_aHeroes) hero.PlaceFromState();
    }

    void WireHero(int a_iHero, CKWave* a_pWave) {
        CKHkY6Hero& hero = m_aHeroes[a_iHero];
        Kit& kit = m_aKits[a_iHero];
        const uint8_t ui8Hero = static_cast<uint8_t>(a_iHero);
        // The group gives the list's length for this hero, and emitter i of the kit goes into slot
        // i, so EmitterOf takes the same index as the hero's list B.
        for (uint8_t i = 0; i < m_Group.GetObjectListBCount(ui8Hero); ++i) {
            kit.emitters.push_back(std::make_unique<Emitter>());
            hero.m_ppObjectListB[i] = kit.emitters.back().get();
        }
        for (uint8_t i = 0; i < m_Group.GetObjectListECount(ui8Hero); ++i) {
            kit.trails.push_back(std::make_unique<Trail>());
            hero.m_ppObjectListE[i] = kit.trails.back().get();
        }
        if (m_Group.GetObjectListDCount(ui8Hero) > 0) hero.m_ppObjectListD[0] = &kit.marker;
        kit.sounds = Make<CKSoundDictionaryID>();
        // The new slots hold no valid pointers until the loop below has filled all 36; the hero
        // gets the list only after that.
        kit.sounds->m_ppSounds = new CKSound*[kSounds];
        kit.sounds->m_ui32Count = kSounds;
        for (uint32_t i = 0; i < kSounds; ++i) {
            CKSound* pSound = MakeSound(a_pWave);
            // Every play adds an instance: the test counts them.
            pSound->m_ui32Flags |= CKSound::MULTI_INSTANCE;
            // Set far above what a test plays, so that the limit does not cap the number Plays
            // returns.
            pSound->m_i32InstanceLimit = 1000;
            kit.sounds->m_ppSounds[i] = pSound;
        }
        hero.m_pObjectI = kit.sounds;
        // The effect data is shared by all three heroes, so a test has to tell heroes apart by the
        // owner or the point of an effect, not by its data.
        hero.m_pObjectG = &m_SplashData;
        hero.m_pObjectH = &m_WaveData;
        hero.m_pShadowObject = &m_ShadowLook;
        for (CKObject*& p : hero.m_apShadowNodes) p = &m_ShadowLook;
        hero.m_pCursorFxData = &m_CursorData;
        hero.m_pInputIconFxData = &m_IconData;
        for (uint32_t i = 0; i < CKHkY6Hero::kAttackFxCount; ++i) hero.m_apAttackFxData[i] = &m_AttackData[i];
        hero.m_pBumpFxData = &m_BumpData;
        hero.m_pChargeFxData = &m_ChargeData;
        hero.m_pBurstFxData = &m_BurstData;
        hero.m_pSlamFxData = &m_SlamData;
        hero.m_pSmashFxData = &m_SmashData;
        // The hot spots, each on a node of its own a little off the hero's start.
        const float fX = 4.0f * a_iHero;
        auto spot = [&](uint8_t a_ui8Index, float a_fDx, float a_fY) {
            auto& node = kit.spotNodes[a_ui8Index] = std::make_unique<CNode>();
            // Both matrices get the position, so it reads the same from either without a scene
            // update. Hero 1's first hand, for example, lies at x = 4 - 0.3 = 3.7 and y = 1.2.
            node->GetModellingMatrix()->m_Pos = node->GetWorldMatrix()->m_Pos = {fX + a_fDx, a_fY, 0.0f};
            auto& hotSpot = kit.spots[a_ui8Index] = std::make_unique<CSGHotSpot>();
            hotSpot->m_pTarget = node.get();
            hero.m_ppHotSpots[a_ui8Index] = hotSpot.get();
        };
        if (a_iHero < 2) {
            spot(kHandSpots[0], -0.3f, 1.2f);
            spot(kHandSpots[1], 0.3f, 1.2f);
            spot(kFootSpots[0], -0.1f, 0.05f);
            spot(kFootSpots[1], 0.1f, 0.05f);
            spot(kShadowSpot, 0.0f, 0.1f);
        } else {
            spot(0, 0.0f, 0.3f);
        }
    }

    // Channel 0's time, and how far it moved in the frame.
    void SetAnimationTime(CKHkY6Hero& a_Hero, float a_fTime, float a_fAdvance) {
        // The time given is where the channel stands after the frame: 0.3 with an advance of 0.1
        // means the frame ran from 0.2 to 0.3. The hero must have a controller on channel 0, or
        // the assertion returns with nothing changed.
        CKAnmKeyFrameController* pController = a_Hero.GetChannelController(0);
        ASSERT_NE(pController, nullptr);
        pController->m_fTime = a_fTime;
        a_Hero.m_fLastAdvance = a_fAdvance;
    }
    // The hero's cue pass at a time.
    void Cues(CKHkY6Hero& a_Hero, float a_fSeconds) {
        m_Frame.At(a_fSeconds);
        // Runs the cue pass alone, not the hero's whole frame, so flags and times a test has set
        // by hand go straight into it.
        a_Hero.UpdateCues(&m_Frame);
    }
    // Plays of entry a_ui32Index of the hero's sound list so far.
    int Plays(int a_iHero, uint32_t a_ui32Index) {
        return static_cast<int>(m_aKits[a_iHero].sounds->m_ppSounds[a_ui32Index]->m_Instances.Count());
    }
    CKSound* Sound(int a_iHero, uint32_t a_ui32Index) { return m_aKits[a_iHero].sounds->m_ppSounds[a_ui32Index]; }
    Emitter& EmitterOf(int a_iHero, uint32_t a_ui32Index) { return *m_aKits[a_iHero].emitters[a_ui32Index]; }
    // Walks the active slots of both classes and compares addresses only. The caster is not read
    // through the pointer, so a test may ask about one the hero has already let go.
    bool IsActiveCaster(const CKShadowCaster* a_pCaster) const {
        for (int iClass = 0; iClass < 2; ++iClass)
            for (auto* p = m_pShadows->GetActiveSlots(iClass); p; p = p->m_pNext)
                if (p->m_pCaster == a_pCaster) return true;
        return false;
    }

    CueGameManager m_Game;
    CKGameManagerInterface* m_pPreviousGame = nullptr;
    CKService* m_pPreviousFx = nullptr;
    CKService* m_pPreviousCollision = nullptr;
    CKService* m_pPreviousShadow = nullptr;
    testdata::RecordingFxService m_Fx;
    testdata::RecordingCollision m_Ground;
    CKSrvShadow* m_pShadows = nullptr;
    CKShadowCpnt m_ShadowLook;
    testdata::MapResolver m_Resolver;
    herotest::TestHeroGroup m_Group;
    // The heroes hold raw pointers to the kits and effect objects declared below, which are
    // destroyed before them. Releasing the heroes in TearDown, ahead of any member's destruction,
    // is what keeps those pointers valid while they are in use.
    CKHkY6Hero m_aHeroes[kHeroes];
    CNode m_aNodes[kHeroes];
    testdata::HeroSpec m_aSpecs[kHeroes];
    Kit m_aKits[kHeroes];
    Frame m_Frame;

    FxData m_SplashData{kSplashClass}, m_WaveData{kWaveClass}, m_CursorData{kCursorClass}, m_IconData{kIconClass};
    // One initialiser per attack effect, each naming the class. If kAttackFxCount grows, add
    // entries here, since an entry left out would not get kBlastClass.
    FxData m_AttackData[CKHkY6Hero::kAttackFxCount] = {FxData{kBlastClass}, FxData{kBlastClass}, FxData{kBlastClass},
                                                       FxData{kBlastClass}, FxData{kBlastClass}, FxData{kBlastClass}};
    FxData m_BumpData{kBlastClass}, m_ChargeData{kBlastClass}, m_BurstData{kBlastClass}, m_SlamData{kBlastClass},
        m_SmashData{kBlastClass};
    Splash m_Splash{kSplashClass}, m_Splash2{kSplashClass};
    Wave m_Wave{kWaveClass};
    Cursor m_Cursors[2] = {Cursor{kCursorClass}, Cursor{kCursorClass}};
    Icon m_Icons[2] = {Icon{kIconClass}, Icon{kIconClass}};
    Explosion m_Blasts[4] = {Explosion{kBlastClass}, Explosion{kBlastClass}, Explosion{kBlastClass},
                             Explosion{kBlastClass}};
};

}  // namespace cuetest
