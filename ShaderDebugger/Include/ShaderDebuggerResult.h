// The result history of one named register or global result during a session: the executed
// steps that wrote it (program counter and written components), the latest values of every work-item in
// one value buffer, the execution mask of the latest capture, and a data type per component. Earlier values
// are not stored: stepping back runs the kernel again to an earlier stop. Registers captured at one stop
// normally have the same mask, so results may share one mask buffer instead of each keeping a copy.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstddef>
#include <memory>
#include <stack>
#include <string>

namespace NEB_ShaderDebugger
{

class CShaderDebuggerHost;
class CShaderDebuggerBuffer;

class CShaderDebuggerResult
{
public:
    struct ExecutedStep
    {
        ProgramCounter programCounter;
        RegisterMask mask = 0; // the components that the step wrote
    };

    // An empty history, no buffers, four DT_Float32 components.
    CShaderDebuggerResult(CShaderDebuggerHost* pHost, const std::string& strName);
    // Deletes the value buffer and gives up its share of the mask (a buffer that is both goes with its last
    // holder).
    virtual ~CShaderDebuggerResult();
    CShaderDebuggerResult(const CShaderDebuggerResult&) = delete;
    CShaderDebuggerResult& operator=(const CShaderDebuggerResult&) = delete;

    // Records {pc, mask} unless the newest step has an equal program counter (position and whole loop
    // stack); a repeated capture at the same stop records nothing and its mask is not taken.
    void SetProgramCounter(const ProgramCounter& pc, RegisterMask mask);
    // The newest step's program counter, g_PC_NULL when there is none.
    ProgramCounter GetLastStep() const;
    // The newest step's mask, 0 when there is none.
    RegisterMask GetChangedMask() const;
    // Removes the newest step and returns the program counter of the one newest afterwards; g_PC_NULL when
    // none is left, and on an empty history.
    ProgramCounter PopLastStep();
    std::size_t GetStepCount() const { return m_ExecutionStack.size(); }

    // The value buffer, owned by the result, and the latest execution mask, owned or shared by it (null
    // before the first capture).
    CShaderDebuggerBuffer* GetResult() const { return m_pResult; }
    CShaderDebuggerBuffer* GetExecMask() const { return m_pExecMask.get(); }

    // Takes a freshly captured value buffer (owned from now on; pExecMask stays the caller's). When the
    // capture is partial (a previous value exists, a mask is given and not every work-item of every
    // sub-resource is active) or covers nNumComponents components (0: all) at an offset, the previous values
    // are first merged under the mask so that work-items that did not run keep theirs, and the fresh
    // components land at nDestComponentOffset. When that merge cannot be made, the fresh capture is kept
    // as it is: a value shown is one that was read.
    void UpdateResult(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                      std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                      std::size_t nNumComponents);
    // UpdateResult with a mask that other results may hold too, whose active work-items (over every
    // sub-resource) the caller has counted; the result then keeps a share of that mask.
    void UpdateResult(CShaderDebuggerBuffer* pResult, std::shared_ptr<CShaderDebuggerBuffer> pExecMask,
                      std::size_t nActiveItems, std::size_t nDestComponentOffset,
                      std::size_t nSrcComponentOffset, std::size_t nNumComponents);
    // Takes the mask buffer when it differs from the kept one, giving the kept one up.
    void UpdateExecMask(CShaderDebuggerBuffer* pExecMask);
    // Keeps a share of a mask that other results may hold too, giving the kept one up.
    void ShareExecMask(std::shared_ptr<CShaderDebuggerBuffer> pExecMask);

    // Component x gets the type; the component count becomes 1.
    void UpdateDataType(ShaderUtils::DataType dataType);
    // Each masked component (x 1, y 2, z 4, w 8) gets the type, except that DT_Int32 does not replace
    // DT_SInt32 or DT_UInt32.
    void UpdateDataType(ShaderUtils::DataType dataType, RegisterMask mask);
    // Each masked component takes the source's type of that component, with the same exception; nothing for
    // a null source.
    void UpdateDataType(const CShaderDebuggerResult* pSrcRegResult, RegisterMask mask);

    const ShaderUtils::DataType* GetDataType() const { return m_DataType; }
    std::uint32_t GetComponentCount() const { return m_nComponentCount; }
    CShaderDebuggerHost* GetHost() const { return m_pHost; }
    const std::string& GetName() const { return m_strName; }

private:
    // Both UpdateResults, once the capture's partialness is known.
    void TakeCapture(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                     const std::shared_ptr<CShaderDebuggerBuffer>& pMaskShare, bool bPartial,
                     std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                     std::size_t nNumComponents);
    // Makes pResult the values buffer, owned by the result, or shared with the mask's holders when it is the
    // mask (pMaskShare or the kept one) as well.
    void AdoptResult(CShaderDebuggerBuffer* pResult,
                     const std::shared_ptr<CShaderDebuggerBuffer>& pMaskShare);
    // The previous values merged under the mask into pResult's content, in place for whole points and
    // through a copy when components move; false, pResult unchanged, when the merge cannot be made.
    bool MergeIntoCapture(CShaderDebuggerBuffer* pResult, CShaderDebuggerBuffer* pExecMask,
                          std::size_t nDestComponentOffset, std::size_t nSrcComponentOffset,
                          std::size_t nNumComponents);

    CShaderDebuggerHost* m_pHost; // not owned
    std::string m_strName;
    std::stack<ExecutedStep> m_ExecutionStack;
    CShaderDebuggerBuffer* m_pResult = nullptr; // owned through m_pResultOwner
    // Owns the values buffer. A buffer given as values and as mask has one owner for both roles, so that a
    // new mask cannot free values that are still shown, nor values a mask that is still kept.
    std::shared_ptr<CShaderDebuggerBuffer> m_pResultOwner;
    std::shared_ptr<CShaderDebuggerBuffer> m_pExecMask;
    ShaderUtils::DataType m_DataType[4] = {ShaderUtils::DT_Float32, ShaderUtils::DT_Float32,
                                           ShaderUtils::DT_Float32, ShaderUtils::DT_Float32};
    std::uint32_t m_nComponentCount = 4;
};

} // namespace NEB_ShaderDebugger
