// Loading a 64 MB mesh and image payload from a binary archive file against
// reading the same file's bytes with fread: what the archive costs over
// moving the bytes, when its bulk arrays are read in one block each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/EngineStart.h"
#include "support/TestContainers.h"
#include "xbase/QorClassManager.h"
#include "xbase/Rezur.h"
#include "xbase/XBufferedStream.h"
#include "xbase/XUnit.h"
#include "xctr/XMFImpl.h"
#include "xs/XS_Geometry.h"
#include "xs/XS_Image.h"

namespace
{
// A mesh and an image are built in memory once, saved to two temporary files, and then loaded
// again and again by two benchmarks. PayloadFiles() does the building on its first call; the
// benchmarks ask for the paths before their timed loops, so construction and saving are not
// measured. Both report throughput from the same on-disk total, so their rates compare directly.
constexpr uint32_t kVertices = 1u << 20;       // 12 + 12 + 4 + 8 MB of vertex data
constexpr uint32_t kIndices = 3u * (1u << 20); // 6 MB of indices
constexpr uint16_t kImageSize = 2048;          // 16 MB and its mip chain

template <class T>
T* New()
{
    // The object comes back as an IXSerializable pointer, so it is received as one and then cast
    // down through XContainer to T, which lets the compiler apply any base-class offsets.
    IXSerializable* p = nullptr;
    QorGetRezur()->CreateInstance(T::c_clsid, IID_IXSerializable, reinterpret_cast<void**>(&p));
    return static_cast<T*>(static_cast<XContainer*>(p));
}

template <class T, class C, class D>
T* Fill(D* pCtr, QorMFMember C::*pField, uint32_t nCount)
{
    T* p = QorMFGetWritableData<T>(pCtr, pField, nullptr, nCount);
    // Each element is filled with one repeated byte, the low byte of i * 31 + 7: element 0 holds
    // 0x07, element 1 holds 0x26, and element 9 (286) wraps to 0x1E. The values mean nothing as
    // geometry; they only give the payload varied bytes.
    for (uint32_t i = 0; i < nCount; ++i)
        std::memset(static_cast<void*>(&p[i]), static_cast<int>(i * 31 + 7), sizeof(T));
    return p;
}

template <class T>
void Hang(QorCtrMember& member, T* pObject)
{
    // Set comes before Release because the creation reference is given up here, which leaves the
    // member as the object's holder.
    member.Set(pObject);
    pObject->Release();
}

void WriteFile(const std::string& path, XContainer* pRoot)
{
    // The graph is serialised to memory first and written in one call; binary mode keeps the bytes
    // exactly as they were produced.
    std::vector<uint8_t> bytes = SaveGraph(pRoot);
    FILE* pFile = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), pFile);
    std::fclose(pFile);
}

// An indexed mesh under a shape, and an image, each written once to a file.
const std::vector<std::string>& PayloadFiles()
{
    // The lambda runs once, when the static is first initialised, and later calls return the same
    // paths. The engine has to be started before the first New().
    static const std::vector<std::string> s_Paths = [] {
        QorStartEngineOnce();
        auto* pMesh = New<XIndexedTriangleSet>();
        pMesh->m_uPrimitiveCount = kIndices / 3;
        auto* pCoords = New<XCoord3fSet>();
        Fill<XCoord3f>(pCoords, &XCoord3fSet::m_Elements, kVertices);
        Hang(pMesh->m_pCoordSet, pCoords);
        auto* pNormals = New<XNormal3fSet>();
        Fill<XNormal3f>(pNormals, &XNormal3fSet::m_Elements, kVertices);
        Hang(pMesh->m_pNormalSet, pNormals);
        auto* pColors = New<XColor4ubSet>();
        Fill<XColor4ub>(pColors, &XColor4ubSet::m_Elements, kVertices);
        Hang(pMesh->m_pColorSet, pColors);
        auto* pTexCoords = New<XTexCoord2fSet>();
        Fill<XCoord2f>(pTexCoords, &XTexCoord2fSet::m_Elements, kVertices);
        Hang(pMesh->m_pTexCoordSet, pTexCoords);
        auto* pIndices = New<XIndexSet>();
        uint16_t* p = QorMFGetWritableData<uint16_t>(pIndices, &XIndexSet::m_Index, nullptr, kIndices);
        // The cast wraps at 65,536, so index 65,536 stores 0 again. The 3,145,728 entries are 48
        // passes over the first 65,536 vertices.
        for (uint32_t i = 0; i < kIndices; ++i)
            p[i] = static_cast<uint16_t>(i);
        Hang(pMesh->m_pIndexSet, pIndices);

        auto* pImage = New<XImage>();
        pImage->m_eFormat = kImageFormat_A8R8G8B8;
        pImage->m_uWidth = pImage->m_uHeight = kImageSize;
        // Twelve levels is the full chain from 2048 down to 1 pixel. Format, size and level count
        // are set before AllocateMipLevels, which is given nothing but the image, and the count
        // read afterwards sizes the fill.
        pImage->m_uMipLevels = 12;
        XImage::AllocateMipLevels(pImage);
        Fill<uint8_t>(pImage, &XImage::m_Data, pImage->m_Data.GetCount());

        auto* pShape = New<XShape>();
        pShape->m_pGeometry.Set(pMesh);
        pMesh->Release();
        const std::filesystem::path dir = std::filesystem::temp_directory_path();
        // The process id in the names keeps two runs at the same time from overwriting each
        // other's files.
        std::vector<std::string> paths = {(dir / ("qor-payload-mesh-" + std::to_string(getpid()) + ".qor")).string(),
                                          (dir / ("qor-payload-image-" + std::to_string(getpid()) + ".qor")).string()};
        // The files go when the program ends.
        static struct Remover
        {
            // A copy of its own is needed: s_Paths finishes initialising after s_Remover, so at
            // exit it is destroyed first.
            std::vector<std::string> paths;
            ~Remover()
            {
                for (const std::string& path : paths)
                    std::remove(path.c_str());
            }
        } s_Remover;
        // The paths are stored before writing starts, so a file left by an interrupted build is
        // still removed on a normal exit.
        s_Remover.paths = paths;
        WriteFile(paths[0], pShape);
        WriteFile(paths[1], pImage);
        pShape->Release();
        pImage->Release();
        return paths;
    }();
    return s_Paths;
}

int64_t TotalSize()
{
    int64_t n = 0;
    for (const std::string& path : PayloadFiles())
        n += static_cast<int64_t>(std::filesystem::file_size(path));
    return n;
}

void BM_LoadPayloadArchive(benchmark::State& state)
{
    const std::vector<std::string>& paths = PayloadFiles();
    for (auto _ : state)
        for (const std::string& path : paths)
        {
            // Cleared for each load, so the test below cannot see the previous root. The root is
            // released inside the timed loop, so teardown is part of the measured cost.
            IXSerializable* pRoot = nullptr;
            if (XFAILED(QorLoadObjectFile(path.c_str(), &pRoot, nullptr)) || !pRoot)
                state.SkipWithError("load failed");
            if (pRoot)
                pRoot->Release();
        }
    state.SetBytesProcessed(state.iterations() * TotalSize());
}
BENCHMARK(BM_LoadPayloadArchive)->Unit(benchmark::kMillisecond);

// The reference: the same file's bytes read into memory.
void BM_FreadPayloadBytes(benchmark::State& state)
{
    const std::vector<std::string>& paths = PayloadFiles();
    // Buffers are allocated at full file size before timing, so the loop measures opening, reading
    // and closing but no allocation.
    std::vector<std::vector<uint8_t>> buffers;
    for (const std::string& path : paths)
        buffers.emplace_back(static_cast<size_t>(std::filesystem::file_size(path)));
    for (auto _ : state)
        for (size_t i = 0; i < paths.size(); ++i)
        {
            FILE* pFile = std::fopen(paths[i].c_str(), "rb");
            size_t n = std::fread(buffers[i].data(), 1, buffers[i].size(), pFile);
            std::fclose(pFile);
            if (n != buffers[i].size())
                state.SkipWithError("short read");
            // These two keep the compiler from treating the bytes read as unused.
            benchmark::DoNotOptimize(buffers[i].data());
            benchmark::ClobberMemory();
        }
    state.SetBytesProcessed(state.iterations() * TotalSize());
}
BENCHMARK(BM_FreadPayloadBytes)->Unit(benchmark::kMillisecond);
} // namespace
