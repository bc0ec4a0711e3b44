#pragma once
// Readers of the shop's set-up files. Each opens its file, reads what it
// needs in one pass, closes it and releases it from the station's network
// log. A missing file, an unreadable one, one with fewer fields than listed
// or a number field that is not a number ends the program with a message
// naming the file.
#include <cstdint>
#include <string>

#include "app/program.h"
#include "frame/setup_parse.h"

namespace shop::app {

// Drops the station's claim on a closed file (ClearFile, status not examined).
void ReleaseFile(Program& p, const std::string& name);

// Kr1.Mas into FileDirectory; each data file it names that exists is released.
void LoadFileDirectory(Program& p);
// Kr2.Mas: StationCount and ShopConfig 10 and 11, StationNumber (1 unless
// Kr5.Mas is missing and the network gives a connection of 1 to 20, which
// must not exceed StationCount) and StationCodes.
void LoadStationConfig(Program& p);
// KrB1.Mas, the first `fields` fields (8, or 15 for the physical inventory):
// ShopConfig 0 to 5, and 13 to 15 when 15 are read.
void LoadShopIdentity(Program& p, int fields);
// The operator list into OperatorNames and OperatorNumbers, entries 1 to 40.
void LoadOperatorList(Program& p);
// The first four characters of the name of the first operator with the
// number; empty when none has it.
std::string OperatorText(const Program& p, int16_t number);

}  // namespace shop::app
