/*
 * Assembles a picture in memory, from the innermost layer out. PngRgba puts a filter byte before
 * each pixel row and hands the rows to PngBytes, which wraps them with Stored and emits the
 * signature and three chunks in the order PNG requires. Chunk adds the length and checksum.
 */
#include "writers/platform/PngBytes.h"

#include <algorithm>

namespace testdata {

namespace {

void Be32(std::vector<uint8_t>& a_Out, uint32_t a_ui32Value) {
    for (int i = 3; i >= 0; --i) a_Out.push_back(static_cast<uint8_t>(a_ui32Value >> (8 * i)));
}

uint32_t Crc32(const uint8_t* a_pData, size_t a_Size) {
    uint32_t ui32Crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < a_Size; ++i) {
        ui32Crc ^= a_pData[i];
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is applied only when that bit is set.
        for (int bit = 0; bit < 8; ++bit) ui32Crc = (ui32Crc >> 1) ^ (0xEDB88320u & (0u - (ui32Crc & 1u)));
    }
    return ~ui32Crc;
}

void Chunk(std::vector<uint8_t>& a_Out, const char* a_szType, const std::vector<uint8_t>& a_Data) {
    Be32(a_Out, static_cast<uint32_t>(a_Data.size()));
    size_t start = a_Out.size();
    a_Out.insert(a_Out.end(), a_szType, a_szType + 4);
    a_Out.insert(a_Out.end(), a_Data.begin(), a_Data.end());
    // The checksum covers the type and the data but not the length, hence the start taken after
    // the length.
    Be32(a_Out, Crc32(a_Out.data() + start, a_Out.size() - start));
}

// A zlib stream (no compression) of the bytes: header, stored blocks, Adler-32.
std::vector<uint8_t> Stored(const std::vector<uint8_t>& a_Data) {
    std::vector<uint8_t> out = {0x78, 0x01};
    size_t at = 0;
    // A stored block holds at most 65535 bytes: 70000 bytes become blocks of 65535 and 4465, the
    // second marked last. Testing at the end gives empty input its one final block.
    do {
        size_t length = std::min<size_t>(a_Data.size() - at, 0xFFFF);
        bool bLast = at + length == a_Data.size();
        out.push_back(bLast ? 1 : 0);
        out.push_back(static_cast<uint8_t>(length));
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(~length));
        out.push_back(static_cast<uint8_t>(~length >> 8));
        out.insert(out.end(), a_Data.begin() + std::ptrdiff_t(at), a_Data.begin() + std::ptrdiff_t(at + length));
        at += length;
    } while (at < a_Data.size());
    uint32_t ui32A = 1, ui32B = 0;
    for (uint8_t ui8Byte : a_Data) {
        ui32A = (ui32A + ui8Byte) % 65521;
        ui32B = (ui32B + ui32A) % 65521;
    }
    Be32(out, ui32B << 16 | ui32A);
    return out;
}

}  // namespace

std::vector<uint8_t> PngBytes(uint32_t a_ui32Width, uint32_t a_ui32Height, uint8_t a_ui8BitDepth, uint8_t a_ui8ColourType,
                              const std::vector<uint8_t>& a_Rows) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    Be32(header, a_ui32Width);
    Be32(header, a_ui32Height);
    header.insert(header.end(), {a_ui8BitDepth, a_ui8ColourType, 0, 0, 0});  // deflate, adaptive filters, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", Stored(a_Rows));
    Chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> PngRgba(uint32_t a_ui32Width, uint32_t a_ui32Height, const std::vector<uint8_t>& a_Rgba) {
    std::vector<uint8_t> rows;
    // a_Rgba must hold height x stride bytes. A 2 x 2 picture has a stride of 8 and yields 18 row
    // bytes.
    size_t stride = size_t(a_ui32Width) * 4;
    for (uint32_t y = 0; y < a_ui32Height; ++y) {
        rows.push_back(0);
        rows.insert(rows.end(), a_Rgba.begin() + std::ptrdiff_t(y * stride), a_Rgba.begin() + std::ptrdiff_t((y + 1) * stride));
    }
    return PngBytes(a_ui32Width, a_ui32Height, 8, 6, rows);
}

}  // namespace testdata
