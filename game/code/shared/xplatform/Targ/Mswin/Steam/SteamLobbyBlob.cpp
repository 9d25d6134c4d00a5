/*
 * Converts a data page to hexadecimal text and back, running DataBuffImpl over a fixed stack
 * buffer in both directions. The two functions share one size limit and one digit alphabet, so
 * they must change together. Failure shows as false with an empty text, or as an empty handle.
 */
#include "xplatform/Targ/Mswin/Steam/SteamLobbyBlob.h"

#include "xplatform/Impl/DataBuffImpl.h"
#include "xplatform/Impl/DataDictImpl.h"

namespace XPlatform
{
bool EncodeLobbyBlob(DataDictImpl* pDict, const Handle<DataPageImpl>& page, std::string* pText)
{
    // Cleared before any check, so a failed call never leaves an earlier blob behind.
    pText->clear();
    if (!pDict || !page)
        return false;
    uint8_t aBytes[kLobbyBlobMaxBytes];
    Handle<DataBuffImpl> stream(new DataBuffImpl(pDict));
    stream->SetParts(aBytes, aBytes + sizeof(aBytes), nullptr, nullptr);
    if (!stream->WriteObject(Handle<ObjectImpl>(page.Get())))
        return false;
    // This total bounds the loop's reads of aBytes, hence the check against the buffer size.
    const uint64_t uWritten = stream->GetTotal();
    if (uWritten > sizeof(aBytes))
        return false;
    static const char c_aHex[] = "0123456789ABCDEF";
    pText->reserve(static_cast<size_t>(uWritten) * 2);
    for (uint64_t i = 0; i < uWritten; ++i)
    {
        // High nibble first: 0x3F becomes "3F".
        pText->push_back(c_aHex[aBytes[i] >> 4]);
        pText->push_back(c_aHex[aBytes[i] & 15]);
    }
    return true;
}

Handle<DataPageImpl> DecodeLobbyBlob(DataDictImpl* pDict, std::string_view text)
{
    // The length cap keeps the writes below inside aBytes: 2048 digits fill exactly 1024 bytes.
    if (!pDict || text.empty() || text.size() % 2 != 0 || text.size() > kLobbyBlobMaxText)
        return {};
    uint8_t aBytes[kLobbyBlobMaxBytes];
    const auto Digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const size_t uBytes = text.size() / 2;
    for (size_t i = 0; i < uBytes; ++i)
    {
        const int nHigh = Digit(text[2 * i]);
        const int nLow = Digit(text[2 * i + 1]);
        if (nHigh < 0 || nLow < 0)
            return {};
        aBytes[i] = static_cast<uint8_t>(nHigh << 4 | nLow);
    }
    Handle<DataBuffImpl> stream(new DataBuffImpl(pDict));
    // Ends at the decoded bytes, since the rest of aBytes is uninitialised.
    stream->SetParts(aBytes, aBytes + uBytes, nullptr, nullptr);
    Handle<ObjectImpl> object;
    // The null test must precede IsKindOf.
    if (!stream->ReadObject(&object) || stream->GetTotal() != uBytes || !object ||
        !object->IsKindOf(kClassId_DataPage))
        return {};
    return Handle<DataPageImpl>(object);
}
} // namespace XPlatform
