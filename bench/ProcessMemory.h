#pragma once
// This process's memory as the kernel counts it, for the benchmarks.

// A field of /proc/self/status in MiB (VmHWM: peak resident set, VmRSS: current); 0
// when it cannot be read.
double StatusMiB(const char* field);
