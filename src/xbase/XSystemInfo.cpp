/*
 * Gathers the operating system line, the processor brand and the memory size, and turns each into
 * report form. The query functions ask the kernel, the processor or small system files, then hand
 * the raw values to formatting and parsing functions that depend on their arguments alone. Nothing
 * is cached, so each call queries again. A failed query ends in an empty string or 0, not in an
 * error code.
 */
#include "xbase/XSystemInfo.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "xbase/StandardFileWrappers.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace
{
// Reads at most nMax bytes of a small text file; empty when it cannot be
// opened. System files are trusted no further than their size.
std::string ReadSmallFile(const char* pszPath, size_t nMax)
{
    std::string text;
    FILE* f = QorFopen(pszPath, "rb");
    if (!f)
        return text;
    char buffer[4096];
    size_t n;
    // Reads until nothing more comes back instead of asking for the size first, which also suits
    // files under /proc, whose reported size is 0. The last block is appended only in part when it
    // would pass nMax.
    while (text.size() < nMax && (n = QorFread(buffer, sizeof(buffer), f)) > 0)
        text.append(buffer, n < nMax - text.size() ? n : nMax - text.size());
    QorFclose(f);
    return text;
}

// An os-release value: unquoted, or in single or double quotes with
// backslash escapes inside double quotes.
std::string UnquoteValue(const std::string& strValue)
{
    if (strValue.empty())
        return strValue;
    const char quote = strValue[0];
    if (quote != '"' && quote != '\'')
        return strValue;
    std::string out;
    for (size_t i = 1; i < strValue.size(); ++i)
    {
        const char c = strValue[i];
        if (c == quote)
            break;
        // Inside double quotes the character after a backslash is taken as it is, so "a\"b" gives
        // a"b and the inner quote does not end the value. A backslash that is the very last
        // character has nothing to escape and is kept.
        if (c == '\\' && quote == '"' && i + 1 < strValue.size())
            out += strValue[++i];
        else
            out += c;
    }
    return out;
}

bool Linux_MemoryBytes(uint64_t* pBytes)
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return false;
    // The total is a count of units, not bytes; a unit of 0 is taken as one byte. The 64-bit type
    // keeps the product from wrapping where totalram is only 32 bits wide.
    const uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    *pBytes = static_cast<uint64_t>(info.totalram) * unit;
    return true;
}
} // namespace

std::string QorFormatOsVersionString(const QorOsVersionInfo& info)
{
    std::string text;
    const uint32_t major = info.uMajorVersion;
    const uint32_t minor = info.uMinorVersion;
    const bool bWorkstation = info.uProductType == 1;
    switch (info.uPlatformId)
    {
    case 0:
        text += "Win 3.1x ";
        break;
    case 1:
        text += "Win 9x (Win32) ";
        break;
    case 2:
        if (major == 5)
        {
            static const char* const kNames[] = {"Win 2000 ", "Win XP ", "Windows Server 2003 "};
            // The minor version is the index, so the order of the names matters: 5.1 gives "Win XP
            // ". Each name carries its own trailing blank because the version text is appended
            // directly.
            text += minor < 3 ? kNames[minor] : "Unknown V5 ";
        }
        else if (major == 6)
        {
            static const char* const kWorkstation[] = {"Windows Vista ", "Windows 7 ", "Windows 8 "};
            static const char* const kServer[] = {"Windows Server 2008 ", "Windows Server 2008 R2 ",
                                                  "Windows Server 2012 "};
            // One range test guards both tables, so they must stay equally long. Version 6.1 gives
            // "Windows 7 " for product type 1 and "Windows Server 2008 R2 " for other types.
            if (minor < 3)
                text += bWorkstation ? kWorkstation[minor] : kServer[minor];
            else
                text += bWorkstation ? "Unknown V6 Workstation " : "Unknown V6 Server ";
        }
        else
        {
            text += "Win NT ";
        }
        break;
    default:
        text += "Unknown version ";
        break;
    }
    char version[64];
    std::snprintf(version, sizeof(version), "Os Version %d.%d", static_cast<int>(major), static_cast<int>(minor));
    text += version;
    text += ' ';
    text += info.strServicePack;
    return text;
}

std::string QorFormatOsVersionString(const std::string& strDistribution, const std::string& strKernelName,
                                     const std::string& strKernelRelease)
{
    // The kernel release starts "<major>.<minor>"; anything unreadable
    // counts as 0.
    unsigned major = 0, minor = 0;
    std::sscanf(strKernelRelease.c_str(), "%u.%u", &major, &minor);
    std::string text = strDistribution.empty() ? strKernelName : strDistribution;
    if (text.empty())
        text = "Unknown version";
    text += ' ';
    char version[64];
    std::snprintf(version, sizeof(version), "Os Version %u.%u", major, minor);
    text += version;
    text += ' ';
    text += strKernelRelease;
    return text;
}

std::string QorParseOsReleaseName(const std::string& strText)
{
    std::string pretty, name, version;
    size_t pos = 0;
    while (pos < strText.size())
    {
        size_t end = strText.find('\n', pos);
        // A last line without a newline ends at the end of the text; pos then becomes size + 1,
        // which ends the loop.
        if (end == std::string::npos)
            end = strText.size();
        const std::string line = strText.substr(pos, end - pos);
        pos = end + 1;
        const size_t eq = line.find('=');
        // The test for '=' comes first: a line that contains one is not empty, so line[0] exists.
        if (eq == std::string::npos || line[0] == '#')
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = UnquoteValue(line.substr(eq + 1));
        // A key that appears twice keeps its last value.
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!pretty.empty())
        return pretty;
    // A VERSION without a NAME is not used; the result is then empty and the caller falls back to
    // the kernel's name.
    if (!name.empty() && !version.empty())
        return name + " " + version;
    return name;
}

std::string QorCpuBrandFromLeaves(const uint32_t regs[3][4])
{
    std::string text;
    for (int leaf = 0; leaf < 3; ++leaf)
    {
        // The 17th byte stays zero and ends the text when all 16 register bytes are characters.
        char piece[17] = {};
        std::memcpy(piece, regs[leaf], 16);
        text += piece;
    }
    return text;
}

int32_t QorMegabytesToRamGB(uint64_t uMegabytes)
{
    // Single precision, as reports have always been rounded.
    const float gigabytes = static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(uMegabytes))) * 0.0009765625f;
    // Adding a quarter before rounding down moves the step to .75: 7936 MB is 7.75 and gives 8,
    // while 7900 MB is about 7.71 and gives 7.
    return static_cast<int32_t>(std::floor(gigabytes + 0.25f));
}

XString QorGetOsVersionString()
{
    struct utsname names;
    if (uname(&names) != 0)
        return XString();
    std::string text = ReadSmallFile("/etc/os-release", 64 * 1024);
    // An empty text stands for a file that could not be opened as well as for one without content,
    // and both lead to the second path.
    if (text.empty())
        text = ReadSmallFile("/usr/lib/os-release", 64 * 1024);
    return XString(QorFormatOsVersionString(QorParseOsReleaseName(text), names.sysname, names.release).c_str());
}

namespace
{
std::string CpuBrand()
{
#if defined(__x86_64__) || defined(__i386__)
    unsigned a, b, c, d;
    // This leaf returns the highest extended leaf in EAX. A value below 0x80000000 means there are
    // no extended leaves, so no brand string.
    __cpuid(0x80000000u, a, b, c, d);
    const uint32_t highest = a;
    if (highest < 0x80000000u)
        return std::string();
    uint32_t regs[3][4] = {};
    for (uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf)
    {
        // Leaves above the highest one are not queried; their registers stay zero and add no text.
        if (leaf > highest)
            break;
        __cpuid(leaf, a, b, c, d);
        uint32_t* r = regs[leaf - 0x80000002u];
        r[0] = a;
        r[1] = b;
        r[2] = c;
        r[3] = d;
    }
    return QorCpuBrandFromLeaves(regs);
#else
    // Without CPUID the kernel's "model name" line is the brand string.
    const std::string text = ReadSmallFile("/proc/cpuinfo", 1024 * 1024);
    const size_t key = text.find("model name");
    if (key == std::string::npos)
        return std::string();
    const size_t colon = text.find(':', key);
    const size_t end = text.find('\n', key);
    // The colon must be on the same line as the key. When the last line has no newline, end is
    // npos, which compares greater than a colon that was found.
    if (colon == std::string::npos || colon > end)
        return std::string();
    const size_t start = text.find_first_not_of(' ', colon + 1);
    // For a blank value the search stops at the newline or beyond, so start is not below end and
    // the result is empty.
    return start < end ? text.substr(start, end - start) : std::string();
#endif
}
} // namespace

XString QorGetCpuBrandString()
{
    return XString(CpuBrand().c_str());
}

uint64_t QorGetTotalPhysicalMemoryMB()
{
    uint64_t bytes = 0;
    if (!Linux_MemoryBytes(&bytes))
        return 0;
    return bytes >> 20;
}

int32_t QorGetTotalRamGB()
{
    return QorMegabytesToRamGB(QorGetTotalPhysicalMemoryMB());
}
