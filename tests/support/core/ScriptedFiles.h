#pragma once
// Real files whose free space, room for writes and permissions a test decides.
#include <set>
#include <string>

#include "platform/null/NullPlatform.h"

namespace testdata {

class ScriptedFiles : public platform::NullFiles {
public:
    bool FreeSpace(const char* path, uint64_t* bytes) override {
        m_LastFreeSpacePath = path;
        if (!m_bFreeSpaceKnown) return false;
        *bytes = m_ui64FreeBytes;
        return true;
    }
    // Writes stop short once m_i64WriteRoom bytes went out, as on a full disk.
    int64_t Write(platform::FileHandle* file, const void* buffer, int64_t count) override {
        if (m_i64WriteRoom >= 0 && count > m_i64WriteRoom) count = m_i64WriteRoom;
        int64_t done = NullFiles::Write(file, buffer, count);
        if (m_i64WriteRoom >= 0) m_i64WriteRoom -= done;
        return done;
    }
    // A denied file is there but does not open, as without read permission (which the
    // tests, running as root, cannot take away).
    platform::FileHandle* Open(const char* path, uint32_t flags) override {
        char native[4096];
        platform::ToNativePath(path, native, sizeof(native));
        if (m_Denied.count(native)) return nullptr;
        return NullFiles::Open(path, flags);
    }
    bool m_bFreeSpaceKnown = true;
    uint64_t m_ui64FreeBytes = 0;
    int64_t m_i64WriteRoom = -1;  // -1: no limit
    std::set<std::string> m_Denied;
    std::string m_LastFreeSpacePath;
};

}  // namespace testdata
