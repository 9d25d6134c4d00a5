#include "script/ScriptVmach.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "script/ScriptChunk.h"
#include "script/ScriptNumber.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptReport.h"
#include "script/ScriptStore.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/QorProcessor.h"
#include "xbase/XDebug.h"

namespace
{
using Script::Value;

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004u);
// The unsigned less-or-equal, reached only through the generic form: a
// case number just past the opcodes, never read from code.
constexpr uint32_t kOp_LeU = Script::kOpcodeLimit + 1;
constexpr uint32_t kOpcodeLimitPlus = Script::kOpcodeLimit + 1;
// The fused forms: case numbers after the opcodes for a run of plain
// instructions the machine runs as one (see Translate). Each counts as the
// instructions it stands for.
enum FusedCase : uint32_t
{
    // PushSsr a / PushBp o, PushU k / PushS k, a typed comparison, Brt / Brf.
    kCase_CmpBrSsrU = kOp_LeU + 1,
    kCase_CmpBrSsrS,
    kCase_CmpBrBpU,
    kCase_CmpBrBpS,
    // PushSsr a / PushBp o, IncU / DecU / IncS / DecS, PopSsr a / PopBp o.
    kCase_IncSsrU,
    kCase_DecSsrU,
    kCase_IncSsrS,
    kCase_DecSsrS,
    kCase_IncBpU,
    kCase_DecBpU,
    kCase_IncBpS,
    kCase_DecBpS,
    kCaseLimit = kCase_DecBpS,
};
// The kind given for an operand that is not on the stack: equal to none.
constexpr uint32_t kKind_Missing = 0xFFFFFFFFu;

// The typed form a generic operator runs for operands of these kinds (the
// kinds after following references); 0 for an opcode that is not generic.
constexpr uint32_t ChooseTyped(uint32_t nOp, uint32_t nLeft, uint32_t nRight)
{
    using namespace Script;
    auto either = [&](uint32_t nType) { return nRight == nType || nLeft == nType; };
    auto arith = [&](uint32_t u, uint32_t s, uint32_t f) {
        return either(Value::kType_Float) ? f : either(Value::kType_Sint) ? s : either(Value::kType_Uint) ? u : f;
    };
    auto bits = [&](uint32_t b, uint32_t u, uint32_t s) {
        return either(Value::kType_Bool) ? b : either(Value::kType_Sint) ? s : either(Value::kType_Uint) ? u : b;
    };
    auto equal = [&](uint32_t b, uint32_t u, uint32_t s, uint32_t f, uint32_t t) {
        return either(Value::kType_Text) ? t : either(Value::kType_Float) ? f : either(Value::kType_Sint) ? s
                                                                           : either(Value::kType_Uint) ? u : b;
    };
    auto unary = [&](uint32_t u, uint32_t s, uint32_t f) {
        return nRight == Value::kType_Uint ? u : nRight == Value::kType_Sint ? s : f;
    };
    const bool bSigned = nRight == Value::kType_Sint && nLeft == Value::kType_Sint;
    switch (nOp)
    {
    case kOp_Not: return nRight == Value::kType_Uint ? kOp_NotU : nRight == Value::kType_Sint ? kOp_NotS : kOp_NotB;
    case kOp_And: return bits(kOp_AndB, kOp_AndU, kOp_AndS);
    case kOp_Or: return bits(kOp_OrB, kOp_OrU, kOp_OrS);
    case kOp_Xor: return bits(kOp_XorB, kOp_XorU, kOp_XorS);
    case kOp_Shl: return bSigned ? kOp_ShlS : kOp_ShlU;
    case kOp_Shr: return bSigned ? kOp_ShrS : kOp_ShrU;
    case kOp_Neg: return nRight == Value::kType_Bool ? kOp_NotB : unary(kOp_NegU, kOp_NegS, kOp_NegF);
    case kOp_Inc: return unary(kOp_IncU, kOp_IncS, kOp_IncF);
    case kOp_Dec: return unary(kOp_DecU, kOp_DecS, kOp_DecF);
    case kOp_Add: return arith(kOp_AddU, kOp_AddS, kOp_AddF);
    case kOp_Sub: return arith(kOp_SubU, kOp_SubS, kOp_SubF);
    case kOp_Mul: return arith(kOp_MulU, kOp_MulS, kOp_MulF);
    case kOp_Div: return arith(kOp_DivU, kOp_DivS, kOp_DivF);
    case kOp_Mod: return arith(kOp_ModU, kOp_ModS, kOp_ModF);
    case kOp_Eq: return equal(kOp_EqB, kOp_EqU, kOp_EqS, kOp_EqF, kOp_EqT);
    case kOp_Ne: return equal(kOp_NeB, kOp_NeU, kOp_NeS, kOp_NeF, kOp_NeT);
    case kOp_Lt: return arith(kOp_LtU, kOp_LtS, kOp_LtF);
    case kOp_Le: return arith(kOp_LeU, kOp_LeS, kOp_LeF);
    case kOp_Ge: return arith(kOp_GeU, kOp_GeS, kOp_GeF);
    case kOp_Gt: return arith(kOp_GtU, kOp_GtS, kOp_GtF);
    default: return 0;
    }
}

Script::Vmach::Tracer g_pfnTracer = nullptr;
bool g_bFastPaths = true;
uint32_t g_nAtomicOverrun = Script::Vmach::kDefaultAtomicOverrun;
// Stack slots cleared in the time of one instruction.
constexpr uint64_t kClearedSlotsPerInstruction = 64;

HRESULT Fault(const char* pszName, const char* pszReason)
{
    Script::Report(Script::kReport_Failure, "Script::Vmach::%s : *** FAILURE ***\n\t...%s\n", pszName, pszReason);
    return E_FAIL;
}

template <class T> HRESULT Pop2(Script::Stack& s, T* pLeft, T* pRight)
{
    HRESULT hr = s.Pop(pRight);
    return XFAILED(hr) ? hr : s.Pop(pLeft);
}

HRESULT PopText(Script::Stack& s, Value& v, const char** ppText)
{
    HRESULT hr = s.Pop(v);
    return XFAILED(hr) ? hr : v.GetText(ppText);
}
} // namespace

namespace Script
{
void Vmach::SetTracer(Tracer pfnTracer) { g_pfnTracer = pfnTracer; }
void Vmach::SetFastPaths(bool bOn) { g_bFastPaths = bOn; }
void Vmach::SetAtomicOverrun(uint32_t nInstructions) { g_nAtomicOverrun = nInstructions; }
uint32_t Vmach::GetAtomicOverrun() { return g_nAtomicOverrun; }

Vmach::Vmach(Chunk* pChunk, Store* pStore) : m_pStore(pStore), m_pChunk(pChunk), m_Statics(pChunk->Statics())
{
    m_pIp = pChunk->CodeSize() ? pChunk->CodeBegin() : nullptr;
}

uint32_t Vmach::GetOffset() const
{
    return m_pIp ? static_cast<uint32_t>(m_pIp - m_pChunk->CodeBegin()) : 0xFFFFFFFFu;
}

// The fast paths of the loop. Each handles its instruction only in the
// common case (operands of the raw kinds it works on, room on the stack, an
// operand word inside the code, no fault) and otherwise hands the
// instruction, untouched, to Step, which does everything the general way
// with every check and message. A fast path therefore changes nothing
// before it is sure to complete, and its result equals Step's.
//
// The loop keeps the instruction pointer, the count and the stack cursors in
// locals, writing them back before anything else may look at them (Step, a
// native, a return). Running off the end of the code is caught where the
// next opcode is read: the word past the end is 0, never a valid opcode, and
// the count running out looks at the pointer before ending the run, so the
// failure comes exactly where the pointer is checked after each instruction.
#define QOR_VM_FAST(X)                                                                                                         \
    X(Nop) X(Halt) X(Yield) X(Bru) X(Brt) X(Brf) X(CallNative) X(Call) X(Ret) X(EnterBp) X(LeaveBp)                          \
    X(PushTrue) X(PushFalse) X(PushU0) X(PushU1) X(PushU) X(PushS0) X(PushS1) X(PushS) X(PushF0) X(PushF1) X(PushF)          \
    X(PushG) X(PushSsr) X(PushBp) X(PopG) X(PopSsr) X(PopBp)                                                                   \
    X(NotB) X(NotU) X(NotS) X(AndB) X(AndU) X(AndS) X(OrB) X(OrU) X(OrS) X(XorB) X(XorU) X(XorS)                              \
    X(ShlU) X(ShlS) X(ShrU) X(ShrS) X(NegU) X(NegS) X(NegF) X(IncU) X(IncS) X(IncF) X(DecU) X(DecS) X(DecF)                   \
    X(AddU) X(AddS) X(AddF) X(SubU) X(SubS) X(SubF) X(MulU) X(MulS) X(MulF) X(DivU) X(DivS) X(DivF) X(ModU)                   \
    X(EqB) X(NeB) X(EqU) X(NeU) X(EqS) X(NeS) X(EqF) X(NeF)                                                                    \
    X(LtU) X(LtS) X(LtF) X(LeU) X(LeS) X(LeF) X(GeU) X(GeS) X(GeF) X(GtU) X(GtS) X(GtF)                                        \
    X(Not) X(And) X(Or) X(Xor) X(Shl) X(Shr) X(Neg) X(Inc) X(Dec) X(Add) X(Sub) X(Mul) X(Div) X(Mod)                           \
    X(Eq) X(Ne) X(Lt) X(Le) X(Ge) X(Gt)

namespace
{
#define QOR_VM_OPCODE(name) kOp_##name,
constexpr uint32_t kFastOps[] = {QOR_VM_FAST(QOR_VM_OPCODE)};
#undef QOR_VM_OPCODE

constexpr uint32_t kFastOpCount = sizeof(kFastOps) / sizeof(kFastOps[0]);

// Case number (an opcode, kOp_LeU or a fused form) to the position of its
// fast path in the list above plus one, the fused forms following the list;
// 0 for the general path.
struct FastIndex
{
    uint8_t a[kCaseLimit + 1] = {};
    constexpr FastIndex()
    {
        for (uint32_t i = 0; i < kFastOpCount; ++i)
            a[kFastOps[i]] = static_cast<uint8_t>(i + 1);
        for (uint32_t i = kCase_CmpBrSsrU; i <= kCaseLimit; ++i)
            a[i] = static_cast<uint8_t>(kFastOpCount + 1 + (i - kCase_CmpBrSsrU));
    }
};
constexpr FastIndex kFastIndex;
// Every case on the general path.
constexpr uint8_t kNoFastIndex[kCaseLimit + 1] = {};

// Case number to the address of its handler, from the handlers listed in
// the order above (the general path first).
struct HandlerTable
{
    void* a[kCaseLimit + 1];
    HandlerTable(void* const* ppHandlers, const uint8_t* pIndex)
    {
        for (uint32_t i = 0; i <= kCaseLimit; ++i)
            a[i] = ppHandlers[pIndex[i]];
    }
};
static_assert(kFastOpCount + 1 + (kCaseLimit - kCase_CmpBrSsrU) < 255, "fast path index fits a byte");

// For each typed comparison the outcomes (bit 0 less, bit 1 equal, bit 2
// greater) for which it holds; 0 for every other opcode.
struct CompareMasks
{
    uint8_t a[kOpcodeLimitPlus] = {};
    constexpr CompareMasks()
    {
        using namespace Script;
        a[kOp_EqU] = a[kOp_EqS] = 2;
        a[kOp_NeU] = a[kOp_NeS] = 5;
        a[kOp_LtU] = a[kOp_LtS] = 1;
        a[kOp_LeS] = 3;
        a[kOp_GeU] = a[kOp_GeS] = 6;
        a[kOp_GtU] = a[kOp_GtS] = 4;
    }
};
constexpr CompareMasks kCompareMasks;

bool IsUnsignedCompare(uint32_t nOp)
{
    using namespace Script;
    return nOp == kOp_EqU || nOp == kOp_NeU || nOp == kOp_LtU || nOp == kOp_GeU || nOp == kOp_GtU;
}
bool IsSignedCompare(uint32_t nOp)
{
    using namespace Script;
    return nOp == kOp_EqS || nOp == kOp_NeS || nOp == kOp_LtS || nOp == kOp_LeS || nOp == kOp_GeS || nOp == kOp_GtS;
}

// The machine's form of a module's code: one case number a code word (and
// a zero after the end, as after the code), the word's own opcode unless a
// fused form starts there. A word starts a fused form when the words from
// it, read as instructions the way the machine would read them on reaching
// it, are that run; every word is looked at, so a jump to any of them finds
// its form whatever lies before it. Words above the opcodes become 0, which
// takes the general path as they would. A comparison run whose branch
// leaves the code is left to the plain instructions, which fail it where
// they would. The code never changes after load,
// so the form is built once, on the first run.
void Translate(const Script::Chunk& chunk, std::vector<uint32_t>& cases)
{
    using namespace Script;
    const uint32_t n = chunk.CodeSize();
    const uint32_t* c = chunk.CodeBegin();
    cases.assign(static_cast<size_t>(n) + 1, 0);
    for (uint32_t i = 0; i < n; ++i)
    {
        cases[i] = c[i] <= kOpcodeLimit ? c[i] : 0;
        if (c[i] != kOp_PushSsr && c[i] != kOp_PushBp)
            continue;
        const bool bSsr = c[i] == kOp_PushSsr;
        if (i + 6 < n && (c[i + 5] == kOp_Brt || c[i + 5] == kOp_Brf) && c[i + 6] <= n)
        {
            if (c[i + 2] == kOp_PushU && IsUnsignedCompare(c[i + 4]))
                cases[i] = bSsr ? kCase_CmpBrSsrU : kCase_CmpBrBpU;
            else if (c[i + 2] == kOp_PushS && IsSignedCompare(c[i + 4]))
                cases[i] = bSsr ? kCase_CmpBrSsrS : kCase_CmpBrBpS;
        }
        if (cases[i] == c[i] && i + 4 < n && c[i + 3] == (bSsr ? kOp_PopSsr : kOp_PopBp) && c[i + 4] == c[i + 1])
        {
            const uint32_t nStep = c[i + 2] == kOp_IncU ? 0 : c[i + 2] == kOp_DecU ? 1 : c[i + 2] == kOp_IncS ? 2
                                 : c[i + 2] == kOp_DecS ? 3 : 4;
            if (nStep < 4)
                cases[i] = (bSsr ? kCase_IncSsrU : kCase_IncBpU) + nStep;
        }
    }
}

// Raw kinds whose values hold no buffer and no reference, so that they are
// copied and cleared as plain bits.
constexpr bool IsPlain(uint32_t nType) { return nType < 6 && nType != Script::Value::kType_Text; }
} // namespace

#if defined(__GNUC__)
#define QOR_VM_GOTO 1
#else
#define QOR_VM_GOTO 0
#endif

HRESULT Vmach::Exec(uint32_t nBudget)
{
    if (!m_pIp)
        return S_OK;
    m_Ic = nBudget;
    if (m_nAtomic == 0 && m_Ic == 0)
        return S_OK;

    const uint32_t* const pBegin = m_pChunk->CodeBegin();
    const uint32_t* const pEnd = m_pChunk->CodeEnd();
    const uint32_t nCodeSize = m_pChunk->CodeSize();
    Stack& stack = m_Stack;
    stack.TakeClearedSlots();
    uint32_t nOverrun = 0;
    uint32_t nOp = 0, nCase = 0, nWord = 0;
    HRESULT hr = S_OK;
    // The machine's own switch, and the processor-wide one every fast path
    // of the engine follows.
    const bool bFast = g_bFastPaths && QorGetFastPathsEnabled();

    // Where the loop reads its case numbers: the machine's form of the code
    // on the fast paths, the code itself on the general path.
    const uint32_t* pCases = pBegin;
#if QOR_VM_GOTO
    if (bFast)
    {
        if (m_pChunk->MachineForm().empty())
            Translate(*m_pChunk, m_pChunk->MachineForm());
        pCases = m_pChunk->MachineForm().data();
    }
#endif

    const uint32_t* ip = m_pIp;
    uint32_t ic = m_Ic;
    Value* pSp;
    Value* pBp;
    Value* pCap;
    Value* pStatics;
    uint32_t nStatics;

#define VM_LOAD()                                                                                                              \
    do                                                                                                                         \
    {                                                                                                                          \
        ip = m_pIp;                                                                                                            \
        ic = m_Ic;                                                                                                             \
        pSp = stack.m_pHead + stack.m_nSp;                                                                                     \
        pBp = stack.m_pHead + stack.m_nBp;                                                                                     \
        pCap = stack.m_pHead + stack.m_nCapacity;                                                                              \
        pStatics = m_Statics.data();                                                                                           \
        nStatics = static_cast<uint32_t>(m_Statics.size());                                                                    \
    } while (0)
#define VM_STORE()                                                                                                             \
    do                                                                                                                         \
    {                                                                                                                          \
        m_pIp = ip;                                                                                                            \
        m_Ic = ic;                                                                                                             \
        stack.m_nSp = static_cast<uint32_t>(pSp - stack.m_pHead);                                                              \
    } while (0)

#if QOR_VM_GOTO
#define QOR_VM_LABEL(name) &&L_##name,
    static void* const s_apLabels[] = {&&L_Slow,         QOR_VM_FAST(QOR_VM_LABEL) &&L_CmpBrSsrU, &&L_CmpBrSsrS, &&L_CmpBrBpU,
                                       &&L_CmpBrBpS,     &&L_IncSsrU, &&L_DecSsrU,  &&L_IncSsrS,    &&L_DecSsrS,
                                       &&L_IncBpU,       &&L_DecBpU,  &&L_IncBpS,   &&L_DecBpS};
#undef QOR_VM_LABEL
    static const HandlerTable s_Fast(s_apLabels, kFastIndex.a);
    static const HandlerTable s_General(s_apLabels, kNoFastIndex);
    void* const* const pHandlers = bFast ? s_Fast.a : s_General.a;
#define VM_CASE(name)                                                                                                          \
    case kOp_##name:                                                                                                           \
    L_##name:
#define VM_DISPATCH(n) goto* pHandlers[n]
#else
    const uint8_t* const pFast = bFast ? kFastIndex.a : kNoFastIndex;
#define VM_CASE(name) case kOp_##name:
#define VM_DISPATCH(n)                                                                                                         \
    do                                                                                                                         \
    {                                                                                                                          \
        nCase = (n);                                                                                                           \
        if (!pFast[nCase])                                                                                                     \
            goto L_Slow;                                                                                                       \
        goto L_Switch;                                                                                                         \
    } while (0)
#endif
// The count, then the next case number (anything above the table takes
// the general path, which refuses it).
#define VM_NEXT()                                                                                                              \
    do                                                                                                                         \
    {                                                                                                                          \
        if (ic == 0)                                                                                                           \
            goto L_Budget;                                                                                                     \
        --ic;                                                                                                                  \
        nOp = pCases[ip - pBegin];                                                                                             \
        ++ip;                                                                                                                  \
        if (nOp > kCaseLimit)                                                                                                  \
            goto L_Slow;                                                                                                       \
        VM_DISPATCH(nOp);                                                                                                      \
    } while (0)

// Values written in place: kind and datum, with the datum's unused bytes
// zero as the setters leave them. The datum is built whole and stored in
// one piece, so that the next instruction's read of it is served straight
// from that store.
#define VM_PUT(v, kind, field, x)                                                                                              \
    do                                                                                                                         \
    {                                                                                                                          \
        Value::Data dPut = {0};                                                                                                \
        dPut.field = (x);                                                                                                      \
        Value& rPut = (v);                                                                                                     \
        rPut.m_nType = (kind);                                                                                                 \
        rPut.m_Data = dPut;                                                                                                    \
    } while (0)
#define VM_PUT_B(v, x) VM_PUT(v, Value::kType_Bool, b, (x) ? 1 : 0)
#define VM_PUT_U(v, x) VM_PUT(v, Value::kType_Uint, u, static_cast<uint32_t>(x))
#define VM_PUT_S(v, x) VM_PUT(v, Value::kType_Sint, s, static_cast<int32_t>(x))
#define VM_PUT_F(v, x) VM_PUT(v, Value::kType_Float, f, static_cast<float>(x))
#define VM_COPY(dst, src)                                                                                                      \
    do                                                                                                                         \
    {                                                                                                                          \
        (dst).m_nType = (src).m_nType;                                                                                         \
        (dst).m_Data.nRaw = (src).m_Data.nRaw;                                                                                 \
    } while (0)
// Pops the top slot, which holds a plain value.
#define VM_DROP()                                                                                                              \
    do                                                                                                                         \
    {                                                                                                                          \
        --pSp;                                                                                                                 \
        pSp->m_nType = Value::kType_None;                                                                                      \
        pSp->m_Data.nRaw = 0;                                                                                                  \
    } while (0)
// The operand word, without moving past it yet.
#define VM_OPERAND()                                                                                                           \
    do                                                                                                                         \
    {                                                                                                                          \
        if (ip == pEnd)                                                                                                        \
            goto L_Slow;                                                                                                       \
        nWord = *ip;                                                                                                           \
    } while (0)
// The branch whose opcode ip points at would pass its own fast path's
// checks of its operand: the word inside the code, a destination inside it
// or at its end.
#define VM_BRANCH_INSIDE() (ip + 1 < pEnd && ip[1] <= nCodeSize)
#define VM_PUSH(PUT, x)                                                                                                        \
    do                                                                                                                         \
    {                                                                                                                          \
        if (pSp == pCap)                                                                                                       \
            goto L_Slow;                                                                                                       \
        PUT(*pSp, x);                                                                                                          \
        ++pSp;                                                                                                                 \
    } while (0)
// Binary operators: l and r are the operands' data, x the computed result;
// pre is tested before computing, post after.
// The two operands of a binary operator as l and r, both of that raw kind.
#define VM_OPERANDS(kind, field, T)                                                                                            \
    if (pSp - pBp < 2 || pSp[-1].m_nType != (kind) || pSp[-2].m_nType != (kind))                                               \
        goto L_Slow;                                                                                                           \
    const T l = pSp[-2].m_Data.field;                                                                                          \
    const T r = pSp[-1].m_Data.field;
#define VM_BINARY(name, kind, field, T, pre, expr, post, PUT)                                                                  \
    VM_CASE(name)                                                                                                              \
    {                                                                                                                          \
        VM_OPERANDS(kind, field, T)                                                                                            \
        if (pre)                                                                                                               \
            goto L_Slow;                                                                                                       \
        const auto x = (expr);                                                                                                 \
        if (post)                                                                                                              \
            goto L_Slow;                                                                                                       \
        PUT(pSp[-2], x);                                                                                                       \
        VM_DROP();                                                                                                             \
        VM_NEXT();                                                                                                             \
    }
// Comparisons: when a conditional branch follows that its own fast path
// would take (a count left for it, its operand word inside the code, a
// destination the branch check passes), it is taken here at once, without
// the bool between them; otherwise the bool is pushed for the next
// instruction.
#define VM_COMPARE(name, kind, field, T, expr)                                                                                 \
    VM_CASE(name)                                                                                                              \
    {                                                                                                                          \
        VM_OPERANDS(kind, field, T)                                                                                            \
        const bool x = (expr);                                                                                                 \
        if (ic != 0 && (ip[0] == kOp_Brt || ip[0] == kOp_Brf) && VM_BRANCH_INSIDE())                                           \
        {                                                                                                                      \
            --ic;                                                                                                              \
            const bool bJump = x == (ip[0] == kOp_Brt);                                                                        \
            VM_DROP();                                                                                                         \
            VM_DROP();                                                                                                         \
            ip = bJump ? pBegin + ip[1] : ip + 2;                                                                              \
            VM_NEXT();                                                                                                         \
        }                                                                                                                      \
        VM_PUT_B(pSp[-2], x);                                                                                                  \
        VM_DROP();                                                                                                             \
        VM_NEXT();                                                                                                             \
    }
#define VM_UNARY(name, kind, field, T, pre, expr, post, PUT)                                                                   \
    VM_CASE(name)                                                                                                              \
    {                                                                                                                          \
        if (pSp - pBp < 1 || pSp[-1].m_nType != (kind))                                                                        \
            goto L_Slow;                                                                                                       \
        const T v = pSp[-1].m_Data.field;                                                                                      \
        if (pre)                                                                                                               \
            goto L_Slow;                                                                                                       \
        const auto x = (expr);                                                                                                 \
        if (post)                                                                                                              \
            goto L_Slow;                                                                                                       \
        PUT(pSp[-1], x);                                                                                                       \
        VM_NEXT();                                                                                                             \
    }
// Generic operators run the typed form chosen from the raw kinds, which
// equal the kinds Is() sees as long as neither is a reference.
#define VM_GENERIC2(name)                                                                                                      \
    VM_CASE(name)                                                                                                              \
    {                                                                                                                          \
        if (pSp - pBp < 2 || pSp[-1].m_nType == Value::kType_Xref || pSp[-2].m_nType == Value::kType_Xref)                     \
            goto L_Slow;                                                                                                       \
        VM_DISPATCH(ChooseTyped(kOp_##name, pSp[-2].m_nType, pSp[-1].m_nType));                                                \
    }
#define VM_GENERIC1(name)                                                                                                      \
    VM_CASE(name)                                                                                                              \
    {                                                                                                                          \
        if (pSp - pBp < 1 || pSp[-1].m_nType == Value::kType_Xref)                                                             \
            goto L_Slow;                                                                                                       \
        VM_DISPATCH(ChooseTyped(kOp_##name, kKind_Missing, pSp[-1].m_nType));                                                  \
    }

    constexpr uint32_t B = Value::kType_Bool, U = Value::kType_Uint, S = Value::kType_Sint, F = Value::kType_Float;

    VM_LOAD();
    // The first instruction, as after any other.
    VM_NEXT();

#if !QOR_VM_GOTO
L_Switch:
#endif
    switch (nCase)
    {
    VM_CASE(Nop) { VM_NEXT(); }
    VM_CASE(Halt)
    {
        ip = nullptr;
        ic = 0;
        VM_STORE();
        return S_OK;
    }
    VM_CASE(Yield)
    {
        ic = 0;
        VM_NEXT();
    }
    VM_CASE(Bru)
    {
        VM_OPERAND();
        if (nWord > nCodeSize)
            goto L_Slow;
        ip = pBegin + nWord;
        VM_NEXT();
    }
    VM_CASE(Brt)
    VM_CASE(Brf)
    {
        VM_OPERAND();
        if (nWord > nCodeSize || pSp - pBp < 1 || pSp[-1].m_nType != B)
            goto L_Slow;
        const bool bJump = (pSp[-1].m_Data.b != 0) == (nOp == kOp_Brt);
        VM_DROP();
        ip = bJump ? pBegin + nWord : ip + 1;
        VM_NEXT();
    }
    VM_CASE(CallNative)
    {
        VM_OPERAND();
        const uint32_t nIndex = static_cast<uint32_t>(ip - pBegin);
        if (m_pChunk->GetTag(nIndex) != Chunk::kWord_Linked || !m_pChunk->GetLink(nWord).pNative)
            goto L_Slow;
        ++ip;
        VM_STORE();
        hr = m_pChunk->GetLink(nWord).pNative->pfnEntry(stack, m_pStore);
        // The native may have stopped this machine (a fibre killing itself).
        if (hr == kAbort && m_pIp)
            hr = DoThrow();
        goto L_After;
    }
    // Calls and frames. The return address and the saved frame base are
    // unsigned values on the stack, as the general path leaves them.
    VM_CASE(Call)
    {
        VM_OPERAND();
        if (nWord > nCodeSize || pSp == pCap)
            goto L_Slow;
        VM_PUT_U(*pSp, (ip + 1) - pBegin);
        ++pSp;
        ip = pBegin + nWord;
        VM_NEXT();
    }
    VM_CASE(Ret)
    {
        if (pSp - pBp < 1 || pSp[-1].m_nType != U || pSp[-1].m_Data.u > nCodeSize)
            goto L_Slow;
        const uint32_t nTo = pSp[-1].m_Data.u;
        VM_DROP();
        ip = pBegin + nTo;
        VM_NEXT();
    }
    VM_CASE(EnterBp)
    {
        if (pSp == pCap)
            goto L_Slow;
        VM_PUT_U(*pSp, pBp - stack.m_pHead);
        ++pSp;
        pBp = pSp;
        stack.m_nBp = static_cast<uint32_t>(pBp - stack.m_pHead);
        VM_NEXT();
    }
    VM_CASE(LeaveBp)
    {
        // The saved base must be an unsigned value at or below the slot it
        // is kept in, and the innermost exception block must lie below that
        // slot (the general path pulls it down otherwise).
        const uint32_t nBp = static_cast<uint32_t>(pBp - stack.m_pHead);
        if (nBp == 0 || pBp[-1].m_nType != U || pBp[-1].m_Data.u > nBp - 1 || stack.m_nEp > nBp - 1)
            goto L_Slow;
        const uint32_t nSaved = pBp[-1].m_Data.u;
        stack.m_nClearedSlots += static_cast<uint64_t>(pSp - (pBp - 1));
        while (pSp != pBp - 1)
        {
            --pSp;
            if (pSp->HasBuffer())
                pSp->Clear();
            pSp->m_nType = Value::kType_None;
            pSp->m_Data.nRaw = 0;
        }
        pBp = stack.m_pHead + nSaved;
        stack.m_nBp = nSaved;
        VM_NEXT();
    }

    VM_CASE(PushTrue) { VM_PUSH(VM_PUT_B, true); VM_NEXT(); }
    VM_CASE(PushFalse) { VM_PUSH(VM_PUT_B, false); VM_NEXT(); }
    VM_CASE(PushU0) { VM_PUSH(VM_PUT_U, 0u); VM_NEXT(); }
    VM_CASE(PushU1) { VM_PUSH(VM_PUT_U, 1u); VM_NEXT(); }
    VM_CASE(PushS0) { VM_PUSH(VM_PUT_S, 0); VM_NEXT(); }
    VM_CASE(PushS1) { VM_PUSH(VM_PUT_S, 1); VM_NEXT(); }
    VM_CASE(PushF0) { VM_PUSH(VM_PUT_F, 0.0f); VM_NEXT(); }
    VM_CASE(PushF1) { VM_PUSH(VM_PUT_F, 1.0f); VM_NEXT(); }
    VM_CASE(PushU)
    {
        VM_OPERAND();
        VM_PUSH(VM_PUT_U, nWord);
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PushS)
    {
        VM_OPERAND();
        VM_PUSH(VM_PUT_S, nWord);
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PushF)
    {
        VM_OPERAND();
        float f;
        std::memcpy(&f, &nWord, 4);
        if (!std::isfinite(f))
            goto L_Slow;
        VM_PUSH(VM_PUT_F, f);
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PushSsr)
    {
        VM_OPERAND();
        if (nWord >= nStatics || !IsPlain(pStatics[nWord].m_nType) || pSp == pCap)
            goto L_Slow;
        VM_COPY(*pSp, pStatics[nWord]);
        ++pSp;
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PopSsr)
    {
        VM_OPERAND();
        if (nWord >= nStatics || pSp - pBp < 1 || !IsPlain(pSp[-1].m_nType) || !IsPlain(pStatics[nWord].m_nType))
            goto L_Slow;
        VM_COPY(pStatics[nWord], pSp[-1]);
        VM_DROP();
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PushBp)
    {
        VM_OPERAND();
        // The slot bp + offset must lie from the head up to below the top.
        const int64_t nOffset = static_cast<int32_t>(nWord);
        if (pSp == pCap || nOffset < stack.m_pHead - pBp || nOffset >= pSp - pBp || !IsPlain(pBp[nOffset].m_nType))
            goto L_Slow;
        VM_COPY(*pSp, pBp[nOffset]);
        ++pSp;
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PopBp)
    {
        VM_OPERAND();
        const int64_t nOffset = static_cast<int32_t>(nWord);
        if (pSp - pBp < 1 || nOffset < stack.m_pHead - pBp || nOffset >= pSp - pBp || !IsPlain(pBp[nOffset].m_nType) ||
            !IsPlain(pSp[-1].m_nType))
            goto L_Slow;
        // Popping into the top slot itself leaves nothing behind, as in
        // the general path.
        VM_COPY(pBp[nOffset], pSp[-1]);
        VM_DROP();
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PushG)
    {
        VM_OPERAND();
        const uint32_t nIndex = static_cast<uint32_t>(ip - pBegin);
        if (m_pChunk->GetTag(nIndex) != Chunk::kWord_Linked || pSp == pCap)
            goto L_Slow;
        const Value* pGlobal = m_pChunk->GetLink(nWord).pValue;
        if (!pGlobal || !IsPlain(pGlobal->m_nType))
            goto L_Slow;
        VM_COPY(*pSp, *pGlobal);
        ++pSp;
        ++ip;
        VM_NEXT();
    }
    VM_CASE(PopG)
    {
        VM_OPERAND();
        const uint32_t nIndex = static_cast<uint32_t>(ip - pBegin);
        if (m_pChunk->GetTag(nIndex) != Chunk::kWord_Linked || pSp - pBp < 1 || !IsPlain(pSp[-1].m_nType))
            goto L_Slow;
        Value* pGlobal = m_pChunk->GetLink(nWord).pValue;
        if (!pGlobal || !IsPlain(pGlobal->m_nType))
            goto L_Slow;
        VM_COPY(*pGlobal, pSp[-1]);
        VM_DROP();
        ++ip;
        VM_NEXT();
    }

    // Logic and bits.
    VM_UNARY(NotB, B, b, uint8_t, false, v == 0, false, VM_PUT_B)
    VM_UNARY(NotU, U, u, uint32_t, false, ~v, false, VM_PUT_U)
    VM_UNARY(NotS, S, s, int32_t, false, ~v, false, VM_PUT_S)
    VM_BINARY(AndB, B, b, uint8_t, false, l != 0 && r != 0, false, VM_PUT_B)
    VM_BINARY(AndU, U, u, uint32_t, false, l & r, false, VM_PUT_U)
    VM_BINARY(AndS, S, s, int32_t, false, l & r, false, VM_PUT_S)
    VM_BINARY(OrB, B, b, uint8_t, false, l != 0 || r != 0, false, VM_PUT_B)
    VM_BINARY(OrU, U, u, uint32_t, false, l | r, false, VM_PUT_U)
    VM_BINARY(OrS, S, s, int32_t, false, l | r, false, VM_PUT_S)
    VM_BINARY(XorB, B, b, uint8_t, false, (l != 0) != (r != 0), false, VM_PUT_B)
    VM_BINARY(XorU, U, u, uint32_t, false, l ^ r, false, VM_PUT_U)
    VM_BINARY(XorS, S, s, int32_t, false, l ^ r, false, VM_PUT_S)

    // Shifts.
    VM_BINARY(ShlU, U, u, uint32_t, r >= 32, l << r, false, VM_PUT_U)
    VM_BINARY(ShrU, U, u, uint32_t, r >= 32, l >> r, false, VM_PUT_U)
    VM_BINARY(ShlS, S, s, int32_t, r < 0 || r >= 32, static_cast<uint32_t>(l) << r, false, VM_PUT_S)
    VM_BINARY(ShrS, S, s, int32_t, r < 0 || r >= 32, l >> r, false, VM_PUT_S)

    // Negation, increment, decrement.
    VM_UNARY(NegU, U, u, uint32_t, false, 0u - v, false, VM_PUT_U)
    VM_UNARY(NegS, S, s, int32_t, false, 0u - static_cast<uint32_t>(v), false, VM_PUT_S)
    VM_UNARY(NegF, F, f, float, false, -v, false, VM_PUT_F)
    VM_UNARY(IncU, U, u, uint32_t, v == 0xFFFFFFFFu, v + 1, false, VM_PUT_U)
    VM_UNARY(IncS, S, s, int32_t, v == INT32_MAX, v + 1, false, VM_PUT_S)
    VM_UNARY(IncF, F, f, float, false, v + 1.0f, !std::isfinite(x), VM_PUT_F)
    VM_UNARY(DecU, U, u, uint32_t, v == 0, v - 1, false, VM_PUT_U)
    VM_UNARY(DecS, S, s, int32_t, v == INT32_MIN, v - 1, false, VM_PUT_S)
    VM_UNARY(DecF, F, f, float, false, v - 1.0f, !std::isfinite(x), VM_PUT_F)

    // Arithmetic; a checked fault takes the general path, which reports it.
    VM_BINARY(AddU, U, u, uint32_t, false, static_cast<uint64_t>(l) + r, x > 0xFFFFFFFFu, VM_PUT_U)
    VM_BINARY(AddS, S, s, int32_t, false, static_cast<int64_t>(l) + r, x < INT32_MIN || x > INT32_MAX, VM_PUT_S)
    VM_BINARY(AddF, F, f, float, false, l + r, !std::isfinite(x), VM_PUT_F)
    VM_BINARY(SubU, U, u, uint32_t, r > l, l - r, false, VM_PUT_U)
    VM_BINARY(SubS, S, s, int32_t, false, static_cast<int64_t>(l) - r, x < INT32_MIN || x > INT32_MAX, VM_PUT_S)
    VM_BINARY(SubF, F, f, float, false, l - r, !std::isfinite(x), VM_PUT_F)
    VM_BINARY(MulU, U, u, uint32_t, false, static_cast<uint64_t>(l) * r, (x >> 32) != 0, VM_PUT_U)
    VM_BINARY(MulS, S, s, int32_t, false, static_cast<uint64_t>(static_cast<int64_t>(l) * r),
              (x >> 32) != 0 && (x >> 32) != 0xFFFFFFFFu, VM_PUT_S)
    VM_BINARY(MulF, F, f, float, false, l * r, !std::isfinite(x), VM_PUT_F)
    VM_BINARY(DivU, U, u, uint32_t, r == 0, l / r, false, VM_PUT_U)
    VM_BINARY(DivS, S, s, int32_t, r == 0 || (l == INT32_MIN && r == -1), l / r, false, VM_PUT_S)
    VM_BINARY(DivF, F, f, float, r == 0.0f, l / r, !std::isfinite(x), VM_PUT_F)
    VM_BINARY(ModU, U, u, uint32_t, r == 0, l % r, false, VM_PUT_U)

    // Comparisons.
    VM_BINARY(EqB, B, b, uint8_t, false, (l != 0) == (r != 0), false, VM_PUT_B)
    VM_BINARY(NeB, B, b, uint8_t, false, (l != 0) != (r != 0), false, VM_PUT_B)
    VM_COMPARE(EqU, U, u, uint32_t, l == r)
    VM_COMPARE(NeU, U, u, uint32_t, l != r)
    VM_COMPARE(EqS, S, s, int32_t, l == r)
    VM_COMPARE(NeS, S, s, int32_t, l != r)
    VM_COMPARE(EqF, F, f, float, l == r)
    VM_COMPARE(NeF, F, f, float, l != r)
    VM_COMPARE(LtU, U, u, uint32_t, l < r)
    VM_COMPARE(LtS, S, s, int32_t, l < r)
    // The one comparison that answers with a float.
    VM_BINARY(LtF, F, f, float, false, l < r ? 1.0f : 0.0f, false, VM_PUT_F)
    VM_COMPARE(LeU, U, u, uint32_t, l <= r)
    VM_COMPARE(LeS, S, s, int32_t, l <= r)
    VM_COMPARE(LeF, F, f, float, l <= r)
    VM_COMPARE(GeU, U, u, uint32_t, l >= r)
    VM_COMPARE(GeS, S, s, int32_t, l >= r)
    VM_COMPARE(GeF, F, f, float, l >= r)
    VM_COMPARE(GtU, U, u, uint32_t, l > r)
    VM_COMPARE(GtS, S, s, int32_t, l > r)
    VM_COMPARE(GtF, F, f, float, l > r)

    // Generic operators.
    VM_GENERIC1(Not)
    VM_GENERIC2(And)
    VM_GENERIC2(Or)
    VM_GENERIC2(Xor)
    VM_GENERIC2(Shl)
    VM_GENERIC2(Shr)
    VM_GENERIC1(Neg)
    VM_GENERIC1(Inc)
    VM_GENERIC1(Dec)
    VM_GENERIC2(Add)
    VM_GENERIC2(Sub)
    VM_GENERIC2(Mul)
    VM_GENERIC2(Div)
    VM_GENERIC2(Mod)
    VM_GENERIC2(Eq)
    VM_GENERIC2(Ne)
    VM_GENERIC2(Lt)
    VM_GENERIC2(Le)
    VM_GENERIC2(Ge)
    VM_GENERIC2(Gt)
    default:
        goto L_Slow;
    }

#if QOR_VM_GOTO
// The fused forms. ip is past the first opcode; each checks everything the
// first instruction's fast path and the ones after it would, room for the
// values they would push and a count for every instruction after the first,
// and otherwise runs the first instruction as itself.
#define VM_UNFUSE(first)                                                                                                       \
    do                                                                                                                         \
    {                                                                                                                          \
        nOp = kOp_##first;                                                                                                     \
        goto L_##first;                                                                                                        \
    } while (0)
// The slot a PushBp operand names, or a jump to the unfused run.
#define VM_LOCAL(first, p)                                                                                                     \
    const int64_t nLocal = static_cast<int32_t>(ip[0]);                                                                        \
    if (nLocal < stack.m_pHead - pBp || nLocal >= pSp - pBp)                                                                   \
        VM_UNFUSE(first);                                                                                                      \
    Value* p = pBp + nLocal;
#define VM_STATIC(first, p)                                                                                                    \
    if (ip[0] >= nStatics)                                                                                                     \
        VM_UNFUSE(first);                                                                                                      \
    Value* p = pStatics + ip[0];
// The test of a fused comparison whose source holds l, a value of its kind,
// with t at the source instruction's opcode word: the branch taken or not.
#define VM_CMPBR_TEST(t, T, l)                                                                                                 \
    do                                                                                                                         \
    {                                                                                                                          \
        const T r = static_cast<T>((t)[3]);                                                                                    \
        const uint32_t nOutcome = (l) < r ? 0 : (l) == r ? 1 : 2;                                                              \
        const bool x = ((kCompareMasks.a[(t)[4]] >> nOutcome) & 1) != 0;                                                       \
        ip = x == ((t)[5] == kOp_Brt) ? pBegin + (t)[6] : (t) + 7;                                                             \
    } while (0)
// Source, PushU / PushS k, comparison, Brt / Brf: 4 instructions, 2 pushes.
// The destination was checked when the form was made.
#define VM_CMPBR(label, first, SOURCE, kind, field, T)                                                                         \
    label:                                                                                                                     \
    {                                                                                                                          \
        if (ic < 3 || pCap - pSp < 2)                                                                                          \
            VM_UNFUSE(first);                                                                                                  \
        SOURCE(first, pSource)                                                                                                 \
        if (pSource->m_nType != (kind))                                                                                        \
            VM_UNFUSE(first);                                                                                                  \
        const T l = pSource->m_Data.field;                                                                                     \
        ic -= 3;                                                                                                               \
        VM_CMPBR_TEST(ip - 1, T, l);                                                                                           \
        VM_NEXT();                                                                                                             \
    }
// Source, IncX / DecX, the same destination: 3 instructions, 1 push. A
// loop's step is most often followed by the jump back to its test, which is
// taken here at once when the Bru fast path would take it (a count left for
// it, its operand word inside the code, a destination the check passes);
// and when that test is the fused comparison of the same slot, it is run
// here too, on the value just stored, under the same conditions as its own
// form (a count for its four instructions, room for its two pushes).
#define VM_STEP(label, first, SOURCE, kind, field, T, limit, delta, PUT, test)                                                 \
    label:                                                                                                                     \
    {                                                                                                                          \
        if (ic < 2 || pSp == pCap)                                                                                             \
            VM_UNFUSE(first);                                                                                                  \
        SOURCE(first, pTarget)                                                                                                 \
        if (pTarget->m_nType != (kind) || pTarget->m_Data.field == (limit))                                                    \
            VM_UNFUSE(first);                                                                                                  \
        const T v = static_cast<T>(pTarget->m_Data.field + (delta));                                                           \
        PUT(*pTarget, v);                                                                                                      \
        const uint32_t nSlot = ip[0];                                                                                          \
        ic -= 2;                                                                                                               \
        ip += 4;                                                                                                               \
        if (ic != 0 && pCases[ip - pBegin] == kOp_Bru && VM_BRANCH_INSIDE())                                                   \
        {                                                                                                                      \
            --ic;                                                                                                              \
            const uint32_t* const t = pBegin + ip[1];                                                                          \
            ip = t;                                                                                                            \
            if (ic >= 4 && pCases[t - pBegin] == (test) && t[1] == nSlot && pCap - pSp >= 2)                                   \
            {                                                                                                                  \
                ic -= 4;                                                                                                       \
                VM_CMPBR_TEST(t, T, v);                                                                                        \
            }                                                                                                                  \
        }                                                                                                                      \
        VM_NEXT();                                                                                                             \
    }
    VM_CMPBR(L_CmpBrSsrU, PushSsr, VM_STATIC, U, u, uint32_t)
    VM_CMPBR(L_CmpBrSsrS, PushSsr, VM_STATIC, S, s, int32_t)
    VM_CMPBR(L_CmpBrBpU, PushBp, VM_LOCAL, U, u, uint32_t)
    VM_CMPBR(L_CmpBrBpS, PushBp, VM_LOCAL, S, s, int32_t)
    VM_STEP(L_IncSsrU, PushSsr, VM_STATIC, U, u, uint32_t, 0xFFFFFFFFu, 1u, VM_PUT_U, kCase_CmpBrSsrU)
    VM_STEP(L_DecSsrU, PushSsr, VM_STATIC, U, u, uint32_t, 0u, 0xFFFFFFFFu, VM_PUT_U, kCase_CmpBrSsrU)
    VM_STEP(L_IncSsrS, PushSsr, VM_STATIC, S, s, int32_t, INT32_MAX, 1, VM_PUT_S, kCase_CmpBrSsrS)
    VM_STEP(L_DecSsrS, PushSsr, VM_STATIC, S, s, int32_t, INT32_MIN, -1, VM_PUT_S, kCase_CmpBrSsrS)
    VM_STEP(L_IncBpU, PushBp, VM_LOCAL, U, u, uint32_t, 0xFFFFFFFFu, 1u, VM_PUT_U, kCase_CmpBrBpU)
    VM_STEP(L_DecBpU, PushBp, VM_LOCAL, U, u, uint32_t, 0u, 0xFFFFFFFFu, VM_PUT_U, kCase_CmpBrBpU)
    VM_STEP(L_IncBpS, PushBp, VM_LOCAL, S, s, int32_t, INT32_MAX, 1, VM_PUT_S, kCase_CmpBrBpS)
    VM_STEP(L_DecBpS, PushBp, VM_LOCAL, S, s, int32_t, INT32_MIN, -1, VM_PUT_S, kCase_CmpBrBpS)
#undef VM_UNFUSE
#undef VM_LOCAL
#undef VM_STATIC
#undef VM_CMPBR
#undef VM_CMPBR_TEST
#undef VM_STEP
#endif

// The count has run out: the pointer is checked first (the last
// instruction may have left it at the end), then the run ends unless an
// atomic section goes on.
L_Budget:
    if (ip == pEnd)
        goto L_Outside;
    if (m_nAtomic == 0)
    {
        VM_STORE();
        return S_OK;
    }
    if (++nOverrun > g_nAtomicOverrun)
    {
        Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...atomic section runs too long\n");
        ip = nullptr;
        ic = 0;
        VM_STORE();
        return E_FAIL;
    }
    nOp = *ip++;
    if (nOp > kOpcodeLimit)
        goto L_Slow;
    VM_DISPATCH(nOp);

// The general path for the instruction whose opcode was just read (the
// pointer is past the opcode word).
L_Slow:
    if (ip - 1 == pEnd)
        goto L_Outside;
    // The opcode itself, whatever case number led here.
    nOp = ip[-1];
    VM_STORE();
    hr = Step(nOp);
    // An instruction that cleared a deep stack did the work of one
    // instruction per kClearedSlotsPerInstruction slots: it is counted so,
    // against the budget or an atomic section's overrun, so that a loop of
    // them cannot hold the machine far past its count. Frames and blocks
    // the scripts make are far smaller and count as one.
    if (uint64_t nCharge = stack.TakeClearedSlots() / kClearedSlotsPerInstruction; nCharge && m_pIp)
    {
        const uint32_t nCounted = static_cast<uint32_t>(std::min<uint64_t>(m_Ic, nCharge));
        m_Ic -= nCounted;
        nCharge -= nCounted;
        if (nCharge && m_nAtomic != 0)
        {
            if (nCharge > g_nAtomicOverrun - std::min(nOverrun, g_nAtomicOverrun))
            {
                Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...atomic section runs too long\n");
                m_pIp = nullptr;
                m_Ic = 0;
                return E_FAIL;
            }
            nOverrun += static_cast<uint32_t>(nCharge);
        }
    }
L_After:
    if (!m_pIp)
    {
        QOR_CHECK(m_Ic == 0, "m_Ic == 0");
        m_Ic = 0;
        return hr;
    }
    if (m_pIp < pBegin || m_pIp >= pEnd)
    {
        Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...instruction pointer is outside of the code segment\n");
        hr = E_FAIL;
    }
    if (XFAILED(hr))
    {
        m_pIp = nullptr;
        m_Ic = 0;
        return hr;
    }
    VM_LOAD();
    VM_NEXT();

L_Outside:
    Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...instruction pointer is outside of the code segment\n");
    ip = nullptr;
    ic = 0;
    VM_STORE();
    return E_FAIL;

#undef VM_LOAD
#undef VM_STORE
#undef VM_CASE
#undef VM_DISPATCH
#undef VM_NEXT
#undef VM_PUT
#undef VM_PUT_B
#undef VM_PUT_U
#undef VM_PUT_S
#undef VM_PUT_F
#undef VM_COPY
#undef VM_DROP
#undef VM_OPERAND
#undef VM_PUSH
#undef VM_BRANCH_INSIDE
#undef VM_BINARY
#undef VM_UNARY
#undef VM_OPERANDS
#undef VM_COMPARE
#undef VM_GENERIC1
#undef VM_GENERIC2
}
#undef QOR_VM_FAST
#undef QOR_VM_GOTO

HRESULT Vmach::CallExport(uint32_t nKey, uint32_t nBudget)
{
    for (const Chunk::Event& e : m_pChunk->Events())
    {
        if (e.nKey != nKey)
            continue;
        const uint32_t* pSaved = m_pIp;
        m_pIp = m_pChunk->CodeBegin() + e.nOffset;
        m_bYielded = false;
        HRESULT hr = Exec(nBudget);
        if (XSUCCEEDED(hr) && m_pIp && !m_bYielded)
        {
            Report(kReport_Failure,
                   "Script::Vmach::CallExport : *** FAILURE ***\n\t...the handler at word %u of event 0x%.8X did not end within %u instructions\n",
                   e.nOffset, nKey, nBudget);
            hr = E_FAIL;
        }
        m_pIp = pSaved;
        if (XFAILED(hr))
            return hr;
    }
    return S_OK;
}

// The operand word after the opcode, and its index in the code.
bool Vmach::Operand(uint32_t* pWord, uint32_t* pIndex)
{
    if (m_pIp >= m_pChunk->CodeEnd())
        return false;
    *pIndex = static_cast<uint32_t>(m_pIp - m_pChunk->CodeBegin());
    *pWord = *m_pIp++;
    return true;
}

HRESULT Vmach::Jump(uint32_t nOffset, const char* pszName, const char* pszReason)
{
    if (nOffset > m_pChunk->CodeSize())
    {
        Report(kReport_Failure, "Script::Vmach::%s : *** FAILURE ***\n\t...%s\n", pszName, pszReason);
        Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...instruction pointer is outside of the code segment\n");
        m_pIp = nullptr;
        m_Ic = 0;
        return E_FAIL;
    }
    // An offset equal to the code size passes here and fails in the loop.
    m_pIp = m_pChunk->CodeBegin() + nOffset;
    return S_OK;
}

HRESULT Vmach::DoThrow()
{
    HRESULT hr = m_Stack.LeaveEp();
    uint32_t nHandler = 0;
    if (XSUCCEEDED(hr))
        hr = m_Stack.Pop(&nHandler);
    if (XFAILED(hr))
        return hr;
    return Jump(nHandler, "Throw", "invalid destination address for throw");
}

HRESULT Vmach::CallNative()
{
    uint32_t nWord = 0, nIndex = 0;
    if (!Operand(&nWord, &nIndex))
        return Fault("CallNative", "missing operand");
    if (m_pChunk->GetTag(nIndex) != Chunk::kWord_Linked || !m_pChunk->GetLink(nWord).pNative)
        return Fault("CallNative", "operand is not a bound native function");
    const Native* pNative = m_pChunk->GetLink(nWord).pNative;
    HRESULT hr = pNative->pfnEntry(m_Stack, m_pStore);
    if (hr == kAbort && m_pIp)
        return DoThrow();
    return hr;
}

HRESULT Vmach::Step(uint32_t nOp)
{
    uint32_t nWord = 0, nIndex = 0;
    const OpcodeInfo* pInfo = FindOpcode(nOp);
    if (!pInfo)
    {
        Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...invalid op code in script\n");
        return E_FAIL;
    }
    if (pInfo->eOperand != kOperand_None && pInfo->eOperand != kOperand_Native && !Operand(&nWord, &nIndex))
    {
        Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...instruction pointer is outside of the code segment\n");
        m_pIp = nullptr;
        m_Ic = 0;
        return E_FAIL;
    }
    switch (nOp)
    {
    case kOp_Nop:
        return S_OK;
    case kOp_Halt:
        m_pIp = nullptr;
        m_Ic = 0;
        return S_OK;
    case kOp_Yield:
        ClearCount();
        return S_OK;
    case kOp_Break:
        if (g_pfnTracer)
            g_pfnTracer(*this);
        return S_OK;
    case kOp_Bru:
        return Jump(nWord, "Bru", "invalid destination address for branch");
    case kOp_Brt:
    case kOp_Brf:
    {
        bool b = false;
        HRESULT hr = m_Stack.Pop(&b);
        if (XFAILED(hr))
            return hr;
        if (b == (nOp == kOp_Brt))
            return Jump(nWord, nOp == kOp_Brt ? "Brt" : "Brf", "invalid destination address for branch");
        return S_OK;
    }
    case kOp_EnterBp:
        return m_Stack.EnterBp();
    case kOp_LeaveBp:
        return m_Stack.LeaveBp();
    case kOp_CallNative:
        return CallNative();
    case kOp_Call:
    {
        HRESULT hr = m_Stack.Push(static_cast<uint32_t>(m_pIp - m_pChunk->CodeBegin()));
        return XFAILED(hr) ? hr : Jump(nWord, "Call", "invalid destination address for call");
    }
    case kOp_Ret:
    {
        uint32_t n = 0;
        HRESULT hr = m_Stack.Pop(&n);
        return XFAILED(hr) ? hr : Jump(n, "Ret", "invalid destination address for return");
    }
    case kOp_EnterAtomic:
        if (m_nAtomic == 0xFFFFFFFFu)
            return Fault("EnterAtomic", "atomic sections nested too deeply");
        ++m_nAtomic;
        return S_OK;
    case kOp_LeaveAtomic:
        if (m_nAtomic == 0)
            return Fault("LeaveAtomic", "not inside an atomic section");
        --m_nAtomic;
        return S_OK;
    case kOp_EnterEp:
    {
        if (nWord > m_pChunk->CodeSize())
            return Fault("EnterEp", "invalid handler address");
        HRESULT hr = m_Stack.Push(nWord);
        return XFAILED(hr) ? hr : m_Stack.EnterEp();
    }
    case kOp_Throw:
        return DoThrow();
    case kOp_LeaveEp:
    {
        HRESULT hr = m_Stack.LeaveEp();
        if (XSUCCEEDED(hr))
            hr = m_Stack.SubSp(1);
        return XFAILED(hr) ? hr : Jump(nWord, "LeaveEp", "invalid destination address for branch");
    }
    case kOp_PushTrue:
        return m_Stack.Push(true);
    case kOp_PushFalse:
        return m_Stack.Push(false);
    case kOp_PushU0:
        return m_Stack.Push(0u);
    case kOp_PushU1:
        return m_Stack.Push(1u);
    case kOp_PushU:
        return m_Stack.Push(nWord);
    case kOp_PushS0:
        return m_Stack.Push(int32_t(0));
    case kOp_PushS1:
        return m_Stack.Push(int32_t(1));
    case kOp_PushS:
        return m_Stack.Push(static_cast<int32_t>(nWord));
    case kOp_PushF0:
        return m_Stack.Push(0.0f);
    case kOp_PushF1:
        return m_Stack.Push(1.0f);
    case kOp_PushF:
    {
        float f;
        std::memcpy(&f, &nWord, 4);
        return m_Stack.Push(f);
    }
    case kOp_PushT:
    {
        const std::vector<char>& text = m_pChunk->Inline();
        if (nWord >= text.size())
            return Fault("PushT", "inline buffer offset out of range");
        // The loader made sure the buffer ends in a zero byte.
        Value v;
        HRESULT hr = v.SetText(text.data() + nWord);
        return XFAILED(hr) ? hr : m_Stack.Push(v);
    }
    case kOp_PushG:
    case kOp_PopG:
    {
        const char* pszName = nOp == kOp_PushG ? "PushG" : "PopG";
        uint32_t nKey = 0;
        // An import whose module has been freed.
        if (m_pChunk->GetTag(nIndex) == Chunk::kWord_Linked && m_pChunk->IsUnlinked(nWord, &nKey))
        {
            Report(kReport_Failure, "Script::Vmach::%s : *** FAILURE ***\n\t...the value 0x%.8X is undefined\n", pszName, nKey);
            return E_FAIL;
        }
        if (m_pChunk->GetTag(nIndex) != Chunk::kWord_Linked || !m_pChunk->GetLink(nWord).pValue)
            return Fault(pszName, "operand is not a bound global");
        Value* pGlobal = m_pChunk->GetLink(nWord).pValue;
        if (pGlobal->Is(Value::kType_Trap))
            return Fault(pszName, "a native function is not a value");
        if (nOp == kOp_PopG)
            return m_Stack.Pop(*pGlobal);
        // The value itself, not a reference to it: stacks hold plain values.
        return m_Stack.Push(pGlobal->Deref());
    }
    case kOp_PushSsr:
        if (nWord >= m_Statics.size())
            return Fault("PushSsr", "static segment relative offset out of range");
        return m_Stack.Push(m_Statics[nWord]);
    case kOp_PopSsr:
        if (nWord >= m_Statics.size())
            return Fault("PopSsr", "static segment relative offset out of range");
        return m_Stack.Pop(m_Statics[nWord]);
    case kOp_PushBp:
        return m_Stack.PushLocal(static_cast<int32_t>(nWord));
    case kOp_PopBp:
        return m_Stack.PopLocal(static_cast<int32_t>(nWord));
    case kOp_AddSp:
        return m_Stack.AddSp(nWord);
    case kOp_SubSp:
        return m_Stack.SubSp(nWord);
    default:
        return Operator(nOp);
    }
}

// Chooses the typed form of a generic operator from the kinds on the stack.
uint32_t Vmach::Generic(uint32_t nOp)
{
    uint32_t nSp = m_Stack.GetSp();
    const Value* pR = nSp >= 1 ? m_Stack.GetSlot(nSp - 1) : nullptr;
    const Value* pL = nSp >= 2 ? m_Stack.GetSlot(nSp - 2) : nullptr;
    auto kind = [](const Value* p) { return p ? p->Target()->m_nType : kKind_Missing; };
    return ChooseTyped(nOp, kind(pL), kind(pR));
}

HRESULT Vmach::Operator(uint32_t nOp)
{
    Stack& s = m_Stack;
    HRESULT hr = S_OK;
    uint32_t nTyped = Generic(nOp);
    if (nTyped)
        nOp = nTyped;

#define QOR_POP1(T)                                                                                                            \
    T x;                                                                                                                       \
    if (XFAILED(hr = s.Pop(&x)))                                                                                               \
        return hr;
#define QOR_POP2(T)                                                                                                            \
    T l, r;                                                                                                                    \
    if (XFAILED(hr = Pop2(s, &l, &r)))                                                                                         \
        return hr;

    switch (nOp)
    {
    // Logic and bits.
    case kOp_NotB: { QOR_POP1(bool) return s.Push(!x); }
    case kOp_NotU: { QOR_POP1(uint32_t) return s.Push(~x); }
    case kOp_NotS: { QOR_POP1(int32_t) return s.Push(~x); }
    case kOp_AndB: { QOR_POP2(bool) return s.Push(l && r); }
    case kOp_AndU: { QOR_POP2(uint32_t) return s.Push(l & r); }
    case kOp_AndS: { QOR_POP2(int32_t) return s.Push(l & r); }
    case kOp_OrB: { QOR_POP2(bool) return s.Push(l || r); }
    case kOp_OrU: { QOR_POP2(uint32_t) return s.Push(l | r); }
    case kOp_OrS: { QOR_POP2(int32_t) return s.Push(l | r); }
    case kOp_XorB: { QOR_POP2(bool) return s.Push(l != r); }
    case kOp_XorU: { QOR_POP2(uint32_t) return s.Push(l ^ r); }
    case kOp_XorS: { QOR_POP2(int32_t) return s.Push(l ^ r); }

    // Shifts.
    case kOp_ShlU:
    case kOp_ShrU:
    {
        QOR_POP2(uint32_t)
        const char* pszName = nOp == kOp_ShlU ? "ShlU" : "ShrU";
        if (r >= 32)
            return Fault(pszName, "shifts of 32 or greater are undefined");
        return s.Push(nOp == kOp_ShlU ? l << r : l >> r);
    }
    case kOp_ShlS:
    case kOp_ShrS:
    {
        QOR_POP2(int32_t)
        const char* pszName = nOp == kOp_ShlS ? "ShlS" : "ShrS";
        if (r < 0)
            return Fault(pszName, "negative shifts are undefined");
        if (r >= 32)
            return Fault(pszName, "shifts of 32 or greater are undefined");
        return s.Push(nOp == kOp_ShlS ? static_cast<int32_t>(static_cast<uint32_t>(l) << r) : l >> r);
    }

    // Negation, increment, decrement.
    case kOp_NegU: { QOR_POP1(uint32_t) return s.Push(0u - x); }
    case kOp_NegS: { QOR_POP1(int32_t) return s.Push(static_cast<int32_t>(0u - static_cast<uint32_t>(x))); }
    case kOp_NegF: { QOR_POP1(float) return s.Push(-x); }
    case kOp_IncU: { QOR_POP1(uint32_t) if (x == 0xFFFFFFFFu) return Fault("IncU", "unsigned overflow on increment"); return s.Push(x + 1); }
    case kOp_IncS: { QOR_POP1(int32_t) if (x == INT32_MAX) return Fault("IncS", "signed overflow on increment"); return s.Push(x + 1); }
    case kOp_IncF: { QOR_POP1(float) return s.Push(x + 1.0f); }
    case kOp_DecU: { QOR_POP1(uint32_t) if (x == 0) return Fault("DecU", "unsigned underflow on decrement"); return s.Push(x - 1); }
    case kOp_DecS: { QOR_POP1(int32_t) if (x == INT32_MIN) return Fault("DecS", "signed underflow on decrement"); return s.Push(x - 1); }
    case kOp_DecF: { QOR_POP1(float) return s.Push(x - 1.0f); }

    // Arithmetic.
    case kOp_AddU:
    {
        QOR_POP2(uint32_t)
        if (static_cast<uint64_t>(l) + r > 0xFFFFFFFFu)
            return Fault("AddU", "unsigned overflow on add");
        return s.Push(l + r);
    }
    case kOp_AddS:
    {
        QOR_POP2(int32_t)
        int64_t n = static_cast<int64_t>(l) + r;
        if (n < INT32_MIN || n > INT32_MAX)
            return Fault("AddS", "signed overflow on add");
        return s.Push(static_cast<int32_t>(n));
    }
    case kOp_AddF: { QOR_POP2(float) return s.Push(l + r); }
    case kOp_SubU:
    {
        QOR_POP2(uint32_t)
        if (r > l)
            return Fault("SubU", "unsigned underflow on subtract");
        return s.Push(l - r);
    }
    case kOp_SubS:
    {
        QOR_POP2(int32_t)
        int64_t n = static_cast<int64_t>(l) - r;
        if (n < INT32_MIN || n > INT32_MAX)
            return Fault("SubS", "signed overflow on subtract");
        return s.Push(static_cast<int32_t>(n));
    }
    case kOp_SubF: { QOR_POP2(float) return s.Push(l - r); }
    case kOp_MulU:
    {
        QOR_POP2(uint32_t)
        uint64_t n = static_cast<uint64_t>(l) * r;
        if ((n >> 32) != 0)
            return Fault("MulU", "unsigned underflow on multiply");
        return s.Push(static_cast<uint32_t>(n));
    }
    case kOp_MulS:
    {
        QOR_POP2(int32_t)
        uint64_t n = static_cast<uint64_t>(static_cast<int64_t>(l) * r);
        uint32_t nHigh = static_cast<uint32_t>(n >> 32);
        if (nHigh != 0 && nHigh != 0xFFFFFFFFu)
            return Fault("MulS", "signed underflow on multiply");
        return s.Push(static_cast<int32_t>(static_cast<uint32_t>(n)));
    }
    case kOp_MulF: { QOR_POP2(float) return s.Push(l * r); }
    case kOp_DivU:
    {
        QOR_POP2(uint32_t)
        if (r == 0)
            return Fault("DivU", "unsigned division by zero");
        return s.Push(l / r);
    }
    case kOp_DivS:
    {
        QOR_POP2(int32_t)
        if (r == 0)
            return Fault("DivS", "signed division by zero");
        if (l == INT32_MIN && r == -1)
            return Fault("DivS", "signed overflow on divide");
        return s.Push(l / r);
    }
    case kOp_DivF:
    {
        QOR_POP2(float)
        if (r == 0.0f)
            return Fault("DivF", "floating point division by zero");
        return s.Push(l / r);
    }
    case kOp_ModU:
    {
        QOR_POP2(uint32_t)
        if (r == 0)
            return Fault("ModU", "unsigned modulo by zero");
        return s.Push(l % r);
    }
    case kOp_ModS:
    {
        QOR_POP2(int32_t)
        if (r == 0)
            return Fault("ModS", "signed modulo by zero");
        if (l == INT32_MIN && r == -1)
            return Fault("ModS", "signed overflow on modulo");
        // Added in 64 bits: with a divisor near -2147483648 the sum leaves
        // the 32-bit range; it is asserted (it is negative) and pushed
        // wrapped to 32 bits.
        int64_t n = l % r;
        if (n < 0)
            n += r;
        QOR_CHECK(n >= 0, "S2 >= 0");
        return s.Push(static_cast<int32_t>(static_cast<uint32_t>(n)));
    }
    case kOp_ModF:
    {
        QOR_POP2(float)
        if (r == 0.0f)
            return Fault("ModF", "floating point modulo by zero");
        float f = std::fmod(l, r);
        if (f < 0.0f)
            f += r;
        QOR_CHECK(f >= 0.0f, "F2 >= 0.0f");
        return s.Push(f);
    }

    // Comparisons.
    case kOp_EqB: { QOR_POP2(bool) return s.Push(l == r); }
    case kOp_NeB: { QOR_POP2(bool) return s.Push(l != r); }
    case kOp_EqU: { QOR_POP2(uint32_t) return s.Push(l == r); }
    case kOp_NeU: { QOR_POP2(uint32_t) return s.Push(l != r); }
    case kOp_EqS: { QOR_POP2(int32_t) return s.Push(l == r); }
    case kOp_NeS: { QOR_POP2(int32_t) return s.Push(l != r); }
    case kOp_EqF: { QOR_POP2(float) return s.Push(l == r); }
    case kOp_NeF: { QOR_POP2(float) return s.Push(l != r); }
    case kOp_EqT:
    case kOp_NeT:
    {
        Value vl, vr;
        const char *pl = nullptr, *pr = nullptr;
        if (XFAILED(hr = PopText(s, vr, &pr)) || XFAILED(hr = PopText(s, vl, &pl)))
            return hr;
        return s.Push((Number::CompareNoCase(pl, pr) == 0) == (nOp == kOp_EqT));
    }
    case kOp_LtU: { QOR_POP2(uint32_t) return s.Push(l < r); }
    case kOp_LtS: { QOR_POP2(int32_t) return s.Push(l < r); }
    // The one comparison that answers with a float.
    case kOp_LtF: { QOR_POP2(float) return s.Push(l < r ? 1.0f : 0.0f); }
    case kOp_LeU: { QOR_POP2(uint32_t) return s.Push(l <= r); }
    case kOp_LeS: { QOR_POP2(int32_t) return s.Push(l <= r); }
    case kOp_LeF: { QOR_POP2(float) return s.Push(l <= r); }
    case kOp_GeU: { QOR_POP2(uint32_t) return s.Push(l >= r); }
    case kOp_GeS: { QOR_POP2(int32_t) return s.Push(l >= r); }
    case kOp_GeF: { QOR_POP2(float) return s.Push(l >= r); }
    case kOp_GtU: { QOR_POP2(uint32_t) return s.Push(l > r); }
    case kOp_GtS: { QOR_POP2(int32_t) return s.Push(l > r); }
    case kOp_GtF: { QOR_POP2(float) return s.Push(l > r); }
    default:
        Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...invalid op code in script\n");
        return E_FAIL;
    }
#undef QOR_POP1
#undef QOR_POP2
}

HRESULT Vmach::Save(StreamWriter& writer) const
{
    uint32_t nRecode = m_pChunk->GetRecode();
    uint32_t nOffset = GetOffset();
    HRESULT hr = writer.SaveEndian32(&nRecode);
    if (XSUCCEEDED(hr))
        hr = writer.SaveEndian32(&nOffset);
    for (size_t i = 0; XSUCCEEDED(hr) && i < m_Statics.size(); ++i)
        hr = m_Statics[i].Write(writer);
    return XSUCCEEDED(hr) ? m_Stack.Save(writer) : hr;
}

HRESULT Vmach::Load(StreamReader& reader)
{
    uint32_t nRecode = 0, nOffset = 0;
    HRESULT hr = reader.LoadEndian32(&nRecode);
    if (XSUCCEEDED(hr))
        hr = reader.LoadEndian32(&nOffset);
    if (XFAILED(hr))
        return hr;
    if (nOffset == nRecode && m_pChunk->GetRecode() != Chunk::kNoRecode)
        nOffset = m_pChunk->GetRecode();
    if (nOffset != 0xFFFFFFFFu && nOffset >= m_pChunk->CodeSize())
    {
        Report(kReport_Failure, "Script::Vmach::Load : *** FAILURE ***\n\t...the structure of the stream is not in synch with the local structure\n");
        return E_FAIL;
    }
    for (size_t i = 0; i < m_Statics.size(); ++i)
        if (XFAILED(hr = m_Statics[i].Read(reader)))
            return hr;
    if (XFAILED(hr = m_Stack.Load(reader)))
        return hr;
    m_pIp = nOffset == 0xFFFFFFFFu ? nullptr : m_pChunk->CodeBegin() + nOffset;
    m_Ic = 0;
    return S_OK;
}
} // namespace Script
