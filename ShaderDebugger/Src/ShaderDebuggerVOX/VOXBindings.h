#pragma once

// The process-wide record of what was bound where on the low-level compute runtime: the runtime names of a
// module's variables, the memory bound to a name, and the resource behind a memory handle, per context.
// The creator of a low-level-runtime device records its original module's bindings through the three
// recording functions; the device reads them through the three look-ups. Entries are only added or
// overwritten. No lock: one thread at a time.

#include "DynamicLibraryModule/VOXInterface.h"

#include <string>
#include <vector>

// Each records only when the runtime call succeeds, and returns the runtime's result (VOX_RESULT_ERROR,
// without a call, for a null out-pointer or name, or when the runtime is not loaded).
VOXresult myvoxModuleGetName(VOXname* name, VOXcontext ctx, VOXmodule module, const VOXchar* varName);
VOXresult myvoxCtxSetMem(VOXcontext ctx, VOXname name, VOXmem mem);
VOXresult myvoxCtxGetMem(VOXmem* mem, VOXcontext ctx, VOXresource res);

// The module's recorded variable names in ascending order (the vector is replaced); VOX_RESULT_ERROR, with
// the vector untouched, when the context or module has no record.
VOXresult myvoxGetBoundModuleNames(VOXcontext ctx, VOXmodule module, std::vector<std::string>& names);
// The memory recorded for a name, and the resource recorded for a memory handle.
VOXresult myvoxCtxGetMemBinding(VOXcontext ctx, VOXname name, VOXmem* mem);
VOXresult myvoxCtxGetResBinding(VOXmem mem, VOXcontext ctx, VOXresource* res);
