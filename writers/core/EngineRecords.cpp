/*
 * Builds the byte layouts of levels, sectors, service lists and localisation tables as closures
 * that own copies of their data. Counts come from the list sizes, so these records always agree
 * with their contents, apart from sizes too large for a 16-bit count. ServiceListRefs goes the
 * other way: it runs a record into a scratch writer and decodes the bytes, so it must change
 * together with ServiceListRecord.
 */
#include "writers/core/EngineRecords.h"

namespace testdata {

Record LevelRecord(LevelSpec spec) {
    return [spec](ByteWriter& out) {
        out.Ref(spec.synchroRef).U32(static_cast<uint32_t>(spec.sectorRefs.size()));
        for (int32_t r : spec.sectorRefs) out.Ref(r);
        out.I32(spec.startSector).U8(spec.firstSectorFile).U32(spec.value).IdWords(spec.levelId);
    };
}

Record SectorRecord(SectorSpec spec) {
    return [spec](ByteWriter& out) {
        WriteEventList(out, spec.loadedEvents);
        WriteEventList(out, spec.activatedEvents);
        out.Ref(spec.sceneRoot).I16(spec.index).U16(spec.flags).U32(static_cast<uint32_t>(spec.zones.size()));
        for (int32_t r : spec.zones) out.Ref(r);
        out.Ref(spec.ref1).Ref(spec.ref2).Ref(spec.firstKluster);
        WriteBox(out, spec.box);
        out.Ref(spec.ref3);
    };
}

Record SasRecord(int32_t firstTarget, int32_t secondTarget, BoxSpec firstBox, BoxSpec secondBox) {
    return [=](ByteWriter& out) {
        out.I32(firstTarget).I32(secondTarget);
        WriteBox(out, firstBox);
        WriteBox(out, secondBox);
    };
}

Record MeshKlusterRecord(BoxSpec box, std::vector<int32_t> first, std::vector<int32_t> second,
                         std::vector<int32_t> third, int32_t next) {
    return [=](ByteWriter& out) {
        WriteBox(out, box);
        // The three counts stand together before any reference, and the loop below must keep their
        // order. Sizes 2, 0 and 1 give those counts, then three references in a row.
        out.U16(static_cast<uint16_t>(first.size())).U16(static_cast<uint16_t>(second.size()));
        out.U16(static_cast<uint16_t>(third.size()));
        for (const auto* list : {&first, &second, &third})
            for (int32_t r : *list) out.Ref(r);
        out.Ref(next);
    };
}

Record ServiceListRecord(std::vector<int32_t> serviceRefs) {
    return [serviceRefs](ByteWriter& out) {
        out.U32(static_cast<uint32_t>(serviceRefs.size()));
        for (int32_t r : serviceRefs) out.Ref(r);
    };
}

std::vector<int32_t> ServiceListRefs(const Record& record) {
    std::vector<int32_t> refs;
    if (!record) return refs;
    ByteWriter bytes;
    record(bytes);
    // Reads four bytes, lowest first, so 02 01 00 00 gives 258. Bytes past the end count as 0,
    // which makes an empty output read as a count of 0.
    auto word = [&bytes](size_t a_Offset) {
        uint32_t v = 0;
        for (size_t b = 0; b < 4 && a_Offset + b < bytes.bytes.size(); ++b)
            v |= uint32_t(bytes.bytes[a_Offset + b]) << (8 * b);
        return v;
    };
    const uint32_t count = word(0);  // then the references
    // Entry i ends at byte 8 + 4 * i, so the loop stops at the last whole entry even if the count
    // claims more: 12 bytes with a count of 5 yield two references.
    for (uint32_t i = 0; i < count && 8 + 4 * size_t(i) <= bytes.bytes.size(); ++i)
        refs.push_back(static_cast<int32_t>(word(4 + 4 * size_t(i))));
    return refs;
}

Record IdentifiedRecord(uint32_t flags) {
    return [flags](ByteWriter& out) { out.I16(0).U32(flags); };
}

Record LocManagerGameRecord(LocGameSpec spec) {
    return [spec](ByteWriter& out) {
        out.U32(static_cast<uint32_t>(spec.variables.size()));
        for (const auto& v : spec.variables) out.I32(v.first).U32(v.second);
        out.U32(static_cast<uint32_t>(spec.textRefs.size()));
        for (int32_t r : spec.textRefs) out.Ref(r);
        out.U32(static_cast<uint32_t>(spec.identified.size()));
        for (const auto& t : spec.identified) out.U32(t.first).Ref(t.second);
    };
}

namespace {
// The count includes the closing 0 unit, so "ab" is written as 3, a, b, 0. An empty string is a
// bare 0 without a terminator.
void WriteUnits(ByteWriter& out, const std::u16string& s) {
    if (s.empty()) {
        out.U32(0);
        return;
    }
    out.U32(static_cast<uint32_t>(s.size() + 1));
    for (char16_t c : s) out.U16(static_cast<uint16_t>(c));
    out.U16(0);
}
// Has to match the count WriteUnits writes, since the totals in the language record are sums of
// this.
uint32_t UnitsOf(const std::u16string& s) { return s.empty() ? 0 : static_cast<uint32_t>(s.size() + 1); }
}  // namespace

Record LocManagerLanguageRecord(LocLanguageSpec spec) {
    return [spec](ByteWriter& out) {
        // This is the only count for both number lists; mediaLanguages follows without its own, so
        // a different length there would not show in the bytes.
        out.U16(static_cast<uint16_t>(spec.languageNumbers.size()));
        for (int32_t n : spec.languageNumbers) out.I32(n);
        for (int32_t m : spec.mediaLanguages) out.I32(m);
        // The total counts units over all texts, not the texts themselves: "ab" and an empty
        // string give 3.
        uint32_t total = 0;
        for (const auto& t : spec.texts) total += UnitsOf(t);
        out.U32(total);
        for (const auto& t : spec.texts) WriteUnits(out, t);
        // Covers the strings' units only; the identifiers and the per-string counts are left out.
        total = 0;
        for (const auto& t : spec.identified) total += UnitsOf(t.second);
        out.U32(total);
        for (const auto& t : spec.identified) {
            out.U32(t.first);
            WriteUnits(out, t.second);
        }
    };
}

}  // namespace testdata
