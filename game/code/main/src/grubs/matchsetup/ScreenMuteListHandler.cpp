/*
 * Sets up the focus movement of a screen with four numbered buttons above "Back" and puts the
 * selection on one of them. OnEnter fills the link table, selects the first button and then writes
 * the links to the form; the table in m_NavLinks is the state these steps share.
 */
#include "grubs/matchsetup/ScreenMuteListHandler.h"

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "xbase/XDebug.h"

namespace
{
constexpr uint32_t kGuiUsers = 5;

// Each button goes up to the one above and down to the one below, else
// straight to "Back"; "Back" climbs to the lowest button the list shows.
const GuiNavLinks::Row c_Links[] = {
    {"Button0", {}, {"Button1", "Back"}, {}, {}},
    {"Button1", {"Button0"}, {"Button2", "Back"}, {}, {}},
    {"Button2", {"Button1"}, {"Button3", "Back"}, {}, {}},
    {"Button3", {"Button2"}, {"Back"}, {}, {}},
    {"Back", {"Button3", "Button2", "Button1", "Button0"}, {}, {}, {}},
};
} // namespace

ScreenMuteListHandler::ScreenMuteListHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId)
{
}

ScreenMuteListHandler::~ScreenMuteListHandler() = default;

FeBaseScreenHandler* ScreenMuteListHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                   const FeScreenArgument&)
{
    return new ScreenMuteListHandler(parent, screenId);
}

void ScreenMuteListHandler::OnEnter()
{
    BuildNavLinks();
    SelectButton(0);
    ApplyNavLinks();
}

void ScreenMuteListHandler::BuildNavLinks()
{
    // Emptied first, or entering the screen twice would add the five rows twice.
    m_NavLinks.Clear();
    m_NavLinks.AddRows(c_Links);
}

void ScreenMuteListHandler::ApplyNavLinks() const
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void ScreenMuteListHandler::SelectButton(int32_t nButton) const
{
    // The numbers 0 to 3 pass; 4 and -1 stop here, before a name is built from them.
    if (nButton < 0 || nButton >= kNumButtons || !m_Screen.IsValid())
        return;
    const Gui::BaseItem item = m_Screen.FindItemF("Button%d", static_cast<int>(nButton));
    Gui::BaseItemImpl* pItem = item.Get();
    // A missing button passes the check and leaves quietly by the second test, while an item that
    // is no grid item fails the check itself.
    if (!QOR_CHECK(!pItem || pItem->IsKindOf(Gui::GridItemImpl::g_TypeId), "(Item == 0) || Item->IsKindOf(type::g_TypeId)") ||
        !pItem)
        return;
    const Gui::ListItem list(m_Screen.Get());
    for (uint32_t u = 0; u < kGuiUsers; ++u)
        list.SetSelectedItem(u, pItem);
}
