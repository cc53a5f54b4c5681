#pragma once

#include <fmt/format.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tl/expected.hpp>
#include <utility>

namespace starmantle::base {

// An error: a message and an optional cause. The text of a wrapped error
// reads "context: cause". A sentinel (made by Error::sentinel) names a
// condition that callers test for with is(), however deeply it was wrapped.
class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause);

  // A condition with an identity of its own, such as "window closed".
  static Error sentinel(std::string message);

  const std::string& message() const { return message_; }
  const Error* cause() const { return cause_.get(); }
  std::string text() const;

  // True when this error or one of its causes is the sentinel s.
  bool is(const Error& s) const;

  // The same condition under a fuller message, for texts that add detail
  // after the condition's own ("netplay: refused: game full").
  Error restated(std::string message) const;

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
  std::shared_ptr<const int> id_;  // set on sentinels only
};

template <class T>
using Result = tl::expected<T, Error>;

// "context: cause".
Error wrap(std::string_view context, Error cause);

template <class... Args>
Error errorf(fmt::format_string<Args...> format, Args&&... args) {
  return Error(fmt::format(format, std::forward<Args>(args)...));
}

// For "return fail(...)" inside a function returning Result<T>.
inline tl::unexpected<Error> fail(Error e) { return tl::unexpected<Error>(std::move(e)); }
inline tl::unexpected<Error> fail(std::string message) {
  return tl::unexpected<Error>(Error(std::move(message)));
}
template <class... Args>
tl::unexpected<Error> failf(fmt::format_string<Args...> format, Args&&... args) {
  return tl::unexpected<Error>(errorf(format, std::forward<Args>(args)...));
}
inline tl::unexpected<Error> failWrap(std::string_view context, Error cause) {
  return tl::unexpected<Error>(wrap(context, std::move(cause)));
}

// The one exception type: a run that must end with a crash report. Caught
// where the game thread starts; nothing else throws across module boundaries.
class Fatal : public std::runtime_error {
 public:
  explicit Fatal(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace starmantle::base

namespace starmantle {
using base::Error;
using base::errorf;
using base::fail;
using base::failf;
using base::failWrap;
using base::Fatal;
using base::Result;
using base::wrap;
}  // namespace starmantle
