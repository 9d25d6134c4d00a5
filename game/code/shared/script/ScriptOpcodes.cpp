/*
 * Holds the one table that ties each opcode number to its name and operand kind, and answers
 * lookups in both directions. A lookup by number goes through kIndex, a slot array filled from the
 * table at compile time, so it costs one array read. A lookup by name walks the table and compares
 * without regard to case. Everything here is constant, so the functions need no set-up call and no
 * locking, and the pointers they return stay valid for the whole run.
 */
#include "script/ScriptOpcodes.h"


namespace
{
using namespace Script;

// The numbers are literals, not the Opcode enumerators, so a new instruction needs a row here and
// an enumerator in the header with the same value. Rows stay in ascending order for users of
// GetOpcodeTable; the lookups themselves do not depend on it. The odd numbers 5, 67 to 81, 89, 91,
// 207 and 241 have no row and are therefore invalid.
constexpr OpcodeInfo kTable[] = {
    {1, "Nop", kOperand_None},
    {3, "Halt", kOperand_None},
    {7, "Yield", kOperand_None},
    {9, "Break", kOperand_None},
    {11, "Bru", kOperand_Code},
    {13, "Brt", kOperand_Code},
    {15, "Brf", kOperand_Code},
    {17, "EnterBp", kOperand_None},
    {19, "LeaveBp", kOperand_None},
    {21, "CallNative", kOperand_Native},
    {23, "Call", kOperand_Code},
    {25, "Ret", kOperand_None},
    {27, "EnterAtomic", kOperand_None},
    {29, "LeaveAtomic", kOperand_None},
    {31, "EnterEp", kOperand_Code},
    {33, "Throw", kOperand_None},
    {35, "LeaveEp", kOperand_Code},
    {37, "PushTrue", kOperand_None},
    {39, "PushFalse", kOperand_None},
    {41, "PushU0", kOperand_None},
    {43, "PushU1", kOperand_None},
    {45, "PushU", kOperand_Uint},
    {47, "PushS0", kOperand_None},
    {49, "PushS1", kOperand_None},
    {51, "PushS", kOperand_Sint},
    {53, "PushF0", kOperand_None},
    {55, "PushF1", kOperand_None},
    {57, "PushF", kOperand_Float},
    {59, "PushT", kOperand_Text},
    {61, "PushG", kOperand_Global},
    {63, "PushSsr", kOperand_Static},
    {65, "PushBp", kOperand_Frame},
    {83, "PopG", kOperand_Global},
    {85, "PopSsr", kOperand_Static},
    {87, "PopBp", kOperand_Frame},
    {93, "AddSp", kOperand_Count},
    {95, "SubSp", kOperand_Count},
    {97, "NotB", kOperand_None},
    {99, "NotU", kOperand_None},
    {101, "NotS", kOperand_None},
    {103, "Not", kOperand_None},
    {105, "AndB", kOperand_None},
    {107, "AndU", kOperand_None},
    {109, "AndS", kOperand_None},
    {111, "And", kOperand_None},
    {113, "OrB", kOperand_None},
    {115, "OrU", kOperand_None},
    {117, "OrS", kOperand_None},
    {119, "Or", kOperand_None},
    {121, "XorB", kOperand_None},
    {123, "XorU", kOperand_None},
    {125, "XorS", kOperand_None},
    {127, "Xor", kOperand_None},
    {129, "ShlU", kOperand_None},
    {131, "ShlS", kOperand_None},
    {133, "Shl", kOperand_None},
    {135, "ShrU", kOperand_None},
    {137, "ShrS", kOperand_None},
    {139, "Shr", kOperand_None},
    {141, "NegU", kOperand_None},
    {143, "NegS", kOperand_None},
    {145, "NegF", kOperand_None},
    {147, "Neg", kOperand_None},
    {149, "IncU", kOperand_None},
    {151, "IncS", kOperand_None},
    {153, "IncF", kOperand_None},
    {155, "Inc", kOperand_None},
    {157, "DecU", kOperand_None},
    {159, "DecS", kOperand_None},
    {161, "DecF", kOperand_None},
    {163, "Dec", kOperand_None},
    {165, "AddU", kOperand_None},
    {167, "AddS", kOperand_None},
    {169, "AddF", kOperand_None},
    {171, "Add", kOperand_None},
    {173, "SubU", kOperand_None},
    {175, "SubS", kOperand_None},
    {177, "SubF", kOperand_None},
    {179, "Sub", kOperand_None},
    {181, "MulU", kOperand_None},
    {183, "MulS", kOperand_None},
    {185, "MulF", kOperand_None},
    {187, "Mul", kOperand_None},
    {189, "DivU", kOperand_None},
    {191, "DivS", kOperand_None},
    {193, "DivF", kOperand_None},
    {195, "Div", kOperand_None},
    {197, "ModU", kOperand_None},
    {199, "ModS", kOperand_None},
    {201, "ModF", kOperand_None},
    {203, "Mod", kOperand_None},
    {205, "EqB", kOperand_None},
    {209, "EqU", kOperand_None},
    {211, "EqS", kOperand_None},
    {213, "EqF", kOperand_None},
    {215, "EqT", kOperand_None},
    {217, "Eq", kOperand_None},
    {219, "NeB", kOperand_None},
    {221, "NeU", kOperand_None},
    {223, "NeS", kOperand_None},
    {225, "NeF", kOperand_None},
    {227, "NeT", kOperand_None},
    {229, "Ne", kOperand_None},
    {231, "LtU", kOperand_None},
    {233, "LtS", kOperand_None},
    {235, "LtF", kOperand_None},
    {237, "Lt", kOperand_None},
    {239, "LeS", kOperand_None},
    {243, "LeF", kOperand_None},
    {245, "Le", kOperand_None},
    {247, "GeU", kOperand_None},
    {249, "GeS", kOperand_None},
    {251, "GeF", kOperand_None},
    {253, "Ge", kOperand_None},
    {255, "GtU", kOperand_None},
    {257, "GtS", kOperand_None},
    {259, "GtF", kOperand_None},
    {261, "Gt", kOperand_None},
};
constexpr uint32_t kCount = sizeof(kTable) / sizeof(kTable[0]);

struct Index
{
    // Each slot holds a row number plus one, so that 0 can mean "no such opcode". The 118 rows fit
    // in a byte; a table of more than 255 rows would need a wider type.
    uint8_t aSlot[kOpcodeLimit + 1];
    constexpr Index() : aSlot{}
    {
        // Because kIndex is constexpr, a row whose opcode exceeds kOpcodeLimit is an out-of-range
        // write that fails to compile. Two rows with the same opcode would compile, and the later
        // one would win.
        for (uint32_t i = 0; i < kCount; ++i)
            aSlot[kTable[i].nOpcode] = static_cast<uint8_t>(i + 1);
    }
};
constexpr Index kIndex;

bool SameName(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Folds ASCII letters only, so the result does not vary with the locale.
        char ca = (*a >= 'A' && *a <= 'Z') ? static_cast<char>(*a - 'A' + 'a') : *a;
        char cb = (*b >= 'A' && *b <= 'Z') ? static_cast<char>(*b - 'A' + 'a') : *b;
        if (ca != cb)
            return false;
        // Reached only when both texts end together, so a prefix does not match: "Push" against
        // "PushU" fails at the fifth character.
        if (ca == 0)
            return true;
    }
}
} // namespace

namespace Script
{
// The count is written unconditionally, so pnCount must not be null.
const OpcodeInfo* GetOpcodeTable(uint32_t* pnCount)
{
    *pnCount = kCount;
    return kTable;
}

const OpcodeInfo* FindOpcode(uint32_t nOpcode)
{
    // The limit test must come first, since it keeps the slot read inside the array. Even numbers
    // and gaps pass it but find an empty slot: 5 gives null.
    if (nOpcode > kOpcodeLimit || kIndex.aSlot[nOpcode] == 0)
        return nullptr;
    // Undoes the plus one: opcode 3 has slot 2 and yields row 1, "Halt".
    return &kTable[kIndex.aSlot[nOpcode] - 1];
}

const OpcodeInfo* FindOpcode(const char* pszName)
{
    // A linear search, so the first of two equal names would be found. pszName must not be null.
    for (const OpcodeInfo& info : kTable)
        if (SameName(info.pszName, pszName))
            return &info;
    return nullptr;
}
} // namespace Script
