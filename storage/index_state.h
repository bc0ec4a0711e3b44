#pragma once
// Keyed index access state: IndexCommandText, IndexStatus, IndexRecordNumber, IndexKeyNumber, IndexKeyValue.
namespace shop::storage {

struct IndexState {};

}  // namespace shop::storage
