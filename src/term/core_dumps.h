#pragma once
// A program that takes a key makes no core file: a dump would put the key and its schedules on
// the disk in the clear, for anyone who may read it, long after the program ended.
namespace vaultine::cli {

// Sets the process's core-file limit to zero, for good (it can no longer be raised).
void ForbidCoreDumps();

} // namespace vaultine::cli
