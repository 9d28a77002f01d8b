// Token streams: a reader over a caller's array
// of fixed-size tokens, with a cursor and look-ahead, and a growable writer that owns its buffer. Both are
// templates over the token type; IL and Direct3D use 32-bit unsigned tokens.
//
// Every check here guards what a kernel or shader binary can bring (an empty or cut stream, a bad count),
// so a failed one is logged at the assertion level through the host of the stream's debugger, with the
// check's text as data, and the operation returns false without stopping. The plain end of an input stream
// is no error: ReadToken and PeekToken return false there silently.
#pragma once

#include "IShaderDebugger.h"
#include "ShaderDebuggerLog.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <new>

namespace NEB_ShaderDebugger
{

template <typename T>
class CTokenStream
{
public:
    CTokenStream(IShaderDebugger* pDebugger, std::size_t nTokenCount)
        : m_pDebugger(pDebugger), m_nTokenCount(nTokenCount)
    {
    }
    virtual ~CTokenStream() = default;
    CTokenStream(const CTokenStream&) = delete;
    CTokenStream& operator=(const CTokenStream&) = delete;

    virtual const T* GetStream() const = 0;
    virtual const T* GetStreamPos() const = 0;

    // An input stream: the tokens in the array; an output stream: the capacity of its buffer in tokens.
    std::size_t GetTokenCount() const { return m_nTokenCount; }
    // The host of the debugger: where the reports go (null without a debugger).
    CShaderDebuggerHost* GetHost() const { return m_pDebugger != nullptr ? m_pDebugger->GetHost() : nullptr; }

protected:
    IShaderDebugger* m_pDebugger; // not owned
    std::size_t m_nTokenCount;
};

// Reads a caller-owned array (neither copied nor freed) forward from its first token.
template <typename T>
class CInputTokenStream : public CTokenStream<T>
{
public:
    // A count of 0 is reported; the stream is built all the same and every read on it fails.
    CInputTokenStream(IShaderDebugger* pDebugger, const T* ptStream, std::size_t nTokenCount)
        : CTokenStream<T>(pDebugger, nTokenCount), m_ptStream(ptStream), m_ptStreamPos(ptStream)
    {
        SD_CHECK_MSG(this->GetHost(), this->m_nTokenCount > 0, "this->m_nTokenCount > 0");
    }

    const T* GetStream() const override { return m_ptStream; }
    // The next token to read.
    const T* GetStreamPos() const override { return m_ptStreamPos; }
    std::size_t GetTokensRead() const { return m_nTokensRead; }
    std::size_t GetTokensLeft() const { return this->m_nTokenCount - m_nTokensRead; }

    // The next token, and advances; false at the end (silently), token untouched.
    bool ReadToken(T& tToken)
    {
        SD_CHECK_MSG(this->GetHost(), m_ptStreamPos != nullptr, "m_ptStreamPos");
        SD_CHECK_MSG(this->GetHost(), this->GetTokenCount() != 0, "this->GetTokenCount()");
        if (m_ptStreamPos == nullptr || m_nTokensRead >= this->GetTokenCount())
        {
            return false;
        }
        tToken = *m_ptStreamPos;
        ++m_ptStreamPos;
        ++m_nTokensRead;
        return true;
    }

    // The next token without advancing; false at the end (silently).
    bool PeekToken(T& tToken) const
    {
        SD_CHECK_MSG(this->GetHost(), m_ptStreamPos != nullptr, "m_ptStreamPos");
        SD_CHECK_MSG(this->GetHost(), this->m_nTokenCount != 0, "this->m_nTokenCount");
        if (m_ptStreamPos == nullptr || m_nTokensRead >= this->GetTokenCount())
        {
            return false;
        }
        tToken = *m_ptStreamPos;
        return true;
    }

    // Copies the next nNumTokens tokens without advancing; a request past the end is reported and fails.
    bool PeekTokens(T* ptTokens, std::size_t nNumTokens) const
    {
        if (!CheckBlock(ptTokens, nNumTokens))
        {
            return false;
        }
        std::copy_n(m_ptStreamPos, nNumTokens, ptTokens);
        return true;
    }

    // Copies the next nNumTokens tokens and advances past them; a request past the end is reported and
    // fails with the cursor unchanged. A count of 0 succeeds.
    bool ReadTokens(T* ptTokens, std::size_t nNumTokens)
    {
        if (!CheckBlock(ptTokens, nNumTokens))
        {
            return false;
        }
        std::copy_n(m_ptStreamPos, nNumTokens, ptTokens);
        m_ptStreamPos += nNumTokens;
        m_nTokensRead += nNumTokens;
        return true;
    }

protected:
    bool CheckBlock(const T* ptTokens, std::size_t nNumTokens) const
    {
        CShaderDebuggerHost* pHost = this->GetHost();
        const bool bHasPos = SD_CHECK_MSG(pHost, m_ptStreamPos != nullptr, "m_ptStreamPos");
        SD_CHECK_MSG(pHost, this->GetTokenCount() != 0, "this->GetTokenCount()");
        const bool bFits = SD_CHECK_MSG(pHost, nNumTokens <= this->GetTokenCount() - m_nTokensRead,
                                        "(m_nTokensRead + nNumTokens) <= this->GetTokenCount()");
        const bool bHasDest = SD_CHECK_MSG(pHost, ptTokens != nullptr, "ptTokens");
        return bHasPos && bFits && bHasDest;
    }

    const T* m_ptStream;
    const T* m_ptStreamPos;
    std::size_t m_nTokensRead = 0;
};

// Collects tokens into a buffer that it owns and grows on demand. Growing moves the buffer: pointers from
// GetStream and GetStreamPos are valid until the next write.
template <typename T>
class COutputTokenStream : public CTokenStream<T>
{
public:
    // The buffer holds exactly nInitialTokenCount tokens (none at all for 0, until the first write); a failed
    // allocation is reported and leaves none.
    COutputTokenStream(IShaderDebugger* pDebugger, std::size_t nInitialTokenCount)
        : CTokenStream<T>(pDebugger, 0)
    {
        SD_CHECK_MSG(this->GetHost(), Resize(nInitialTokenCount), "Resize(nInitialTokenCount)");
    }

    ~COutputTokenStream() override
    {
        delete[] m_ptStream;
        m_ptStream = nullptr;
        m_ptStreamPos = nullptr;
    }

    const T* GetStream() const override { return m_ptStream; }
    const T* GetStreamPos() const override { return m_ptStreamPos; }
    // The tokens written so far, at the start of the buffer.
    T* GetStream() { return m_ptStream; }
    // One past the last written token.
    T* GetStreamPos() { return m_ptStreamPos; }
    std::size_t GetTokensWritten() const { return m_nTokensWritten; }

    // Appends one token; a full buffer doubles (100 tokens when it has none).
    bool WriteToken(T tToken)
    {
        if (m_nTokensWritten >= this->m_nTokenCount)
        {
            const std::size_t nNewCount = this->m_nTokenCount == 0 ? 100 : this->m_nTokenCount * 2;
            if (!Resize(nNewCount))
            {
                return false;
            }
        }
        CShaderDebuggerHost* pHost = this->GetHost();
        const bool bHasPos = SD_CHECK_MSG(pHost, m_ptStreamPos != nullptr, "m_ptStreamPos");
        SD_CHECK_MSG(pHost, this->m_nTokenCount != 0, "this->m_nTokenCount");
        const bool bRoom = SD_CHECK_MSG(pHost, m_nTokensWritten < this->GetTokenCount(),
                                        "m_nTokensWritten < this->GetTokenCount()");
        if (!bHasPos || !bRoom)
        {
            return false;
        }
        *m_ptStreamPos = tToken;
        ++m_ptStreamPos;
        ++m_nTokensWritten;
        return true;
    }

    // Appends nNumTokens (not 0) tokens; when they do not fit below the capacity, the buffer grows to the
    // next power of two of the tokens needed.
    bool WriteTokens(const T* ptTokens, std::size_t nNumTokens)
    {
        CShaderDebuggerHost* pHost = this->GetHost();
        if (!SD_CHECK_MSG(pHost, nNumTokens > 0, "nNumTokens > 0") ||
            !SD_CHECK_MSG(pHost, nNumTokens <= SIZE_MAX - m_nTokensWritten, "nTokensNeeded <= SIZE_MAX"))
        {
            return false;
        }
        const std::size_t nTokensNeeded = m_nTokensWritten + nNumTokens;
        if (this->m_nTokenCount <= nTokensNeeded && !Resize(NextPowerOfTwo(nTokensNeeded)))
        {
            return false;
        }
        const bool bHasPos = SD_CHECK_MSG(pHost, m_ptStreamPos != nullptr, "m_ptStreamPos != NULL");
        const bool bHasCapacity = SD_CHECK_MSG(pHost, this->GetTokenCount() > 0, "this->GetTokenCount() > 0");
        const bool bFits = SD_CHECK_MSG(pHost, nTokensNeeded <= this->GetTokenCount(),
                                        "nTokensNeeded <= this->GetTokenCount()");
        const bool bHasSource = SD_CHECK_MSG(pHost, ptTokens != nullptr, "ptTokens != NULL");
        if (!bHasPos || !bHasCapacity || !bFits || !bHasSource)
        {
            return false;
        }
        std::copy_n(ptTokens, nNumTokens, m_ptStreamPos);
        m_ptStreamPos += nNumTokens;
        m_nTokensWritten += nNumTokens;
        return true;
    }

    // Appends raw bytes as tokens in memory order; the count must be a non-zero multiple of the token size.
    bool WriteData(const void* pData, std::size_t nNumBytes)
    {
        if (!SD_CHECK_MSG(this->GetHost(), (nNumBytes % sizeof(T)) == 0, "(nNumBytes % sizeof(T)) == 0"))
        {
            return false;
        }
        return WriteTokens(static_cast<const T*>(pData), nNumBytes / sizeof(T));
    }

    // Overwrites the token at nOffset of what has been written; never grows, never moves the cursor.
    bool WriteTokenAt(std::size_t nOffset, T tToken)
    {
        CShaderDebuggerHost* pHost = this->GetHost();
        const bool bHasPos = SD_CHECK_MSG(pHost, m_ptStreamPos != nullptr, "m_ptStreamPos");
        SD_CHECK_MSG(pHost, m_nTokensWritten != 0, "m_nTokensWritten");
        const bool bWritten = SD_CHECK_MSG(pHost, nOffset < m_nTokensWritten, "nOffset < m_nTokensWritten");
        if (!bHasPos || !bWritten)
        {
            return false;
        }
        m_ptStream[nOffset] = tToken;
        return true;
    }

    // Reallocates the buffer at exactly nTokenCount tokens (equal counts too), keeping the tokens written;
    // false, the stream unchanged, below the written count or when the allocation fails. A count of 0 frees
    // the buffer: a stream holds no buffer of zero tokens, so no copy ever has an empty destination.
    bool Resize(std::size_t nTokenCount)
    {
        CShaderDebuggerHost* pHost = this->GetHost();
        if (!SD_CHECK_MSG(pHost, nTokenCount >= m_nTokensWritten, "nTokenCount >= m_nTokensWritten"))
        {
            return false;
        }
        T* ptNewStream = nullptr;
        if (nTokenCount > 0)
        {
            ptNewStream = new (std::nothrow) T[nTokenCount];
            if (!SD_CHECK_MSG(pHost, ptNewStream != nullptr, "ptNewStream != NULL"))
            {
                return false;
            }
            std::copy_n(m_ptStream, m_nTokensWritten, ptNewStream);
        }
        delete[] m_ptStream;
        m_ptStream = ptNewStream;
        m_ptStreamPos = m_ptStream + m_nTokensWritten;
        this->m_nTokenCount = nTokenCount;
        return true;
    }

    // The smallest power of two not below the value for values up to 2^32 (0 gives 1); larger values give a
    // result at least as large.
    static std::size_t NextPowerOfTwo(std::size_t nValue)
    {
        assert(sizeof(std::size_t) < 8 || static_cast<std::uint64_t>(nValue) < (std::uint64_t{1} << 63));
        if (nValue == 0)
        {
            return 1;
        }
        --nValue;
        nValue |= nValue >> 1;
        nValue |= nValue >> 2;
        nValue |= nValue >> 4;
        nValue |= nValue >> 8;
        nValue |= nValue >> 16;
        return nValue + 1;
    }

protected:
    T* m_ptStream = nullptr;
    T* m_ptStreamPos = nullptr;
    std::size_t m_nTokensWritten = 0;
};

} // namespace NEB_ShaderDebugger
