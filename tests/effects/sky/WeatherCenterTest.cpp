// The weather centre and its presets: the records (saved as read, refused when they lie),
// the stack of requests with its base entry that never goes, blends pushed and popped,
// the messages and the query, and what the sky's nodes and the screen show.
#include <functional>

#include "SkyFixture.h"
#include "core/memory/CBlockPool.h"
#include "core/objects/CKQueryBinding.h"
#include "core/objects/CKYellowPages.h"
#include "effects/sky/CKHkWeatherCenter.h"
#include "effects/sky/CKWeatherPreset.h"
#include "gameplay/level/CKGrpLevelManager.h"

using namespace skytest;

namespace {

// Positions in m_Resolver.m_Objects, which SetUp fills in this same order; kOtherRef (9) is the
// plain CNode at its end. Inserting a name here means inserting an object there.
enum : int32_t { kTankRef, kCloudsRef, kClearRef, kStormRef, kBareRef, kLiveRef, kSkyRef, kLayerRef, kExtraRef, kOtherRef };
// Positions in the centre's own preset list, not in the resolver's table: kStorm is 1 here while
// kStormRef is 3. They index m_apPresets as well.
enum : uint8_t { kClear, kStorm, kBare };

// The fair-weather base: its red 100 and blue 250 are the values that later checks look for when
// the clear sky is back.
testdata::WeatherPresetSpec ClearSpec() {
    testdata::WeatherPresetSpec spec;
    spec.skyColour = {100, 150, 250, 255};
    spec.layerColour = {255, 255, 255, 255};
    spec.flags = CKWeatherPreset::kCloudsOn;
    spec.clouds.cloudCount = 10;
    return spec;
}

// Differs from ClearSpec in each value the tests follow: red 40, 60 clouds, a layer of alpha 128,
// and the extra node hidden.
testdata::WeatherPresetSpec StormSpec() {
    testdata::WeatherPresetSpec spec;
    spec.skyColour = {40, 40, 60, 255};
    spec.layerColour = {80, 80, 80, 128};
    spec.flags = CKWeatherPreset::kCloudsOn | CKWeatherPreset::kNoExtra;
    spec.clouds.cloudCount = 60;
    spec.clouds.height = 18.0f;
    spec.clouds.windSpeed = 8.0f;
    spec.scrollU = 0.5f;
    return spec;
}

// Leaves out kCloudsOn but still sets a height of 50, so a blend towards it can be recognised
// although it shows no clouds.
testdata::WeatherPresetSpec BareSpec() {
    testdata::WeatherPresetSpec spec;
    spec.skyColour = {10, 20, 30, 255};
    spec.flags = CKWeatherPreset::kNoSky | CKWeatherPreset::kNoLayer;
    spec.clouds.cloudCount = 0;
    spec.clouds.height = 50.0f;
    return spec;
}

class WeatherCenter : public SkyFixture {
protected:
    // The display in CKYellowPages is shared by the whole process, so the old one is kept for
    // TearDown to put back. The clear colour 0x123456 is a marker: a later reading of 0 proves
    // that the centre reset it.
    void SetUp() override {
        SkyFixture::SetUp();
        InitBlockPools();  // the stack's entries
        m_pSavedDisplay = CKYellowPages::GetDisplay();
        CKYellowPages::SetDisplay(&m_Display);
        m_Display.SetClearColour(0x123456);
        m_pTankGeometry = MakeTank(1000, testdata::kCloudTankArrays);
        m_pClouds = Make<CCloudsNodeFx>();
        for (auto*& p : m_apPresets) p = Make<CKWeatherPreset>();
        m_pLive = Make<CKWeatherPreset>();
        m_pSky = Make<CNode>();
        m_pLayer = Make<CNode>();
        m_pExtra = Make<CNode>();
        AddRenderable(m_pSky, MakeGeometry(0, 0, 0, 1));
        AddRenderable(m_pSky, MakeGeometry(0, 0, 0, 1));
        AddRenderable(m_pLayer, MakeGeometry(0, 0, 0, 1));
        // Must follow the order of the kTankRef enum, since the records refer to objects by these
        // positions.
        m_Resolver.m_Objects = {m_pTankGeometry, m_pClouds, m_apPresets[0], m_apPresets[1], m_apPresets[2],
                                m_pLive, m_pSky, m_pLayer, m_pExtra, Make<CNode>()};
        testdata::CloudsNodeSpec clouds;
        // The tank appears twice in the record, as the node's renderable and as the geometry the
        // clouds write to. LoadClouds is not used here because it would replace the resolver's
        // table and make a node that the table does not hold.
        clouds.node.firstRenderable = kTankRef;
        clouds.geometry = kTankRef;
        ASSERT_TRUE(scenetest::LoadRecord(m_pClouds, Bytes(testdata::CloudsNodeRecord(clouds)), &m_Resolver));
        m_pClouds->AfterLoad(0);
        const testdata::WeatherPresetSpec specs[3] = {ClearSpec(), StormSpec(), BareSpec()};
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(scenetest::LoadRecord(m_apPresets[i], Bytes(testdata::WeatherPresetRecord(specs[i])), &m_Resolver))
                << LastRecordError();
    }
    // The shared pointer is put back while m_Display still exists, so it never dangles. The pools
    // are freed only after the base class has torn down, so that stack entries still held until
    // then keep their memory.
    void TearDown() override {
        CKYellowPages::SetDisplay(m_pSavedDisplay);
        SkyFixture::TearDown();
        FreeBlockPools();
    }
    // A valid record with all references filled in; the refusal test spoils one field of a fresh
    // copy for each case.
    static testdata::WeatherCenterSpec CentreSpec() {
        testdata::WeatherCenterSpec spec;
        spec.sky = kSkyRef;
        spec.layer = kLayerRef;
        spec.extra = kExtraRef;
        spec.clouds = kCloudsRef;
        spec.presets = {kClearRef, kStormRef, kBareRef};
        spec.live = kLiveRef;
        return spec;
    }
    // AfterLoad is called whatever the result, so a refused centre goes through the same start as
    // a good one. Callers check m_bLoaded.
    CKHkWeatherCenter* LoadCentre(const testdata::WeatherCenterSpec& a_Spec = CentreSpec()) {
        CKHkWeatherCenter* pCentre = Make<CKHkWeatherCenter>();
        m_bLoaded = scenetest::LoadRecord(pCentre, Bytes(testdata::WeatherCenterRecord(a_Spec)), &m_Resolver);
        pCentre->AfterLoad(0);
        return pCentre;
    }
    // Updates the centre alone. The cloud layer gets no Update of its own here, so changes seen in
    // it come through the centre.
    void Tick(CKHkWeatherCenter* a_pCentre, float a_fDt) {
        m_fClock += a_fDt;
        m_Timer.Set(m_fClock, a_fDt);
        a_pCentre->Update(&m_Timer);
    }
    // Blends are written into the working preset, so this is the colour now shown and not that of
    // one of the three source presets.
    CColor Sky() const { return m_pLive->m_SkyColour; }

    CDisplay m_Display;
    CKDisplayInterface* m_pSavedDisplay = nullptr;
    CParticleGeometry* m_pTankGeometry = nullptr;
    CCloudsNodeFx* m_pClouds = nullptr;
    CKWeatherPreset* m_apPresets[3] = {};
    CKWeatherPreset* m_pLive = nullptr;
    CNode *m_pSky = nullptr, *m_pLayer = nullptr, *m_pExtra = nullptr;
    // Only the addresses are used, as the keys that tell one requester's stack entry from
    // another's; the values do not matter.
    int m_iKeyA = 0, m_iKeyB = 0;
};

}  // namespace

TEST_F(WeatherCenter, LoadsShowsItsFirstPresetAndSavesWhatItRead) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    EXPECT_EQ(pCentre->m_ui8PresetCount, 3u);
    // The base entry alone makes a depth of 1, so each push in the later tests counts from there.
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
    EXPECT_EQ(pCentre->GetBasePreset(), kClear);
    EXPECT_TRUE(pCentre->m_ui32Flags & CKEntity::kInactiveBit);
    EXPECT_EQ(Sky().b, 250);
    EXPECT_TRUE(m_pClouds->IsEnabled());
    EXPECT_EQ(m_pClouds->m_Current.m_ui32CloudCount, 10u);
    EXPECT_FALSE(m_pSky->IsFrozen());
    EXPECT_EQ(m_Display.GetClearColour(), 0u) << "a shown sky gives the screen its default colour back";

    // Saved as it stands: after loading it waits, inactive, for its sector.
    testdata::WeatherCenterSpec saved = CentreSpec();
    saved.hook.flags = CKEntity::kInactiveBit;
    // Turns object pointers back into table positions, so the saved references can be compared
    // byte for byte with those of the spec.
    scenetest::TableWriter writer(m_Resolver.m_Objects);
    EXPECT_EQ(scenetest::SavedRecord(pCentre, &writer), Bytes(testdata::WeatherCenterRecord(saved)));
    EXPECT_EQ(scenetest::SavedRecord(m_apPresets[kStorm]), Bytes(testdata::WeatherPresetRecord(StormSpec())));
}

TEST_F(WeatherCenter, RecordsThatLieAreRefusedAndTheCentreStaysHarmless) {
    struct BadCase {
        const char* name;
        std::function<void(testdata::WeatherCenterSpec&)> spoil;
        const char* says;
    };
    // Each case breaks one thing in an otherwise valid record, and the text must appear in the
    // error, so a refusal for another reason does not pass. With three presets the valid indices
    // are 0 to 2, which makes 3 the first bad one.
    const BadCase cases[] = {
        {"no presets", [](auto& s) { s.presets.clear(); }, "0 presets"},
        {"a preset that is a node", [](auto& s) { s.presets[1] = kOtherRef; }, "preset 1 is no weather preset"},
        {"a preset missing", [](auto& s) { s.presets[2] = testdata::kNoRef; }, "preset 2"},
        {"no working preset", [](auto& s) { s.live = testdata::kNoRef; }, "no working preset"},
        {"its own weather past the presets", [](auto& s) { s.defaultPreset = 3; }, "preset 3, past"},
        {"a cloud layer that is a preset", [](auto& s) { s.clouds = kClearRef; }, "another kind"},
        {"a count past the record", [](auto& s) { s.presetCount = 200; }, "cut short"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLastRecordError();
        testdata::WeatherCenterSpec spec = CentreSpec();
        c.spoil(spec);
        CKHkWeatherCenter* pCentre = LoadCentre(spec);
        EXPECT_FALSE(m_bLoaded);
        EXPECT_NE(std::string(LastRecordError()).find(c.says), std::string::npos) << LastRecordError();
        EXPECT_EQ(pCentre->m_ui8PresetCount, 0u);
        EXPECT_EQ(pCentre->m_pLive, nullptr);
        // Nothing to show: every operation passes over it.
        pCentre->SetPreset(0);
        pCentre->PushPreset(0, 1.0f, &m_iKeyA);
        pCentre->PopPreset(0, 1.0f, &m_iKeyA);
        // Index 0 would be valid in a loaded centre, so it is the empty preset list that has to
        // stop the message. The message still counts as handled and returns 0.
        uint8_t ui8Preset = 0;
        EXPECT_EQ(pCentre->HandleMessage(CKHkWeatherCenter::kMsgSetLevelPreset, &ui8Preset), 0);
        pCentre->Restart(0);
        Tick(pCentre, 0.1f);
        // Zero and not 1: a refused centre does not even have a base entry, and neither Restart
        // nor the push has made one.
        EXPECT_EQ(pCentre->GetStackDepth(), 0u);
    }
    // A preset whose cloud set is past the slots.
    testdata::WeatherPresetSpec many = StormSpec();
    // One more than the 100 slots, the smallest count that must be refused. The preset's own count
    // has to stay 0.
    many.clouds.cloudCount = 101;
    CKWeatherPreset* pPreset = Make<CKWeatherPreset>();
    EXPECT_FALSE(scenetest::LoadRecord(pPreset, Bytes(testdata::WeatherPresetRecord(many)), &m_Resolver));
    EXPECT_NE(std::string(LastRecordError()).find("100 slots"), std::string::npos);
    EXPECT_EQ(pPreset->m_Clouds.m_ui32CloudCount, 0u);
}

TEST_F(WeatherCenter, ASecondPushRestartsTheBlendFromThePresetLastSet) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pCentre->PushPreset(kStorm, 1.05f, &m_iKeyA);
    EXPECT_EQ(pCentre->m_fBlendProgress, 0.0f);
    EXPECT_EQ(m_pClouds->m_fBlendProgress, 0.0f);
    Tick(pCentre, 0.42f);  // 40 %
    // 0.42 s of 1.05 s is 0.4, so red is 60 + 16 = 76. The tolerance of 1 allows for rounding and
    // for the colour being stored as a whole byte.
    EXPECT_NEAR(Sky().r, 0.6f * 100 + 0.4f * 40, 1.0f);
    // Another request before the end: from the preset last set (clear) to the new one.
    testdata::WeatherPresetSpec dusk = StormSpec();
    dusk.skyColour = {200, 100, 0, 255};
    // Loads new values into the preset object the centre already points to, so kBare now means
    // this dusk sky without the centre being loaded again.
    ASSERT_TRUE(scenetest::LoadRecord(m_apPresets[kBare], Bytes(testdata::WeatherPresetRecord(dusk)), &m_Resolver));
    pCentre->PushPreset(kBare, 2.0f, &m_iKeyB);
    EXPECT_EQ(pCentre->m_fBlendProgress, 0.0f);
    // The storm blend never reached its end, so the storm did not become the starting point. Red
    // therefore goes back from about 76 to 100 and blends on from there.
    EXPECT_EQ(pCentre->m_ui8From, kClear);
    EXPECT_EQ(pCentre->m_ui8To, kBare);
    Tick(pCentre, 0.5f);  // 25 %
    // 0.5 s of 2 s is exactly 0.25. Red is 75 + 50 = 125; green is 112.5 + 25 = 137.5, which the
    // cast cuts to 137.
    EXPECT_EQ(Sky().r, uint8_t(0.75f * 100 + 0.25f * 200));
    EXPECT_EQ(Sky().g, uint8_t(0.75f * 150 + 0.25f * 100));
    // 0.25 + 0.8 would be 1.05, so this tick runs past the end. Progress has to stop at exactly 1,
    // and only now does the starting preset move on to kBare.
    Tick(pCentre, 1.6f);
    EXPECT_EQ(pCentre->m_fBlendProgress, 1.0f);
    EXPECT_EQ(pCentre->m_ui8From, kBare);
    EXPECT_EQ(Sky().r, 200);
    // The base, the storm and kBare: a push that interrupts a blend adds an entry and does not
    // replace the one before it.
    EXPECT_EQ(pCentre->GetStackDepth(), 3u);
}

TEST_F(WeatherCenter, PoppingAnEntryBelowTheTopChangesNothingVisible) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    // A duration of 0 skips the blend, so the checks that follow need no tick in between.
    pCentre->PushPreset(kStorm, 0.0f, &m_iKeyA);  // at once
    pCentre->PushPreset(kBare, 0.0f, &m_iKeyB);
    EXPECT_TRUE(m_pSky->IsFrozen());
    EXPECT_FALSE(m_pClouds->IsEnabled());
    // Still 0 although the sky is already hidden: the new clear colour arrives with the next
    // update.
    EXPECT_EQ(m_Display.GetClearColour(), 0u);
    Tick(pCentre, 0.1f);
    // The sky colour {10, 20, 30} with red in the lowest byte: 30 is 0x1E, 20 is 0x14 and 10 is
    // 0x0A.
    EXPECT_EQ(m_Display.GetClearColour(), 0x1E140Au) << "without its sky the screen is cleared in the sky colour";

    // An entry is found by preset and key together. Key B is on the stack, but with kBare, so this
    // pair matches nothing.
    pCentre->PopPreset(kStorm, 0.5f, &m_iKeyB);  // not B's entry: nothing
    EXPECT_EQ(pCentre->GetStackDepth(), 3u);
    pCentre->PopPreset(kStorm, 0.5f, &m_iKeyA);  // below the top
    EXPECT_EQ(pCentre->GetStackDepth(), 2u);
    // The pop asked for 0.5 s, yet no blend starts, because the top entry and so the weather shown
    // is still the same.
    EXPECT_EQ(pCentre->m_fBlendProgress, 1.0f);
    EXPECT_TRUE(m_pSky->IsFrozen());
    EXPECT_FALSE(m_pClouds->IsEnabled());
    EXPECT_EQ(pCentre->GetTopPreset(), kBare);

    // The top popped at once: the clear sky is back.
    pCentre->PopPreset(kBare, 0.0f, &m_iKeyB);
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
    EXPECT_FALSE(m_pSky->IsFrozen());
    EXPECT_TRUE(m_pClouds->IsEnabled());
    EXPECT_EQ(Sky().b, 250);
}

TEST_F(WeatherCenter, TheBaseEntryIsNeverPopped) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    // The base entry is stored under the centre's own address, so this pair does match it; what
    // keeps it is the rule for the base and not a failed search.
    pCentre->PopPreset(kClear, 0.0f, pCentre);
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
    // The level's own weather changed by the script: popping it by its new preset, under
    // the centre's own key, still leaves it.
    uint8_t ui8Preset = kStorm;
    EXPECT_EQ(pCentre->HandleMessage(CKHkWeatherCenter::kMsgSetLevelPreset, &ui8Preset), 0);
    EXPECT_EQ(pCentre->GetBasePreset(), kStorm);
    pCentre->PopPreset(kStorm, 0.0f, pCentre);
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
    // After a restart with its own weather elsewhere, too.
    pCentre->m_ui8DefaultPreset = kBare;
    pCentre->Restart(0);
    EXPECT_EQ(pCentre->GetBasePreset(), kBare);
    pCentre->PopPreset(kBare, 0.5f, pCentre);
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
    // More pops than pushes.
    pCentre->PushPreset(kStorm, 0.0f, &m_iKeyA);
    // The first pop removes the entry; the other two find no match and must not fall through to
    // the base.
    for (int i = 0; i < 3; ++i) pCentre->PopPreset(kStorm, 0.0f, &m_iKeyA);
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
    EXPECT_EQ(pCentre->GetTopPreset(), kBare);
    // Indices past the presets are ignored.
    pCentre->PushPreset(3, 0.0f, &m_iKeyA);
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
}

TEST_F(WeatherCenter, APopBlendingToAPresetWithoutCloudsSwitchesThemOffAtItsEnd) {
    // Done before the centre loads, so that its base, preset 0, is cloudless from the start.
    ASSERT_TRUE(scenetest::LoadRecord(m_apPresets[kClear], Bytes(testdata::WeatherPresetRecord(BareSpec())), &m_Resolver));
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    EXPECT_FALSE(m_pClouds->IsEnabled());
    pCentre->PushPreset(kStorm, 1.0f, &m_iKeyA);
    // Clouds go on when the blend starts, not when it ends, or the storm's clouds would appear all
    // at once.
    EXPECT_TRUE(m_pClouds->IsEnabled());
    Tick(pCentre, 1.0f);
    EXPECT_EQ(m_pClouds->m_Current.m_ui32CloudCount, 60u);
    pCentre->PopPreset(kStorm, 0.5f, &m_iKeyA);
    EXPECT_EQ(m_pClouds->m_fBlendProgress, 0.0f);
    // Only BareSpec has the height 50, against the storm's 18, so this shows which preset the
    // layer is heading for.
    EXPECT_EQ(m_pClouds->m_BlendTo.m_fHeight, 50.0f) << "blends towards the cloudless preset's values";
    Tick(pCentre, 0.25f);
    // Halfway through the 0.5 s the layer is still needed to show the blend. The second quarter
    // second brings progress to exactly 1, and the clouds go off then.
    EXPECT_TRUE(m_pClouds->IsEnabled());
    Tick(pCentre, 0.25f);
    EXPECT_FALSE(m_pClouds->IsEnabled());
}

TEST_F(WeatherCenter, TheLevelPresetMessageSwitchesOnlyWhenItIsShown) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    uint8_t ui8Preset = kStorm;
    EXPECT_EQ(pCentre->HandleMessage(CKHkWeatherCenter::kMsgSetLevelPreset, &ui8Preset), 0);
    EXPECT_EQ(Sky().r, 40) << "the base is the top: at once";
    // The storm carries kNoExtra, so a frozen extra node shows that the message applied the
    // preset's flags as well as its colours.
    EXPECT_TRUE(m_pExtra->IsFrozen());
    pCentre->PushPreset(kBare, 0.0f, &m_iKeyA);
    ui8Preset = kClear;
    pCentre->HandleMessage(CKHkWeatherCenter::kMsgSetLevelPreset, &ui8Preset);
    EXPECT_EQ(pCentre->GetBasePreset(), kClear);
    EXPECT_TRUE(m_pSky->IsFrozen()) << "hidden under the top entry";
    pCentre->PopPreset(kBare, 0.0f, &m_iKeyA);
    // Red 100 is the clear sky set while kBare covered it. Had the hidden change been lost, the
    // old base would show here with the storm's 40.
    EXPECT_EQ(Sky().r, 100);
    // With three presets, 3 is past the end, so the base must keep its preset.
    ui8Preset = 3;
    pCentre->HandleMessage(CKHkWeatherCenter::kMsgSetLevelPreset, &ui8Preset);
    EXPECT_EQ(pCentre->GetBasePreset(), kClear);
}

TEST_F(WeatherCenter, TheCloudQueryAnswersTheCloudSwitch) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    CKQueryBinding binding;
    binding.m_ui32QueryId = CKHkWeatherCenter::kQueryCloudsOff;
    // Fills in the function and the object that Evaluate needs and returns 0 for an id it knows.
    // The binding is made once and evaluated after each message, so it must read the present state
    // and not a copy taken when it was bound.
    ASSERT_EQ(pCentre->BindQuery(&binding, 0), 0);
    EXPECT_FALSE(binding.Evaluate(binding.m_pObject, 0));
    uint8_t ui8Off = 1;
    EXPECT_EQ(pCentre->HandleMessage(CKHkWeatherCenter::kMsgCloudsOff, &ui8Off), 0);
    EXPECT_TRUE(binding.Evaluate(binding.m_pObject, 0));
    ui8Off = 0;
    pCentre->HandleMessage(CKHkWeatherCenter::kMsgCloudsOff, &ui8Off);
    EXPECT_FALSE(binding.Evaluate(binding.m_pObject, 0));
    CKQueryBinding other;
    other.m_ui32QueryId = 201;
    // An id the centre does not know must give something other than 0, so that the caller can tell
    // that the binding was not filled in.
    EXPECT_NE(pCentre->BindQuery(&other, 0), 0);
    // 1 means the message was not handled; the centre's own messages return 0.
    EXPECT_EQ(pCentre->HandleMessage(0x0075, &ui8Off), 1);
}

TEST_F(WeatherCenter, TheLayerAndSkyTakeTheLiveColours) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    pCentre->PushPreset(kStorm, 0.0f, &m_iKeyA);
    Tick(pCentre, 0.1f);
    CGeometry* pLayer = m_pLayer->m_pFirstRenderable;
    EXPECT_EQ(pLayer->m_Colour.a, 128);
    // The storm layer's alpha of 128 needs blending, so the flag goes with the colour. At alpha
    // 255 further down it has to be cleared again.
    EXPECT_TRUE(pLayer->m_ui32Flags & CRendable::kTranslucent);
    // SetUp gave the sky two geometries, so the walk proves that the colour reaches the whole list
    // and not just the first.
    for (CGeometry* p = m_pSky->m_pFirstRenderable; p; p = p->m_pNextGeometry) EXPECT_EQ(p->m_Colour.r, 40);
    pCentre->PopPreset(kStorm, 0.0f, &m_iKeyA);
    Tick(pCentre, 0.1f);
    EXPECT_EQ(pLayer->m_Colour.a, 255);
    EXPECT_FALSE(pLayer->m_ui32Flags & CRendable::kTranslucent);
    // Stopping: clouds off, the screen's default colour back.
    m_Display.SetClearColour(0x010203);
    pCentre->StopRunning();
    EXPECT_FALSE(m_pClouds->IsEnabled());
    EXPECT_EQ(m_Display.GetClearColour(), 0u);
}

TEST_F(WeatherCenter, TheLevelManagersFindItAndRequestersReachItThroughTheInterface) {
    CKHkWeatherCenter* pCentre = LoadCentre();
    ASSERT_TRUE(m_bLoaded) << LastRecordError();
    CKGrpLevelManager managers;
    managers.AddMember(pCentre);
    CKObject* pFound = managers.FindWeatherCenter();
    ASSERT_EQ(pFound, pCentre);
    // As a potion asks for its weather and gives it back.
    auto* pWeather = dynamic_cast<CKWeatherCenterInterface*>(pFound);
    ASSERT_NE(pWeather, nullptr);
    // Any address that lasts from push to pop can serve as the key, even that of a local variable.
    int potion = 0;
    pWeather->PushPreset(kStorm, 1.05f, &potion);
    // Slightly longer than the 1.05 s asked for, so the blend is over and red is exactly the
    // storm's 40. The 0.6 s tick after the pop does the same for its 0.5 s.
    Tick(pCentre, 1.1f);
    EXPECT_EQ(Sky().r, 40);
    pWeather->PopPreset(kStorm, 0.5f, &potion);
    Tick(pCentre, 0.6f);
    EXPECT_EQ(Sky().r, 100);
    EXPECT_EQ(pCentre->GetStackDepth(), 1u);
    // The centre outlives this local group, so it is taken out before the group goes out of scope.
    managers.RemoveMember(pCentre);
}
