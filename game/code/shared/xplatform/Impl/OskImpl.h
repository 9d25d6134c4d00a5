// The on-screen keyboard service: asks the platform to show its text-entry
// keyboard and hands the typed text to the game, once per text.
#pragma once

#include <cstdint>
#include <string>

#include "xplatform/Impl/GamerImpl.h"
#include "xplatform/Impl/MethodImpl.h"

namespace XPlatform
{
class OskImpl : public MethodImpl
{
public:
    static constexpr uint32_t c_ClassId = kClassId_Osk;

    struct Settings
    {
        std::string title;
        std::string defaultText;
        std::string instructions;
        std::string description;
        uint32_t uMaxLen = 0;
        bool bObfuscate = false;
        bool bForceFocus = false;
    };

    OskImpl();

    bool IsKindOf(uint32_t uClassId) const override { return uClassId == c_ClassId || MethodImpl::IsKindOf(uClassId); }
    uint32_t GetClassId() const override { return c_ClassId; }

    // Without a gamer: the parent's matron and the parent; the keyboard
    // becomes one of the parent's children.
    void Setup(MethodImpl* pParent, const Settings& settings);
    // For a gamer: the matron of the gamer's portal, the portal as the
    // parent; the request names the gamer. A gamer without a portal (signed
    // out) is reported and the keyboard is left unlinked.
    void SetupForGamer(const Handle<GamerImpl>& gamer, const Settings& settings);
    const Handle<GamerImpl>& GetGamer() const { return m_Gamer; }

    // The held text, handed out once; nothing once a text was taken until
    // the game refuses it.
    std::string GetInput();
    bool HasInput() const { return m_bInputHeld; }
    // Refuses the text taken last, handing this one back to the platform;
    // nothing when no text was taken.
    void Deny(const char* pszText);

    // The cycle's acknowledgements, then "OskDataSyn".
    bool Despatch(const Handle<DataPageImpl>& page) override;

    // The first uMaxLen characters of the text, never cut inside a UTF-8
    // sequence.
    static std::string CutToLength(const std::string& text, uint32_t uMaxLen);

protected:
    void CacheForms() override;
    void FillOpenRequest(DataPageImpl& page) override;

private:
    Settings m_Settings;
    Handle<GamerImpl> m_Gamer;
    uint32_t m_DataSynCode = 0;
    std::string m_Input;
    bool m_InputTaken = false;
    // A text arrived (empty or not) and was not handed out yet.
    bool m_bInputHeld = false;
};
} // namespace XPlatform
