/*
 * Shows a sprite-set frame as a GUI item and wraps it in a handle for callers. The setters only
 * store a value and raise the changed flag. The work waits for Layout, which has CreateResources
 * drop a stale instance and build a new one before drawing it. The handle methods at the end
 * forward to the item; on an empty handle the setters do nothing and the getters return a default
 * value.
 */
#include "grubs/Gui/GuiIconItemImpl.h"

#include <cstring>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "grubs/Gui/GuiRecordWriter.h"
#include "xbase/XDebug.h"
#include "xrm/XSpriteSetResource.h"

namespace Gui
{
void IconItemRecord::Read(Data& reader)
{
    ReadFields(*this, reader);
}

void IconItemRecord::Write(RecordWriter& writer) const
{
    WriteFields(*this, writer);
}

IconItemImpl::IconItemImpl()
{
    NameAsText(false);
}

IconItemImpl::IconItemImpl(Data& reader) : BaseItemImpl(reader)
{
    const bool bKeepHelp = AreAnyFlags(kBaseFlag_HelpText) && !m_Text.IsEmpty();
    // The base constructor has already run on this reader, so the icon's own fields are read after
    // the base item's.
    IconItemRecord record;
    record.Read(reader);
    m_ImageName = record.imageName;
    m_ScaleX = record.fScaleX;
    m_ScaleY = record.fScaleY;
    m_Frame = record.uFrame;
    m_Colour = {record.aColour[0], record.aColour[1], record.aColour[2], record.aColour[3]};
    NameAsText(bKeepHelp);
}

IconItemImpl::~IconItemImpl()
{
    ReleaseInstance(m_Instance);
}

void IconItemImpl::NameAsText(bool bKeepHelp)
{
    SetHelpText(bKeepHelp, m_ImageName);
}

void IconItemImpl::Changed()
{
    m_Flags |= kBaseFlag_Changed;
    InvalidateLayout();
}

void IconItemImpl::CreateResources()
{
    if (AreAnyFlags(kBaseFlag_Changed))
    {
        // The flag can go before the new instance exists: if creation fails, the null pointer
        // makes the next layout try again.
        m_Flags &= ~kBaseFlag_Changed;
        ReleaseInstance(m_Instance);
    }
    // A rebuild relies on ReleaseInstance having left the pointer null; otherwise the released
    // instance would be kept here.
    if (m_Instance)
        return;
    // The fallback is stored in the item, so GetImageName returns "white" from then on.
    if (m_ImageName.IsEmpty())
        m_ImageName = "white";
    m_Instance = CreateSpriteInstance(m_ImageName.Get());
    if (!QOR_CHECK(m_Instance != nullptr, "XSUCCEEDED(Result)"))
        return;
    m_Instance->SetVisible(true);
    m_Instance->SetSpriteCount(1);
    uint32_t n = 0;
    // The instance takes frame numbers as bytes: frame 300 is written as 44, while GetFrame still
    // returns 300.
    if (uint8_t* pFrames = m_Instance->GetFrameNumbers(&n); pFrames && n)
        pFrames[0] = static_cast<uint8_t>(m_Frame & 0xFF);
    SetSpriteColour(m_Instance, {m_Colour.r, m_Colour.g, m_Colour.b, m_Colour.a});
}

int32_t IconItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (!BeginLeafLayout(this, world))
        return nDrawOrder;
    CreateResources();
    if (!m_Instance)
        return nDrawOrder;
    // The sprite's quad spans -1 to 1: half the item's size each way fills
    // the item.
    DrawInstance(m_Instance, LayerMatrix(world, m_ScaleX * m_Size.x / 2.0f, m_ScaleY * m_Size.y / 2.0f, 1.0f));
    // One place in the draw order is used up; the early returns above draw nothing and use none.
    return nDrawOrder + 1;
}

void IconItemImpl::FreeResources()
{
    ReleaseInstance(m_Instance);
}

void IconItemImpl::SetImageName(const Text& name)
{
    m_ImageName = name;
    Changed();
}

void IconItemImpl::SetImage(const Text& name, uint32_t uFrame)
{
    m_ImageName = name;
    m_Frame = uFrame;
    Changed();
}

void IconItemImpl::SetFrame(uint32_t uFrame)
{
    m_Frame = uFrame;
    Changed();
}

void IconItemImpl::SetColour(const Colour& colour)
{
    m_Colour = colour;
    Changed();
}

void IconItem::SetImageName(const char* pszName) const
{
    if (Get())
        Get()->SetImageName(Text(pszName));
}

void IconItem::SetImage(const char* pszName, uint32_t uFrame) const
{
    if (Get())
        Get()->SetImage(Text(pszName), uFrame);
}

void IconItem::SetFrame(uint32_t uFrame) const
{
    if (Get())
        Get()->SetFrame(uFrame);
}

void IconItem::SetColour(const Colour& colour) const
{
    if (Get())
        Get()->SetColour(colour);
}

Text IconItem::GetImageName() const
{
    return Get() ? Get()->GetImageName() : Text();
}

uint32_t IconItem::GetFrame() const
{
    return Get() ? Get()->GetFrame() : 0;
}

Colour IconItem::GetColour() const
{
    return Get() ? Get()->GetColour() : Colour();
}
} // namespace Gui
