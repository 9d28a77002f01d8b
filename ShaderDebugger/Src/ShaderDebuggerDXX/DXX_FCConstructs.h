// The flow-control constructs that the analysis of a Direct3D 10/11 program builds: one record per
// if/else/endif, loop/endloop and switch, linked to its enclosing construct. Positions are instruction
// numbers of the analysed program. The shader object owns the constructs; a parent is not owned.
#pragma once

#include "ShaderDebuggerTypes.h"

#include <cstdint>

namespace NEB_ShaderDebugger
{

class CDXX_IfElseEndif;
class CDXX_Loop;
class CDXX_Switch;

enum DXXConstructType : std::uint32_t
{
    DXX_FC_IfElseEndif = 0,
    DXX_FC_Loop = 1,
    DXX_FC_Switch = 2
};

class CDXX_FCConstruct
{
public:
    explicit CDXX_FCConstruct(CDXX_FCConstruct* pParent) : m_pParent(pParent) {}
    // Constructs are deleted through this base by the shader object that owns them.
    virtual ~CDXX_FCConstruct() = default;
    CDXX_FCConstruct(const CDXX_FCConstruct&) = delete;
    CDXX_FCConstruct& operator=(const CDXX_FCConstruct&) = delete;

    virtual DXXConstructType GetType() const = 0;

    // The enclosing construct, or null.
    CDXX_FCConstruct* GetParent() const { return m_pParent; }
    // The loops on the chain from this construct (itself included) to the outermost one.
    std::uint32_t GetLoopDepth() const;

    // This construct as that kind, or null when it is another kind.
    CDXX_IfElseEndif* AsIfElseEndif();
    CDXX_Loop* AsLoop();
    CDXX_Switch* AsSwitch();

protected:
    CDXX_FCConstruct* m_pParent;
};

class CDXX_IfElseEndif : public CDXX_FCConstruct
{
public:
    // The else and endif positions are g_INVALID_LINE_NUMBER until they are set.
    CDXX_IfElseEndif(CDXX_FCConstruct* pParent, std::uint32_t nIf);
    DXXConstructType GetType() const override { return DXX_FC_IfElseEndif; }

    std::uint32_t GetIf() const { return m_nIf; }
    std::uint32_t GetElse() const { return m_nElse; }
    std::uint32_t GetEndIf() const { return m_nEndIf; }
    // Where the if's own block ends: its else when it has one, else its endif.
    std::uint32_t GetElseOrEndIf() const { return m_nElse != g_INVALID_LINE_NUMBER ? m_nElse : m_nEndIf; }
    void SetElse(std::uint32_t nElse) { m_nElse = nElse; }
    void SetEndIf(std::uint32_t nEndIf) { m_nEndIf = nEndIf; }

private:
    std::uint32_t m_nIf;
    std::uint32_t m_nElse;
    std::uint32_t m_nEndIf;
};

class CDXX_Loop : public CDXX_FCConstruct
{
public:
    CDXX_Loop(CDXX_FCConstruct* pParent, std::uint32_t nStart) : CDXX_FCConstruct(pParent), m_nStart(nStart)
    {
    }
    DXXConstructType GetType() const override { return DXX_FC_Loop; }

    std::uint32_t GetStart() const { return m_nStart; }
    std::uint32_t GetEnd() const { return m_nEnd; }
    // The temporary register and component in which patched code counts this loop's iterations.
    std::uint32_t GetCountRegister() const { return m_nCountRegister; }
    std::uint32_t GetCountComponent() const { return m_CountComponent; }
    void SetEnd(std::uint32_t nEnd) { m_nEnd = nEnd; }
    void SetCountRegister(std::uint32_t nRegister) { m_nCountRegister = nRegister; }
    void SetCountComponent(std::uint32_t component) { m_CountComponent = component; }

private:
    std::uint32_t m_nStart;
    std::uint32_t m_nEnd = 0;
    std::uint32_t m_nCountRegister = 0;
    std::uint32_t m_CountComponent = 0;
};

class CDXX_Switch : public CDXX_FCConstruct
{
public:
    CDXX_Switch(CDXX_FCConstruct* pParent, std::uint32_t nStart) : CDXX_FCConstruct(pParent), m_nStart(nStart)
    {
    }
    DXXConstructType GetType() const override { return DXX_FC_Switch; }

    std::uint32_t GetStart() const { return m_nStart; }

private:
    std::uint32_t m_nStart;
};

} // namespace NEB_ShaderDebugger
