/*
 * Runs callables through atCoreBoundary and checks the Result that comes out. Each table row pairs
 * a throwing lambda with the status and message expected, and one parameterized test feeds it
 * through both a Result<void> and a Result<int> body. A separate test covers bodies that return
 * normally, whose status and value must come through unchanged.
 */
#include "imaging/core_boundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

namespace vorlux {
namespace {

struct NotAnException {};

struct Thrown {
  const char* name;
  std::function<void()> raise;
  Status status;
  std::string message;
};

class CoreBoundaryTest : public testing::TestWithParam<Thrown> {};

// Whatever an entry point's body throws comes back as the status and message
// of its Result, with or without a value.
TEST_P(CoreBoundaryTest, TurnsWhatIsThrownIntoAStatus) {
  const Thrown& t = GetParam();
  const Result<void> done = atCoreBoundary([&]() -> Result<void> {
    t.raise();
    return Status::Ok;
  });
  EXPECT_EQ(done.status, t.status);
  EXPECT_EQ(done.message, t.message);
  const Result<int> result = atCoreBoundary([&] {
    t.raise();
    Result<int> made;
    made.value = 7;
    return made;
  });
  EXPECT_EQ(result.status, t.status);
  EXPECT_EQ(result.message, t.message);
  // The throw comes before 7 is stored, so the value has to be the 0 of an empty Result<int>.
  EXPECT_EQ(result.value, 0);
}

// bad_array_new_length derives from bad_alloc and shares its status. Neither the int nor
// NotAnException derives from std::exception, so they carry no text and the message stays empty.
INSTANTIATE_TEST_SUITE_P(
    Throws, CoreBoundaryTest,
    testing::Values(Thrown{"BadAlloc", [] { throw std::bad_alloc(); }, Status::OutOfMemory, ""},
                    Thrown{"ArrayNewLength", [] { throw std::bad_array_new_length(); },
                           Status::OutOfMemory, ""},
                    Thrown{"RuntimeError", [] { throw std::runtime_error("no disk"); },
                           Status::Failed, "no disk"},
                    Thrown{"Integer", [] { throw 42; }, Status::Failed, ""},
                    Thrown{"OtherType", [] { throw NotAnException{}; }, Status::Failed, ""}),
    [](const testing::TestParamInfo<Thrown>& param) { return param.param.name; });

TEST(CoreBoundary, PassesWhatReturnsUntouched) {
  EXPECT_EQ(atCoreBoundary([]() -> Result<void> { return Status::Damaged; }).status,
            Status::Damaged);
  const Result<std::string> result = atCoreBoundary([] {
    Result<std::string> made;
    made.value = "v";
    return made;
  });
  EXPECT_EQ(result.status, Status::Ok);
  EXPECT_EQ(result.value, "v");
}

}  // namespace
}  // namespace vorlux
