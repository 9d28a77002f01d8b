#include "VOXBindings.h"

#include "CLDispatchTable.h"
#include "VOXCall.h"

#include <map>

namespace
{

struct ModuleMaps
{
    std::map<std::string, VOXname> mapStringToName;
};

struct ContextMaps
{
    std::map<VOXmodule, ModuleMaps> mapModuleToModuleMaps;
    std::map<VOXname, VOXmem> mapNameToMem;
    std::map<VOXmem, VOXresource> mapMemToRes;
};

std::map<VOXcontext, ContextMaps> mapContextToContextMaps;

const ContextMaps* FindContext(VOXcontext ctx)
{
    const auto found = mapContextToContextMaps.find(ctx);
    return found != mapContextToContextMaps.end() ? &found->second : nullptr;
}

} // namespace

using NEB_ShaderDebugger::g_VOXRTDispatchTable;
using NEB_ShaderDebugger::VoxCall;

VOXresult myvoxModuleGetName(VOXname* name, VOXcontext ctx, VOXmodule module, const VOXchar* varName)
{
    if (name == nullptr || varName == nullptr)
    {
        return VOX_RESULT_ERROR;
    }
    const VOXresult result = VoxCall(g_VOXRTDispatchTable.ModuleGetName, name, ctx, module, varName);
    if (result == VOX_RESULT_OK)
    {
        mapContextToContextMaps[ctx].mapModuleToModuleMaps[module].mapStringToName[varName] = *name;
    }
    return result;
}

VOXresult myvoxCtxSetMem(VOXcontext ctx, VOXname name, VOXmem mem)
{
    const VOXresult result = VoxCall(g_VOXRTDispatchTable.CtxSetMem, ctx, name, mem);
    if (result == VOX_RESULT_OK)
    {
        mapContextToContextMaps[ctx].mapNameToMem[name] = mem;
    }
    return result;
}

VOXresult myvoxCtxGetMem(VOXmem* mem, VOXcontext ctx, VOXresource res)
{
    if (mem == nullptr)
    {
        return VOX_RESULT_ERROR;
    }
    const VOXresult result = VoxCall(g_VOXRTDispatchTable.CtxGetMem, mem, ctx, res);
    if (result == VOX_RESULT_OK)
    {
        mapContextToContextMaps[ctx].mapMemToRes[*mem] = res;
    }
    return result;
}

VOXresult myvoxGetBoundModuleNames(VOXcontext ctx, VOXmodule module, std::vector<std::string>& names)
{
    const ContextMaps* pContext = FindContext(ctx);
    if (pContext == nullptr)
    {
        return VOX_RESULT_ERROR;
    }
    const auto found = pContext->mapModuleToModuleMaps.find(module);
    if (found == pContext->mapModuleToModuleMaps.end())
    {
        return VOX_RESULT_ERROR;
    }
    names.clear();
    for (const auto& entry : found->second.mapStringToName)
    {
        names.push_back(entry.first);
    }
    return VOX_RESULT_OK;
}

VOXresult myvoxCtxGetMemBinding(VOXcontext ctx, VOXname name, VOXmem* mem)
{
    const ContextMaps* pContext = FindContext(ctx);
    if (pContext == nullptr || mem == nullptr)
    {
        return VOX_RESULT_ERROR;
    }
    const auto found = pContext->mapNameToMem.find(name);
    if (found == pContext->mapNameToMem.end())
    {
        return VOX_RESULT_ERROR;
    }
    *mem = found->second;
    return VOX_RESULT_OK;
}

VOXresult myvoxCtxGetResBinding(VOXmem mem, VOXcontext ctx, VOXresource* res)
{
    const ContextMaps* pContext = FindContext(ctx);
    if (pContext == nullptr || res == nullptr)
    {
        return VOX_RESULT_ERROR;
    }
    const auto found = pContext->mapMemToRes.find(mem);
    if (found == pContext->mapMemToRes.end())
    {
        return VOX_RESULT_ERROR;
    }
    *res = found->second;
    return VOX_RESULT_OK;
}
