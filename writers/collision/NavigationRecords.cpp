/*
 * Writes navigation areas, transitions, quadtree nodes and the path-finding records as bytes, from
 * specs or plain arguments copied into the returned Record. An area starts with its grid, drawn as
 * text and packed two cells to a byte. The root record reuses the branch record, and the service
 * record embeds the root in turn. Counts can be overridden, and some records can be cut short at
 * the end, to give damaged input.
 */
#include "writers/collision/NavigationRecords.h"

#include <algorithm>

namespace testdata {

namespace {

void WriteCorner(ByteWriter& out, const std::array<float, 3>& c) { out.F32(c[0]).F32(c[1]).F32(c[2]); }

}  // namespace

void WriteNavGrid(ByteWriter& out, const NavGridSpec& spec) {
    // The width is taken from the first row, so the rows must be equally long: cells are packed
    // with no mark between rows.
    const size_t columns = spec.rows.empty() ? 0 : spec.rows[0].size();
    const size_t rows = spec.rows.size();
    std::array<float, 3> max = spec.max;
    // With min (1, 0, 2), three columns and two rows, the maximum becomes (4, 2, 4). It follows
    // the drawn sizes, not the overrides.
    if (max == std::array<float, 3>{0, 0, 0})
        max = {spec.min[0] + static_cast<float>(columns), spec.min[1] + 2, spec.min[2] + static_cast<float>(rows)};
    WriteCorner(out, spec.min);
    WriteCorner(out, max);
    out.U8(static_cast<uint8_t>(spec.columns < 0 ? columns : static_cast<size_t>(spec.columns)));
    out.U8(static_cast<uint8_t>(spec.rowCount < 0 ? rows : static_cast<size_t>(spec.rowCount)));
    std::vector<uint8_t> nibbles;
    for (const std::string& row : spec.rows)
        for (char c : row) nibbles.push_back(c == '#' ? 7 : static_cast<uint8_t>(c - '0'));
    // Rounds up, so five cells take three bytes. The zero start matters because the loop below
    // merges cells in with OR.
    std::vector<uint8_t> bytes((nibbles.size() + 1) / 2, 0);
    // Even cells fill the high half of a byte, odd ones the low half: "12#" becomes 0x12, 0x70. In
    // a grid of odd width, the second row thus begins mid-byte.
    for (size_t i = 0; i < nibbles.size(); ++i)
        bytes[i / 2] |= static_cast<uint8_t>((i & 1) ? nibbles[i] : nibbles[i] << 4);
    // The cap stops the unsigned subtraction from wrapping when more bytes are to be dropped than
    // exist.
    bytes.resize(bytes.size() - std::min<size_t>(spec.missingBytes, bytes.size()));
    out.Raw(bytes);
}

Record NavNodeRecord(NavNodeSpec spec) {
    return [spec](ByteWriter& out) {
        WriteNavGrid(out, spec.grid);
        out.U32(CountOrReal(spec.transitionCount, spec.transitions.size()));
        for (int32_t ref : spec.transitions) out.Ref(ref);
        out.U32(CountOrReal(spec.nestedCount, spec.nested.size()));
        for (int32_t ref : spec.nested) out.Ref(ref);
    };
}

Record NavTransitionRecord(NavTransitionSpec spec) {
    return [spec](ByteWriter& out) {
        out.U32(spec.flags).Ref(spec.target).U32(spec.admissionFlags).F32(spec.sizeLimit);
        out.F32(spec.heightTolerance).F32(spec.maxClimb);
        out.U32(CountOrReal(spec.crossingCount, spec.crossings.size()));
        for (const NavCrossingSpec& c : spec.crossings) {
            WriteCorner(out, c.firstMin);
            WriteCorner(out, c.firstMax);
            WriteCorner(out, c.secondMin);
            WriteCorner(out, c.secondMax);
            out.U32(c.key);
        }
    };
}

Record NavBranchRecord(std::array<int32_t, 4> children, int32_t splitColumn, int32_t splitRow) {
    return [=](ByteWriter& out) {
        for (int32_t ref : children) out.Ref(ref);
        out.I32(splitColumn).I32(splitRow);
    };
}

Record NavRootRecord(std::array<int32_t, 4> children, int32_t centreColumn, int32_t centreRow, int32_t halfWidth,
                     int32_t halfDepth) {
    return [=](ByteWriter& out) {
        // The branch record is made and run on the spot, so a root is a branch with two half sizes
        // behind it.
        NavBranchRecord(children, centreColumn, centreRow)(out);
        out.I32(halfWidth).I32(halfDepth);
    };
}

Record NavLeafRecord(std::vector<uint16_t> indices, int64_t count) {
    return [=](ByteWriter& out) {
        out.U32(CountOrReal(count, indices.size()));
        for (uint16_t i : indices) out.U16(i);
    };
}

Record NavServiceRecord(NavServiceSpec spec) {
    return [spec](ByteWriter& out) {
        // Built in a writer of its own so that the cut below can't reach bytes already in out.
        ByteWriter record;
        record.U32(CountOrReal(spec.nodeCount, spec.nodes.size()));
        for (int32_t ref : spec.nodes) record.Ref(ref);
        NavRootRecord(spec.rootChildren, spec.centreColumn, spec.centreRow, spec.halfWidth, spec.halfDepth)(record);
        record.F32(spec.cellSize);
        // Cuts from the end: 4 missing bytes drop just the cell size, and more eat into the
        // quadtree root.
        record.bytes.resize(record.bytes.size() - std::min<size_t>(spec.missingBytes, record.bytes.size()));
        out.Raw(record.bytes);
    };
}

Record PathFindingCpntRecord(PathFindingCpntSpec spec) {
    return [spec](ByteWriter& out) {
        ByteWriter record;
        record.F32(spec.arrivalTolerance).U32(spec.moverFlags).F32(spec.moverSize);
        record.F32(spec.heightTolerance).F32(spec.maxClimb).U32(spec.flags);
        // The full record is six 4-byte values, 24 bytes. With 6 missing, 18 remain: flags is gone
        // and maxClimb keeps two of its bytes.
        record.bytes.resize(record.bytes.size() - std::min<size_t>(spec.missingBytes, record.bytes.size()));
        out.Raw(record.bytes);
    };
}

}  // namespace testdata
