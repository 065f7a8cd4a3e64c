#pragma once
// Facts of the host the suite asks for: the memory it can still have, big pages for big
// buffers, shared libraries opened at run time, and the environment.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gfxkit {

// What the system says this process can still obtain, in bytes: its available memory and the
// room left under an address-space limit.
uint64_t systemFreeMemory();

// Asks the system to back a large, not yet touched buffer with big pages where it can, so that
// filling a picture of many megabytes takes a few page faults instead of thousands; does
// nothing where the system has no such request.
void adviseLargeBuffer(void* data, size_t size);

// A shared library opened by its file name, or nullptr; it stays loaded until the program ends.
void* openSharedLibrary(const char* fileName);
// The address of a symbol of a library from openSharedLibrary, or nullptr.
void* sharedLibrarySymbol(void* library, const char* name);

// Whether the standard error stream is a terminal (a person watches it, not a file or a pipe).
bool standardErrorIsTerminal();

// The value of an environment variable; nothing when it is not set.
std::optional<std::string> environmentValue(const char* name);

}  // namespace gfxkit
