/*
 * Supplies the functions a story expression can call and the conversion between numbers and text.
 * One table gives the grammar a name, an argument count, an evaluator and a pattern for each
 * function. Most evaluators first evaluate the node's children, which recurses down the tree, and
 * then combine the resulting floats; the filter evaluator hands its whole node to a sieve instead.
 * Truth values are floats as well, so a comparison can feed arithmetic or logic directly. A
 * failure travels up as an HRESULT, and the recursion can end in a word that is read as a number.
 */
#include "grubs/Director/StoryFunc.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "grubs/Director/StoryGrammar.h"
#include "grubs/Director/StoryNode.h"
#include "grubs/Director/StorySieve.h"
#include "xapp/TaskManager.h"
#include "xbase/IXStream.h"
#include "xbase/XDebug.h"

namespace
{
// Divisors below this fail (zero and every negative divisor included).
constexpr float kMinDivisor = 0.00001f;

// The log is optional: with a null stream the message is dropped and the caller still returns its
// failure code.
void Log(IXStream* pLog, const char* pszLine)
{
    if (!pLog)
        return;
    pLog->Write(pszLine, static_cast<uint32_t>(std::strlen(pszLine)), nullptr);
    pLog->Write("\r\n", 2, nullptr);
}

// Evaluates the node's N children first to last into aValues; the first
// failure is returned at once.
template <uint32_t N>
HRESULT Args(const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog, float (&aValues)[N], const char* pszCheck)
{
    // The count is tested before any child is touched, because the loop below asks for exactly N
    // children.
    if (!QOR_CHECK_TEXT(rNode.GetCount() == N, pszCheck))
        return E_FAIL;
    for (uint32_t i = 0; i < N; ++i)
    {
        HRESULT hr = rNode.GetChild(i)->Evaluate(aValues[i], rFilter, pLog);
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

float Truth(bool b)
{
    return b ? 1.0f : 0.0f;
}

// Expr sees the evaluated arguments as a (and b in the binary form). rOut is assigned only after
// every argument has succeeded, so these functions leave it alone when they fail.
#define QOR_STORY_UNARY(Name, Expr)                                                                  \
    HRESULT Name(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)  \
    {                                                                                                \
        float v[1];                                                                                  \
        HRESULT hr = Args(rNode, rFilter, pLog, v, "Node->GetCount() == 1");                         \
        if (XSUCCEEDED(hr))                                                                          \
        {                                                                                            \
            const float a = v[0];                                                                    \
            rOut = (Expr);                                                                           \
        }                                                                                            \
        return hr;                                                                                   \
    }
#define QOR_STORY_BINARY(Name, Expr)                                                                 \
    HRESULT Name(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)  \
    {                                                                                                \
        float v[2];                                                                                  \
        HRESULT hr = Args(rNode, rFilter, pLog, v, "Node->GetCount() == 2");                         \
        if (XSUCCEEDED(hr))                                                                          \
        {                                                                                            \
            const float a = v[0], b = v[1];                                                          \
            rOut = (Expr);                                                                           \
        }                                                                                            \
        return hr;                                                                                   \
    }

// Both operands are evaluated before the expression runs, so AND and IOR do not short-circuit: a
// failing second operand fails the node even when the first one already settles the answer. Any
// nonzero operand counts as true, so 0.5 AND -2 gives 1.
QOR_STORY_UNARY(FuncAbs, std::fabs(a))
QOR_STORY_BINARY(FuncAdd, a + b)
QOR_STORY_BINARY(FuncSub, a - b)
QOR_STORY_BINARY(FuncMul, a * b)
QOR_STORY_BINARY(FuncLt, Truth(a < b))
QOR_STORY_BINARY(FuncLte, Truth(a <= b))
QOR_STORY_BINARY(FuncEqu, Truth(a == b))
QOR_STORY_BINARY(FuncNeq, Truth(a != b))
QOR_STORY_BINARY(FuncGte, Truth(a >= b))
QOR_STORY_BINARY(FuncGt, Truth(a > b))
QOR_STORY_BINARY(FuncAnd, Truth(a != 0.0f && b != 0.0f))
QOR_STORY_BINARY(FuncIor, Truth(a != 0.0f || b != 0.0f))
QOR_STORY_BINARY(FuncEor, Truth((a != 0.0f) != (b != 0.0f)))
QOR_STORY_UNARY(FuncNot, Truth(a == 0.0f))
QOR_STORY_BINARY(FuncMin, b < a ? b : a)
QOR_STORY_BINARY(FuncMax, b > a ? b : a)

HRESULT FuncDiv(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)
{
    float v[2];
    HRESULT hr = Args(rNode, rFilter, pLog, v, "Node->GetCount() == 2");
    if (XFAILED(hr))
        return hr;
    // Negative divisors are refused together with zero, so 6 / -2 fails instead of giving -3.
    if (v[1] < kMinDivisor)
    {
        Log(pLog, "StoryFuncDiv : *** FAILURE *** : invalid divisor");
        return E_FAIL;
    }
    rOut = v[0] / v[1];
    return S_OK;
}

HRESULT FuncMod(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)
{
    float v[2];
    HRESULT hr = Args(rNode, rFilter, pLog, v, "Node->GetCount() == 2");
    if (XFAILED(hr))
        return hr;
    if (v[1] < kMinDivisor)
    {
        Log(pLog, "StoryFuncMod : *** FAILURE *** : invalid divisor");
        return E_FAIL;
    }
    // fmod keeps the sign of the dividend: -7 mod 3 gives -1, not 2.
    rOut = std::fmod(v[0], v[1]);
    return S_OK;
}

// The arguments are lower bound, value, upper bound; the result is the value's position between
// the bounds as a fraction. For (10, 15, 20) it is 5 / 10 = 0.5, and a value of 25 is first
// clamped to 20 and gives 1.
HRESULT FuncRange(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)
{
    float v[3];
    HRESULT hr = Args(rNode, rFilter, pLog, v, "Node->GetCount() == 3");
    if (XFAILED(hr))
        return hr;
    const float a = v[0], c = v[2];
    float b = v[1];
    if (b < a)
        b = a;
    // The upper clamp runs last and wins when the bounds are reversed: (20, 15, 10) raises b to
    // 20, then lowers it to 10, and -10 / -10 gives 1.
    if (b > c)
        b = c;
    // Bounds that nearly coincide give 0, which keeps the division away from a zero width.
    rOut = std::fabs(a - c) < kMinDivisor ? 0.0f : (b - a) / (c - a);
    return S_OK;
}

// The reverse of FuncRange, with the fraction in the middle: (10, 0.25, 20) gives 10 + 10 * 0.25 =
// 12.5. The fraction is not clamped, so 1.5 gives 25.
HRESULT FuncScale(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)
{
    float v[3];
    HRESULT hr = Args(rNode, rFilter, pLog, v, "Node->GetCount() == 3");
    if (XSUCCEEDED(hr))
        rOut = v[0] + (v[2] - v[0]) * v[1];
    return hr;
}

HRESULT FuncRandom(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)
{
    float v[1];
    HRESULT hr = Args(rNode, rFilter, pLog, v, "Node->GetCount() == 1");
    // The graphical stream asserts that a graphical update is running.
    if (XSUCCEEDED(hr))
        rOut = v[0] * QorGraphicRandFloat();
    return hr;
}

HRESULT FuncFilter(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)
{
    if (!QOR_CHECK(rNode.GetCount() >= 1, "Node->GetCount() >= 1"))
        return E_FAIL;
    // The first child is not evaluated here; its atom selects the sieve. The sieve receives the
    // node itself and so decides how the other children are used. An atom without a sieve fails
    // with no log line.
    StorySieve* pSieve = rFilter.Find(rNode.GetChild(0)->GetAtom());
    return pSieve ? pSieve->Evaluate(rOut, rNode, rFilter, pLog) : E_FAIL;
}

struct Entry
{
    const char* pszName;
    // Must agree with the count the evaluator passes to Args, or each call fails its check.
    // FuncFilter accepts any count from 1 up, which lets three entries share it.
    uint32_t nArgs;
    StoryEvalFunc pfnEval;
    // May be null, as it is for RANDOM.
    const char* pszPattern;
};

const Entry c_aFunctions[] = {
    {"ABS", 1, &FuncAbs, "#(@)"},
    {"ADD", 2, &FuncAdd, "(@ + @)"},
    {"SUB", 2, &FuncSub, "(@ - @)"},
    {"MUL", 2, &FuncMul, "(@ * @)"},
    {"DIV", 2, &FuncDiv, "(@ / @)"},
    {"MOD", 2, &FuncMod, "(@ % @)"},
    {"LT", 2, &FuncLt, "(@ < @)"},
    {"LTE", 2, &FuncLte, "(@ <= @)"},
    {"EQU", 2, &FuncEqu, "(@ == @)"},
    {"NEQ", 2, &FuncNeq, "(@ != @)"},
    {"GTE", 2, &FuncGte, "(@ >= @)"},
    {"GT", 2, &FuncGt, "(@ > @)"},
    {"AND", 2, &FuncAnd, "(@ && @)"},
    {"IOR", 2, &FuncIor, "(@ || @)"},
    {"EOR", 2, &FuncEor, "(@ ^^ @)"},
    {"NOT", 1, &FuncNot, "!(@)"},
    {"MIN", 2, &FuncMin, "#(@, @)"},
    {"MAX", 2, &FuncMax, "#(@, @)"},
    {"RANGE", 3, &FuncRange, "#(@, @, @)"},
    {"SCALE", 3, &FuncScale, "#(@, @, @)"},
    {"RANDOM", 1, &FuncRandom, nullptr},
    {"FILTER-3", 3, &FuncFilter, "#(@, @, @)"},
    {"FILTER-4", 4, &FuncFilter, "#(@, @, @, @)"},
    {"FILTER-5", 5, &FuncFilter, "#(@, @, @, @, @)"},
};
static_assert(sizeof(c_aFunctions) / sizeof(c_aFunctions[0]) == 24, "the story functions");

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
} // namespace

namespace StoryFunc
{
void Register(StoryGrammar& rGrammar)
{
    for (const Entry& e : c_aFunctions)
        rGrammar.AddEval(e.nArgs, e.pszName, e.pfnEval, e.pszPattern);
}

// Reads the longest number at the start of the text, which needs no terminator. The result is true
// only if the number reaches the end of the text, but rOut is set either way: "12ab" stores 12 and
// returns false. Leading white space is skipped, while trailing white space makes the result
// false.
bool ParseNumber(const char* pText, uint32_t nLength, float& rOut)
{
    uint32_t i = 0;
    while (i < nLength && (pText[i] == ' ' || (pText[i] >= '\t' && pText[i] <= '\r')))
        ++i;
    bool bNegative = false;
    // The sign is taken off here because from_chars does not accept a leading plus.
    if (i < nLength && (pText[i] == '+' || pText[i] == '-'))
        bNegative = pText[i++] == '-';
    uint32_t nMantissa = i, nDigits = 0;
    while (i < nLength && IsDigit(pText[i]))
        ++i, ++nDigits;
    if (i < nLength && pText[i] == '.')
    {
        ++i;
        while (i < nLength && IsDigit(pText[i]))
            ++i, ++nDigits;
    }
    // Digits on either side of the point are enough, so "5." and ".5" both pass, while "." or a
    // lone sign stops here.
    if (nDigits == 0)
    {
        // Nothing converts: the number is 0.
        rOut = 0.0f;
        return false;
    }
    bool bSmall = false;
    if (i < nLength && (pText[i] == 'e' || pText[i] == 'E'))
    {
        uint32_t k = i + 1;
        if (k < nLength && (pText[k] == '+' || pText[k] == '-'))
            bSmall = pText[k++] == '-';
        // An exponent counts only with at least one digit. In "2e+" i stays on the 'e', so the
        // value is 2 and the leftover text makes the result false.
        if (k < nLength && IsDigit(pText[k]))
        {
            while (k < nLength && IsDigit(pText[k]))
                ++k;
            i = k;
        }
        else
            bSmall = false;
    }
    double fValue = 0.0;
    std::from_chars_result res = std::from_chars(pText + nMantissa, pText + i, fValue, std::chars_format::general);
    // from_chars leaves the value unchanged when it is out of range, so the exponent's sign picks
    // the replacement: "1e999" becomes infinity and "1e-999" becomes 0. Both still count as
    // converted.
    if (res.ec == std::errc::result_out_of_range)
        fValue = bSmall ? 0.0 : std::numeric_limits<double>::infinity();
    if (bNegative)
        fValue = -fValue;
    rOut = static_cast<float>(fValue);
    return res.ec != std::errc::invalid_argument && i == nLength;
}

// A node with one child passes that child's result through, and one with several children fails. A
// node without children is read as a number by its name; if that fails, rOut has still been
// overwritten.
HRESULT EvaluateWord(float& rOut, const StoryNode& rNode, const StoryFilter& rFilter, IXStream* pLog)
{
    if (rNode.GetCount() == 1)
        return rNode.GetChild(0)->Evaluate(rOut, rFilter, pLog);
    if (rNode.GetCount() > 1)
        return E_FAIL;
    const XString& name = rNode.GetName();
    return ParseNumber(name, name.GetLength(), rOut) ? S_OK : E_FAIL;
}

uint32_t FormatFloat(float fValue, char (&aText)[kMaxNumberText])
{
    // One character is held back for the terminator. Six decimals are always written, so 1.5
    // becomes "1.500000"; a value too long for the buffer yields an empty string and length 0.
    std::to_chars_result res = std::to_chars(aText, aText + kMaxNumberText - 1, static_cast<double>(fValue), std::chars_format::fixed, 6);
    uint32_t n = res.ec == std::errc() ? static_cast<uint32_t>(res.ptr - aText) : 0;
    aText[n] = 0;
    return n;
}

uint32_t FormatUInt(uint32_t nValue, char (&aText)[kMaxNumberText])
{
    // The error code is not looked at, so kMaxNumberText must be at least 11: ten digits for
    // 4294967295 and the terminator.
    std::to_chars_result res = std::to_chars(aText, aText + kMaxNumberText - 1, nValue);
    uint32_t n = static_cast<uint32_t>(res.ptr - aText);
    aText[n] = 0;
    return n;
}
} // namespace StoryFunc
