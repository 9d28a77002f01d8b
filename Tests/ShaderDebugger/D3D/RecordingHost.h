// A Direct3D host without a device, for the tests that need no real one: it keeps bindings per stage and
// slot, hands out reference-counted fake shaders, reads back targets filled with a chosen pattern, and fails
// any of its operations on request. The tests compare its bindings before and after a command.
#pragma once

#include "DXXDeviceObject.h"
#include "ShaderDebuggerBuffer.h"
#include "ShaderDebuggerDevice.h"
#include "ShaderDebuggerDeviceBuffer.h"
#include "ShaderDebuggerHost.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace DXXTest
{

namespace SD = NEB_ShaderDebugger;

// A device shader: counts the references that are still held.
class FakeShader final : public SD::IDXXDeviceObject
{
public:
    // A shader starts with one reference, owned by its creator, and counts itself in a tally it
    // only refers to, so the tally's owner must outlive it.
    explicit FakeShader(std::vector<std::uint8_t> bytes, int& nLive)
        : m_Bytes(std::move(bytes)), m_nLive(nLive)
    {
        ++m_nLive;
    }
    std::int32_t QueryInterface(const void*, void**) override { return -1; }
    std::uint32_t AddRef() override { return ++m_nRefs; }
    std::uint32_t Release() override
    {
        // The new count is kept in a local because the members are gone once the object deletes
        // itself.
        const std::uint32_t n = --m_nRefs;
        if (n == 0)
        {
            --m_nLive;
            delete this;
        }
        return n;
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }
    // Public only for the checks of polymorphic types: the shader deletes itself at its last release.
    ~FakeShader() = default;

private:
    std::vector<std::uint8_t> m_Bytes;
    int& m_nLive;
    std::uint32_t m_nRefs = 1;
};

// Buffers refer to the device's copy of these flags and read them at each operation, so a test can
// set them after the host is built.
struct Failures
{
    // The replay is still counted and recorded before it reports false.
    bool bExecute = false;
    bool bReadBack = false;
    bool bCreateShader = false;
    // Refuses only ST_Geometry_SO, whereas bCreateShader refuses all stages.
    bool bCreateStreamOutShader = false;
    bool bCreateBuffer = false;
    bool bShortReadBack = false;
    bool bNoItemRuns = false; // the masks read back empty: no item reached the stop
};

class RecordingDevice;

// A buffer of the host: either one it created (id > 0, readable) or a wrapper of a bound view.
class RecordingBuffer : public SD::CShaderDebuggerDeviceBuffer
{
public:
    // The view number is the buffer's identity in the bindings. The failures are held by
    // reference, so the buffer must not outlive the device that owns them.
    RecordingBuffer(SD::CShaderDebuggerHost* pHost, const Failures& failures, int nView)
        : CShaderDebuggerDeviceBuffer(pHost), m_Failures(failures), m_nView(nView)
    {
    }
    bool Create(const ShaderUtils::BufferDesc& desc) override
    {
        m_Desc = desc;
        return true;
    }
    // Builds a new buffer from the stored description at each call and hands its ownership to the
    // caller; the argument is ignored. Null means that the read-back failed.
    SD::CShaderDebuggerBuffer* GetDataBuffer(SD::CShaderDebuggerBuffer*) override
    {
        if (m_Failures.bReadBack)
        {
            return nullptr;
        }
        auto pBuffer = std::make_unique<SD::CShaderDebuggerBuffer>(GetHost());
        // Halving works on a copy, so a second read-back does not shrink the buffer again.
        ShaderUtils::BufferDesc desc = m_Desc;
        if (m_Failures.bShortReadBack)
        {
            // A width of 13 becomes 6; a width of 1 stays 1 so that it never reaches zero.
            desc.m_nWidth = desc.m_nWidth > 1 ? desc.m_nWidth / 2 : 1;
            desc.m_nSize /= 2;
        }
        if (!pBuffer->Create(desc, nullptr))
        {
            return nullptr;
        }
        // Every item reached the stop (unless none did): masks are all ones (1.0 in a streamed mask of
        // floats), values a recognisable pattern.
        auto* p = static_cast<unsigned char*>(pBuffer->GetData());
        const int nMask = m_Failures.bNoItemRuns ? 0 : 0xFF;
        // Filling with 0x40 makes each 32-bit value 0x40404040, the number that the tests expect.
        // The length is that of the new buffer, so a shortened one is not overrun.
        std::memset(p, m_Desc.m_Usage == ShaderUtils::BU_ExecMask ? nMask : 0x40, pBuffer->GetSize());
        // Bytes of 0xFF read as floats are NaN, so a float mask is rewritten as 1.0; an empty mask
        // keeps its zeros.
        if (m_Desc.m_Usage == ShaderUtils::BU_ExecMask && m_Desc.m_Format == ShaderUtils::BF_XYZW_32F &&
            !m_Failures.bNoItemRuns)
        {
            const float one = 1.0f;
            for (std::size_t i = 0; i + sizeof(one) <= pBuffer->GetSize(); i += sizeof(one))
            {
                std::memcpy(p + i, &one, sizeof(one));
            }
        }
        return pBuffer.release();
    }
    const void* GetDeviceBuffer() const override { return this; }
    bool Clear() override
    {
        // Only counted: a clear does not change what a later read-back gives.
        ++m_nClears;
        return true;
    }
    bool DumpBuffer(const std::string& strPath) const override { return DumpBufferToNothing(strPath); }
    bool UpdateData(void*, std::size_t) override { return true; }
    int View() const { return m_nView; }
    int Clears() const { return m_nClears; }

private:
    const Failures& m_Failures;
    int m_nView;
    int m_nClears = 0;
};

// Bindings: (stage, slot) to a view number; 0 is an empty slot. Shaders per stage.
using Bindings = std::map<std::pair<int, unsigned>, int>;

// Tests set the public state and compare it afterwards. A binding is saved and restored by view
// number, so putting it back through another wrapper object still compares equal.
class RecordingDevice : public SD::CShaderDebuggerDevice
{
public:
    // The host is null here because the device is created as an argument to the host's own
    // constructor.
    RecordingDevice() : CShaderDebuggerDevice(nullptr) {}
    ~RecordingDevice() override
    {
        // Gives back the one reference held per stage, while the live count that Release changes
        // still exists.
        for (auto& [type, pShader] : m_Shaders)
        {
            if (pShader != nullptr)
            {
                pShader->Release();
            }
        }
    }
    bool EnterDebuggingMode() override { return true; }
    bool ExitDebuggingMode() override { return true; }
    bool GetDeviceBufferDesc(ShaderUtils::ShaderType type, int, ShaderUtils::BufferDesc& desc) override
    {
        // Only the pixel stage has a target to describe, the same 4 by 2 one for any slot; for
        // other stages the description is left untouched.
        if (type != ShaderUtils::ST_Pixel)
        {
            return false;
        }
        desc = ShaderUtils::BufferDesc{};
        desc.m_Type = ShaderUtils::BT_Texture_2D;
        desc.m_Format = ShaderUtils::BF_RGBA_32F;
        desc.m_ShaderType = ShaderUtils::ST_Pixel;
        desc.m_nWidth = 4;
        desc.m_nHeight = 2;
        desc.m_nDepth = 1;
        desc.m_nArraySize = 1;
        desc.m_nSampleCount = 1;
        return true;
    }
    SD::CShaderDebuggerDeviceBuffer* CreateDeviceBuffer(const ShaderUtils::BufferDesc& desc) override
    {
        if (failures.bCreateBuffer)
        {
            return nullptr;
        }
        // The device keeps the number but not the pointer, so the buffer belongs to the caller.
        auto* p = new RecordingBuffer(GetHost(), failures, m_nNextView++);
        p->Create(desc);
        created.push_back(p->View());
        return p;
    }
    unsigned GetNumDeviceBuffers(ShaderUtils::ShaderType) const override { return 0; }
    SD::CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType, std::string) override
    {
        return nullptr;
    }
    SD::CShaderDebuggerDeviceBuffer* GetDeviceBuffer(ShaderUtils::ShaderType type, unsigned slot) override
    {
        // Looked up with find, since operator[] would add an entry for an empty slot and upset
        // later comparisons of the bindings.
        const auto it = bindings.find({type, slot});
        if (it == bindings.end() || it->second == 0)
        {
            return nullptr;
        }
        return new RecordingBuffer(GetHost(), failures, it->second);
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType, std::string, SD::CShaderDebuggerDeviceBuffer*) override
    {
        return false;
    }
    bool SetDeviceBuffer(ShaderUtils::ShaderType type, unsigned slot,
                         SD::CShaderDebuggerDeviceBuffer* p) override
    {
        const auto* pBuffer = dynamic_cast<RecordingBuffer*>(p);
        bindings[{type, slot}] = pBuffer != nullptr ? pBuffer->View() : 0;
        // An emptied slot is erased rather than left at 0, so that the map equals one in which the
        // slot was never bound.
        if (bindings[{type, slot}] == 0)
        {
            bindings.erase({type, slot});
        }
        return true;
    }
    bool CreateShader(ShaderUtils::ShaderType type, const void* pData, std::size_t nSize,
                      void** ppShader) override
    {
        // A refusal returns before the output pointer is written.
        if (failures.bCreateShader ||
            (failures.bCreateStreamOutShader && type == ShaderUtils::ST_Geometry_SO))
        {
            return false;
        }
        const auto* pBytes = static_cast<const std::uint8_t*>(pData);
        auto* pShader = new FakeShader(std::vector<std::uint8_t>(pBytes, pBytes + nSize), nLiveShaders);
        // The bytes are copied, so they can be examined after the shader is released.
        patchedContainers.push_back(pShader->Bytes());
        *ppShader = pShader;
        return true;
    }
    bool SetShader(ShaderUtils::ShaderType type, const void* pShader, std::size_t) override
    {
        // The pointer must have come from a FakeShader, as those from CreateShader and GetShader
        // do; constness is dropped to change its reference count.
        auto* pNew = static_cast<FakeShader*>(const_cast<void*>(pShader));
        if (pNew != nullptr)
        {
            // The new reference is taken before the old one is dropped: rebinding a shader with
            // one reference goes 1, 2, 1 instead of reaching 0 and deleting it.
            pNew->AddRef();
        }
        if (m_Shaders[type] != nullptr)
        {
            m_Shaders[type]->Release();
        }
        m_Shaders[type] = pNew;
        return true;
    }
    void* GetShader(ShaderUtils::ShaderType type) override
    {
        FakeShader* p = m_Shaders[type];
        if (p != nullptr)
        {
            // The caller receives a reference of its own and must release it, or the shader stays
            // in the live count.
            p->AddRef();
        }
        return p;
    }
    std::string GetShaderFunctionName(ShaderUtils::ShaderType) const override { return {}; }
    bool DisassembleShader(const void*, std::size_t, std::string&) override { return false; }

    // The application's shader at a stage (the device holds the one reference).
    FakeShader* BindApplicationShader(ShaderUtils::ShaderType type)
    {
        auto* p = new FakeShader({}, nLiveShaders);
        SetShader(type, p, 0);
        // The count goes from 1 at creation to 2 when bound and back to 1 here, so the returned
        // pointer is valid only while the shader stays bound.
        p->Release();
        return p;
    }
    // Adds no reference, unlike GetShader.
    const FakeShader* BoundShader(ShaderUtils::ShaderType type) { return m_Shaders[type]; }

    Failures failures;
    Bindings bindings;
    std::vector<int> created;
    std::vector<std::vector<std::uint8_t>> patchedContainers;
    int nLiveShaders = 0;
    int nExecutions = 0;
    // These pointers hold no reference, so a recorded shader may since have been deleted; compare
    // them rather than reading through them.
    std::vector<const FakeShader*> pixelShadersAtExecution; // what the pixel stage held at each replay
    std::vector<Bindings> bindingsAtExecution;              // and the bindings

private:
    std::map<int, FakeShader*> m_Shaders;
    // Starts well above the small numbers that tests give the application's views, so the two are
    // easy to tell apart.
    int m_nNextView = 1000;
};

class RecordingHost : public SD::CShaderDebuggerHost
{
public:
    RecordingHost() : CShaderDebuggerHost(new RecordingDevice()) {}
    // The cast holds because the constructor passes a RecordingDevice to the base.
    RecordingDevice& Device() { return *static_cast<RecordingDevice*>(m_pDevice); }
    bool ExecuteShader() override
    {
        // State is recorded before the result is decided, so entry i of both lists belongs to
        // replay i, even a failed one.
        ++Device().nExecutions;
        Device().pixelShadersAtExecution.push_back(Device().BoundShader(ShaderUtils::ST_Pixel));
        Device().bindingsAtExecution.push_back(Device().bindings);
        return !Device().failures.bExecute;
    }
    // Messages are joined without a separator and their type is dropped, so tests search the log
    // for a substring.
    void LogMessage(SD::LogType, const std::string& strMessage) override { log += strMessage; }
    std::string log;
};

} // namespace DXXTest
