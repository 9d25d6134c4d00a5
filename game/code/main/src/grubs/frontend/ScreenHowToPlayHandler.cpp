/*
 * Runs the how-to-play topic menu and the page screen that it opens. Choosing a topic writes
 * g_HowToPlayTopic and g_HowToPlaySection and then changes screen; the page handler copies the
 * section when it is built and reads the topic on entry, so the globals must be set before the
 * change. The page screen steps on two levels: pages of the section, which wrap around, and text
 * pages within one body, which stop at either end. Showing a page resets its text and media, and
 * several pictures are rotated by pumps against a millisecond clock.
 */
#include "grubs/frontend/ScreenHowToPlayHandler.h"

#include <cstdio>

#include "grubs/Gui/GuiBaseItemImpl.h"
#include "grubs/Gui/GuiEventImpl.h"
#include "grubs/Gui/GuiFlowItemImpl.h"
#include "grubs/Gui/GuiFormItemImpl.h"
#include "grubs/Gui/GuiGridItemImpl.h"
#include "grubs/Gui/GuiListItemImpl.h"
#include "grubs/Gui/GuiMeshItemImpl.h"
#include "grubs/Gui/GuiText.h"
#include "grubs/Gui/GuiTextItemImpl.h"
#include "grubs/Gui/GuiTextLibImpl.h"
#include "grubs/Gui/GuiVideoItemImpl.h"
#include "grubs/Input/InputSystem.h"
#include "grubs/frontend/FeScenePasses.h"
#include "grubs/frontend/FeScreenStack.h"
#include "grubs/frontend/HowToPlayTables.h"
#include "xbase/StandardWrappers.h"
#include "xbase/Win32Timer.h"
#include "xbase/XDebug.h"

uint32_t g_HowToPlayTopic = 0;
uint32_t g_HowToPlaySection = 0;

namespace
{
constexpr float kScreenSeconds = 1.5f;
constexpr int32_t kEvent_ButtonActivated = 29;

// The time source for picture rotation, replaceable through SetClock; passing null there restores
// the default.
uint32_t (*g_pfnNowMs)() = &QorGetMilliseconds;

void SetShown(const Gui::BaseItem& item, bool bShown)
{
    if (item.IsValid())
        item->ModifyFlags(bShown ? 0u : Gui::kBaseFlag_Visible, bShown ? Gui::kBaseFlag_Visible : 0u);
}

void SetText(const Gui::GridItem& screen, const char* pszItem, const char* pszKey)
{
    // A null key is replaced before hashing, so a page or topic without text can be passed
    // straight in.
    Gui::TextItem(screen.FindItem(pszItem)).SetTextId(Gui::Hash::Of(pszKey ? pszKey : ""));
}

bool IsChannel(const Gui::BaseEventImpl* pEvent, const char* pszChannel)
{
    // The kind is tested before the cast, as other events have no channel to read. A negative
    // channel never matches, even if the lookup by name gave the same negative number.
    return pEvent->IsKindOf(Gui::InputEventImpl::g_TypeId) &&
           static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel() >= 0 &&
           static_cast<const Gui::InputEventImpl*>(pEvent)->GetChannel() == InputSystem::FindChannel(pszChannel);
}
} // namespace

// ---------------------------------------------------------------- the menu

ScreenHowToPlayHandler::ScreenHowToPlayHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId),
      FeListControl(Gui::ListItem(m_Screen.Get()), static_cast<int32_t>(kNumButtons), Gui::Hash("ArrowUp"),
                    Gui::Hash("ArrowDown"), Gui::Hash("Back"))
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenHowToPlayHandler::OnMenuEvent);
    // One column: ArrowUp, the six buttons, ArrowDown, Back; hidden
    // neighbours are passed over by the links' own rule.
    const char* const apszColumn[] = {"ArrowUp", "Button0", "Button1", "Button2", "Button3",
                                      "Button4", "Button5", "ArrowDown", "Back"};
    constexpr size_t kCount = sizeof(apszColumn) / sizeof(apszColumn[0]);
    constexpr size_t kDown = kCount - 2;
    XtsVector<uint32_t> buttons;
    for (size_t i = 0; i < kCount; ++i)
    {
        const Gui::Hash item(apszColumn[i]);
        m_NavLinks.Add(item);
        // Candidates are added nearest first. Button2, for example, gets Button1, Button0 and
        // ArrowUp as its up links, so with Button1 hidden the move lands on Button0.
        for (size_t j = i; j-- > 0;)
            m_NavLinks.AddUp(item, Gui::Hash(apszColumn[j]));
        for (size_t j = i + 1; j < kCount; ++j)
            if (i != kDown || j == kDown + 1)
                m_NavLinks.AddDown(item, Gui::Hash(apszColumn[j]));
        // Positions 1 to kNumButtons are the list's row buttons, which leaves out the arrows and
        // Back. A button the layout lacks trips the check and is not handed to the list.
        if (i >= 1 && i <= kNumButtons && QOR_CHECK(m_Screen.FindItem(apszColumn[i]).IsValid(), "button.IsValid()"))
            buttons.PushBack(item.Value());
    }
    SetButtons(buttons);
    // Rows are added in table order, so a row's number is also its topic's index, which Topic
    // relies on. The handler itself is the context that OnTopic casts back.
    for (uint32_t u = 0; u < HowToPlay::GetTopicCount(); ++u)
        AddItem(Gui::Text(Gui::LookupText(HowToPlay::GetTopic(u)->pszText)), &ScreenHowToPlayHandler::OnTopic, u,
                this);
    Lock();
    ApplyNavLinks();
    // The game's scene would draw under the menu for nothing.
    FeSetGameScenePassesOff(true);
}

ScreenHowToPlayHandler::~ScreenHowToPlayHandler()
{
    // Pairs with the call at the end of the constructor; without it the game's scene passes would
    // stay off after the menu has gone.
    FeSetGameScenePassesOff(false);
    m_NavLinks.Clear();
}

FeBaseScreenHandler* ScreenHowToPlayHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                    const FeScreenArgument&)
{
    return new ScreenHowToPlayHandler(parent, screenId);
}

bool ScreenHowToPlayHandler::OnMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler = pItem ? dynamic_cast<ScreenHowToPlayHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandleMenuEvent(pItem, pEvent);
}

bool ScreenHowToPlayHandler::HandleMenuEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    // The list control sees each event before the base handler and can end it there. Pumps are the
    // exception and go straight to the base.
    if (pEvent->GetType() != Gui::kGuiEvent_Pump && FeListControl::HandleEvent(pEvent))
        return true;
    return FeBaseScreenHandler::HandleEvent(pItem, pEvent);
}

void ScreenHowToPlayHandler::ApplyNavLinks() const
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void ScreenHowToPlayHandler::Refresh()
{
    FeListControl::Refresh();
    // The list's refresh can change which buttons show, so the links are applied again after it.
    ApplyNavLinks();
}

void ScreenHowToPlayHandler::OnTopic(uint32_t uRow, void* pContext)
{
    if (pContext)
        static_cast<ScreenHowToPlayHandler*>(pContext)->Topic(uRow);
}

void ScreenHowToPlayHandler::Topic(uint32_t uRow)
{
    const HowToPlay::Topic* pTopic = HowToPlay::GetTopic(uRow);
    if (!pTopic)
        return;
    // Weapons have a screen of their own that takes nothing from the two globals, so they are left
    // as they were.
    if (pTopic->uSection == HowToPlay::kWeaponSection)
    {
        FeGotoScreen(Gui::Hash("ScreenHTPWeaponPanel"), kScreenSeconds, GetUser());
        return;
    }
    g_HowToPlayTopic = uRow;
    g_HowToPlaySection = pTopic->uSection;
    FeGotoScreen(Gui::Hash("ScreenHowToPlayTemplate"), kScreenSeconds, GetUser());
}

// ---------------------------------------------------------------- pages

void ScreenHowToPlayTemplateHandler::SetClock(uint32_t (*pfnNowMs)())
{
    g_pfnNowMs = pfnNowMs ? pfnNowMs : &QorGetMilliseconds;
}

ScreenHowToPlayTemplateHandler::ScreenHowToPlayTemplateHandler(const Gui::Object& parent, Gui::Hash screenId)
    : FeBaseScreenHandler(parent, screenId), m_Section(g_HowToPlaySection)
{
    if (m_Screen.IsValid())
        m_Screen->SetHandler(&ScreenHowToPlayTemplateHandler::OnPageEvent);
    // Each row reads item, up, down, left, right: from ArrowDown, up leads to ArrowUp and down to
    // Back. An empty list means no move that way.
    const GuiNavLinks::Row c_aRows[] = {
        {"ArrowLeft", {}, {"ArrowUp"}, {}, {"ArrowRight"}},
        {"ArrowRight", {}, {"ArrowUp"}, {"ArrowLeft"}, {}},
        {"ArrowUp", {"ArrowLeft"}, {"ArrowDown"}, {"ArrowLeft"}, {"ArrowRight"}},
        {"ArrowDown", {"ArrowUp"}, {"Back"}, {"ArrowLeft"}, {"ArrowRight"}},
        {"Back", {"ArrowDown"}, {}, {}, {}},
    };
    m_NavLinks.AddRows(c_aRows);
}

ScreenHowToPlayTemplateHandler::~ScreenHowToPlayTemplateHandler()
{
    m_NavLinks.Clear();
}

FeBaseScreenHandler* ScreenHowToPlayTemplateHandler::Create(const Gui::Object& parent, Gui::Hash screenId,
                                                            const FeScreenArgument&)
{
    return new ScreenHowToPlayTemplateHandler(parent, screenId);
}

void ScreenHowToPlayTemplateHandler::OnEnter()
{
    // The count has to be known before ShowPage, which uses it to find the neighbouring pages and
    // to decide whether the page arrows show.
    m_PageCount = HowToPlay::GetPageCount(m_Section);
    const HowToPlay::Topic* pTopic = HowToPlay::GetTopic(g_HowToPlayTopic);
    SetText(m_Screen, "TextHeader", pTopic ? pTopic->pszText : nullptr);
    ShowPage();
}

void ScreenHowToPlayTemplateHandler::ApplyNavLinks() const
{
    if (Gui::FormItemImpl* pForm = Gui::Cast<Gui::FormItemImpl>(m_Screen.Get()))
        m_NavLinks.Apply(Gui::FormItem(pForm));
}

void ScreenHowToPlayTemplateHandler::ShowPage()
{
    // Cleared first, so a pump still on its way from the previous page can't rotate pictures on
    // this one, even if the new page turns out to be missing.
    m_bRotating = false;
    const HowToPlay::Page* pPage = HowToPlay::GetPage(m_Section, m_Page);
    if (!pPage)
        return;
    SetText(m_Screen, "TextHeaderCentre", pPage->pszHeader);
    const bool bSeveral = m_PageCount >= 2;
    for (const char* pszItem : {"TextHeaderLeft", "LB", "ArrowLeft", "TextHeaderRight", "RB", "ArrowRight"})
        SetShown(m_Screen.FindItem(pszItem), bSeveral);
    if (bSeveral)
    {
        // The neighbours wrap around. On page 0 of 3 the left one is (0 + 3 - 1) % 3 = 2 and the
        // right one is 1. Adding the count before taking 1 away keeps the unsigned sum from going
        // below zero. With two pages both headers name the same page.
        SetText(m_Screen, "TextHeaderLeft", HowToPlay::GetPage(m_Section, (m_Page + m_PageCount - 1) % m_PageCount)->pszHeader);
        SetText(m_Screen, "TextHeaderRight", HowToPlay::GetPage(m_Section, (m_Page + 1) % m_PageCount)->pszHeader);
    }
    // The body, paged by its flow item.
    const Gui::FlowItem body(Gui::Cast<Gui::FlowItemImpl>(m_Screen.FindItem("TextDescriptive").Get()));
    if (body.IsValid())
    {
        body.SetTextId(Gui::Hash::Of(pPage->pszBody));
        body.SetPage(0);
    }
    // Read only after the new text is set, since the number of text pages depends on it. Without a
    // body item it is 0, and StepBody then refuses every step.
    m_TextPages = body.IsValid() ? body.GetPageCount() : 0;
    m_TextPage = 0;
    UpdateArrows();
    // The media: the movie over a white box, or the pictures in the box.
    auto* pVideo = Gui::Cast<Gui::VideoItemImpl>(m_Screen.FindItem("VideoElement").Get());
    const Gui::MeshItem box(Gui::Cast<Gui::MeshItemImpl>(m_Screen.FindItem("MovieBGBox").Get()));
    m_ImageCount = HowToPlay::GetMediaCount(*pPage);
    if (pPage->eKind == HowToPlay::kMedia_Movies)
    {
        if (box.IsValid())
            box.SetMeshName("FE_MovieBacking");
        if (pVideo)
        {
            pVideo->ModifyFlags(0, Gui::kBaseFlag_Visible);
            // One movie is set directly; several are packed into one block of equal entries and
            // handed over with their count.
            if (m_ImageCount > 1)
            {
                // The movies in turn: each name in a fixed-size entry.
                char aszNames[HowToPlay::kMaxMedia][Gui::VideoItemImpl::kEntryLength] = {};
                // snprintf ends each entry with a zero even when a name is too long, cutting the
                // name to fit.
                for (uint32_t m = 0; m < m_ImageCount; ++m)
                    std::snprintf(aszNames[m], sizeof(aszNames[m]), "%s", pPage->apszMedia[m]);
                pVideo->SetMovieList(&aszNames[0][0], m_ImageCount);
            }
            else
                pVideo->SetMovie(pPage->apszMedia[0]);
        }
    }
    else
    {
        // Emptied and hidden, so that a movie from the previous page doesn't stay on top of the
        // pictures.
        if (pVideo)
        {
            pVideo->SetMovie("");
            pVideo->ModifyFlags(Gui::kBaseFlag_Visible, 0);
        }
        m_ImageIndex = 0;
        if (box.IsValid() && m_ImageCount > 0)
            box.SetMeshName(pPage->apszMedia[0]);
        // A single picture needs no timer. With two or more, the first stays for kImageMs, and the
        // pump requested here starts the polling that RotateImages keeps up.
        if (m_ImageCount >= 2)
        {
            m_NextImageTime = g_pfnNowMs() + kImageMs;
            m_bRotating = true;
            if (m_Screen.IsValid())
                m_Screen->RequestPump();
        }
    }
    // Comes last because the steps above change which arrows are visible and active.
    ApplyNavLinks();
}

void ScreenHowToPlayTemplateHandler::RotateImages()
{
    const HowToPlay::Page* pPage = HowToPlay::GetPage(m_Section, m_Page);
    if (!pPage || m_ImageCount < 2)
        return;
    const uint32_t uNow = g_pfnNowMs();
    // The signed difference keeps working when the clock wraps. With the deadline at 16 and the
    // clock still at 4294967280, the difference is -32, so the picture isn't due; at 20 it is 4,
    // and it is. A plain comparison would have fired too early.
    if (static_cast<int32_t>(uNow - m_NextImageTime) >= 0)
    {
        m_ImageIndex = (m_ImageIndex + 1) % m_ImageCount;
        // Counted from now and not from the old deadline, so a long stall brings one change of
        // picture instead of a quick run of them.
        m_NextImageTime = uNow + kImageMs;
        Gui::MeshItem(Gui::Cast<Gui::MeshItemImpl>(m_Screen.FindItem("MovieBGBox").Get()))
            .SetMeshName(pPage->apszMedia[m_ImageIndex]);
    }
    // Asked for even when no picture was due, as the deadline is only checked on pumps. The chain
    // ends once m_bRotating is off, because this method is then no longer called.
    if (m_Screen.IsValid())
        m_Screen->RequestPump();
}

void ScreenHowToPlayTemplateHandler::UpdateArrows()
{
    SetShown(m_Screen.FindItem("BoxXBOXRS"), m_TextPages > 1);
    for (const char* pszArrow : {"ArrowUp", "ArrowDown"})
    {
        // The sixth letter tells the two names apart: 'U' in ArrowUp, 'D' in ArrowDown. With three
        // text pages, the first has only down active, the second both and the last only up.
        const bool bActive = pszArrow[5] == 'U' ? m_TextPage > 0 : m_TextPage < m_TextPages - 1;
        if (const Gui::BaseItem arrow = m_Screen.FindItem(pszArrow); arrow.IsValid())
            arrow->ModifyFlags(bActive ? 0u : Gui::kBaseFlag_Active, bActive ? Gui::kBaseFlag_Active : 0u);
    }
}

void ScreenHowToPlayTemplateHandler::StepPage(int32_t nStep)
{
    if (m_PageCount < 2)
        return;
    // Done in signed numbers because the step may be -1; adding the count keeps the remainder from
    // being negative. Of four pages, stepping back from 0 gives (0 - 1 + 4) % 4 = 3, and stepping
    // on from 3 gives 8 % 4 = 0.
    m_Page = static_cast<uint32_t>((static_cast<int32_t>(m_Page) + nStep + static_cast<int32_t>(m_PageCount)) %
                                   static_cast<int32_t>(m_PageCount));
    ShowPage();
}

void ScreenHowToPlayTemplateHandler::StepBody(int32_t nStep)
{
    const int32_t nPage = m_TextPage + nStep;
    // Text pages don't wrap: on the last of three, a step down gives 3, which is out of range, so
    // the reject sound plays and the page stays.
    if (nPage < 0 || nPage >= m_TextPages)
    {
        FePlaySound("Fendle/Frontend/FE_Reject");
        return;
    }
    m_TextPage = nPage;
    // Getting here means there is at least one text page, so ShowPage found the body item when it
    // counted them.
    Gui::FlowItem(Gui::Cast<Gui::FlowItemImpl>(m_Screen.FindItem("TextDescriptive").Get())).SetPage(m_TextPage);
    FePlaySound("Fendle/Frontend/FE_HighlightShift");
    UpdateArrows();
}

bool ScreenHowToPlayTemplateHandler::OnPageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    auto* pHandler =
        pItem ? dynamic_cast<ScreenHowToPlayTemplateHandler*>(FromUserData(pItem->GetUserData())) : nullptr;
    return pHandler && pEvent && pHandler->HandlePageEvent(pItem, pEvent);
}

bool ScreenHowToPlayTemplateHandler::HandlePageEvent(Gui::BaseItemImpl* pItem, Gui::BaseEventImpl* pEvent)
{
    switch (pEvent->GetType())
    {
    case Gui::kGuiEvent_Pump:
        // A late pump from an earlier page finds the flag off and goes on to the base handler with
        // nothing rotated.
        if (m_bRotating)
            RotateImages();
        break;
    case kEvent_ButtonActivated:
        if (const Gui::BaseItemImpl* pFrom = FeEventItem(pEvent))
        {
            const Gui::Hash from = pFrom->GetName();
            if (from == Gui::Hash("ArrowUp") || from == Gui::Hash("ArrowDown"))
            {
                StepBody(from == Gui::Hash("ArrowUp") ? -1 : 1);
                return true;
            }
            if (from == Gui::Hash("ArrowLeft") || from == Gui::Hash("ArrowRight"))
            {
                StepPage(from == Gui::Hash("ArrowLeft") ? -1 : 1);
                return true;
            }
        }
        break;
    case Gui::kGuiEvent_InputPress:
        if (IsChannel(pEvent, "Next") || IsChannel(pEvent, "Prior"))
        {
            // StepPage does nothing for a single page, so the sound is held back too; the press is
            // still taken and doesn't reach the base handler.
            if (m_PageCount >= 2)
                FePlaySound("Fendle/Frontend/FE_HighlightShift");
            StepPage(IsChannel(pEvent, "Next") ? 1 : -1);
            return true;
        }
        if (IsChannel(pEvent, "NavigatePageUp") || IsChannel(pEvent, "NavigatePageDown"))
        {
            StepBody(IsChannel(pEvent, "NavigatePageUp") ? -1 : 1);
            return true;
        }
        break;
    default:
        break;
    }
    return HandleEvent(pItem, pEvent);
}
