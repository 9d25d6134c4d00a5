// Reading a graph of a few hundred containers (names, float arrays, vectors
// and child references) from an XML archive against expat alone parsing the
// same document twice (the reader's two passes) in the same run: the cost of
// creating the objects, gathering fields and looking values up by name over
// the parsing itself.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <string>
#include <vector>

#include "xbase/XMemStorage.h"
#include "support/TestContainers.h"
#include "xml/XXmlObjectIn.h"
#include "xml/XXmlObjectOut.h"

namespace
{
struct Archives
{
    std::string xml;
};

const Archives& Build()
{
    static TestClassRegistration s_Registration;
    static Archives* s_pArchives = [] {
        QorClass::Initialise(&TestLeaf::c_class);
        TestNode* pRoot = NewTestNode();
        for (int i = 0; i < 400; ++i)
        {
            TestNode* pChild = NewTestNode();
            pChild->m_strName.Format("node-%d", i);
            pChild->m_vPosition = {i * 0.5f, i * 0.25f, -i * 1.0f};
            pChild->SetArray<float>(TestNode::kWeights, std::vector<float>(16, i * 0.1f));
            pRoot->AddChild(pChild);
            pChild->Release();
        }
        Archives* p = new Archives;
        XMemoryStream* pStream = XMemoryStream::CreateInstance();
        pStream->AddRef();
        auto* pWriter = static_cast<XXmlObjectOut*>(static_cast<IXObjectOutputStream*>(XXmlObjectOut::QorCreate()));
        pWriter->AddRef();
        pWriter->SetStream(pStream);
        pWriter->SaveObject(pRoot, "Root");
        pWriter->Release();
        XStreamStats stats = {};
        XStreamBuffer buffer = {};
        pStream->Stat(&stats);
        pStream->GetBuffer(&buffer);
        p->xml.assign(static_cast<char*>(buffer.pBuffer), stats.nSize);
        pStream->Release();
        ReleaseGraph(pRoot);
        return p;
    }();
    return *s_pArchives;
}

void BM_ReadXmlArchive(benchmark::State& state)
{
    const std::string& text = Build().xml;
    for (auto _ : state)
    {
        XMemoryStream* pStream = XMemoryStream::CreateFromData(text.data(), static_cast<uint32_t>(text.size()));
        pStream->AddRef();
        auto* pReader = static_cast<XXmlObjectIn*>(static_cast<IXObjectInputStream*>(XXmlObjectIn::QorCreate()));
        pReader->AddRef();
        pReader->SetStream(pStream);
        IXSerializable* pRoot = nullptr;
        HRESULT hr = pReader->ReadObject(&pRoot, nullptr);
        pReader->Release();
        pStream->Release();
        if (XFAILED(hr))
        {
            state.SkipWithError("the XML archive did not load");
            break;
        }
        ReleaseGraph(pRoot);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadXmlArchive);

// The reference: expat over the same text, twice, with no handlers.
void BM_ExpatParseTwice(benchmark::State& state)
{
    const std::string& text = Build().xml;
    for (auto _ : state)
    {
        for (int nPass = 0; nPass < 2; ++nPass)
        {
            XML_Parser p = XML_ParserCreate(nullptr);
            if (XML_Parse(p, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK)
                state.SkipWithError("expat refused the archive");
            XML_ParserFree(p);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ExpatParseTwice);
} // namespace
