#pragma once
// The game manager's records: its record in the game file and its record in every level
// file, each with the items of all three of its layers in the order they are read.
// Tables that the file stores from the last entry to the first are given here by entry
// index; the writers put them in file order.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct GameManagerGameSpec {
    int32_t firstLevel = -1;
    int32_t defaultLoadingVideo = kNoRef;
    // Current, the five slots, spare.
    std::array<int32_t, 7> profiles = {kNoRef, kNoRef, kNoRef, kNoRef, kNoRef, kNoRef, kNoRef};
    std::vector<int32_t> claimPriority;
    int32_t frontEndLevel = kNoRef, introVideo = kNoRef, demoVideo = kNoRef, gameRecordRef4 = kNoRef;
    std::vector<int32_t> gameStates;
    std::array<int32_t, 7> textVariables = {};
    int32_t menuVideo = kNoRef;
    std::array<uint8_t, 9> heroActions = {255, 255, 255, 255, 255, 255, 255, 255, 255};
    uint8_t actionA = 255, actionB = 255;
    // Overrides for records that lie.
    std::optional<uint32_t> claimCountOverride, gameStateCountOverride;

    static GameManagerGameSpec StartingAt(int32_t level) {
        GameManagerGameSpec spec;
        spec.firstLevel = level;
        return spec;
    }
};
Record GameManagerRecord(GameManagerGameSpec spec);

// A default record's name as stored: a unit count (-1: none) and the units; the count
// may lie about the units that follow.
struct StoredName {
    int32_t length = -1;
    std::u16string units;
    static StoredName Of(const std::u16string& text) { return StoredName{static_cast<int32_t>(text.size()), text}; }
};

constexpr int kManagerEvents = 9;
constexpr int kManagerRanks = 5;
constexpr int kManagerEventValues = 50;

struct GameManagerLevelSpec {
    // The base layer.
    int32_t enemyGroup = kNoRef, heroGroup = kNoRef, mecaGroup = kNoRef, bonusPool = kNoRef, levelManager = kNoRef;
    std::vector<int32_t> levelLoadedEvents, levelStartedEvents;
    int32_t texts = kNoRef;
    // The common layer.
    std::vector<int32_t> menus = std::vector<int32_t>(42, kNoRef);
    std::vector<int32_t> displays = std::vector<int32_t>(13, kNoRef);
    int32_t screenFade = kNoRef;
    std::array<int32_t, 2> pointerSprites = {kNoRef, kNoRef}, pointerSprites2 = {kNoRef, kNoRef};
    int32_t pauseFx = kNoRef, pauseFxData = kNoRef;
    std::vector<int32_t> levelEventsA, levelEventsB, levelEventsC;
    // The game's layer.
    float multiplierDuration = 0, coinEffectInterval = 0, comboWindow = 0, comboDecay = 0;
    uint8_t hitCountMax = 0;
    float hitHoldTime = 0, counterShowDuration = 0;
    int32_t levelValue = 0;
    float meterUnused = 0, meterFastLimit = 0, meterBase = 0, meterPerSkill = 0;
    uint8_t maxSkillA = 0;
    float meterFastRate = 0, meterSlowRate = 0, meterGainPerHit = 0, meterLowThreshold = 0, gaugeBase = 0,
          gaugeStep = 0;
    uint8_t maxSkillB = 0;
    float gaugeThreshold = 0;
    int32_t comboTrail = kNoRef;
    std::array<std::string, 12> athleteTextures;  // texture names; empty: none
    int32_t levelObject = kNoRef, levelPotions = kNoRef, levelRef2 = kNoRef;
    std::array<std::vector<int32_t>, kManagerEvents> eventEndEvents;
    std::array<std::vector<int32_t>, 6> gameEvents;
    std::array<int32_t, kManagerEvents> eventRefsC{}, eventRefsA{};
    std::array<float, kManagerEventValues> eventValues{};
    std::array<std::array<float, 5>, 3> eventTableA{};
    std::array<std::array<float, 4>, 3> eventTableB{};
    std::array<std::array<float, 6>, 3> eventTableC{};
    std::array<std::array<StoredName, kManagerEvents>, kManagerRanks> recordNames;
    std::array<std::array<uint8_t, kManagerEvents>, kManagerRanks> recordAthletes{};
    std::array<std::array<float, kManagerEventValues>, kManagerRanks> recordValues{};
    std::array<int32_t, kManagerEvents> eventRefsB{}, eventScenes{}, eventGames{};
    std::array<std::array<float, 3>, kManagerEvents> eventGoals{}, eventGoalsB{};
    std::array<int32_t, 3> finaleObjects = {kNoRef, kNoRef, kNoRef};
    int32_t finaleMusic = kNoRef;
    float finaleSkipDelay = 0, finaleDuration0 = 0;
    int32_t finaleCamera0 = kNoRef;
    float finaleAccel = 0, finaleMaxSpeed = 0, finaleTurnRate = 0;
    std::array<int32_t, 3> finaleFxSources = {kNoRef, kNoRef, kNoRef};
    float finaleDuration1 = 0;
    int32_t finaleCamera1 = kNoRef, finaleScreenFx = kNoRef, finaleScreenFxData = kNoRef, resultsFx = kNoRef,
            resultsFxData = kNoRef, menuSounds = kNoRef;

    GameManagerLevelSpec() {
        for (auto* table : {&eventRefsC, &eventRefsA, &eventRefsB, &eventScenes, &eventGames}) table->fill(kNoRef);
    }
};
Record GameManagerLevelRecord(GameManagerLevelSpec spec);
// The items of the base and common layers alone (1 to 9), and of the game's layer alone
// (10 to 38).
void WriteGameManagerLevelLowerPart(ByteWriter& out, const GameManagerLevelSpec& spec);
void WriteGameManagerLevelOwnPart(ByteWriter& out, const GameManagerLevelSpec& spec);

}  // namespace testdata
