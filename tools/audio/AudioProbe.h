#pragma once
// What audioprobe prints for an audio file: the waves of a wave dictionary (a 0x809
// container, or its 0x80A chunk directly), or the header of a stream file.
#include <cstdint>
#include <string>
#include <vector>

namespace testdata {

// False, with the reader's reason in a_pError, when the bytes read as neither.
bool AudioProbeDescribe(const std::vector<uint8_t>& a_Bytes, std::string* a_pText, std::string* a_pError);

}  // namespace testdata
