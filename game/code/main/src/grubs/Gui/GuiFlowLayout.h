// The layout of a flowed text: a chain of atoms (spaces, words, paragraph
// and page styles, fonts, embedded items) broken into lines and pages for
// the whole text at once by a least-cost search over layout states. Each
// step costs 1 and each break the square of the space it leaves plus
// 10000, so lines and pages fill evenly rather than greedily, and equal
// texts always break the same way. The chosen breaks become pages whose
// lines are aligned by their paragraph style, around the items pinned to
// the page corners, and spread vertically by the page style.
//
// Coordinates are the flow's own: x from the left edge, y upward from the
// bottom edge of the page; W and H are the flow's width and height.
#pragma once

#include <cstdint>
#include <vector>

#include "grubs/Gui/GuiTextEditItemImpl.h"

class XTextInstance;

namespace Gui
{
class BaseItemImpl;

enum FlowAtomKind : uint8_t
{
    kFlowAtom_Space = 1,
    kFlowAtom_Word = 2,
    kFlowAtom_Para = 3,
    kFlowAtom_Page = 4,
    kFlowAtom_Font = 5,
    kFlowAtom_Item = 6,
};

struct FlowAtom
{
    uint8_t uKind = kFlowAtom_Space;
    FlowAtom* pNext = nullptr;
    // Words and items: placed position, size; a word's characters in the
    // source text.
    uint32_t uStart = 0, uEnd = 0;
    float x = 0.0f, y = 0.0f, fWidth = 0.0f, fHeight = 0.0f;
    // Paragraph: horizontal alignment (4 left, 8 right, 12 justified, any
    // other value centred) and line gap. Page: vertical alignment (1 top, 2
    // bottom, 3 spread, any other value centred) and paragraph gap.
    uint32_t uAlign = 0;
    uint8_t uGap = 0;
    uint8_t uExtra = 0;
    // Font: size, colour and the space widths (minimum, natural, maximum);
    // the text instance made for it while its page is shown.
    float fSize = 0.0f;
    Colour colour;
    uint8_t uMinSpace = 0, uSpace = 0, uMaxSpace = 0;
    XTextInstance* pInstance = nullptr;
    // Item: the embedded item (the book holds a reference).
    BaseItemImpl* pItem = nullptr;
};

// The items pinned to every page's corners: bottom-left, bottom-right,
// top-left, top-right; a size of 0 x 0 for an empty corner.
struct FlowCorners
{
    enum
    {
        kBottomLeft,
        kBottomRight,
        kTopLeft,
        kTopRight,
    };
    float afWidth[4] = {};
    float afHeight[4] = {};
};

struct FlowLine
{
    FlowAtom* pStart = nullptr;
    float fBottom = 0.0f, fTop = 0.0f;
};

struct FlowPage
{
    FlowAtom* pFirst = nullptr; // the first line's start
    FlowAtom* pEnd = nullptr;   // the atom after the last line (null at the end)
    FlowAtom* pFont = nullptr;  // in effect at the start
    FlowAtom* pPara = nullptr;
    FlowAtom* pPageStyle = nullptr;
    std::vector<FlowAtom*> items; // the embedded items placed on it
};

struct FlowView
{
    std::vector<FlowLine> lines; // the chosen lines, in order
    std::vector<FlowPage> pages;
};

struct FlowStats
{
    uint32_t uStates = 0;   // line-start states made
    uint32_t uExpanded = 0; // line-start states walked
    float fCost = 0.0f;     // of the final state
};

// Lays the atoms after pHead out in a W x H flow: false when no layout
// places every atom. On success the words and items carry their positions.
bool LayoutFlow(FlowAtom* pHead, float fWidth, float fHeight, const FlowCorners& corners, FlowView* pView,
                FlowStats* pStats = nullptr);
// The width a line of that bottom and top may use, around the corners.
float FlowUsableWidth(const FlowCorners& corners, float fWidth, float fHeight, float fBottom, float fTop);
} // namespace Gui
