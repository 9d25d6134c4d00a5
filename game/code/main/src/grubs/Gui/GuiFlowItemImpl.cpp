/*
 * Turns marked-up text into pages of words and embedded items and shows one page at a time.
 * SetText parses the source into a FlowBook, a linked list of atoms, measures them and has
 * LayoutFlow divide the list into the pages of a FlowView. SetPage makes the chosen page's items
 * and the corner items children of the list, and Layout creates the text instances when needed and
 * draws them. Words are offsets into m_Source and pages point into the book, so the three are
 * replaced together, with the instances freed first.
 */
#include "grubs/Gui/GuiFlowItemImpl.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "grubs/Gui/GuiCoreImpl.h"
#include "grubs/Gui/GuiData.h"
#include "grubs/Gui/GuiDraw.h"
#include "xapp/QorTaskAppBase.h"
#include "xbase/XDebug.h"
#include "xrm/GRM_Defines.h"
#include "xrm/XTextDescriptor.h"
#include "xrm/XTextInstance.h"

namespace Gui
{
namespace
{
// Shown instead of a text that cannot be laid out; SetText also compares with it so as to try the
// replacement only once.
constexpr const char* kImpossible = "Error: impossible flow";

float MeasureWithFont(const char* pText, uint32_t uLength)
{
    auto* pFont = GrmDescriptorCast<XTextDescriptor>(QorHelp::GrmFindResourceId("Font"));
    return pFont ? pFont->GetUTF8TextWidth(pText, pText + uLength) : 0.0f;
}

// Gives a width at font size 1, which SetText multiplies by the size in effect. It is shared by
// all flow items and is not null, since SetFlowMeasure turns null back into the default; texts
// already set keep their widths.
FlowMeasure g_pfnMeasure = &MeasureWithFont;

enum TagKind
{
    kTag_None,
    kTag_Page,
    kTag_Para,
    kTag_Font,
    kTag_Item,
    kTag_Icon,
};

struct Tag
{
    TagKind kind = kTag_None;
    // Points into the parsed text and has no terminator, hence the length; null for a plain {Page}
    // or {Para}.
    const char* pName = nullptr;
    uint32_t uNameLength = 0;
    // 0 to 3 for bottom-left, bottom-right, top-left and top-right; -1 for a tag without a corner.
    int nCorner = -1;
};

bool IsNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The longest start of p (at a brace) that fits a tag: its length, with the
// tag when it is complete; otherwise the tag stays kTag_None and the length
// is that of the characters that fit (the brace at least).
uint32_t MatchTag(const char* p, Tag* pTag)
{
    struct Keyword
    {
        const char* psz;
        TagKind kind;
        bool bPlain;  // may stand alone
        bool bCorner; // a corner before the name
    };
    static const Keyword c_Keywords[] = {{"Page", kTag_Page, true, false},
                                         {"Para", kTag_Para, true, false},
                                         {"font", kTag_Font, false, false},
                                         {"item", kTag_Item, false, false},
                                         {"icon", kTag_Icon, false, true}};
    // Keeps the longest partial fit over all keywords. For "{Pax}" both Page and Para stop after
    // "{Pa", so the result is 3.
    uint32_t uBest = 1;
    for (const Keyword& kw : c_Keywords)
    {
        uint32_t i = 1, k = 0;
        // psz[k] is not zero here, so a match cannot be the text's terminator and the scan stays
        // inside the text.
        while (kw.psz[k] && p[i] == kw.psz[k])
            ++i, ++k;
        auto Fits = [&uBest](uint32_t u) { uBest = u > uBest ? u : uBest; };
        if (kw.psz[k])
        {
            Fits(i);
            continue;
        }
        if (kw.bPlain && p[i] == '}')
        {
            pTag->kind = kw.kind;
            return i + 1;
        }
        if (p[i] != ' ')
        {
            Fits(i);
            continue;
        }
        ++i;
        int nCorner = -1;
        if (kw.bCorner)
        {
            if (p[i] != 'b' && p[i] != 't')
            {
                Fits(i);
                continue;
            }
            if (p[i + 1] != 'l' && p[i + 1] != 'r')
            {
                Fits(i + 1);
                continue;
            }
            // Top adds 2 and right adds 1. "{icon tr Star}" gives corner 3, the name "Star" and a
            // length of 14, closing brace included.
            nCorner = (p[i] == 't' ? 2 : 0) + (p[i + 1] == 'r' ? 1 : 0);
            i += 2;
            if (p[i] != ' ')
            {
                Fits(i);
                continue;
            }
            ++i;
        }
        const uint32_t uName = i;
        while (IsNameChar(p[i]))
            ++i;
        // An empty name, or one that ends at something other than the brace, makes no tag.
        if (i == uName || p[i] != '}')
        {
            Fits(i);
            continue;
        }
        pTag->kind = kw.kind;
        pTag->pName = p + uName;
        pTag->uNameLength = i - uName;
        pTag->nCorner = nCorner;
        return i + 1;
    }
    return uBest;
}

// A style record: false when the layout has no record of that name.
bool OpenRecord(Data& reader, const char* pName, uint32_t uLength)
{
    return reader.Open(Hash::Of(pName, uLength));
}

void ReadPage(Data& reader, FlowAtom* a)
{
    // The first field is read only to get past it. Fields come in the record's order, so these
    // calls cannot be rearranged.
    uint32_t uIgnored = 0;
    reader.Read(uIgnored);
    reader.Read(a->uAlign);
    reader.Read(a->uGap);
}

void ReadPara(Data& reader, FlowAtom* a)
{
    uint32_t uIgnored = 0;
    reader.Read(uIgnored);
    reader.Read(a->uAlign);
    reader.Read(a->uGap);
    reader.Read(a->uExtra);
}

// The name is carried by the record only: measuring and drawing use the
// resource "Font". A name longer than the rest of its record ends the
// reading: the fields after it keep their values.
void ReadFont(Data& reader, FlowAtom* a)
{
    uint32_t uIgnored = 0, uLength = 0;
    reader.Read(uIgnored);
    reader.Read(uLength);
    if (!QOR_CHECK(uLength <= reader.GetSize(), "Length <= Data.GetSize()"))
    {
        reader.Stop();
        return;
    }
    // The name can be of any length and is skipped in blocks: 100 bytes take one read of 64 and
    // one of 36.
    char acSkip[64];
    for (uint32_t uLeft = uLength; uLeft > 0;)
    {
        const uint32_t u = uLeft < sizeof(acSkip) ? uLeft : static_cast<uint32_t>(sizeof(acSkip));
        reader.ReadRaw(acSkip, u);
        uLeft -= u;
    }
    reader.Read(a->fSize);
    uint8_t aColour[4] = {};
    if (reader.ReadColour(aColour))
        a->colour = {aColour[0], aColour[1], aColour[2], aColour[3]};
    reader.Read(a->uMinSpace);
    reader.Read(a->uSpace);
    reader.Read(a->uMaxSpace);
}

// Walks the text once and appends atoms to the book. m_pPage, m_pPara and m_pFont are the styles
// in effect, null until first needed. Word and Apply fill in missing ones beforehand, so each word
// in the list has a page, a paragraph and a font somewhere ahead of it.
class Parser
{
public:
    Parser(const char* pszText, FlowBook& book) : m_pszText(pszText), m_Book(book) {}

    void Run()
    {
        const char* p = m_pszText;
        while (*p)
        {
            // Unsigned, because UTF-8 bytes above 127 could otherwise be negative and pass for
            // blanks.
            const auto c = static_cast<unsigned char>(*p);
            if (c <= 32)
            {
                while (*p && static_cast<unsigned char>(*p) <= 32)
                    ++p;
                // A run of blanks, line breaks included, makes one space atom, and none at the
                // start of the text or right after a page or paragraph tag.
                if (!m_bAfterBreak)
                {
                    m_Book.Append(kFlowAtom_Space);
                    m_bAfterBreak = true;
                }
            }
            else if (c != '{')
            {
                const char* pStart = p;
                while (static_cast<unsigned char>(*p) > 32 && *p != '{')
                    ++p;
                Word(pStart, p);
            }
            else
            {
                Tag tag;
                const uint32_t uLength = MatchTag(p, &tag);
                // What is not a usable tag is shown as text. Only the part that fitted becomes
                // this word and the rest is scanned again: "{Pax}" gives the words "{Pa" and "x}".
                // MatchTag returns at least 1, so the loop moves on.
                if (tag.kind == kTag_None || !Apply(tag))
                    Word(p, p + uLength);
                p += uLength;
            }
        }
        // Added without looking at m_bAfterBreak, so the list ends in a space even for an empty
        // text or one with trailing blanks.
        m_Book.Append(kFlowAtom_Space);
    }

private:
    void Word(const char* pStart, const char* pEnd)
    {
        // Has to come before the Append below, so that the styles stand ahead of the word in the
        // list.
        Ensure(true);
        FlowAtom* a = m_Book.Append(kFlowAtom_Word);
        a->uStart = static_cast<uint32_t>(pStart - m_pszText);
        a->uEnd = static_cast<uint32_t>(pEnd - m_pszText);
        m_bAfterBreak = false;
    }

    // The styles a word needs (bAll) or a style change needs.
    void Ensure(bool bAll)
    {
        if (!m_pPage)
            PlainPage();
        if (!bAll)
            return;
        if (!m_pPara)
            PlainPara();
        if (!m_pFont)
        {
            FlowAtom* a = m_Book.Append(kFlowAtom_Font);
            // Size 30 in white applies when there is no "StdFont"; it is set first because the
            // reader then overwrites it.
            a->fSize = 30.0f;
            a->colour = {255, 255, 255, 255};
            Data reader;
            if (reader.Open(Hash::Of("StdFont")))
                ReadFont(reader, a);
            m_pFont = a;
        }
    }

    // Without "StdPage" a page is top-aligned with no paragraph gap; without
    // "StdPara" a paragraph is left-aligned with no line gap.
    void PlainPage()
    {
        FlowAtom* a = m_Book.Append(kFlowAtom_Page);
        a->uAlign = 1;
        Data reader;
        // A plain {Page} repeats the style of the page in effect; "StdPage" is looked up only when
        // there has been no page yet. PlainPara works the same way.
        if (m_pPage)
            a->uAlign = m_pPage->uAlign, a->uGap = m_pPage->uGap;
        else if (reader.Open(Hash::Of("StdPage")))
            ReadPage(reader, a);
        m_pPage = a;
        m_bAfterBreak = true;
    }

    void PlainPara()
    {
        // A paragraph belongs to a page, so a missing page atom goes in first.
        Ensure(false);
        FlowAtom* a = m_Book.Append(kFlowAtom_Para);
        a->uAlign = 4;
        Data reader;
        if (m_pPara)
            a->uAlign = m_pPara->uAlign, a->uGap = m_pPara->uGap, a->uExtra = m_pPara->uExtra;
        else if (reader.Open(Hash::Of("StdPara")))
            ReadPara(reader, a);
        m_pPara = a;
        m_bAfterBreak = true;
    }

    // False when the tag's name has no record (or its item cannot be
    // made): the tag is then a word.
    bool Apply(const Tag& tag)
    {
        Data reader;
        if (!tag.pName)
        {
            if (tag.kind == kTag_Page)
                PlainPage();
            else
                PlainPara();
            return true;
        }
        // Tested before anything is appended, so a tag that ends up as a word leaves no style atom
        // behind.
        if (!OpenRecord(reader, tag.pName, tag.uNameLength))
            return false;
        switch (tag.kind)
        {
        case kTag_Page:
        {
            FlowAtom* a = m_Book.Append(kFlowAtom_Page);
            ReadPage(reader, a);
            m_pPage = a;
            m_bAfterBreak = true;
            return true;
        }
        case kTag_Para:
        {
            Ensure(false);
            FlowAtom* a = m_Book.Append(kFlowAtom_Para);
            ReadPara(reader, a);
            m_pPara = a;
            m_bAfterBreak = true;
            return true;
        }
        case kTag_Font:
        {
            Ensure(false);
            FlowAtom* a = m_Book.Append(kFlowAtom_Font);
            ReadFont(reader, a);
            m_pFont = a;
            return true;
        }
        default:
            break;
        }
        // Only item and icon tags get here. The item is made before Ensure runs, so a failure adds
        // nothing to the book.
        BaseItemImpl* pItem = CreateItemFromReader(reader, nullptr, 0, "false && \"Invalid gui Factory identifier\"");
        if (!pItem)
            return false;
        // Embedded items answer to nobody's handler.
        pItem->SetHandler(nullptr);
        Ensure(true);
        if (tag.kind == kTag_Icon)
        {
            // An icon adds no atom of its own, so blanks on both sides of it still make one space.
            // A later icon for the same corner replaces the earlier one.
            m_Book.SetCorner(tag.nCorner, pItem);
            return true;
        }
        FlowAtom* a = m_Book.Append(kFlowAtom_Item);
        // The atom's own reference, given back in the book's destructor.
        pItem->AddRef();
        a->pItem = pItem;
        m_bAfterBreak = false;
        return true;
    }

    const char* m_pszText;
    FlowBook& m_Book;
    FlowAtom* m_pPage = nullptr;
    FlowAtom* m_pPara = nullptr;
    FlowAtom* m_pFont = nullptr;
    bool m_bAfterBreak = true; // the book starts with a space
};

// Only a change: placing a child invalidates the layout.
void Place(ListItemImpl* pList, BaseItemImpl* pItem, float x, float y)
{
    const int32_t n = pList->IndexOf(pItem);
    if (n >= 0 && !(pList->GetChildPosition(n) == Vector2{x, y}))
        pList->SetChildPosition(n, x, y);
}
} // namespace

FlowBook::FlowBook()
{
    // The list is not empty from the start, so Append has a last atom to link from.
    m_Atoms.emplace_back();
}

FlowBook::~FlowBook()
{
    for (FlowAtom& a : m_Atoms)
        if (a.pItem)
            a.pItem->Release();
    for (BaseItemImpl*& pCorner : m_apCorners)
        SetCorner(static_cast<int>(&pCorner - m_apCorners), nullptr);
}

FlowAtom* FlowBook::Append(uint8_t uKind)
{
    // Used again after emplace_back, so the container must keep its elements in place. The pNext
    // links and the parser's style pointers depend on that too.
    FlowAtom* pLast = &m_Atoms.back();
    m_Atoms.emplace_back();
    m_Atoms.back().uKind = uKind;
    pLast->pNext = &m_Atoms.back();
    return &m_Atoms.back();
}

void FlowBook::SetCorner(int nCorner, BaseItemImpl* pItem)
{
    // The new reference is taken before the old one is dropped, so setting the same item again
    // cannot destroy it in between.
    if (pItem)
        pItem->AddRef();
    if (m_apCorners[nCorner])
        m_apCorners[nCorner]->Release();
    m_apCorners[nCorner] = pItem;
}

void ParseFlowMarkup(const char* pszText, FlowBook& book)
{
    Parser(pszText ? pszText : "", book).Run();
}

void SetFlowMeasure(FlowMeasure pfnMeasure)
{
    g_pfnMeasure = pfnMeasure ? pfnMeasure : &MeasureWithFont;
}

FlowItemImpl::FlowItemImpl(Data& reader) : ListItemImpl(reader)
{
    // The base constructor has already read the list's part from the same reader; the flow's own
    // fields follow.
    FlowItemRecord record;
    ReadFields(record, reader);
    Text text;
    text.SetFromTextId(record.uTextId);
    SetText(text);
}

FlowItemImpl::~FlowItemImpl()
{
    Clear();
}

void FlowItemImpl::Clear()
{
    // Goes first because it walks the book to clear the atoms' instance pointers.
    FreeResources();
    m_View.reset();
    m_Book.reset();
    m_Page = nullptr;
    // Makes the SetPage(0) at the end of SetText differ from the current page, so it runs in full
    // and removes the old text's items from the list.
    m_PageIndex = -1;
}

void FlowItemImpl::SetText(const Text& text)
{
    m_Source = text;
    FreeResources();
    Clear();
    if (!m_Source.IsEmpty())
    {
        m_Book = std::make_unique<FlowBook>();
        ParseFlowMarkup(m_Source.Get(), *m_Book);
        // Words in the font in effect; items at their own size.
        float fSize = 0.0f;
        for (FlowAtom* a = m_Book->GetHead(); a; a = a->pNext)
        {
            if (a->uKind == kFlowAtom_Font)
                fSize = a->fSize;
            else if (a->uKind == kFlowAtom_Word)
            {
                // A measured 0.5 at size 30 gives a width of 15. The parser puts a font ahead of
                // the first word, so the initial size of 0 is not applied to a word.
                a->fWidth = g_pfnMeasure(m_Source.Get() + a->uStart, a->uEnd - a->uStart) * fSize;
                a->fHeight = fSize;
            }
            else if (a->uKind == kFlowAtom_Item)
            {
                const Vector2 size = a->pItem->GetSize();
                a->fWidth = size.x;
                a->fHeight = size.y;
            }
        }
        FlowCorners corners;
        // The layout gets only the sizes of the corner items; SetPage gives them their places.
        for (int c = 0; c < 4; ++c)
            if (BaseItemImpl* pCorner = m_Book->GetCorner(c))
            {
                const Vector2 size = pCorner->GetSize();
                corners.afWidth[c] = size.x;
                corners.afHeight[c] = size.y;
            }
        auto view = std::make_unique<FlowView>();
        if (LayoutFlow(m_Book->GetHead(), m_Size.x, m_Size.y, corners, view.get()))
            m_View = std::move(view);
        else if (std::strcmp(m_Source.Get(), kImpossible) != 0)
        {
            // The inner call replaces m_Source and does its own SetPage and InvalidateLayout,
            // hence the return. If the error text fails as well, the comparison above ends the
            // recursion.
            SetText(Text(kImpossible));
            return;
        }
        else
            Clear(); // not even the error fits: nothing shown, no retry
    }
    SetPage(0);
    InvalidateLayout();
}

void FlowItemImpl::SetPage(int32_t nPage)
{
    if (nPage == m_PageIndex)
        return;
    FreeResources();
    RemoveAll();
    if (m_View && nPage >= 0 && nPage < GetPageCount())
    {
        m_PageIndex = nPage;
        m_Page = &m_View->pages[static_cast<size_t>(nPage)];
        // Goes from last to first, so the page's items become children in reverse order, with the
        // corner items after them.
        for (size_t i = m_Page->items.size(); i-- > 0;)
            AddChild(m_Page->items[i]->pItem);
    }
    if (m_Book)
    {
        struct Corner
        {
            int n;
            float fx, fy;
        };
        // Child positions run from the list's centre to the child's centre, y upward. For a list
        // 400 wide and an icon 50 wide, the right corner is at (400 - 50) * 0.5 = 175, which
        // brings the right edges together at 200.
        for (const Corner& c : {Corner{FlowCorners::kTopRight, 0.5f, 0.5f}, Corner{FlowCorners::kTopLeft, -0.5f, 0.5f},
                                Corner{FlowCorners::kBottomRight, 0.5f, -0.5f},
                                Corner{FlowCorners::kBottomLeft, -0.5f, -0.5f}})
            if (BaseItemImpl* pCorner = m_Book->GetCorner(c.n))
            {
                const Vector2 size = pCorner->GetStoredSize();
                AddChild(pCorner);
                SetChildPosition(GetCount() - 1, (m_Size.x - size.x) * c.fx, (m_Size.y - size.y) * c.fy);
            }
    }
    InvalidateLayout();
}

void FlowItemImpl::CreateResources()
{
    if (m_ResourcesMade || !m_Page || !m_Book)
        return;
    // Set before anything is created, so a font instance that cannot be made is not tried again on
    // each layout, only after FreeResources.
    m_ResourcesMade = 1;
    // One instance for each font atom, made on first use and shared by the words in that style. It
    // starts with an empty text because AppendGlyphs adds to what is there, and m_Instances lists
    // it for drawing and release.
    auto Instance = [this](FlowAtom* pFont) -> XTextInstance* {
        if (!pFont)
            return nullptr;
        if (!pFont->pInstance && (pFont->pInstance = CreateTextInstance("Font")) != nullptr)
        {
            pFont->pInstance->SetText("");
            m_Instances.push_back(pFont->pInstance);
        }
        return pFont->pInstance;
    };
    // The font in effect where the page starts; its atom may lie on an earlier page, outside the
    // loop below.
    FlowAtom* pFont = m_Page->pFont;
    Instance(pFont);
    for (FlowAtom* a = m_Page->pFirst; a && a != m_Page->pEnd; a = a->pNext)
    {
        if (a->uKind == kFlowAtom_Font)
        {
            pFont = a;
            Instance(a);
        }
        else if (a->uKind == kFlowAtom_Word && pFont && pFont->pInstance)
        {
            // The pen starts at the word's place in page units. A word's height is its font size,
            // so it serves as the scale in both directions.
            float afPen[3] = {a->x, a->y, 0.0f};
            const float afScale[2] = {a->fHeight, a->fHeight};
            const char* pText = m_Source.Get();
            pFont->pInstance->AppendGlyphs(pText + a->uStart, pText + a->uEnd, afPen, afScale,
                                           {pFont->colour.r, pFont->colour.g, pFont->colour.b, pFont->colour.a});
        }
    }
}

void FlowItemImpl::FreeResources()
{
    if (m_ResourcesMade)
    {
        m_ResourcesMade = 0;
        for (XTextInstance*& pInstance : m_Instances)
            ReleaseInstance(pInstance);
        m_Instances.clear();
        // ReleaseInstance cleared only the pointers in m_Instances. The atoms hold copies, and one
        // left set would make CreateResources reuse a released instance.
        if (m_Book)
            for (FlowAtom* a = m_Book->GetHead(); a; a = a->pNext)
                a->pInstance = nullptr;
    }
    ListItemImpl::FreeResources();
}

int32_t FlowItemImpl::Layout(int32_t nDrawOrder, const Transform& world)
{
    if (!AreAnyFlags(kBaseFlag_Visible))
    {
        FreeResources();
        return ListItemImpl::Layout(nDrawOrder, world);
    }
    CreateResources();
    // Page units start at the item's bottom-left corner, y upward.
    Transform corner;
    // For an item of 200 by 100 this moves the origin by (-100, -50), from the centre to the
    // corner.
    corner.SetTranslation({-m_Size.x / 2.0f, -m_Size.y / 2.0f});
    const XMatrix43f page = LayerMatrix(Transform::Compose(world, corner), 1.0f, 1.0f, 1.0f);
    for (XTextInstance* pInstance : m_Instances)
    {
        DrawInstance(pInstance, page);
        // Each text instance takes one place in the draw order, so the children are numbered after
        // the text.
        ++nDrawOrder;
    }
    // Atoms give their bottom-left corner in page units, children their centre from the list's
    // centre: x 10 and width 20 in a list 200 wide give 10 + 10 - 100 = -80.
    if (m_Page)
        for (const FlowAtom* a : m_Page->items)
            Place(this, a->pItem, a->x + a->fWidth / 2.0f - m_Size.x / 2.0f, a->y + a->fHeight / 2.0f - m_Size.y / 2.0f);
    // Runs last, so the children are laid out at the positions just set and drawn in front of the
    // text.
    return ListItemImpl::Layout(nDrawOrder, world);
}

void FlowItem::SetText(const char* pszText) const
{
    if (Get())
        Get()->SetText(Text(pszText));
}

void FlowItem::SetTextId(uint32_t uTextId) const
{
    if (!Get())
        return;
    Text text;
    text.SetFromTextId(uTextId);
    Get()->SetText(text);
}

void FlowItem::SetTextIdReplacing(uint32_t uTextId, const char* pszTag, const char* pszReplacement) const
{
    if (!Get())
        return;
    Text text;
    text.SetFromTextIdReplacing(uTextId, pszTag, pszReplacement);
    Get()->SetText(text);
}

void FlowItem::SetTextIdF(const char* pszFormat, ...) const
{
    char szBuff[128];
    va_list args;
    va_start(args, pszFormat);
    const int nSize = std::vsnprintf(szBuff, sizeof(szBuff), pszFormat, args);
    va_end(args);
    // vsnprintf returns the length the whole result needs, so 128 or more means it was cut. A cut
    // name would hash to another id, so the text is left as it was.
    if (!QOR_CHECK((nSize >= 0) && (nSize < static_cast<int>(sizeof(szBuff))), "(Size >= 0) && (Size < sizeof(Buff))"))
        return;
    // Text ids are hashes of names: "Line%d" with 3 asks for the text named "Line3".
    SetTextId(Hash::Of(szBuff));
}

void FlowItem::SetPage(int32_t nPage) const
{
    if (Get())
        Get()->SetPage(nPage);
}

int32_t FlowItem::GetPage() const
{
    // An empty handle answers -1, which is not a page SetPage would show.
    return Get() ? Get()->GetPage() : -1;
}

int32_t FlowItem::GetPageCount() const
{
    return Get() ? Get()->GetPageCount() : 0;
}
} // namespace Gui
