#pragma once

#include "Settings.h"

#include <CL/cl.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace StandIn::CL
{

// The protocol of every entry point: count the call, give a failure that a test asked for, and never let
// an exception out through the C interface. `body` returns the entry's result code.
template <class Body>
cl_int RunEntry(const char* pEntry, Body&& body) noexcept
{
    try
    {
        if (auto injected = TakeInjectedFailure(pEntry))
        {
            return *injected;
        }
        return body();
    }
    catch (const std::bad_alloc&)
    {
        return CL_OUT_OF_HOST_MEMORY;
    }
    catch (...)
    {
        return CL_OUT_OF_RESOURCES;
    }
}

// The same for entries that create an object: `body` sets the error through its argument and returns the
// handle, which is null whenever the error is not CL_SUCCESS.
template <class Handle, class Body>
Handle RunCreate(const char* pEntry, cl_int* pErrorOut, Body&& body) noexcept
{
    Handle handle = nullptr;
    cl_int error = RunEntry(pEntry,
                            [&]()
                            {
                                cl_int bodyError = CL_SUCCESS;
                                handle = body(bodyError);
                                return bodyError;
                            });
    if (error != CL_SUCCESS)
    {
        handle = nullptr;
    }
    if (pErrorOut != nullptr)
    {
        *pErrorOut = error;
    }
    return handle;
}

// The caller's side of an info query: a size-only query (no block) gets the size, a block that is too
// small is refused with CL_INVALID_VALUE, and the size is reported whenever it is asked for.
class InfoAnswer
{
public:
    InfoAnswer(size_t nSize, void* pValue, size_t* pSizeOut)
        : m_nSize(nSize), m_pValue(pValue), m_pSizeOut(pSizeOut)
    {
    }

    cl_int Bytes(const void* pData, size_t nBytes) const
    {
        if (m_pValue != nullptr)
        {
            if (m_nSize < nBytes)
            {
                return CL_INVALID_VALUE;
            }
            if (nBytes != 0)
            {
                std::memcpy(m_pValue, pData, nBytes);
            }
        }
        if (m_pSizeOut != nullptr)
        {
            *m_pSizeOut = nBytes;
        }
        return CL_SUCCESS;
    }

    // An object handle is answered as the handle itself, so T may well be a pointer to an opaque structure.
    template <class T>
    cl_int Value(const T& value) const
    {
        return Bytes(&value, sizeof(T)); // NOLINT(bugprone-sizeof-expression)
    }

    cl_int Text(const std::string& strText) const { return Bytes(strText.c_str(), strText.size() + 1); }

    template <class T>
    cl_int Array(const std::vector<T>& values) const
    {
        return Bytes(values.data(), values.size() * sizeof(T)); // NOLINT(bugprone-sizeof-expression)
    }

    // A query whose block is the caller's array of `nCount` pointers, each saying where to write (such as
    // CL_PROGRAM_BINARIES): the block is checked and the size reported as for any answer, but the block is
    // only read, and `visit` is called with each pointer; a size-only query visits nothing.
    template <class Visit>
    cl_int ThroughPointers(size_t nCount, Visit&& visit) const
    {
        if (m_pValue != nullptr && m_nSize < nCount * sizeof(void*))
        {
            return CL_INVALID_VALUE;
        }
        if (m_pSizeOut != nullptr)
        {
            *m_pSizeOut = nCount * sizeof(void*);
        }
        auto* pPointers = static_cast<void**>(m_pValue);
        for (size_t i = 0; pPointers != nullptr && i < nCount; ++i)
        {
            visit(pPointers[i]);
        }
        return CL_SUCCESS;
    }

private:
    size_t m_nSize;
    void* m_pValue;
    size_t* m_pSizeOut;
};

} // namespace StandIn::CL
