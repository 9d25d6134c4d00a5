// The flow item: a long text with a small markup (words, white space, page
// and paragraph breaks in named styles, font changes, items placed like
// words and items pinned to every page's corners) parsed into a chain of
// atoms (the book), laid out into pages by the flow layout (the view) and
// shown a page at a time, the page's embedded and corner items as its
// children.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "grubs/Gui/GuiFlowLayout.h"
#include "grubs/Gui/GuiListItemImpl.h"

namespace Gui
{
// The atoms of a parsed text and the items pinned to its pages' corners
// (bottom-left, bottom-right, top-left, top-right, each one reference).
// Atoms live as long as the book and go all at once.
class FlowBook
{
public:
    FlowBook();
    ~FlowBook();
    FlowBook(const FlowBook&) = delete;
    FlowBook& operator=(const FlowBook&) = delete;

    FlowAtom* Append(uint8_t uKind);
    FlowAtom* GetHead() { return &m_Atoms.front(); }
    FlowAtom* GetTail() { return &m_Atoms.back(); }
    BaseItemImpl* GetCorner(int nCorner) const { return m_apCorners[nCorner]; }
    // The item replaces the corner's, which loses its reference.
    void SetCorner(int nCorner, BaseItemImpl* pItem);

private:
    std::deque<FlowAtom> m_Atoms;
    BaseItemImpl* m_apCorners[4] = {};
};

// Parses the markup into the book, style and item names looked up as
// records of the loaded layout. Words keep their characters' place in the
// text (uStart, uEnd).
void ParseFlowMarkup(const char* pszText, FlowBook& book);

// How wide a word's characters are in font units: the "Font" resource's
// measure by default; tests install their own.
typedef float (*FlowMeasure)(const char* pText, uint32_t uLength);
// Null: the "Font" resource's.
void SetFlowMeasure(FlowMeasure pfnMeasure);

// The field a flow item's record adds after its list part: its text's id.
struct FlowItemRecord
{
    uint32_t uTextId = 0;
    template <class V> void Fields(V&& v) { v("textId", AsName(uTextId)); }
};

class FlowItemImpl : public ListItemImpl
{
public:
    static constexpr uint32_t g_TypeId = Hash::Of("FlowItemImpl");

    FlowItemImpl() = default;
    // The list item's record, then the text id of the markup.
    explicit FlowItemImpl(Data& reader);
    ~FlowItemImpl() override;
    bool IsKindOf(uint32_t uTypeId) const override { return uTypeId == g_TypeId || ListItemImpl::IsKindOf(uTypeId); }
    uint32_t GetTypeId() const override { return g_TypeId; }

    // The shown page's words: one "Font" text instance for the font in
    // effect at the page's start and one per font atom on it, each holding
    // the glyphs of its words at their places.
    void CreateResources() override;
    int32_t Layout(int32_t nDrawOrder, const Transform& world) override;
    void FreeResources() override;

    // Parses, measures and lays the text out, then shows page 0. A text
    // that cannot be laid out is replaced by "Error: impossible flow"; when
    // even that cannot be laid out, nothing is shown.
    void SetText(const Text& text);
    const Text& GetText() const { return m_Source; }
    // Shows page n; the current page again does nothing; a page out of
    // range keeps the index but shows only the corner items.
    void SetPage(int32_t nPage);
    int32_t GetPage() const { return m_PageIndex; }
    int32_t GetPageCount() const { return m_View ? static_cast<int32_t>(m_View->pages.size()) : 0; }
    FlowBook* GetBook() const { return m_Book.get(); }
    const FlowPage* GetShownPage() const { return m_Page; }
    const std::vector<XTextInstance*>& GetInstances() const { return m_Instances; }

private:
    void Clear();

    Text m_Source;
    std::unique_ptr<FlowBook> m_Book;
    std::unique_ptr<FlowView> m_View;
    const FlowPage* m_Page = nullptr;
    int32_t m_PageIndex = -1;
    uint8_t m_ResourcesMade = 0;
    std::vector<XTextInstance*> m_Instances; // the shown page's, one reference each
};


class FlowItem : public HandleOf<FlowItemImpl>
{
public:
    using HandleOf<FlowItemImpl>::HandleOf;
    using HandleOf<FlowItemImpl>::operator=;
    void SetText(const char* pszText) const;
    void SetTextId(uint32_t uTextId) const;
    void SetTextIdReplacing(uint32_t uTextId, const char* pszTag, const char* pszReplacement) const;
    // The key (at most 127 characters, else reported) hashed as a text id.
    void SetTextIdF(const char* pszFormat, ...) const __attribute__((format(printf, 2, 3)));
    void SetPage(int32_t nPage) const;
    int32_t GetPage() const;
    int32_t GetPageCount() const;
};
} // namespace Gui
