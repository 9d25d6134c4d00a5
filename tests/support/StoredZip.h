// A zip archive of stored (uncompressed) entries built in memory, for
// fixtures that need an archive of known files: the data generator's own
// writer (its source is compiled into the programs that use this).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qordatagen/StoredZip.h"

// The archive's bytes for the entries (name, bytes), in their order.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::vector<DataGen::ZipEntry> zip;
    zip.reserve(entries.size());
    for (const auto& [name, bytes] : entries)
        zip.push_back(DataGen::ZipEntry{name, std::vector<uint8_t>(bytes.begin(), bytes.end())});
    const std::vector<uint8_t> archive = DataGen::WriteStoredZip(zip);
    return std::string(archive.begin(), archive.end());
}
