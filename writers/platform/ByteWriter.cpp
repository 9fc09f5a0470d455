/*
 * Writes the bytes over any existing file, in binary mode so that no newline is translated, and
 * reports stream failure as false.
 */
#include "writers/platform/ByteWriter.h"

#include <fstream>

namespace testdata {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace testdata
