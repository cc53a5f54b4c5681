#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "base/stream.h"

namespace starmantle::testkit {

// A connection over bytes in memory: reads give `input` in pieces of at most
// `chunk` bytes and then ErrEOF; writes are kept, each write as one piece.
// Deadlines and closing are recorded. Safe to use from several threads.
class MemoryConn : public base::Conn {
 public:
  explicit MemoryConn(base::Bytes input = {}, std::size_t chunk = 1 << 20)
      : input_(std::move(input)), chunk_(chunk) {}

  Result<std::size_t> read(std::span<std::uint8_t> buf) override;
  Result<void> write(base::ByteSpan data) override;
  Result<void> close() override;
  Result<void> setReadDeadline(Deadline t) override;
  Result<void> setWriteDeadline(Deadline t) override;
  std::string localAddr() const override { return "127.0.0.1:1"; }
  std::string remoteAddr() const override { return "127.0.0.1:2"; }

  // Every write so far, joined, and one by one.
  base::Bytes written() const;
  std::vector<base::Bytes> writes() const;
  int closes() const;
  Deadline readDeadline() const;
  Deadline writeDeadline() const;
  // Later writes fail with this error.
  void failWrites(Error e);

 private:
  mutable std::mutex mu_;
  base::Bytes input_;
  std::size_t pos_ = 0;
  std::size_t chunk_;
  std::vector<base::Bytes> writes_;
  int closes_ = 0;
  bool closed_ = false;
  Deadline readDeadline_{}, writeDeadline_{};
  std::optional<Error> writeError_;
};

}  // namespace starmantle::testkit
