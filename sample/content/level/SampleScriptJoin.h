#pragma once
// Pieces of the sample's script added after AddSampleScripts join its lists as the level's
// records hold them (whatever joined them before): the common sector's detectors, the root
// trigger domain's triggers and child domains with the trigger service's totals, and the
// cinematic service's scenes.
#include <cstdint>
#include <map>
#include <vector>

#include "writers/core/KwnWriters.h"
#include "writers/scripting/CinematicNodeRecords.h"
#include "writers/scripting/TriggerRecords.h"

namespace testdata {

struct SampleScriptJoin {
    std::vector<int32_t> detectors;
    std::vector<int32_t> triggers;
    // Domains of their own, hung under the root domain.
    std::vector<int32_t> domains;
    // What the triggers take of the service's pools: their actions, and the entries of
    // every event list that raises their operands.
    uint32_t actions = 0;
    uint32_t references = 0;
    std::vector<int32_t> scenes;
    // The instances of the common sector's detector list (AddSampleScripts makes the
    // level's first).
    uint32_t sectorDetector = 0;
};

// The level must hold AddSampleScripts' lists (the common sector's detector list, the
// trigger service and its root domain, the cinematic service).
void JoinSampleScript(LevelFileWriter& a_Level, const SampleScriptJoin& a_Join);

// A trigger of a domain of its own that sends the actions when one of the level's event
// lists raises its event: answers the operand that list names. The domain joins the root
// domain; a_ui32Lists is how many lists name the operand (their entries come from the
// trigger service's pool).
int32_t AddSampleEventTrigger(LevelFileWriter& a_Level, const std::vector<TriggerActionSpec>& a_Actions,
                              uint32_t a_ui32Lists = 1);

// The 32-bit words a record writes; references among them read back as int32_t.
std::vector<uint32_t> SampleRecordWords(const Record& a_Record);

// A cinematic scene's graph: each node's start successors, then its stop successors, one slice of
// the link array after another.
class SampleSceneGraph {
public:
    void Link(int32_t a_i32Node, std::vector<int32_t> a_Starts, std::vector<int32_t> a_Stops = {}) {
        Slice& slice = m_Slices[a_i32Node];
        const uint16_t ui16First = static_cast<uint16_t>(m_Links.size());
        if (!a_Starts.empty()) slice.firstStart = ui16First;
        if (!a_Stops.empty()) slice.firstStop = static_cast<uint16_t>(ui16First + a_Starts.size());
        slice.count = static_cast<uint16_t>(a_Starts.size() + a_Stops.size());
        m_Links.insert(m_Links.end(), a_Starts.begin(), a_Starts.end());
        m_Links.insert(m_Links.end(), a_Stops.begin(), a_Stops.end());
    }
    // A bloc's head: its slice, the scene and the flags.
    CinematicBlocHeadSpec Head(int32_t a_i32Node, int32_t a_i32Scene, uint32_t a_ui32Flags = 0, int32_t a_i32Actor = kNoRef) const {
        CinematicBlocHeadSpec head;
        const Slice slice = SliceOf(a_i32Node);
        head.firstStart = slice.firstStart;
        head.firstStop = slice.firstStop;
        head.successorCount = slice.count;
        head.scene = a_i32Scene;
        head.actor = a_i32Actor;
        head.flags = kNodeUpdated | kNodePropagates | a_ui32Flags;
        return head;
    }
    CinematicDoorSpec Door(int32_t a_i32Node, int32_t a_i32Scene) const {
        CinematicDoorSpec door;
        const Slice slice = SliceOf(a_i32Node);
        door.firstStart = slice.firstStart;
        door.firstStop = slice.firstStop;
        door.successorCount = slice.count;
        door.scene = a_i32Scene;
        return door;
    }
    const std::vector<int32_t>& Links() const { return m_Links; }

private:
    struct Slice {
        uint16_t firstStart = kNoSuccessor, firstStop = kNoSuccessor, count = 0;
    };
    Slice SliceOf(int32_t a_i32Node) const {
        auto it = m_Slices.find(a_i32Node);
        return it == m_Slices.end() ? Slice{} : it->second;
    }
    std::vector<int32_t> m_Links;
    std::map<int32_t, Slice> m_Slices;
};

}  // namespace testdata
