#pragma once

#include <string>
#include <vector>

// One line of a kernel's metadata text: ";" and the keyword, then each field preceded by ":". The entry
// holds the line as tokens (token 0 the keyword without ";", then the fields in line order), all text, so
// that it always writes back exactly what it holds. Tokens are split at every ":"; empty tokens are held
// like any other.
class CCLMetadataEntry
{
public:
    CCLMetadataEntry() = default;
    CCLMetadataEntry(const CCLMetadataEntry&) = default;
    CCLMetadataEntry& operator=(const CCLMetadataEntry&) = default;
    virtual ~CCLMetadataEntry() = default;

    // Takes the other entry's tokens; false for the entry itself.
    virtual bool FromEntry(const CCLMetadataEntry& entry);
    // Parses one line. False when it has no ":" or does not begin with ";"; the tokens are then replaced
    // by the line's pieces all the same.
    virtual bool FromString(const std::string& strEntry);
    // ";" and the tokens joined by ":"; "" for an entry without tokens.
    virtual std::string ToString() const;
    // The keyword; "" for an entry without tokens.
    virtual std::string GetEntryType() const;
    virtual const std::vector<std::string>& GetTokens() const;

protected:
    std::vector<std::string> m_vstrTokens;
};

// An entry whose keyword fixes its token count and the meaning of each token. A typed entry converts only
// from a line of its keyword with its token count. Every getter and setter first checks the count: on an
// entry of another count a getter gives "", 0, false or AT_UNDEFINED and a setter changes nothing.
class CCLMetadataTypedEntry : public CCLMetadataEntry
{
public:
    CCLMetadataTypedEntry(const CCLMetadataTypedEntry&) = delete;
    CCLMetadataTypedEntry& operator=(const CCLMetadataTypedEntry&) = delete;
    ~CCLMetadataTypedEntry() override = default;

    // Tokens of a line of this keyword, the keyword included.
    virtual unsigned int NumTokens() const = 0;
    // Takes a line of this class's keyword with NumTokens tokens; false for any other, the entry unchanged.
    bool FromEntry(const CCLMetadataEntry& entry) override;

protected:
    // A fresh entry: the keyword and `nTokens` - 1 empty fields. The keyword is the class's static
    // ClassEntryType, which outlives every entry. Constructors pass their count, since a virtual NumTokens
    // answers for the class under construction only.
    CCLMetadataTypedEntry(const std::string& strKeyword, unsigned int nTokens);
    // The typed conversion: `entry` has this class's keyword and `nTokens` tokens.
    bool FromEntryOfCount(const CCLMetadataEntry& entry, const std::string& strKeyword, unsigned int nTokens);
    bool HasExpectedCount() const { return m_vstrTokens.size() == NumTokens(); }

    std::string GetText(size_t nToken) const;
    void SetText(size_t nToken, const std::string& strValue);
    unsigned int GetNumber(size_t nToken) const;
    void SetNumber(size_t nToken, unsigned int nValue);

private:
    const std::string* m_pstrKeyword; // the class's ClassEntryType
};

// ;ARGSTART:<function name>
class CCLMetadataArgStartEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataArgStartEntry();
    unsigned int NumTokens() const override { return 2; }
    std::string GetFunctionName() const;
    void SetFunctionName(const std::string& strName);
};

// ;ARGEND:<function name>
class CCLMetadataArgEndEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataArgEndEntry();
    unsigned int NumTokens() const override { return 2; }
    std::string GetFunctionName() const;
    void SetFunctionName(const std::string& strName);
};

// ;version:<major>:<minor>:<revision>
class CCLMetadataVersionEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataVersionEntry();
    unsigned int NumTokens() const override { return 4; }
    unsigned int GetMajor() const;
    void SetMajor(unsigned int nMajor);
    unsigned int GetMinor() const;
    void SetMinor(unsigned int nMinor);
    unsigned int GetRevision() const;
    void SetRevision(unsigned int nRevision);
};

// ;device:<device code name>
class CCLMetadataDeviceEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataDeviceEntry();
    unsigned int NumTokens() const override { return 2; }
    std::string GetDeviceName() const;
    void SetDeviceName(const std::string& strName);
};

// ;mem64bitABI, the line of a kernel built for 64-bit pointers: the keyword alone, as the library writes it.
// Since every other line needs a ":", the document reads this one line specially; ";mem64bitABI:" with one
// empty field is accepted as well and written back as it came.
class CCLMetadataMem64bitABIEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataMem64bitABIEntry();
    bool FromEntry(const CCLMetadataEntry& entry) override;
    unsigned int NumTokens() const override { return 1; }
};

// ;uniqueid:<the kernel's IL function number>
class CCLMetadataUniqueIdEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataUniqueIdEntry();
    unsigned int NumTokens() const override { return 2; }
    unsigned int GetUniqueId() const;
    void SetUniqueId(unsigned int nId);
};

// ;sampler:<argument name>:<sampler id>:<location>:<value>
class CCLMetadataSamplerEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    // Values of the location token.
    static const unsigned int SAMPLER_LOCATION_KERNEL_ARGUMENT = 0;
    static const unsigned int SAMPLER_LOCATION_KERNEL_DEFINED = 1;

    CCLMetadataSamplerEntry();
    unsigned int NumTokens() const override { return 5; }
    std::string GetArgumentName() const;
    void SetArgumentName(const std::string& strName);
    unsigned int GetId() const;
    void SetId(unsigned int nId);
    unsigned int GetLocation() const;
    void SetLocation(unsigned int nLocation);
    unsigned int GetValue() const;
    void SetValue(unsigned int nValue);
};

// ;image:<argument name>:<image type>:<access type>:<image id>:<cb number>:<cb offset>
class CCLMetadataImageEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataImageEntry();
    unsigned int NumTokens() const override { return 7; }
    // Bytes of the kernel-argument constant buffer that the argument takes: 32.
    virtual unsigned int GetConstantBufferEntrySize() const;
    std::string GetArgumentName() const;
    void SetArgumentName(const std::string& strName);
    std::string GetImageType() const;
    void SetImageType(const std::string& strType);
    std::string GetAccessType() const;
    void SetAccessType(const std::string& strAccess);
    unsigned int GetId() const;
    void SetId(unsigned int nId);
    unsigned int GetConstantBufferNumber() const;
    void SetConstantBufferNumber(unsigned int nNumber);
    unsigned int GetConstantBufferOffset() const;
    void SetConstantBufferOffset(unsigned int nOffset);
};

// ;value:<argument name>:<data type>:<number of elements>:<cb number>:<cb offset>
class CCLMetadataValueEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataValueEntry();
    unsigned int NumTokens() const override { return 6; }
    // Elements times max(element size, 4), rounded up to a multiple of 16.
    virtual unsigned int GetConstantBufferEntrySize() const;
    // Bytes of one element by the data type's name; 0 for a name outside the table.
    unsigned int GetElementSize() const;
    std::string GetArgumentName() const;
    void SetArgumentName(const std::string& strName);
    std::string GetDataType() const;
    void SetDataType(const std::string& strType);
    unsigned int GetNumberOfElements() const;
    void SetNumberOfElements(unsigned int nCount);
    unsigned int GetConstantBufferNumber() const;
    void SetConstantBufferNumber(unsigned int nNumber);
    unsigned int GetConstantBufferOffset() const;
    void SetConstantBufferOffset(unsigned int nOffset);
};

// ;pointer:<argument name>:<data type>:<elements>:<cb number>:<cb offset>:<memory type>:<buffer number>:
// <alignment>, the form of metadata revisions up to 86.
class CCLMetadataPointerEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataPointerEntry();
    unsigned int NumTokens() const override { return 9; }
    // Bytes of the kernel-argument constant buffer that the argument takes: 16.
    virtual unsigned int GetConstantBufferEntrySize() const;
    std::string GetArgumentName() const;
    void SetArgumentName(const std::string& strName);
    std::string GetDataType() const;
    void SetDataType(const std::string& strType);
    unsigned int GetNumberOfElements() const;
    void SetNumberOfElements(unsigned int nCount);
    unsigned int GetConstantBufferNumber() const;
    void SetConstantBufferNumber(unsigned int nNumber);
    unsigned int GetConstantBufferOffset() const;
    void SetConstantBufferOffset(unsigned int nOffset);
    std::string GetMemoryType() const;
    void SetMemoryType(const std::string& strType);
    unsigned int GetBufferNumber() const;
    void SetBufferNumber(unsigned int nNumber);
    unsigned int GetDataTypeAlignment() const;
    void SetDataTypeAlignment(unsigned int nAlignment);
};

// The pointer form of revisions 87 to 99: the access type follows, "RO", "WO" or "RW".
class CCLMetadataPointerEntryR87 : public CCLMetadataPointerEntry
{
public:
    enum AccessType
    {
        AT_UNDEFINED = 0,
        AT_READ_ONLY = 1,
        AT_WRITE_ONLY = 2,
        AT_READ_WRITE = 3
    };

    CCLMetadataPointerEntryR87();
    unsigned int NumTokens() const override { return 10; }
    // AT_UNDEFINED for any other text.
    AccessType GetAccessType() const;
    // AT_UNDEFINED, or a value outside the enumeration, leaves the token as it was.
    void SetAccessType(AccessType accessType);
};

// The pointer form of revisions 100 and above: the volatile and restrict bits follow, "1" or "0".
class CCLMetadataPointerEntryR100 : public CCLMetadataPointerEntryR87
{
public:
    CCLMetadataPointerEntryR100();
    unsigned int NumTokens() const override { return 12; }
    // True exactly when the token is "1".
    bool GetVolatileBit() const;
    void SetVolatileBit(bool bVolatileBit);
    bool GetRestrictBit() const;
    void SetRestrictBit(bool bRestrictBit);
};

// ;counter:<argument name>:<element size>:<GDS id>:<cb number>:<cb offset>
class CCLMetadataCounterEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataCounterEntry();
    unsigned int NumTokens() const override { return 6; }
    std::string GetArgumentName() const;
    void SetArgumentName(const std::string& strName);
    unsigned int GetElementSize() const;
    void SetElementSize(unsigned int nSize);
    unsigned int GetGdsId() const;
    void SetGdsId(unsigned int nId);
    unsigned int GetConstantBufferNumber() const;
    void SetConstantBufferNumber(unsigned int nNumber);
    unsigned int GetConstantBufferOffset() const;
    void SetConstantBufferOffset(unsigned int nOffset);
};

// ;privateid:<private memory id>
class CCLMetadataPrivateIdEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataPrivateIdEntry();
    unsigned int NumTokens() const override { return 2; }
    unsigned int GetPrivateId() const;
    void SetPrivateId(unsigned int nId);
};

// ;uavid:<default UAV id>
class CCLMetadataUavIdEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataUavIdEntry();
    unsigned int NumTokens() const override { return 2; }
    unsigned int GetUavId() const;
    void SetUavId(unsigned int nId);
};

// ;function:<number of labels>:<label>[:<label>...]. The entry keeps its labels joined by ":" in token 2,
// so a line with several labels (which the library itself writes after AddFunctionLabel) converts by
// joining its label fields into that token; it writes back the same line.
class CCLMetadataFunctionEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataFunctionEntry();
    bool FromEntry(const CCLMetadataEntry& entry) override;
    unsigned int NumTokens() const override { return 3; }
    // The first label.
    unsigned int GetFunctionLabel() const;
    void SetFunctionLabels(const std::vector<unsigned int>& funcIds);
    void AddFunctionLabel(unsigned int funcId);
};

// ;memory:<address space>:<size>, or ;memory:<address space> without a size.
class CCLMetadataMemoryEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataMemoryEntry();
    bool FromEntry(const CCLMetadataEntry& entry) override;
    unsigned int NumTokens() const override { return 3; }
    // Accept three tokens or two.
    std::string GetAddressSpace() const;
    void SetAddressSpace(const std::string& strSpace);
    // Need three tokens: a two-token entry has size 0 and cannot be given one.
    unsigned int GetMemorySize() const;
    void SetMemorySize(unsigned int nSize);
};

// ;constarg:<argument index>:<argument name>
class CCLMetadataConstArgEntry : public CCLMetadataTypedEntry
{
public:
    static const std::string ClassEntryType;
    CCLMetadataConstArgEntry();
    unsigned int NumTokens() const override { return 3; }
    unsigned int GetArgID() const;
    void SetArgID(unsigned int nId);
    std::string GetArgName() const;
    void SetArgName(const std::string& strName);
};
