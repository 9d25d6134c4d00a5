// The audit process: serves the game's state audit through its shared
// views. It stores the save stream that the game hands over, view by view,
// in a file, and fills the views that the game asks for from the load and
// twin streams out of files stored by earlier runs.
//
//   audit -term <semaphore> [-load <object> <file>] [-twin <object> <file>]
//         [-save <object> <file>] [-quiet] -views <n> -bytes <n>
//         -link_offs <w> -size_offs <w> -addr_offs <w> -lock_offs <w>
//         -lock_pend <v> -lock_done <v> [-bind 0x<pid>] [report settings]
//
// It runs until the semaphore is posted or the bound process is gone; then
// it stores the views the game still holds of the save stream (the last of
// each channel) and writes the save file, to a temporary file renamed over
// the old one. Report settings are accepted and ignored: this program sends
// nothing anywhere.
//
// Stored file: "QORAUDIT" and a 32-bit view size, then one record per view:
// addr, link, size (the view's words) and size - 16 bytes of data.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <semaphore.h>
#include <signal.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "AuditStore.h"

namespace
{
using AuditStore::c_aFileMagic;
using AuditStore::kHeader;
using AuditStore::kNoAddr;
using AuditStore::Store;
using AuditStore::StoredView;

struct Geometry
{
    uint32_t nViews = 16, nBytes = 262144;
    uint32_t wLink = 0, wSize = 2, wAddr = 1, wLock = 3;
    uint32_t uPend = 1, uDone = 2;
};

bool g_bQuiet = false;

void Say(const char* pszText, const std::string& detail)
{
    if (!g_bQuiet)
        std::fprintf(stderr, "audit: %s%s\n", pszText, detail.c_str());
}

struct Mapping
{
    std::string object, path;
    uint8_t* pBase = nullptr;
    Store store;

    uint32_t* Words(const Geometry& g, uint32_t i) const { return reinterpret_cast<uint32_t*>(pBase + size_t(i) * g.nBytes); }
};

bool MapObject(Mapping& rMap, const Geometry& g)
{
    int fd = shm_open(rMap.object.c_str(), O_RDWR, 0);
    if (fd < 0)
    {
        Say("cannot open ", rMap.object);
        return false;
    }
    void* p = mmap(nullptr, size_t(g.nViews) * g.nBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (p == MAP_FAILED)
    {
        Say("cannot map ", rMap.object);
        return false;
    }
    rMap.pBase = static_cast<uint8_t*>(p);
    return true;
}

uint32_t Load(const uint32_t* p)
{
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
void Store32(uint32_t* p, uint32_t v)
{
    __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

// Reads a stored stream; a file that does not read whole gives what read
// before the damage (views past it are served empty).
void ReadStore(Mapping& rMap, const Geometry& g)
{
    FILE* pFile = std::fopen(rMap.path.c_str(), "rb");
    if (!pFile)
    {
        Say("no stored stream in ", rMap.path);
        return;
    }
    std::vector<uint8_t> bytes;
    uint8_t aBuffer[65536];
    size_t n;
    while ((n = std::fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0)
        bytes.insert(bytes.end(), aBuffer, aBuffer + n);
    std::fclose(pFile);
    switch (AuditStore::Parse(bytes.data(), static_cast<uint32_t>(bytes.size()), g.nBytes, &rMap.store))
    {
    case AuditStore::kNotAStore:
        Say("not a stored stream: ", rMap.path);
        break;
    case AuditStore::kDamaged:
        Say("damaged stored stream: ", rMap.path);
        break;
    case AuditStore::kRead:
        break;
    }
}

bool WriteStore(const Mapping& rMap, const Geometry& g)
{
    std::string temp = rMap.path + ".tmp-" + std::to_string(getpid());
    FILE* pFile = std::fopen(temp.c_str(), "wb");
    if (!pFile)
        return false;
    bool bOk = std::fwrite(c_aFileMagic, 1, 8, pFile) == 8 && std::fwrite(&g.nBytes, 4, 1, pFile) == 1;
    for (const auto& [uAddr, rView] : rMap.store)
    {
        uint32_t aWords[3] = {uAddr, rView.uLink, static_cast<uint32_t>(rView.data.size()) + kHeader};
        bOk = bOk && std::fwrite(aWords, 4, 3, pFile) == 3 &&
              (rView.data.empty() || std::fwrite(rView.data.data(), 1, rView.data.size(), pFile) == rView.data.size());
    }
    bOk = std::fflush(pFile) == 0 && fsync(fileno(pFile)) == 0 && bOk;
    bOk = std::fclose(pFile) == 0 && bOk;
    if (!bOk || std::rename(temp.c_str(), rMap.path.c_str()) != 0)
    {
        std::remove(temp.c_str());
        Say("cannot store ", rMap.path);
        return false;
    }
    return true;
}

// Fills every view the game asked for.
void Serve(Mapping& rMap, const Geometry& g)
{
    for (uint32_t i = 0; i < g.nViews; ++i)
    {
        uint32_t* w = rMap.Words(g, i);
        if (Load(w + g.wLock) != g.uPend)
            continue;
        auto it = rMap.store.find(Load(w + g.wAddr));
        uint32_t nData = 0, uLink = kNoAddr;
        if (it != rMap.store.end())
        {
            nData = static_cast<uint32_t>(it->second.data.size());
            uLink = it->second.uLink;
            if (nData)
                std::memcpy(reinterpret_cast<uint8_t*>(w) + kHeader, it->second.data.data(), nData);
        }
        Store32(w + g.wSize, nData + kHeader);
        Store32(w + g.wLink, uLink);
        Store32(w + g.wLock, g.uDone);
    }
}

void Keep(Mapping& rMap, const Geometry& g, uint32_t* w)
{
    uint32_t uSize = Load(w + g.wSize);
    if (uSize < kHeader || uSize > g.nBytes)
        uSize = kHeader;
    StoredView& rView = rMap.store[Load(w + g.wAddr)];
    rView.uLink = Load(w + g.wLink);
    const uint8_t* pData = reinterpret_cast<const uint8_t*>(w) + kHeader;
    rView.data.assign(pData, pData + (uSize - kHeader));
}

// Takes every view the game handed over; at the end also the views it
// still holds.
void Take(Mapping& rMap, const Geometry& g, bool bFinal)
{
    for (uint32_t i = 0; i < g.nViews; ++i)
    {
        uint32_t* w = rMap.Words(g, i);
        uint32_t uLock = Load(w + g.wLock);
        if (uLock == g.uPend)
        {
            Keep(rMap, g, w);
            Store32(w + g.wLock, g.uDone);
        }
        else if (bFinal && uLock != g.uDone && Load(w + g.wAddr) != kNoAddr)
            Keep(rMap, g, w);
    }
}

uint32_t Number(const char* psz)
{
    return static_cast<uint32_t>(std::strtoul(psz, nullptr, 0));
}
} // namespace

int main(int argc, char** argv)
{
    Geometry g;
    std::string term;
    Mapping maps[3]; // load, twin, save
    pid_t bound = 0;
    const char* const apszStreams[3] = {"-load", "-twin", "-save"};
    for (int i = 1; i < argc; ++i)
    {
        std::string a = argv[i];
        bool bHasValue = i + 1 < argc;
        int s = a == apszStreams[0] ? 0 : a == apszStreams[1] ? 1 : a == apszStreams[2] ? 2 : -1;
        if (s >= 0 && i + 2 < argc)
        {
            maps[s].object = argv[i + 1];
            maps[s].path = argv[i + 2];
            i += 2;
        }
        else if (a == "-quiet")
            g_bQuiet = true;
        else if (a == "-term" && bHasValue)
            term = argv[++i];
        else if (a == "-bind" && bHasValue)
            bound = static_cast<pid_t>(Number(argv[++i]));
        else if (a == "-views" && bHasValue)
            g.nViews = Number(argv[++i]);
        else if (a == "-bytes" && bHasValue)
            g.nBytes = Number(argv[++i]);
        else if (a == "-link_offs" && bHasValue)
            g.wLink = Number(argv[++i]);
        else if (a == "-size_offs" && bHasValue)
            g.wSize = Number(argv[++i]);
        else if (a == "-addr_offs" && bHasValue)
            g.wAddr = Number(argv[++i]);
        else if (a == "-lock_offs" && bHasValue)
            g.wLock = Number(argv[++i]);
        else if (a == "-lock_pend" && bHasValue)
            g.uPend = Number(argv[++i]);
        else if (a == "-lock_done" && bHasValue)
            g.uDone = Number(argv[++i]);
        else if (a[0] == '-' && bHasValue)
            ++i; // report settings: accepted, not used
    }
    if (term.empty() || g.nViews == 0 || g.nViews > 64 || g.nBytes < 4096 || g.nBytes > (16u << 20) ||
        std::max({g.wLink, g.wSize, g.wAddr, g.wLock}) > 3)
    {
        Say("bad command line", "");
        return 2;
    }
    sem_t* pTerm = sem_open(term.c_str(), 0);
    if (pTerm == SEM_FAILED)
    {
        Say("cannot open ", term);
        return 1;
    }
    for (int s = 0; s < 3; ++s)
    {
        if (maps[s].object.empty())
            continue;
        if (!MapObject(maps[s], g))
            return 1;
        if (s < 2)
            ReadStore(maps[s], g);
    }
    for (;;)
    {
        for (int s = 0; s < 2; ++s)
            if (maps[s].pBase)
                Serve(maps[s], g);
        if (maps[2].pBase)
            Take(maps[2], g, false);
        if (sem_trywait(pTerm) == 0)
            break;
        if (bound > 0 && kill(bound, 0) != 0 && errno == ESRCH)
            break;
        usleep(200);
    }
    sem_close(pTerm);
    if (maps[2].pBase)
    {
        Take(maps[2], g, true);
        if (!WriteStore(maps[2], g))
            return 1;
    }
    return 0;
}
