// Helpers of the XML archive tests: save and load through memory, and a
// small serialisable object whose Write and Read are given by the test.
#pragma once

#include <functional>
#include <string>

#include "xbase/QorObject.h"
#include "xml/XXmlObjectIn.h"
#include "xml/XXmlObjectOut.h"

// Saves the graph below pRoot as XML text; *phr receives SaveObject's result.
std::string SaveXml(IXSerializable* pRoot, HRESULT* phr = nullptr, XXmlObjectOut** ppKeep = nullptr);
// Reads the text; the first object (one reference) goes to *ppRoot.
HRESULT LoadXml(const std::string& text, IXSerializable** ppRoot, IXObjectInputHook* pHook = nullptr);

// Write and Read run the test's functions (Write also runs while the writer
// collects references). Created with one reference.
class XmlProbe : public QorObject<IXSerializable, QOR::OnHeap>
{
    QOR_DECLARE_CLASS(XmlProbe)
    QOR_BEGIN_INTERFACE_MAP(XmlProbe)
        QOR_INTERFACE_ENTRY(IXSerializable)
    QOR_END_INTERFACE_MAP()

public:
    static XmlProbe* New();
    HRESULT Write(IXObjectOutputStream* p) override { return m_Write ? m_Write(p) : S_OK; }
    HRESULT Read(IXObjectInputStream* p) override { return m_Read ? m_Read(p) : S_OK; }

    std::function<HRESULT(IXObjectOutputStream*)> m_Write;
    std::function<HRESULT(IXObjectInputStream*)> m_Read;
};
// The function every probe the reader creates gets as its Read.
extern std::function<HRESULT(XmlProbe*, IXObjectInputStream*)> g_ProbeRead;
