// Raw request bytes from any client on the network, as the server's reader takes them after TLS:
// delivered in pieces of varying size, several requests back to back.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "server/http_parse.h"

using namespace gearyard::db;

// Input: one byte that sets the piece size and whether bodies are kept, then the stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = 1 + (data[0] & 0x3F);
  const bool keep_bodies = data[0] & 0x40;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  parse_target(stream.substr(0, stream.find(' ')));

  RequestLimits limits;
  limits.max_head = 4096;
  limits.max_body = 65536;
  RequestReader reader(limits);
  std::size_t fed = 0;
  int requests = 0;
  while (true) {
    const RequestReader::Event e = reader.poll();
    if (e == RequestReader::Event::kError) {
      if (reader.error_status() < 400 || reader.error_status() > 599) std::abort();
      break;
    }
    if (e == RequestReader::Event::kHead) {
      if (keep_bodies) reader.read_body();
      else reader.skip_body();
      continue;
    }
    if (e == RequestReader::Event::kRequest) {
      const HttpRequest r = reader.take();
      const RestRequest rest = r.rest();
      if (rest.body.size() > limits.max_body) std::abort();
      if (++requests > static_cast<int>(stream.size()) + 1) std::abort();  // no request from nothing
      continue;
    }
    if (fed >= stream.size()) break;
    const std::size_t n = std::min(piece, stream.size() - fed);
    reader.feed(stream.substr(fed, n));
    fed += n;
  }
  return 0;
}
