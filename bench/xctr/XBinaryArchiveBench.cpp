// Loading a large binary archive (thousands of mesh-like containers with
// vertex and index arrays, names and child references) against a plain read
// of the same bytes from the same memory stream: the cost of parsing,
// creating the objects and resolving references over moving the bytes.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "xbase/PrimitiveTypeInfo.h"
#include "xbase/Rezur.h"
#include "xbase/XBinaryObjectIn.h"
#include "xbase/XBinaryObjectOut.h"
#include "xbase/XMemStorage.h"
#include "xctr/ContainerTypeInfo.h"
#include "xctr/XContainer.h"
#include "xctr/XMathFieldDescriptor.h"
#include "xmath/XMathTypeInfo.h"
#include "xmath/XVector3.h"

#pragma GCC diagnostic ignored "-Winvalid-offsetof"

constexpr GUID CLSID_BenchMesh = {0x2B7E4C19, 0x55A0, 0x4D3E, {0x8F, 0x61, 0x0C, 0x9D, 0x33, 0x7A, 0xE1, 0x48}};

class BenchMesh : public XContainer
{
    QOR_DECLARE_CLASS_KIND(BenchMesh, XContainerClass)
public:
    XString m_strName;
    XVector3f m_vCentre = {};
    QorMFMember m_Points{kArrayPlain};
    QorMFMember m_Indices{kArrayPlain};
    QorMFMember m_Children{kArrayContainer};
};

namespace
{

const XFieldRecord c_Fields[] = {
    {"Name", QorFieldPacked(offsetof(BenchMesh, m_strName), 0, kFieldStandard), &XBase::StringTypeInfo::c_instance,
     nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Centre", QorFieldPacked(offsetof(BenchMesh, m_vCentre), 1, kFieldStandard),
     &XMath::XVector3fTypeInfo::c_instance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Points", QorFieldPacked(offsetof(BenchMesh, m_Points), 2, kFieldStandard | kFieldMulti),
     &XMath::XVector3fTypeInfo::c_instance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Indices", QorFieldPacked(offsetof(BenchMesh, m_Indices), 3, kFieldStandard | kFieldMulti),
     &XBase::Uint16TypeInfo::c_instance, nullptr, nullptr, nullptr, nullptr, nullptr},
    {"Children", QorFieldPacked(offsetof(BenchMesh, m_Children), 4, kFieldStandard | kFieldMulti),
     &XCtr::ContainerTypeInfo::c_instance, nullptr, nullptr, nullptr, nullptr, nullptr},
};

int32_t BenchMeshSetup(QorClass* pClass)
{
    auto* p = static_cast<XContainerClass*>(pClass);
    XSFStringDescriptor::AddToClass(&c_Fields[0], p);
    XSFVector3fDescriptor::AddToClass(&c_Fields[1], p);
    XMFVector3fDescriptor::AddToClass(&c_Fields[2], p);
    XMFUint16Descriptor::AddToClass(&c_Fields[3], p);
    XMFCtrDescriptor::AddToClass(&c_Fields[4], p);
    return XContainerClass::FinishSetup(p);
}
} // namespace

QOR_IMPLEMENT_CONTAINER(BenchMesh, XContainer, &CLSID_BenchMesh, nullptr, 0, &BenchMeshSetup)

namespace
{
constexpr uint32_t kMeshes = 4000;
constexpr uint32_t kPoints = 96;
constexpr uint32_t kIndices = 192;

template <class T>
T* WriteArray(BenchMesh* pMesh, uint32_t nField, uint32_t nCount)
{
    auto* pFD = static_cast<XMFDescriptor*>(pMesh->GetContainerClass()->GetFieldList()[nField]);
    return reinterpret_cast<T*>(pFD->GetElementsForWrite(pMesh, nCount, 0, nullptr));
}

// A root with every mesh as a child: about 4000 objects, 5 MB.
const std::vector<uint8_t>& Archive()
{
    static std::vector<uint8_t> s_Bytes = [] {
        QorGetRezur()->RegisterClass(&BenchMesh::c_class);
        BenchMesh* pRoot = static_cast<BenchMesh*>(static_cast<IXSerializable*>(BenchMesh::c_class.CreateInstance()));
        pRoot->AddRef();
        for (uint32_t m = 0; m < kMeshes; ++m)
        {
            BenchMesh* pMesh = static_cast<BenchMesh*>(static_cast<IXSerializable*>(BenchMesh::c_class.CreateInstance()));
            pMesh->m_strName.Format("mesh%u", m % 500);
            XVector3f* pPoints = WriteArray<XVector3f>(pMesh, 2, kPoints);
            for (uint32_t i = 0; i < kPoints; ++i)
                pPoints[i] = {static_cast<float>(i), static_cast<float>(m), 0.5f};
            uint16_t* pIndices = WriteArray<uint16_t>(pMesh, 3, kIndices);
            for (uint32_t i = 0; i < kIndices; ++i)
                pIndices[i] = static_cast<uint16_t>(i % kPoints);
            QorMFAppendRef(pRoot, static_cast<uint32_t>(offsetof(BenchMesh, m_Children)), pMesh);
        }
        XMemoryStream* pStream = XMemoryStream::CreateInstance();
        pStream->AddRef();
        auto* pWriter = static_cast<XBinaryObjectOut*>(static_cast<IXObjectOutputStream*>(XBinaryObjectOut::QorCreate()));
        pWriter->AddRef();
        pWriter->SetStream(pStream);
        pWriter->SaveObject(pRoot, "Root");
        pWriter->Release();
        XStreamStats stats = {};
        pStream->Stat(&stats);
        XStreamBuffer buffer = {};
        pStream->GetBuffer(&buffer);
        std::vector<uint8_t> bytes(static_cast<uint8_t*>(buffer.pBuffer), static_cast<uint8_t*>(buffer.pBuffer) + stats.nSize);
        pStream->Release();
        pRoot->Release();
        return bytes;
    }();
    return s_Bytes;
}

void BM_LoadArchive(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Archive();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    for (auto _ : state)
    {
        pStream->Seek(0, kSeekSet, nullptr);
        auto* pReader = static_cast<XBinaryObjectIn*>(static_cast<IXObjectInputStream*>(XBinaryObjectIn::QorCreate()));
        pReader->AddRef();
        pReader->SetStream(pStream);
        IXSerializable* pRoot = nullptr;
        if (XFAILED(pReader->ReadObject(&pRoot, nullptr)))
            state.SkipWithError("load failed");
        pReader->Release();
        if (pRoot)
            pRoot->Release();
    }
    pStream->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_LoadArchive)->Unit(benchmark::kMillisecond);

// The reference: the same bytes read from the same stream in one call.
void BM_PlainRead(benchmark::State& state)
{
    const std::vector<uint8_t>& bytes = Archive();
    XMemoryStream* pStream = XMemoryStream::CreateFromData(bytes.data(), static_cast<uint32_t>(bytes.size()));
    pStream->AddRef();
    std::vector<uint8_t> target(bytes.size());
    for (auto _ : state)
    {
        pStream->Seek(0, kSeekSet, nullptr);
        uint32_t nRead = 0;
        pStream->Read(target.data(), static_cast<uint32_t>(target.size()), &nRead);
        benchmark::DoNotOptimize(target.data());
    }
    pStream->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);
} // namespace
