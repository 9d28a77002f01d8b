// Small shader containers built by hand for the container, debug-information and dump tests. Everything here
// is plain byte layout, written independently of the code under test.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ContainerFixture
{

using Bytes = std::vector<std::uint8_t>;

// Packs the four characters with the first one in the low byte, so that writing the value low byte
// first gives back the text in reading order: Tag("DXBC") is 0x43425844. The array of five takes a
// literal of four characters plus its terminator. The casts to an unsigned byte keep a character
// above 0x7F from spreading sign bits over the others.
constexpr std::uint32_t Tag(const char (&sz)[5])
{
    return std::uint32_t(std::uint8_t(sz[0])) | (std::uint32_t(std::uint8_t(sz[1])) << 8) |
           (std::uint32_t(std::uint8_t(sz[2])) << 16) | (std::uint32_t(std::uint8_t(sz[3])) << 24);
}

// Copies with memcpy because an offset need not be aligned. There is no range check: nOffset + 4
// must not pass the end. The value is read in the host's byte order, so it matches what Writer
// stores on a little-endian host.
inline std::uint32_t ReadU32(const Bytes& bytes, std::size_t nOffset)
{
    std::uint32_t n = 0;
    std::memcpy(&n, bytes.data() + nOffset, 4);
    return n;
}

// The same read for a bare chunk pointer, where the length is not known beforehand; offset 4 of a
// chunk gives its data size.
inline std::uint32_t ReadU32(const void* p, std::size_t nOffset)
{
    std::uint32_t n = 0;
    std::memcpy(&n, static_cast<const std::uint8_t*>(p) + nOffset, 4);
    return n;
}

// Stops at the first zero byte, so a zero must follow at or after nOffset within the bytes.
inline std::string ReadCString(const Bytes& bytes, std::size_t nOffset)
{
    return std::string(reinterpret_cast<const char*>(bytes.data() + nOffset));
}

// Appends little-endian values and lets fields be filled in later.
struct Writer
{
    // Open to callers: builders append whole chunks to it directly, and a test can start a Writer
    // from finished bytes, as in Writer w{bad}, to patch a copy.
    Bytes b;

    std::size_t Pos() const { return b.size(); }
    // Shifts put the low byte first whatever the host's order is. Returning the writer lets a
    // record be written as one chain in field order.
    Writer& U32(std::uint32_t n)
    {
        for (int k = 0; k < 4; ++k)
        {
            b.push_back(std::uint8_t(n >> (8 * k)));
        }
        return *this;
    }
    Writer& U16(std::uint16_t n)
    {
        b.push_back(std::uint8_t(n));
        b.push_back(std::uint8_t(n >> 8));
        return *this;
    }
    // Adds the terminating zero, for strings that a reader finds by offset alone.
    Writer& Str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    // Adds no terminator, for text whose length is stored elsewhere.
    Writer& Raw(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    // Aligns to four bytes counted from the start of this writer: 42 bytes grow to 44, and 44 stay
    // 44.
    Writer& Pad()
    {
        while (b.size() % 4 != 0)
        {
            b.push_back(0);
        }
        return *this;
    }
    // Overwrites four bytes that must already exist; it does not grow the buffer. The usual
    // pattern is to write 0 as a placeholder, remember its position, and patch it once the
    // target's offset is known.
    void Patch(std::size_t nAt, std::uint32_t n)
    {
        for (int k = 0; k < 4; ++k)
        {
            b[nAt + k] = std::uint8_t(n >> (8 * k));
        }
    }
};

// The size word counts the data without the 8 bytes of tag and size, so a chunk occupies its size
// word plus 8. No padding is added here; builders pad their data first so that the size includes
// it.
inline Bytes Chunk(std::uint32_t nTag, const Bytes& data)
{
    Writer w;
    w.U32(nTag).U32(std::uint32_t(data.size()));
    w.b.insert(w.b.end(), data.begin(), data.end());
    return w.b;
}

// A container of the chunks in the given order, with the given checksum words.
inline Bytes Container(const std::vector<Bytes>& chunks, const std::uint32_t (&checksum)[4] = {0, 0, 0, 0})
{
    Writer w;
    // The fixed header is eight words, 32 bytes: tag at 0, checksum at 4 to 19, the constant 1 at
    // 20, total size at 24 and chunk count at 28. The total is 0 for now. The checksum is stored
    // as given, not computed.
    w.U32(Tag("DXBC")).U32(checksum[0]).U32(checksum[1]).U32(checksum[2]).U32(checksum[3]).U32(1).U32(0);
    w.U32(std::uint32_t(chunks.size()));
    // Offsets count from the start of the container, and the first chunk follows the offset table.
    // With two chunks it starts at 32 + 8 = 40, and each later one starts where the previous one
    // ends.
    std::size_t nOffset = 32 + 4 * chunks.size();
    for (const Bytes& chunk : chunks)
    {
        w.U32(std::uint32_t(nOffset));
        nOffset += chunk.size();
    }
    for (const Bytes& chunk : chunks)
    {
        w.b.insert(w.b.end(), chunk.begin(), chunk.end());
    }
    // The total includes the header and can be filled in only after the last chunk is appended.
    w.Patch(24, std::uint32_t(w.b.size()));
    return w.b;
}

// One row of a signature; Signature writes it as a 24-byte record plus its name.
struct Element
{
    std::string strName;
    std::uint32_t nIndex;
    std::uint32_t nSystemValue;
    std::uint32_t nRegister;
    std::uint8_t nMask;
};

// An ISGN or OSGN chunk; names follow the elements, each element's own copy.
inline Bytes Signature(std::uint32_t nTag, const std::vector<Element>& elements)
{
    Writer w;
    // These two words take 8 bytes, so the element records begin at offset 8 of the data.
    w.U32(std::uint32_t(elements.size())).U32(8);
    std::vector<std::size_t> nameFields;
    for (const Element& e : elements)
    {
        // The name offset is the first word of the record. It is kept for patching because the
        // names come after all the records.
        nameFields.push_back(w.Pos());
        // The mask goes into the lowest byte and again into the byte above it, so 0xF is stored as
        // 0x0F0F.
        w.U32(0).U32(e.nIndex).U32(e.nSystemValue).U32(3).U32(e.nRegister).U32(e.nMask | (e.nMask << 8));
    }
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        // Name offsets count from the start of the chunk's data, not from its tag. With a single
        // element the name lands at 8 + 24 = 32.
        w.Patch(nameFields[i], std::uint32_t(w.Pos()));
        w.Str(elements[i].strName);
    }
    // Must come before Chunk so that the size word covers the padding: one SV_Target gives 32 + 10
    // = 42 bytes, padded to 44.
    w.Pad();
    return Chunk(nTag, w.b);
}

// A program chunk: version token, length token, then the given tokens.
inline Bytes Program(std::uint32_t nTag, std::uint32_t nVersion, const std::vector<std::uint32_t>& tokens)
{
    Writer w;
    // The length counts all tokens including these two, so a program of one instruction token has
    // length 3.
    w.U32(nVersion).U32(std::uint32_t(tokens.size() + 2));
    for (const std::uint32_t t : tokens)
    {
        w.U32(t);
    }
    return Chunk(nTag, w.b);
}

// Version tokens: program type in bits 16-31, major and minor in bits 4-7 and 0-3.
constexpr std::uint32_t PS_4_0 = 0x00000040;
constexpr std::uint32_t PS_5_0 = 0x00000050;
constexpr std::uint32_t CS_5_0 = 0x00050050;
constexpr std::uint32_t CS_4_0 = 0x00050040;

// The length counts tokens and includes the opcode token itself, so a bare return has length 1.
// The opcode must stay below bit 24 or it would run into the length.
inline std::uint32_t Opcode(std::uint32_t nOpcode, std::uint32_t nLength)
{
    return nOpcode | (nLength << 24);
}

constexpr std::uint32_t OP_Ret = 62;
constexpr std::uint32_t OP_DclThreadGroup = 155;
constexpr std::uint32_t OP_DclUAVRaw = 157;
// The operand of a UAV declaration: type u, one immediate index.
constexpr std::uint32_t UAVOperand = (30u << 12) | (1u << 20);

// The shortest program the tests use: version, length 3 and a single return, 20 bytes with the
// chunk header.
inline Bytes Minimal(std::uint32_t nVersion = PS_5_0)
{
    return Program(Tag("SHEX"), nVersion, {Opcode(OP_Ret, 1)});
}

inline Bytes OneTarget()
{
    return Signature(Tag("OSGN"), {{"SV_Target", 0, 64, 0, 0xF}});
}

// Parsing reports failure for a container without an input signature, so tests that are about
// something else add this one.
inline Bytes OnePosition()
{
    return Signature(Tag("ISGN"), {{"SV_Position", 0, 1, 0, 0xF}});
}

// A member names its type by position in the list. Offsets are patched in after all types are
// written, so it may refer to a type further down.
struct Member
{
    std::string strName;
    std::size_t nType; // index into the type list
    std::uint32_t nOffset;
};

// The four numbers are written as 16-bit values in this order. The member count is taken from the
// list and is also 16 bits wide.
struct Type
{
    std::uint16_t nClass, nType, nRows, nColumns;
    std::string strName; // written for shader model 5 only
    std::vector<Member> members;
};

// Start and size are written as given; nothing checks them against the buffer or the type.
struct Variable
{
    std::string strName;
    std::uint32_t nStart, nSize;
    std::size_t nType; // index into the type list
    Bytes defaults;    // none when empty
};

// The size is stored as given and is not summed from the variables.
struct ConstantBuffer
{
    std::string strName;
    std::uint32_t nSize;
    std::vector<Variable> variables;
};

// The other words of a binding record are the same for each binding, including a return type of 5
// and a dimension of 1, even for a sampler.
struct Binding
{
    std::string strName;
    std::uint32_t nInputType, nBindPoint, nBindCount;
};

// An RDEF chunk in the compiler's layout: header, bindings, constant buffers, variables, types, strings.
inline Bytes ResourceDefinitions(std::uint32_t nVersionWord, const std::vector<Binding>& bindings,
                                 const std::vector<ConstantBuffer>& buffers, const std::vector<Type>& types,
                                 const std::string& strCreator)
{
    // The model sits in the low half of the word: 0xFFFF0500 gives 0x0500 and selects the longer
    // records, 0xFFFF0400 does not.
    const bool bSM5 = (nVersionWord & 0xFFFF) >= 0x0500;
    Writer w;
    // The two zeros, at offsets 4 and 12, are the places for the constant-buffer and binding
    // offsets.
    w.U32(std::uint32_t(buffers.size())).U32(0).U32(std::uint32_t(bindings.size())).U32(0);
    // The last zero, at offset 24, takes the creator's offset at the very end. These seven words
    // are the whole 28-byte header before model 5.
    w.U32(nVersionWord).U32(0x100).U32(0);
    if (bSM5)
    {
        // Eight more words bring the header to 60 bytes. The numbers are the record sizes used
        // below: header 60, constant buffer 24, binding 32, variable 40, type 36, member 12.
        // Changing a record means changing its number here.
        w.U32(Tag("RD11")).U32(60).U32(24).U32(32).U32(40).U32(36).U32(12).U32(0);
    }
    struct Pending
    {
        std::size_t nField;
        std::string strText;
    };
    // One entry for each string field. The texts go behind all tables, and equal texts are stored
    // once per field, not shared.
    std::vector<Pending> strings;
    w.Patch(12, std::uint32_t(w.Pos()));
    for (const Binding& b : bindings)
    {
        strings.push_back({w.Pos(), b.strName});
        w.U32(0).U32(b.nInputType).U32(5).U32(1).U32(0).U32(b.nBindPoint).U32(b.nBindCount).U32(0);
    }
    w.Patch(4, std::uint32_t(w.Pos()));
    std::vector<std::size_t> variableFields;
    for (const ConstantBuffer& cb : buffers)
    {
        strings.push_back({w.Pos(), cb.strName});
        // The third word of the buffer record, which will point to its first variable.
        variableFields.push_back(w.Pos() + 8);
        w.U32(0).U32(std::uint32_t(cb.variables.size())).U32(0).U32(cb.nSize).U32(0).U32(0);
    }
    // Filled by variables and by type members alike, since both point to types that are not placed
    // yet.
    std::vector<std::pair<std::size_t, std::size_t>> typeFields; // field, type index
    // Holds pointers into the caller's buffers, which stay valid because they are used before this
    // function returns.
    std::vector<std::pair<std::size_t, const Bytes*>> defaultFields;
    for (std::size_t i = 0; i < buffers.size(); ++i)
    {
        // A buffer's variables lie in one run, so the offset of the first one and the count are
        // enough to find them.
        w.Patch(variableFields[i], std::uint32_t(w.Pos()));
        for (const Variable& v : buffers[i].variables)
        {
            strings.push_back({w.Pos(), v.strName});
            // The type offset is the fifth word of the variable record and the default value's
            // offset the sixth.
            typeFields.push_back({w.Pos() + 16, v.nType});
            // Without defaults the offset field keeps its 0.
            if (!v.defaults.empty())
            {
                defaultFields.push_back({w.Pos() + 20, &v.defaults});
            }
            w.U32(0).U32(v.nStart).U32(v.nSize).U32(2).U32(0).U32(0);
            if (bSM5)
            {
                // Extends the variable record from 24 to 40 bytes, the size announced in the
                // header.
                w.U32(0xFFFFFFFF).U32(0).U32(0xFFFFFFFF).U32(0);
            }
        }
    }
    std::vector<std::size_t> typeOffsets;
    std::vector<std::size_t> memberFields;
    for (const Type& t : types)
    {
        // Recorded in list order, so a type's index finds its offset.
        typeOffsets.push_back(w.Pos());
        w.U16(t.nClass).U16(t.nType).U16(t.nRows).U16(t.nColumns).U16(0).U16(std::uint16_t(t.members.size()));
        memberFields.push_back(w.Pos());
        w.U32(0);
        if (bSM5)
        {
            w.U32(0).U32(0).U32(0).U32(0);
            // The name field ends the 36-byte record. A model 4 record stops after 16 bytes and
            // carries no name.
            strings.push_back({w.Pos(), t.strName});
            w.U32(0);
        }
    }
    for (std::size_t i = 0; i < types.size(); ++i)
    {
        // Types without members keep a member offset of 0.
        if (types[i].members.empty())
        {
            continue;
        }
        w.Patch(memberFields[i], std::uint32_t(w.Pos()));
        for (const Member& m : types[i].members)
        {
            strings.push_back({w.Pos(), m.strName});
            // A member record is name, type and offset, so the type field is the second word.
            typeFields.push_back({w.Pos() + 4, m.nType});
            w.U32(0).U32(0).U32(m.nOffset);
        }
    }
    // Runs after the types are placed. Each index must be within the type list; it is not checked.
    for (const auto& [nField, nType] : typeFields)
    {
        w.Patch(nField, std::uint32_t(typeOffsets[nType]));
    }
    for (const auto& [nField, pBytes] : defaultFields)
    {
        w.Patch(nField, std::uint32_t(w.Pos()));
        w.b.insert(w.b.end(), pBytes->begin(), pBytes->end());
    }
    for (const Pending& s : strings)
    {
        w.Patch(s.nField, std::uint32_t(w.Pos()));
        w.Str(s.strText);
    }
    // The creator comes last, and the padding behind it closes the data.
    w.Patch(24, std::uint32_t(w.Pos()));
    w.Str(strCreator).Pad();
    return Chunk(Tag("RDEF"), w.b);
}

// The parts of a debug-information chunk; the builder lays them out as the compiler does: header, tables,
// value store, string store.
struct DebugOutputVar
{
    // All ones is the default variable number, used for components to which a test assigns no
    // variable.
    std::uint32_t nVar = 0xFFFFFFFF;
    std::uint32_t uMin = 0, uMax = 0;
    std::int32_t iMin = 0, iMax = 0;
    float fMin = 0, fMax = 0;
    std::uint32_t bNaN = 0, bInf = 0;
};

// The defaults also fill the output slots an instruction does not use.
struct DebugOutput
{
    std::uint32_t nSet = 4; // temporary
    std::uint32_t nRegister = 0;
    std::uint32_t nTempArray = 0xFFFFFFFF;
    std::uint32_t components[4] = {0, 1, 2, 3};
    DebugOutputVar vars[4];
    std::uint32_t nIndexReg = 0xFFFFFFFF, nIndexComp = 0xFFFFFFFF;
};

// The record has room for two outputs, so give at most two. The scope and accessed lists may have
// any length; they go to the value store, and the record keeps their count and offset.
struct DebugInstruction
{
    std::uint32_t nOpcode;
    std::uint32_t nToken;
    std::vector<DebugOutput> outputs = {};
    std::vector<std::uint32_t> scopes = {};
    std::vector<std::uint32_t> accessed = {};
    std::uint32_t nNesting = 0;
};

// nTextOffset matters when strText is empty; otherwise the offset comes from storing the text.
struct DebugToken
{
    std::uint32_t nFile, nLine, nColumn;
    std::string strText; // empty: length 0, text offset nTextOffset
    std::uint32_t nTextOffset = 0;
};

// The variable count and data are written as given, not derived from DebugInfo::scopeVariables.
struct DebugScope
{
    std::uint32_t nType;
    std::string strName;
    std::uint32_t nVariables = 0, nVariableData = 0;
};

struct DebugFile
{
    std::string strName;
    std::string strText;
};

// Every table may stay empty, so a test fills in just the parts it needs. The arrays are written
// word by word in the order of their elements.
struct DebugInfo
{
    std::string strCreator = "fixture";
    std::string strEntry = "main";
    std::string strTarget = "ps_5_0";
    std::uint32_t nFlags = 0x1105;
    std::vector<DebugFile> files;
    std::vector<DebugInstruction> instructions;
    std::vector<std::array<std::uint32_t, 6>>
        variables; // TokenId, Type, Register, Component, ScopeVar, Offset
    std::vector<std::array<std::uint32_t, 6>> inputVariables; // Var, Set, Bank, Register, Component, Value
    std::vector<DebugToken> tokens;
    std::vector<DebugScope> scopes;
    std::vector<std::array<std::uint32_t, 11>> scopeVariables;
};

// Copies the bit pattern instead of converting the value: 1.0f gives 0x3F800000.
inline std::uint32_t FloatBits(float f)
{
    std::uint32_t n = 0;
    std::memcpy(&n, &f, 4);
    return n;
}

// Builds strings, values and tables in separate writers, then joins them behind the header. String
// and list offsets are relative to their own store, while the header's offsets are relative to the
// end of the header.
inline Bytes DebugInfoChunk(const DebugInfo& info)
{
    // The string store first, to know every string's offset.
    Writer strings;
    // Returns where the text begins in the string store. Text that is read by its length goes in
    // without a terminator.
    auto text = [&strings](const std::string& s, bool bTerminate)
    {
        const std::uint32_t nOffset = std::uint32_t(strings.Pos());
        strings.Raw(s);
        if (bTerminate)
        {
            strings.b.push_back(0);
        }
        return nOffset;
    };
    // With the default texts the creator lies at 0, the entry point at 8 and the target at 13,
    // terminators included.
    const std::uint32_t nCreator = text(info.strCreator, true);
    const std::uint32_t nEntry = text(info.strEntry, true);
    const std::uint32_t nTarget = text(info.strTarget, true);
    std::vector<std::uint32_t> fileNames, fileTexts, tokenTexts, scopeNames;
    for (const DebugFile& f : info.files)
    {
        fileNames.push_back(text(f.strName, true));
        fileTexts.push_back(text(f.strText, false));
    }
    for (const DebugToken& t : info.tokens)
    {
        // An empty text adds nothing to the store and passes on the offset the test chose.
        tokenTexts.push_back(t.strText.empty() ? t.nTextOffset : text(t.strText, false));
    }
    for (const DebugScope& s : info.scopes)
    {
        scopeNames.push_back(text(s.strName, false));
    }
    // The value store: each instruction's scope list, then its accessed-variable list.
    Writer values;
    std::vector<std::uint32_t> scopeLists, accessedLists;
    for (const DebugInstruction& i : info.instructions)
    {
        // A byte offset into the value store, recorded even for an empty list so that scopeLists
        // stays parallel to the instructions.
        scopeLists.push_back(std::uint32_t(values.Pos()));
        for (const std::uint32_t s : i.scopes)
        {
            values.U32(s);
        }
        accessedLists.push_back(std::uint32_t(values.Pos()));
        for (const std::uint32_t a : i.accessed)
        {
            values.U32(a);
        }
    }
    Writer tables;
    // Each table's start is noted just before it is written. The tables are the first thing behind
    // the header, so this position is already the offset the header needs.
    const std::uint32_t nFiles = std::uint32_t(tables.Pos());
    for (std::size_t f = 0; f < info.files.size(); ++f)
    {
        tables.U32(fileNames[f]).U32(std::uint32_t(info.files[f].strName.size()));
        tables.U32(fileTexts[f]).U32(std::uint32_t(info.files[f].strText.size()));
    }
    const std::uint32_t nInstructions = std::uint32_t(tables.Pos());
    for (std::size_t n = 0; n < info.instructions.size(); ++n)
    {
        const DebugInstruction& i = info.instructions[n];
        tables.U32(std::uint32_t(n)).U32(i.nOpcode).U32(std::uint32_t(i.outputs.size()));
        for (std::size_t k = 0; k < 2; ++k)
        {
            // Both slots are written whatever the output count is, which keeps the record at a
            // fixed 99 words: 3, two outputs of 45, and 6.
            const DebugOutput o = k < i.outputs.size() ? i.outputs[k] : DebugOutput();
            tables.U32(o.nSet).U32(o.nRegister).U32(o.nTempArray);
            for (const std::uint32_t c : o.components)
            {
                tables.U32(c);
            }
            for (const DebugOutputVar& v : o.vars)
            {
                tables.U32(v.nVar)
                    .U32(v.uMin)
                    .U32(v.uMax)
                    .U32(std::uint32_t(v.iMin))
                    .U32(std::uint32_t(v.iMax));
                tables.U32(FloatBits(v.fMin)).U32(FloatBits(v.fMax)).U32(v.bNaN).U32(v.bInf);
            }
            tables.U32(o.nIndexReg).U32(o.nIndexComp);
        }
        tables.U32(i.nToken).U32(i.nNesting).U32(std::uint32_t(i.scopes.size())).U32(scopeLists[n]);
        tables.U32(std::uint32_t(i.accessed.size())).U32(accessedLists[n]);
    }
    const std::uint32_t nVariables = std::uint32_t(tables.Pos());
    for (const auto& v : info.variables)
    {
        for (const std::uint32_t w : v)
        {
            tables.U32(w);
        }
    }
    const std::uint32_t nInputs = std::uint32_t(tables.Pos());
    for (const auto& v : info.inputVariables)
    {
        for (const std::uint32_t w : v)
        {
            tables.U32(w);
        }
    }
    const std::uint32_t nTokens = std::uint32_t(tables.Pos());
    for (std::size_t t = 0; t < info.tokens.size(); ++t)
    {
        const DebugToken& token = info.tokens[t];
        tables.U32(token.nFile).U32(token.nLine).U32(token.nColumn).U32(std::uint32_t(token.strText.size()));
        tables.U32(tokenTexts[t]);
    }
    const std::uint32_t nScopes = std::uint32_t(tables.Pos());
    for (std::size_t s = 0; s < info.scopes.size(); ++s)
    {
        const DebugScope& scope = info.scopes[s];
        tables.U32(scope.nType).U32(scopeNames[s]).U32(std::uint32_t(scope.strName.size()));
        tables.U32(scope.nVariables).U32(scope.nVariableData);
    }
    const std::uint32_t nScopeVariables = std::uint32_t(tables.Pos());
    for (const auto& v : info.scopeVariables)
    {
        for (const std::uint32_t w : v)
        {
            tables.U32(w);
        }
    }
    const std::uint32_t nValues = std::uint32_t(tables.Pos());
    // The string store follows the value store directly, so its offset is the end of the values.
    const std::uint32_t nStrings = nValues + std::uint32_t(values.Pos());
    Writer w;
    // The header is 21 words, and 84 is its size in bytes. After five leading words come seven
    // pairs of count and offset, then the two store offsets; the token table's offset is therefore
    // word 14.
    w.U32(84).U32(nCreator).U32(nEntry).U32(nTarget).U32(info.nFlags);
    w.U32(std::uint32_t(info.files.size())).U32(nFiles);
    w.U32(std::uint32_t(info.instructions.size())).U32(nInstructions);
    w.U32(std::uint32_t(info.variables.size())).U32(nVariables);
    w.U32(std::uint32_t(info.inputVariables.size())).U32(nInputs);
    w.U32(std::uint32_t(info.tokens.size())).U32(nTokens);
    w.U32(std::uint32_t(info.scopes.size())).U32(nScopes);
    w.U32(std::uint32_t(info.scopeVariables.size())).U32(nScopeVariables);
    w.U32(nValues).U32(nStrings);
    // This order has to match the offsets just written: tables at 0, then values, then strings.
    w.b.insert(w.b.end(), tables.b.begin(), tables.b.end());
    w.b.insert(w.b.end(), values.b.begin(), values.b.end());
    w.b.insert(w.b.end(), strings.b.begin(), strings.b.end());
    // The string store can end at any byte, so the data is aligned here.
    w.Pad();
    return Chunk(Tag("SDBG"), w.b);
}

} // namespace ContainerFixture
