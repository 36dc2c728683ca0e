/*
 * Runs HTTPS requests one at a time on a single worker thread through one reused libcurl handle.
 * submit() queues a job and starts the thread if needed; run() takes jobs in order, lets perform()
 * do the transfer and calls the job's callback on the worker. During a transfer libcurl calls back
 * into on_header, on_body and on_progress, which fill the response or cut it short. mutex_ guards
 * the queue, and stop_ ends both the wait for work and a running transfer.
 */
#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace gy::net {

namespace {

// libcurl's global set-up must happen once before its handles are used; the constructor calls
// this, ahead of the worker's first curl_easy_init().
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Borrowed pointers to what perform() and the client own; they are valid for the length of one
// curl_easy_perform().
struct Transfer {
  HttpResponse* response;
  size_t max_answer;
  const std::atomic<bool>* stop;
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * n;
  // The limit counts bytes after decompression. With a limit of 10 and 8 stored, 2 more are taken,
  // but 3 more cut the transfer.
  if (t->response->body.size() + bytes > t->max_answer) {
    t->response->too_large = true;
    return 0;  // ends the transfer with a write error
  }
  t->response->body.append(data, bytes);
  return bytes;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * n;
  std::string_view line(data, bytes);
  // "HTTP/1.1 500 Internal Server Error": the text after the code, for the failure message.
  if (line.starts_with("HTTP/")) {
    const size_t sp = line.find(' ');
    // In "HTTP/1.1 500 Internal Server Error" the spaces are at 8 and 12, so the reason starts at
    // 13. A status line without a second space gives an empty reason.
    const size_t sp2 = sp == std::string_view::npos ? sp : line.find(' ', sp + 1);
    std::string reason;
    if (sp2 != std::string_view::npos) reason = std::string(line.substr(sp2 + 1));
    while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n')) reason.pop_back();
    t->response->reason = std::move(reason);
    t->response->body.clear();  // an interim answer (100 Continue) has no body of ours
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  // A non-zero result makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which perform() reports
  // as cancelled.
  return t->stop->load(std::memory_order_relaxed) ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) { global_init(); }

HttpClient::~HttpClient() {
  // Declared outside the lock's scope, so the queued jobs and what their callbacks hold are
  // destroyed after the join and without the mutex. Their callbacks are not called.
  std::deque<Job> dropped;
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stop_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

void HttpClient::submit(HttpRequest request, Done done) {
  {
    std::lock_guard lock(mutex_);
    // After closing has begun the request is dropped without a call to done.
    if (stop_) return;
    queue_.push_back(Job{std::move(request), std::move(done)});
    if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  }
  wake_.notify_one();
}

void HttpClient::run() {
  CURL* curl = curl_easy_init();
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
      // Tested before the queue is read, so stopping wins over waiting work.
      if (stop_) break;
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    HttpResponse r;
    if (!curl) {
      r.error = "the HTTP client could not start";
    } else {
      r = perform(curl, job.request);
    }
    // Runs without the mutex, so submit() stays free, but the next request waits until the
    // callback returns.
    if (job.done) job.done(std::move(r));
  }
  if (curl) curl_easy_cleanup(curl);
}

HttpResponse HttpClient::perform(void* handle, const HttpRequest& req) {
  CURL* c = static_cast<CURL*>(handle);
  HttpResponse r;
  Transfer t{&r, req.max_answer, &stop_};
  // Clears the options of the previous request but keeps live connections, which is what allows
  // their reuse. Each option below must therefore be set again for every request.
  curl_easy_reset(c);
  curl_easy_setopt(c, CURLOPT_URL, req.url.c_str());
  curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);  // the database's paths have "//" and "/.json"
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.ca_file.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, settings_.ca_file.c_str());
  // A redirect is not followed; its 3xx status is returned as the answer.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for time-outs, which do not suit a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings_.connect_timeout_ms);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, settings_.timeout_ms);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, settings_.stall_timeout_s);
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");  // whatever compression libcurl can undo
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
  if (req.max_answer > 0) curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req.max_answer));

  curl_slist* headers = nullptr;
  if (!req.host.empty()) headers = curl_slist_append(headers, ("Host: " + req.host).c_str());
  if (req.json) headers = curl_slist_append(headers, "Content-Type: application/json");
  headers = curl_slist_append(headers, "Expect:");  // the body goes with the head, no 100-continue
  const bool with_body = req.method == "PATCH" || req.method == "PUT" || req.method == "POST";
  if (with_body) {
    // libcurl does not copy this body, so req must outlive the transfer. The option also selects
    // POST, and CURLOPT_CUSTOMREQUEST then puts in the real verb.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, req.body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req.body.size()));
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
  } else {
    headers = curl_slist_append(headers, "Content-Length: 0");
    if (req.method == "GET") {
      curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, req.method.c_str());
    }
  }
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);

  char error[CURL_ERROR_SIZE];
  error[0] = 0;
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(c);
  // The handle outlives this array and the header list, so both are detached before they go.
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(headers);

  // The server announced a length above the limit, so the transfer failed before on_body could
  // count it.
  if (rc == CURLE_FILESIZE_EXCEEDED) r.too_large = true;
  if (rc != CURLE_OK) {
    r.answered = false;
    r.cancelled = rc == CURLE_ABORTED_BY_CALLBACK;
    r.error = error[0] ? error : curl_easy_strerror(rc);
    // A partial body must not pass for an answer. status stays 0 here, even if a status line had
    // arrived.
    r.body.clear();
    return r;
  }
  // Error statuses such as 404 also arrive here as answered; judging them is left to the caller.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
  r.answered = true;
  return r;
}

}  // namespace gy::net
