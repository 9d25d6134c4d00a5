/*
 * Saves and loads XML with a fresh writer or reader for each call, leaving the transfer to and
 * from memory to the shared helpers. Probes that the class record creates pass their Read on to
 * g_ProbeRead, so a test sets that function before it loads.
 */
#include "support/XmlTestSupport.h"

#include "support/MemoryArchive.h"
#include "xbase/QorPtr.h"
#include "xml/XXmlUnit.h"

std::function<HRESULT(XmlProbe*, IXObjectInputStream*)> g_ProbeRead;

namespace
{
const GUID CLSID_XmlProbe = {0x2C9F7A10, 0x55E1, 0x4C0B, {0x8A, 0x3D, 0x61, 0x0E, 0x92, 0x4F, 0x17, 0xA8}};

// The reader creates probes through the class; they answer to g_ProbeRead.
IXUnknown* CreateProbe()
{
    XmlProbe* p = static_cast<XmlProbe*>(static_cast<IXSerializable*>(XmlProbe::QorCreate()));
    // g_ProbeRead is looked up when Read runs, not when the probe is created; while it is empty,
    // Read succeeds and consumes nothing. p is captured as a plain pointer, since a counted
    // reference would make the probe keep itself alive.
    p->m_Read = [p](IXObjectInputStream* s) { return g_ProbeRead ? g_ProbeRead(p, s) : S_OK; };
    return static_cast<IXSerializable*>(p);
}
} // namespace

// A data class as far as the reader can tell (container category).
QOR_CLASS_RECORD_(XmlProbe, &CLSID_XmlProbe, nullptr, 0);
QorClass XmlProbe::c_class(&XmlProbe::c_record, &XmlProbe::c_class, &CreateProbe, QorClass::kCategoryContainer,
                           nullptr);

XmlProbe* XmlProbe::New()
{
    XmlProbe* p = static_cast<XmlProbe*>(static_cast<IXSerializable*>(QorCreate()));
    p->AddRef();
    return p;
}

std::string SaveXml(IXSerializable* pRoot, HRESULT* phr, XXmlObjectOut**)
{
    QorPtr<IXObjectOutputStream> pWriter(static_cast<IXObjectOutputStream*>(XXmlObjectOut::QorCreate()));
    return SaveToMemory<std::string>(pWriter.Get(), pRoot, phr);
}

HRESULT LoadXml(const std::string& text, IXSerializable** ppRoot, IXObjectInputHook* pHook)
{
    QorPtr<IXObjectInputStream> pReader(static_cast<IXObjectInputStream*>(XXmlObjectIn::QorCreate()));
    pReader->SetInputHook(pHook);
    return LoadFromMemory(pReader.Get(), text.data(), text.size(), ppRoot);
}
