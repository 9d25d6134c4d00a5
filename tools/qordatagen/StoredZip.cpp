/*
 * Builds the archive in one pass over the entries and a second for the directory. The first pass
 * appends each local header, name and data, keeping the offset and CRC-32; the second repeats them
 * in the central directory, and the end record closes the file. Input that does not fit gives an
 * empty vector, while an empty entry list still gives a valid 22-byte archive.
 */
#include "qordatagen/StoredZip.h"

#include "xbase/crc.h"

namespace DataGen
{
namespace
{
constexpr uint16_t kVersionNeeded = 10; // stored entries need nothing newer
// Packed as years since 1980 from bit 9, the month from bit 5 and the day below, so 1 January 1980
// is 33.
constexpr uint16_t kDosDate1980 = (0 << 9) | (1 << 5) | 1;

// Low byte first, as zip wants on any host; higher bits are dropped, so callers check ranges
// first.
void Put16(std::vector<uint8_t>& out, uint32_t u)
{
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t u)
{
    Put16(out, u & 0xFFFFu);
    Put16(out, u >> 16);
}

// The fields local and central headers share, from "version needed" to the
// name length.
void PutCommon(std::vector<uint8_t>& out, uint32_t uCrc, uint32_t uSize, uint16_t uNameLength)
{
    Put16(out, kVersionNeeded);
    Put16(out, 0); // flags
    Put16(out, 0); // method: stored
    Put16(out, 0); // time
    Put16(out, kDosDate1980);
    Put32(out, uCrc);
    Put32(out, uSize); // compressed
    Put32(out, uSize); // uncompressed
    Put16(out, uNameLength);
}
} // namespace

std::vector<uint8_t> WriteStoredZip(const std::vector<ZipEntry>& entries)
{
    if (entries.size() >= 0xFFFFu)
        return {};
    std::vector<uint8_t> out;
    std::vector<uint32_t> offsets;
    std::vector<uint32_t> crcs;
    for (const ZipEntry& entry : entries)
    {
        // The fixed part of a local header is 30 bytes: a 5-byte name and 10 bytes of data put the
        // next entry at offset 45.
        if (entry.strName.empty() || entry.strName.size() >= 0xFFFFu || entry.data.size() >= 0xFFFFFFFFu ||
            out.size() + 30 + entry.strName.size() + entry.data.size() >= 0xFFFFFFFFu)
            return {};
        const uint32_t uSize = static_cast<uint32_t>(entry.data.size());
        // The CRC starts from all ones and is inverted at the end, as zip's CRC-32 requires.
        const uint32_t uCrc = ~QorCrc32Update(0xFFFFFFFFu, entry.data.data(), uSize);
        offsets.push_back(static_cast<uint32_t>(out.size()));
        crcs.push_back(uCrc);
        Put32(out, 0x04034B50u);
        PutCommon(out, uCrc, uSize, static_cast<uint16_t>(entry.strName.size()));
        Put16(out, 0); // extra length
        out.insert(out.end(), entry.strName.begin(), entry.strName.end());
        out.insert(out.end(), entry.data.begin(), entry.data.end());
    }
    const size_t nDirectory = out.size();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const ZipEntry& entry = entries[i];
        Put32(out, 0x02014B50u);
        Put16(out, kVersionNeeded); // made by
        PutCommon(out, crcs[i], static_cast<uint32_t>(entry.data.size()), static_cast<uint16_t>(entry.strName.size()));
        Put16(out, 0); // extra length
        Put16(out, 0); // comment length
        Put16(out, 0); // disk
        Put16(out, 0); // internal attributes
        Put32(out, 0); // external attributes
        Put32(out, offsets[i]);
        out.insert(out.end(), entry.strName.begin(), entry.strName.end());
    }
    // The directory adds at least 46 bytes an entry, so the total is tested again before its size
    // is narrowed to 32 bits.
    if (out.size() >= 0xFFFFFFFFu)
        return {};
    const uint32_t uDirectorySize = static_cast<uint32_t>(out.size() - nDirectory);
    Put32(out, 0x06054B50u);
    Put16(out, 0); // this disk
    Put16(out, 0); // directory's disk
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, uDirectorySize);
    Put32(out, static_cast<uint32_t>(nDirectory));
    Put16(out, 0); // comment length
    return out;
}
} // namespace DataGen
