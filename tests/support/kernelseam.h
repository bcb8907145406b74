#pragma once

// Stands in front of the system's unshare and syscall for the whole test program that uses it, to
// reach what a kernel without unprivileged namespaces or without Landlock would do. Both take
// effect in processes started afterwards too, up to their programs.
namespace KernelSeam {
// No new namespace can be made, as where unprivileged user namespaces are switched off.
void refuseNamespaces(bool refuse);
// Landlock answers as a kernel that has it switched off does.
void switchLandlockOff(bool off);
} // namespace KernelSeam
