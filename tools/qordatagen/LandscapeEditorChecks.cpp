// The landscape editor's data checked before the root is accepted: its
// three layouts hold every item the editor finds by name (the menu tables,
// the counters' "TextValue" and the switches' "Image"), the help text has
// its pages, every text the layouts and the dialogs name is in the language
// table, the switches' pictures and the brush tips are resources of the
// bundles, the "Editor" bundle holds the construction border with both its
// forms and the base, and every physics object of every theme names its
// editor icon (a resource) and its prompt (a text).
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "grubs/LandscapeEditor/LandEditorMenuNames.h"
#include "qordatagen/DataGen.h"
#include "script/ScriptDatum.h"
#include "script/ScriptUtils.h"
#include "xrm/XBitmapResource.h"

namespace DataGen
{
namespace
{
using namespace LandEditorMenuNames;

// One item of the layout source: its name, kind, the items below it and
// the "textId" values in its own body.
struct SourceItem
{
    std::string name;
    // The second word of the item's opening line. Only the help text's kind is compared with
    // anything, in CheckMenuScreen.
    std::string kind;
    std::vector<SourceItem> children;
    // The ids of this item alone; those of the items below it stay with them until CollectTexts
    // gathers the whole tree.
    std::vector<std::string> texts;
};

// The top-level items of the layout source, each with its tree (the
// source is one item a line: "Name Kind [at x y] {", its statements, "}").
std::map<std::string, SourceItem> ReadLayoutItems(const std::string& strText)
{
    std::map<std::string, SourceItem> items;
    // The chain of open items, outermost first. It points at top and into the children vectors,
    // and stays valid because a vector only grows while its owner is the innermost open item, when
    // no pointer to one of its elements is left on the stack.
    std::vector<SourceItem*> stack;
    std::istringstream in(strText);
    std::string line;
    SourceItem top;
    while (std::getline(in, line))
    {
        const size_t uFirst = line.find_first_not_of(' ');
        if (uFirst == std::string::npos || line[uFirst] == '#')
            continue;
        const std::string body = line.substr(uFirst);
        // The closing brace must be all that is left of the line after its indent; with a trailing
        // space it would not count as a close.
        if (body == "}")
        {
            if (!stack.empty())
                stack.pop_back();
            // The outermost item has just closed, so its tree is complete and can be copied out. A
            // later top-level item of the same name replaces an earlier one, and an item still
            // open at the end of the text is not stored.
            if (stack.empty() && !top.name.empty())
            {
                items[top.name] = top;
                top = SourceItem();
            }
            continue;
        }
        std::istringstream words(body);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        // An opening line has a name, a kind and a final brace, with anything between them
        // ignored: "Back Button at 4 8 {" splits into six words and gives the name "Back" and the
        // kind "Button".
        if (!w.empty() && w.back() == "{" && w.size() >= 3)
        {
            SourceItem item;
            item.name = w[0];
            item.kind = w[1];
            if (stack.empty())
            {
                top = item;
                stack.push_back(&top);
            }
            else
            {
                // The item is copied into its parent first and the pointer taken from that copy,
                // so that later children and texts land in the tree and not in the local variable.
                stack.back()->children.push_back(item);
                stack.push_back(&stack.back()->children.back());
            }
            continue;
        }
        // A text belongs to the innermost open item. The value "-" stands for no text and is left
        // out, or it would be looked up in the language table later.
        if (!stack.empty() && w.size() == 2 && w[0] == "textId" && w[1] != "-")
            stack.back()->texts.push_back(w[1]);
    }
    return items;
}

// The nearest item of that name, level by level, as the editor finds it.
const SourceItem* FindIn(const SourceItem& root, const std::string& name)
{
    // The root counts as a match for its own name, ahead of everything below it.
    if (root.name == name)
        return &root;
    // Going by levels matters when a name occurs twice: if the root's children are B and then X,
    // and B holds an X too, the root's own X is returned, where a depth-first search would give
    // B's. The result points into root's tree and lives only as long as that does.
    std::vector<const SourceItem*> level{&root};
    while (!level.empty())
    {
        std::vector<const SourceItem*> next;
        for (const SourceItem* pItem : level)
            for (const SourceItem& child : pItem->children)
            {
                if (child.name == name)
                    return &child;
                next.push_back(&child);
            }
        level.swap(next);
    }
    return nullptr;
}

// Adds to the set without clearing it, so that several layouts can be gathered into one; an id
// used twice is kept once.
void CollectTexts(const SourceItem& item, std::set<std::string>* pOut)
{
    pOut->insert(item.texts.begin(), item.texts.end());
    for (const SourceItem& child : item.children)
        CollectTexts(child, pOut);
}

// Gathers the text values of the datum and of everything below it, not the names. Null and empty
// texts are skipped. The strings are copied, so the set can outlive the datum.
void CollectValues(const Script::Datum* pDatum, std::set<std::string>* pOut)
{
    if (const char* psz = pDatum->GetValue().GetText())
        if (*psz)
            pOut->insert(psz);
    for (int32_t i = 0; i < pDatum->GetCount(); ++i)
        CollectValues(pDatum->GetChild(i), pOut);
}

// One text a line, the key before the first tab and the text after it, where further tabs are
// kept. Lines with no tab are skipped, and a repeated key takes its last text.
std::map<std::string, std::string> ReadTextTable(const std::string& strText)
{
    std::map<std::string, std::string> texts;
    std::istringstream in(strText);
    std::string line;
    while (std::getline(in, line))
    {
        const size_t uTab = line.find('\t');
        if (uTab != std::string::npos)
            texts[line.substr(0, uTab)] = line.substr(uTab + 1);
    }
    return texts;
}

size_t CountOf(const std::string& strText, const std::string& strWhat)
{
    size_t n = 0;
    for (size_t u = strText.find(strWhat); u != std::string::npos; u = strText.find(strWhat, u + 1))
        ++n;
    return n;
}

// Gathers the outcome of the checks: a failure is reported and remembered but stops nothing, so
// one run shows as many faults in the data as possible.
class EditorChecker
{
public:
    explicit EditorChecker(Context& context) : m_Context(context) {}

    void Fail(const std::string& strText)
    {
        m_Context.Error("landscape editor: " + strText);
        m_bGood = false;
    }

    // Searches the whole tree below root, so an item may be moved to another depth in the layout
    // and still pass.
    void Need(const SourceItem& root, const char* pszName)
    {
        if (!FindIn(root, pszName))
            Fail(root.name + " has no item " + pszName);
    }

    void CheckMenuScreen(const SourceItem& menu)
    {
        // The rows of this table may have null slots, which are skipped. The panels and the bar
        // below must have none, since Need makes a string of each name.
        for (const auto& row : kSubMenus)
            for (const char* pszName : row)
                if (pszName)
                    Need(menu, pszName);
        for (const auto& panel : kSubSubMenus)
            for (const char* pszName : panel)
                Need(menu, pszName);
        for (const char* pszName : kBar)
            Need(menu, pszName);
        Need(menu, "BuildingLandscape");
        // Only an entry that was found is looked into, and its TextValue may lie at any depth
        // below it. This loop does not report an absent entry.
        for (const Counter& c : kCounters)
            if (const SourceItem* pEntry = FindIn(menu, c.pszEntry); pEntry && !FindIn(*pEntry, "TextValue"))
                Fail(std::string(c.pszEntry) + " has no TextValue");
        for (const Toggle& t : kToggles)
            if (const SourceItem* pEntry = FindIn(menu, t.pszEntry); pEntry && !FindIn(*pEntry, "Image"))
                Fail(std::string(t.pszEntry) + " has no Image");
        const SourceItem* pHelp = FindIn(menu, "TextDescriptive");
        if (pHelp && pHelp->kind != "FlowItemImpl")
            Fail("the help text TextDescriptive is no paged text");
    }

    // Starts true and is only ever cleared, by Fail; CheckLandscapeEditorData returns it at the
    // end.
    bool m_bGood = true;

private:
    Context& m_Context;
};
} // namespace

// The themes' front-end pictures, one file each ("FrontendResource" in the
// theme's "MappedPath").
constexpr const char* kThemeFrontendFiles[] = {"DataPC/Themes/Meadow/Meadow_FrontEnd.qor"};

// The paths CheckLandscapeEditorData is expected to write. A theme added to the data needs its
// file added to kThemeFrontendFiles too, or the comparison there fails.
std::vector<std::string> LandscapeEditorCheckPaths()
{
    return {std::begin(kThemeFrontendFiles), std::end(kThemeFrontendFiles)};
}

// Besides checking, this writes the themes' front-end pictures. Content that cannot be read ends
// it at once with false where the later checks depend on it; other failures go through the checker
// and the work goes on.
bool CheckLandscapeEditorData(Context& context)
{
    EditorChecker checker(context);
    // The themes' front-end pictures, which the editor loads by the theme's
    // folder and name.
    if (Script::Datum* pThemes = context.LoadContent("groups/Themes.txt"))
    {
        std::set<std::string> written;
        for (int32_t t = 0; t < pThemes->GetCount(); ++t)
        {
            const Script::Datum* pBlock = pThemes->GetChild(t)->Find("Theme");
            const char* pszResource = nullptr;
            const char* pszFolder = nullptr;
            const Script::Datum* pImage = pBlock ? pBlock->Find("FrontendImage") : nullptr;
            // The order of the tests matters: pBlock and pImage are known to be non-null before
            // they are read. The picture's name must equal the resource's, since the file is named
            // after the resource.
            if (!pBlock || XFAILED(Script::AsText(pBlock, "FrontendResource", &pszResource)) ||
                XFAILED(Script::AsText(pBlock, "MappedPath", &pszFolder)) || !pImage ||
                std::string(TextOf(pImage->GetValue().GetText())) != TextOf(pszResource))
            {
                checker.Fail("a theme has no front-end picture of its front-end resource's name");
                continue;
            }
            std::string strFolder = TextOf(pszFolder);
            if (strFolder.rfind("data:/", 0) != 0)
            {
                checker.Fail("the front-end folder " + strFolder + " is not in the data folder");
                continue;
            }
            // The six characters of "data:/" give way to "DataPC/": "data:/Themes/Meadow/" with
            // "Meadow_FrontEnd" becomes "DataPC/Themes/Meadow/Meadow_FrontEnd.qor". No slash is
            // put in, so the folder must end with one.
            const std::string strPath = "DataPC/" + strFolder.substr(6) + TextOf(pszResource) + ".qor";
            XBitmapDescriptor* pBitmap = NewBundleBitmap(context, pImage);
            // A reference is held across the write and given back below, whether or not the write
            // succeeded.
            if (pBitmap)
                pBitmap->AddRef();
            if (!pBitmap || !context.WriteArchive(strPath, pBitmap))
                checker.Fail("cannot write " + strPath);
            if (pBitmap)
                pBitmap->Release();
            written.insert(strPath);
        }
        pThemes->Release();
        // Compared as whole sets, so a declared file that no theme yields fails as much as an
        // undeclared one. A path is entered even when its write failed, which has been reported by
        // then.
        if (written != std::set<std::string>(std::begin(kThemeFrontendFiles), std::end(kThemeFrontendFiles)))
            checker.Fail("the themes' front-end pictures are not the files this module declares");
    }
    std::string strLayout, strTexts;
    if (!context.ReadContent("gui/FrontEnd.txt", &strLayout) || !context.ReadContent("gui/AllText.txt", &strTexts))
        return false;
    const std::map<std::string, SourceItem> items = ReadLayoutItems(strLayout);
    const std::map<std::string, std::string> texts = ReadTextTable(strTexts);
    // Starts with the dialogs' texts; the layouts' and the switches' are added below before the
    // set is looked up, so a missing text is reported once however often it is used.
    std::set<std::string> usedTexts(std::begin(kDialogTexts), std::end(kDialogTexts));
    for (const char* pszLayout : {"ScreenLandEd", "ScreenLandEdBack", "LandEditorControlBrush"})
    {
        const auto it = items.find(pszLayout);
        if (it == items.end())
        {
            checker.Fail(std::string("the layout has no ") + pszLayout);
            continue;
        }
        CollectTexts(it->second, &usedTexts);
    }
    // A missing screen was already reported in the loop above, so it is passed over here.
    // ScreenCustomise is not in that loop, which is why its absence counts as a failure below.
    if (const auto it = items.find("ScreenLandEd"); it != items.end())
        checker.CheckMenuScreen(it->second);
    if (const auto it = items.find("ScreenLandEdBack"); it != items.end())
    {
        checker.Need(it->second, "Back");
        checker.Need(it->second, "DontMoveOrRemove");
    }
    if (const auto it = items.find("ScreenCustomise"); it == items.end() || !FindIn(it->second, "LandscapeEditor"))
        checker.Fail("the customise screen has no LandscapeEditor button");
    for (const Toggle& t : kToggles)
    {
        usedTexts.insert(t.pszTextOn);
        usedTexts.insert(t.pszTextOff);
    }
    for (const std::string& key : usedTexts)
        if (!texts.count(key))
            checker.Fail("the text " + key + " is not in the language table");
    if (const auto it = texts.find("Gui.LandEd.HelpText"); it != texts.end())
    {
        // The marks stand between pages, so there is one page more than marks: two "{Page}" make
        // three pages.
        if (static_cast<int32_t>(CountOf(it->second, "{Page}")) + 1 != kHelpPages)
            checker.Fail("the help text does not have its pages");
    }
    else
        checker.Fail("the text Gui.LandEd.HelpText is not in the language table");

    // The pictures and the editor's bundle.
    std::set<std::string> resources;
    Script::Datum* pBundles = context.LoadContent("Bundles.txt");
    if (!pBundles)
        return false;
    // Takes the values of all bundles together: a picture or an icon may be in any of them, while
    // the border and the base must be in "Editor" itself.
    CollectValues(pBundles, &resources);
    // Points into pBundles and must not be used after its Release below. If several bundles are
    // named "Editor", the last one is checked.
    const Script::Datum* pEditor = nullptr;
    uint32_t uCursor = 0;
    while (const Script::Datum* pBundle = pBundles->FindNext("Bundle", &uCursor))
        if (std::string(TextOf(pBundle->GetValue().GetText())) == "Editor")
            pEditor = pBundle;
    if (!pEditor)
        checker.Fail("there is no bundle Editor");
    else
    {
        std::set<std::string> inEditor;
        for (int32_t i = 0; i < pEditor->GetCount(); ++i)
            inEditor.insert(TextOf(pEditor->GetChild(i)->GetValue().GetText()));
        for (const char* pszMesh : {kBorderMesh, kBaseMesh})
            if (!inEditor.count(pszMesh))
                checker.Fail(std::string("the bundle Editor has no ") + pszMesh);
        for (int32_t i = 0; i < pEditor->GetCount(); ++i)
        {
            const Script::Datum* pEntry = pEditor->GetChild(i);
            if (std::string(TextOf(pEntry->GetValue().GetText())) != kBorderMesh)
                continue;
            const Script::Datum* pForms = pEntry->Find("Forms");
            // With no "Forms" block at all, each form is reported as missing.
            for (const char* pszForm : kBorderForms)
                if (!pForms || !pForms->Find(pszForm))
                    checker.Fail(std::string(kBorderMesh) + " has no form " + pszForm);
        }
    }
    for (const Toggle& t : kToggles)
        for (const char* pszImage : {t.pszImageOn, t.pszImageOff})
            if (!resources.count(pszImage))
                checker.Fail(std::string("the picture ") + pszImage + " is in no bundle");
    for (const char* pszTip : {"BrushTip_Square", "BrushTip_Circle"})
        if (!resources.count(pszTip))
            checker.Fail(std::string("the brush tip ") + pszTip + " is in no bundle");
    pBundles->Release();

    // Every theme's physics objects in the editor's list.
    Script::Datum* pThemes = context.LoadContent("groups/Themes.txt");
    if (!pThemes)
        return false;
    for (int32_t t = 0; t < pThemes->GetCount(); ++t)
    {
        const Script::Datum* pTheme = pThemes->GetChild(t);
        const Script::Datum* pBlock = pTheme ? pTheme->Find("Theme") : nullptr;
        const Script::Datum* pPhysics = pBlock ? pBlock->Find("Physics") : nullptr;
        const Script::Datum* pObjects = pPhysics ? pPhysics->Find("Objects") : nullptr;
        if (pTheme && !pObjects)
            checker.Fail("the theme " + std::string(TextOf(pTheme->GetName().GetText())) + " lists no physics objects");
        for (int32_t i = 0; pObjects && i < pObjects->GetCount(); ++i)
        {
            const Script::Datum* pObject = pObjects->GetChild(i);
            const std::string strName = TextOf(pObject->GetName().GetText());
            const char* pszIcon = nullptr;
            const char* pszPrompt = nullptr;
            // The null test comes before the lookup because the set is searched by a string made
            // from the pointer. The resources were copied out, so they are still valid after the
            // bundles' release.
            if (XFAILED(Script::AsText(pObject, "EditorIcon", &pszIcon)) || !pszIcon || !resources.count(pszIcon))
                checker.Fail("the physics object " + strName + " has no editor icon in the bundles");
            if (XFAILED(Script::AsText(pObject, "EditorPrompt", &pszPrompt)) || !pszPrompt || !texts.count(pszPrompt))
                checker.Fail("the physics object " + strName + " has no editor prompt in the language table");
        }
    }
    pThemes->Release();
    return checker.m_bGood;
}
} // namespace DataGen
