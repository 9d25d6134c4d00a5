// A description of the machine the game runs on, fit for a report: the
// operating system as one line of text, the processor's brand string and the
// installed physical memory. No state; everything runs on the caller's thread.
#pragma once

#include <cstdint>
#include <string>

#include "xbase/XString.h"

// The operating-system line: a name ending in one blank, "Os Version
// <major>.<minor>", a blank and a detail text. Empty when the system cannot
// be queried.
XString QorGetOsVersionString();
// The processor brand string exactly as the processor reports it (blanks
// included); empty when the processor has none.
XString QorGetCpuBrandString();
// Total physical memory in megabytes (bytes >> 20); 0 when the query fails.
uint64_t QorGetTotalPhysicalMemoryMB();
// Total physical memory in whole gigabytes: a machine counts one gigabyte
// more only from three quarters of a gigabyte upward. 0 when the query fails.
int32_t QorGetTotalRamGB();

// The pieces above, as pure functions of their inputs.

// What the system reports about its version, in the classic Windows form.
struct QorOsVersionInfo
{
    uint32_t uPlatformId;   // 0 Win32s, 1 Windows 9x, 2 NT
    uint32_t uMajorVersion;
    uint32_t uMinorVersion;
    uint8_t uProductType;   // 1 workstation, otherwise a server
    std::string strServicePack;
};
std::string QorFormatOsVersionString(const QorOsVersionInfo& info);

// The line for a Linux system: the distribution's name (or the kernel's
// name when none is known), the kernel's major and minor version, then the
// full kernel release, e.g. "Debian GNU/Linux 12 (bookworm) Os Version 6.1
// 6.1.0-18-amd64".
std::string QorFormatOsVersionString(const std::string& strDistribution, const std::string& strKernelName,
                                     const std::string& strKernelRelease);

// The display name in the text of an os-release file: PRETTY_NAME, else NAME
// and VERSION; empty when neither is there.
std::string QorParseOsReleaseName(const std::string& strText);

// The brand string from the registers (EAX, EBX, ECX, EDX) of the three
// brand leaves; each leaf's 16 bytes end at their first NUL.
std::string QorCpuBrandFromLeaves(const uint32_t regs[3][4]);

// Gigabytes from megabytes, rounded as QorGetTotalRamGB describes.
int32_t QorMegabytesToRamGB(uint64_t uMegabytes);
