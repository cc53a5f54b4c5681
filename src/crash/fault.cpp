// The fault output: a fatal signal or an uncaught exception writes its
// message and a backtrace to standard error and to the crash file, then the
// fault goes on as it would have (the default action, a core where set).

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "crash/crash.h"

namespace starmantle::crash {
namespace {

std::atomic<int> faultFd{-1};

void put(const char* s, std::size_t n) {
  const int fds[2] = {2, faultFd.load()};
  for (int fd : fds) {
    if (fd < 0) continue;
    for (std::size_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, s + done, n - done);
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
  }
}

void put(const char* s) { put(s, std::strlen(s)); }

// Async-signal-safe: backtrace is warmed up when the handlers go in.
void putTrace() {
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  put("backtrace:\n");
  const int fds[2] = {2, faultFd.load()};
  for (int fd : fds) {
    if (fd >= 0) ::backtrace_symbols_fd(frames, n, fd);
  }
}

void putNumber(int n) {
  char buf[16];
  int i = sizeof buf;
  unsigned v = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  do {
    buf[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v && i > 1);
  if (n < 0) buf[--i] = '-';
  put(buf + i, sizeof buf - static_cast<std::size_t>(i));
}

const char* signalName(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "signal";
  }
}

void onSignal(int sig) {
  put("starmantle: fatal: ");
  put(signalName(sig));
  put(" (signal ");
  putNumber(sig);
  put(")\n");
  putTrace();
  // SA_RESETHAND put the default action back: the fault ends the process
  // as it would have without us.
  ::raise(sig);
}

void onTerminate() {
  std::string what = "uncaught exception";
  if (auto p = std::current_exception()) {
    try {
      std::rethrow_exception(p);
    } catch (const std::exception& e) {
      what = std::string("uncaught exception: ") + e.what();
    } catch (...) {
    }
  } else {
    what = "terminate called";
  }
  put("starmantle: fatal: ");
  put(what.data(), what.size());
  put("\n");
  putTrace();
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}

void install() {
  static bool done = false;
  if (done) return;
  done = true;
  void* warm[1];
  ::backtrace(warm, 1);  // loads the unwinder now, outside any handler
  static char altStack[64 * 1024];
  stack_t ss{};
  ss.ss_sp = altStack;
  ss.ss_size = sizeof altStack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sa.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(sig, &sa, nullptr);
  std::set_terminate(onTerminate);
}

}  // namespace

void setFaultFile(int fd) {
  const int old = faultFd.exchange(fd);
  if (old >= 0 && old != fd) ::close(old);
  if (fd >= 0) install();
}

}  // namespace starmantle::crash
