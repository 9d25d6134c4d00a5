// Reading the shading language subset and writing GLSL 1.20.
//
// The text is preprocessed (object-like macros, conditionals), cut into
// tokens and read as a list of structs, global variables and functions.
// Function bodies are not parsed into trees: they are rewritten token by
// token, with the few constructs that differ from GLSL (mul, saturate,
// casts, scalar initialisers of vectors, type names, intrinsics) rewritten
// from their bracketed arguments. Matrices keep their rows as GLSL
// columns, so indexing, constructors and mul keep their meaning.
#include "platform/shader/XShaderTranslator.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

namespace
{
// One token of the preprocessed text. A default-built token has kind kEnd: Preprocess puts one at
// the end of the list as a terminator, and CondReader answers with one when it looks past its last
// token.
struct Tok
{
    enum Kind : uint8_t
    {
        kIdent,
        kNumber,
        kPunct,
        kEnd,
    };
    Kind eKind = kEnd;
    std::string s;
    uint32_t uLine = 0;
};

// One declarator, used alike for struct members, globals and function parameters. ReadSemantic
// stores strSemantic in upper case, and leaves it empty when the text gives none or only a
// bracketed form such as register(c0).
struct Field
{
    std::string strName;
    XShaderType type;
    int32_t nArray = -1; // -1 not an array, 0 unsized
    std::string strSemantic;
};

struct Struct
{
    std::string strName;
    std::vector<Field> members;
};

// A prototype and its later definition make two separate entries in the function list. The
// prototype keeps bDefined false and an empty body range, so loops over bodies pass over it
// without a test.
struct Function
{
    std::string strName;
    XShaderType ret;
    std::string strSemantic;
    struct Param
    {
        Field field;
        bool bIn = true, bOut = false, bUniform = false;
    };
    std::vector<Param> params;
    // Half-open range of indices into the token list, from the token after '{' up to but not
    // including '}'. The indices stay valid because the token list is not changed once Preprocess
    // has finished.
    size_t uBodyBegin = 0, uBodyEnd = 0; // tokens inside the braces
    bool bDefined = false;
};

// A top-level name that a parameter path can start with. The position in the root list is the
// uRoot that Resolve reports and SetArraySize takes, and it also fixes the order of sampler units,
// so roots must not be reordered or removed after SetUpEntry.
struct Root
{
    Field field;
    XShaderParameterInfo::Kind eKind = XShaderParameterInfo::kUniform;
    // For a uniform this means the name occurs in some function body; for an input it means the
    // name occurs in the entry function's own body.
    bool bReferenced = false;
    int32_t nSamplerUnit = -1;
    // Set for entry parameters declared uniform as well. Translate uses it to tell them from
    // globals, because they have no declaration of their own in the text and need one written.
    int32_t nParam = -1; // entry parameter index of an input
};

// GLSL words a program's own names must not use.
const char* const c_apszReserved[] = {
    "attribute", "varying", "centroid", "invariant", "mat2", "mat3", "mat4", "mat2x2", "mat2x3",
    "mat2x4", "mat3x2", "mat3x3", "mat3x4", "mat4x2", "mat4x3", "mat4x4", "vec2", "vec3", "vec4", "ivec2",
    "ivec3", "ivec4", "bvec2", "bvec3", "bvec4", "samplerCube", "sampler1DShadow", "sampler2DShadow", "asm",
    "class", "union", "enum", "typedef", "template", "this", "packed", "goto", "switch", "default", "inline",
    "noinline", "volatile", "public", "static", "extern", "external", "interface", "long", "short", "double",
    "half", "fixed", "unsigned", "lowp", "mediump", "highp", "precision", "input", "output", "hvec2", "hvec3",
    "hvec4", "dvec2", "dvec3", "dvec4", "fvec2", "fvec3", "fvec4", "sampler2DRect", "sampler3DRect",
    "sampler2DRectShadow", "sizeof", "cast", "namespace", "using", "main", "flat", "smooth", "noperspective",
    "texture", "sample", "patch", "subroutine", "common", "partition", "active", "filter", "superp",
    "isampler2D", "usampler2D", "uint", "uvec2", "uvec3", "uvec4", "case", "layout", "buffer", "shared",
    "coherent", "restrict", "readonly", "writeonly", "resource", "atomic_uint", "image2D", "precise"};

// Intrinsics whose GLSL name differs.
const std::pair<const char*, const char*> c_aRenamedCalls[] = {
    {"lerp", "mix"},           {"frac", "fract"},       {"rsqrt", "inversesqrt"}, {"tex2D", "texture2D"},
    {"texCUBE", "textureCube"}, {"tex2Dproj", "texture2DProj"}, {"tex1D", "texture1D"}, {"tex3D", "texture3D"},
    {"atan2", "atan"},         {"ddx", "dFdx"},         {"ddy", "dFdy"},          {"fmod", "mod"},
};

bool IsIdentStart(char c)
{
    // The character functions are undefined for negative values, and plain char may be signed, so
    // bytes above 127 must go through unsigned char first.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A type name of the language: "float4", "half3x3", "sampler2D"...
bool ParseTypeName(const std::string& s, XShaderType& t)
{
    static const struct
    {
        const char* psz;
        XShaderType::Base eBase;
    } c_aSamplers[] = {{"sampler1D", XShaderType::kSampler1D},
                       {"sampler2D", XShaderType::kSampler2D},
                       {"sampler3D", XShaderType::kSampler3D},
                       {"samplerCUBE", XShaderType::kSamplerCube}};
    // Sampler names are matched whole and come before the scalar prefixes. The output t is written
    // only when a name matches, here and below, so a caller's value survives a false result.
    for (const auto& sampler : c_aSamplers)
        if (s == sampler.psz)
        {
            t = XShaderType{};
            t.eBase = sampler.eBase;
            return true;
        }
    if (s == "void")
    {
        t = XShaderType{};
        return true;
    }
    static const struct
    {
        const char* psz;
        XShaderType::Base eBase;
    } c_aScalars[] = {{"float", XShaderType::kFloat}, {"half", XShaderType::kFloat}, {"fixed", XShaderType::kFloat},
                      {"int", XShaderType::kInt},     {"bool", XShaderType::kBool}};
    // The scalar name is matched as a prefix and what follows decides the shape: nothing for a
    // scalar, one digit for a vector, "RxC" for a matrix. "floaty" leaves "y", fits none of these
    // and ends as an ordinary name. half and fixed become kFloat, since GLSL 1.20 has one float
    // type.
    for (const auto& scalar : c_aScalars)
    {
        const size_t n = std::strlen(scalar.psz);
        if (s.compare(0, n, scalar.psz) != 0)
            continue;
        const std::string rest = s.substr(n);
        XShaderType r;
        r.eBase = scalar.eBase;
        if (rest.empty())
        {
            t = r;
            return true;
        }
        // uCols keeps its default here. Later code takes a nonzero uCols to mean a matrix, so
        // "float4" and "float4x1" remain different types.
        if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4')
        {
            r.uRows = static_cast<uint8_t>(rest[0] - '0');
            t = r;
            return true;
        }
        if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4')
        {
            r.uRows = static_cast<uint8_t>(rest[0] - '0');
            r.uCols = static_cast<uint8_t>(rest[2] - '0');
            t = r;
            return true;
        }
    }
    return false;
}
// "PREFIX" (index 0) or "PREFIXn" with n below uMax.
bool SemanticIndex(const std::string& sem, const char* pszPrefix, uint32_t uMax, uint32_t& n)
{
    // With prefix "TEXCOORD" and uMax 8, "TEXCOORD" gives 0, "TEXCOORD3" gives 3, and both
    // "TEXCOORD8" and "TEXCOORD10" are refused, the first by the range and the second by its
    // length. n may have been written even when the result is false, so use it only on true.
    const size_t len = std::strlen(pszPrefix);
    if (sem.compare(0, len, pszPrefix) != 0)
        return false;
    if (sem.size() == len)
    {
        n = 0;
        return true;
    }
    if (sem.size() != len + 1 || !std::isdigit(static_cast<unsigned char>(sem[len])))
        return false;
    n = static_cast<uint32_t>(sem[len] - '0');
    return n < uMax;
}
} // namespace

// Everything known about one program. Preprocess fills toks, ReadProgram cuts them into structs,
// roots, functions and decls, CollectUses and SetUpEntry then mark references and choose the
// entry, and after that Translate and Resolve can run in any order and repeatedly. The lists refer
// to one another by index, so entries are appended and not moved.
struct XShaderTranslator::Impl
{
    std::string strListing;
    // Once set it stays set for the life of this Impl. Loops test it to stop early, and Translate
    // and Resolve refuse to work while it is set; a new Parse is what clears it, by building a new
    // Impl.
    bool bFailed = false;
    bool bFragment = false;
    std::string strEntry;
    std::vector<Tok> toks;
    std::vector<Struct> structs;
    std::vector<Root> roots;
    std::vector<Function> functions;
    // Index into functions of the definition that becomes qor_entry; -1 until SetUpEntry finds it.
    int32_t nEntry = -1;
    // Declarations in source order, as GLSL, written when translating.
    struct Decl
    {
        enum Kind : uint8_t
        {
            kStruct,
            kGlobal,
            kFunction,
        } eKind;
        // For a global this is not an index: 1 marks a const, 0 a plain static, and -1 goes with a
        // uniform, which is found through nRoot instead.
        int32_t nIndex;        // struct or function index
        // For a global the range covers the initialiser: uBegin is on the '=' and uEnd on the ','
        // or ';' after it. The two are equal when there is no initialiser.
        size_t uBegin, uEnd;   // a global's declaration tokens (type to ';')
        int32_t nRoot = -1;    // a uniform's root
    };
    std::vector<Decl> decls;
    // Maps a source name to its replacement. It lives as long as the Impl, so Translate, Resolve
    // and GetSamplers give the same GLSL name whichever of them asks first.
    std::map<std::string, std::string> renamed;
    // Names after a '.' are kept apart from the others, so a member called "color" does not make a
    // global "color" look used.
    std::set<std::string> usedNames, usedMembers;
    // Copied into the type table of function bodies so that an assignment such as "v = 0;" to a
    // global vector is widened like one to a local.
    std::map<std::string, XShaderType> globalTypes;
    // Name and location of the vertex attributes handed out so far. genericSemantics holds the
    // semantics in the same order, so entry n there belongs to location n + 1; the two must be
    // cleared together.
    std::vector<std::pair<std::string, uint32_t>> generics;
    std::vector<std::string> genericSemantics;

    void Error(uint32_t uLine, const std::string& strText)
    {
        bFailed = true;
        // One error is enough to stop; a flood of follow-on errors helps no one.
        if (std::count(strListing.begin(), strListing.end(), '\n') < 20)
            strListing += "(" + std::to_string(uLine) + ") : error: " + strText + "\n";
    }

    // ---------------------------------------------------------------------
    // Preprocessing and tokens

    std::map<std::string, std::vector<Tok>> macros;

    static void Lex(const std::string& line, uint32_t uLine, std::vector<Tok>& out, bool& bBad)
    {
        // The first match wins, so the three-character operators must stay ahead of their
        // two-character beginnings; otherwise "<<=" would be read as "<<" and "=".
        static const char* const c_apszPuncts[] = {"<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "==", "!=",
                                                   "<=",  ">=",  "&&", "||", "<<", ">>", "&=", "|=", "^=", "->", "::"};
        size_t i = 0;
        while (i < line.size())
        {
            const char c = line[i];
            if (std::isspace(static_cast<unsigned char>(c)))
            {
                ++i;
                continue;
            }
            Tok t;
            t.uLine = uLine;
            if (IsIdentStart(c))
            {
                size_t j = i;
                while (j < line.size() && IsIdentChar(line[j]))
                    ++j;
                t.eKind = Tok::kIdent;
                t.s = line.substr(i, j - i);
                i = j;
            }
            else if (std::isdigit(static_cast<unsigned char>(c)) ||
                     (c == '.' && i + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[i + 1]))))
            {
                size_t j = i;
                // A sign belongs to the number only right after an exponent letter, so "1.0e-3f"
                // is one token. Numbers starting with "0x" are excluded because 'e' is a digit
                // there: "0x1e+2" must give "0x1e", "+" and "2".
                while (j < line.size() && (IsIdentChar(line[j]) || line[j] == '.' ||
                                           ((line[j] == '+' || line[j] == '-') && j > i &&
                                            (line[j - 1] == 'e' || line[j - 1] == 'E') &&
                                            line.compare(i, 2, "0x") != 0)))
                    ++j;
                t.eKind = Tok::kNumber;
                t.s = line.substr(i, j - i);
                i = j;
            }
            else
            {
                t.eKind = Tok::kPunct;
                size_t n = 1;
                for (const char* psz : c_apszPuncts)
                    if (line.compare(i, std::strlen(psz), psz) == 0)
                    {
                        n = std::strlen(psz);
                        break;
                    }
                t.s = line.substr(i, n);
                if (n == 1 && !std::strchr("{}()[];,.:?+-*/%<>=!~&|^", c))
                    bBad = true;
                i += n;
            }
            out.push_back(std::move(t));
        }
    }

    // Appends t to out, replaced by its macro body as far as that can be expanded. The names being
    // expanded sit in active, so "#define A B" with "#define B A" turns A into B and back into A,
    // which is then left as it is.
    void Expand(const Tok& t, std::vector<Tok>& out, std::vector<std::string>& active)
    {
        // Checked on every call, including the recursive ones, because a few short macros that use
        // one another several times can multiply into a huge token list.
        if (out.size() >= kMaxTokens)
        {
            if (!bFailed)
                Error(t.uLine, "program too long");
            return;
        }
        auto it = t.eKind == Tok::kIdent ? macros.find(t.s) : macros.end();
        if (it == macros.end() || std::find(active.begin(), active.end(), t.s) != active.end() ||
            active.size() >= 16)
        {
            out.push_back(t);
            return;
        }
        active.push_back(t.s);
        // The body token is taken by value because its line is overwritten; the stored macro must
        // keep its own tokens for the next use.
        for (Tok body : it->second)
        {
            body.uLine = t.uLine;
            Expand(body, out, active);
            if (bFailed)
                break;
        }
        active.pop_back();
    }

    // #if expressions: integers, defined, names (macro values), ! && || and
    // comparisons, with brackets.
    struct CondReader
    {
        const std::vector<Tok>& t;
        size_t i = 0;
        uint32_t uDepth = 0;
        bool bBad = false;
        const Tok& Peek() const
        {
            static const Tok c_End;
            return i < t.size() ? t[i] : c_End;
        }
        bool Accept(const char* psz)
        {
            if (Peek().eKind == Tok::kPunct && Peek().s == psz)
            {
                ++i;
                return true;
            }
            return false;
        }
        // Handles a number, a name, a bracketed expression or a prefix operator. Nesting of
        // brackets and prefix operators both come back through here, so the depth counter bounds
        // the recursion; when it trips, bBad makes the whole expression fail and the returned 0 is
        // not used.
        long Primary()
        {
            if (++uDepth > kMaxDepth)
            {
                bBad = true;
                return 0;
            }
            long v = 0;
            if (Accept("!"))
                v = !Primary();
            else if (Accept("-"))
                v = -Primary();
            else if (Accept("("))
            {
                v = Or();
                if (!Accept(")"))
                    bBad = true;
            }
            else if (Peek().eKind == Tok::kNumber)
                v = std::strtol(t[i++].s.c_str(), nullptr, 0);
            else if (Peek().eKind == Tok::kIdent)
                ++i; // an unknown name counts as 0
            else
                bBad = true;
            --uDepth;
            return v;
        }
        // All comparisons share one level and run from left to right: "3 > 2 > 1" first gives 1
        // and then 1 > 1, which is 0.
        long Compare()
        {
            long v = Primary();
            for (;;)
            {
                if (Accept("=="))
                    v = v == Primary();
                else if (Accept("!="))
                    v = v != Primary();
                else if (Accept("<="))
                    v = v <= Primary();
                else if (Accept(">="))
                    v = v >= Primary();
                else if (Accept("<"))
                    v = v < Primary();
                else if (Accept(">"))
                    v = v > Primary();
                else
                    return v;
            }
        }
        long And()
        {
            long v = Compare();
            // The right side is called first on purpose. With "v && Compare()" a false left side
            // would skip the call, its tokens would stay unread, and EvalCondition would reject a
            // valid expression. Or does the same for "||".
            while (Accept("&&"))
                v = Compare() && v;
            return v;
        }
        long Or()
        {
            long v = And();
            while (Accept("||"))
                v = And() || v;
            return v;
        }
    };

    // Builds a token list with "defined" answered and macros expanded, then evaluates it. On an
    // error it returns false after calling Error, so callers must look at bFailed to tell that
    // from a false condition.
    bool EvalCondition(const std::vector<Tok>& raw, uint32_t uLine)
    {
        std::vector<Tok> t;
        for (size_t i = 0; i < raw.size(); ++i)
        {
            // This must come before expansion, or the name asked about would be replaced by its
            // value: with "#define A 0", "defined(A)" has to give 1 although A itself gives 0.
            if (raw[i].eKind == Tok::kIdent && raw[i].s == "defined")
            {
                size_t j = i + 1;
                const bool bParen = j < raw.size() && raw[j].s == "(";
                j += bParen ? 1 : 0;
                if (j >= raw.size() || raw[j].eKind != Tok::kIdent || (bParen && (j + 1 >= raw.size() || raw[j + 1].s != ")")))
                {
                    Error(uLine, "bad 'defined' in #if");
                    return false;
                }
                Tok n;
                n.eKind = Tok::kNumber;
                n.s = macros.count(raw[j].s) ? "1" : "0";
                t.push_back(n);
                // Leaves i on the last token used, the name or the ')', since the loop adds one
                // more.
                i = j + (bParen ? 1 : 0);
                continue;
            }
            std::vector<std::string> active;
            Expand(raw[i], t, active);
        }
        CondReader r{t};
        const long v = r.Or();
        // Leftover tokens count as an error too. "1 + 2" reads the 1 and stops at the '+', which
        // this reader does not know.
        if (r.bBad || r.i != t.size())
        {
            Error(uLine, "cannot read #if expression");
            return false;
        }
        return v != 0;
    }

    // Applies the options, strips comments, runs the directives line by line and leaves the
    // expanded tokens in toks. Options are installed first, so the text can test them, redefine
    // them or remove them with #undef.
    bool Preprocess(const char* pszSource, const char* const* ppszOptions)
    {
        for (const char* const* pp = ppszOptions; pp && *pp; ++pp)
        {
            const std::string strOption = *pp;
            // Options of other kinds are passed over without an error, and so is a bare "-D".
            if (strOption.compare(0, 2, "-D") != 0 || strOption.size() < 3)
                continue;
            const size_t eq = strOption.find('=');
            const std::string strName = strOption.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
            std::vector<Tok> body;
            bool bBad = false;
            // "-DNAME" defines NAME as 1, as C compilers do, while "-DNAME=2" takes the text after
            // the first '='. "-D=2" has an empty name and is refused below.
            Lex(eq == std::string::npos ? "1" : strOption.substr(eq + 1), 0, body, bBad);
            if (strName.empty() || !IsIdentStart(strName[0]) || bBad ||
                !std::all_of(strName.begin(), strName.end(), IsIdentChar))
            {
                Error(0, "bad option '" + strOption + "'");
                return false;
            }
            macros[strName] = body;
        }
        // Comments go (newlines stay, so lines keep their numbers) and
        // continued lines are joined.
        const std::string src = pszSource;
        std::string clean;
        clean.reserve(src.size());
        for (size_t i = 0; i < src.size();)
        {
            if (src.compare(i, 2, "//") == 0)
            {
                while (i < src.size() && src[i] != '\n')
                    ++i;
            }
            else if (src.compare(i, 2, "/*") == 0)
            {
                const size_t end = src.find("*/", i + 2);
                // A comment without an end swallows the rest of the text.
                const size_t stop = end == std::string::npos ? src.size() : end + 2;
                for (; i < stop; ++i)
                    if (src[i] == '\n')
                        clean += '\n';
                clean += ' ';
            }
            else if (src[i] == '\\' && i + 1 < src.size() && src[i + 1] == '\n')
            {
                i += 2;
                clean += ' ';
            }
            else if (src[i] == '\r')
                ++i;
            else
                clean += src[i++];
        }
        // One open conditional. bActive says whether its current branch is read, bTaken whether
        // some branch has been chosen already, and bElse whether #else has been seen, after which
        // another #elif or #else is an error.
        struct Cond
        {
            bool bActive, bTaken, bElse;
        };
        std::vector<Cond> conds;
        uint32_t uLine = 0;
        size_t pos = 0;
        while (pos <= clean.size() && !bFailed)
        {
            size_t nl = clean.find('\n', pos);
            if (nl == std::string::npos)
                nl = clean.size();
            const std::string line = clean.substr(pos, nl - pos);
            pos = nl + 1;
            ++uLine;
            // Taken before a directive on this line changes the stack. The top entry is enough,
            // because a nested block is made active only when the one around it is.
            const bool bActive = conds.empty() || conds.back().bActive;
            const size_t first = line.find_first_not_of(" \t\f\v");
            if (first != std::string::npos && line[first] == '#')
            {
                std::vector<Tok> d;
                bool bBad = false;
                Lex(line.substr(first + 1), uLine, d, bBad);
                const std::string strDirective = d.empty() ? "" : d[0].s;
                std::vector<Tok> rest(d.begin() + (d.empty() ? 0 : 1), d.end());
                if (strDirective == "ifdef" || strDirective == "ifndef" || strDirective == "if")
                {
                    if (conds.size() >= 32)
                    {
                        Error(uLine, "conditionals nested too deep");
                        return false;
                    }
                    bool bValue = false;
                    // Inside a skipped block the condition is not evaluated, so an expression this
                    // reader cannot handle does no harm there. The entry is still pushed so that
                    // its #endif has something to remove.
                    if (bActive)
                    {
                        if (strDirective == "if")
                            bValue = EvalCondition(rest, uLine);
                        else if (rest.size() == 1 && rest[0].eKind == Tok::kIdent)
                            bValue = (macros.count(rest[0].s) != 0) == (strDirective == "ifdef");
                        else
                            Error(uLine, "#" + strDirective + " needs one name");
                    }
                    conds.push_back({bActive && bValue, bValue, false});
                }
                else if (strDirective == "elif" || strDirective == "else")
                {
                    if (conds.empty() || conds.back().bElse)
                    {
                        Error(uLine, "#" + strDirective + " without #if");
                        return false;
                    }
                    Cond& c = conds.back();
                    // The state of the block around this one, found one below the top of the
                    // stack. Without it, the #else of a conditional inside a skipped block would
                    // switch the text back on.
                    const bool bOuter = conds.size() < 2 || conds[conds.size() - 2].bActive;
                    bool bValue = !c.bTaken;
                    // The order of the tests matters: once a branch was taken, or when the outer
                    // block is off, the expression is not evaluated and cannot raise an error.
                    if (strDirective == "elif")
                        bValue = bValue && bOuter && EvalCondition(rest, uLine);
                    else
                        c.bElse = true;
                    c.bActive = bOuter && bValue;
                    c.bTaken = c.bTaken || bValue;
                }
                else if (strDirective == "endif")
                {
                    if (conds.empty())
                    {
                        Error(uLine, "#endif without #if");
                        return false;
                    }
                    conds.pop_back();
                }
                else if (!bActive)
                {
                }
                else if (strDirective == "define")
                {
                    // Macros with arguments are told apart by the missing space, as in C. "#define
                    // F(x) x" is refused, whereas "#define F (1)" has a space before the bracket
                    // and defines F as "(1)". The tokens alone do not show this, so the line
                    // itself is searched.
                    if (rest.empty() || rest[0].eKind != Tok::kIdent)
                        Error(uLine, "#define needs a name");
                    else if (rest.size() > 1 && rest[1].s == "(" &&
                             line.find(rest[0].s + "(", first) != std::string::npos)
                        Error(uLine, "macros with arguments are not supported");
                    else if (bBad)
                        Error(uLine, "unexpected character");
                    else
                        macros[rest[0].s] = std::vector<Tok>(rest.begin() + 1, rest.end());
                }
                else if (strDirective == "undef")
                {
                    if (!rest.empty())
                        macros.erase(rest[0].s);
                }
                else if (strDirective == "pragma" || strDirective == "line" || strDirective.empty())
                {
                }
                else
                    Error(uLine, "unsupported directive #" + strDirective);
                continue;
            }
            if (!bActive)
                continue;
            std::vector<Tok> lineToks;
            bool bBad = false;
            Lex(line, uLine, lineToks, bBad);
            if (bBad)
            {
                Error(uLine, "unexpected character");
                return false;
            }
            // Each token is expanded by itself with a fresh list of active names, so the same
            // macro can be used several times on one line.
            for (const Tok& t : lineToks)
            {
                std::vector<std::string> active;
                Expand(t, toks, active);
                if (bFailed)
                    return false;
            }
        }
        if (!conds.empty() && !bFailed)
            Error(uLine, "#if without #endif");
        // The closing kEnd token is what Peek returns at and beyond the end. Reading code relies
        // on its being there.
        Tok end;
        end.uLine = uLine;
        toks.push_back(end);
        return !bFailed;
    }

    // ---------------------------------------------------------------------
    // Declarations

    size_t i = 0;
    // Looking ahead past the end gives the final kEnd token again, so callers can test a few
    // tokens ahead without checking bounds. The list must not be empty, which Preprocess ensures
    // when it succeeds.
    const Tok& Peek(size_t n = 0) const { return toks[std::min(i + n, toks.size() - 1)]; }
    bool IsPunct(const char* psz, size_t n = 0) const { return Peek(n).eKind == Tok::kPunct && Peek(n).s == psz; }
    bool Expect(const char* psz)
    {
        if (IsPunct(psz))
        {
            ++i;
            return true;
        }
        Error(Peek().uLine, std::string("expected '") + psz + "' before '" + Peek().s + "'");
        return false;
    }
    bool ExpectIdent(std::string& s)
    {
        if (Peek().eKind != Tok::kIdent)
        {
            Error(Peek().uLine, "expected a name before '" + Peek().s + "'");
            return false;
        }
        s = toks[i++].s;
        return true;
    }

    int32_t FindStruct(const std::string& s) const
    {
        for (size_t k = 0; k < structs.size(); ++k)
            if (structs[k].strName == s)
                return static_cast<int32_t>(k);
        return -1;
    }

    // Struct names count as soon as ReadStruct has stored them, so a struct must be declared
    // before it is used, and cannot contain itself.
    bool IsType(const Tok& t) const
    {
        XShaderType ty;
        return t.eKind == Tok::kIdent && (ParseTypeName(t.s, ty) || FindStruct(t.s) >= 0);
    }

    bool ReadType(XShaderType& t)
    {
        if (Peek().eKind == Tok::kIdent)
        {
            if (ParseTypeName(Peek().s, t))
            {
                ++i;
                return true;
            }
            const int32_t n = FindStruct(Peek().s);
            if (n >= 0)
            {
                t = XShaderType{};
                t.eBase = XShaderType::kStruct;
                t.nStruct = n;
                ++i;
                return true;
            }
        }
        Error(Peek().uLine, "unknown type '" + Peek().s + "'");
        return false;
    }

    // "[N]" or "[]" after a name.
    bool ReadArray(int32_t& nArray)
    {
        // Leaves nArray at -1 when there is no bracket, sets 0 for "[]" and the number for "[N]".
        // An explicit "[0]" is refused, which keeps 0 free to mean unsized.
        nArray = -1;
        if (!IsPunct("["))
            return true;
        ++i;
        if (IsPunct("]"))
        {
            ++i;
            nArray = 0;
            return true;
        }
        if (Peek().eKind != Tok::kNumber)
        {
            Error(Peek().uLine, "array sizes must be numbers");
            return false;
        }
        char* pEnd = nullptr;
        const long v = std::strtol(Peek().s.c_str(), &pEnd, 0);
        // The pEnd test refuses numbers with something left over, such as "4f" or "2.5", which
        // strtol would otherwise cut short.
        if (*pEnd || v < 1 || v > kMaxArray)
        {
            Error(Peek().uLine, "bad array size '" + Peek().s + "'");
            return false;
        }
        ++i;
        nArray = static_cast<int32_t>(v);
        return Expect("]");
    }

    // ": SEMANTIC" or ": register(...)" after a declarator.
    bool ReadSemantic(std::string& strSemantic)
    {
        if (!IsPunct(":"))
            return true;
        ++i;
        std::string s;
        if (!ExpectIdent(s))
            return false;
        if (IsPunct("("))
        {
            // register(c0) and the like place parameters by hand: ignored.
            ++i;
            while (!IsPunct(")") && Peek().eKind != Tok::kEnd)
                ++i;
            return Expect(")");
        }
        // Upper case once here, so that the stage tables can compare exactly: "Position" and
        // "POSITION" are the same semantic.
        std::transform(s.begin(), s.end(), s.begin(), [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        strSemantic = s;
        return true;
    }

    bool ReadStruct()
    {
        ++i; // struct
        Struct s;
        if (!ExpectIdent(s.strName) || !Expect("{"))
            return false;
        // After the name and '{' were read, the name is two tokens back. Checking it against the
        // types also stops a struct from taking a built-in name such as "float4".
        if (FindStruct(s.strName) >= 0 || IsType(toks[i - 2]))
        {
            Error(Peek().uLine, "'" + s.strName + "' is already a type");
            return false;
        }
        while (!IsPunct("}") && !bFailed)
        {
            if (Peek().eKind == Tok::kEnd)
            {
                Error(Peek().uLine, "struct without end");
                return false;
            }
            XShaderType t;
            if (!ReadType(t))
                return false;
            // One type may serve several members: "float3 a, b[2];" runs this loop twice with the
            // same t, and the array size and semantic belong to the single member.
            for (;;)
            {
                Field f;
                f.type = t;
                if (!ExpectIdent(f.strName) || !ReadArray(f.nArray) || !ReadSemantic(f.strSemantic))
                    return false;
                if (f.nArray == 0)
                {
                    Error(Peek().uLine, "struct members need an array size");
                    return false;
                }
                if (s.members.size() >= 256)
                {
                    Error(Peek().uLine, "too many struct members");
                    return false;
                }
                s.members.push_back(f);
                if (!IsPunct(","))
                    break;
                ++i;
            }
            if (!Expect(";"))
                return false;
        }
        ++i; // }
        if (!Expect(";"))
            return false;
        if (structs.size() >= 256)
        {
            Error(Peek().uLine, "too many structs");
            return false;
        }
        structs.push_back(std::move(s));
        // The declaration is recorded at this point of the text, because GLSL too needs a type to
        // be declared before its use and Translate writes decls in order.
        decls.push_back({Decl::kStruct, static_cast<int32_t>(structs.size() - 1), 0, 0});
        return true;
    }

    // Skips to the matching closing bracket of the one at i.
    bool SkipBalanced(size_t& k, size_t end) const
    {
        // Expects k on an opening bracket and leaves it on the closing one, not after it. The
        // three kinds share one counter, so "(]" counts as balanced here. On false, k is at end or
        // on a stray closing bracket and should not be used.
        uint32_t uDepth = 0;
        for (; k < end; ++k)
        {
            const Tok& t = toks[k];
            if (t.eKind != Tok::kPunct)
                continue;
            if (t.s == "(" || t.s == "[" || t.s == "{")
                ++uDepth;
            else if (t.s == ")" || t.s == "]" || t.s == "}")
            {
                if (uDepth == 0)
                    return false;
                if (--uDepth == 0)
                    return true;
            }
        }
        return false;
    }

    // Called with i on the '('. Reads the parameters and the semantic of the result, then either a
    // ';' or a body. The body is only skipped and its range kept, so unsupported constructs inside
    // it are reported by Translate and not by Parse.
    bool ReadFunction(const XShaderType& ret, const std::string& strName)
    {
        Function f;
        f.strName = strName;
        f.ret = ret;
        ++i; // (
        // "f()" and "f(void)" both mean no parameters; in the second case this steps over "void"
        // so that i is on the ')' either way.
        if (IsPunct(")") || (Peek().s == "void" && IsPunct(")", 1)))
            i += IsPunct(")") ? 0 : 1;
        while (!IsPunct(")") && !bFailed)
        {
            Function::Param p;
            bool bSawDirection = false;
            while (Peek().eKind == Tok::kIdent)
            {
                const std::string& s = Peek().s;
                if (s == "in" || s == "out" || s == "inout")
                {
                    // "in" gives true and false, "out" gives false and true, and "inout" gives
                    // true for both. A parameter without a word keeps the default, which is input.
                    p.bIn = s != "out";
                    p.bOut = s != "in";
                    bSawDirection = true;
                }
                else if (s == "uniform")
                    p.bUniform = true;
                else if (s != "const")
                    break;
                ++i;
            }
            if (p.bUniform && bSawDirection)
            {
                Error(Peek().uLine, "a uniform parameter has no direction");
                return false;
            }
            if (!ReadType(p.field.type) || !ExpectIdent(p.field.strName) || !ReadArray(p.field.nArray) ||
                !ReadSemantic(p.field.strSemantic))
                return false;
            if (IsPunct("="))
            {
                Error(Peek().uLine, "parameter defaults are not supported");
                return false;
            }
            if (f.params.size() >= 64)
            {
                Error(Peek().uLine, "too many parameters");
                return false;
            }
            f.params.push_back(p);
            if (!IsPunct(","))
                break;
            ++i;
        }
        if (!Expect(")") || !ReadSemantic(f.strSemantic))
            return false;
        if (IsPunct(";"))
        {
            ++i;
            functions.push_back(f);
            decls.push_back({Decl::kFunction, static_cast<int32_t>(functions.size() - 1), 0, 0});
            return true;
        }
        if (!IsPunct("{"))
            return Expect("{");
        size_t k = i;
        if (!SkipBalanced(k, toks.size()))
        {
            Error(Peek().uLine, "function body without end");
            return false;
        }
        f.uBodyBegin = i + 1;
        f.uBodyEnd = k;
        f.bDefined = true;
        i = k + 1;
        if (functions.size() >= 1024)
        {
            Error(Peek().uLine, "too many functions");
            return false;
        }
        functions.push_back(f);
        decls.push_back({Decl::kFunction, static_cast<int32_t>(functions.size() - 1), 0, 0});
        return true;
    }

    // Reads the declarators after one type, as in "float a = 1, b;", with i just behind the first
    // name. What is neither static nor const becomes a uniform and gets a root, whether or not the
    // word "uniform" was written.
    bool ReadGlobal(size_t uStart, bool bStatic, bool bConst, const XShaderType& t, std::string strName)
    {
        for (;;)
        {
            Field f;
            f.type = t;
            f.strName = strName;
            if (!ReadArray(f.nArray) || !ReadSemantic(f.strSemantic))
                return false;
            // Marks where an initialiser would start. If i has not moved by the time the
            // declaration is recorded, there was none.
            const size_t uInit = i;
            if (IsPunct("="))
            {
                ++i;
                if (IsPunct("{"))
                {
                    Error(Peek().uLine, "brace initialisers are not supported");
                    return false;
                }
                while (!IsPunct(",") && !IsPunct(";") && !bFailed)
                {
                    if (Peek().eKind == Tok::kEnd)
                        return Expect(";");
                    // Brackets are stepped over as a whole so that the commas in "float3(1, 0, 0)"
                    // do not end the declarator. SkipBalanced stops on the closing bracket and the
                    // increment below moves past it.
                    if (IsPunct("(") || IsPunct("["))
                    {
                        size_t k = i;
                        if (!SkipBalanced(k, toks.size()))
                            return Expect(")");
                        i = k;
                    }
                    ++i;
                }
            }
            globalTypes[f.strName] = t;
            Decl d{Decl::kGlobal, -1, uStart, i};
            d.uBegin = uInit; // initialiser tokens (from '=') of this declarator
            if (!bStatic && !bConst)
            {
                // A uniform array with an initialiser is refused, as is a uniform of type void.
                if (t.eBase == XShaderType::kVoid || (f.nArray >= 0 && uInit != i))
                {
                    Error(Peek().uLine, "bad uniform '" + f.strName + "'");
                    return false;
                }
                if (roots.size() >= 1024)
                {
                    Error(Peek().uLine, "too many parameters");
                    return false;
                }
                Root r;
                r.field = f;
                roots.push_back(r);
                d.nRoot = static_cast<int32_t>(roots.size() - 1);
            }
            else
            {
                if (f.nArray == 0)
                {
                    Error(Peek().uLine, "arrays need a size");
                    return false;
                }
                // Globals that are not parameters keep their declaration
                // as written: the struct index names the kind.
                d.nIndex = bConst ? 1 : 0;
                d.nRoot = -1;
                staticFields.push_back(f);
            }
            d.eKind = Decl::kGlobal;
            decls.push_back(d);
            // Exactly one entry per global declaration, beside the push to decls above. Translate
            // walks the two lists with a separate counter, so a push to one without the other
            // would shift the fields of all later globals.
            declFields.push_back(f);
            if (!IsPunct(","))
                break;
            ++i;
            if (!ExpectIdent(strName))
                return false;
        }
        return Expect(";");
    }
    std::vector<Field> staticFields;
    std::vector<Field> declFields; // the field of every global declaration, in decls order of globals

    // Reads the text as a series of structs, functions and globals until the end token. A function
    // and a global look the same up to the name; the '(' after it decides.
    bool ReadProgram()
    {
        while (Peek().eKind != Tok::kEnd && !bFailed)
        {
            if (IsPunct(";"))
            {
                ++i;
                continue;
            }
            if (Peek().s == "struct")
            {
                if (!ReadStruct())
                    return false;
                continue;
            }
            const size_t uStart = i;
            bool bStatic = false, bConst = false;
            while (Peek().eKind == Tok::kIdent)
            {
                // Qualifiers may come in any order. Apart from static and const they are accepted
                // and dropped, because they change nothing in how the declaration is handled.
                const std::string& s = Peek().s;
                if (s == "static")
                    bStatic = true;
                else if (s == "const")
                    bConst = true;
                else if (s != "uniform" && s != "extern" && s != "inline" && s != "shared")
                    break;
                ++i;
            }
            XShaderType t;
            std::string strName;
            if (!ReadType(t) || !ExpectIdent(strName))
                return false;
            if (IsType(toks[i - 1]))
            {
                Error(Peek().uLine, "'" + strName + "' cannot be used as a name");
                return false;
            }
            if (IsPunct("("))
            {
                if (!ReadFunction(t, strName))
                    return false;
            }
            else if (!ReadGlobal(uStart, bStatic, bConst, t, strName))
                return false;
        }
        return !bFailed;
    }

    // Names used in function bodies, for "is this parameter referenced".
    void CollectUses()
    {
        // Looks at every defined function, whether or not the entry function reaches it, so a
        // uniform used in an uncalled helper also counts as referenced.
        for (const Function& f : functions)
            for (size_t k = f.uBodyBegin; k < f.uBodyEnd; ++k)
                if (toks[k].eKind == Tok::kIdent)
                {
                    if (k > 0 && toks[k - 1].s == ".")
                        usedMembers.insert(toks[k].s);
                    else
                        usedNames.insert(toks[k].s);
                }
    }

    // Picks the entry, adds its parameters to the roots behind the globals and numbers the
    // samplers. It needs the sets built by CollectUses, so it must run after it and once per
    // parse, since it appends to roots.
    bool SetUpEntry()
    {
        // The loop does not stop at the first match, so of several definitions with this name the
        // last one becomes the entry. Prototypes are ignored.
        for (size_t k = 0; k < functions.size(); ++k)
            if (functions[k].strName == strEntry && functions[k].bDefined)
                nEntry = static_cast<int32_t>(k);
        if (nEntry < 0)
        {
            Error(Peek().uLine, "entry function '" + strEntry + "' not found");
            return false;
        }
        const Function& f = functions[static_cast<size_t>(nEntry)];
        // Inputs are local to the entry function, so their use is judged by its body alone; the
        // same word in another function means something else.
        std::set<std::string> entryNames;
        for (size_t k = f.uBodyBegin; k < f.uBodyEnd; ++k)
            if (toks[k].eKind == Tok::kIdent && !(k > 0 && toks[k - 1].s == "."))
                entryNames.insert(toks[k].s);
        for (size_t p = 0; p < f.params.size(); ++p)
        {
            const Function::Param& param = f.params[p];
            if (param.bUniform)
            {
                Root r;
                r.field = param.field;
                r.nParam = static_cast<int32_t>(p);
                roots.push_back(r);
                continue;
            }
            // Pure outputs get no root: they cannot be set from outside, so there is no parameter
            // for a path to find.
            if (param.bIn)
            {
                Root r;
                r.field = param.field;
                r.eKind = XShaderParameterInfo::kInput;
                r.nParam = static_cast<int32_t>(p);
                r.bReferenced = entryNames.count(param.field.strName) != 0;
                roots.push_back(r);
            }
        }
        // Units are given out in root order, also to samplers that are not referenced, so a
        // sampler's unit does not depend on whether the bodies use it. A sampler inside a struct
        // is not a root and gets none.
        int32_t nUnit = 0;
        for (Root& r : roots)
        {
            if (r.eKind == XShaderParameterInfo::kUniform)
                r.bReferenced = r.bReferenced || usedNames.count(r.field.strName) != 0;
            if (r.eKind == XShaderParameterInfo::kUniform && r.field.type.IsSampler())
                r.nSamplerUnit = nUnit++;
        }
        // Entry parameters declared as uniforms come after the globals in
        // the root list but keep their place in the sampler order: they
        // are declared after the globals in the text too.
        return true;
    }

    // ---------------------------------------------------------------------
    // Writing GLSL

    std::string Rename(const std::string& s)
    {
        // Comes first because the entry is often called "main", which is also in the reserved
        // list. The GLSL text has its own main that calls this function, so the name must be free.
        if (s == strEntry)
            return "qor_entry";
        // GLSL keeps "gl_" and names with a double underscore for itself, and "qor_" is the prefix
        // of the names made up here, so a program's own name of that form could clash with them.
        bool bReserved = s.compare(0, 3, "gl_") == 0 || s.compare(0, 4, "qor_") == 0 || s.find("__") != std::string::npos;
        for (const char* psz : c_apszReserved)
            bReserved = bReserved || s == psz;
        if (!bReserved)
            return s;
        auto it = renamed.find(s);
        if (it != renamed.end())
            return it->second;
        // The number is the map's size before the insertion, so the first renamed name is
        // "qor_r0", the next "qor_r1", and no two are alike.
        const std::string strNew = "qor_r" + std::to_string(renamed.size());
        renamed[s] = strNew;
        return strNew;
    }

    static std::string GlslType(const XShaderType& t, const std::vector<Struct>& structs)
    {
        switch (t.eBase)
        {
        case XShaderType::kVoid:
            return "void";
        case XShaderType::kSampler1D:
            return "sampler1D";
        case XShaderType::kSampler2D:
            return "sampler2D";
        case XShaderType::kSampler3D:
            return "sampler3D";
        case XShaderType::kSamplerCube:
            return "samplerCube";
        case XShaderType::kStruct:
            return structs[static_cast<size_t>(t.nStruct)].strName;
        default:
            break;
        }
        // The numbers are written in the same order but change meaning: float3x4 has three rows,
        // while GLSL's mat3x4 has three columns of four. That is how rows become columns, and why
        // m[i] still gives row i as a vec4.
        if (t.uCols)
        {
            if (t.uRows == t.uCols)
                return "mat" + std::to_string(t.uRows);
            return "mat" + std::to_string(t.uRows) + "x" + std::to_string(t.uCols);
        }
        const char* pszScalar = t.eBase == XShaderType::kFloat ? "float" : t.eBase == XShaderType::kInt ? "int" : "bool";
        const char* pszVector = t.eBase == XShaderType::kFloat ? "vec" : t.eBase == XShaderType::kInt ? "ivec" : "bvec";
        return t.uRows == 1 ? std::string(pszScalar) : pszVector + std::to_string(t.uRows);
    }

    std::string TypeName(const XShaderType& t)
    {
        if (t.eBase == XShaderType::kStruct)
            return Rename(structs[static_cast<size_t>(t.nStruct)].strName);
        // GLSL has no matrix with a single row or column. The returned "float" only lets the
        // caller finish its string; the recorded error makes Translate fail.
        if (t.uCols && (t.uRows < 2 || t.uCols < 2))
        {
            Error(0, "matrices need at least two rows and two columns");
            return "float";
        }
        return GlslType(t, structs);
    }

    // A number as GLSL writes it: no suffixes.
    std::string Number(const Tok& t)
    {
        // GLSL 1.20 is strict about numbers: "1.0f" becomes "1.0", "0.5h" becomes "0.5" and "2.f"
        // first becomes "2." and then "2.0".
        std::string s = t.s;
        const bool bHex = s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        // Hexadecimal numbers keep their last characters, since 'f' is a digit in them: "0x1F"
        // must not become "0x1".
        if (!bHex)
            while (!s.empty() && std::strchr("fFhHlLuU", s.back()))
                s.pop_back();
        if (s.empty() || s == ".")
        {
            Error(t.uLine, "bad number '" + t.s + "'");
            return "0";
        }
        if (!bHex && s.back() == '.')
            s += "0";
        return s;
    }

    // The end (one past) of the operand of a cast starting at k.
    size_t OperandEnd(size_t k, size_t end)
    {
        // A cast binds as tightly as a prefix operator, so signs belong to the operand: in
        // "(float)-a * b" the operand is "-a". The result end + 1 means no operand could be read;
        // Emit tests for it.
        while (k < end && toks[k].eKind == Tok::kPunct && (toks[k].s == "-" || toks[k].s == "+" || toks[k].s == "!" || toks[k].s == "~"))
            ++k;
        if (k >= end)
            return k;
        if (toks[k].s == "(")
        {
            if (!SkipBalanced(k, end))
                return end + 1;
            ++k;
        }
        else if (toks[k].eKind == Tok::kIdent || toks[k].eKind == Tok::kNumber)
            ++k;
        else
            return end + 1;
        // Takes what follows the first part as long as it is a call, an index or a member, so
        // "(float3)f(x).rgb * 2" casts "f(x).rgb" and leaves "* 2" outside.
        while (k < end)
        {
            if (toks[k].s == "(" || toks[k].s == "[")
            {
                if (!SkipBalanced(k, end))
                    return end + 1;
                ++k;
            }
            else if (toks[k].s == "." && k + 1 < end && toks[k + 1].eKind == Tok::kIdent)
                k += 2;
            else
                break;
        }
        return k;
    }

    // The arguments of the call whose '(' is at k: ranges split at the
    // top-level commas; k ends on the ')'.
    bool CallArgs(size_t& k, size_t end, std::vector<std::pair<size_t, size_t>>& args)
    {
        // Finds the closing bracket first, then splits in a second pass over the tokens between.
        // The depth count keeps the comma in "mul(f(a, b), c)" from splitting the inner call,
        // which gives two ranges.
        size_t close = k;
        if (!SkipBalanced(close, end))
        {
            Error(toks[k].uLine, "unbalanced brackets");
            return false;
        }
        size_t uStart = k + 1;
        uint32_t uDepth = 0;
        for (size_t j = k + 1; j < close; ++j)
        {
            const std::string& s = toks[j].s;
            if (toks[j].eKind != Tok::kPunct)
                continue;
            if (s == "(" || s == "[" || s == "{")
                ++uDepth;
            else if (s == ")" || s == "]" || s == "}")
                --uDepth;
            else if (s == "," && uDepth == 0)
            {
                args.emplace_back(uStart, j);
                uStart = j + 1;
            }
        }
        // "f()" yields no arguments, while "f(a,)" yields a second, empty one, so a count check
        // sees the stray comma.
        if (uStart < close || !args.empty())
            args.emplace_back(uStart, close);
        k = close;
        return true;
    }

    // Rewrites tokens [b, e) of a function body or initialiser.
    std::string Emit(size_t b, size_t e, uint32_t uDepth, std::map<std::string, XShaderType>& locals)
    {
        // Turns a token range into GLSL text and calls itself for the arguments of rewritten
        // constructs. locals is shared across these calls and filled as declarations are met, so a
        // variable's type is known to the statements that follow it.
        std::string out;
        if (uDepth > kMaxDepth)
        {
            Error(toks[std::min(b, toks.size() - 1)].uLine, "expression nested too deep");
            return out;
        }
        auto put = [&](const std::string& s) {
            // A space between the pieces keeps tokens from running together. Nothing here writes a
            // newline, so a function body comes out as one long line.
            if (!out.empty())
                out += ' ';
            out += s;
        };
        // Each branch that consumes more than one token leaves k on the last one it used, because
        // the loop adds one.
        for (size_t k = b; k < e && !bFailed; ++k)
        {
            const Tok& t = toks[k];
            const bool bCall = k + 1 < e && toks[k + 1].s == "(";
            XShaderType ty;
            if (t.eKind == Tok::kNumber)
                put(Number(t));
            else if (t.eKind == Tok::kPunct)
            {
                // A cast: "(" type ")" operand.
                if (t.s == "(" && k + 2 < e && toks[k + 2].s == ")" && toks[k + 1].eKind == Tok::kIdent &&
                    ParseTypeName(toks[k + 1].s, ty) && ty.IsNumeric())
                {
                    // The type and its brackets take tokens k to k + 2, so the operand starts at k
                    // + 3. "(float3)a.b" becomes "vec3(a . b)".
                    const size_t uEnd = OperandEnd(k + 3, e);
                    if (uEnd > e || uEnd == k + 3)
                    {
                        Error(t.uLine, "cannot read the cast's operand");
                        return out;
                    }
                    put(TypeName(ty) + "(" + Emit(k + 3, uEnd, uDepth + 1, locals) + ")");
                    k = uEnd - 1;
                }
                else
                    put(t.s);
            }
            else if (t.s == "mul" && bCall)
            {
                // The arguments change places and each is bracketed, because it may be a sum. For
                // a float3x4 m and a float4 v, mul(m, v) becomes "((v) * (m))": a vec4 times three
                // columns of four, which gives the vec3 expected from three rows.
                std::vector<std::pair<size_t, size_t>> args;
                ++k;
                if (!CallArgs(k, e, args))
                    return out;
                if (args.size() != 2)
                {
                    Error(t.uLine, "mul takes two arguments");
                    return out;
                }
                // Matrices are held transposed: mul(a, b) is b * a.
                put("((" + Emit(args[1].first, args[1].second, uDepth + 1, locals) + ") * (" +
                    Emit(args[0].first, args[0].second, uDepth + 1, locals) + "))");
            }
            else if (t.s == "saturate" && bCall)
            {
                std::vector<std::pair<size_t, size_t>> args;
                ++k;
                if (!CallArgs(k, e, args))
                    return out;
                if (args.size() != 1)
                {
                    Error(t.uLine, "saturate takes one argument");
                    return out;
                }
                put("clamp(" + Emit(args[0].first, args[0].second, uDepth + 1, locals) + ", 0.0, 1.0)");
            }
            else if (ParseTypeName(t.s, ty))
            {
                put(TypeName(ty));
                // A declaration: "type name [= value]"; a vector or
                // matrix given a single number is filled with it.
                if (k + 1 < e && toks[k + 1].eKind == Tok::kIdent && !bCall)
                {
                    // Remembered for the assignment rule at the end of this loop. A later
                    // declaration of the same name replaces the earlier type, so a local hides a
                    // parameter or global.
                    locals[toks[k + 1].s] = ty;
                    if (k + 4 < e && toks[k + 2].s == "=" && toks[k + 3].eKind == Tok::kNumber &&
                        (toks[k + 4].s == ";" || toks[k + 4].s == ",") && ty.Components() > 1)
                    {
                        // "float3 v = 0;" becomes "vec3 v = vec3(0)", since GLSL does not turn one
                        // number into a vector. Moving k by 3 puts it on the number, and the ';'
                        // or ',' is then written by the loop.
                        put(Rename(toks[k + 1].s));
                        put("=");
                        put(TypeName(ty) + "(" + Number(toks[k + 3]) + ")");
                        k += 3;
                    }
                }
            }
            else if (FindStruct(t.s) >= 0)
                put(Rename(t.s));
            else if (t.s == "static" || t.s == "inline")
            {
            }
            else if (t.s == "struct" || t.s == "uniform" || t.s == "typedef" || t.s == "asm")
            {
                Error(t.uLine, "'" + t.s + "' is not supported inside functions");
                return out;
            }
            else
            {
                const bool bMember = k > b && toks[k - 1].s == ".";
                std::string s = bMember ? t.s : Rename(t.s);
                // Only names followed by '(' are looked up, so a variable that happens to be
                // called "frac" keeps its name while the call frac(x) becomes fract(x).
                if (bCall && !bMember)
                    for (const auto& call : c_aRenamedCalls)
                        if (t.s == call.first)
                            s = call.second;
                if (bMember && t.s.find("__") != std::string::npos)
                    s = Rename(t.s);
                else if (bMember)
                    s = RenameMember(t.s);
                put(s);
                // "v = 0;" for a vector fills it.
                auto it = locals.find(t.s);
                // The tokens before and after must show a whole statement of the form "v = 0;". In
                // "v.x = 0;" the name is not followed by '=', and a longer right side is not a
                // single number, so both pass through unchanged.
                if (!bMember && it != locals.end() && it->second.Components() > 1 && it->second.IsNumeric() &&
                    k + 3 < e && toks[k + 1].s == "=" && toks[k + 2].eKind == Tok::kNumber && toks[k + 3].s == ";" &&
                    (k == b || toks[k - 1].s == ";" || toks[k - 1].s == "{" || toks[k - 1].s == "}"))
                {
                    put("=");
                    put(TypeName(it->second) + "(" + Number(toks[k + 2]) + ")");
                    k += 2;
                }
            }
        }
        return out;
    }

    // Member names are renamed like other names, except swizzles.
    std::string RenameMember(const std::string& s)
    {
        // Swizzles such as "xyz" are not in the reserved list and so pass unchanged. Struct
        // declarations, bodies and parameter paths must all come through this rule, or a member
        // would have different names in them.
        bool bReserved = s.compare(0, 3, "gl_") == 0;
        for (const char* psz : c_apszReserved)
            bReserved = bReserved || s == psz;
        return bReserved ? Rename(s) : s;
    }

    // Writes "type name" with the size behind the name if there is one. Unsized arrays would come
    // out without brackets, so callers refuse nArray 0 beforehand.
    std::string FieldDecl(const Field& f)
    {
        std::string s = TypeName(f.type) + " " + Rename(f.strName);
        if (f.nArray > 0)
            s += "[" + std::to_string(f.nArray) + "]";
        return s;
    }

    // What an entry input of this semantic reads: expression and component
    // count; empty when the stage has no such input.
    std::pair<std::string, uint32_t> InputSource(const std::string& sem, XShaderInputSource* pSource, uint32_t* puIndex)
    {
        auto num = [&](const char* pszPrefix, uint32_t uMax, uint32_t& n) { return SemanticIndex(sem, pszPrefix, uMax, n); };
        uint32_t n = 0;
        // The source and index are reported through the optional pointers for vertex programs,
        // where arrays feed the inputs; for a fragment program they are left untouched.
        if (!bFragment)
        {
            auto set = [&](XShaderInputSource e, uint32_t u) {
                if (pSource)
                    *pSource = e;
                if (puIndex)
                    *puIndex = u;
            };
            if (sem == "POSITION" || sem == "POSITION0" || sem == "ATTR0")
                return set(kShaderInputVertex, 0), std::make_pair(std::string("gl_Vertex"), 4u);
            if (sem == "NORMAL" || sem == "NORMAL0" || sem == "ATTR2")
                return set(kShaderInputNormal, 0), std::make_pair(std::string("gl_Normal"), 3u);
            if (sem == "COLOR" || sem == "COLOR0" || sem == "DIFFUSE" || sem == "ATTR3")
                return set(kShaderInputColor, 0), std::make_pair(std::string("gl_Color"), 4u);
            if (sem == "COLOR1" || sem == "SPECULAR" || sem == "ATTR4")
                return set(kShaderInputSecondaryColor, 0), std::make_pair(std::string("gl_SecondaryColor"), 4u);
            // "TEXCOORD8" is out of range here and therefore falls through to the generic
            // attributes.
            if (num("TEXCOORD", 8, n))
                return set(kShaderInputTexCoord, n), std::make_pair("gl_MultiTexCoord" + std::to_string(n), 4u);
            // Anything else is a generic attribute of its own location.
            auto it = std::find(genericSemantics.begin(), genericSemantics.end(), sem);
            uint32_t uLocation = 0;
            if (it == genericSemantics.end())
            {
                // Locations run from 1 to 15. Location 0 is left out because in GL it is the same
                // input as gl_Vertex. An empty result in the vertex stage means that this supply
                // is used up.
                if (genericSemantics.size() >= 15)
                    return {};
                genericSemantics.push_back(sem);
                // Taken after the push, so the first new semantic gets location 1 and the name
                // "qor_a1". Asking again for the same semantic finds it in the list and gives the
                // same location, which is why numbering depends on the order of the first
                // requests.
                uLocation = static_cast<uint32_t>(genericSemantics.size());
                generics.emplace_back("qor_a" + std::to_string(uLocation), uLocation);
            }
            else
                uLocation = static_cast<uint32_t>(it - genericSemantics.begin()) + 1;
            set(kShaderInputGeneric, uLocation);
            return {"qor_a" + std::to_string(uLocation), 4u};
        }
        if (sem == "COLOR" || sem == "COLOR0" || sem == "COL0" || sem == "DIFFUSE")
            return {"gl_Color", 4u};
        if (sem == "COLOR1" || sem == "COL1" || sem == "SPECULAR")
            return {"gl_SecondaryColor", 4u};
        if (num("TEXCOORD", 8, n) || num("TEX", 8, n))
            return {"gl_TexCoord[" + std::to_string(n) + "]", 4u};
        if (sem == "POSITION" || sem == "WPOS")
            return {"gl_FragCoord", 4u};
        if (sem == "FOG" || sem == "FOGC")
            return {"gl_FogFragCoord", 1u};
        // Cg-style facing is a signed number and GLSL's is a bool, hence the choice. The outer
        // brackets let ReadAs put the expression into a larger one.
        if (sem == "FACE" || sem == "VFACE")
            return {"(gl_FrontFacing ? 1.0 : -1.0)", 1u};
        return {};
    }

    std::pair<std::string, uint32_t> OutputTarget(const std::string& sem)
    {
        auto num = [&](const char* pszPrefix, uint32_t uMax, uint32_t& n) { return SemanticIndex(sem, pszPrefix, uMax, n); };
        uint32_t n = 0;
        if (bFragment)
        {
            // The fragment stage accepts COLOR to COLOR3 and DEPTH. An empty pair means that the
            // stage has no such output, and the caller reports it.
            if (num("COLOR", 4, n))
                return {"gl_FragData[" + std::to_string(n) + "]", 4u};
            if (sem == "DEPTH")
                return {"gl_FragDepth", 1u};
            return {};
        }
        if (sem == "POSITION" || sem == "HPOS")
            return {"gl_Position", 4u};
        if (sem == "COLOR" || sem == "COLOR0" || sem == "COL0" || sem == "DIFFUSE")
            return {"gl_FrontColor", 4u};
        if (sem == "COLOR1" || sem == "COL1" || sem == "SPECULAR")
            return {"gl_FrontSecondaryColor", 4u};
        if (num("TEXCOORD", 8, n) || num("TEX", 8, n))
            return {"gl_TexCoord[" + std::to_string(n) + "]", 4u};
        if (sem == "PSIZE")
            return {"gl_PointSize", 1u};
        if (sem == "FOG" || sem == "FOGC")
            return {"gl_FogFragCoord", 1u};
        return {};
    }

    // The source value converted to a field of type t.
    std::string ReadAs(const std::string& src, uint32_t uSrc, const XShaderType& t, uint32_t uLine)
    {
        if (!t.IsNumeric() || t.uCols)
        {
            Error(uLine, "varying inputs must be scalars or vectors");
            return src;
        }
        // Examples: a float3 read from gl_Vertex is "gl_Vertex.xyz", a float4 from the
        // three-component gl_Normal is "vec4(gl_Normal, 1.0)", and a float3 from the fog
        // coordinate is "vec3(gl_FogFragCoord)".
        static const char* const c_apszSwizzle[] = {"", ".x", ".xy", ".xyz", ".xyzw"};
        std::string v;
        if (t.uRows == uSrc)
            v = src;
        else if (t.uRows < uSrc)
            v = src + c_apszSwizzle[t.uRows];
        else if (uSrc == 1)
            v = "vec" + std::to_string(t.uRows) + "(" + src + ")";
        else
            v = "vec" + std::to_string(t.uRows) + "(" + src + (t.uRows - uSrc == 1 ? ", 1.0)" : ", 0.0, 1.0)");
        // The built-in inputs are floats, so int and bool fields get a constructor around the
        // value: an int2 from gl_Color is "ivec2(gl_Color.xy)".
        if (t.eBase != XShaderType::kFloat)
            v = TypeName(t) + "(" + v + ")";
        return v;
    }

    std::string WriteAs(const std::string& v, const XShaderType& t, uint32_t uTarget, uint32_t uLine)
    {
        if (!t.IsNumeric() || t.uCols)
        {
            Error(uLine, "varying outputs must be scalars or vectors");
            return v;
        }
        // The built-in outputs are floats too, so other base types are converted before the size
        // is adjusted.
        std::string f = t.eBase == XShaderType::kFloat ? v : (t.uRows == 1 ? "float" : "vec" + std::to_string(t.uRows)) + std::string("(") + v + ")";
        if (uTarget == t.uRows)
            return f;
        if (uTarget == 1)
            return "(" + f + ").x";
        // Missing components are filled with 0 and the last with 1, so a float2 for a texture
        // coordinate becomes "vec4(v, 0.0, 1.0)". The index is the number of components present;
        // four is handled by the equal-size case above.
        static const char* const c_apszPad[] = {"", ", 0.0, 0.0, 1.0)", ", 0.0, 1.0)", ", 1.0)"};
        return "vec4(" + f + c_apszPad[t.uRows];
    }

    // The varying leaves of a value: a struct's members or the value
    // itself, each with its GLSL path from strBase.
    std::vector<std::pair<std::string, const Field*>> Leaves(const Field& f, const std::string& strBase)
    {
        // Goes one level deep: a struct within the struct comes out as a single leaf. The pointers
        // refer to f or to the stored struct members, so f must outlive the result.
        std::vector<std::pair<std::string, const Field*>> leaves;
        if (f.type.eBase == XShaderType::kStruct)
        {
            for (const Field& m : structs[static_cast<size_t>(f.type.nStruct)].members)
                leaves.emplace_back(strBase + "." + RenameMember(m.strName), &m);
        }
        else
            leaves.emplace_back(strBase, &f);
        return leaves;
    }

    // Every varying input leaf of the entry function, in order.
    template <class F>
    void ForEachEntryInput(F&& fn)
    {
        // Translate and Resolve both walk the inputs through here. The shared order is what makes
        // the locations Resolve reports agree with the attributes Translate declares.
        for (const Function::Param& param : functions[static_cast<size_t>(nEntry)].params)
            if (!param.bUniform && param.bIn)
                for (const auto& leaf : Leaves(param.field, std::string()))
                    fn(*leaf.second);
    }

    // Writes the real main: a local for each varying parameter, filled from the built-in inputs,
    // then the call, then the copies to the outputs. "float4 main(float4 p : POSITION) : POSITION"
    // as a vertex program gives "vec4 qor_p0; qor_p0 = gl_Vertex; vec4 qor_ret =
    // qor_entry(qor_p0); gl_Position = qor_ret;".
    void EmitMain(std::string& out)
    {
        const Function& f = functions[static_cast<size_t>(nEntry)];
        std::string body, after, args;
        for (size_t p = 0; p < f.params.size() && !bFailed; ++p)
        {
            const Function::Param& param = f.params[p];
            const std::string strLocal = "qor_p" + std::to_string(p);
            if (!args.empty())
                args += ", ";
            if (param.bUniform)
            {
                // The uniform is passed by the name under which Translate declares it as a global;
                // it needs no local and no semantic.
                args += Rename(param.field.strName);
                continue;
            }
            args += strLocal;
            if (param.field.nArray >= 0)
            {
                Error(toks[f.uBodyBegin].uLine, "varying parameters cannot be arrays");
                return;
            }
            body += "    " + TypeName(param.field.type) + " " + strLocal + ";\n";
            for (const auto& leaf : Leaves(param.field, strLocal))
            {
                const Field& m = *leaf.second;
                if (m.strSemantic.empty() || m.nArray >= 0)
                {
                    Error(toks[f.uBodyBegin].uLine, "varying '" + m.strName + "' needs a semantic and no array");
                    return;
                }
                // Input and output are tested separately because an inout parameter needs both: it
                // is loaded before the call and stored after it.
                if (param.bIn)
                {
                    auto src = InputSource(m.strSemantic, nullptr, nullptr);
                    if (src.first.empty())
                    {
                        Error(toks[f.uBodyBegin].uLine, "no input " + m.strSemantic + " in this stage");
                        return;
                    }
                    body += "    " + leaf.first + " = " + ReadAs(src.first, src.second, m.type, 0) + ";\n";
                }
                if (param.bOut)
                {
                    auto tgt = OutputTarget(m.strSemantic);
                    if (tgt.first.empty())
                    {
                        Error(toks[f.uBodyBegin].uLine, "no output " + m.strSemantic + " in this stage");
                        return;
                    }
                    // Collected apart from body, since outputs have their values only once the
                    // entry function has returned.
                    after += "    " + tgt.first + " = " + WriteAs(leaf.first, m.type, tgt.second, 0) + ";\n";
                }
            }
        }
        std::string call = "qor_entry(" + args + ");\n";
        if (f.ret.eBase != XShaderType::kVoid)
        {
            call = "    " + TypeName(f.ret) + " qor_ret = " + call;
            // Wraps the result in a Field so that Leaves can treat it like a parameter. The
            // function's own semantic counts for a plain value; a struct's members bring theirs.
            Field whole;
            whole.type = f.ret;
            whole.strName = "return value";
            whole.strSemantic = f.strSemantic;
            for (const auto& leaf : Leaves(whole, "qor_ret"))
            {
                auto tgt = OutputTarget(leaf.second->strSemantic);
                if (tgt.first.empty() || leaf.second->nArray >= 0)
                {
                    Error(toks[f.uBodyBegin].uLine, "no output '" + leaf.second->strSemantic + "' for the " + leaf.second->strName);
                    return;
                }
                after += "    " + tgt.first + " = " + WriteAs(leaf.first, leaf.second->type, tgt.second, 0) + ";\n";
            }
        }
        else
            call = "    " + call;
        out += "void main()\n{\n" + body + call + after + "}\n";
    }

    // Writes the version line, the attributes, the declarations in source order and then main. It
    // can run again after a success, for example with a new array size, because it rebuilds the
    // text and the generic tables from the start.
    bool Translate(std::string& out)
    {
        if (bFailed || nEntry < 0)
            return false;
        out = "#version 120\n";
        generics.clear();
        genericSemantics.clear();
        // Vertex inputs that are not conventional become attributes.
        if (!bFragment)
        {
            // This pass only asks for the sources, which fills generics. It has to come before any
            // text is written, because the attributes are declared ahead of the functions and main
            // uses them.
            bool bTooMany = false;
            ForEachEntryInput([&](const Field& m) {
                bTooMany = bTooMany || (!m.strSemantic.empty() && InputSource(m.strSemantic, nullptr, nullptr).first.empty());
            });
            if (bTooMany)
            {
                Error(0, "too many vertex inputs");
                return false;
            }
            for (const auto& generic : generics)
                out += "attribute vec4 " + generic.first + ";\n";
        }
        // Counts globals alone and steps through declFields, while d runs over all kinds of
        // declaration.
        size_t uGlobal = 0;
        for (const Decl& d : decls)
        {
            if (bFailed)
                return false;
            // Fresh for each declaration, so the variables of one function do not affect the next.
            std::map<std::string, XShaderType> locals;
            if (d.eKind == Decl::kStruct)
            {
                const Struct& s = structs[static_cast<size_t>(d.nIndex)];
                out += "struct " + Rename(s.strName) + "\n{\n";
                for (const Field& m : s.members)
                    out += "    " + TypeName(m.type) + " " + RenameMember(m.strName) +
                           (m.nArray > 0 ? "[" + std::to_string(m.nArray) + "]" : "") + ";\n";
                out += "};\n";
            }
            else if (d.eKind == Decl::kGlobal)
            {
                Field f = declFields[uGlobal++];
                std::string strInit;
                if (d.uBegin < d.uEnd && toks[d.uBegin].s == "=")
                {
                    strInit = Emit(d.uBegin + 1, d.uEnd, 0, locals);
                    // The range holds just '=' and one number, so "float4 c = 1;" becomes "vec4 c
                    // = vec4(1)". Other initialisers are already of the right shape or are left to
                    // the GLSL compiler.
                    if (f.type.Components() > 1 && d.uEnd == d.uBegin + 2 && toks[d.uBegin + 1].eKind == Tok::kNumber)
                        strInit = TypeName(f.type) + "(" + strInit + ")";
                }
                std::string strQualifier = d.nRoot >= 0 ? "uniform " : (d.nIndex == 1 ? "const " : "");
                // The root's copy of the field is used because SetArraySize changes the size there
                // and not in declFields.
                if (d.nRoot >= 0)
                    f = roots[static_cast<size_t>(d.nRoot)].field;
                if (f.nArray == 0)
                {
                    Error(0, "array '" + f.strName + "' has no size");
                    return false;
                }
                out += strQualifier + FieldDecl(f) + (strInit.empty() ? "" : " = " + strInit) + ";\n";
            }
            else
            {
                const Function& fn = functions[static_cast<size_t>(d.nIndex)];
                std::string strHead = TypeName(fn.ret) + " " + Rename(fn.strName) + "(";
                for (size_t p = 0; p < fn.params.size(); ++p)
                {
                    const Function::Param& param = fn.params[p];
                    Field pf = param.field;
                    // An entry parameter declared as a uniform takes its
                    // size from the root it became.
                    if (param.bUniform && d.nIndex == nEntry)
                        for (const Root& r : roots)
                            if (r.nParam == static_cast<int32_t>(p))
                                pf = r.field;
                    if (pf.nArray == 0)
                    {
                        Error(0, "array '" + pf.strName + "' has no size");
                        return false;
                    }
                    locals[pf.strName] = pf.type;
                    strHead += std::string(p ? ", " : "") + (param.bOut ? (param.bIn ? "inout " : "out ") : "in ") + FieldDecl(pf);
                }
                strHead += ")";
                if (!fn.bDefined)
                {
                    out += strHead + ";\n";
                    continue;
                }
                // emplace does not overwrite, so a parameter entered above keeps its type when a
                // global has the same name.
                for (const auto& g : globalTypes)
                    locals.emplace(g.first, g.second);
                out += strHead + "\n{\n    " + Emit(fn.uBodyBegin, fn.uBodyEnd, 0, locals) + "\n}\n";
            }
        }
        if (bFailed)
            return false;
        // Uniform entry parameters are declared as globals.
        std::string strUniforms;
        for (const Root& r : roots)
            if (r.nParam >= 0 && r.eKind == XShaderParameterInfo::kUniform)
            {
                if (r.field.nArray == 0)
                {
                    Error(0, "array '" + r.field.strName + "' has no size");
                    return false;
                }
                strUniforms += "uniform " + FieldDecl(r.field) + ";\n";
            }
        if (!strUniforms.empty())
        {
            // They must be declared before the entry function uses them.
            const size_t at = out.find('\n') + 1;
            // The #version line must remain the first one, so the uniforms go right behind its
            // newline.
            out.insert(at, strUniforms);
        }
        EmitMain(out);
        return !bFailed;
    }
};

XShaderTranslator::XShaderTranslator() : m_pImpl(new Impl) {}

XShaderTranslator::~XShaderTranslator()
{
    delete m_pImpl;
}

bool XShaderTranslator::Parse(const char* pszSource, const char* pszEntry, bool bFragment,
                              const char* const* ppszOptions)
{
    // The old state is deleted as a whole, so nothing of an earlier program remains. References
    // obtained from GetListing or GetGenericAttributes are invalid after this.
    delete m_pImpl;
    m_pImpl = new Impl;
    Impl& m = *m_pImpl;
    m.bFragment = bFragment;
    m.strEntry = pszEntry ? pszEntry : "";
    if (!pszSource || m.strEntry.empty())
    {
        m.Error(0, "no source text or entry function");
        return false;
    }
    if (std::strlen(pszSource) > kMaxSourceBytes)
    {
        m.Error(0, "program text too long");
        return false;
    }
    // The steps stop at the first that fails and depend on this order. Even after a false result
    // the listing can be read.
    if (!m.Preprocess(pszSource, ppszOptions) || !m.ReadProgram())
        return false;
    m.CollectUses();
    return m.SetUpEntry();
}

bool XShaderTranslator::Translate(std::string& strGlsl)
{
    strGlsl.clear();
    // The inner call writes into the caller's string as it goes, so the text is cleared again on
    // failure and no partial program gets out. An error here also stays set: later calls to
    // Translate and Resolve fail until the next Parse.
    const bool bOk = m_pImpl->Translate(strGlsl);
    if (!bOk)
        strGlsl.clear();
    return bOk;
}

const std::string& XShaderTranslator::GetListing() const
{
    return m_pImpl->strListing;
}

bool XShaderTranslator::IsFragment() const
{
    return m_pImpl->bFragment;
}

const std::vector<std::pair<std::string, uint32_t>>& XShaderTranslator::GetGenericAttributes() const
{
    // Filled by Translate and rebuilt by Resolve for inputs, and empty straight after Parse, so
    // read it after translating.
    return m_pImpl->generics;
}

std::vector<std::pair<std::string, int32_t>> XShaderTranslator::GetSamplers() const
{
    // Gives the GLSL names with their units. It goes through Rename so that the names match the
    // uniforms in the translated text.
    std::vector<std::pair<std::string, int32_t>> samplers;
    for (const Root& r : m_pImpl->roots)
        if (r.nSamplerUnit >= 0)
            samplers.emplace_back(m_pImpl->Rename(r.field.strName), r.nSamplerUnit);
    return samplers;
}

bool XShaderTranslator::SetArraySize(uint32_t uRoot, int32_t nSize)
{
    Impl& m = *m_pImpl;
    // Accepts arrays with or without a size of their own and refuses other roots. An unsized array
    // must get its size before Translate, where a missing one is a lasting error; a change shows
    // in the text at the next Translate.
    if (uRoot >= m.roots.size() || nSize < 1 || nSize > kMaxArray || m.roots[uRoot].field.nArray < 0)
        return false;
    m.roots[uRoot].field.nArray = nSize;
    return true;
}

bool XShaderTranslator::Resolve(const char* pszPath, XShaderParameterInfo& info) const
{
    // The method is const, yet it works on the Impl behind the pointer and may add renamed names
    // and rebuild the generic tables.
    Impl& m = *m_pImpl;
    if (!pszPath || m.bFailed || m.nEntry < 0)
        return false;
    const std::string path = pszPath;
    size_t k = 0;
    auto ident = [&](std::string& s) {
        const size_t start = k;
        while (k < path.size() && IsIdentChar(path[k]))
            ++k;
        s = path.substr(start, k - start);
        return !s.empty() && IsIdentStart(s[0]);
    };
    std::string strRoot;
    if (!ident(strRoot))
        return false;
    int32_t nRoot = -1;
    // The last root with the name wins. Entry parameters stand behind the globals, so an entry
    // parameter hides a global of the same name, as it does in the function.
    for (size_t r = 0; r < m.roots.size(); ++r)
        if (m.roots[r].field.strName == strRoot)
            nRoot = static_cast<int32_t>(r);
    if (nRoot < 0)
        return false;
    const Root& root = m.roots[static_cast<size_t>(nRoot)];
    info = XShaderParameterInfo{};
    info.eKind = root.eKind;
    info.uRoot = static_cast<uint32_t>(nRoot);
    info.bReferenced = root.bReferenced;
    info.nSamplerUnit = root.nSamplerUnit;
    info.strGlsl = m.Rename(strRoot);
    XShaderType type = root.field.type;
    int32_t nArray = root.field.nArray;
    const Field* pLeaf = &root.field;
    info.bUnsizedRoot = nArray == 0 && k == path.size();
    // Walks the path and keeps type and nArray for the place reached so far. For "lights[2].color"
    // the index turns the array into one element, then the member replaces both with its own, and
    // strGlsl grows alongside.
    while (k < path.size())
    {
        if (path[k] == '[')
        {
            const size_t close = path.find(']', k);
            // An index is allowed only on an array and holds at most five digits, so atoi cannot
            // overflow. Clearing nArray afterwards refuses a second index.
            if (nArray < 0 || close == std::string::npos || close == k + 1 || close - k > 6)
                return false;
            const std::string strIndex = path.substr(k + 1, close - k - 1);
            if (!std::all_of(strIndex.begin(), strIndex.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
                return false;
            const int32_t nIndex = std::atoi(strIndex.c_str());
            // An array still without a size has no upper limit to check against.
            if (nArray > 0 && nIndex >= nArray)
                return false;
            info.strGlsl += "[" + strIndex + "]";
            nArray = -1;
            k = close + 1;
        }
        else if (path[k] == '.')
        {
            ++k;
            std::string strMember;
            // An array of structs must be indexed before a member can be named, so "lights.color"
            // is refused when lights is an array.
            if (nArray >= 0 || type.eBase != XShaderType::kStruct || !ident(strMember))
                return false;
            const Field* pFound = nullptr;
            for (const Field& f : m.structs[static_cast<size_t>(type.nStruct)].members)
                if (f.strName == strMember)
                    pFound = &f;
            if (!pFound)
                return false;
            pLeaf = pFound;
            type = pFound->type;
            nArray = pFound->nArray;
            info.strGlsl += "." + m.RenameMember(strMember);
            // Members are recorded by name without their struct, so the same member name used on
            // another struct also counts. The answer can therefore be yes for a member that is not
            // read, but a member that a body names is not missed.
            info.bReferenced = info.bReferenced && m.usedMembers.count(strMember) != 0;
        }
        else
            return false;
    }
    info.type = type;
    info.nArray = nArray;
    if (info.eKind == XShaderParameterInfo::kInput)
    {
        // Only whole leaves with a semantic are fed from arrays.
        if (type.eBase == XShaderType::kStruct || pLeaf->strSemantic.empty())
            return type.eBase == XShaderType::kStruct;
        // Numbering starts again from location 1, and the walk below covers the inputs from the
        // first, so the tables end up as Translate builds them.
        m.generics.clear();
        m.genericSemantics.clear();
        // Generic locations follow the order of the entry's inputs.
        m.ForEachEntryInput([&](const Field& leaf) {
            XShaderInputSource e = kShaderInputNone;
            uint32_t u = 0;
            if (!leaf.strSemantic.empty())
                m.InputSource(leaf.strSemantic, &e, &u);
            if (&leaf == pLeaf)
            {
                info.eSource = e;
                info.uSourceIndex = u;
            }
        });
    }
    return true;
}
