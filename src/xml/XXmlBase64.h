// The byte-block text of XML archives: base64 (RFC 4648 alphabet, "="
// padding, no line breaks) of the block's byte count as 4 little-endian
// bytes, then base64 of the bytes, each run padded on its own. The three
// bytes abc have the text "AwAAAA==YWJj"; an empty block "AAAAAA==".
#pragma once

#include <cstdint>
#include <vector>

#include "xbase/XTypes.h"

// Appends the block text of the nCount bytes at pData to the vector.
void QorXmlBase64Encode(std::vector<uint8_t>& text, uint32_t nCount, const uint8_t* pData);

// Replaces the vector's content by the bytes the block text decodes to: the
// count from its first 8 characters, then the data. Bytes beyond the count
// are cut; missing ones become zeros, up to what the text's length could
// carry. Never reads past nLength characters. E_FAIL (and an empty vector)
// for a text shorter than the count's 8 characters or a count larger than
// the text could carry: the count is outside data and must not size memory.
HRESULT QorXmlBase64Decode(std::vector<uint8_t>& bytes, const char* pszText, uint32_t nLength);
