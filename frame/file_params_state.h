#pragma once
// Results of FileParams: DataFileName, IndexFileName, MapFileName, KeyField, RecordLength.
namespace shop::frame {

struct FileParamState {};

}  // namespace shop::frame
