// Movie elements on their own: the texts they write and lay out, where animations and
// texts are on screen, how hot spots carry 2D objects and scene nodes, and the events a
// raised message fires.
#include <gtest/gtest.h>

#include "core/interfaces/CKManager2dInterface.h"
#include "core/interfaces/CKSrvTriggerInterface.h"
#include "core/loc/CKLocText.h"
#include "core/loc/CKLocTextAccessor.h"
#include "core/math/CMatrix.h"
#include "core/objects/CKClassRegistry.h"
#include "core/runtime/CApplicationRecord.h"
#include "devices/sound/CKSound.h"
#include "devices/sound/CKSoundDictionaryID.h"
#include "FlashFixture.h"
#include "graphics/CKGraphic.h"
#include "platform/null/NullPlatform.h"
#include "platform/kit/2d/KitFont2d.h"
#include "platform/kit/scene/KitScene.h"
#include "support/core/RecordingManager2d.h"
#include "support/core/RecordingTriggers.h"
#include "ui/flash/CKFlashPlaySoundEvent.h"
#include "ui/flash/CKFlashStartEventEvent.h"

namespace flashtest {
namespace {

// A movie whose root holds two strings "Title" and an animated object; the texts'
// element is element 0, the animation's element 1.
class FlashElementsTest : public FlashFixture {
protected:
    // Builds the two elements first, because the movie's record names them by reference and they
    // have to exist when LoadMovie resolves it. The spec is taken by value: its text and animation
    // lists are replaced here, while the other fields a test has set (fonts, alignment, sounds,
    // listeners) go through unchanged. Objects that the text's own record refers to must be made
    // before this call.
    void LoadWith(const TextSpec& a_Text, MovieSpec a_Spec = MovieSpec(), uint8_t a_ui8TextFlags = 1) {
        m_pText = Element<CKFlashText>(0, TextElementRecord("Title", a_ui8TextFlags, a_Text));
        m_pAnimation = Element<CKFlashAnimation>(1, AnimationElementRecord("Spin", 1, {{0, "Spin"}, {0, "Spin"}}));
        a_Spec.texts = {REF_ELEMENT + 0};
        a_Spec.animations = {REF_ELEMENT + 1};
        ScriptedPlayer* pPlayer = Player(3);
        Graphic2d* pRoot = pPlayer->m_pScene;
        // The two strings differ from each other in case, yet both are bound to the one element
        // "Title"; the tests rely on a text written through the element reaching both children.
        MakeString(&pRoot->m_pChildren[0], u"Title");
        MakeString(&pRoot->m_pChildren[1], u"TITLE");
        pPlayer->m_Labels = {{LABEL2D_ANIMATION, "Spin", 0}};
        // Child 2 is the animated object that the "Spin" label stands for. It is no string, so
        // texts leave it alone.
        pPlayer->m_Animations = {&pRoot->m_pChildren[2]};
        LoadMovie(a_Spec, pPlayer);
    }
    Graphic2d* Child(uint32_t a_ui32Index) { return &m_pPlayer->m_pScene->m_pChildren[a_ui32Index]; }
    // Opens the movie and refreshes its table, with the root placed nowhere: world
    // positions are the objects' own.
    void OpenUnplaced() {
        // The root's matrix has to be replaced before Update, so that the table the movie
        // refreshes there is worked out without the root's placement.
        m_pPlayer->m_pScene->m_Matrix = KitMatrix{};
        m_Movie.Open(true);
        m_Movie.Update(nullptr);
    }

    CKFlashText* m_pText = nullptr;
    CKFlashAnimation* m_pAnimation = nullptr;
};

TEST_F(FlashElementsTest, TextsWithoutALocalisedTextShowTheFallbackUnlessLiteral) {
    LoadWith(TextSpec());
    // The fallback is "NO_ID_" followed by the element's recorded name. The second string was made
    // as "TITLE" but shows "NO_ID_Title", so the name comes from the element and not from the
    // string.
    EXPECT_EQ(TextOf(Child(0)), u"NO_ID_Title");
    EXPECT_EQ(TextOf(Child(1)), u"NO_ID_Title");
    EXPECT_EQ(TextOf(Child(2)), u"") << "not a bound string";
}

TEST_F(FlashElementsTest, ALiteralTextStartsEmptyAndDropsItsLocalisedText) {
    // The accessor and its text are registered under their references before LoadWith, since the
    // text's record is resolved while it loads.
    auto* pAccessor = Owned<CKLocTextAccessor>(REF_ACCESSOR);
    auto* pLocalised = Owned<CKLocText>(REF_EVENT_A);
    pAccessor->m_pSingleText = pLocalised;
    TextSpec spec;
    spec.accessor = REF_ACCESSOR;
    spec.literal = 1;
    LoadWith(spec);
    // Loading alone keeps the localised text even with the literal flag set. It is AfterLoad that
    // drops it, and it does so in the accessor itself, which is why the accessor's pointer is
    // checked as well.
    ASSERT_EQ(m_pText->GetLocText(), pLocalised);
    ASSERT_EQ(m_pText->AfterLoad(0), 1);
    EXPECT_EQ(m_pText->GetLocText(), nullptr);
    EXPECT_EQ(pAccessor->m_pSingleText, nullptr);
    EXPECT_EQ(TextOf(Child(0)), u"");
    m_Movie.RefreshTexts();
    EXPECT_EQ(TextOf(Child(0)), u"") << "a literal text gets no fallback";

    // A localised text again: no longer literal; rendered once it changes.
    m_pText->SetLocText(pLocalised);
    // Giving a localised text reverses what AfterLoad did: the literal flag is cleared and the
    // accessor holds the text again.
    EXPECT_EQ(m_pText->m_bLiteral, 0);
    EXPECT_EQ(pAccessor->m_pSingleText, pLocalised);
    // "Mark" is written behind the element's back. Had the second call with the same text rendered
    // again, the mark would have been overwritten.
    MakeString(Child(0), u"Mark");
    m_pText->SetLocText(pLocalised);
    EXPECT_EQ(TextOf(Child(0)), u"Mark") << "the same text is not rendered again";
    // With the flag already at 0, null leaves the element neither literal nor localised, so it
    // falls back to "NO_ID_Title" as it does when loaded without a text.
    m_pText->SetLocText(nullptr);
    EXPECT_EQ(m_pText->m_bLiteral, 0) << "null keeps the flag";
    EXPECT_EQ(TextOf(Child(0)), u"NO_ID_Title");
}

TEST_F(FlashElementsTest, SettingTheShownTextAgainLaysNothingOut) {
    TextSpec spec;
    spec.size = 0.1f;
    spec.justification = CKFlashText::JUSTIFY_CENTRE;
    LoadWith(spec);
    // SetText writes to both bound strings, makes the element literal, and lays the strings out
    // with the size and justification from the record.
    m_pText->SetText("Hello");
    EXPECT_EQ(TextOf(Child(0)), u"Hello");
    EXPECT_EQ(TextOf(Child(1)), u"Hello");
    EXPECT_EQ(m_pText->m_bLiteral, 1);
    EXPECT_FLOAT_EQ(Child(0)->m_fHeight, 64.0f) << "the size in movie widths: 0.1 x 640";
    EXPECT_EQ(Child(1)->m_i32Justification, CKFlashText::JUSTIFY_CENTRE);

    // The size is changed directly in the field, which lays nothing out. Setting "Hello" again
    // returns early because the text is the same, so the height stays 64; the next, different text
    // picks up the new size: 0.2 x 640 = 128.
    m_pText->m_fSize = 0.2f;
    m_pText->SetText("Hello");
    EXPECT_FLOAT_EQ(Child(0)->m_fHeight, 64.0f);
    // The wide text is 16-bit and ends at the zero; 0xE9 must arrive as the single character
    // U+00E9.
    const uint16_t aui16Bye[] = {'B', 0xE9, 0};
    m_pText->SetTextW(aui16Bye);
    EXPECT_EQ(TextOf(Child(0)), u"B\u00E9");
    EXPECT_FLOAT_EQ(Child(0)->m_fHeight, 128.0f);

    // Longer texts are kept to 349 characters.
    m_pText->SetText(std::string(400, 'a').c_str());
    EXPECT_EQ(TextOf(Child(1)).size(), CKFlashText::kMaxTextLength);
}

TEST_F(FlashElementsTest, FontsComeFromTheManagersTableByIndex) {
    // The manager with the font names and the registered font both have to be in place before
    // LoadWith, since a movie with its font flag looks fonts up while binding: index 2 gives
    // "Menu", and "Menu" gives the font.
    testdata::RecordingManager2d fonts;
    fonts.m_FontNames[2] = "Menu";
    CKYellowPages::SetManager2d(&fonts);
    Font2d* pFont = Font2dCreate();
    FontRegisterName(pFont, "Menu");
    TextSpec spec;
    spec.font = 2;
    MovieSpec movie;
    movie.fontFlag = 1;
    LoadWith(spec, movie);
    EXPECT_EQ(Child(0)->m_pFont, pFont) << "a movie with its font flag applies the fonts when bound";
    EXPECT_EQ(Child(1)->m_pFont, pFont);

    // Takes the font away and raises the no-font flag by hand, so that a later lookup that
    // succeeds shows in both the pointer and the flag.
    Child(0)->m_pFont = nullptr;
    Child(0)->m_ui32Flags |= GRAPHIC2D_NO_FONT;
    m_pText->ApplyFont(-1);
    EXPECT_EQ(Child(0)->m_pFont, nullptr) << "no index, no font";
    // The index is stored even though it leads to no font, so a later refresh goes by the last
    // index asked for.
    m_pText->ApplyFont(4);
    EXPECT_EQ(Child(0)->m_pFont, nullptr) << "an index the manager names nothing for";
    EXPECT_EQ(m_pText->m_i32Font, 4);
    // Writing the field applies nothing by itself; RefreshTextFonts looks up the stored index
    // again and also clears the no-font flag on the string.
    m_pText->m_i32Font = 2;
    m_Movie.RefreshTextFonts();
    EXPECT_EQ(Child(0)->m_pFont, pFont);
    EXPECT_FALSE(Child(0)->m_ui32Flags & GRAPHIC2D_NO_FONT);

    FontDestroy(pFont);
    // The directory must not keep pointing at the local manager, which dies with this test.
    CKYellowPages::SetManager2d(nullptr);
}

TEST_F(FlashElementsTest, AnAnimationIsOnScreenWithinThirtyPercentBeyondTheEdges) {
    LoadWith(TextSpec());
    OpenUnplaced();
    Graphic2d* pAnimated = Child(2);
    // The two scales differ so that a mix-up of width and height would show: 480 x 0.5 = 240
    // across and 480 x 0.25 = 120 down.
    pAnimated->m_Matrix.m_afRight[0] = 0.5f;
    pAnimated->m_Matrix.m_afUp[1] = 0.25f;
    struct Case {
        float x, y;
        bool onScreen;
    } cases[] = {
        {2.0f / 3.0f, 0.5f, true}, {2.0f / 3.0f, 1.3f, true},   {2.0f / 3.0f, -0.3f, true},
        {2.0f / 3.0f, 1.31f, false}, {2.0f / 3.0f, -0.31f, false}, {2.0f, 0.5f, false},
    };
    // The range runs from -0.3 to 1.3 on both axes with the limits included, and x is divided by
    // 4:3 before it is compared: 2/3 becomes 0.5, while 2.0 becomes 1.5 and is out.
    for (const Case& c : cases) {
        Translate(pAnimated, c.x, c.y);
        // The -9 values and the colour 1, 2, 3, 4 are marks: positions and sizes must replace
        // theirs, the colour must come back untouched.
        float afPosition[2] = {-9, -9}, afSize[2] = {-9, -9};
        uint8_t aui8Colour[4] = {1, 2, 3, 4};
        EXPECT_EQ(m_pAnimation->GetScreenPosition(afPosition, afSize, aui8Colour), c.onScreen) << c.x << " " << c.y;
        if (!c.onScreen) continue;
        EXPECT_FLOAT_EQ(afPosition[0], 0.5f) << "x over the reference aspect";
        EXPECT_EQ(afPosition[1], c.y);
        EXPECT_FLOAT_EQ(afSize[0], 240.0f) << "the inverse view scale times the scale";
        EXPECT_FLOAT_EQ(afSize[1], 120.0f);
        EXPECT_EQ(aui8Colour[0], 1) << "animations leave the colour alone";
    }
    // Back well inside the range (x 0.5 gives 0.375), so that the two refusals below come from
    // visibility and from the sector, not from the place.
    Translate(pAnimated, 0.5f, 0.5f);
    float afPosition[2], afSize[2];
    uint8_t aui8Colour[4];
    Graphic2dSetVisible(pAnimated, false);
    m_Movie.Update(nullptr);
    EXPECT_FALSE(m_pAnimation->GetScreenPosition(afPosition, afSize, aui8Colour)) << "not visible";
    Graphic2dSetVisible(pAnimated, true);
    // Visible again and refreshed, so the sector is the sole reason left for a refusal. Its state
    // counts at once, with no Update in between.
    m_Movie.Update(nullptr);
    m_Sector.SetActive(false);
    EXPECT_FALSE(m_pAnimation->GetScreenPosition(afPosition, afSize, aui8Colour)) << "an inactive sector";
}

TEST_F(FlashElementsTest, ATextsPositionFollowsItsJustificationAndGivesItsColour) {
    TextSpec spec;
    spec.size = 0.5f;
    LoadWith(spec);
    OpenUnplaced();
    Graphic2d* pString = Child(0);
    Translate(pString, 0.2f, 0.4f);
    // The string's scale times the movie height gives its size: 0.001 x 480 = 0.48.
    pString->m_Matrix.m_afRight[0] = 0.001f;  // size 0.48 in screen heights
    const float afMul[4] = {1.0f, 0.5f, 0.0f, 0.8f}, afAdd[4] = {0.0f, 0.0f, 0.1f, 0.0f};
    // Multiplier plus addend, times 255, is cut and not rounded: 0.5 gives 127 (from 127.5), 0.1
    // gives 25 (from 25.5), 0.8 gives 204.
    for (int c = 0; c < 4; ++c) pString->m_afColourMul[c] = afMul[c], pString->m_afColourAdd[c] = afAdd[c];
    // The place is in the 2D view's unit (movie heights), the shift in the element's (movie
    // widths); the screen is 4:3 without a display.
    const float fAreaWidth = 640.0f / 480.0f, fAspect = 4.0f / 3.0f;
    struct Case {
        int32_t justification;
        float shift;  // times the size x times the element's size
    } cases[] = {{CKFlashText::JUSTIFY_LEFT, 0.0f}, {CKFlashText::JUSTIFY_CENTRE, 0.5f}, {CKFlashText::JUSTIFY_RIGHT, 1.0f}};
    for (const Case& c : cases) {
        m_pText->m_i32Justification = c.justification;
        float afPosition[2] = {}, afSize[2] = {};
        uint8_t aui8Colour[4] = {};
        ASSERT_TRUE(m_pText->GetScreenPosition(afPosition, afSize, aui8Colour)) << c.justification;
        EXPECT_FLOAT_EQ(afSize[0], 0.48f);
        // Traced for the three cases: left is 0.2 / (4/3) = 0.15; centre adds 0.48 x 0.5 x 0.5 x
        // 4/3 = 0.16, giving 0.36 / (4/3) = 0.27; right adds 0.32, giving 0.39. The justification
        // is read at the time of the query, without a new layout.
        EXPECT_FLOAT_EQ(afPosition[0], (0.2f + 0.48f * 0.5f * c.shift * fAreaWidth) / fAspect) << c.justification;
        EXPECT_FLOAT_EQ(afPosition[1], 0.4f);
        EXPECT_EQ(aui8Colour[0], 255);
        EXPECT_EQ(aui8Colour[1], 127);
        EXPECT_EQ(aui8Colour[2], 25);
        EXPECT_EQ(aui8Colour[3], 204);
    }
    // The first visible string that lies in range answers.
    m_pText->m_i32Justification = CKFlashText::JUSTIFY_LEFT;
    // At x 3.0 the first string lies 2.25 screen widths across and is passed over. The two strings
    // have different heights, so y 0.1 shows that the second one answered.
    Translate(pString, 3.0f, 0.4f);
    Translate(Child(1), 0.1f, 0.1f);
    float afPosition[2] = {}, afSize[2] = {};
    uint8_t aui8Colour[4] = {};
    ASSERT_TRUE(m_pText->GetScreenPosition(afPosition, afSize, aui8Colour));
    EXPECT_FLOAT_EQ(afPosition[1], 0.1f);
}

// A renderer on a window of the given size, so that the display has that shape.
class ScreenOfSize {
public:
    // Sets up the null platform, a window and the record before the renderer, which is created
    // from that record. A constructor cannot stop a test with a fatal assertion, so the result is
    // kept for IsReady and the caller has to assert it.
    ScreenOfSize(int32_t a_i32Width, int32_t a_i32Height) {
        platform::NullPlatform::Reset();
        platform::NullPlatform& null = platform::NullPlatform::Get();
        m_Record.Reset();
        null.window.RegisterClass("Screen", [](void*, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
        m_Record.m_pWindow = null.window.Create("Screen", "screen", a_i32Width, a_i32Height, false);
        m_Record.m_i32Width = a_i32Width;
        m_Record.m_i32Height = a_i32Height;
        m_pGraphic = static_cast<CKGraphic*>(CreateObjectById(CKGraphic::kClassId));
        EXPECT_NE(m_pGraphic, nullptr);
        // The steps stop at the first one that fails: CreateRenderer is not reached unless the
        // object exists and Init answered 1.
        m_bReady = m_pGraphic && m_pGraphic->Init(&m_Record) == 1 && m_pGraphic->CreateRenderer(&m_Record);
    }
    // Undoes the constructor in reverse: the graphics object is shut down, then destroyed, and the
    // platform it ran on is reset last. The null check covers an object that could not be created.
    ~ScreenOfSize() {
        if (m_pGraphic) {
            m_pGraphic->Shutdown();
            DestroyObject(m_pGraphic);
        }
        platform::NullPlatform::Reset();
    }
    bool IsReady() const { return m_bReady; }

private:
    CApplicationRecord m_Record;
    CKGraphic* m_pGraphic = nullptr;
    bool m_bReady = false;
};

TEST_F(FlashElementsTest, AStringAndAnAnimatedObjectAreFoundWhereTheMovieDrawsThemOnEveryScreen) {
    TextSpec spec;
    spec.size = 0.05f;
    MovieSpec movie;
    movie.alignment = 1;  // centred on wider screens
    LoadWith(spec, movie);
    m_Movie.Open(true);
    // Kept so that the fixture's manager can be put back in the directory after a screen has been
    // set up or torn down.
    CKFlashManager* pFlash = m_pManager;
    struct Case {
        int32_t width, height;
    } cases[] = {{1024, 768}, {640, 480}, {1280, 800}, {1680, 1050}, {1280, 720}, {1920, 1080}};
    for (const Case& c : cases) {
        ScreenOfSize screen(c.width, c.height);
        ASSERT_TRUE(screen.IsReady()) << c.width << "x" << c.height;
        // Put back after the screen is made and before the movie is fitted, so that the steps
        // below find the fixture's manager whatever the graphics setup left in the slot.
        CKYellowPages::SetFlashManager(pFlash);
        m_Movie.FitToScreen();
        // The same place of the 640 x 480 movie (y upward from -480 at the bottom) for both.
        const float fMovieX = 160.0f, fMovieY = -120.0f;
        // Both children get the same place, so the text and the animation, which work out their
        // positions separately, must agree with each other as well as with the expected pixel.
        Translate(Child(0), fMovieX, fMovieY);
        Translate(Child(2), fMovieX, fMovieY);
        m_Movie.Update(nullptr);
        // The movie's height fills the screen's, its width centred: where that place is drawn.
        const float fPixelsPerUnit = float(c.height) / 480.0f;
        // On 1280 x 720 a unit is 1.5 pixels and the margin (853.33 - 640) / 2 = 106.67, so x 160
        // is drawn at 266.67 x 1.5 / 1280 = 0.3125. On a 4:3 screen the margin is 0 and the same
        // place gives 0.25. Vertically it is 360 / 480 = 0.75 on all of them.
        const float fMargin = (float(c.width) / fPixelsPerUnit - 640.0f) * 0.5f;
        auto screenX = [&](float a_fMovieX) { return (a_fMovieX + fMargin) * fPixelsPerUnit / float(c.width); };
        const float fScreenY = (fMovieY + 480.0f) / 480.0f;

        float afAnimation[2] = {}, afText[2] = {}, afSize[2];
        uint8_t aui8Colour[4];
        ASSERT_TRUE(m_pAnimation->GetScreenPosition(afAnimation, afSize, aui8Colour)) << c.width << "x" << c.height;
        // Set on each pass, because the previous screen's pass ended with the text centred.
        m_pText->m_i32Justification = CKFlashText::JUSTIFY_LEFT;
        ASSERT_TRUE(m_pText->GetScreenPosition(afText, afSize, aui8Colour)) << c.width << "x" << c.height;
        EXPECT_NEAR(afAnimation[0], screenX(fMovieX), 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(afText[0], afAnimation[0], 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(afAnimation[1], fScreenY, 1e-5f) << c.width << "x" << c.height;
        EXPECT_NEAR(afText[1], fScreenY, 1e-5f) << c.width << "x" << c.height;
        // A centred string's place lies further right by half the height its layout gives it
        // (the element's size, in movie widths).
        m_pText->m_i32Justification = CKFlashText::JUSTIFY_CENTRE;
        ASSERT_TRUE(m_pText->GetScreenPosition(afText, afSize, aui8Colour));
        // The shift is 0.5 x 0.05 x 640 = 16 movie units, so the text is expected where x 176 is
        // drawn; on 640 x 480 that is 0.275.
        EXPECT_NEAR(afText[0], screenX(fMovieX + 0.5f * spec.size * 640.0f), 1e-5f) << c.width << "x" << c.height;
    }
    // The last screen has been torn down by now; the slot is filled again for the fixture's own
    // clean-up.
    CKYellowPages::SetFlashManager(pFlash);
}

class FlashHotSpotTest : public FlashElementsTest {
protected:
    void SetUp() override {
        FlashElementsTest::SetUp();
        LoadWith(TextSpec());
    }
    // Makes a hot spot that follows the animation, element 1. The objects and nodes named in its
    // records must already be registered, because the references are resolved during this call.
    CFlashHotSpot* HotSpot(const std::vector<ObjectRecordSpec>& a_Objects, const std::vector<NodeRecordSpec>& a_Nodes) {
        return Element<CFlashHotSpot>(7, HotSpotRecord(a_Objects, a_Nodes, REF_ELEMENT + 1));
    }
};

TEST_F(FlashHotSpotTest, ObjectsFollowTheSpotByTheirRecordFlags) {
    struct Case {
        uint32_t flags;
        uint8_t kind;
        bool shown;
        float scale;
        uint8_t alpha;
    } cases[] = {
        {0, CObject2dBase::KIND_TEXT, true, 0.5f, 99},
        {0, CObject2dBase::KIND_PICTURE, true, 0.5f, 99},
        {0, CObject2dBase::KIND_BUTTON, true, 0.5f, 40},  // only texts and pictures take the alpha
        {CFlashHotSpot::RECORD_KEEP_VISIBILITY, CObject2dBase::KIND_TEXT, false, 0.5f, 99},
        {CFlashHotSpot::RECORD_KEEP_SCALE, CObject2dBase::KIND_TEXT, true, 3.0f, 99},
        {CFlashHotSpot::RECORD_KEEP_ALPHA, CObject2dBase::KIND_TEXT, true, 0.5f, 40},
    };
    for (const Case& c : cases) {
        // A new object is registered under the same reference for each case, so no state carries
        // over. It starts hidden, which is why the case that keeps visibility expects it not to be
        // shown.
        auto* pObject = Owned<Kept2dObject>(REF_OBJECT_A);
        pObject->m_ui8Kind = c.kind;
        pObject->m_afScale[0] = pObject->m_afScale[1] = 3.0f;
        CFlashHotSpot* pHotSpot = HotSpot({{REF_OBJECT_A, 0.2f, 0.1f, c.flags}}, {});
        // The spot's state is written by hand, so PlaceObjects is tested apart from the drawing
        // pass that would normally work it out from the element.
        pHotSpot->m_bOnScreen = 1;
        pHotSpot->m_afPosition[0] = 0.4f;
        pHotSpot->m_afPosition[1] = 0.6f;
        pHotSpot->m_afScale[0] = pHotSpot->m_afScale[1] = 0.5f;
        pHotSpot->m_aui8Colour[3] = 99;
        pHotSpot->PlaceObjects();
        EXPECT_EQ(pObject->IsVisible(), c.shown) << c.flags << " " << int(c.kind);
        // The record's x offset is multiplied by 0.75 before it is added, the y offset is not: x
        // is 0.4 + 0.15 = 0.55 and y is 0.6 + 0.1 = 0.7.
        EXPECT_FLOAT_EQ(pObject->m_afPosition[0], 0.4f + 0.75f * 0.2f) << "moved whatever the flags";
        EXPECT_FLOAT_EQ(pObject->m_afPosition[1], 0.7f);
        EXPECT_EQ(pObject->m_afScale[0], c.scale) << c.flags;
        EXPECT_EQ(pObject->m_aui8Colour[3], c.alpha) << c.flags << " " << int(c.kind);
        EXPECT_EQ(pObject->m_aui8Colour[0], 10) << "only the alpha is replaced";
    }
}

TEST_F(FlashHotSpotTest, OffScreenOnlyRecordsMarkedSoAreHidden) {
    auto* pHiding = Owned<Kept2dObject>(REF_OBJECT_A);
    auto* pStaying = Owned<Kept2dObject>(REF_OBJECT_B);
    CFlashHotSpot* pHotSpot = HotSpot({{REF_OBJECT_A, 0, 0, CFlashHotSpot::RECORD_HIDE_OFF_SCREEN}, {REF_OBJECT_B, 0, 0, 0}}, {});
    // Both start visible, so a change can come from nothing but the spot. An object without the
    // hide bit is neither hidden nor moved while the spot is off screen.
    pHiding->Show();
    pStaying->Show();
    pStaying->SetPosition(0.3f, 0.3f);
    pHotSpot->m_bOnScreen = 0;
    pHotSpot->PlaceObjects();
    EXPECT_FALSE(pHiding->IsVisible());
    EXPECT_TRUE(pStaying->IsVisible());
    EXPECT_EQ(pStaying->m_afPosition[0], 0.3f) << "left where it was";

    // Hiding the spot itself overrides the records: the object without the hide bit goes too.
    pHotSpot->SetHidden(true);
    EXPECT_FALSE(pStaying->IsVisible());
    pHotSpot->SetHidden(false);
    EXPECT_TRUE(pStaying->IsVisible());
    // The spot is still off screen here, yet lifting the hiding shows both objects. The off-screen
    // bit takes effect in PlaceObjects, not in SetHidden.
    EXPECT_TRUE(pHiding->IsVisible());
}

TEST_F(FlashHotSpotTest, NodesArePlacedWhileOnScreenAndTheMovieLetsThem) {
    auto* pPlain = Owned<CNode>(REF_NODE_A);
    auto* pEmitter = Owned<EmitterNode>(REF_NODE_B);
    CFlashHotSpot* pHotSpot = HotSpot({}, {{REF_NODE_A, 0.1f, 0.2f, 5.0f, CFlashHotSpot::RECORD_HIDE_OFF_SCREEN},
                                           {REF_NODE_B, 0, 0, 0, CFlashHotSpot::RECORD_EMITTER | CFlashHotSpot::RECORD_KEEP_VISIBILITY}});
    // Frozen is the hidden state of a node. Starting from it tells the node that placing reveals
    // from the one whose record keeps its visibility.
    pPlain->SetFrozen(true);
    pEmitter->SetFrozen(true);
    // The frame's mark is cleared and the matrix flagged as identity beforehand, so the checks
    // below prove that placing the node changes both. A matrix that has received a position must
    // no longer claim to be the identity.
    pPlain->GetFrame()->m_ui8Private = 0;
    pPlain->GetModellingMatrix()->m_ui32Flags |= CMatrix::kFlagIdentity;
    pHotSpot->m_bOnScreen = 1;
    pHotSpot->m_afPosition[0] = 0.5f;
    pHotSpot->m_afPosition[1] = 0.25f;
    pHotSpot->PlaceNodes(0);
    EXPECT_FALSE(pPlain->IsFrozen());
    EXPECT_TRUE(pEmitter->IsFrozen()) << "left hidden by its record";
    EXPECT_EQ(pEmitter->m_Emitting, std::vector<bool>{true});
    const CMatrix* pMatrix = pPlain->GetModellingMatrix();
    // Node offsets are added as they are, unlike the x offset of 2D objects: 0.5 + 0.1 = 0.6 and
    // 0.25 + 0.2 = 0.45. The depth is taken from the record.
    EXPECT_FLOAT_EQ(pMatrix->m_Pos.x, 0.6f);
    EXPECT_FLOAT_EQ(pMatrix->m_Pos.y, 0.45f);
    EXPECT_FLOAT_EQ(pMatrix->m_Pos.z, 5.0f);
    EXPECT_EQ(pMatrix->m_ui32Flags & CMatrix::kFlagIdentity, 0u);
    EXPECT_NE(pPlain->GetFrame()->m_ui8Private, 0) << "the frame is marked for the transform pass";

    // Held, still to be placed, or off screen: hidden and silent by their records.
    for (uint32_t ui32Movie : {uint32_t(CKFlashUI::FLAG_HELD), uint32_t(CKFlashUI::FLAG_PLACE_HOT_SPOTS), 0u}) {
        // With a movie flag the spot stays on screen, so the flag alone must do the hiding; with 0
        // it is the spot that is off screen. The three reasons are thereby tested one at a time.
        pHotSpot->m_bOnScreen = ui32Movie ? 1 : 0;
        pPlain->SetFrozen(false);
        pEmitter->SetFrozen(false);
        pEmitter->m_Emitting.clear();
        // A mark for the position: it must still be 9 afterwards, since a node that may not be
        // shown is not placed either.
        pPlain->GetModellingMatrix()->m_Pos.x = 9.0f;
        pHotSpot->PlaceNodes(ui32Movie);
        EXPECT_TRUE(pPlain->IsFrozen()) << ui32Movie;
        EXPECT_FALSE(pEmitter->IsFrozen()) << "no hide-off-screen bit";
        // Visibility and emission are separate: this node stays unfrozen without the hide bit, but
        // its emitter is still told once to stop.
        EXPECT_EQ(pEmitter->m_Emitting, std::vector<bool>{false}) << ui32Movie;
        EXPECT_EQ(pPlain->GetModellingMatrix()->m_Pos.x, 9.0f) << "not moved";
    }
}

TEST_F(FlashHotSpotTest, TheMoviesDrawingPlacesHotSpotsFromTheirElement) {
    auto* pObject = Owned<Kept2dObject>(REF_OBJECT_A);
    CFlashHotSpot* pHotSpot = HotSpot({{REF_OBJECT_A, 0, 0, CFlashHotSpot::RECORD_HIDE_OFF_SCREEN}}, {});
    // The movie was loaded without hot spots, so its list is filled in by hand with a single
    // entry; the count has to match before Render walks it.
    m_Movie.m_ppHotSpots = static_cast<CFlashHotSpot**>(MemCalloc(1, sizeof(CFlashHotSpot*)));
    m_Movie.m_ppHotSpots[0] = pHotSpot;
    m_Movie.m_ui32HotSpotCount = 1;
    OpenUnplaced();
    Translate(Child(2), 1.0f, 0.75f);
    // Render takes the element's position, stores it in the spot and places the object from there:
    // x 1.0 / (4/3) = 0.75, y 0.75 as it is.
    m_Movie.Render();
    EXPECT_FALSE(pHotSpot->IsOffScreen());
    EXPECT_FLOAT_EQ(pHotSpot->m_afPosition[0], 0.75f);
    EXPECT_TRUE(pObject->IsVisible());
    EXPECT_FLOAT_EQ(pObject->m_afPosition[1], 0.75f);
    // Height 1.5 is past the 1.3 limit, so the next Render marks the spot off screen and the
    // record's bit hides the object.
    Translate(Child(2), 1.0f, 1.5f);
    m_Movie.Render();
    EXPECT_TRUE(pHotSpot->IsOffScreen());
    EXPECT_FALSE(pObject->IsVisible());
}

// Counts the notices it is passed.
class NoticedOut : public CKFlashMessageOut {
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};
class NoticedObject : public Kept2dObject {
public:
    int Notify(int a_iCode) override {
        m_Codes.push_back(a_iCode);
        return 1;
    }
    std::vector<int> m_Codes;
};

TEST_F(FlashHotSpotTest, TheRegistrationNoticeReachesWhatTheSpotCarries) {
    auto* pElement = Owned<NoticedOut>(REF_ELEMENT + 3);
    auto* pObject = Owned<NoticedObject>(REF_OBJECT_A);
    // The recording element takes the animation's place as the one the spot follows, so that a
    // notice passed on to it can be seen.
    auto* pHotSpot = Element<CFlashHotSpot>(7, HotSpotRecord({{REF_OBJECT_A, 0, 0, 0}}, {}, REF_ELEMENT + 3));
    pHotSpot->Notify(5);
    EXPECT_TRUE(pObject->m_Codes.empty()) << "a save pass's notice stays with the spot";
    pHotSpot->Notify(0);
    EXPECT_EQ(pObject->m_Codes, std::vector<int>{0});
    // The exact list also proves that notice 5 did not reach the element earlier.
    EXPECT_EQ(pElement->m_Codes, std::vector<int>{0});
}

// A recording trigger service that also notes each list it signals in the test's log, so
// the order against the listeners shows.
class LoggingTriggers : public testdata::RecordingTriggers {
public:
    LoggingTriggers() : RecordingTriggers(8) {}
    void SignalEventList(CKEventList* a_pList, CKObject* a_pSender) override {
        RecordingTriggers::SignalEventList(a_pList, a_pSender);
        if (m_pLog) m_pLog->push_back("signal");
    }
    std::vector<std::string>* m_pLog = nullptr;
};

TEST_F(FlashElementsTest, ARaisedMessageFiresItsEventsAfterTheListenersOncePerRaise) {
    LoggingTriggers triggers;
    // Sharing the fixture's log puts the signals and the listener's calls in one sequence, which
    // is what makes their order comparable.
    triggers.m_pLog = &m_Log;
    CKYellowPages::SetSrvTrigger(&triggers);
    auto* pEvent = Owned<CKFlashStartEventEvent>(REF_EVENT_A);
    auto* pGo = Element<CKFlashMessageIn>(2, MessageInRecord("Go", 0, {REF_EVENT_A}));
    // Loaded after the message element exists, since its record names that element first, followed
    // by a count of 2 and the two entries of its list.
    EXPECT_EQ(LoadFrom(pEvent, ByteWriter().Ref(REF_ELEMENT + 2).U32(2).Ref(REF_LISTENER).Ref(REF_MOVIE).bytes, &m_Resolver), 1);
    ASSERT_EQ(pEvent->m_Events.m_ui32Count, 2u);
    EXPECT_EQ(pEvent->m_Events.m_ppEntries[1], &m_Movie);
    MovieSpec spec;
    spec.messagesIn = {REF_ELEMENT + 2};
    spec.listeners = {REF_LISTENER};
    LoadWith(TextSpec(), spec);
    // LoadWith builds the player with the "Spin" label alone, so "Go" has to be added afterwards.
    // It gets index 1, which the message finds when the movie is bound again.
    m_pPlayer->m_Labels.push_back({LABEL2D_URL, "Go", 0});
    m_Movie.AfterLoad(0);  // bound again, with the new label
    ASSERT_EQ(pGo->m_i32Label, 1);
    m_Movie.Open(true);
    // The label with index 1 is reported twice within one advance, so the message is raised twice
    // by a single Update.
    m_pPlayer->m_UrlsOnAdvance = {1, 1};
    // Drops what loading and opening logged, leaving the entries of this one Update.
    m_Log.clear();
    m_Movie.Update(nullptr);
    std::vector<std::string> told;
    for (const std::string& entry : m_Log)
        if (entry != "advance" && entry != "keyframes") told.push_back(entry);
    const std::string listener = "listener " + std::to_string(CKFlashUI::kMsgMessageIn);
    // The pairs alternate: a raise is finished, listener first and then events, before the next
    // one begins. Neither the listener calls nor the signals are gathered up.
    EXPECT_EQ(told, (std::vector<std::string>{listener, "signal", listener, "signal"}));
    ASSERT_EQ(triggers.m_Signals.size(), 2u);
    EXPECT_EQ(triggers.m_Signals[0].list, &pEvent->m_Events);
    EXPECT_EQ(triggers.m_Signals[0].sender, pEvent);
    // The trigger service is local to this test, so the directory must let go of it before it is
    // destroyed.
    CKYellowPages::SetSrvTrigger(nullptr);
}

TEST_F(FlashElementsTest, APlaySoundEventPlaysItsSoundOfTheMoviesListAsAnInterfaceSound) {
    auto* pFirst = Owned<CKSound>(REF_OBJECT_A);
    auto* pSecond = Owned<CKSound>(REF_OBJECT_B);
    auto* pSounds = Owned<CKSoundDictionaryID>(REF_SOUNDS);
    // The list holds the two sounds in this order, so index 0 is the first and index 1 the second.
    ASSERT_EQ(LoadFrom(pSounds, ByteWriter().U32(2).Ref(REF_OBJECT_A).Ref(REF_OBJECT_B).U32(0).bytes, &m_Resolver), 1);
    Element<CKFlashMessageIn>(2, MessageInRecord("Go", 0, {}));
    MovieSpec spec;
    spec.sounds = REF_SOUNDS;
    LoadWith(TextSpec(), spec);
    // A pan off centre, so that the reset to 0 on playing can be seen.
    pSecond->SetPan(0.7f);
    // The flags are kept as they were before the first case and later compared whole, so that a
    // stray bit on either sound would also fail the test.
    const uint32_t ui32First = pFirst->m_ui32Flags, ui32Second = pSecond->m_ui32Flags;
    struct Case {
        int32_t index;
        bool secondPlays;
    } cases[] = {{-1, false}, {2, false}, {1, true}};
    // Index -1 lies before the list and 2 just past its two entries; both must leave the sounds
    // alone. The playing case comes last, because it changes the second sound's flags.
    for (const Case& c : cases) {
        CKFlashPlaySoundEvent event;
        EXPECT_EQ(LoadFrom(&event, ByteWriter().Ref(REF_ELEMENT + 2).I32(c.index).bytes, &m_Resolver), 1);
        event.Fire();
        // The first sound stays untouched in all three cases, so a bad index does not fall back to
        // the start of the list.
        EXPECT_EQ(pFirst->m_ui32Flags, ui32First) << c.index;
        if (!c.secondPlays) {
            EXPECT_EQ(pSecond->m_ui32Flags, ui32Second) << c.index;
            continue;
        }
        EXPECT_EQ(pSecond->m_ui32Flags, ui32Second | 0x40u | CKSound::TWO_D);
        EXPECT_EQ(pSecond->m_fPan, 0.0f) << "a 2D sound is centred";
    }
}

}  // namespace
}  // namespace flashtest
