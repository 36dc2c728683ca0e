/*
 * Publishes machine files into the store, copies the whole tree to and from JSON text, and edits
 * the ban list. Edits are handed to Store::write as pairs of a path and a pointer to a value,
 * where a null pointer stands for removal. Names and device ids go through key_error before they
 * become part of a path. An unsuitable machine is noted in the import report and the loop goes on,
 * while bad input to the other commands throws before anything is written.
 */
#include "server/admin.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "server/atomic_file.h"
#include "server/packed_date.h"

namespace gearyard::db {
namespace {

constexpr std::size_t kMaxMachineFile = 64u << 20;  // refuse absurd files [Units: bytes]
constexpr std::size_t kMaxExportFile = std::size_t{4} << 30;

Path child(const Path& parent, const std::string& key) {
  Path p = parent;
  p.push_back(key);
  return p;
}

}  // namespace

std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Rounds up to whole groups of four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Going through unsigned char keeps bytes of 128 and above from being sign-extended, which would
  // set the bits of their neighbours in the 24-bit group.
  const auto at = [&](std::size_t k) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  if (const std::size_t rest = bytes.size() - i; rest > 0) {
    // One or two bytes are left over, and the missing ones count as zero bits. "M" becomes "TQ=="
    // and "Ma" becomes "TWE=".
    const uint32_t v = (at(i) << 16) | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

ImportReport import_folder(Store& store, const std::filesystem::path& folder,
                           const ImportOptions& options) {
  namespace fs = std::filesystem;
  if (!fs::is_directory(folder)) throw std::runtime_error(folder.string() + " is not a folder");
  std::vector<fs::path> machines;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".rgm") machines.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes the publishing order and the report repeatable.
  std::sort(machines.begin(), machines.end());

  ImportReport report;
  for (const auto& file : machines) {
    const std::string name = file.stem().string();
    const auto skip = [&](const std::string& why) {
      report.skipped.push_back(file.filename().string() + ": " + why);
    };
    if (auto error = key_error(name)) {
      skip("the name cannot be a database key (" + *error + ")");
      continue;
    }
    fs::path picture = file;
    picture.replace_extension(".jpg");
    if (!fs::is_regular_file(picture)) {
      skip("no picture " + picture.filename().string() + " beside it");
      continue;
    }
    // Only the listing record decides whether a machine counts as published; the picture and data
    // nodes are not looked at.
    if (!options.replace && store.exists(child(kNames, name))) {
      skip("already published");
      continue;
    }
    // Both files are read before anything is written, so an unreadable or oversized one skips this
    // machine and leaves its nodes as they were.
    std::string machine_bytes, picture_bytes;
    try {
      machine_bytes = read_file(file, kMaxMachineFile);
      picture_bytes = read_file(picture, kMaxMachineFile);
    } catch (const std::exception& e) {
      skip(e.what());
      continue;
    }

    Json record = Json::object();
    record["name"] = name;
    record["data_creation"] = packed_local_date_text(std::chrono::system_clock::now());
    record["rating"] = 1;
    record["creator_name"] = options.creator;
    Json ico = Json::object();
    ico["ico"] = base64(picture_bytes);
    Json data = Json::object();
    data["data"] = base64(machine_bytes);
    // The changes point at the three local values, which therefore have to live until write
    // returns.
    const Change changes[] = {{child(kNames, name), &record},
                              {child(kIcos, name), &ico},
                              {child(kDatas, name), &data}};
    store.write(changes);
    report.published.push_back(name);
  }
  return report;
}

void export_tree(const Store& store, const std::filesystem::path& file) {
  ReadOptions options;
  options.arrays = false;  // keep objects as objects, so a restore gives the very same tree
  std::string text = store.read({}, options);
  text += '\n';
  write_file_atomic(file, text, 0644);
}

void restore_tree(Store& store, const std::filesystem::path& file) {
  const std::string text = read_file(file, kMaxExportFile);
  const Json value = parse_bounded(text, kMaxDepth + 1);
  // The parser reports bad syntax through a discarded value. This and the checks below run before
  // the write, so a rejected file leaves the tree as it was.
  if (value.is_discarded()) throw std::runtime_error(file.string() + " is not valid JSON");
  if (!value.is_object() && !value.is_null()) {
    throw std::runtime_error(file.string() + " does not hold a tree (a JSON object)");
  }
  if (auto error = value_error(value, 0)) throw std::runtime_error(file.string() + ": " + *error);
  // The empty path addresses the root, the same path export_tree reads from.
  const Change change{{}, &value};
  store.write({&change, 1});
}

void ban_add(Store& store, const std::string& device_id) {
  if (auto error = key_error(device_id)) throw std::runtime_error("not a valid device id: " + *error);
  const Json banned = true;
  const Change change{child(kBans, device_id), &banned};
  store.write({&change, 1});
}

bool ban_remove(Store& store, const std::string& device_id) {
  if (auto error = key_error(device_id)) throw std::runtime_error("not a valid device id: " + *error);
  const Path path = child(kBans, device_id);
  // The lookup supplies the return value: an id that is not banned gives false and causes no
  // write.
  if (!store.exists(path)) return false;
  const Change change{path, nullptr};
  store.write({&change, 1});
  return true;
}

std::vector<std::string> ban_list(const Store& store) { return store.child_keys(kBans); }

}  // namespace gearyard::db
