/*
 * An in-memory connection for tests: reads hand out prepared input, and writes are recorded for
 * inspection. Its methods take the same mutex, so a test can look at the state while another
 * thread uses the connection.
 */
#include "testkit/memory_conn.h"

#include <algorithm>

namespace starmantle::testkit {

Result<std::size_t> MemoryConn::read(std::span<std::uint8_t> buf) {
  std::lock_guard lock(mu_);
  if (closed_) return fail(base::ErrClosedConn);
  if (pos_ >= input_.size()) return fail(base::ErrEOF);
  // The chunk limit imitates short reads: 10 bytes of input with a chunk of 4 arrive as 4, 4 and
  // 2, and the next read reports the end.
  std::size_t n = std::min({buf.size(), chunk_, input_.size() - pos_});
  std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(pos_), n, buf.begin());
  pos_ += n;
  return n;
}

Result<void> MemoryConn::write(base::ByteSpan data) {
  std::lock_guard lock(mu_);
  if (closed_) return fail(base::ErrClosedConn);
  if (writeError_) return fail(*writeError_);
  // Kept as separate entries, so writes() shows the call boundaries that written() joins away.
  writes_.emplace_back(data.begin(), data.end());
  return {};
}

Result<void> MemoryConn::close() {
  std::lock_guard lock(mu_);
  // Counted before the closed check, so a repeated close fails but still shows in closes().
  ++closes_;
  if (closed_) return fail(base::ErrClosedConn);
  closed_ = true;
  return {};
}

// The deadline is only recorded for readDeadline(); reads here don't wait and so don't consult it.
Result<void> MemoryConn::setReadDeadline(Deadline t) {
  std::lock_guard lock(mu_);
  readDeadline_ = t;
  return {};
}

Result<void> MemoryConn::setWriteDeadline(Deadline t) {
  std::lock_guard lock(mu_);
  writeDeadline_ = t;
  return {};
}

base::Bytes MemoryConn::written() const {
  std::lock_guard lock(mu_);
  base::Bytes out;
  for (const auto& w : writes_) out.insert(out.end(), w.begin(), w.end());
  return out;
}

std::vector<base::Bytes> MemoryConn::writes() const {
  std::lock_guard lock(mu_);
  return writes_;
}

int MemoryConn::closes() const {
  std::lock_guard lock(mu_);
  return closes_;
}

MemoryConn::Deadline MemoryConn::readDeadline() const {
  std::lock_guard lock(mu_);
  return readDeadline_;
}

MemoryConn::Deadline MemoryConn::writeDeadline() const {
  std::lock_guard lock(mu_);
  return writeDeadline_;
}

// Later writes fail with this error and record nothing; on a closed connection, the closed error
// comes first.
void MemoryConn::failWrites(Error e) {
  std::lock_guard lock(mu_);
  writeError_ = std::move(e);
}

}  // namespace starmantle::testkit
