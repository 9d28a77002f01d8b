#pragma once

// Test controls of the stand-in OpenCL runtime. The runtime exports these C functions; a test reaches
// them through StandInControlClient.h, by name, the same way whether the runtime sits behind the ICD loader
// (where a test cannot link it) or is the OpenCL library itself (32-bit Linux, Windows).
// The other libraries of the stand-in export them for their failure rules (below).
//
// Settings are one text of "key=value" items separated by ";". The runtime reads the same text from the
// environment variable STANDIN_CL_SETTINGS when it first starts, so that a whole process (clinfo, the
// library's end-to-end tests) can be given a platform without code. Keys:
//
//   extensions=-name,+name   switch a platform extension off or on (cl_neb_event_callback,
//                            cl_neb_object_metadata, cl_ext_object_metadata, the atomics, cl_khr_fp64...);
//                            the object-metadata entry points are offered exactly while their extension is on
//   version=1.2|2.0          the OpenCL level that the platform and its devices report and serve
//   family=new|old           the GPU's name: one of the newer family, or one of the older
//   bits=64|32               the device's address width
//   build=N                  the runtime build number in the device's version text ("(N.0)")
//   devices=gpu|cpu|gpu,cpu  which devices the platform lists
//   budget=N                 the instructions one work-group may issue before its launch fails
//   fail=clEntry:n[:code]    the n-th call (from now, counting from 1) of that entry fails with code
//                            (CL_OUT_OF_RESOURCES when none is given); may be given several times. The
//                            entry "*" counts the calls of every entry together: "fail=*:n" fails the n-th
//                            call of the runtime, whichever entry it is
//
// The compiler library and each library of the low-level runtime export the same three functions, with
// rules of their own: they take only "fail=entry:n[:code]" items (the code one of that library's results,
// its general error when none is given), count "calls.entry" for every entry that has a result (the
// conversion extension's under their published names), and a reset forgets their pending failures.
//
// Counters (standinCount): "builds" (program builds attempted), "launches" (kernel runs executed),
// "calls.clEntry" (calls of one entry), "calls.*" (calls of every entry, as "fail=*:n" counts them),
// "failed.clEntry" (calls of one entry that a rule failed), "live" (runtime objects that exist) and
// "live.context", "live.queue", "live.mem", "live.sampler", "live.program", "live.kernel", "live.event".

#ifdef __cplusplus
extern "C"
{
#endif

    // Applies the settings over the current ones. Returns 0, or -1 for an unknown key or value, in which case
    // nothing is changed.
    int standinConfigure(const char* settings);

    // Returns every setting to its default and forgets pending failures. Counters keep counting.
    void standinResetConfiguration(void);

    // The value of a counter, 0 for an unknown name.
    unsigned long long standinCount(const char* counter);

#ifdef __cplusplus
}
#endif
