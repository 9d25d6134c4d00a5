#include "script/ScriptVmach.h"

#include <cmath>
#include <cstring>

#include "script/ScriptChunk.h"
#include "script/ScriptNumber.h"
#include "script/ScriptOpcodes.h"
#include "script/ScriptReport.h"
#include "script/ScriptStore.h"
#include "xbase/StreamReader.h"
#include "xbase/StreamWriter.h"
#include "xbase/XDebug.h"

namespace
{
using Script::Value;

constexpr HRESULT kAbort = static_cast<HRESULT>(0x80004004u);
// Instructions an atomic section may run past the end of the count before
// the machine is failed: a section that never ends would hang the game.
constexpr uint32_t kMaxAtomicOverrun = 1u << 22;
// The unsigned less-or-equal, reached only through the generic form.
constexpr uint32_t kOp_LeU = 0x10000;

Script::Vmach::Tracer g_pfnTracer = nullptr;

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

Vmach::Vmach(Chunk* pChunk, Store* pStore) : m_pStore(pStore), m_pChunk(pChunk), m_Statics(pChunk->Statics())
{
    m_pIp = pChunk->CodeSize() ? pChunk->CodeBegin() : nullptr;
}

uint32_t Vmach::GetOffset() const
{
    return m_pIp ? static_cast<uint32_t>(m_pIp - m_pChunk->CodeBegin()) : 0xFFFFFFFFu;
}

HRESULT Vmach::Exec(uint32_t nBudget)
{
    if (!m_pIp)
        return S_OK;
    m_Ic = nBudget;
    const uint32_t* pBegin = m_pChunk->CodeBegin();
    const uint32_t* pEnd = m_pChunk->CodeEnd();
    uint32_t nOverrun = 0;
    for (;;)
    {
        if (m_nAtomic == 0 && m_Ic == 0)
            return S_OK;
        if (m_Ic > 0)
            --m_Ic;
        else if (++nOverrun > kMaxAtomicOverrun)
        {
            Report(kReport_Failure, "Script::Vmach::Exec : *** FAILURE ***\n\t...atomic section runs too long\n");
            m_pIp = nullptr;
            return E_FAIL;
        }
        uint32_t nOp = *m_pIp++;
        HRESULT hr = Step(nOp);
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
    }
}

HRESULT Vmach::CallExport(uint32_t nKey)
{
    for (const Chunk::Event& e : m_pChunk->Events())
    {
        if (e.nKey != nKey)
            continue;
        const uint32_t* pSaved = m_pIp;
        m_pIp = m_pChunk->CodeBegin() + e.nOffset;
        HRESULT hr = Exec(0xFFFFFFFFu);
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
        m_Ic = 0;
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
    auto either = [&](uint32_t nType) { return (pR && pR->Is(nType)) || (pL && pL->Is(nType)); };
    auto one = [&](uint32_t nType) { return pR && pR->Is(nType); };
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
    auto unary = [&](uint32_t u, uint32_t s, uint32_t f) { return one(Value::kType_Uint) ? u : one(Value::kType_Sint) ? s : f; };
    switch (nOp)
    {
    case kOp_Not: return one(Value::kType_Uint) ? kOp_NotU : one(Value::kType_Sint) ? kOp_NotS : kOp_NotB;
    case kOp_And: return bits(kOp_AndB, kOp_AndU, kOp_AndS);
    case kOp_Or: return bits(kOp_OrB, kOp_OrU, kOp_OrS);
    case kOp_Xor: return bits(kOp_XorB, kOp_XorU, kOp_XorS);
    case kOp_Shl: return (pR && pL && pR->Is(Value::kType_Sint) && pL->Is(Value::kType_Sint)) ? kOp_ShlS : kOp_ShlU;
    case kOp_Shr: return (pR && pL && pR->Is(Value::kType_Sint) && pL->Is(Value::kType_Sint)) ? kOp_ShrS : kOp_ShrU;
    case kOp_Neg: return one(Value::kType_Bool) ? kOp_NotB : unary(kOp_NegU, kOp_NegS, kOp_NegF);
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
        int32_t n = l % r;
        if (n < 0)
            n += r;
        QOR_CHECK(n >= 0, "S2 >= 0");
        return s.Push(n);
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
