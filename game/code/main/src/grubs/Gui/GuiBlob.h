// The container both GUI data files share: the layout file and the
// language tables are a header and a blob whose table maps ids to offsets.
// Values are in the file's byte order: the marker 1 read natively means
// native order, anything else that every value is byte-reversed. Readers
// here check every size, count and offset against the bytes there are;
// writers make the same files in either order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Gui
{
struct BlobFile
{
    uint8_t uLead = 0; // the layout file's leading byte (kept, unused)
    bool bReversed = false;
    std::vector<uint8_t> blob;
};

struct BlobEntry
{
    uint32_t uId;
    uint32_t uOffset; // from the blob's start
};

uint32_t SwapU32(uint32_t u);
// A u32 at p in the file's order.
uint32_t LoadU32(const uint8_t* p, bool bReversed);

// Reads the header (the leading byte when bLead, the marker, the size) and
// copies the blob. pForcedOrder: the byte order to use instead of the
// marker's (the marker is read and ignored). False, reported with the
// name, when the size does not fit the bytes.
bool ReadBlobFile(const uint8_t* pData, uint32_t uSize, bool bLead, const bool* pForcedOrder, const char* pszName,
                  BlobFile* pOut);
// The blob's id table: count c and offset t, then c entries, which must
// lie inside the blob (t + 8c <= n) and be sorted by id. False, reported,
// otherwise.
bool ReadBlobTable(const std::vector<uint8_t>& blob, bool bReversed, const char* pszName,
                   std::vector<BlobEntry>* pOut);
// Reports a file that is not loaded, naming it and what is wrong.
void ReportBadBlob(const char* pszName, const char* pszWhat);
// A GUI data file read whole through the default storage; false when it
// cannot be read.
bool ReadGuiFile(const char* pszPath, std::vector<uint8_t>* pData);

// Writers. A blob of id-sorted items: count, table offset 8, the table,
// then each item's bytes (already in the wanted order) by id.
std::vector<uint8_t> WriteBlob(std::vector<std::pair<uint32_t, std::vector<uint8_t>>> items, bool bReversed);
// A u32 appended in the wanted order.
void PutU32(std::vector<uint8_t>& out, uint32_t u, bool bReversed);
// The file around a blob: [leading byte], marker, size, blob.
std::vector<uint8_t> WriteBlobFile(bool bLead, uint8_t uLead, bool bReversed, const std::vector<uint8_t>& blob);
// A language table of (text id, text) entries, in either order.
std::vector<uint8_t> WriteLanguageTable(const std::vector<std::pair<uint32_t, std::string>>& texts, bool bReversed);
} // namespace Gui
