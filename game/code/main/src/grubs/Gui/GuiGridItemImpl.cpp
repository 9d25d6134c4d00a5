/*
 * Asking a grid for its size is also what lays it out: GetSize writes each visible child's offset
 * into m_Transforms, which runs parallel to m_Children by index. Since it asks the children for
 * their sizes on the way, nested grids are laid out in the same pass.
 */
#include "grubs/Gui/GuiGridItemImpl.h"

#include <cstdarg>
#include <cstring>


namespace Gui
{
Vector2 GridItemImpl::GetSize()
{
    const Vector2 size = BaseItemImpl::GetSize();
    const int32_t nCount = GetCount();
    if (AreAnyFlags(kGridFlag_Row) || AreAnyFlags(kGridFlag_Column))
    {
        const bool bRow = AreAnyFlags(kGridFlag_Row);
        const bool bFar = AreAnyFlags(kGridFlag_FromFarEdge);
        // fAt is the running edge. In a row 100 wide, children of 30 and 20 land at 0 and 30, or
        // from the far edge at 70 and 50.
        float fAt = bFar ? (bRow ? size.x : size.y) : 0.0f;
        for (int32_t i = 0; i < nCount; ++i)
        {
            BaseItemImpl* pChild = m_Children[static_cast<size_t>(i)];
            // A hidden child takes no room and keeps its last offset.
            if (!pChild->AreAnyFlags(kBaseFlag_Visible))
                continue;
            Transform& rPlace = m_Transforms[static_cast<size_t>(i)];
            if (bFar)
            {
                // From the far edge the size is needed first, as the child's offset is the edge
                // less its own extent.
                const Vector2 child = pChild->GetSize();
                fAt -= bRow ? child.x : child.y;
                rPlace.SetTranslation(bRow ? Vector2{fAt, 0.0f} : Vector2{0.0f, fAt});
            }
            else
            {
                rPlace.SetTranslation(bRow ? Vector2{fAt, 0.0f} : Vector2{0.0f, fAt});
                const Vector2 child = pChild->GetSize();
                fAt += bRow ? child.x : child.y;
            }
        }
    }
    else
    {
        for (int32_t i = 0; i < nCount; ++i)
            m_Children[static_cast<size_t>(i)]->GetSize();
    }
    // Read before the stacking, so the children's extent does not enter into it.
    return size;
}

BaseItemImpl* GridItemImpl::FindItem(const char* pszPath) const
{
    const ListItemImpl* pList = this;
    const char* p = pszPath ? pszPath : "";
    for (;;)
    {
        // For "a.b", the first round hashes one character, "a", and the second looks for "b"
        // inside that child, which must be a list.
        const char* pDot = std::strchr(p, '.');
        const uint32_t uLength = pDot ? static_cast<uint32_t>(pDot - p) : static_cast<uint32_t>(std::strlen(p));
        BaseItemImpl* pChild = pList->FindChild(Hash(p, uLength));
        if (!pChild || !pDot)
            return pChild;
        if (!pChild->IsKindOf(ListItemImpl::g_TypeId))
            return nullptr;
        pList = static_cast<const ListItemImpl*>(pChild);
        p = pDot + 1;
    }
}

void GridItem::Create(GridItem& out, uint32_t uItemId, HookFunction pfnHandler, uint32_t uUserData)
{
    BaseItem item;
    BaseItem::Create(item, uItemId, pfnHandler, uUserData);
    out = GridItem(item);
}

BaseItem GridItem::FindItem(const char* pszPath) const
{
    return BaseItem(Get() ? Get()->FindItem(pszPath) : nullptr);
}

BaseItem GridItem::FindItemF(const char* pszFormat, ...) const
{
    char szBuff[256];
    va_list args;
    va_start(args, pszFormat);
    FormatName(szBuff, pszFormat, args);
    va_end(args);
    return FindItem(szBuff);
}
} // namespace Gui
