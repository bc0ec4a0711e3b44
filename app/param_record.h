#pragma once
// The parameter record module: text records of the parameter file (logical
// file 13), 20 items each, read into and written from Program::records.ParamRecord.
// Records 1 to 10 describe departments 0 to 9; item 2 is the department name.
//
//   ITEM   TYPE     VARIABLE
//   1      text     param_text_1
//   2      text     department_name
//   3      number   param_number_3
//   4      text     param_text_4
//   5-16   number   param_numbers_5_to_16
//   17     integer  param_integer_17
//   18     text     param_text_18
//   19     text     param_text_19
//   20     number   param_number_20
//
// The caller opens the file as a random file under its own number
// (storage::OpenRandomFile) and closes it.
#include <cstdint>
#include <string>

#include "app/program.h"
#include "platform/status.h"

namespace shop::app {

inline constexpr int16_t kParamLogicalFile = 13;
inline constexpr int16_t kDepartmentCount = 10;

// Reads the 20 items of record n of random file `file` into ParamRecord;
// items the record does not hold read as empty or 0. False, with ParamRecord
// emptied, when the file is not open or n is below 1.
bool ReadParam(Program& p, int16_t file, int16_t n);

// Writes ParamRecord as record n's 20 items, under the record's lock. An
// error, and nothing written, when the file is not open, the lock is not
// granted or the items do not fit the record.
platform::Status WriteParam(Program& p, int16_t file, int16_t n);

// DepartmentNames entries 1 to 10 from records 1 to 10 of random file `file`.
void LoadDepartmentNames(Program& p, int16_t file);

// The name of department code d: DepartmentNames entry d + 1; empty for a
// code outside the list.
std::string DepartmentName(const Program& p, int16_t department);

}  // namespace shop::app
