#pragma once

#include "CLMetadataEntry.h"

#include <string>
#include <vector>

// A kernel's metadata text in memory: one entry per line, in document order. The text runs from the
// ARGSTART line (the kernel's IL function name) through the version line and the lines that describe the
// kernel to the ARGEND line (the same name).
//
// Queries and edits work on a framed document only (entries present, the first ARGSTART, the last
// ARGEND) and otherwise give their default, except GetFunctionName, GetEntries, AppendEntry, RemoveEntry
// and GetArgumentEntries. Nothing is logged or thrown: a failure is false, "", 0, 4294967295 or
// PML_UNDEFINED as each operation says.
//
// Ownership: the document owns its entries and deletes them with itself; an entry handed to AddEntry,
// AppendEntry or AddArgumentEntry becomes the document's when the call succeeds (on false the caller keeps
// it); RemoveEntry hands one back. Not copyable. One thread at a time.
class CCLMetadata
{
public:
    enum PrivateMemoryLocation
    {
        PML_UNDEFINED = 0,
        PML_INDEXED_TEMP = 1,
        PML_PRIVATE_UAV = 2
    };

    CCLMetadata() = default;
    virtual ~CCLMetadata();

    CCLMetadata(const CCLMetadata&) = delete;
    CCLMetadata& operator=(const CCLMetadata&) = delete;

    // Replaces the document by the parsed text. Lines before ARGSTART and between ARGSTART and an accepted
    // version line are dropped; a line after ARGEND is not read. False for a line that is not an entry, a
    // line whose keyword's class refuses its token count, a version that is refused (major above 3, or
    // major 1 with minor up to 3) or an ARGEND name that differs from the ARGSTART one; the entries read
    // before the failing line stay.
    bool FromString(const std::string& strMetadata);
    // Each entry's line followed by "\n"; "" for an empty document.
    std::string ToString() const;

    // Writes all three numbers and returns true; false with nothing written when one pointer is null.
    virtual bool GetVersion(unsigned int* pMajor, unsigned int* pMinor, unsigned int* pRevision) const;
    virtual std::string GetDeviceName() const;
    // The ARGSTART name; needs only the first entry to be ARGSTART.
    virtual std::string GetFunctionName() const;
    // The uniqueid number, 0 without one.
    virtual unsigned int GetFunctionNumber() const;
    // A mem64bitABI entry, or a memory entry with the address space "64bitABI".
    virtual bool Uses64BitABI() const;
    // The first label of the function entry: 4294967295 without one (0 when not framed).
    virtual unsigned int GetFunctionLabel() const;
    virtual PrivateMemoryLocation GetPrivateMemoryLocation() const;
    // 4294967295 without the entry.
    virtual unsigned int GetPrivateMemoryNumber() const;
    // 4294967295 without the entry.
    virtual unsigned int GetUavNumber() const;
    // Sets every uavid entry; true also when there is none.
    virtual bool SetUavNumber(unsigned int nUavId);
    // Sets the size of every memory entry whose address space holds "local"; true also when none does.
    virtual bool SetLDSLimit(unsigned int nLDSLimit);
    // The first byte after the image, value and pointer arguments' constant-buffer slots.
    virtual unsigned int GetNextConstantBufferOffset() const;
    virtual const std::vector<CCLMetadataEntry*>& GetEntries() const;
    // Inserts right after ARGSTART, or after the version entry when that follows ARGSTART, so that the entry
    // is part of the kernel's description when the text is read again.
    virtual bool AddEntry(CCLMetadataEntry* pEntry);
    // Appends after the last entry, frame or not.
    virtual bool AppendEntry(CCLMetadataEntry* pEntry);
    // Takes the entry out of the list without deleting it.
    virtual bool RemoveEntry(CCLMetadataEntry* pEntry);
    // The image, value, pointer and counter entries in document order; the document keeps them.
    virtual std::vector<CCLMetadataEntry*> GetArgumentEntries() const;
    // One entry per kernel argument, in argument order: the argument entries and the sampler entries of
    // samplers passed as arguments (which have no constant-buffer slot); the document keeps them.
    std::vector<CCLMetadataEntry*> GetKernelArgumentEntries() const;
    // Inserts right after the last argument entry (constarg entries among the arguments are passed over),
    // or, when the kernel has no argument, right before the function entry. False without either.
    virtual bool AddArgumentEntry(CCLMetadataEntry* pEntry);
    // Adds the label to the function entry, or inserts a function entry of that one label before ARGEND.
    virtual bool AddFunctionLabel(unsigned int nFuncId);

private:
    bool IsFramed() const;
    static bool IsArgumentEntry(const CCLMetadataEntry* pEntry);
    static bool IsKernelArgumentEntry(const CCLMetadataEntry* pEntry);
    template <typename T>
    bool AddEntryAsTypedEntry(const CCLMetadataEntry& entry, T** ppTypedEntry);
    bool AddEntryOfKeyword(const CCLMetadataEntry& entry, unsigned int nRevision);
    template <typename T>
    T* FindFirst() const;
    void DeleteEntries();

    std::vector<CCLMetadataEntry*> m_vEntries;
};
