#pragma once
// The record variables: TicketRecord, CustomerRecord, ParamRecord, DepartmentNames.
namespace shop::frame {

struct RecordState {};

}  // namespace shop::frame
