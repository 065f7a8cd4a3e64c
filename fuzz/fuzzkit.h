#pragma once
// Fuzz harness helpers: the programs read files, so each input is written to a file in a
// private temporary folder and the code under test runs on that folder with a discarded console.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fuzzkit {

// A folder created once per process and emptied before each input.
const std::filesystem::path& scratchDir();
void clearScratch();
// Writes the input as scratchDir()/name (name in lower case, as the programs create them).
void writeInput(const std::string& name, const uint8_t* data, size_t size);

}  // namespace fuzzkit
