// A zip archive with every entry stored (no compression): local headers,
// the central directory and the end record, CRC-32 from xbase/crc. The
// engine reads zips but writes none; this is the generator's only writer of
// its own. Times are fixed (1980-01-01 00:00), so equal entries give equal
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace DataGen
{
struct ZipEntry
{
    std::string strName; // '/' separated, relative
    std::vector<uint8_t> data;
};

// The archive bytes; empty when a name or size does not fit the format
// (names under 64 KiB, sizes and offsets under 4 GiB, under 65535 entries).
std::vector<uint8_t> WriteStoredZip(const std::vector<ZipEntry>& entries);
} // namespace DataGen
