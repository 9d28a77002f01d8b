// The typed entries whose every field is one token: construction, conversion and accessors.

#include "CLMetadataEntry.h"

const std::string CCLMetadataArgStartEntry::ClassEntryType = "ARGSTART";
const std::string CCLMetadataArgEndEntry::ClassEntryType = "ARGEND";
const std::string CCLMetadataVersionEntry::ClassEntryType = "version";
const std::string CCLMetadataDeviceEntry::ClassEntryType = "device";
const std::string CCLMetadataUniqueIdEntry::ClassEntryType = "uniqueid";
const std::string CCLMetadataSamplerEntry::ClassEntryType = "sampler";
const std::string CCLMetadataImageEntry::ClassEntryType = "image";
const std::string CCLMetadataValueEntry::ClassEntryType = "value";
const std::string CCLMetadataPointerEntry::ClassEntryType = "pointer";
const std::string CCLMetadataCounterEntry::ClassEntryType = "counter";
const std::string CCLMetadataPrivateIdEntry::ClassEntryType = "privateid";
const std::string CCLMetadataUavIdEntry::ClassEntryType = "uavid";
const std::string CCLMetadataConstArgEntry::ClassEntryType = "constarg";

CCLMetadataArgStartEntry::CCLMetadataArgStartEntry() : CCLMetadataTypedEntry(ClassEntryType, 2) {}

std::string CCLMetadataArgStartEntry::GetFunctionName() const
{
    return GetText(1);
}

void CCLMetadataArgStartEntry::SetFunctionName(const std::string& strName)
{
    SetText(1, strName);
}

CCLMetadataArgEndEntry::CCLMetadataArgEndEntry() : CCLMetadataTypedEntry(ClassEntryType, 2) {}

std::string CCLMetadataArgEndEntry::GetFunctionName() const
{
    return GetText(1);
}

void CCLMetadataArgEndEntry::SetFunctionName(const std::string& strName)
{
    SetText(1, strName);
}

CCLMetadataVersionEntry::CCLMetadataVersionEntry() : CCLMetadataTypedEntry(ClassEntryType, 4) {}

unsigned int CCLMetadataVersionEntry::GetMajor() const
{
    return GetNumber(1);
}

void CCLMetadataVersionEntry::SetMajor(unsigned int nMajor)
{
    SetNumber(1, nMajor);
}

unsigned int CCLMetadataVersionEntry::GetMinor() const
{
    return GetNumber(2);
}

void CCLMetadataVersionEntry::SetMinor(unsigned int nMinor)
{
    SetNumber(2, nMinor);
}

unsigned int CCLMetadataVersionEntry::GetRevision() const
{
    return GetNumber(3);
}

void CCLMetadataVersionEntry::SetRevision(unsigned int nRevision)
{
    SetNumber(3, nRevision);
}

CCLMetadataDeviceEntry::CCLMetadataDeviceEntry() : CCLMetadataTypedEntry(ClassEntryType, 2) {}

std::string CCLMetadataDeviceEntry::GetDeviceName() const
{
    return GetText(1);
}

void CCLMetadataDeviceEntry::SetDeviceName(const std::string& strName)
{
    SetText(1, strName);
}

CCLMetadataUniqueIdEntry::CCLMetadataUniqueIdEntry() : CCLMetadataTypedEntry(ClassEntryType, 2) {}

unsigned int CCLMetadataUniqueIdEntry::GetUniqueId() const
{
    return GetNumber(1);
}

void CCLMetadataUniqueIdEntry::SetUniqueId(unsigned int nId)
{
    SetNumber(1, nId);
}

CCLMetadataSamplerEntry::CCLMetadataSamplerEntry() : CCLMetadataTypedEntry(ClassEntryType, 5) {}

std::string CCLMetadataSamplerEntry::GetArgumentName() const
{
    return GetText(1);
}

void CCLMetadataSamplerEntry::SetArgumentName(const std::string& strName)
{
    SetText(1, strName);
}

unsigned int CCLMetadataSamplerEntry::GetId() const
{
    return GetNumber(2);
}

void CCLMetadataSamplerEntry::SetId(unsigned int nId)
{
    SetNumber(2, nId);
}

unsigned int CCLMetadataSamplerEntry::GetLocation() const
{
    return GetNumber(3);
}

void CCLMetadataSamplerEntry::SetLocation(unsigned int nLocation)
{
    SetNumber(3, nLocation);
}

unsigned int CCLMetadataSamplerEntry::GetValue() const
{
    return GetNumber(4);
}

void CCLMetadataSamplerEntry::SetValue(unsigned int nValue)
{
    SetNumber(4, nValue);
}

CCLMetadataImageEntry::CCLMetadataImageEntry() : CCLMetadataTypedEntry(ClassEntryType, 7) {}

std::string CCLMetadataImageEntry::GetArgumentName() const
{
    return GetText(1);
}

void CCLMetadataImageEntry::SetArgumentName(const std::string& strName)
{
    SetText(1, strName);
}

std::string CCLMetadataImageEntry::GetImageType() const
{
    return GetText(2);
}

void CCLMetadataImageEntry::SetImageType(const std::string& strType)
{
    SetText(2, strType);
}

std::string CCLMetadataImageEntry::GetAccessType() const
{
    return GetText(3);
}

void CCLMetadataImageEntry::SetAccessType(const std::string& strAccess)
{
    SetText(3, strAccess);
}

unsigned int CCLMetadataImageEntry::GetId() const
{
    return GetNumber(4);
}

void CCLMetadataImageEntry::SetId(unsigned int nId)
{
    SetNumber(4, nId);
}

unsigned int CCLMetadataImageEntry::GetConstantBufferNumber() const
{
    return GetNumber(5);
}

void CCLMetadataImageEntry::SetConstantBufferNumber(unsigned int nNumber)
{
    SetNumber(5, nNumber);
}

unsigned int CCLMetadataImageEntry::GetConstantBufferOffset() const
{
    return GetNumber(6);
}

void CCLMetadataImageEntry::SetConstantBufferOffset(unsigned int nOffset)
{
    SetNumber(6, nOffset);
}

CCLMetadataValueEntry::CCLMetadataValueEntry() : CCLMetadataTypedEntry(ClassEntryType, 6) {}

std::string CCLMetadataValueEntry::GetArgumentName() const
{
    return GetText(1);
}

void CCLMetadataValueEntry::SetArgumentName(const std::string& strName)
{
    SetText(1, strName);
}

std::string CCLMetadataValueEntry::GetDataType() const
{
    return GetText(2);
}

void CCLMetadataValueEntry::SetDataType(const std::string& strType)
{
    SetText(2, strType);
}

unsigned int CCLMetadataValueEntry::GetNumberOfElements() const
{
    return GetNumber(3);
}

void CCLMetadataValueEntry::SetNumberOfElements(unsigned int nCount)
{
    SetNumber(3, nCount);
}

unsigned int CCLMetadataValueEntry::GetConstantBufferNumber() const
{
    return GetNumber(4);
}

void CCLMetadataValueEntry::SetConstantBufferNumber(unsigned int nNumber)
{
    SetNumber(4, nNumber);
}

unsigned int CCLMetadataValueEntry::GetConstantBufferOffset() const
{
    return GetNumber(5);
}

void CCLMetadataValueEntry::SetConstantBufferOffset(unsigned int nOffset)
{
    SetNumber(5, nOffset);
}

CCLMetadataPointerEntry::CCLMetadataPointerEntry() : CCLMetadataTypedEntry(ClassEntryType, 9) {}

std::string CCLMetadataPointerEntry::GetArgumentName() const
{
    return GetText(1);
}

void CCLMetadataPointerEntry::SetArgumentName(const std::string& strName)
{
    SetText(1, strName);
}

std::string CCLMetadataPointerEntry::GetDataType() const
{
    return GetText(2);
}

void CCLMetadataPointerEntry::SetDataType(const std::string& strType)
{
    SetText(2, strType);
}

unsigned int CCLMetadataPointerEntry::GetNumberOfElements() const
{
    return GetNumber(3);
}

void CCLMetadataPointerEntry::SetNumberOfElements(unsigned int nCount)
{
    SetNumber(3, nCount);
}

unsigned int CCLMetadataPointerEntry::GetConstantBufferNumber() const
{
    return GetNumber(4);
}

void CCLMetadataPointerEntry::SetConstantBufferNumber(unsigned int nNumber)
{
    SetNumber(4, nNumber);
}

unsigned int CCLMetadataPointerEntry::GetConstantBufferOffset() const
{
    return GetNumber(5);
}

void CCLMetadataPointerEntry::SetConstantBufferOffset(unsigned int nOffset)
{
    SetNumber(5, nOffset);
}

std::string CCLMetadataPointerEntry::GetMemoryType() const
{
    return GetText(6);
}

void CCLMetadataPointerEntry::SetMemoryType(const std::string& strType)
{
    SetText(6, strType);
}

unsigned int CCLMetadataPointerEntry::GetBufferNumber() const
{
    return GetNumber(7);
}

void CCLMetadataPointerEntry::SetBufferNumber(unsigned int nNumber)
{
    SetNumber(7, nNumber);
}

unsigned int CCLMetadataPointerEntry::GetDataTypeAlignment() const
{
    return GetNumber(8);
}

void CCLMetadataPointerEntry::SetDataTypeAlignment(unsigned int nAlignment)
{
    SetNumber(8, nAlignment);
}

CCLMetadataCounterEntry::CCLMetadataCounterEntry() : CCLMetadataTypedEntry(ClassEntryType, 6) {}

std::string CCLMetadataCounterEntry::GetArgumentName() const
{
    return GetText(1);
}

void CCLMetadataCounterEntry::SetArgumentName(const std::string& strName)
{
    SetText(1, strName);
}

unsigned int CCLMetadataCounterEntry::GetElementSize() const
{
    return GetNumber(2);
}

void CCLMetadataCounterEntry::SetElementSize(unsigned int nSize)
{
    SetNumber(2, nSize);
}

unsigned int CCLMetadataCounterEntry::GetGdsId() const
{
    return GetNumber(3);
}

void CCLMetadataCounterEntry::SetGdsId(unsigned int nId)
{
    SetNumber(3, nId);
}

unsigned int CCLMetadataCounterEntry::GetConstantBufferNumber() const
{
    return GetNumber(4);
}

void CCLMetadataCounterEntry::SetConstantBufferNumber(unsigned int nNumber)
{
    SetNumber(4, nNumber);
}

unsigned int CCLMetadataCounterEntry::GetConstantBufferOffset() const
{
    return GetNumber(5);
}

void CCLMetadataCounterEntry::SetConstantBufferOffset(unsigned int nOffset)
{
    SetNumber(5, nOffset);
}

CCLMetadataPrivateIdEntry::CCLMetadataPrivateIdEntry() : CCLMetadataTypedEntry(ClassEntryType, 2) {}

unsigned int CCLMetadataPrivateIdEntry::GetPrivateId() const
{
    return GetNumber(1);
}

void CCLMetadataPrivateIdEntry::SetPrivateId(unsigned int nId)
{
    SetNumber(1, nId);
}

CCLMetadataUavIdEntry::CCLMetadataUavIdEntry() : CCLMetadataTypedEntry(ClassEntryType, 2) {}

unsigned int CCLMetadataUavIdEntry::GetUavId() const
{
    return GetNumber(1);
}

void CCLMetadataUavIdEntry::SetUavId(unsigned int nId)
{
    SetNumber(1, nId);
}

CCLMetadataConstArgEntry::CCLMetadataConstArgEntry() : CCLMetadataTypedEntry(ClassEntryType, 3) {}

unsigned int CCLMetadataConstArgEntry::GetArgID() const
{
    return GetNumber(1);
}

void CCLMetadataConstArgEntry::SetArgID(unsigned int nId)
{
    SetNumber(1, nId);
}

std::string CCLMetadataConstArgEntry::GetArgName() const
{
    return GetText(2);
}

void CCLMetadataConstArgEntry::SetArgName(const std::string& strName)
{
    SetText(2, strName);
}
