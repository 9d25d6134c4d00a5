// The text chat's page reader on pages a member of the session can shape:
// the bytes choose which fields a page has and what they hold (the sender
// and target codes, the chat type and team, the sender's name and the line
// with lengths on both sides of their bounds and any bytes), and the device
// the page came from; whatever the reader takes keeps its bounds, is valid
// UTF-8, comes from its sender's own device and reads back the same once
// written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "grubs/InGame/TextChatPage.h"
#include "support/FuzzBytes.h"
#include "support/PlatformForms.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/DataPageImpl.h"

using XPlatform::Docket;

namespace
{
XPlatform::DataDictImpl* Dict()
{
    return PlatformForms::LoadOnceOrAbort(QOR_PLATFORM_SCRIPTS_DIR, "PlatformSwitch.txt");
}

struct Cursor : FuzzBytes
{
    using FuzzBytes::FuzzBytes;
    uint64_t Code() { return Byte() % 4 + 10; }
    // Up to 300 bytes: the first byte the length, the bytes after either the
    // input's own or one repeated character.
    std::string Text()
    {
        const uint32_t uLength = Byte() + (Byte() & 0x3Fu);
        std::string s;
        if (Byte() & 1)
            for (uint32_t i = 0; i < uLength; ++i)
                s += static_cast<char>(Byte());
        else
            s.assign(uLength, 'r');
        return s;
    }
};

const std::vector<TextChatPage::Rival> kRivals = {{10, 1, "Rook"}, {11, 2, "Wren"}, {12, 1, "Kite"}};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    Cursor c{pData, uSize};
    Docket page(Dict()->CreatePage(TextChatPage::kForm));
    const uint8_t uHas = c.Byte();
    if (uHas & 1)
        page.SetUint64("RivalSender", c.Code());
    if (uHas & 2)
        page.SetUint64("RivalTarget", c.Code());
    if (uHas & 4)
        page.SetUint32("ChatType", c.Byte() % 5);
    if (uHas & 8)
        page.SetUint32("ChatTeam", c.Byte());
    if (uHas & 16)
        page.SetString("ChatSender", c.Text().c_str());
    if (uHas & 32)
        page.SetString("ChatString", c.Text().c_str());
    const uint64_t uDevice = c.Byte() % 3;
    TextChatPage::Message m;
    if (!TextChatPage::Read(page, uDevice, kRivals, &m, nullptr))
        return 0;
    uint32_t uChars = 0;
    if (m.text.size() > TextChatPage::kMaxTextBytes || m.uType > TextChatPage::kChat_Whisper ||
        !TextChatPage::IsValidUtf8(m.sender.data(), m.sender.size(), &uChars) ||
        uChars > TextChatPage::kMaxSenderChars || !TextChatPage::IsValidUtf8(m.text.data(), m.text.size(), nullptr))
        std::abort();
    bool bFromSender = false;
    for (const TextChatPage::Rival& r : kRivals)
        bFromSender = bFromSender || (r.uCode == m.uSender && r.uDevice == uDevice);
    if (!bFromSender)
        std::abort();
    Docket again(Dict()->CreatePage(TextChatPage::kForm));
    TextChatPage::Write(again, m);
    TextChatPage::Message m2;
    if (!TextChatPage::Read(again, uDevice, kRivals, &m2, nullptr) || m2.text != m.text || m2.sender != m.sender ||
        m2.uSender != m.uSender || m2.uTarget != m.uTarget || m2.uType != m.uType || m2.uTeam != m.uTeam)
        std::abort();
    return 0;
}
