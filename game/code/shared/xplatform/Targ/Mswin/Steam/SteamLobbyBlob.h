// The "_Blob" lobby data: the match's page written with the platform's
// page serialisation into at most kMaxBytes, each byte as two uppercase
// hexadecimal digits. A blob read from a lobby is outside input: only an
// even-length text of uppercase hexadecimal digits of at most kMaxText
// characters is decoded, its bytes read through the bounded page reader,
// which must use all of them and give a data page; anything else gives no
// page.
#pragma once

#include <string>
#include <string_view>

#include "xplatform/Impl/DataPageImpl.h"

namespace XPlatform
{
class DataDictImpl;

constexpr uint32_t kLobbyBlobMaxBytes = 1024;
constexpr uint32_t kLobbyBlobMaxText = 2 * kLobbyBlobMaxBytes;

// False when the page does not fit.
bool EncodeLobbyBlob(DataDictImpl* pDict, const Handle<DataPageImpl>& page, std::string* pText);
Handle<DataPageImpl> DecodeLobbyBlob(DataDictImpl* pDict, std::string_view text);
} // namespace XPlatform
