/*
 * Checks the texts and numbers that describe the operating system, processor and memory. Most
 * tests pass fixed inputs to the formatting and parsing functions, so exact results can be
 * expected on any machine. The live queries can only be checked loosely: for a fixed part of the
 * text, for not being empty, or against the conversion that the fixed cases have tested.
 */
#include "xbase/XSystemInfo.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(XSystemInfo, WindowsVersionNames)
{
    struct Case
    {
        uint32_t platform, major, minor;
        uint8_t product;
        const char* servicePack;
        const char* expected;
    };
    // The blank before the service pack is written even when there is none, so those expected
    // texts end in a blank. The product number can decide the name: 6.1 is Windows 7 with product
    // 1 and Windows Server 2008 R2 with product 2. Under platform 2, majors 4 and 10 both get the
    // general name "Win NT".
    const Case cases[] = {
        {0, 3, 10, 1, "", "Win 3.1x Os Version 3.10 "},
        {1, 4, 90, 0, "", "Win 9x (Win32) Os Version 4.90 "},
        {2, 5, 0, 1, "Service Pack 4", "Win 2000 Os Version 5.0 Service Pack 4"},
        {2, 5, 1, 1, "Service Pack 3", "Win XP Os Version 5.1 Service Pack 3"},
        {2, 5, 2, 3, "", "Windows Server 2003 Os Version 5.2 "},
        {2, 5, 7, 1, "", "Unknown V5 Os Version 5.7 "},
        {2, 6, 0, 1, "", "Windows Vista Os Version 6.0 "},
        {2, 6, 1, 1, "Service Pack 1", "Windows 7 Os Version 6.1 Service Pack 1"},
        {2, 6, 2, 1, "", "Windows 8 Os Version 6.2 "},
        {2, 6, 3, 1, "", "Unknown V6 Workstation Os Version 6.3 "},
        {2, 6, 0, 3, "", "Windows Server 2008 Os Version 6.0 "},
        {2, 6, 1, 2, "Service Pack 1", "Windows Server 2008 R2 Os Version 6.1 Service Pack 1"},
        {2, 6, 2, 3, "", "Windows Server 2012 Os Version 6.2 "},
        {2, 6, 3, 3, "", "Unknown V6 Server Os Version 6.3 "},
        {2, 10, 0, 1, "", "Win NT Os Version 10.0 "},
        {2, 4, 0, 1, "", "Win NT Os Version 4.0 "},
        {3, 1, 0, 1, "", "Unknown version Os Version 1.0 "},
    };
    for (const Case& c : cases)
    {
        const QorOsVersionInfo info{c.platform, c.major, c.minor, c.product, c.servicePack};
        EXPECT_EQ(QorFormatOsVersionString(info), c.expected);
    }
}

TEST(XSystemInfo, LinuxVersionLine)
{
    // The first two numbers of the release form the version, and the whole release follows. An
    // empty distribution name gives way to the kernel name, and a release without numbers counts
    // as 0.0.
    EXPECT_EQ(QorFormatOsVersionString("Debian GNU/Linux 12 (bookworm)", "Linux", "6.1.0-18-amd64"),
              "Debian GNU/Linux 12 (bookworm) Os Version 6.1 6.1.0-18-amd64");
    EXPECT_EQ(QorFormatOsVersionString("", "Linux", "5.15.0"), "Linux Os Version 5.15 5.15.0");
    EXPECT_EQ(QorFormatOsVersionString("", "Linux", "weird"), "Linux Os Version 0.0 weird");

    const XString live = QorGetOsVersionString();
    EXPECT_NE(live.Find(" Os Version "), -1) << static_cast<const char*>(live);
}

TEST(XSystemInfo, OsReleaseNames)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // PRETTY_NAME wins over the other keys; without it NAME and VERSION are joined by a blank, or
    // NAME stands alone. Quotes are removed and escaped quotes restored, while comment lines and
    // lines without a usable key are passed over.
    const Case cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION=\"12 (bookworm)\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION=39\n", "Fedora 39"},
        {"NAME='Arch Linux'\n", "Arch Linux"},
        {"PRETTY_NAME=\"Say \\\"hi\\\"\"", "Say \"hi\""},
        {"# PRETTY_NAME=commented\nID=x\n\n=\nnoequals\n", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QorParseOsReleaseName(c.text), c.expected) << c.text;
}

TEST(XSystemInfo, CpuBrandFromLeavesKeepsBlanksAndStopsAtNul)
{
    // Three leaves of four 4-byte registers make 48 bytes. The size is written out because regs is
    // a pointer inside the lambda, where sizeof would not give the array's size.
    auto leaves = [](const char* text, uint32_t regs[3][4]) { std::memcpy(regs, text, 48); };
    uint32_t regs[3][4];
    char text[48] = {};
    std::memcpy(text, "  Some CPU @ 3.0GHz  ", 21);
    leaves(text, regs);
    EXPECT_EQ(QorCpuBrandFromLeaves(regs), "  Some CPU @ 3.0GHz  ");

    // An embedded NUL cuts only its own 16-byte piece.
    std::memset(text, 0, sizeof(text));
    // The pieces are "AB", NUL and C to O, then P to 4, then 5 to k. The first ends at its NUL,
    // the other two are kept whole, and the final l is the 49th byte and is not copied.
    std::memcpy(text, "AB\0CDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijkl", 48);
    leaves(text, regs);
    EXPECT_EQ(QorCpuBrandFromLeaves(regs), "AB" "PQRSTUVWXYZ01234" "56789abcdefghijk");

    const uint32_t empty[3][4] = {};
    EXPECT_EQ(QorCpuBrandFromLeaves(empty), "");
}

TEST(XSystemInfo, GigabyteRounding)
{
    struct Case
    {
        uint64_t mb;
        int32_t gb;
    };
    // The result goes up at three quarters of a gigabyte, as if 256 were added before dividing by
    // 1024: 1791 + 256 = 2047 gives 1, and 1792 + 256 = 2048 gives 2.
    const Case cases[] = {{0, 0}, {767, 0}, {768, 1}, {1791, 1}, {1792, 2}, {3839, 3}, {3840, 4}, {16384, 16}};
    for (const Case& c : cases)
        EXPECT_EQ(QorMegabytesToRamGB(c.mb), c.gb) << c.mb;

    const uint64_t mb = QorGetTotalPhysicalMemoryMB();
    EXPECT_GT(mb, 0u);
    EXPECT_EQ(QorGetTotalRamGB(), QorMegabytesToRamGB(mb));
}

#if defined(__x86_64__) || defined(__i386__)
TEST(XSystemInfo, LiveProcessorHasBrandString)
{
    // Every x86-64 processor has the brand leaves.
    EXPECT_FALSE(QorGetCpuBrandString().IsEmpty());
}
#endif
