#pragma once
// Texts the suite prints in more than one place, exactly as the programs print them.
#include <cstddef>
#include <string_view>

namespace gfxkit::msg {

// File names and the words of a line are shown and kept with at most this many characters.
inline constexpr size_t kMaxName = 80;

// The what of the standard error line after a failed transfer.
inline constexpr std::string_view kReadFault = "Read fault";
inline constexpr std::string_view kWriteFault = "Write fault";

// Opening messages; they leave their line open for " line: N" in makefile runs.
inline constexpr std::string_view kEmptyName = "Error: Empty filename ";
inline constexpr std::string_view kErrorOpening = "Error opening file ";
inline constexpr std::string_view kErrorCreating = "Error creating file ";

// A true-colour picture (an RGB PNG, a 24-bit BMP...) packed without a palette to map it to.
inline constexpr std::string_view kTrueColourNoPalette =
    "True color picture needs a game palette; name one for the";
// A palette file of none of the forms the programs read.
inline constexpr std::string_view kNotPalette =
    "Not a palette (PAL, PLT, ACT, JASC-PAL or GIMP palette expected)";

inline constexpr std::string_view kWriting = "Writing ";
inline constexpr std::string_view kDeleting = "Deleting ";

}  // namespace gfxkit::msg
