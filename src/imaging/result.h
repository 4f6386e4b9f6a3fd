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

// A Result holding `value`.
template <typename T>
Result<T> success(T value) {
  Result<T> result;
  result.value = std::move(value);
  return result;
}

// The same for an operation that has nothing to hand back but its outcome
// (a save, or work into the caller's own buffer). A Status converts to it.
template <>
struct Result<void> {
  Status status = Status::Ok;
  std::string message;

  Result() = default;
  Result(Status code) : status(code) {}

  bool ok() const { return status == Status::Ok; }
  static Result failed(Status status, std::string message = {}) {
    Result result(status);
    result.message = std::move(message);
    return result;
  }
};

}  // namespace vorlux
