#pragma once
// Level records (kind 0) of triggers, trigger domains, the trigger synchro and the
// trigger service, as their loaders read them. Counts may be set to lie, to build damaged
// records.
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

// One scripted action: a message with a typed parameter (0 byte, 1 int, 2 float, 3
// object, others no value) sent to the target.
struct TriggerActionSpec {
    int32_t target = kNoRef;
    uint16_t message = 0;
    uint32_t paramType = 1;
    uint32_t word = 0;  // the byte (low byte) or the int or float bits
    int32_t object = kNoRef;
};

inline void WriteTriggerAction(ByteWriter& out, const TriggerActionSpec& a_Action) {
    out.Ref(a_Action.target).U16(a_Action.message).U32(a_Action.paramType);
    if (a_Action.paramType == 0) out.U8(static_cast<uint8_t>(a_Action.word));
    if (a_Action.paramType == 1 || a_Action.paramType == 2) out.U32(a_Action.word);
    if (a_Action.paramType == 3) out.Ref(a_Action.object);
}

struct TriggerSpec {
    std::vector<int32_t> events;  // its own event list: the operands it raises when it fires
    int32_t condition = kNoRef;
    std::vector<TriggerActionSpec> actions;
    int64_t actionCount = -1;  // written instead of the real count when not negative
    uint8_t always = 0;
};

inline Record TriggerRecord(TriggerSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(static_cast<uint32_t>(a_Spec.events.size()));
        for (int32_t ref : a_Spec.events) out.Ref(ref);
        out.Ref(a_Spec.condition).U32(CountOrReal(a_Spec.actionCount, a_Spec.actions.size()));
        for (const TriggerActionSpec& action : a_Spec.actions) WriteTriggerAction(out, action);
        out.U8(a_Spec.always);
    };
}

struct TriggerDomainSpec {
    uint32_t flags = 3;  // bit 0 active, bit 1 initially active, bit 2 exclusive
    std::vector<int32_t> children, triggers;
    int64_t childCount = -1, triggerCount = -1;  // written instead of the real counts when not negative
    int32_t synchro = kNoRef;
};

inline Record TriggerDomainRecord(TriggerDomainSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(a_Spec.flags);
        out.U32(CountOrReal(a_Spec.childCount, a_Spec.children.size()));
        out.U32(CountOrReal(a_Spec.triggerCount, a_Spec.triggers.size()));
        for (int32_t ref : a_Spec.children) out.Ref(ref);
        for (int32_t ref : a_Spec.triggers) out.Ref(ref);
        out.Ref(a_Spec.synchro);
    };
}

struct TriggerSynchroEntrySpec {
    std::vector<int32_t> domains;
    uint32_t key = 0;  // the sector index, or a game module's done state
    int64_t domainCount = -1;
};

struct TriggerSynchroSpec {
    std::vector<TriggerSynchroEntrySpec> entries;
    int64_t entryCount = -1;
    int32_t link = kNoRef;
};

inline Record TriggerSynchroRecord(TriggerSynchroSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(a_Spec.entryCount, a_Spec.entries.size()));
        for (const TriggerSynchroEntrySpec& entry : a_Spec.entries) {
            out.U32(CountOrReal(entry.domainCount, entry.domains.size()));
            for (int32_t ref : entry.domains) out.Ref(ref);
            out.U32(entry.key);
        }
        out.Ref(a_Spec.link);
    };
}

// The service's totals must cover every action of the level's triggers and every entry
// of the level's event lists.
struct TriggerServiceSpec {
    int32_t root = kNoRef;
    uint32_t actionTotal = 0;
    uint32_t referenceTotal = 0;
};

inline Record TriggerServiceRecord(TriggerServiceSpec a_Spec) {
    return [=](ByteWriter& out) { out.Ref(a_Spec.root).U32(a_Spec.actionTotal).U32(a_Spec.referenceTotal); };
}

}  // namespace testdata
