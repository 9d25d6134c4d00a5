// The search results' reader of a found match's description (the host's
// "MatchData" page, which any machine can announce): the bytes choose which
// fields the page has and what they hold (names of any bytes and length,
// the mode, the slot counts and the numbers), the page is built with the
// project's matron forms, and the details read and the panel's texts stay
// within their bounds: names no longer than a name holds, no terminator
// inside, and a mode key only for a known mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "grubs/OnlineScreens/OnlineMatchDetails.h"
#include "support/FuzzBytes.h"
#include "support/PlatformForms.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

namespace
{
XPlatform::DataDictImpl* Dict()
{
    return PlatformForms::LoadOnceOrAbort(QOR_PLATFORM_SCRIPTS_DIR, "PlatformMatron.txt");
}

struct Cursor : FuzzBytes
{
    using FuzzBytes::FuzzBytes;
    // Up to 255 bytes of the input itself (zeros and high bytes included),
    // so lengths on both sides of the bound.
    std::string Text()
    {
        std::string text(Byte(), '\0');
        for (char& c : text)
            c = static_cast<char>(Byte());
        return text;
    }
};

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Cursor c{pData, uSize};
    XPlatform::Docket page(Dict()->CreatePage("MatchData"));
    Check(page.IsValid());
    const uint32_t uHas = c.Word();
    static const char* const c_apszNumbers[] = {"Mode", "SchemeHash", "RoundTime", "TurnTime", "Wins",
                                                "Teleport", "AutoMap", "Slots", "SlotsTaken"};
    if (uHas & 1u)
        page.SetString("HostName", c.Text().c_str());
    if (uHas & 2u)
        page.SetString("SchemeName", c.Text().c_str());
    for (size_t i = 0; i < std::size(c_apszNumbers); ++i)
        if (uHas & (4u << i))
            page.SetUint32(c_apszNumbers[i], c.Word());
    const OnlineScreens::MatchDetails details = OnlineScreens::ReadMatchDetails(page);
    for (const std::string* pName : {&details.hostName, &details.schemeName})
    {
        Check(pName->size() <= OnlineScreens::MatchDetails::kMaxName);
        Check(std::strlen(pName->c_str()) == pName->size());
    }
    for (const bool bHost : {false, true})
    {
        const OnlineScreens::DetailsTexts texts = OnlineScreens::MakeDetailsTexts(details, bHost);
        Check((texts.pszModeKey != nullptr) == (details.uMode < 4));
        Check(texts.players == std::to_string(details.uSlotsTaken) + "/" + std::to_string(details.uSlots));
        Check(texts.schemeKey.size() <= OnlineScreens::MatchDetails::kMaxName);
        Check(texts.pszMapKey != nullptr);
    }
    return 0;
}
