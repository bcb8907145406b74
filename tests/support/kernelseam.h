#pragma once

// Stands in front of the system's syscall for the whole test program that uses it, to reach what a
// kernel without Landlock would do.
namespace KernelSeam {
// Landlock answers as a kernel that has it switched off does.
void switchLandlockOff(bool off);
} // namespace KernelSeam
