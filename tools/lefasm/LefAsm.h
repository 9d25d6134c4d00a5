// The script module assembler and disassembler: turns a listing of
// directives and instructions into ".lef" module bytes, and module bytes
// back into a listing.
//
// Listing form (one statement a line; ";" starts a comment):
//   .big                      write the module byte-reversed
//   .export NAME VALUE        an export: VALUE is u:N, s:N, f:X, b:0|1,
//                             t:"text" or none
//   .import NAME              an import (a native or another module's export)
//   .depend "name"            a module loaded first
//   .static VALUE             the next static
//   .text LABEL "text"        a text in the inline pool, named for PushT
//   .event NAME LABEL         an event entry point
//   .recode LABEL             the recode point
//   .global N                 the global count (default: exports + imports)
//   .word N                   a raw code word
//   LABEL:                    names the next code word
//   OPCODE [OPERAND]          an instruction
// Names may be written as 0xHEX to give a key directly. Code address
// operands name labels (Rebase entries), native and global operands name
// exports or imports (Linker entries), text operands name a .text label or
// give a quoted text; a plain number (written #N) stays an unrelocated word.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace LefAsm
{
// False with a message naming the line on a bad listing.
bool Assemble(const std::string& source, std::vector<uint8_t>* pBytes, std::string* pError);
// False with a message when the bytes are not a module of the known form.
bool Disassemble(const std::vector<uint8_t>& bytes, std::string* pText, std::string* pError);
} // namespace LefAsm
