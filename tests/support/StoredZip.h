// A zip archive of stored (uncompressed) entries built in memory, for
// fixtures that need an archive of known files.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "xbase/crc.h"

// The archive's bytes: each entry (name, bytes) with its local header, then
// the central directory and its end record.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    auto Put16 = [](std::string& s, uint32_t v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    auto Put32 = [&Put16](std::string& s, uint32_t v) {
        Put16(s, v & 0xFFFF);
        Put16(s, v >> 16);
    };
    std::string archive, directory;
    for (const auto& [name, bytes] : entries)
    {
        const uint32_t nCrc = QorCrc32Update(0xFFFFFFFFu, bytes.data(), static_cast<uint32_t>(bytes.size())) ^
                              0xFFFFFFFFu;
        const uint32_t nSize = static_cast<uint32_t>(bytes.size());
        const uint32_t nOffset = static_cast<uint32_t>(archive.size());
        Put32(archive, 0x04034b50);
        Put16(archive, 10); // version needed
        Put16(archive, 0);  // flags
        Put16(archive, 0);  // stored
        Put32(archive, 0);  // time and date
        Put32(archive, nCrc);
        Put32(archive, nSize);
        Put32(archive, nSize);
        Put16(archive, static_cast<uint32_t>(name.size()));
        Put16(archive, 0);
        archive += name;
        archive += bytes;
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 10);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, nCrc);
        Put32(directory, nSize);
        Put32(directory, nSize);
        Put16(directory, static_cast<uint32_t>(name.size()));
        Put16(directory, 0); // extra
        Put16(directory, 0); // comment
        Put16(directory, 0); // disk
        Put16(directory, 0); // internal attributes
        Put32(directory, 0); // external attributes
        Put32(directory, nOffset);
        directory += name;
    }
    const uint32_t nDirectoryOffset = static_cast<uint32_t>(archive.size());
    archive += directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put16(archive, static_cast<uint32_t>(entries.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, nDirectoryOffset);
    Put16(archive, 0);
    return archive;
}
