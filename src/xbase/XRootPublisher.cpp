/*
 * Manages the lifetime of the browse manager and root publisher singletons and writes fixed HTML
 * pieces to a text stream. The publisher looks the manager up when it is built and holds one
 * reference until it is destroyed. The HTML functions keep no state and return the stream they
 * were given, so that calls can be chained.
 */
#include "xbase/XRootPublisher.h"

#include "xbase/XTextStream.h"
#include "xbase/XUnit.h"

QOR_IMPLEMENT_SINGLETON_CLASS(XBrowseManager, XBrowseManager, &CLSID_XBrowseManager, &g_XBaseUnit)
QOR_IMPLEMENT_SINGLETON_CLASS(XRootPublisher, XRootPublisher, &CLSID_XRootPublisher, &g_XBaseUnit)

XBrowseManager::~XBrowseManager()
{
    for (Entry& entry : m_Entries)
        if (entry.pObject)
            entry.pObject->Release();
    for (Entry& entry : m_Folders)
        if (entry.pObject)
            entry.pObject->Release();
}

XRootPublisher::XRootPublisher()
{
    IXUnknown* pUnk = QorGetRezur()->GetSingleton(CLSID_XBrowseManager);
    // A failed query leaves the pointer null, which the destructor and users of GetBrowseManager
    // must expect.
    if (pUnk && XFAILED(QorQueryInterface(pUnk, &m_pBrowseManager)))
        m_pBrowseManager = nullptr;
}

XRootPublisher::~XRootPublisher()
{
    if (m_pBrowseManager)
        m_pBrowseManager->Release();
}

namespace XHtml
{
// Each use defines one function; Li, for example, writes <LI>.
#define QOR_HTML_TEXT(Name, text) \
    XTextStream& Name(XTextStream& s) { return s << text; }
QOR_HTML_TEXT(BeginHtml, "<HTML>\n")
QOR_HTML_TEXT(EndHtml, "\n</HTML>\n")
QOR_HTML_TEXT(BeginHead, "<HEAD>\n")
QOR_HTML_TEXT(EndHead, "\n</HEAD>\n")
QOR_HTML_TEXT(BeginBody, "<BODY>\n")
QOR_HTML_TEXT(EndBody, "\n</BODY>\n")
QOR_HTML_TEXT(BeginCode, "<CODE>\n")
QOR_HTML_TEXT(EndCode, "\n</CODE>\n")
QOR_HTML_TEXT(BeginPre, "<PRE>\n")
QOR_HTML_TEXT(EndPre, "\n</PRE>\n")
QOR_HTML_TEXT(BeginUl, "<UL>\n")
QOR_HTML_TEXT(EndUl, "</UL>\n")
QOR_HTML_TEXT(BeginOl, "<OL>\n")
QOR_HTML_TEXT(EndOl, "</OL>\n")
QOR_HTML_TEXT(Li, "<LI>")
QOR_HTML_TEXT(Hr, "<HR>")
QOR_HTML_TEXT(EndSpan, "</span>")

XTextStream& WriteAnchor(XTextStream& s, const Anchor& anchor)
{
    // A null target or text is written as empty, while a null title drops the whole attribute.
    // Text Home with target / and no title gives <A href="/">Home</A> on a stream that does not
    // escape.
    s << "<A href=" << "\"" << (anchor.pszTarget ? anchor.pszTarget : "") << "\"";
    if (anchor.pszTitle)
        s << " " << "title=" << "\"" << anchor.pszTitle << "\"";
    return s << ">" << (anchor.pszText ? anchor.pszText : "") << "</A>";
}
} // namespace XHtml
