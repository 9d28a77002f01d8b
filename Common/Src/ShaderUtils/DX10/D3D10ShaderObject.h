// A Direct3D 10/11 shader container ("DXBC"): a header with a checksum and a table of tagged chunks.
// D3D10ShaderObject keeps its own copy of each chunk kind it knows (at most one per kind), the tables parsed
// from those copies, lets a debugger replace single chunks (the patched program, a rebuilt signature or
// resource-definition chunk) and writes a new container, with the checksum the runtime verifies, from a
// chosen set of kinds.
//
// Everything read from a container is checked against its bytes, never read past: a container whose header
// or chunk table does not fit is refused; a chunk that does not fit, or whose parser finds it unsound, is not
// held, and the rest of the container is read all the same. The object is a value type; it creates no thread
// and takes no lock.
#pragma once

#include "ShaderUtils/DX10/ByteView.h"
#include "ShaderUtils/DX10/DataBlob.h"
#include "ShaderUtils/DX10/ShaderDebugInfoFormat.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <utility>
#include <string>
#include <vector>

// Chunk tags as little-endian words.
inline constexpr std::uint32_t g_nFourCC_DXBC = 0x43425844;
inline constexpr std::uint32_t g_nFourCC_RDEF = 0x46454452;
inline constexpr std::uint32_t g_nFourCC_ISGN = 0x4E475349;
inline constexpr std::uint32_t g_nFourCC_OSGN = 0x4E47534F;
inline constexpr std::uint32_t g_nFourCC_SHDR = 0x52444853;
inline constexpr std::uint32_t g_nFourCC_SHEX = 0x58454853;
inline constexpr std::uint32_t g_nFourCC_STAT = 0x54415453;
inline constexpr std::uint32_t g_nFourCC_SDBG = 0x47424453;
inline constexpr std::uint32_t g_nFourCC_Aon9 = 0x396E6F41;
inline constexpr std::uint32_t g_nFourCC_SFI0 = 0x30494653;
inline constexpr std::uint32_t g_nFourCC_IFCE = 0x45434649;
inline constexpr std::uint32_t g_nFourCC_PCSG = 0x47534350;
inline constexpr std::uint32_t g_nFourCC_OSG5 = 0x3547534F;

// Selection bits of CreateShaderBlob.
inline constexpr std::uint32_t g_nChunk_RDEF = 0x001;
inline constexpr std::uint32_t g_nChunk_ISGN = 0x002;
inline constexpr std::uint32_t g_nChunk_OSGN = 0x004;
inline constexpr std::uint32_t g_nChunk_ShaderCode = 0x008; // SHEX when held, else SHDR
inline constexpr std::uint32_t g_nChunk_STAT = 0x010;
inline constexpr std::uint32_t g_nChunk_SDBG = 0x020;
inline constexpr std::uint32_t g_nChunk_Aon9 = 0x040;
inline constexpr std::uint32_t g_nChunk_SFI0 = 0x080;
inline constexpr std::uint32_t g_nChunk_IFCE = 0x100;
inline constexpr std::uint32_t g_nChunk_PCSG = 0x200;
inline constexpr std::uint32_t g_nChunk_OSG5 = 0x400;
inline constexpr std::uint32_t g_nChunk_All = 0x7FF;

// Container and chunk header sizes.
inline constexpr std::uint32_t g_nDXBCHeaderSize = 32;
inline constexpr std::uint32_t g_nChunkHeaderSize = 8;

// The number of 32-bit statistics words a STAT chunk must hold at least; GetStatistics gives that many zero
// words when there is none.
inline constexpr std::uint32_t g_nStatisticsWords = 29;

class D3D10ShaderObject
{
public:
    // A resource binding of RDEF, as read.
    struct D3D10_ResourceBinding
    {
        std::uint32_t dwNameOffset;
        std::uint32_t dwInputType; // 0 cbuffer, 1 tbuffer, 2 texture, 3 sampler, 4-11 UAV, structured, raw
        std::uint32_t dwReturnType;
        std::uint32_t dwDimension;
        std::uint32_t dwNumSamples;
        std::uint32_t dwBindPoint;
        std::uint32_t dwBindCount;
        std::uint32_t dwFlags;
    };

    struct D3D10_ConstantBuffer
    {
        std::uint32_t dwNameOffset;
        std::uint32_t dwVariableCount;
        std::uint32_t dwVariableOffset;
        std::uint32_t dwSize;
        std::uint32_t dwFlags;
        std::uint32_t dwBufferType;
    };

    // The first 24 bytes of a variable record; shader model 5's four trailing words are not kept.
    struct D3D10_Variable
    {
        std::uint32_t dwNameOffset;
        std::uint32_t dwStartOffset;
        std::uint32_t dwSize;
        std::uint32_t dwFlags;
        std::uint32_t dwTypeOffset;
        std::uint32_t dwDefaultValueOffset;
    };

    // A type record as its 36 bytes: 16-bit class, type, rows, columns, elements, members, 32-bit member
    // offset; shader model 5 adds four words and, at byte 32, the offset of the type's name. A shader-model-4
    // record is the first 16 bytes, the rest zero. Two types are the same when their bytes are.
    struct D3D10_Type
    {
        static constexpr std::uint32_t g_nSize = 36;
        static constexpr std::uint32_t g_nSizeSM4 = 16;
        static constexpr std::uint32_t g_nMemberOffsetAt = 12;
        static constexpr std::uint32_t g_nNameOffsetAt = 32;

        std::array<std::uint8_t, g_nSize> bytes{};

        std::uint16_t GetMemberCount() const
        {
            return static_cast<std::uint16_t>(bytes[10] | (bytes[11] << 8));
        }
        std::uint32_t GetMemberOffset() const
        {
            return ShaderUtils::ByteView::LoadU32(&bytes[g_nMemberOffsetAt]);
        }
        std::uint32_t GetNameOffset() const
        {
            return ShaderUtils::ByteView::LoadU32(&bytes[g_nNameOffsetAt]);
        }

        friend bool operator==(const D3D10_Type& a, const D3D10_Type& b) { return a.bytes == b.bytes; }
        friend bool operator<(const D3D10_Type& a, const D3D10_Type& b) { return a.bytes < b.bytes; }
    };

    // A member of a structure type: its name, its type and its byte offset in the structure.
    struct D3D10_TypeMember
    {
        std::uint32_t dwNameOffset;
        std::uint32_t dwTypeOffset;
        std::uint32_t dwOffset;
    };

    // One element of an input or output signature.
    struct D3D10_Signature
    {
        std::uint32_t dwNameOffset;
        std::uint32_t dwSemanticIndex;
        std::uint32_t dwSystemValueType; // 64: SV_Target
        std::uint32_t dwComponentType;
        std::uint32_t dwRegister;
        std::uint8_t nMask; // x = bit 0
        std::uint8_t nReadWriteMask;
        std::uint16_t wStream; // copied as read
    };

    struct D3D10_IndexableTempRegister
    {
        std::uint32_t dwRegister;
        std::uint32_t dwCount;
        std::uint32_t dwComponents;
    };

    // Thread-group shared memory; the raw form has stride 0 and counts bytes, the structured form structures.
    struct D3D10_GlobalMemoryRegister
    {
        std::uint32_t dwOperandToken;
        std::uint32_t dwRegister;
        std::uint32_t dwStride;
        std::uint32_t dwCount;
    };

    D3D10ShaderObject();
    // Reads the container at once; IsValid tells whether it was accepted.
    D3D10ShaderObject(const void* pShaderData, std::uint64_t nShaderDataSize);
    // A null blob gives an empty object.
    explicit D3D10ShaderObject(IBlob* pShaderBlob);
    // Copies the other object's chunks and parses them again; edits that live only in its tables (a binding
    // added and not yet written into a chunk) and its disassembly text are not carried over.
    D3D10ShaderObject(const D3D10ShaderObject& other);
    D3D10ShaderObject& operator=(const D3D10ShaderObject& other);
    ~D3D10ShaderObject();

    // One chunk copy that owns itself: built empty, as a copy of a chunk, or as a fresh copy of another
    // wrapper's bytes. The container keeps its own copies as plain owned blocks; this is for callers that
    // hold a chunk apart from any container.
    class CShaderChunk
    {
    public:
        CShaderChunk() = default;
        // A copy of the whole chunk (CopyChunk); empty for a null pointer or when memory is short.
        explicit CShaderChunk(const void* pChunk);
        CShaderChunk(const CShaderChunk& other);
        CShaderChunk& operator=(const CShaderChunk& other);
        virtual ~CShaderChunk();

        // The copy (from its tag on), null when empty; and its size (data size + 8), 0 when empty.
        const void* GetChunk() const { return m_pChunk; }
        std::uint32_t GetChunkSize() const { return D3D10ShaderObject::GetChunkSize(m_pChunk); }

    private:
        void* m_pChunk = nullptr; // malloc'ed, released with free
    };

    // Init empties a fresh object: no chunk, no hash, every table reset. On an object that holds chunks it
    // releases them first, so that none is lost. Clear releases every chunk and resets every table but keeps
    // the hash. Neither touches the disassembly text.
    void Init();
    void Clear();

    // The size of a chunk (data size + 8), 0 for a null pointer or a size that does not fit 32 bits. The
    // chunk must hold as many bytes as its size word says.
    static std::uint32_t GetChunkSize(const void* pChunk);
    // A heap copy (malloc; released with free, owned by the caller) of the whole chunk; null for a null
    // pointer or when memory is short.
    static void* CopyChunk(const void* pChunk);

    // Reads a whole container. Clears the object first (the disassembly text stays; the hash stays when the
    // header cannot be read). A container whose header or chunk table does not fit in its bytes is refused:
    // the object is left empty and the result is false. A chunk that does not fit, or that its parser finds
    // unsound (an SDBG too short for its header or pointing outside itself, say), is skipped and the rest
    // is read; the result is then IsValid(). Unknown chunk kinds are reported on the debug output and
    // dropped.
    bool ParseShaderData(const void* pShaderData, std::uint64_t nShaderDataSize);
    bool ParseShaderData(IBlob* pShaderBlob);

    // Holds an input signature and a program; only then can a container be written.
    bool IsValid() const;
    // The stored checksum as 32 lower-case hexadecimal digits.
    std::string GetHash() const { return m_strHash; }

    // Each Set<Kind>Chunk replaces the held chunk of its kind by a copy of `pChunk` (null removes the kind)
    // and parses it. A chunk that its parser finds unsound is not kept, so that nothing is written back or
    // read from it later: the kind is then absent and its tables empty. `pChunk` must hold as many bytes as
    // its size word says.
    bool SetRDEFChunk(const void* pChunk);
    void SetISGNChunk(const void* pChunk);
    void SetOSGNChunk(const void* pChunk);
    // Both program kinds are dropped first: at most one of SHDR and SHEX is held.
    void SetSHDRChunk(const void* pChunk);
    void SetSHEXChunk(const void* pChunk);
    // SHDR or SHEX by the chunk's tag; any other tag leaves the object without a program.
    void SetShaderCodeChunk(const void* pChunk);
    // A STAT chunk shorter than g_nStatisticsWords words counts as absent.
    void SetSTATChunk(const void* pChunk);
    void SetSDBGChunk(const void* pChunk);
    void SetAon9Chunk(const void* pChunk);
    void SetSFI0Chunk(const void* pChunk);
    void SetIFCEChunk(const void* pChunk);
    void SetPCSGChunk(const void* pChunk);
    void SetOSG5Chunk(const void* pChunk);

    // The held chunk (from its tag on), null when absent; valid until that kind is replaced.
    const void* GetRDEFChunk() const { return m_pRDEFChunk.get(); }
    const void* GetISGNChunk() const { return m_pISGNChunk.get(); }
    const void* GetOSGNChunk() const { return m_pOSGNChunk.get(); }
    const void* GetSHDRChunk() const { return m_pSHDRChunk.get(); }
    const void* GetSHEXChunk() const { return m_pSHEXChunk.get(); }
    const void* GetSTATChunk() const { return m_pSTATChunk.get(); }
    const void* GetSDBGChunk() const { return m_pSDBGChunk.get(); }
    const void* GetAon9Chunk() const { return m_pAon9Chunk.get(); }
    const void* GetSFI0Chunk() const { return m_pSFI0Chunk.get(); }
    const void* GetIFCEChunk() const { return m_pIFCEChunk.get(); }
    const void* GetPCSGChunk() const { return m_pPCSGChunk.get(); }
    const void* GetOSG5Chunk() const { return m_pOSG5Chunk.get(); }
    const void* GetShaderCodeChunk() const;
    // The size of the held chunk (data size + 8), 0 when absent.
    std::uint32_t GetRDEFChunkSize() const { return GetChunkSize(GetRDEFChunk()); }
    std::uint32_t GetISGNChunkSize() const { return GetChunkSize(GetISGNChunk()); }
    std::uint32_t GetOSGNChunkSize() const { return GetChunkSize(GetOSGNChunk()); }
    std::uint32_t GetSHDRChunkSize() const { return GetChunkSize(GetSHDRChunk()); }
    std::uint32_t GetSHEXChunkSize() const { return GetChunkSize(GetSHEXChunk()); }
    std::uint32_t GetSTATChunkSize() const { return GetChunkSize(GetSTATChunk()); }
    std::uint32_t GetSDBGChunkSize() const { return GetChunkSize(GetSDBGChunk()); }
    std::uint32_t GetAon9ChunkSize() const { return GetChunkSize(GetAon9Chunk()); }
    std::uint32_t GetSFI0ChunkSize() const { return GetChunkSize(GetSFI0Chunk()); }
    std::uint32_t GetIFCEChunkSize() const { return GetChunkSize(GetIFCEChunk()); }
    std::uint32_t GetPCSGChunkSize() const { return GetChunkSize(GetPCSGChunk()); }
    std::uint32_t GetOSG5ChunkSize() const { return GetChunkSize(GetOSG5Chunk()); }
    std::uint32_t GetShaderCodeChunkSize() const { return GetChunkSize(GetShaderCodeChunk()); }

    void SetDisassembly(const std::string& strDisassembly) { m_strDisassembly = strDisassembly; }
    const std::string& GetDisassembly() const { return m_strDisassembly; }

    // A new container (owned by the caller, who deletes it) of the held kinds that `nChunkMask` selects,
    // Aon9 first, then RDEF, ISGN, OSGN, the program, STAT, SDBG, SFI0, IFCE, PCSG, OSG5, with its checksum.
    // Null when the object is not valid, the container would not fit 32 bits or memory is short.
    IBlob* CreateShaderBlob(std::uint32_t nChunkMask) const;

    // Resource definitions.
    std::uint32_t GetConstantBufferCount() const { return m_nConstantBufferCount; }
    // All constant buffers' variables; the texture and texture-buffer bindings; the sampler bindings.
    std::uint32_t GetVariableCount() const { return m_nVariableCount; }
    std::uint32_t GetTextureCount() const { return m_nTextureCount; }
    std::uint32_t GetSamplerCount() const { return m_nSamplerCount; }
    std::uint32_t GetRDEFVersion() const { return m_dwRDEFVersion; }
    std::uint32_t GetRDEFFlags() const { return m_dwRDEFFlags; }
    std::uint32_t GetResourceBindingCount() const
    {
        return static_cast<std::uint32_t>(m_ResourceBindings.size());
    }
    const std::vector<D3D10_ResourceBinding>& GetResourceBindings() const { return m_ResourceBindings; }
    const std::vector<D3D10_ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const std::vector<D3D10_Variable>& GetVariables() const { return m_Variables; }
    // Types by their data offset, and the members of structure types by the same key.
    const std::map<std::uint32_t, D3D10_Type>& GetTypes() const { return m_Types; }
    const std::map<std::uint32_t, std::vector<D3D10_TypeMember>>& GetTypeMembers() const
    {
        return m_TypeMembers;
    }
    // Per variable its default value (its size in bytes), empty when it has none.
    const std::vector<std::vector<std::uint8_t>>& GetVariableDefaults() const { return m_VariableDefaults; }
    const std::string& GetCreator() const { return m_strCreator; }
    // The string stored under a key (a data offset of the chunk, or a key from AddString); empty when none.
    std::string GetString(std::uint32_t nKey) const;
    // The key of an equal stored string (the lowest), or a new key counting down from 0xFFFFFFFF, which no
    // data offset of a real chunk reaches. 0 for a null or empty text, and when every key is taken.
    std::uint32_t AddString(const char* szText);
    // Return type and dimension of the first texture binding at a bind point; 1 and 0 without one.
    std::uint32_t GetResourceReturnType(std::uint32_t nBindPoint) const;
    std::uint32_t GetResourceDimension(std::uint32_t nBindPoint) const;
    // A render-target slot (below 8) that a patched shader may use for a debug output: not written by the
    // output signature, not bound to a view by the resource definitions (every slot of a binding's range)
    // and not declared as an unordered-access view by the program, at or above the highest output register.
    // False, with slot 8, when there is none.
    bool FindFreeRenderTarget(std::uint32_t& nSlot) const;

    // Signatures: name i belongs to element i.
    const std::vector<std::string>& GetInputSemanticNames() const { return m_vstrInputSemanticNames; }
    const std::vector<D3D10_Signature>& GetInputSignatures() const { return m_InputSignatures; }
    const std::vector<std::string>& GetOutputSemanticNames() const { return m_vstrOutputSemanticNames; }
    const std::vector<D3D10_Signature>& GetOutputSignatures() const { return m_OutputSignatures; }
    // The number of output elements that write a render target (SV_Target).
    std::uint32_t GetRenderTargetCount() const { return m_nRenderTargetCount; }

    // The program: version (major << 4 | minor) and program type (0 pixel ... 5 compute).
    std::uint32_t GetShaderVersion() const { return m_dwVersionToken & 0xFF; }
    std::uint32_t GetProgramType() const { return m_dwVersionToken >> 16; }
    std::uint32_t GetImmediateConstantCount() const { return m_nImmediateConstantCount; }
    const std::vector<D3D10_IndexableTempRegister>& GetIndexableTempRegisters() const
    {
        return m_IndexableTemps;
    }
    const std::vector<D3D10_GlobalMemoryRegister>& GetGlobalMemoryRegisters() const { return m_GlobalMemory; }
    const std::uint32_t* GetThreadGroupSize() const { return m_ThreadGroupSize.data(); }
    // The unordered-access view registers that the program declares.
    const std::vector<std::uint32_t>& GetDeclaredUAVs() const { return m_vnDeclaredUAVs; }

    // The statistics words (at least g_nStatisticsWords of them; word 1 is the temporary-register count), or
    // g_nStatisticsWords zero words without a STAT chunk. Valid until the STAT kind is replaced.
    const std::uint32_t* GetStatistics() const;

    // Debug information.
    const std::vector<ShaderUtils::D3D10_SHADER_DEBUG_INST_INFO>& GetDebugInstructions() const
    {
        return m_DebugInstructions;
    }
    const std::vector<ShaderUtils::D3D10_SHADER_DEBUG_VAR_INFO>& GetDebugVariables() const
    {
        return m_DebugVariables;
    }
    const std::vector<ShaderUtils::D3D10_SHADER_DEBUG_INPUT_INFO>& GetDebugInputVariables() const
    {
        return m_DebugInputVariables;
    }
    const std::vector<ShaderUtils::D3D10_SHADER_DEBUG_TOKEN_INFO>& GetDebugTokens() const
    {
        return m_DebugTokens;
    }
    const std::vector<std::string>& GetDebugTokenStrings() const { return m_vstrDebugTokenStrings; }
    const std::vector<ShaderUtils::D3D10_SHADER_DEBUG_SCOPE_INFO>& GetDebugScopes() const
    {
        return m_DebugScopes;
    }
    const std::vector<std::string>& GetDebugScopeNames() const { return m_vstrDebugScopeNames; }
    const std::vector<ShaderUtils::D3D10_SHADER_DEBUG_SCOPEVAR_INFO>& GetDebugScopeVariables() const
    {
        return m_DebugScopeVariables;
    }
    // The scope numbers of one instruction; empty beyond the instruction table. Valid until the SDBG kind is
    // replaced.
    std::span<const std::uint32_t> GetDebugInstructionScopes(std::uint32_t nInstruction) const;
    const std::vector<std::uint32_t>& GetDebugNumberOfLinesInFiles() const
    {
        return m_vnDebugNumberOfLinesInFiles;
    }
    const std::vector<std::string>& GetDebugFileNames() const { return m_vstrDebugFileNames; }
    const std::string& GetDebugCreator() const { return m_strDebugCreator; }
    const std::string& GetShaderTarget() const { return m_strShaderTarget; }
    std::uint32_t GetDebugCompileFlags() const { return m_nDebugCompileFlags; }
    const std::string& GetEntryPointName() const { return m_strEntryPointName; }
    // The entry function's line in the joined source text, counted from 1; 0 when unknown.
    std::uint32_t GetEntryPointLine() const { return m_nEntryPointLine; }
    bool HasSource() const { return m_bHasSource; }
    // Empties `strSource`; with source, copies the joined text (every file's text and a line break) and
    // gives true when it is not empty.
    bool GetSource(std::string& strSource) const;
    // The line of the joined source text (from 0) on which line `nLine` (from 1) of source file `nFile`
    // lies. False when the file is not listed, carried no text, or has no such line.
    bool GetSourceLine(std::uint32_t nFile, std::uint32_t nLine, std::uint32_t& nSourceLine) const;

    // Chunk writers. Signature elements and bindings are edited in the tables, then written into a new chunk.
    // A new signature chunk (heap block released with free, owned by the caller) of `dwSignatures` elements
    // with each distinct name written once; null when a list's length differs from the count or memory is
    // short.
    static void* BuildSignatureChunk(std::uint32_t dwChunkType, std::uint32_t dwSignatures,
                                     const std::vector<std::string>& strSemanticNames,
                                     const std::vector<D3D10_Signature>& signatures);
    // Replace the held ISGN (OSGN) by one built from the tables, which are not parsed again. False, and the
    // kind absent, when no chunk could be built.
    bool RebuildISGNChunk();
    bool RebuildOSGNChunk();
    bool AddInputSignature(const std::string& strName, const D3D10_Signature& signature);
    // An SV_Target element also counts as a render target.
    bool AddOutputSignature(const std::string& strName, const D3D10_Signature& signature);
    // Appends a raw read-write buffer binding (bind count 1); it reaches a chunk through BuildRDEFChunk.
    bool AddUAVBinding(std::uint32_t nBindPoint, const char* szName);
    // Writes a new RDEF chunk from the tables, every offset pointing into the new chunk, and installs it
    // (SetRDEFChunk), which parses it again. A container stripped of its RDEF gets one whose version word
    // names the program's own model. False when the object holds neither an RDEF nor a program, or memory
    // is short.
    bool BuildRDEFChunk();

    // Empty the tables of one kind.
    void ResetRDEF();
    void ResetInputSignature();
    void ResetOutputSignature();
    void ResetShaderCode();
    void ResetStatistics();
    void ResetDebugInfo();

private:
    struct FreeChunk
    {
        void operator()(void* p) const { std::free(p); }
    };
    using ChunkCopy = std::unique_ptr<std::uint8_t, FreeChunk>;

    // One chunk kind: its tag, selection bit, where its copy is held and how it is parsed.
    struct ChunkKind
    {
        std::uint32_t nFourCC;
        std::uint32_t nMaskBit;
        ChunkCopy D3D10ShaderObject::*pHeld;
        bool (D3D10ShaderObject::*pParse)();
    };
    // In the order a container is written.
    static const ChunkKind s_ChunkKinds[];
    static const ChunkKind* FindChunkKind(std::uint32_t nFourCC);

    void CopyFrom(const D3D10ShaderObject& other);
    // Replaces the copy of one kind and parses it; a chunk that does not parse is dropped.
    bool StoreChunk(const ChunkKind& kind, ChunkCopy copy);
    bool StoreChunk(std::uint32_t nFourCC, const void* pChunk);
    // Replaces the program, whichever kind was held, by a copy of this one.
    void StoreProgram(std::uint32_t nFourCC, const void* pChunk);
    bool ReadChunkTable(const ShaderUtils::ByteView& container);
    // Stores chunk `nIndex` of the table; one that does not fit in the container is skipped.
    void ReadChunk(const ShaderUtils::ByteView& container, std::uint32_t nIndex);
    // The data of a held chunk (after its 8-byte header); empty when absent.
    static ShaderUtils::ByteView ChunkData(const ChunkCopy& chunk);

    bool ParseRDEFChunk();
    bool ParseISGNChunk();
    bool ParseOSGNChunk();
    bool ParseSHDRChunk();
    bool ParseSHEXChunk();
    bool ParseSTATChunk();
    bool ParseSDBGChunk();
    bool ParseAon9Chunk() { return m_pAon9Chunk != nullptr; }
    bool ParseSFI0Chunk() { return m_pSFI0Chunk != nullptr; }
    bool ParseIFCEChunk() { return m_pIFCEChunk != nullptr; }
    bool ParsePCSGChunk() { return m_pPCSGChunk != nullptr; }
    bool ParseOSG5Chunk() { return m_pOSG5Chunk != nullptr; }
    static bool ParseSignature(const ChunkCopy& chunk, std::uint32_t& nCount, std::uint32_t& nSecondWord,
                               std::vector<std::string>& names, std::vector<D3D10_Signature>& elements);
    bool ParseProgram(const ChunkCopy& chunk, bool bShaderModel5);
    void ParseProgramDeclaration(const ShaderUtils::ByteView& instruction, std::uint32_t nOpcode,
                                 bool bShaderModel5);
    bool ParseDebugFiles(const ShaderUtils::ShaderDebugInfoView& info);
    bool ParseDebugRecords(const ShaderUtils::ShaderDebugInfoView& info);
    bool ParseDebugTokens(const ShaderUtils::ShaderDebugInfoView& info);
    bool ParseDebugScopes(const ShaderUtils::ShaderDebugInfoView& info);
    bool ParseResourceBindings(const ShaderUtils::ByteView& data, std::uint32_t nCount,
                               std::uint32_t nOffset);
    bool ParseConstantBuffers(const ShaderUtils::ByteView& data, std::uint32_t nCount, std::uint32_t nOffset,
                              bool bShaderModel5);
    bool ParseVariable(const ShaderUtils::ByteView& data, std::uint64_t nOffset, bool bShaderModel5);
    bool AddStringAtOffset(const ShaderUtils::ByteView& data, std::uint32_t nOffset);
    bool ParseType(const ShaderUtils::ByteView& data, std::uint32_t nTypeOffset, bool bShaderModel5,
                   std::uint32_t nDepth);
    // The version word for a rebuilt RDEF: the held one, or one made from the program's version.
    std::uint32_t GetRDEFVersionForWriting() const;
    struct RDEFWriter;
    bool IsShaderModel5RDEF() const { return (m_dwRDEFVersion & 0xFFFF) >= 0x0500; }

    std::string m_strHash;
    std::string m_strDisassembly;

    ChunkCopy m_pRDEFChunk;
    ChunkCopy m_pISGNChunk;
    ChunkCopy m_pOSGNChunk;
    ChunkCopy m_pSHDRChunk;
    ChunkCopy m_pSHEXChunk;
    ChunkCopy m_pSTATChunk;
    ChunkCopy m_pSDBGChunk;
    ChunkCopy m_pAon9Chunk;
    ChunkCopy m_pSFI0Chunk;
    ChunkCopy m_pIFCEChunk;
    ChunkCopy m_pPCSGChunk;
    ChunkCopy m_pOSG5Chunk;

    // RDEF
    std::uint32_t m_nConstantBufferCount = 0;
    std::uint32_t m_dwRDEFVersion = 0;
    std::uint32_t m_dwRDEFFlags = 0;
    std::uint32_t m_nVariableCount = 0;
    std::uint32_t m_nTextureCount = 0;
    std::uint32_t m_nSamplerCount = 0;
    std::string m_strCreator;
    std::vector<D3D10_ResourceBinding> m_ResourceBindings;
    std::vector<D3D10_ConstantBuffer> m_ConstantBuffers;
    std::vector<D3D10_Variable> m_Variables;
    std::map<std::uint32_t, std::string> m_Strings;
    std::map<std::uint32_t, D3D10_Type> m_Types;
    std::map<std::uint32_t, std::vector<D3D10_TypeMember>> m_TypeMembers;
    std::uint64_t m_nTypeMembersRead = 0;
    std::vector<std::vector<std::uint8_t>> m_VariableDefaults;
    // Shader model 5's 60-byte header (RD11 tag and seven words), kept for the writer; empty otherwise.
    std::vector<std::uint8_t> m_RDEF11Header;

    // ISGN, OSGN
    std::uint32_t m_nInputSignatureCount = 0;
    std::uint32_t m_nInputSignatureWord = 0;
    std::vector<std::string> m_vstrInputSemanticNames;
    std::vector<D3D10_Signature> m_InputSignatures;
    std::uint32_t m_nOutputSignatureCount = 0;
    std::uint32_t m_nOutputSignatureWord = 0;
    std::vector<std::string> m_vstrOutputSemanticNames;
    std::vector<D3D10_Signature> m_OutputSignatures;
    std::uint32_t m_nRenderTargetCount = 0;

    // SHDR, SHEX
    std::uint32_t m_dwVersionToken = 0;
    std::uint32_t m_nImmediateConstantCount = 0;
    std::vector<D3D10_IndexableTempRegister> m_IndexableTemps;
    std::vector<D3D10_GlobalMemoryRegister> m_GlobalMemory;
    std::array<std::uint32_t, 3> m_ThreadGroupSize{};
    std::vector<std::uint32_t> m_vnDeclaredUAVs;

    // STAT
    std::vector<std::uint32_t> m_vnStatistics;

    // SDBG
    std::string m_strDebugCreator;
    std::string m_strEntryPointName;
    std::string m_strShaderTarget;
    std::uint32_t m_nDebugCompileFlags = 0;
    std::uint32_t m_nDebugFileCount = 0;
    std::vector<std::string> m_vstrDebugFileNames;
    std::vector<std::uint32_t> m_vnDebugNumberOfLinesInFiles;
    // Per file the joined-text line of its first line; g_nNoSourceLine for a file that carried no text.
    std::vector<std::uint32_t> m_vnDebugFileFirstLine;
    std::string m_strSource;
    bool m_bHasSource = false;
    std::vector<ShaderUtils::D3D10_SHADER_DEBUG_INST_INFO> m_DebugInstructions;
    std::vector<ShaderUtils::D3D10_SHADER_DEBUG_VAR_INFO> m_DebugVariables;
    std::vector<ShaderUtils::D3D10_SHADER_DEBUG_INPUT_INFO> m_DebugInputVariables;
    std::vector<ShaderUtils::D3D10_SHADER_DEBUG_TOKEN_INFO> m_DebugTokens;
    std::vector<std::string> m_vstrDebugTokenStrings;
    std::vector<ShaderUtils::D3D10_SHADER_DEBUG_SCOPE_INFO> m_DebugScopes;
    std::vector<std::string> m_vstrDebugScopeNames;
    std::vector<ShaderUtils::D3D10_SHADER_DEBUG_SCOPEVAR_INFO> m_DebugScopeVariables;
    // The value store once, and per instruction where its scope list lies in it (first word, count):
    // instructions that share a list share its words.
    std::vector<std::uint32_t> m_vnDebugValues;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_DebugInstructionScopes;
    std::uint32_t m_nEntryPointLine = 0;
};
