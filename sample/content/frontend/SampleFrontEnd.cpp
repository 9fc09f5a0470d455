#include "sample/content/frontend/SampleFrontEnd.h"

#include <array>
#include <functional>

#include "core/objects/CoreClassIds.h"
#include "game/GameClassIds.h"
#include "game/menus/CKY6MenuLoadSave.h"
#include "writers/game/InterfaceRecords.h"
#include "sample/content/frontend/SampleGame.h"
#include "sample/content/level/LevelClassRefs.h"
#include "ui/UiClassIds.h"
#include "ui/2d/CText2d.h"

namespace testdata {

namespace {

// ---------------------------------------------------------------- texts

enum EText : uint32_t {
    TEXT_YES,  // the box labels first: identifiers 0 to 6
    TEXT_NO,
    TEXT_OK,
    TEXT_CANCEL,
    TEXT_ABORT,
    TEXT_RETRY,
    TEXT_IGNORE,
    TEXT_PRESS_START_TITLE,
    TEXT_PRESS_ENTER,
    TEXT_LANGUAGE_TITLE,
    TEXT_LANGUAGE,
    TEXT_FRENCH,
    TEXT_ENGLISH,
    TEXT_MAIN_TITLE,
    TEXT_NEW_GAME,
    TEXT_CONTINUE,
    TEXT_OPTIONS,
    TEXT_QUIT,
    TEXT_OPTIONS_TITLE,
    TEXT_VOLUME,
    TEXT_VIBRATION,
    TEXT_DISPLAY,
    TEXT_CONTROLLER,
    TEXT_ON,
    TEXT_OFF,
    TEXT_ACCEPT,
    TEXT_BACK,
    TEXT_PAUSE_TITLE,
    TEXT_RESUME,
    TEXT_QUIT_TO_TITLE,
    TEXT_SAVE_QUESTION,
    TEXT_NO_SAVE,
    TEXT_TO_MAIN_MENU,
    TEXT_QUIT_TO_TITLE_QUESTION,
    TEXT_TWO_PLAYERS,
    TEXT_KEEP_MODE,
    TEXT_QUIT_QUESTION,
    TEXT_SAVE_TITLE,
    TEXT_LOAD_TITLE,
    TEXT_CHOOSE_PROFILE,
    TEXT_COMPLETION,  // the captions of the slot summary, in the order of its lines
    TEXT_PLAY_TIME,
    TEXT_COINS,
    TEXT_ENEMIES,
    TEXT_BIRDS,
    TEXT_BEST,
    TEXT_SKILL_A,
    TEXT_SKILL_B,
    TEXT_START_LIVES,
    TEXT_COINS_TOTAL,
    TEXT_STORY_TITLE,
    TEXT_LEVEL1_NAME,  // the names of the levels' spawn points
    TEXT_LEVEL2_NAME,
    TEXT_PROFILE1,  // kSampleProfileSlots texts "Profile 1" to "Profile 5"
    TEXT_VOLUME_STEP0 = TEXT_PROFILE1 + kSampleProfileSlots,  // kSampleVolumeSteps texts "0" to "10"
    TEXT_SUBTITLE0 = TEXT_VOLUME_STEP0 + kSampleVolumeSteps,  // kSampleSubtitleTexts lines the sequences say
};
constexpr uint32_t kTextCount = uint32_t(TEXT_SUBTITLE0) + uint32_t(kSampleSubtitleTexts);

// The game's own first three texts (title, loading, level) come before the menus'.
constexpr uint32_t kGameTitleText = 0;
uint32_t g_ui32FirstTextInstance = 3;

std::vector<SampleMenuText> BuildTexts() {
    std::vector<SampleMenuText> texts(kTextCount);
    auto set = [&](EText a_eText, const char16_t* a_szEnglish, const char16_t* a_szFrench) {
        texts[a_eText].english = a_szEnglish;
        texts[a_eText].french = a_szFrench;
    };
    set(TEXT_YES, u"Yes", u"Oui");
    set(TEXT_NO, u"No", u"Non");
    set(TEXT_OK, u"OK", u"OK");
    set(TEXT_CANCEL, u"Cancel", u"Annuler");
    set(TEXT_ABORT, u"Abort", u"Abandonner");
    set(TEXT_RETRY, u"Retry", u"R\u00e9essayer");
    set(TEXT_IGNORE, u"Ignore", u"Ignorer");
    for (uint32_t i = 0; i < kSampleBoxLabels; ++i) texts[i].identifier = int32_t(i);
    set(TEXT_PRESS_START_TITLE, u"Welcome", u"Bienvenue");
    set(TEXT_PRESS_ENTER, u"Press Enter", u"Appuyez sur Entr\u00e9e");
    set(TEXT_LANGUAGE_TITLE, u"Language", u"Langue");
    set(TEXT_LANGUAGE, u"Language", u"Langue");
    set(TEXT_FRENCH, u"Fran\u00e7ais", u"Fran\u00e7ais");
    set(TEXT_ENGLISH, u"English", u"English");
    set(TEXT_MAIN_TITLE, u"Main menu", u"Menu principal");
    set(TEXT_NEW_GAME, u"New game", u"Nouvelle partie");
    set(TEXT_CONTINUE, u"Continue", u"Continuer");
    set(TEXT_OPTIONS, u"Options", u"Options");
    set(TEXT_QUIT, u"Quit", u"Quitter");
    set(TEXT_OPTIONS_TITLE, u"Options", u"Options");
    set(TEXT_VOLUME, u"Volume", u"Volume");
    set(TEXT_VIBRATION, u"Vibration", u"Vibration");
    set(TEXT_DISPLAY, u"Display", u"Affichage");
    set(TEXT_CONTROLLER, u"Controller", u"Manette");
    set(TEXT_ON, u"On", u"Oui");
    set(TEXT_OFF, u"Off", u"Non");
    set(TEXT_ACCEPT, u"Accept", u"Valider");
    set(TEXT_BACK, u"Back", u"Retour");
    set(TEXT_PAUSE_TITLE, u"Pause", u"Pause");
    set(TEXT_RESUME, u"Resume", u"Reprendre");
    set(TEXT_QUIT_TO_TITLE, u"Quit to title", u"Retour au titre");
    set(TEXT_SAVE_QUESTION, u"Save the game?", u"Sauvegarder la partie ?");
    set(TEXT_NO_SAVE, u"The game cannot be saved now.", u"La partie ne peut pas \u00eatre sauvegard\u00e9e.");
    set(TEXT_TO_MAIN_MENU, u"Go back to the main menu?", u"Revenir au menu principal ?");
    set(TEXT_QUIT_TO_TITLE_QUESTION, u"Quit to the title screen?", u"Revenir \u00e0 l'\u00e9cran titre ?");
    set(TEXT_TWO_PLAYERS, u"Two players need two controllers.", u"Deux joueurs ont besoin de deux manettes.");
    set(TEXT_KEEP_MODE, u"Keep this display mode?", u"Garder ce mode d'affichage ?");
    set(TEXT_QUIT_QUESTION, u"Quit the game?", u"Quitter le jeu ?");
    set(TEXT_SAVE_TITLE, u"Save the game", u"Sauvegarder la partie");
    set(TEXT_LOAD_TITLE, u"Continue a game", u"Continuer une partie");
    set(TEXT_CHOOSE_PROFILE, u"Choose a profile", u"Choisissez un profil");
    set(TEXT_COMPLETION, u"Completion", u"Progression");
    set(TEXT_PLAY_TIME, u"Play time", u"Temps de jeu");
    set(TEXT_COINS, u"Coins", u"Pi\u00e8ces");
    set(TEXT_ENEMIES, u"Enemies beaten", u"Ennemis vaincus");
    set(TEXT_BIRDS, u"Birds freed", u"Oiseaux lib\u00e9r\u00e9s");
    set(TEXT_BEST, u"Best", u"Record");
    set(TEXT_SKILL_A, u"Skill A", u"Talent A");
    set(TEXT_SKILL_B, u"Skill B", u"Talent B");
    set(TEXT_START_LIVES, u"Starting lives", u"Vies au d\u00e9part");
    set(TEXT_COINS_TOTAL, u"Coins collected", u"Pi\u00e8ces ramass\u00e9es");
    set(TEXT_STORY_TITLE, u"Your game", u"Votre partie");
    set(TEXT_LEVEL1_NAME, u"Level 1", u"Niveau 1");
    set(TEXT_LEVEL2_NAME, u"Level 2", u"Niveau 2");
    for (uint32_t i = 0; i < kSampleProfileSlots; ++i) {
        const char16_t digit = char16_t(u'1' + i);
        texts[TEXT_PROFILE1 + i].english = std::u16string(u"Profile ") + digit;
        texts[TEXT_PROFILE1 + i].french = std::u16string(u"Profil ") + digit;
    }
    for (uint32_t i = 0; i < kSampleVolumeSteps; ++i) {
        const std::u16string step = i < 10 ? std::u16string(1, char16_t(u'0' + i)) : std::u16string(u"10");
        texts[TEXT_VOLUME_STEP0 + i].english = texts[TEXT_VOLUME_STEP0 + i].french = step;
    }
    // What the level's sequences say, in the order of ESampleSubtitle.
    const char16_t* const kSubtitles[kSampleSubtitleTexts][2] = {
        {u"Welcome to the arena, traveller!", u"Bienvenue dans l'ar\u00e8ne, voyageur !"},
        {u"Pull the lever three times to open the gate.", u"Tirez trois fois le levier pour ouvrir la porte."},
        {u"Something stirs by the doorway...", u"Quelque chose bouge pr\u00e8s de l'entr\u00e9e..."},
    };
    for (uint32_t i = 0; i < kSampleSubtitleTexts; ++i) {
        texts[TEXT_SUBTITLE0 + i].english = kSubtitles[i][0];
        texts[TEXT_SUBTITLE0 + i].french = kSubtitles[i][1];
    }
    // What the save flow, the start-up check, the manager and the system messages tell and
    // ask, found by identifier (203, a sector still loading, is the game's own text). The retry questions answer Yes to give up: the first choice
    // ends the flow, the second tries again.
    const struct {
        int32_t identifier;
        const char16_t* english;
        const char16_t* french;
    } kSaveTexts[] = {
        {200, u"The game's data cannot be read. Trying again...", u"Les donn\u00e9es du jeu sont illisibles. Nouvel essai..."},
        {201, u"The game's data drive is gone.", u"Le lecteur des donn\u00e9es du jeu a disparu."},
        {202, u"The game's data cannot be read.", u"Les donn\u00e9es du jeu sont illisibles."},
        {204, u"The game's data drive is not ready.", u"Le lecteur des donn\u00e9es du jeu n'est pas pr\u00eat."},
        {300, u"The save file cannot be used.", u"Le fichier de sauvegarde est inutilisable."},
        {301, u"There is not enough free space to create the save file (380 KB are needed).",
         u"Il n'y a pas assez de place pour cr\u00e9er le fichier de sauvegarde (380 Ko n\u00e9cessaires)."},
        {303, u"The save file became unusable.", u"Le fichier de sauvegarde est devenu inutilisable."},
        {304, u"Create a save file?", u"Cr\u00e9er un fichier de sauvegarde ?"},
        {305, u"No saved game.", u"Aucune partie sauvegard\u00e9e."},
        {306, u"The save file is damaged.", u"Le fichier de sauvegarde est endommag\u00e9."},
        {308, u"The save file cannot be read. The game starts with the default settings.",
         u"Le fichier de sauvegarde est illisible. Le jeu d\u00e9marre avec les r\u00e9glages par d\u00e9faut."},
        {309, u"The save file cannot be used. The game starts with the default settings.",
         u"Le fichier de sauvegarde est inutilisable. Le jeu d\u00e9marre avec les r\u00e9glages par d\u00e9faut."},
        {315, u"There is no place to keep a save file. The game starts with the default settings.",
         u"Aucun emplacement pour le fichier de sauvegarde. Le jeu d\u00e9marre avec les r\u00e9glages par d\u00e9faut."},
        {316, u"There is not enough free space for a save file (380 KB are needed). The game starts with the default "
              u"settings.",
         u"Il n'y a pas assez de place pour un fichier de sauvegarde (380 Ko n\u00e9cessaires). Le jeu d\u00e9marre "
         u"avec les r\u00e9glages par d\u00e9faut."},
        {331, u"Game loaded.", u"Partie charg\u00e9e."},
        {332, u"Game saved.", u"Partie sauvegard\u00e9e."},
        {333, u"Profile erased.", u"Profil effac\u00e9."},
        {345, u"Save into the existing save file?", u"Sauvegarder dans le fichier existant ?"},
        {346, u"Load the game?", u"Charger la partie ?"},
        {347, u"Save over this profile?", u"Sauvegarder sur ce profil ?"},
        {348, u"Save the settings into the existing save file?", u"Sauvegarder les r\u00e9glages dans le fichier existant ?"},
        {349, u"Save the settings into the existing save file?", u"Sauvegarder les r\u00e9glages dans le fichier existant ?"},
        {350, u"Erase this profile?", u"Effacer ce profil ?"},
        {361, u"The save file cannot be read.", u"Le fichier de sauvegarde est illisible."},
        {362, u"The game cannot be saved.", u"La partie ne peut pas \u00eatre sauvegard\u00e9e."},
        {364, u"The save file cannot be read: its folder is unusable.",
         u"Le fichier de sauvegarde est illisible : son dossier est inutilisable."},
        {365, u"The game cannot be saved: the save folder is unusable.",
         u"La partie ne peut pas \u00eatre sauvegard\u00e9e : le dossier de sauvegarde est inutilisable."},
        {366, u"The profile cannot be erased.", u"Le profil ne peut pas \u00eatre effac\u00e9."},
        {367, u"The profile cannot be erased: the save folder is unusable.",
         u"Le profil ne peut pas \u00eatre effac\u00e9 : le dossier de sauvegarde est inutilisable."},
        {376, u"Continue without saving?", u"Continuer sans sauvegarder ?"},
        {377, u"Continue without loading?", u"Continuer sans charger ?"},
        {378, u"Continue without erasing?", u"Continuer sans effacer ?"},
        {401, u"Saving...", u"Sauvegarde..."},
        {402, u"Loading...", u"Chargement..."},
        {404, u"Erasing...", u"Effacement..."},
        {405, u"Checking the save file...", u"V\u00e9rification de la sauvegarde..."},
        {450, u"The save file has changed since it was last used. Choose a profile again.",
         u"Le fichier de sauvegarde a chang\u00e9 depuis sa derni\u00e8re utilisation. Choisissez \u00e0 nouveau un profil."},
        {1001, u"Player 2 needs a second controller.", u"Le joueur 2 a besoin d'une seconde manette."},
    };
    for (const auto& text : kSaveTexts) texts.push_back({text.english, text.french, text.identifier});
    return texts;
}

int32_t TextRef(uint32_t a_ui32Text) { return Ref(class_ids::CKLocText, g_ui32FirstTextInstance + a_ui32Text); }

// ---------------------------------------------------------------- the level's objects

// Hands out instances class by class and writes the records once all are known, so that
// records can name objects made after them.
class UiBuilder {
public:
    int32_t Reserve(const CKClassIdentity& a_Class) {
        Entry& entry = EntryOf(a_Class);
        entry.records.emplace_back();
        return Ref(a_Class, uint32_t(entry.records.size() - 1));
    }
    void Set(const CKClassIdentity& a_Class, int32_t a_i32Ref, Record a_Record) {
        EntryOf(a_Class).records[uint32_t(a_i32Ref) >> 17] = std::move(a_Record);
    }
    int32_t Add(const CKClassIdentity& a_Class, Record a_Record) {
        const int32_t i32Ref = Reserve(a_Class);
        Set(a_Class, i32Ref, std::move(a_Record));
        return i32Ref;
    }
    // A 2D object of the menus' scene; its record is given its neighbours in the scene.
    using ObjectRecord = std::function<void(ByteWriter&, int32_t, int32_t, int32_t)>;  // scene, previous, next
    int32_t AddObject(const CKClassIdentity& a_Class, ObjectRecord a_Record) {
        const int32_t i32Ref = Reserve(a_Class);
        m_Objects.push_back({a_Class, i32Ref, std::move(a_Record)});
        return i32Ref;
    }
    void Flush(LevelFileWriter& a_Level, int32_t a_i32Scene) {
        for (size_t i = 0; i < m_Objects.size(); ++i) {
            const int32_t i32Previous = i ? m_Objects[i - 1].ref : kNoRef;
            const int32_t i32Next = i + 1 < m_Objects.size() ? m_Objects[i + 1].ref : kNoRef;
            ObjectRecord record = m_Objects[i].record;
            Set(m_Objects[i].cls, m_Objects[i].ref, [=](ByteWriter& out) { record(out, a_i32Scene, i32Previous, i32Next); });
        }
        for (const Entry& entry : m_Entries) {
            const uint16_t ui16Count = uint16_t(entry.records.size());
            a_Level.Class(entry.cls.m_ui16Category, entry.cls.m_ui16ClassIndex).Created(ui16Count, ui16Count).records =
                entry.records;
        }
    }
    int32_t FirstObject() const { return m_Objects.empty() ? kNoRef : m_Objects.front().ref; }
    int32_t LastObject() const { return m_Objects.empty() ? kNoRef : m_Objects.back().ref; }
    uint32_t ObjectCount() const { return uint32_t(m_Objects.size()); }

private:
    struct Entry {
        CKClassIdentity cls;
        std::vector<Record> records;
    };
    struct Object {
        CKClassIdentity cls;
        int32_t ref;
        ObjectRecord record;
    };
    Entry& EntryOf(const CKClassIdentity& a_Class) {
        for (Entry& entry : m_Entries)
            if (entry.cls.Id() == a_Class.Id()) return entry;
        m_Entries.push_back({a_Class, {}});
        return m_Entries.back();
    }
    std::vector<Entry> m_Entries;
    std::vector<Object> m_Objects;
};

void ElementHead(ByteWriter& out, int32_t a_i32Movie, const std::string& a_Name, uint8_t a_ui8Flags = 0) {
    out.String16(a_Name).Ref(a_i32Movie).I32(0).U8(a_ui8Flags);
}

// What a hot spot carries: an object and its offset from the slot (screen heights; a
// widget puts its own objects' offsets when it opens). The hot spot shows it on screen
// unless the page shows and hides it itself.
struct Carried {
    int32_t object;
    float x;
    float y = 0.0f;
    bool shownByPage = false;
};

struct MovieParts {
    int32_t movie = kNoRef;
    int32_t commit = kNoRef;               // the message-in the first button raises
    std::vector<int32_t> outs;              // message-outs, one per movie button
    std::vector<int32_t> texts;             // text elements, one per movie text
    std::vector<int32_t> hotSpots;          // one per slot
};

// A page's movie with its elements; a_Texts gives each text element's accessor, a_Slots what
// each slot's hot spot carries (filled in later through a_pSlots when given).
MovieParts AddMovie(UiBuilder& ui, int32_t a_i32Page, const PageMovieSpec& a_Spec, const std::vector<int32_t>& a_Texts,
                    std::vector<std::vector<Carried>> a_Slots) {
    MovieParts parts;
    parts.movie = ui.Reserve(class_ids::CKFlashUI);
    const int32_t movie = parts.movie;
    std::vector<int32_t> animations;
    for (size_t i = 0; i < a_Spec.slotY.size(); ++i) {
        const std::string name = "Slot" + std::to_string(i + 1);
        animations.push_back(ui.Add(class_ids::CKFlashAnimation, [=](ByteWriter& out) {
            ElementHead(out, movie, name, 1);
            out.U32(1).U8(0).String16(name);
        }));
    }
    for (size_t i = 0; i < a_Spec.slotY.size(); ++i) {
        const std::vector<Carried> carried = i < a_Slots.size() ? a_Slots[i] : std::vector<Carried>{};
        const int32_t animation = animations[i];
        parts.hotSpots.push_back(ui.Add(class_ids::CFlashHotSpot, [=](ByteWriter& out) {
            out.U32(uint32_t(carried.size()));
            for (size_t k = carried.size(); k-- > 0;)
                // Hidden off screen (0x1), its visibility kept (0x100).
                out.Ref(carried[k].object).F32(carried[k].x).F32(carried[k].y).U32(carried[k].shownByPage ? 0x101 : 0x1);
            out.U32(0).Ref(animation).Ref(kNoRef);
        }));
    }
    for (size_t t = 0; t < a_Spec.texts.size(); ++t) {
        const std::string name = a_Spec.texts[t].first;
        const int32_t accessor = t < a_Texts.size() ? a_Texts[t] : kNoRef;
        parts.texts.push_back(ui.Add(class_ids::CKFlashText, [=](ByteWriter& out) {
            ElementHead(out, movie, name, 1);
            out.Ref(accessor).U8(0).F32(0.026f).I32(1).I32(0);
        }));
    }
    parts.commit = ui.Add(class_ids::CKFlashMessageIn, [=](ByteWriter& out) {
        ElementHead(out, movie, "Commit");
        out.U32(0);
    });
    for (const std::string& name : a_Spec.buttons)
        parts.outs.push_back(ui.Add(class_ids::CKFlashMessageOut, [=](ByteWriter& out) { ElementHead(out, movie, name); }));
    const std::vector<uint8_t> chunk = PageMovieChunk(a_Spec);
    const MovieParts copy = parts;
    ui.Set(class_ids::CKFlashUI, movie, [=](ByteWriter& out) {
        RefList(out, animations);
        RefList(out, copy.texts);
        RefList(out, {copy.commit});
        RefList(out, copy.outs);
        RefList(out, {a_i32Page});
        out.Ref(kNoRef).U32(0);
        RefList(out, copy.hotSpots);
        for (int c = 0; c < 40; ++c) out.I32(-1);
        out.I32(-1).Ref(kNoRef).Raw(chunk);
        out.I32(1).Ref(Ref(class_ids::CKSector, 0)).I32(1);  // fonts from the 2D manager, common sector, centred
    });
    return parts;
}

// The record every page starts with. a_Messages fills the page's message table (index 3
// the commit), a_Elements its element table, a_Links its class link pairs.
struct PageHead {
    int32_t movie = kNoRef;
    std::vector<std::pair<int32_t, int32_t>> links;
    std::vector<int32_t> messages;
    std::vector<int32_t> elements;
    std::vector<int32_t> widgets;  // by widget index; kNoRef for empty slots
};
void WritePageHead(ByteWriter& out, const PageHead& a_Head) {
    out.Ref(Ref(class_ids::CKY6GameManager)).Ref(a_Head.movie);
    out.U32(0);  // menu links
    for (size_t i = a_Head.links.size(); i-- > 0;) out.Ref(a_Head.links[i].first).Ref(a_Head.links[i].second);
    out.U32(0).U32(0).U32(0);  // node and sprite animations, highlights
    for (int32_t message : a_Head.messages) out.Ref(message);
    for (int32_t element : a_Head.elements) out.Ref(element);
    out.U32(0);  // video cues
    out.U32(0);  // not visible until the game manager opens it
    out.U32(uint32_t(a_Head.widgets.size()));
    for (size_t i = a_Head.widgets.size(); i-- > 0;) out.Ref(a_Head.widgets[i]);
}
std::vector<int32_t> Messages(uint32_t a_ui32Count, int32_t a_i32Commit) {
    std::vector<int32_t> messages(a_ui32Count, kNoRef);
    messages[3] = a_i32Commit;
    return messages;
}

// Neighbours by direction: 0 up, 1 down, 2 left, 3 right (255 none).
using Neighbours = std::array<uint8_t, 4>;
void WidgetHead(ByteWriter& out, uint8_t a_ui8Flags, float a_fPress, const Neighbours& a_Next, int32_t a_i32Page,
                int32_t a_i32HotSpot) {
    out.U8(a_ui8Flags).F32(a_fPress).U8(a_Next[3]).U8(a_Next[2]).U8(a_Next[1]).U8(a_Next[0]);
    out.Ref(a_i32Page).Ref(a_i32HotSpot);
}
// A column: up to the one before, down to the one after.
Neighbours Column(const std::vector<uint8_t>& a_Order, uint8_t a_ui8Widget) {
    Neighbours next = {255, 255, 255, 255};
    for (size_t i = 0; i < a_Order.size(); ++i) {
        if (a_Order[i] != a_ui8Widget) continue;
        if (i > 0) next[0] = a_Order[i - 1];
        if (i + 1 < a_Order.size()) next[1] = a_Order[i + 1];
    }
    return next;
}

// Sizes in screen heights, so that they are the same on every screen: the movies' panels
// are too. A label's box holds one line of text at its text size.
constexpr float kLabelHeight = 0.05f, kTextSize = 0.42f;

// A button whose label shows a_i32Text in every state, in a box a_fLabelWidth wide.
// a_iSpawnLevel: the level whose spawn point is gone to when the button is pressed; -1 none,
// kSavedSpawn a null spawn point (the profile's progress is put back and its level reloaded).
constexpr int kSavedSpawn = -2;
Record ButtonRecord(int32_t a_i32Page, int32_t a_i32HotSpot, const Neighbours& a_Next, int32_t a_i32Label,
                    int32_t a_i32Text, float a_fLabelWidth, uint8_t a_ui8Shortcut = 255, int a_iSpawnLevel = -1) {
    return [=](ByteWriter& out) {
        WidgetHead(out, 0, 0.2f, a_Next, a_i32Page, a_i32HotSpot);
        out.F32(1.0f).U8(a_ui8Shortcut);
        const uint32_t aui32Colours[5] = {kWhite, kGrey, kGold, kGrey, kGreen};
        for (int s = 4; s >= 0; --s) {
            const float fGrow = (s == 2 || s == 4) ? 1.06f : 1.0f;
            out.U32(aui32Colours[s]).Ref(a_i32Text);
            for (int part = 0; part < 3; ++part)
                out.F32(part == 1 ? a_fLabelWidth * fGrow : 0.0f).F32(part == 1 ? kLabelHeight * fGrow : 0.0f);
            out.U8(1).U8(1).U8(1).U32(kWhite).U32(kWhite).U32(kWhite);
            out.String16("").String16("").String16("");
            if (s == 4 && a_iSpawnLevel >= 0)
                out.U32(1).RefById(SampleSpawnPointId(a_iSpawnLevel));
            else if (s == 4 && a_iSpawnLevel == kSavedSpawn)
                out.U32(1).Ref(kNoRef);
            else
                out.U32(0);  // spawn points
            out.U32(0).U32(0).U32(0).U32(0).Ref(kNoRef);  // menus, videos, texts, pictures, burst
        }
        out.F32(0.2f).Ref(a_i32Label).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef);
    };
}

struct DoubleSpec {
    uint8_t kind = 0;
    bool wrap = false;
    int32_t title = kNoRef;  // localised text
    std::vector<int32_t> items;  // their labels
};
// A row of a page: its marker left of the slot, the label's box from the slot on; a double
// button's title there and its value after it.
constexpr float kRowLabelWidth = 0.9f;
constexpr float kTitleOffset = 0.0f, kTitleWidth = 0.5f, kValueOffset = 0.54f, kValueWidth = 0.44f, kArrowSpacing = 0.1f;

Record DoubleRecord(int32_t a_i32Page, int32_t a_i32HotSpot, const Neighbours& a_Next, int32_t a_i32TitleText,
                    int32_t a_i32ValueText, const DoubleSpec& a_Spec) {
    return [=](ByteWriter& out) {
        WidgetHead(out, 0, 0.2f, a_Next, a_i32Page, a_i32HotSpot);
        const uint32_t aui32Colours[4] = {kWhite, kGrey, kGold, kGrey};
        for (int s = 3; s >= 0; --s) {
            out.U32(aui32Colours[s]).U32(aui32Colours[s]).U32(kWhite).U8(1);
            out.F32(kValueWidth).F32(kLabelHeight);        // value text
            out.F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f);    // frames
            out.U8(1).U8(1).U32(kWhite).U32(kWhite);
            out.String16("").String16("");
        }
        for (int s = 5; s >= 0; --s) {
            out.F32(0.0f).F32(0.0f).F32(0.0f).F32(0.0f).U8(1).U8(1).U32(kWhite).U32(kWhite).Ref(kNoRef);
            out.String16("").String16("");
        }
        out.F32(1.0f).F32(kTitleWidth).F32(kLabelHeight).F32(kTitleOffset).F32(kValueOffset).F32(kArrowSpacing);
        out.U8(a_Spec.wrap ? 1 : 0).U8(a_Spec.kind);
        out.Ref(a_Spec.title).F32(0.2f).Ref(a_i32TitleText).Ref(a_i32ValueText).Ref(kNoRef);
        out.Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef);  // arrows, frames, sounds
        out.U8(uint8_t(a_Spec.items.size()));
        for (size_t i = a_Spec.items.size(); i-- > 0;) out.Ref(a_Spec.items[i]).String16("").U32(0).U32(0).U32(0);
    };
}

// A text object of the menus' scene: a button label or a plain text. a_ui8AnchorX: the slot
// is the box's left edge (0) or its middle (1); a_ui8AlignX the same for its lines.
int32_t AddLabel(UiBuilder& ui, float a_fWidth, uint8_t a_ui8AnchorX = 0, uint8_t a_ui8AlignX = 0,
                 float a_fTextSize = kTextSize) {
    return ui.AddObject(class_ids::CColorTextButton2d, [=](ByteWriter& out, int32_t scene, int32_t previous, int32_t next) {
        Object2dHead(out, 2, 2, a_ui8AnchorX, 1, scene, previous, next, 0.5f, 0.5f);
        TextBoxSpec spec;
        spec.width = a_fWidth;
        spec.height = kLabelHeight;
        spec.alignX = a_ui8AlignX;
        spec.textSize = a_fTextSize;
        TextBoxRecord(out, spec);
        out.U32(kGold);
    });
}
// A plain text a_fWidth wide; a_fHeight holds as many lines as fit (one at kLabelHeight).
// a_i32Accessor: the localised text it shows from the start (none when kNoRef).
int32_t AddText(UiBuilder& ui, float a_fWidth, uint8_t a_ui8AnchorX = 0, uint8_t a_ui8AlignX = 0,
                float a_fHeight = kLabelHeight, int32_t a_i32Accessor = kNoRef, float a_fTextSize = kTextSize) {
    return ui.AddObject(class_ids::CText2d, [=](ByteWriter& out, int32_t scene, int32_t previous, int32_t next) {
        Object2dHead(out, 1, 2, a_ui8AnchorX, 1, scene, previous, next, 0.5f, 0.5f);
        TextBoxSpec spec;
        spec.width = a_fWidth;
        spec.height = a_fHeight;
        spec.alignX = a_ui8AlignX;
        spec.accessor = a_i32Accessor;
        spec.textSize = a_fTextSize;
        TextBoxRecord(out, spec);
        out.Ref(kNoRef).Ref(kNoRef);
    });
}
int32_t AddAccessor(UiBuilder& ui, const std::vector<int32_t>& a_Texts) {
    return ui.Add(class_ids::CKLocTextAccessor, [=](ByteWriter& out) {
        if (a_Texts.size() == 1)
            out.U32(1).Ref(a_Texts[0]);
        else
            RefList(out, a_Texts);
    });
}

std::vector<float> SlotColumn(size_t a_Count, float a_fTop = -170.0f, float a_fStep = -40.0f) {
    std::vector<float> slots;
    for (size_t i = 0; i < a_Count; ++i) slots.push_back(a_fTop + a_fStep * float(i));
    return slots;
}

int32_t AddPressStart(UiBuilder& ui, std::vector<int32_t>* a_pMovies) {
    const int32_t page = ui.Reserve(class_ids::CKY6MenuPressStart);
    PageMovieSpec spec;
    spec.texts = {{"Title", -130}, {"Caption", -200}};
    spec.slotX = 320;
    spec.slotY = {-280};
    spec.bob = 6;
    const int32_t prompt = AddText(ui, 0.66f, 1, 1);
    // The prompt follows the only slot, centred under its marker; the caption is the game's
    // title. Every text element has a text of its own to show: the caption's is set again
    // when the page opens.
    const MovieParts movie = AddMovie(ui, page, spec,
                                      {AddAccessor(ui, {TextRef(TEXT_PRESS_START_TITLE)}),
                                       AddAccessor(ui, {Ref(class_ids::CKLocText, kGameTitleText)})},
                                      {{{prompt, 0.0f, -0.07f}}});
    a_pMovies->push_back(movie.movie);
    const int32_t texts = AddAccessor(
        ui, {TextRef(TEXT_PRESS_START_TITLE), TextRef(TEXT_PRESS_ENTER), Ref(class_ids::CKLocText, kGameTitleText)});
    PageHead head;
    head.movie = movie.movie;
    head.links = {{kNoRef, prompt}};
    head.messages = Messages(9, movie.commit);
    head.elements = {movie.outs[0], kNoRef, movie.texts[1]};
    ui.Set(class_ids::CKY6MenuPressStart, page, [=](ByteWriter& out) {
        WritePageHead(out, head);
        // No video of its own, no fade: a press ends the title at once.
        out.Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).Ref(kNoRef).U32(0).Ref(texts);
    });
    return page;
}

// Pages of double buttons and buttons: the language page and the options page.
struct RowSpec {
    uint8_t widget;
    uint32_t label;  // an EText
    bool isDouble = false;
    DoubleSpec values;
    int spawnLevel = -1;  // its spawn point is gone to when pressed (kSavedSpawn: the profile's)
    uint8_t shortcut = 255;  // a menu command that presses it from anywhere on the page
};
// The menus' back command (Escape, the pad's B): the button a page is left by.
constexpr uint8_t kBackShortcut = 5;
// A slot before a page's rows: it has no marker, holds still and carries fixed texts.
struct FixedSlot {
    float x, y;
    std::vector<Carried> carried;
};
// What a rows page may have besides its rows. Without a movie title a class link shows it.
struct PageExtras {
    std::vector<FixedSlot> fixedSlots;
    std::vector<std::pair<int32_t, int32_t>> links;
    bool movieTitle = true;
    float rowX = 110;
    float rowLabelWidth = kRowLabelWidth;
};
int32_t AddRowsPage(UiBuilder& ui, std::vector<int32_t>* a_pMovies, const CKClassIdentity& a_Class, EText a_eTitle,
                    const std::vector<RowSpec>& a_Rows, uint8_t a_ui8WidgetCount, const PageExtras& a_Extras = {}) {
    const int32_t page = ui.Reserve(a_Class);
    PageMovieSpec spec;
    spec.panel[0] = 50;
    spec.panel[2] = 590;
    spec.markerX = -16;
    spec.bob = 4;
    std::vector<std::vector<Carried>> slots;
    for (const FixedSlot& fixed : a_Extras.fixedSlots) {
        spec.slotXs.push_back(fixed.x);
        spec.slotY.push_back(fixed.y);
        slots.push_back(fixed.carried);
    }
    const size_t firstRow = a_Extras.fixedSlots.size();
    spec.firstMarkedSlot = firstRow;
    for (float y : SlotColumn(a_Rows.size(), -160.0f, -34.0f)) {
        spec.slotXs.push_back(a_Extras.rowX);
        spec.slotY.push_back(y);
    }
    if (!a_Extras.movieTitle) spec.texts = {};
    std::vector<std::pair<int32_t, int32_t>> objects;  // label or title, value
    for (const RowSpec& row : a_Rows) {
        if (row.isDouble) {
            const int32_t title = AddText(ui, kTitleWidth), value = AddText(ui, kValueWidth);
            objects.push_back({title, value});
            slots.push_back({{title, kTitleOffset}, {value, kValueOffset}});
        } else {
            const int32_t label = AddLabel(ui, a_Extras.rowLabelWidth);
            objects.push_back({label, kNoRef});
            slots.push_back({{label, 0.0f}});
        }
    }
    const std::vector<int32_t> titles =
        a_Extras.movieTitle ? std::vector<int32_t>{AddAccessor(ui, {TextRef(a_eTitle)})} : std::vector<int32_t>{};
    const MovieParts movie = AddMovie(ui, page, spec, titles, slots);
    a_pMovies->push_back(movie.movie);
    PageHead head;
    head.movie = movie.movie;
    head.links = a_Extras.links;
    head.messages = Messages(6, movie.commit);
    head.elements = {movie.outs[0]};
    head.widgets.assign(a_ui8WidgetCount, kNoRef);
    std::vector<uint8_t> order;
    for (const RowSpec& row : a_Rows) order.push_back(row.widget);
    for (size_t i = 0; i < a_Rows.size(); ++i) {
        const RowSpec& row = a_Rows[i];
        const Neighbours next = Column(order, row.widget);
        const int32_t hotSpot = movie.hotSpots[firstRow + i];
        if (row.isDouble) {
            DoubleSpec values = row.values;
            values.title = TextRef(row.label);
            head.widgets[row.widget] = ui.Add(class_ids::CKInterfaceButtonDouble,
                                              DoubleRecord(page, hotSpot, next, objects[i].first, objects[i].second,
                                                           values));
        } else {
            head.widgets[row.widget] = ui.Add(class_ids::CKInterfaceButton,
                                              ButtonRecord(page, hotSpot, next, objects[i].first, TextRef(row.label),
                                                           a_Extras.rowLabelWidth, row.shortcut, row.spawnLevel));
        }
    }
    ui.Set(a_Class, page, [=](ByteWriter& out) { WritePageHead(out, head); });
    return page;
}

// A page of plain buttons in a column: widget index and label text per button.
int32_t AddButtonPage(UiBuilder& ui, std::vector<int32_t>* a_pMovies, const CKClassIdentity& a_Class, EText a_eTitle,
                      const std::vector<std::pair<uint8_t, EText>>& a_Buttons, uint8_t a_ui8WidgetCount) {
    std::vector<RowSpec> rows;
    for (const auto& button : a_Buttons) rows.push_back(RowSpec{button.first, button.second, false, {}});
    // New game goes to the first level's spawn point; the back command resumes play. The
    // game page's Continue goes on where the profile stands; its back command asks for the
    // main menu.
    for (RowSpec& row : rows) {
        if (a_Class.Id() == class_ids::CKY6MenuMain_PC.Id() && row.widget == MAIN_NEW_GAME) row.spawnLevel = 1;
        if (a_Class.Id() == class_ids::CKY6MenuPauseStory.Id() && row.widget == PAUSE_RESUME) row.shortcut = kBackShortcut;
        if (a_Class.Id() == class_ids::CKY6MenuStory.Id() && row.widget == STORY_CONTINUE) row.spawnLevel = kSavedSpawn;
        if (a_Class.Id() == class_ids::CKY6MenuStory.Id() && row.widget == STORY_MAIN_MENU) row.shortcut = kBackShortcut;
    }
    return AddRowsPage(ui, a_pMovies, a_Class, a_eTitle, rows, a_ui8WidgetCount);
}

int32_t AddLanguagePage(UiBuilder& ui, std::vector<int32_t>* a_pMovies) {
    RowSpec choice{LANGUAGE_CHOICE, TEXT_LANGUAGE, true, {}};
    choice.values.kind = kSampleLanguageKind;
    choice.values.wrap = true;
    // In the order of the language numbers: French is language 0.
    choice.values.items = {TextRef(TEXT_FRENCH), TextRef(TEXT_ENGLISH)};
    return AddRowsPage(ui, a_pMovies, class_ids::CKY6MenuLanguage, TEXT_LANGUAGE_TITLE,
                       {choice, RowSpec{LANGUAGE_OK, TEXT_OK, false, {}}}, 2);
}

int32_t AddOptionsPage(UiBuilder& ui, std::vector<int32_t>* a_pMovies) {
    RowSpec volume{OPTION_VOLUME, TEXT_VOLUME, true, {}};
    volume.values.kind = kSampleVolumeKind;
    for (uint32_t i = 0; i < kSampleVolumeSteps; ++i) volume.values.items.push_back(TextRef(TEXT_VOLUME_STEP0 + i));
    RowSpec vibration{OPTION_VIBRATION, TEXT_VIBRATION, true, {}};
    vibration.values.kind = kSampleVibrationKind;
    vibration.values.wrap = true;
    vibration.values.items = {TextRef(TEXT_ON), TextRef(TEXT_OFF)};
    // The display mode and the controller show their own values ("%dx%d", the pad's name).
    RowSpec display{OPTION_DISPLAY, TEXT_DISPLAY, true, {}};
    display.values.kind = kSampleDisplayKind;
    display.values.items = {TextRef(TEXT_DISPLAY)};
    RowSpec controller{OPTION_CONTROLLER, TEXT_CONTROLLER, true, {}};
    controller.values.kind = kSampleControllerKind;
    controller.values.items = {TextRef(TEXT_CONTROLLER)};
    return AddRowsPage(ui, a_pMovies, class_ids::CKY6MenuOptionOutGamePC, TEXT_OPTIONS_TITLE,
                       {volume, vibration, display, controller, RowSpec{OPTION_ACCEPT, TEXT_ACCEPT, false, {}},
                        RowSpec{OPTION_BACK, TEXT_BACK, false, {}, -1, kBackShortcut}},
                       kSampleOptionWidgets);
}

// The load/save page: the slot buttons and Back in a narrow column on the left, the summary
// of the slot under the selection on the right (a caption and a value a line, the location
// across the whole line), and above them the title, which in load mode gives way to its
// own, with a line under it outside load mode. The page sets the class links' texts.
int32_t AddLoadSavePage(UiBuilder& ui, std::vector<int32_t>* a_pMovies) {
    // The longest caption ("Pi\u00e8ces ramass\u00e9es") and value ("12 : 34 : 56") fit their
    // boxes, the longest location ("Erreur : Pas de nom associ\u00e9") the whole line.
    constexpr float kSummaryWidth = 0.6f, kCaptionWidth = 0.33f, kValueOffset = 0.34f, kValueWidth = 0.26f;
    constexpr float kLineStep = 0.04f, kSummaryTextSize = 0.22f;
    auto text = [&](float a_fWidth, uint8_t a_ui8Anchor, int32_t a_i32Text, float a_fSize) {
        const int32_t accessor = a_i32Text == kNoRef ? kNoRef : AddAccessor(ui, {TextRef(uint32_t(a_i32Text))});
        return AddText(ui, a_fWidth, a_ui8Anchor, a_ui8Anchor, kLabelHeight, accessor, a_fSize);
    };
    PageExtras extras;
    extras.movieTitle = false;
    extras.rowX = 80;
    extras.rowLabelWidth = 0.4f;
    extras.links.assign(CKY6MenuLoadSave::kLinkCount, {kNoRef, kNoRef});
    // The title and the line under it, centred on the panel.
    FixedSlot heading{320, -108, {}};
    const int32_t title = text(1.0f, 1, TEXT_SAVE_TITLE, kTextSize), loadTitle = text(1.0f, 1, TEXT_LOAD_TITLE, kTextSize),
                  choose = text(1.0f, 1, TEXT_CHOOSE_PROFILE, kSummaryTextSize);
    heading.carried = {{title, 0.0f}, {loadTitle, 0.0f, 0.0f, true}, {choose, 0.0f, -0.048f, true}};
    extras.links[CKY6MenuLoadSave::LINK_TITLE].second = title;
    extras.links[CKY6MenuLoadSave::LINK_LOAD_ONLY].second = loadTitle;
    extras.links[CKY6MenuLoadSave::LINK_NOT_LOAD].second = choose;
    // The summary: the location, then each value after its caption.
    FixedSlot summary{285, -160, {}};
    const int32_t location = text(kSummaryWidth, 0, kNoRef, kSummaryTextSize);
    summary.carried.push_back({location, 0.0f});
    extras.links[CKY6MenuLoadSave::LINK_LOCATION].second = location;
    for (uint32_t i = 1; i < CKY6MenuLoadSave::kSummaryLinks; ++i) {
        const float fY = -kLineStep * float(i);
        const int32_t caption = text(kCaptionWidth, 0, int32_t(TEXT_COMPLETION + i - 1), kSummaryTextSize);
        const int32_t value = text(kValueWidth, 0, kNoRef, kSummaryTextSize);
        summary.carried.push_back({caption, 0.0f, fY});
        summary.carried.push_back({value, kValueOffset, fY});
        extras.links[i].second = value;
    }
    extras.fixedSlots = {heading, summary};
    std::vector<RowSpec> rows;
    for (uint8_t i = 0; i < kSampleProfileSlots; ++i) rows.push_back(RowSpec{i, TEXT_PROFILE1 + i, false, {}});
    rows.push_back(RowSpec{LOADSAVE_BACK, TEXT_BACK, false, {}, -1, kBackShortcut});
    return AddRowsPage(ui, a_pMovies, class_ids::CKY6MenuLoadSave, TEXT_SAVE_TITLE, rows, kSampleLoadSaveWidgets, extras);
}

// The message box: the overlay of the menu manager and its page, a text over up to three
// buttons in a row, and the six elements (commit, close, and the four layouts the box
// triggers: each sets the buttons out its way and hides the slots it does not use, so that
// their labels go too).
int32_t AddMessageBox(UiBuilder& ui) {
    const int32_t box = ui.Reserve(class_ids::CFlashMessageBox2d);
    const int32_t page = ui.Reserve(class_ids::CKMenuMessageBox);
    PageMovieSpec spec;
    spec.panel[0] = 40;
    spec.panel[2] = 600;
    spec.panel[1] = -370;
    spec.panel[3] = -110;
    spec.texts = {};
    // Slot 1 the text, slots 2 to 4 the buttons (each marker under its label).
    spec.slotXs = {320, 147, 320, 493};
    spec.slotY = {-195, -300, -300, -300};
    spec.firstMarkedSlot = 1;
    spec.markerY = -24;
    spec.bob = 0;
    spec.buttons = {"Confirm", "Close", "Notice", "OneButton", "TwoButtons", "ThreeButtons"};
    const SlotPlace question{320, -195}, hidden{320, -300, false};
    spec.layouts = {
        {"ThreeButtons", {question, {147, -300}, {320, -300}, {493, -300}}},
        {"TwoButtons", {question, {225, -300}, {415, -300}, hidden}},
        {"OneButton", {question, {320, -300}, hidden, hidden}},
        {"Notice", {{320, -240}, hidden, hidden, hidden}},
    };
    // The text wraps in up to three lines; the labels (the box's longest, "Abandonner", too)
    // fit their slots' spacing at a smaller text size.
    const int32_t text = AddText(ui, 1.0f, 1, 1, 0.16f);
    constexpr float kBoxLabelWidth = 0.34f, kBoxLabelTextSize = 0.34f;
    int32_t labels[3];
    for (int32_t& label : labels) label = AddLabel(ui, kBoxLabelWidth, 1, 1, kBoxLabelTextSize);
    const MovieParts movie = AddMovie(ui, page, spec, {},
                                      {{{text, 0.0f}},
                                       {{labels[0], 0.0f}},
                                       {{labels[1], 0.0f}},
                                       {{labels[2], 0.0f}}});
    PageHead head;
    head.movie = movie.movie;
    head.links = {{kNoRef, text}};
    head.messages = Messages(6, movie.commit);
    head.elements = movie.outs;
    for (int i = 0; i < 3; ++i) {
        const Neighbours next = {255, 255, uint8_t(i > 0 ? i - 1 : 255), uint8_t(i < 2 ? i + 1 : 255)};
        head.widgets.push_back(
            ui.Add(class_ids::CKInterfaceButton,
                   ButtonRecord(page, movie.hotSpots[size_t(i) + 1], next, labels[i], kNoRef, kBoxLabelWidth)));
    }
    ui.Set(class_ids::CKMenuMessageBox, page, [=](ByteWriter& out) {
        WritePageHead(out, head);
        out.F32(0.3f);  // input lock of a locked box
    });
    ui.Set(class_ids::CFlashMessageBox2d, box, [=](ByteWriter& out) { out.Ref(page); });
    return box;
}

// The subtitle line, alone in the subtitle scene (entry kSampleSubtitleObject), which the
// sequences fill and show: two lines of text centred low on the screen, hidden and pinned so
// that only a sequence shows it.
int32_t AddSubtitleLine(UiBuilder& ui, int32_t a_i32Scene) {
    return ui.Add(class_ids::CText2d, [=](ByteWriter& out) {
        Object2dHead(out, 1, CObject2dBase::FLAG_PINNED, 1, 2, a_i32Scene, kNoRef, kNoRef, 0.5f, 0.05f);
        TextBoxSpec spec;
        spec.width = 1.2f;
        spec.height = 2.0f * kLabelHeight;
        spec.alignX = CTextBox2d::ALIGN_CENTRE;
        spec.alignY = CTextBox2d::ALIGN_BOTTOM;
        TextBoxRecord(out, spec);
        out.Ref(kNoRef).Ref(kNoRef);
    });
}

// The managers every level with menus holds: the flash manager's movies, the menu manager
// with the box as its overlay, the 2D manager's scene with a container of the menus' texts,
// and its empty scene over the game for what the level's script shows there (a scene's
// bands).
void FinishLevel(UiBuilder& ui, LevelFileWriter& a_Level, const std::vector<int32_t>& a_Movies, int32_t a_i32Box) {
    const int32_t sceneB = ui.Reserve(class_ids::CScene2d), textsScene = ui.Reserve(class_ids::CScene2d),
                  othersScene = ui.Reserve(class_ids::CScene2d), overlayScene = ui.Reserve(class_ids::CScene2d),
                  subtitleScene = ui.Reserve(class_ids::CScene2d);
    const int32_t subtitle = AddSubtitleLine(ui, subtitleScene);
    const int32_t container = ui.Reserve(class_ids::CContainer2d);
    const int32_t menuManager = ui.Add(class_ids::CMenuManager, [=](ByteWriter& out) {
        out.Ref(kNoRef).Ref(a_i32Box).U8(1);
    });
    ui.Set(class_ids::CContainer2d, container, [=](ByteWriter& out) {
        Object2dHead(out, 0, 2, 0, 0, sceneB, kNoRef, kNoRef, 0.0f, 0.0f);
        out.String16("Sample menus").Ref(textsScene).Ref(othersScene).U8(1);
    });
    ui.Set(class_ids::CScene2d, sceneB, SceneRecord(container, container, 1));
    ui.Set(class_ids::CScene2d, textsScene, SceneRecord(ui.FirstObject(), ui.LastObject(), ui.ObjectCount()));
    ui.Set(class_ids::CScene2d, othersScene, SceneRecord(kNoRef, kNoRef, 0));
    ui.Set(class_ids::CScene2d, overlayScene, SceneRecord(kNoRef, kNoRef, 0));
    ui.Set(class_ids::CScene2d, subtitleScene, SceneRecord(subtitle, subtitle, 1));
    ui.Flush(a_Level, textsScene);
    // The box draws its own movie: the flash manager runs the pages' movies only.
    a_Level.Class(class_ids::CKFlashManager.m_ui16Category, class_ids::CKFlashManager.m_ui16ClassIndex)
        .Existing(1)
        .records = {[=](ByteWriter& out) { RefList(out, a_Movies); }};
    a_Level.Class(class_ids::CManager2d.m_ui16Category, class_ids::CManager2d.m_ui16ClassIndex).Existing(1).records = {
        [=](ByteWriter& out) {
            out.Ref(kNoRef).Ref(kNoRef).U32(0);
            out.Ref(menuManager).Ref(sceneB).Ref(kNoRef).Ref(overlayScene).Ref(subtitleScene);  // menus, B, C, A, D
        }};
}

GameManagerLevelSpec ManagerSpec(UiBuilder& ui) {
    GameManagerLevelSpec manager;
    std::vector<int32_t> texts(kSampleManagerTexts, kNoRef);
    texts[kSampleSaveQuestionText] = TextRef(TEXT_SAVE_QUESTION);
    texts[kSampleAttractText] = Ref(class_ids::CKLocText, kGameTitleText);
    texts[kSampleNoSaveText] = TextRef(TEXT_NO_SAVE);
    texts[kSampleToMainMenuText] = TextRef(TEXT_TO_MAIN_MENU);
    texts[kSampleQuitToTitleText] = TextRef(TEXT_QUIT_TO_TITLE_QUESTION);
    texts[kSampleTwoPlayersText] = TextRef(TEXT_TWO_PLAYERS);
    texts[kSampleKeepModeText] = TextRef(TEXT_KEEP_MODE);
    texts[kSampleQuitText] = TextRef(TEXT_QUIT_QUESTION);
    manager.texts = AddAccessor(ui, texts);
    return manager;
}

}  // namespace

const std::vector<SampleMenuText>& SampleMenuTexts() {
    static const std::vector<SampleMenuText> s_Texts = BuildTexts();
    return s_Texts;
}

void AddSampleMenuGameTexts(std::vector<Id>* a_pIds, std::vector<Record>* a_pRecords, LocGameSpec* a_pLoc,
                            uint32_t a_ui32FirstInstance) {
    g_ui32FirstTextInstance = a_ui32FirstInstance;
    const std::vector<SampleMenuText>& texts = SampleMenuTexts();
    for (uint32_t i = 0; i < texts.size(); ++i) {
        a_pIds->push_back(Id{{kSampleMenuTextId + i, 0, 0, 0}});
        a_pRecords->push_back(IdentifiedRecord(0));
        const int32_t i32Ref = Ref(class_ids::CKLocText, a_ui32FirstInstance + i);
        if (texts[i].identifier >= 0)
            a_pLoc->identified.push_back({uint32_t(texts[i].identifier), i32Ref});
        else
            a_pLoc->textRefs.push_back(i32Ref);
    }
}

int32_t SampleSubtitleTextRef(uint32_t a_ui32Subtitle) { return TextRef(TEXT_SUBTITLE0 + a_ui32Subtitle); }

const SampleMenuText& SampleSubtitleText(uint32_t a_ui32Subtitle) {
    return SampleMenuTexts()[TEXT_SUBTITLE0 + a_ui32Subtitle];
}

std::vector<int32_t> SampleLevelNameTexts() { return {kNoRef, TextRef(TEXT_LEVEL1_NAME), TextRef(TEXT_LEVEL2_NAME)}; }

void AddSampleMenuLanguageTexts(LocLanguageSpec* a_pSpec, bool a_bFrench) {
    for (const SampleMenuText& text : SampleMenuTexts()) {
        const std::u16string& string = a_bFrench ? text.french : text.english;
        if (text.identifier >= 0)
            a_pSpec->identified.push_back({uint32_t(text.identifier), string});
        else
            a_pSpec->texts.push_back(string);
    }
}

GameManagerLevelSpec AddSampleFrontEnd(LevelFileWriter& a_Level) {
    UiBuilder ui;
    std::vector<int32_t> movies;
    GameManagerLevelSpec manager = ManagerSpec(ui);
    manager.menus[kSamplePressStartMenu] = AddPressStart(ui, &movies);
    manager.menus[kSampleLanguageMenu] = AddLanguagePage(ui, &movies);
    manager.menus[kSampleMainMenu] = AddButtonPage(ui, &movies, class_ids::CKY6MenuMain_PC, TEXT_MAIN_TITLE,
                                                   {{MAIN_NEW_GAME, TEXT_NEW_GAME},
                                                    {MAIN_CONTINUE, TEXT_CONTINUE},
                                                    {MAIN_OPTIONS, TEXT_OPTIONS},
                                                    {MAIN_QUIT, TEXT_QUIT}},
                                                   kSampleMainWidgets);
    manager.menus[kSampleOptionsMenu] = AddOptionsPage(ui, &movies);
    manager.menus[kSampleLoadSaveMenu] = AddLoadSavePage(ui, &movies);
    manager.menus[kSampleStoryMenu] = AddButtonPage(ui, &movies, class_ids::CKY6MenuStory, TEXT_STORY_TITLE,
                                                    {{STORY_CONTINUE, TEXT_CONTINUE},
                                                     {STORY_OPTIONS, TEXT_OPTIONS},
                                                     {STORY_MAIN_MENU, TEXT_MAIN_TITLE}},
                                                    kSampleStoryWidgets);
    FinishLevel(ui, a_Level, movies, AddMessageBox(ui));
    return manager;
}

GameManagerLevelSpec AddSampleLevelMenus(LevelFileWriter& a_Level) {
    UiBuilder ui;
    std::vector<int32_t> movies;
    GameManagerLevelSpec manager = ManagerSpec(ui);
    manager.menus[kSamplePauseMenu] = AddButtonPage(ui, &movies, class_ids::CKY6MenuPauseStory, TEXT_PAUSE_TITLE,
                                                    {{PAUSE_RESUME, TEXT_RESUME},
                                                     {PAUSE_OPTIONS, TEXT_OPTIONS},
                                                     {PAUSE_QUIT, TEXT_QUIT_TO_TITLE}},
                                                    kSamplePauseWidgets);
    manager.menus[kSampleOptionsMenu] = AddOptionsPage(ui, &movies);
    FinishLevel(ui, a_Level, movies, AddMessageBox(ui));
    return manager;
}

}  // namespace testdata
