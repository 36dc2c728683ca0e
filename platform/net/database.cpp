/*
 * Turns reads and writes on tree nodes into HTTPS requests and brings the answers back to the
 * thread that calls poll(). A node works out its path and passes itself to issue(), which hands a
 * job to the HTTP client. The worker thread classifies and parses the answer and leaves it in the
 * mutex-guarded inbox, from which poll() takes it and runs the node's handlers. The handlers and
 * pending_ have no lock of their own, so the worker passes the node along without reading it.
 */
#include "platform/net/database.h"

namespace gy::net {

Classified classify(const HttpResponse& a) {
  Classified c;
  // An unanswered request has no usable status, so it is judged first. too_large goes ahead of the
  // error text because a cut transfer leaves both set.
  if (!a.answered) {
    c.message = a.too_large ? db_error::TooLarge : (a.error.empty() ? std::string(db_error::NoResponse) : a.error);
    return c;
  }
  switch (a.status) {
    // A 204 carries no body and is still a success, while an empty 200 counts as no response.
    case 204: c.ok = true; return c;
    case 200:
      if (a.body.empty()) {
        c.message = db_error::NoResponse;
      } else {
        c.ok = true;
      }
      return c;
    case 400: c.message = db_error::BadRequest; return c;
    case 401: c.message = db_error::Unauthorized; return c;
    case 403: c.message = db_error::Forbidden; return c;
    case 404: c.message = db_error::NotFound; return c;
    case 417: c.message = db_error::NoDatabase; return c;
    default: break;
  }
  if (a.status >= 200 && a.status < 300) {
    c.message = db_error::Undocumented;
  } else {
    // What the transport itself says of an error status.
    c.message = "HTTP/1.1 " + std::to_string(a.status) + (a.reason.empty() ? std::string() : " " + a.reason);
  }
  return c;
}

// ---- DbNode ----

std::string DbNode::path() const {
  if (!parent_) return {};
  return parent_->path() + "/" + key_;
}

// The child holds its parent strongly, so a handle keeps its whole chain alive for path().
// shared_from_this() needs this node to be owned by a shared_ptr already.
std::shared_ptr<DbNode> DbNode::child(std::string key) {
  return std::shared_ptr<DbNode>(new DbNode(db_, std::move(key), shared_from_this()));
}

// poll() looks the handlers up when the answer is handed out, so clearing them silences pending
// requests. A request already issued has its own copy of prepare, which still runs.
void DbNode::detach() {
  on_fetch = nullptr;
  on_update = nullptr;
  on_remove = nullptr;
  on_fetch_error = nullptr;
  on_update_error = nullptr;
  on_remove_error = nullptr;
  prepare = nullptr;
}

void DbNode::fetch(std::string query) {
  if (auto db = db_.lock()) db->issue(shared_from_this(), Database::Op::Fetch, "GET", path(), std::move(query), {});
}

void DbNode::update(Json value) {
  // Once the database is gone, nothing is sent and no handler runs.
  auto db = db_.lock();
  if (!db) return;
  if (value.is_object()) {
    db->issue(shared_from_this(), Database::Op::Update, "PATCH", path(), {}, to_ascii_json(value));
    return;
  }
  // Key "rating" with the value 5 becomes {"rating":5} sent to the parent's path, so the key
  // stands in the body and not in the URL.
  Json one = Json::object();
  one.set(key_, std::move(value));
  const std::string where = parent_ ? parent_->path() : std::string();
  db->issue(shared_from_this(), Database::Op::Update, "PATCH", where, {}, to_ascii_json(one));
}

void DbNode::remove() {
  if (auto db = db_.lock()) db->issue(shared_from_this(), Database::Op::Remove, "DELETE", path(), {}, {});
}

// ---- Database ----

std::shared_ptr<Database> Database::open(DbSettings settings) {
  return std::shared_ptr<Database>(new Database(std::move(settings)));
}

Database::Database(DbSettings settings) : settings_(std::move(settings)) {
  // on_body would refuse the first byte under a limit of zero, so zero is replaced here and
  // issue() can fall back on this value.
  if (settings_.max_answer == 0) settings_.max_answer = DbSettings{}.max_answer;
  HttpSettings hs = settings_.http;
  hs.ca_file = settings_.ca_file;
  http_ = std::make_unique<HttpClient>(hs);
}

// Joins the worker while inbox_ still exists; answers not yet polled are then discarded with it.
Database::~Database() { http_.reset(); }

std::shared_ptr<DbNode> Database::root() {
  return std::shared_ptr<DbNode>(new DbNode(weak_from_this(), {}, nullptr));
}

std::string Database::url(const std::string& path, const std::string& query) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string u = "https://" + settings_.host + "/";
  for (unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      u.push_back(static_cast<char>(c));
    } else {
      // A space (0x20) becomes %20. Text in UTF-8 is encoded byte by byte, so C3 A9 becomes
      // %C3%A9.
      u.push_back('%');
      u.push_back(kHex[c >> 4]);
      u.push_back(kHex[c & 15]);
    }
  }
  u += "/.json";
  if (!query.empty()) u += "?" + query;
  return u;
}

void Database::issue(std::shared_ptr<DbNode> node, Op op, std::string method, std::string path, std::string query,
                     std::string body) {
  HttpRequest req;
  req.method = std::move(method);
  req.url = url(path, query);
  req.host = settings_.host;
  req.json = req.method != "GET";
  req.body = std::move(body);
  req.max_answer = node->max_answer ? node->max_answer : settings_.max_answer;
  if (record_sent && sent.size() < 10000) sent.push_back({req.method, req.url, req.body});
  ++pending_;
  // The answer is classified and parsed on the worker, so a large listing costs no frame.
  std::weak_ptr<Inbox> inbox = inbox_;
  // Copied on the issuing thread, since the owner may change the node's handlers while the worker
  // runs.
  DbNode::Success prepare = node->prepare;
  http_->submit(std::move(req), [inbox, node = std::move(node), op, prepare = std::move(prepare)](HttpResponse&& a) mutable {
    auto box = inbox.lock();
    if (!box || a.cancelled) return;
    Finished f{std::move(node), op, false, {}, {}};
    Classified c = classify(a);
    if (c.ok) {
      f.snapshot.raw = std::move(a.body);
      // A 204 leaves the text empty, which is not JSON by itself, so null is parsed in its place.
      JsonParseResult parsed = parse_json(f.snapshot.raw.empty() ? std::string_view("null") : f.snapshot.raw);
      if (parsed.ok()) {
        f.ok = true;
        f.snapshot.value = std::move(parsed.value);
        if (prepare) prepare(f.snapshot);
      } else {
        f.failure.message = db_error::NotJson;
        f.failure.status = a.status;
        f.snapshot = {};
      }
    } else {
      f.failure.message = std::move(c.message);
      f.failure.status = a.answered ? a.status : 0;
    }
    // Parsing and prepare are done by now, so the lock is held just for the push and poll() hardly
    // waits.
    std::lock_guard lock(box->mutex);
    box->items.push_back(std::move(f));
  });
}

int Database::poll() {
  std::vector<Finished> done;
  {
    std::lock_guard lock(inbox_->mutex);
    // The swap lets the handlers run without the lock. They may issue new requests, whose answers
    // wait for the next poll().
    done.swap(inbox_->items);
  }
  for (Finished& f : done) {
    --pending_;
    DbNode& n = *f.node;
    // Copies: a handler may detach or replace the handlers of its own handle.
    if (f.ok) {
      DbNode::Success h = f.op == Op::Fetch ? n.on_fetch : f.op == Op::Update ? n.on_update : n.on_remove;
      if (h) h(f.snapshot);
    } else {
      DbNode::Failure h =
          f.op == Op::Fetch ? n.on_fetch_error : f.op == Op::Update ? n.on_update_error : n.on_remove_error;
      if (h) h(f.failure);
    }
  }
  return static_cast<int>(done.size());
}

}  // namespace gy::net
