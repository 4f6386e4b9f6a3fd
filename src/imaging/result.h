#pragma once
#include <string>
#include <utility>

#include "status.h"

namespace vorlux {

// What a core operation hands back: its value, or the Status that says why
// there is none, with a message for the details (empty when Ok).
template <typename T>
struct Result {
  Status status = Status::Ok;
  std::string message;
  T value{};

  bool ok() const { return status == Status::Ok; }
  static Result failed(Status status, std::string message = {}) {
    Result result;
    result.status = status;
    result.message = std::move(message);
    return result;
  }
};

}  // namespace vorlux
