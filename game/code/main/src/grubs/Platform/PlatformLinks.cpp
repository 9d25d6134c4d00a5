/*
 * Connects the user manager and the text fields to the running platform. InstallLinks hands both
 * their hooks and RemoveLinks takes them back. In between, pages are made and received through the
 * matron and sent through the portal, which also supplies the gamers.
 */
#include "grubs/Platform/PlatformLinks.h"

#include "grubs/Gui/GuiTextEditItemImpl.h"
#include "grubs/Input/UserMan.h"
#include "grubs/Platform/Platform.h"
#include "xplatform/Impl/DataPageImpl.h"
#include "xplatform/Impl/GamerImpl.h"

namespace
{
using XPlatform::DataPageImpl;
using XPlatform::GamerImpl;
using XPlatform::Handle;

// The bridge's handles are asked afresh each time: services are reopened
// after failures, and an empty service answers as a closed platform.
class BridgeUserManPlatform : public UserManPlatform
{
public:
    Handle<DataPageImpl> CreatePage(const char* pszForm) override
    {
        const XPlatform::Docket page = Platform::GetMatron().CreateDocket(pszForm);
        return Handle<DataPageImpl>(page.Get());
    }
    void Send(Handle<DataPageImpl>& rPage) override
    {
        XPlatform::Docket page(rPage);
        // The local docket now carries the page; the caller's handle is emptied before sending, so
        // the caller cannot go on using a page that is on its way.
        rPage = nullptr;
        Platform::GetPortal().Send(page);
    }
    bool Receive(const char* pszForm, Handle<DataPageImpl>& rPage) override
    {
        XPlatform::Docket page;
        // When no such message is waiting, the caller's handle is left as it was.
        if (!Platform::GetMatron().ReceiveMessage(pszForm, page))
            return false;
        rPage = page.Get();
        return true;
    }
    std::vector<Handle<GamerImpl>> GetGamers() override
    {
        const XtsVector<XPlatform::Gamer> gamers = Platform::GetPortal().GetGamers();
        std::vector<Handle<GamerImpl>> out;
        out.reserve(gamers.GetTailSize());
        // Invalid gamers are left out, so the result can be shorter than the portal's list and its
        // indices need not match.
        for (const XPlatform::Gamer& gamer : gamers)
            if (gamer.IsValid())
                out.emplace_back(gamer.Get());
        return out;
    }
};
BridgeUserManPlatform g_UserManPlatform;
} // namespace

namespace Platform
{
UserManPlatform* GetUserManPlatform()
{
    return &g_UserManPlatform;
}

void InstallLinks()
{
    UserMan::SetPlatform(&g_UserManPlatform);
    Gui::TextEditHooks hooks;
    hooks.pfnIsInviteReady = &IsInviteAccepted;
    Gui::SetTextEditHooks(hooks);
}

void RemoveLinks()
{
    UserMan::SetPlatform(nullptr);
    Gui::SetTextEditHooks(Gui::TextEditHooks());
}
} // namespace Platform
