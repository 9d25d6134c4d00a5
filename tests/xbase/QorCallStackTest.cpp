#include "xbase/QorCallStack.h"

#include <gtest/gtest.h>

#include "support/CaptureStream.h"
#include "xbase/XTextStream.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

#include <exception>

namespace
{
// A chain of real frames: Outer -> Middle -> Inner, Inner capturing.
struct Captured
{
    uintptr_t frames[kMaxCallStackFrames];
    uint32_t count;
};

__attribute__((noinline)) void Inner(Captured* pOut, uint32_t nSkip)
{
    pOut->count = QorCaptureCallStack(pOut->frames, nSkip);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void Middle(Captured* pOut, uint32_t nSkip)
{
    Inner(pOut, nSkip);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) void Outer(Captured* pOut, uint32_t nSkip)
{
    Middle(pOut, nSkip);
    asm volatile("" ::: "memory");
}

__attribute__((noinline)) uint32_t Recurse(int nDepth, QorCallStack* pStack)
{
    uint32_t r = nDepth > 0 ? Recurse(nDepth - 1, pStack) : pStack->Capture(0);
    asm volatile("" ::: "memory");
    return r;
}

// True when the code address lies a little way into the function.
bool IsInside(uintptr_t uAddress, void (*pfn)(Captured*, uint32_t))
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(pfn);
    return uAddress > start && uAddress < start + 512;
}

int g_nLookups = 0;
void* CountingNothingFound(const char*)
{
    ++g_nLookups;
    return nullptr;
}

void* NoDemangler(const char* pszName)
{
    return std::strcmp(pszName, "__cxa_demangle") == 0 ? nullptr : dlsym(RTLD_DEFAULT, pszName);
}

size_t CountLines(const std::string& text)
{
    size_t lines = 0;
    for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2)
        ++lines;
    return lines;
}

// Restores the real symbol functions when a test ends.
struct SymbolLookupGuard
{
    ~SymbolLookupGuard() { QorSetSymbolLookup(nullptr); }
};
} // namespace

TEST(QorCallStack, SkipDropsFramesFromTheInside)
{
    // One call site, so the outer frames' return addresses agree.
    Captured captured[3] = {};
    volatile uint32_t count = 3; // keeps the loop from being unrolled
    for (uint32_t skip = 0; skip < count; ++skip)
        Outer(&captured[skip], skip);
    const Captured& skip0 = captured[0];
    const Captured& skip1 = captured[1];
    const Captured& skip2 = captured[2];

    ASSERT_GE(skip0.count, 3u);
    // Skip 0: the first address is in the routine that called the capturer.
    EXPECT_TRUE(IsInside(skip0.frames[0], Middle));
    EXPECT_TRUE(IsInside(skip0.frames[1], Outer));
    EXPECT_TRUE(IsInside(skip1.frames[0], Outer));
    EXPECT_EQ(skip1.frames[1], skip0.frames[2]);
    EXPECT_EQ(skip2.frames[0], skip0.frames[2]);
}

TEST(QorCallStack, DepthLimits)
{
    QorCallStack deep = {};
    Recurse(40, &deep);
    EXPECT_EQ(deep.m_nFrames, kMaxCallStackFrames);
    // Past the capturing call, the frames are the one recursive call site.
    EXPECT_NE(deep.m_Frames[0], deep.m_Frames[1]);
    EXPECT_EQ(deep.m_Frames[1], deep.m_Frames[14]);

    Captured none = {};
    Outer(&none, 10000);
    EXPECT_EQ(none.count, 0u);
    Outer(&none, 0xFFFFFFFFu);
    EXPECT_EQ(none.count, 0u);
}

TEST(QorCallStack, CodeAddressLines)
{
    // A libstdc++ function: exported, with a decorated name.
    const uintptr_t address = reinterpret_cast<uintptr_t>(&std::terminate);
    struct Case
    {
        uintptr_t address;
        const char* expected;
    };
    const Case cases[] = {
        {address, "std::terminate()\r\n"},
        {address + 4, "std::terminate()+0x00000004\r\n"},
        {0x10, "0x00000010\r\n"},
    };
    for (const Case& c : cases)
    {
        XString text;
        EXPECT_EQ(QorFormatCodeAddress(text, c.address), S_OK);
        EXPECT_STREQ(text, c.expected);
    }
}

TEST(QorCallStack, StackLinesAppendOneLinePerFrame)
{
    QorCallStack empty = {};
    XString text = "kept";
    EXPECT_EQ(QorFormatCallStack(empty, text), S_OK);
    EXPECT_STREQ(text, "kept");

    QorCallStack stack = {};
    stack.m_nFrames = 3;
    stack.m_Frames[0] = 0x10;
    stack.m_Frames[1] = reinterpret_cast<uintptr_t>(&std::terminate);
    stack.m_Frames[2] = 0x20;
    text = "";
    EXPECT_EQ(QorFormatCallStack(stack, text), S_OK);
    EXPECT_STREQ(text, "0x00000010\r\nstd::terminate()\r\n0x00000020\r\n");

    text = "";
    EXPECT_EQ(QorFormatCurrentCallStack(text), S_OK);
    size_t lines = 0;
    for (const char* p = text; (p = std::strstr(p, "\r\n")) != nullptr; p += 2)
        ++lines;
    EXPECT_GE(lines, 2u);
    EXPECT_LE(lines, kMaxCallStackFrames);
}

// External linkage, so that the exported symbol table of the test program
// names it.
int g_nTracedCallLine = 0;
__attribute__((noinline)) HRESULT QorCallStackTestTracedFunction(XTextStream& out)
{
    HRESULT hr = (g_nTracedCallLine = __LINE__, QorWriteCurrentCallStack(out));
    asm volatile("" ::: "memory");
    return hr;
}

TEST(QorCallStack, TextStreamWritersGiveTheSameLines)
{
    QorCallStack stack = {};
    stack.m_nFrames = 3;
    stack.m_Frames[0] = 0x10;
    stack.m_Frames[1] = reinterpret_cast<uintptr_t>(&std::terminate) + 4;
    stack.m_Frames[2] = reinterpret_cast<uintptr_t>(&std::terminate);

    CaptureStream capture;
    {
        XTextStream out(&capture);
        EXPECT_EQ(QorWriteCallStack(stack, out), S_OK);
    }
    XString formatted;
    EXPECT_EQ(QorFormatCallStack(stack, formatted), S_OK);
    EXPECT_EQ(capture.Text(), std::string(formatted));
    EXPECT_EQ(capture.Text(), "0x00000010\r\nstd::terminate()+0x00000004\r\nstd::terminate()\r\n");

    // An empty record writes nothing at all.
    capture.Clear();
    {
        XTextStream out(&capture);
        QorCallStack empty = {};
        EXPECT_EQ(QorWriteCallStack(empty, out), S_OK);
    }
    EXPECT_TRUE(capture.Writes().empty());

    // One address: the symbol line alone, whatever the stream's radix and
    // options, also for code that has source lines.
    capture.Clear();
    {
        XTextStream out(&capture);
        out.Hex();
        out.SetOptions(1);
        EXPECT_EQ(QorWriteCodeAddress(out, reinterpret_cast<uintptr_t>(&QorCallStackTestTracedFunction) + 4), S_OK);
    }
    EXPECT_EQ(capture.Text(), "QorCallStackTestTracedFunction(XTextStream&)+0x00000004\r\n");
}

TEST(QorCallStack, CurrentStackNamesTheTracedFunction)
{
    CaptureStream capture;
    {
        XTextStream out(&capture);
        EXPECT_EQ(QorCallStackTestTracedFunction(out), S_OK);
    }
    const std::string& text = capture.Text();
    // The first line lies in the function that asked for the trace.
    const std::string first = text.substr(0, text.find("\r\n"));
    const size_t nSymbol = first.find("):QorCallStackTestTracedFunction(XTextStream&)+0x");
#if defined(__GNUC__) && !defined(__clang__)
    // With the compiler's debug-information reader: "file(line):symbol",
    // the line being the call's or one of the few after it (the return
    // address may belong to the code that follows the call).
    ASSERT_NE(nSymbol, std::string::npos) << text;
    const std::string file = first.substr(0, first.rfind('(', nSymbol));
    EXPECT_EQ(file.substr(file.size() - std::strlen("QorCallStackTest.cpp")), "QorCallStackTest.cpp") << text;
    const int nLine = std::atoi(first.c_str() + file.size() + 1);
    EXPECT_GE(nLine, g_nTracedCallLine) << text;
    EXPECT_LE(nLine, g_nTracedCallLine + 3) << text;
    // The test body's frame names the test's own file, not a header whose
    // code was inlined there.
    const size_t nSecond = text.find("\r\n") + 2;
    EXPECT_EQ(text.compare(nSecond, file.size() + 1, file + "("), 0) << text;
#else
    EXPECT_TRUE(nSymbol != std::string::npos || first.rfind("QorCallStackTestTracedFunction(XTextStream&)+0x", 0) == 0)
        << text;
#endif
    EXPECT_GE(CountLines(text), 2u);
    EXPECT_LE(CountLines(text), kMaxCallStackFrames);
    // And the test body that called it is named further down.
    EXPECT_NE(text.find("CurrentStackNamesTheTracedFunction"), std::string::npos) << text;
}

TEST(QorCallStack, WithoutSymbolFunctionsWritersFailEveryTimeAndCaptureWorks)
{
    SymbolLookupGuard guard;
    QorSetSymbolLookup(CountingNothingFound);
    g_nLookups = 0;
    QorCallStack stack = {};
    stack.Capture(0);
    EXPECT_GT(stack.m_nFrames, 0u);
    for (int i = 0; i < 3; ++i)
    {
        XString text;
        EXPECT_EQ(QorFormatCallStack(stack, text), E_FAIL);
        EXPECT_EQ(QorFormatCodeAddress(text, stack.m_Frames[0]), E_FAIL);
        EXPECT_TRUE(text.IsEmpty());
        CaptureStream capture;
        {
            XTextStream out(&capture);
            EXPECT_EQ(QorWriteCallStack(stack, out), E_FAIL);
            EXPECT_EQ(QorWriteCodeAddress(out, stack.m_Frames[0]), E_FAIL);
            EXPECT_EQ(QorWriteCurrentCallStack(out), E_FAIL);
        }
        EXPECT_TRUE(capture.Writes().empty());
    }
    // Every failed attempt looked again.
    EXPECT_EQ(g_nLookups, 15);

    // Once the functions are there, the next writer finds them.
    QorSetSymbolLookup(nullptr);
    XString text;
    EXPECT_EQ(QorFormatCallStack(stack, text), S_OK);
    EXPECT_FALSE(text.IsEmpty());
}

TEST(QorCallStack, OneMissingSymbolFunctionMakesTheWritersFail)
{
    SymbolLookupGuard guard;
    QorSetSymbolLookup(NoDemangler);
    XString text;
    EXPECT_EQ(QorFormatCodeAddress(text, reinterpret_cast<uintptr_t>(&std::terminate)), E_FAIL);
    EXPECT_TRUE(text.IsEmpty());
}
