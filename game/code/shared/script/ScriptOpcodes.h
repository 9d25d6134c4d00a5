// The instruction set of the script machine: one table of every valid
// opcode with its name and the kind of its operand word, shared by the
// machine, the module loader's checks and the assembler.
#pragma once

#include <cstdint>

namespace Script
{
enum Operand : uint8_t
{
    kOperand_None = 0,
    kOperand_Code,   // a code address (rebased at load)
    kOperand_Native, // a native function (bound at load)
    kOperand_Global, // a global buffer entry (bound at load)
    kOperand_Uint,
    kOperand_Sint,
    kOperand_Float,  // float bits
    kOperand_Text,   // byte offset into the inline buffer
    kOperand_Static, // static segment index
    kOperand_Frame,  // signed offset from the frame base
    kOperand_Count,  // a number of values
};

struct OpcodeInfo
{
    uint32_t nOpcode;
    const char* pszName;
    Operand eOperand;
};

// The highest opcode; valid opcodes are odd.
constexpr uint32_t kOpcodeLimit = 261;

// Every valid opcode in ascending order; nCount receives the number (118).
const OpcodeInfo* GetOpcodeTable(uint32_t* pnCount);
// The entry of an opcode, or null when it is not valid.
const OpcodeInfo* FindOpcode(uint32_t nOpcode);
// The entry of a name (without regard to case), or null.
const OpcodeInfo* FindOpcode(const char* pszName);

enum Opcode : uint32_t
{
    kOp_Nop = 1, kOp_Halt = 3, kOp_Yield = 7, kOp_Break = 9,
    kOp_Bru = 11, kOp_Brt = 13, kOp_Brf = 15,
    kOp_EnterBp = 17, kOp_LeaveBp = 19, kOp_CallNative = 21, kOp_Call = 23, kOp_Ret = 25,
    kOp_EnterAtomic = 27, kOp_LeaveAtomic = 29, kOp_EnterEp = 31, kOp_Throw = 33, kOp_LeaveEp = 35,
    kOp_PushTrue = 37, kOp_PushFalse = 39, kOp_PushU0 = 41, kOp_PushU1 = 43, kOp_PushU = 45,
    kOp_PushS0 = 47, kOp_PushS1 = 49, kOp_PushS = 51, kOp_PushF0 = 53, kOp_PushF1 = 55, kOp_PushF = 57,
    kOp_PushT = 59, kOp_PushG = 61, kOp_PushSsr = 63, kOp_PushBp = 65,
    kOp_PopG = 83, kOp_PopSsr = 85, kOp_PopBp = 87, kOp_AddSp = 93, kOp_SubSp = 95,
    kOp_NotB = 97, kOp_NotU = 99, kOp_NotS = 101, kOp_Not = 103,
    kOp_AndB = 105, kOp_AndU = 107, kOp_AndS = 109, kOp_And = 111,
    kOp_OrB = 113, kOp_OrU = 115, kOp_OrS = 117, kOp_Or = 119,
    kOp_XorB = 121, kOp_XorU = 123, kOp_XorS = 125, kOp_Xor = 127,
    kOp_ShlU = 129, kOp_ShlS = 131, kOp_Shl = 133,
    kOp_ShrU = 135, kOp_ShrS = 137, kOp_Shr = 139,
    kOp_NegU = 141, kOp_NegS = 143, kOp_NegF = 145, kOp_Neg = 147,
    kOp_IncU = 149, kOp_IncS = 151, kOp_IncF = 153, kOp_Inc = 155,
    kOp_DecU = 157, kOp_DecS = 159, kOp_DecF = 161, kOp_Dec = 163,
    kOp_AddU = 165, kOp_AddS = 167, kOp_AddF = 169, kOp_Add = 171,
    kOp_SubU = 173, kOp_SubS = 175, kOp_SubF = 177, kOp_Sub = 179,
    kOp_MulU = 181, kOp_MulS = 183, kOp_MulF = 185, kOp_Mul = 187,
    kOp_DivU = 189, kOp_DivS = 191, kOp_DivF = 193, kOp_Div = 195,
    kOp_ModU = 197, kOp_ModS = 199, kOp_ModF = 201, kOp_Mod = 203,
    kOp_EqB = 205, kOp_EqU = 209, kOp_EqS = 211, kOp_EqF = 213, kOp_EqT = 215, kOp_Eq = 217,
    kOp_NeB = 219, kOp_NeU = 221, kOp_NeS = 223, kOp_NeF = 225, kOp_NeT = 227, kOp_Ne = 229,
    kOp_LtU = 231, kOp_LtS = 233, kOp_LtF = 235, kOp_Lt = 237,
    kOp_LeS = 239, kOp_LeF = 243, kOp_Le = 245,
    kOp_GeU = 247, kOp_GeS = 249, kOp_GeF = 251, kOp_Ge = 253,
    kOp_GtU = 255, kOp_GtS = 257, kOp_GtF = 259, kOp_Gt = 261,
};
} // namespace Script
