/*
 * Writes the game manager's two records, one for the game file and one for level files, as a fixed
 * sequence of fields. The level record is a lower part followed by the game's own part, and each
 * can be written alone. Event lists, claim priorities and game states carry a count; the other
 * tables have none, so their sizes and order alone define where later fields fall. Some tables go
 * out last entry first, and the direction differs from table to table.
 */
#include "writers/core/GameManagerRecords.h"

#include "writers/core/EngineRecords.h"

namespace testdata {

namespace {
template <class Table>
void RefsBackward(ByteWriter& out, const Table& refs) {
    // The test comes before the decrement, so the unsigned index stops after entry 0 without
    // wrapping; three entries go out as 2, 1, 0.
    for (size_t i = refs.size(); i-- > 0;) out.Ref(refs[i]);
}
template <class Table>
void Refs(ByteWriter& out, const Table& refs) {
    for (int32_t r : refs) out.Ref(r);
}
template <class Table>
void Floats(ByteWriter& out, const Table& values) {
    for (float v : values) out.F32(v);
}
}  // namespace

Record GameManagerRecord(GameManagerGameSpec spec) {
    return [spec](ByteWriter& out) {
        out.I32(spec.firstLevel).Ref(spec.defaultLoadingVideo);
        Refs(out, spec.profiles);
        // An override replaces only the number: 9 with two entries writes 9 and then those two.
        out.U32(spec.claimCountOverride.value_or(static_cast<uint32_t>(spec.claimPriority.size())));
        for (int32_t index : spec.claimPriority) out.I32(index);
        out.Ref(spec.frontEndLevel).Ref(spec.introVideo).Ref(spec.demoVideo).Ref(spec.gameRecordRef4);
        out.U32(spec.gameStateCountOverride.value_or(static_cast<uint32_t>(spec.gameStates.size())));
        Refs(out, spec.gameStates);
        for (int32_t v : spec.textVariables) out.I32(v);
        out.Ref(spec.menuVideo);
        for (uint8_t a : spec.heroActions) out.U8(a);
        out.U8(spec.actionA).U8(spec.actionB);
    };
}

void WriteGameManagerLevelLowerPart(ByteWriter& out, const GameManagerLevelSpec& spec) {
    out.Ref(spec.enemyGroup).Ref(spec.heroGroup).Ref(spec.mecaGroup).Ref(spec.bonusPool).Ref(spec.levelManager);
    WriteEventList(out, spec.levelLoadedEvents);
    WriteEventList(out, spec.levelStartedEvents);
    out.Ref(spec.texts);
    // Menus and displays are vectors but get no count, so changing their length from the default
    // 42 and 13 shifts everything after them.
    Refs(out, spec.menus);
    Refs(out, spec.displays);
    out.Ref(spec.screenFade);
    Refs(out, spec.pointerSprites);
    Refs(out, spec.pointerSprites2);
    out.Ref(spec.pauseFx).Ref(spec.pauseFxData);
    WriteEventList(out, spec.levelEventsA);
    WriteEventList(out, spec.levelEventsB);
    WriteEventList(out, spec.levelEventsC);
}

void WriteGameManagerLevelOwnPart(ByteWriter& out, const GameManagerLevelSpec& spec) {
    out.F32(spec.multiplierDuration).F32(spec.coinEffectInterval).F32(spec.comboWindow).F32(spec.comboDecay);
    out.U8(spec.hitCountMax);
    out.F32(spec.hitHoldTime).F32(spec.counterShowDuration).I32(spec.levelValue).F32(spec.meterUnused);
    out.F32(spec.meterFastLimit).F32(spec.meterBase).F32(spec.meterPerSkill);
    out.U8(spec.maxSkillA);
    out.F32(spec.meterFastRate).F32(spec.meterSlowRate).F32(spec.meterGainPerHit).F32(spec.meterLowThreshold);
    out.F32(spec.gaugeBase).F32(spec.gaugeStep);
    out.U8(spec.maxSkillB);
    out.F32(spec.gaugeThreshold);
    out.Ref(spec.comboTrail);
    for (size_t i = spec.athleteTextures.size(); i-- > 0;) out.String16(spec.athleteTextures[i]);
    out.Ref(spec.levelObject).Ref(spec.levelPotions).Ref(spec.levelRef2);
    // The lists go from the last event to the first, while the references inside each keep their
    // order. The gameEvents lists below run forward.
    for (size_t i = spec.eventEndEvents.size(); i-- > 0;) WriteEventList(out, spec.eventEndEvents[i]);
    for (const auto& events : spec.gameEvents) WriteEventList(out, events);
    RefsBackward(out, spec.eventRefsC);
    RefsBackward(out, spec.eventRefsA);
    Floats(out, spec.eventValues);
    // The three tables are interleaved by row: row 2 of A, B and C (5, 4 and 6 floats), then row
    // 1, then row 0. Values within a row run forward.
    for (int row = 2; row >= 0; --row) {
        Floats(out, spec.eventTableA[row]);
        Floats(out, spec.eventTableB[row]);
        Floats(out, spec.eventTableC[row]);
    }
    // Ranks run from last to first, and each rank is finished before the next: its names from the
    // last event to the first, then its athletes and values in forward order.
    for (int rank = kManagerRanks - 1; rank >= 0; --rank) {
        for (int event = kManagerEvents - 1; event >= 0; --event) {
            const StoredName& name = spec.recordNames[rank][event];
            // The length is written as given, not taken from the units, so the two may differ. No
            // terminator follows, and a default name is just -1.
            out.I32(name.length);
            for (char16_t c : name.units) out.U16(static_cast<uint16_t>(c));
        }
        for (uint8_t athlete : spec.recordAthletes[rank]) out.U8(athlete);
        Floats(out, spec.recordValues[rank]);
    }
    // Unlike the C and A tables above, this one runs forward.
    Refs(out, spec.eventRefsB);
    RefsBackward(out, spec.eventScenes);
    RefsBackward(out, spec.eventGames);
    // All nine events' triples of the first table come before any of the second.
    for (const auto& goals : spec.eventGoals) Floats(out, goals);
    for (const auto& goals : spec.eventGoalsB) Floats(out, goals);
    Refs(out, spec.finaleObjects);
    out.Ref(spec.finaleMusic).F32(spec.finaleSkipDelay).F32(spec.finaleDuration0).Ref(spec.finaleCamera0);
    out.F32(spec.finaleAccel).F32(spec.finaleMaxSpeed).F32(spec.finaleTurnRate);
    Refs(out, spec.finaleFxSources);
    out.F32(spec.finaleDuration1);
    out.Ref(spec.finaleCamera1).Ref(spec.finaleScreenFx).Ref(spec.finaleScreenFxData);
    out.Ref(spec.resultsFx).Ref(spec.resultsFxData).Ref(spec.menuSounds);
}

Record GameManagerLevelRecord(GameManagerLevelSpec spec) {
    return [spec](ByteWriter& out) {
        // The lower part must come first, since nothing in the bytes marks where one part ends.
        WriteGameManagerLevelLowerPart(out, spec);
        WriteGameManagerLevelOwnPart(out, spec);
    };
}

}  // namespace testdata
