/*
 * Fetches one address per call into memory with libcurl, and adds helpers for lenient JSON lookup
 * and for loopback addresses. Get first refuses addresses it does not accept, then sets up a fresh
 * curl handle and blocks in curl_easy_perform, which calls onHeader and onBody as data arrives.
 * Both write through a Transfer on Get's stack, and Get completes the response with status, length
 * and status text. An HTTP error such as 404 is still a successful result, so callers must look at
 * Status themselves.
 */
#include "update/http.h"

#include <curl/curl.h>

#include <mutex>

namespace starmantle::update {
namespace {

// Reaches both callbacks as their user pointer. It borrows resp and progress from Get, so it is
// valid only while that call runs.
struct Transfer {
  CURL* curl = nullptr;
  std::size_t limit = 0;
  HttpResponse* resp = nullptr;
  const Progress* progress = nullptr;
  std::string statusLine;
};

std::size_t onHeader(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  // Every response of a redirect chain starts with its status line; the
  // last one wins.
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    auto sp = line.find(' ');
    // "HTTP/1.1 404 Not Found" leaves "404 Not Found"; a line without a space leaves an empty
    // text, which Get fills in.
    t->statusLine = sp == std::string_view::npos ? std::string() : std::string(line.substr(sp + 1));
  }
  // Any other count than the one received would make curl abort the transfer.
  return size * n;
}

std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t len = size * n;
  Bytes& body = t->resp->Body;
  body.insert(body.end(), reinterpret_cast<const std::uint8_t*>(data),
              reinterpret_cast<const std::uint8_t*>(data) + len);
  // The piece is appended before the check, so an over-limit body can be longer than the limit.
  // Exactly limit bytes still pass.
  if (body.size() > t->limit) {
    t->resp->OverLimit = true;
    return 0;  // ends the transfer with a write error, which the caller expects
  }
  if (t->progress && *t->progress && len > 0) {
    curl_off_t total = -1;
    curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    (*t->progress)(static_cast<std::int64_t>(body.size()), total < 0 ? -1 : total);
  }
  return len;
}

std::string reason(long status) {
  switch (status) {
    case 200:
      return "OK";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 304:
      return "Not Modified";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "";
  }
}

// Folds ASCII letters only, so the result does not depend on the locale.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (low(a[i]) != low(b[i])) return false;
  }
  return true;
}

}  // namespace

const nlohmann::json* jsonField(const nlohmann::json& obj, std::string_view name) {
  if (!obj.is_object()) return nullptr;
  const nlohmann::json* found = nullptr;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    // The search goes on after a match. nlohmann::json keeps keys sorted, so "tag_name" comes
    // after "TAG_NAME" and wins, whatever their order in the text.
    if (sameLetters(it.key(), name)) found = &it.value();
  }
  // The result points into obj and lives no longer than it. A null in the winning match hides an
  // earlier match that had a value.
  return found && !found->is_null() ? found : nullptr;
}

bool loopbackHttp(const std::string& url) {
  for (const char* prefix :
       {"http://127.", "http://[::1]", "http://localhost:", "http://localhost/"}) {
    if (url.starts_with(prefix)) return true;
  }
  return url == "http://localhost";
}

Result<HttpResponse> Get(const HttpClient& client, const std::string& url,
                         const std::vector<std::string>& headers, std::size_t limit,
                         const Progress& progress) {
  static std::once_flag init;
  // Global initialization must happen once before any handle is made, even when several threads
  // call Get together.
  std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (!url.starts_with("https://") && !loopbackHttp(url)) {
    return failf("{}: only https addresses are fetched", url);
  }
  CURL* curl = curl_easy_init();
  if (!curl) return fail("http: cannot start a request");
  HttpResponse resp;
  Transfer t{curl, limit, &resp, &progress, {}};
  curl_slist* list = nullptr;
  for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
  // Keeps curl from using signals for timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
  // Stricter than the first request: a redirect to plain http fails, even one to the loopback.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!client.CAFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, client.CAFile.c_str());
  // Limits the whole transfer including the body, while the next option limits connecting alone.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(client.Timeout.count()));
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
  const CURLcode rc = curl_easy_perform(curl);
  // The handle must still exist for these queries, so they come before the cleanup.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &resp.Status);
  curl_off_t length = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  resp.Length = length < 0 ? -1 : length;
  // curl does not copy the header list, so it can be freed only after the transfer.
  curl_slist_free_all(list);
  curl_easy_cleanup(curl);
  // The write error that onBody provokes at the limit counts as success; the caller sees OverLimit
  // instead.
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && resp.OverLimit)) {
    return failf("get {}: {}", url, *errbuf ? errbuf : curl_easy_strerror(rc));
  }
  resp.StatusText = t.statusLine;
  const std::string code = std::to_string(resp.Status);
  // A bare "500" becomes "500 Internal Server Error". For a code that reason does not know, the
  // added space is stripped again below.
  if (resp.StatusText.empty() || !resp.StatusText.starts_with(code)) {
    resp.StatusText = code + " " + reason(resp.Status);
  } else if (resp.StatusText == code) {
    resp.StatusText += " " + reason(resp.Status);
  }
  while (resp.StatusText.ends_with(' ')) resp.StatusText.pop_back();
  return resp;
}

}  // namespace starmantle::update
