/*
 * Supplies the hook and group records that open larger level records, along with the mechanism
 * group, bundle and mechanism component records. Builders copy their arguments into a callable, so
 * one record can be run alone or inside another on the same ByteWriter. References left at their
 * defaults are written as kNoRef and still take their place in the layout.
 */
#pragma once
// Level records of hooks, groups, bundles and mechanism components.
#include <cstdint>
#include <vector>

#include "writers/platform/ByteWriter.h"

namespace testdata {

struct HookSpec {
    uint32_t flags = 0;
    int32_t activation = 0;
    int32_t nextMember = kNoRef;
    int32_t nextInGroup = kNoRef;
    int32_t owner = kNoRef;
    int32_t node = kNoRef;
};

inline Record HookRecord(HookSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(a_Spec.flags).I32(a_Spec.activation).Ref(a_Spec.nextMember).Ref(a_Spec.nextInGroup);
        out.Ref(a_Spec.owner).Ref(a_Spec.node);
    };
}

struct GroupSpec {
    uint32_t flags = 0;
    int32_t activation = 0;
    int32_t nextMember = kNoRef;
    int32_t parent = kNoRef;
    // Written in index order between the parent and the bundle.
    int32_t refs[2] = {kNoRef, kNoRef};
    int32_t bundle = kNoRef;
    int32_t subGroups = kNoRef;
    int32_t members = kNoRef;
};

// The plain group record.
inline Record GroupFieldsRecord(GroupSpec a_Spec) {
    return [=](ByteWriter& out) {
        out.U32(a_Spec.flags).I32(a_Spec.activation).Ref(a_Spec.nextMember).Ref(a_Spec.parent);
        out.Ref(a_Spec.refs[0]).Ref(a_Spec.refs[1]).Ref(a_Spec.bundle).Ref(a_Spec.subGroups).Ref(a_Spec.members);
    };
}

// A mechanism group: the group record, a 16-bit count (a_i32Count overrides the real one
// when not negative) and the component references.
inline Record MecaGroupRecord(GroupSpec a_Spec, std::vector<int32_t> a_Components, int32_t a_i32Count = -1) {
    return [=](ByteWriter& out) {
        GroupFieldsRecord(a_Spec)(out);
        // Any negative override means the real size, while 0 is a genuine override that stores an
        // empty count in front of the references. The result is cut to 16 bits, so 65537 is stored
        // as 1.
        out.U16(static_cast<uint16_t>(a_i32Count >= 0 ? a_i32Count : static_cast<int32_t>(a_Components.size())));
        // Runs over the real components whatever count was stored.
        for (int32_t ref : a_Components) out.Ref(ref);
    };
}

inline Record BundleRecord(int32_t a_i32Next, uint32_t a_ui32Priority, int32_t a_i32Owner, int32_t a_i32Awake,
                           int32_t a_i32Asleep) {
    return [=](ByteWriter& out) {
        out.Ref(a_i32Next).U32(a_ui32Priority).Ref(a_i32Owner).Ref(a_i32Awake).Ref(a_i32Asleep);
    };
}

inline Record MecaCpntRecord(int32_t a_i32Ref) {
    return [=](ByteWriter& out) { out.Ref(a_i32Ref); };
}

}  // namespace testdata
