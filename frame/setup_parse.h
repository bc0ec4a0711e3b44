#pragma once
// The names and shapes of the shop's set-up files, and the parsing of their
// fields.
//
// Kr1.Mas   sequential text, 20 entries of 7 fields: label (dropped), data
//           drive, index drive, (kept), record length, file name, indexed.
// Kr2.Mas   text records of 64 bytes: record 1 station count and two kept
//           fields; record n + 1 the six setting codes of station n.
// Kr5.Mas   present: a single-station shop.
// KrB1.Mas  sequential text: 8 fields (15 for the physical inventory).
// operator list (logical file 11): 40 entries of name and number.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shop::frame {


inline constexpr const char* kFileDirectoryFile = "Kr1.Mas";
inline constexpr const char* kStationFile = "Kr2.Mas";
inline constexpr const char* kSingleStationMarker = "Kr5.Mas";
inline constexpr const char* kShopIdentityFile = "KrB1.MAS";
inline constexpr size_t kStationRecordLength = 64;
inline constexpr int kDirectoryEntries = 20;
inline constexpr int kStationCodeFields = 6;
inline constexpr int kMaxStations = 20;
inline constexpr int16_t kOperatorListFile = 11;

// Fields of KrB1.Mas each program reads.
inline constexpr int kShopIdentityFields = 8;
inline constexpr int kPhysicalShopIdentityFields = 15;

// A whole number field: blanks around it allowed, blank reads as 0; nullopt
// for anything else or a value outside -32768 to 32767.
std::optional<int16_t> WholeNumberField(std::string_view text);

// The station of a connection's two hexadecimal digits: 1 to 20, or nullopt
// (connection 0, above 20, or digits that are not hexadecimal).
std::optional<int> StationFromConnection(std::string_view hex_digits);

// A code of Kr2.Mas as exactly two characters: blanks removed, "0" in front
// when shorter ("1" and " 1" give "01"; "21" stays).
std::string TwoDigitCode(std::string_view code);

// The city line: city (trimmed) + "  " + state + "    " + ZIP code, where a
// ZIP code of more than five characters (trimmed) gets a dash after the fifth.
std::string CityLine(std::string_view city, const std::string& state, std::string_view zip);

}  // namespace shop::frame
