/*
 * Turns collision specs into Records, callables that hold their own copy of the data and append it
 * to a ByteWriter when run. Larger records are built by running smaller ones first: a ground or
 * wall starts with the mesh record, and its moving form adds the node link behind that. Counts
 * come from the lists unless the spec overrides them, and an override leaves the elements written
 * unchanged. Defaults that need working out, such as a mesh's box or a ground's block size, are
 * settled when the Record is made, not when it is run.
 */
#include "writers/collision/CollisionRecords.h"

#include <algorithm>

namespace testdata {

namespace {

// The part that leaves and branches share. A leaf stops here, so a firstChild set on a leaf's spec
// never reaches the bytes.
void WriteAgent(ByteWriter& out, const AgentSpec& s) {
    out.F32(s.min[0]).F32(s.min[1]).F32(s.max[0]).F32(s.max[1]).U8(s.byte).Ref(s.parent).U32(s.value);
    out.Ref(s.cell).Ref(s.cached).Ref(s.further).U8(s.dirty);
}

}  // namespace

Record VolumeRecord(VolumeSpec spec) {
    return [spec](ByteWriter& out) {
        // The modelling matrix: unturned, flags 3, at pos.
        out.F32(1).F32(0).F32(0).U32(3).F32(0).F32(1).F32(0).U32(0).F32(0).F32(0).F32(1).U32(0);
        // The position row and its zero word complete the matrix's 16 words, 64 bytes in total.
        out.F32(spec.pos[0]).F32(spec.pos[1]).F32(spec.pos[2]).U32(0);
        out.Ref(spec.parent).U32(spec.leafFlags).U8(255).Ref(spec.nextSibling);
        out.U8(spec.flags).U8(spec.kind).U16(spec.hitFlags).F32(spec.radius).Ref(spec.owner);
        // No count goes before these values, so the list must hold exactly as many as the volume's
        // class reads.
        for (float f : spec.shape) out.F32(f);
    };
}

Record BsptreeRecord(int32_t root, std::array<uint32_t, 4> values) {
    return [=](ByteWriter& out) {
        out.Ref(root);
        for (uint32_t v : values) out.U32(v);
    };
}

Record BspNodeRecord(BspNodeSpec spec) {
    return [spec](ByteWriter& out) {
        // The 64-bit value goes out as two words, low half first: 0x0000000100000002 is written as
        // 2, then 1.
        out.U32(static_cast<uint32_t>(spec.split)).U32(static_cast<uint32_t>(spec.split >> 32));
        out.U32(spec.splitValue).U8(spec.splitByte).Ref(spec.first).Ref(spec.second);
        out.Ref(spec.pair[0]).Ref(spec.pair[1]).U32(CountOrReal(spec.itemCount, spec.items.size()));
        for (uint32_t v : spec.items) out.U32(v);
    };
}

Record QuadtreeRecord(QuadtreeSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.first).Ref(spec.second).U32(spec.value).U32(CountOrReal(spec.pointCount, spec.points.size()));
        for (const auto& p : spec.points) out.F32(p[0]).F32(p[1]).F32(p[2]);
        out.U32(CountOrReal(spec.triangleCount, spec.triangles.size()));
        for (const auto& t : spec.triangles) out.U16(t[0]).U16(t[1]).U16(t[2]);
        for (uint32_t v : spec.values) out.U32(v);
        out.U8(spec.dirty).U8(spec.secondDirty);
    };
}

Record QuadtreeCellRecord(QuadtreeCellSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.first).Ref(spec.second);
        for (float f : spec.rect) out.F32(f);
        out.Ref(spec.tree).Ref(spec.further);
        for (int32_t r : spec.children) out.Ref(r);
        out.U32(CountOrReal(spec.itemCount, spec.items.size()));
        for (uint32_t v : spec.items) out.U32(v);
    };
}

Record AgentLeafRecord(AgentSpec spec) {
    return [spec](ByteWriter& out) { WriteAgent(out, spec); };
}

Record AgentBranchRecord(AgentSpec spec) {
    return [spec](ByteWriter& out) {
        WriteAgent(out, spec);
        out.Ref(spec.firstChild);
    };
}

Record CollisionMeshRecord(CollisionMeshSpec spec) {
    // An all-zero box means "work it out". The spec is this function's own copy, so filling the
    // box in leaves the caller's spec as it was.
    if (spec.box == std::array<float, 6>{0, 0, 0, 0, 0, 0} && !spec.vertices.empty()) {
        // Starting from the first vertex rather than from zero keeps the origin out of the box:
        // vertices (2, 1, 5) and (4, 0, 3) give {4, 1, 5, 2, 0, 3}.
        spec.box = {spec.vertices[0][0], spec.vertices[0][1], spec.vertices[0][2],
                    spec.vertices[0][0], spec.vertices[0][1], spec.vertices[0][2]};
        for (const auto& v : spec.vertices)
            for (int i = 0; i < 3; ++i) {
                spec.box[i] = std::max(spec.box[i], v[i]);
                spec.box[3 + i] = std::min(spec.box[3 + i], v[i]);
            }
    }
    return [spec](ByteWriter& out) {
        // Twelve bytes per vertex and six per triangle, the triangles' part rounded up to a
        // multiple of four. Three triangles count as 20 bytes here, though the loop below writes
        // 18; the rounding enters the size alone.
        const size_t realSize = 12 * spec.vertices.size() + ((6 * spec.triangles.size() + 3) & ~size_t{3});
        out.U32(CountOrReal(spec.blockSize, realSize));
        out.U16(static_cast<uint16_t>(CountOrReal(spec.triangleCount, spec.triangles.size())));
        out.U16(static_cast<uint16_t>(CountOrReal(spec.vertexCount, spec.vertices.size())));
        for (const auto& t : spec.triangles) out.U16(t[0]).U16(t[1]).U16(t[2]);
        for (const auto& v : spec.vertices) out.F32(v[0]).F32(v[1]).F32(v[2]);
        for (float f : spec.box) out.F32(f);
        out.U16(spec.secondFlags).U16(spec.collisionFlags).U8(spec.extra).Ref(spec.agent).Ref(spec.sector);
    };
}

Record GroundRecord(GroundSpec spec) {
    // Must come before CollisionMeshRecord, which copies the spec and would otherwise work out a
    // size without the edges. A free edge adds 4 bytes and a height wall 12: four vertices, two
    // triangles, one edge and one wall give 48 + 12 + 4 + 12 = 76.
    if (spec.mesh.blockSize < 0)
        spec.mesh.blockSize = static_cast<int64_t>(12 * spec.mesh.vertices.size() +
                                                   ((6 * spec.mesh.triangles.size() + 3) & ~size_t{3}) +
                                                   4 * spec.freeEdges.size() + 12 * spec.heightWalls.size());
    Record mesh = CollisionMeshRecord(spec.mesh);
    return [spec, mesh](ByteWriter& out) {
        mesh(out);
        out.U16(static_cast<uint16_t>(CountOrReal(spec.freeEdgeCount, spec.freeEdges.size())));
        for (const auto& e : spec.freeEdges) out.U16(e[0]).U16(e[1]);
        out.U16(static_cast<uint16_t>(CountOrReal(spec.heightWallCount, spec.heightWalls.size())));
        for (const auto& w : spec.heightWalls) out.U16(w.a).U16(w.b).F32(w.heightA).F32(w.heightB);
        out.F32(spec.wallReach).F32(spec.furtherValue);
    };
}

namespace {

void WriteWallMatrix(ByteWriter& out, const WallMatrix& m) {
    for (size_t i = 0; i < m.rows.size(); ++i) {
        for (float v : m.rows[i]) out.F32(v);
        // The first row is followed by the flag word, the other three by zero, which pads the rows
        // to 16 bytes.
        out.U32(i == 0 ? m.flags : 0);
    }
}

// The static record, then the moving object's part.
Record WithNodeLink(Record base, NodeLinkSpec link) {
    // The base is run as a finished Record, so the same wrapper serves grounds and walls without
    // knowing their fields.
    return [base, link](ByteWriter& out) {
        base(out);
        for (float f : link.localBox) out.F32(f);
        out.Ref(link.owner);
        WriteWallMatrix(out, link.matrix);
    };
}

}  // namespace

// Matrix and inverse are written as given. Neither is derived from the other, so whoever changes
// one must change the other to match.
Record WallRecord(WallSpec spec) {
    Record mesh = CollisionMeshRecord(spec.mesh);
    return [spec, mesh](ByteWriter& out) {
        mesh(out);
        WriteWallMatrix(out, spec.matrix);
        WriteWallMatrix(out, spec.inverse);
    };
}

WallSpec UprightWall() {
    WallSpec spec;
    spec.mesh.vertices = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
    // The corner order gives both triangles a normal along local +y, which the matrix's second row
    // turns into world +x.
    spec.mesh.triangles = {{0, 3, 1}, {1, 3, 2}};
    // Set by hand because the box is in world space; left at zero it would be filled from the
    // local vertices as {2, 0, 2, 0, 0, 0}.
    spec.mesh.box = {3, 2, 2, 3, 0, 0};
    spec.matrix.rows = {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, {3, 2, 0}}};
    // Undoes the matrix above: local (2, 0, 2) goes to world (3, 0, 2), and these rows bring it
    // back to (2, 0, 2).
    spec.inverse.rows = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {2, -3, 0}}};
    return spec;
}

Record DynamicGroundRecord(DynamicGroundSpec spec) { return WithNodeLink(GroundRecord(spec.ground), spec.link); }

Record DynamicWallRecord(DynamicWallSpec spec) { return WithNodeLink(WallRecord(spec.wall), spec.link); }

ContactPassSpec PoolContactPass() {
    ContactPassSpec spec;
    // The bound must equal the size of the slots array. Just the references are set; usedSlots
    // stays 0 and the lists stay empty.
    for (uint32_t i = 0; i < 50; ++i) spec.slots[i] = RefOf(11, 6, i);
    return spec;
}

Record ContactPassRecord(ContactPassSpec spec) {
    return [spec](ByteWriter& out) {
        // The group count stands ahead of the slots, while the groups themselves follow them.
        out.U16(static_cast<uint16_t>(CountOrReal(spec.groupCount, spec.groups.size()))).U8(spec.usedSlots);
        for (int32_t ref : spec.slots) out.Ref(ref);
        for (const std::vector<int32_t>& group : spec.groups) {
            out.U8(static_cast<uint8_t>(group.size()));
            for (int32_t ref : group) out.Ref(ref);
        }
        // Both counts come before both lists, so the listeners don't directly follow their own
        // count.
        out.U16(static_cast<uint16_t>(CountOrReal(spec.listenerCount, spec.listeners.size())));
        out.U16(static_cast<uint16_t>(CountOrReal(spec.pairCount, spec.pairs.size())));
        for (int32_t ref : spec.listeners) out.Ref(ref);
        // The links are written as given and nothing here chains the pairs, so a caller with
        // several pairs must set next, skip, previous and the two list heads to agree.
        for (const ContactPairSpec& pair : spec.pairs) {
            out.U8(pair.flags).U8(pair.spare).Ref(pair.first).Ref(pair.second);
            out.U16(pair.firstListener).U16(pair.secondListener).U8(pair.priority);
            out.U16(pair.next).U16(pair.skip).U16(pair.previous);
        }
        out.U16(spec.inactive).U16(spec.active);
    };
}

}  // namespace testdata
