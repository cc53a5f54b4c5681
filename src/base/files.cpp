/*
 * Reads files under a size bound, replaces files by way of a temporary neighbour, and finds
 * directory entries regardless of ASCII letter case. Failed reads and writes come back as errors
 * that name the path, while a look-up that finds nothing gives an empty optional. A look-up goes
 * through the bare-name check, an exact test and a directory scan in that order, and its outcome
 * is then logged if the environment asks for it.
 */
#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

namespace starmantle::base {
namespace {

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]);
    unsigned char y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The text comes from errno as it stands at the call, so a close or unlink in between could
// replace the reason.
Error sysError(std::string_view what, const fs::path& path) {
  return errorf("{} {}: {}", what, path.string(), std::strerror(errno));
}

}  // namespace

Result<Bytes> readFile(const fs::path& path, std::size_t maxSize) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(sysError("open", path));
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return failf("read {}: cannot tell its size", path.string());
  // The limit is tested before the buffer is allocated, so an oversized file costs no memory. A
  // file of exactly maxSize bytes passes.
  if (static_cast<std::uint64_t>(size) > maxSize) {
    return failf("read {}: {} bytes is more than the limit of {}", path.string(), size, maxSize);
  }
  in.seekg(0, std::ios::beg);
  Bytes data(static_cast<std::size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size)) {
    return failf("read {}: short read", path.string());
  }
  return data;
}

Result<Bytes> readFileHead(const fs::path& path, std::size_t n) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(sysError("open", path));
  Bytes data(n);
  in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(n));
  // Reaching the end early sets the eof and fail bits but not bad, so a short file is no error
  // here. The buffer is then cut to gcount: 200 bytes asked of a 100-byte file give 100.
  if (in.bad()) return failf("read {}: read error", path.string());
  data.resize(static_cast<std::size_t>(in.gcount()));
  return data;
}

Result<void> writeFileAtomic(const fs::path& path, ByteSpan data) {
  return writeFileAtomic(path, data, 0644);
}

Result<void> writeFileAtomic(const fs::path& path, ByteSpan data, unsigned mode) {
  static thread_local std::mt19937_64 names{std::random_device{}()};
  fs::path tmp = path;
  tmp += fmt::format(".tmp{:08x}", static_cast<std::uint32_t>(names()));
  // O_EXCL turns a clash with an existing temporary file into an error instead of writing into it.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return fail(sysError("create", tmp));
  auto abandon = [&](Error e) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return fail(std::move(e));
  };
  std::size_t done = 0;
  // write may take fewer bytes than offered, so the loop advances by what was taken and repeats a
  // call that a signal interrupted.
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return abandon(sysError("write", tmp));
    }
    done += static_cast<std::size_t>(n);
  }
  // open filters the mode through the umask; fchmod sets the exact bits. With umask 077, 0644
  // would otherwise end up as 0600.
  if (::fchmod(fd, mode) != 0) return abandon(sysError("chmod", tmp));
  // The data must be on disk before the rename, or a crash could leave the final name on
  // incomplete contents.
  if (::fsync(fd) != 0) return abandon(sysError("sync", tmp));
  if (::close(fd) != 0) {
    ::unlink(tmp.c_str());
    return fail(sysError("close", tmp));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    // The error is built before unlink, which may change errno.
    Error e = sysError("rename", tmp);
    ::unlink(tmp.c_str());
    return fail(std::move(e));
  }
  return {};
}

bool isBareName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  }
  return true;
}

namespace {

std::optional<fs::path> lookUp(const fs::path& dir, std::string_view name) {
  if (!isBareName(name)) return std::nullopt;
  std::error_code ec;
  fs::path exact = dir / std::string(name);
  if (fs::exists(exact, ec)) return exact;
  // A directory that cannot be listed ends the loop through ec and counts as not found. Among
  // names differing only in case, the first one the directory yields wins.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (equalFold(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

// One line per look-up, appended whole (O_APPEND), so that the runs of a
// test suite can share one log.
void logLookUp(std::string_view name, bool found) {
  // The variable is read once, at the first look-up; later changes to the environment have no
  // effect.
  static const char* const log = std::getenv("STARMANTLE_FILE_LOG");
  if (log == nullptr || *log == 0) return;
  const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  std::string line(name);
  line += found ? " found\n" : " missing\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

// When the variable STARMANTLE_FILE_LOG names a file, each look-up appends
// "NAME found" or "NAME missing" to it: the check that a game directory
// holds every file the program opens.
std::optional<fs::path> findCaseInsensitive(const fs::path& dir, std::string_view name) {
  auto found = lookUp(dir, name);
  logLookUp(name, found.has_value());
  return found;
}

}  // namespace starmantle::base
