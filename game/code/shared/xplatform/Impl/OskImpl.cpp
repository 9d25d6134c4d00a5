#include "xplatform/Impl/OskImpl.h"

#include "xbase/XDebug.h"
#include "xplatform/Impl/DataDictImpl.h"
#include "xplatform/Impl/MatronImpl.h"
#include "xplatform/Impl/PortalImpl.h"
#include "xplatform/XPlatformRealm.h"

namespace XPlatform
{
namespace
{
// Log realms, registered during start-up.
[[maybe_unused]] const int32_t s_OskRealm = RegisterRealm("XPlatform::Osk");

// No stop form: the platform's keyboard is only ever closed by the game.
const MethodImpl::Cycle c_OskCycle = {"OskOpenReq", "OskOpenAck", "OskKillReq", "OskKillAck", nullptr, nullptr};
} // namespace

OskImpl::OskImpl() : MethodImpl(nullptr, &c_OskCycle) {}

void OskImpl::Setup(MethodImpl* pParent, const Settings& settings)
{
    m_Settings = settings;
    if (!QOR_CHECK(pParent != nullptr, "Parent != 0"))
        return;
    SetMatron(pParent->GetMatron());
    pParent->AddChild(this);
}

void OskImpl::SetupForGamer(const Handle<GamerImpl>& gamer, const Settings& settings)
{
    m_Settings = settings;
    m_Gamer = gamer;
    PortalImpl* pPortal = gamer ? gamer->GetPortal() : nullptr;
    if (!QOR_CHECK(pPortal != nullptr, "Portal != 0"))
        return;
    SetMatron(pPortal->GetMatron());
    pPortal->AddChild(this);
}

void OskImpl::CacheForms()
{
    m_DataSynCode = GetMatron()->GetDataDict()->GetRequiredCode("OskDataSyn");
}

void OskImpl::FillOpenRequest(DataPageImpl& page)
{
    // Opened without a gamer the request names none.
    page.MustSetBool("GamerUsed", bool(m_Gamer));
    if (m_Gamer)
        page.MustSetUint64("GamerCode", m_Gamer->GetGamerCode());
    page.MustSetText("Title", m_Settings.title.c_str());
    page.MustSetText("Default", m_Settings.defaultText.c_str());
    page.MustSetText("Instructions", m_Settings.instructions.c_str());
    page.MustSetText("Description", m_Settings.description.c_str());
    page.MustSetUint32("MaxLen", m_Settings.uMaxLen);
    page.MustSetBool("Obfuscate", m_Settings.bObfuscate);
    page.MustSetBool("ForceFocus", m_Settings.bForceFocus);
}

std::string OskImpl::CutToLength(const std::string& text, uint32_t uMaxLen)
{
    size_t uChars = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && uChars++ == uMaxLen)
            return text.substr(0, i);
    }
    return text;
}

bool OskImpl::Despatch(const Handle<DataPageImpl>& page)
{
    if (!page)
        return false;
    if (DespatchCycle(page))
        return true;
    // A keyboard the game has closed takes no more text: the text belongs
    // to the keyboard opened after it.
    if (m_DataSynCode != 0 && page->GetFormCode() == m_DataSynCode && !TestState(kState_Ending))
    {
        // The platform's text goes on into names and saves: it is held to
        // the length the game asked for.
        const XtsVector<char> input = page->MustGetString("Input");
        m_Input = CutToLength(input.Begin() ? input.Begin() : "", m_Settings.uMaxLen);
        m_bInputHeld = !m_InputTaken;
        return true;
    }
    return DespatchChildren(page);
}

std::string OskImpl::GetInput()
{
    if (m_InputTaken)
        return std::string();
    std::string text;
    text.swap(m_Input);
    m_InputTaken = !text.empty();
    m_bInputHeld = false;
    return text;
}

void OskImpl::Deny(const char* pszText)
{
    if (!m_InputTaken)
        return;
    Handle<DataPageImpl> page = CreatePage("OskDataDen");
    if (QOR_CHECK(page, "DataPage != 0"))
    {
        page->MustSetText("Input", pszText ? pszText : "");
        Push(page);
    }
    m_InputTaken = false;
}
} // namespace XPlatform
