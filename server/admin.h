#pragma once
// The administrator's commands. They work on the database file directly, also while a server
// runs on it, and may change the nodes that requests cannot (the ban list).
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "server/store.h"

namespace gearyard::db {

// Where the game keeps its shared machines.
inline const Path kRoot = {"OpenBase126"};
inline const Path kNames = {"OpenBase126", "Names"};
inline const Path kIcos = {"OpenBase126", "Icos"};
inline const Path kDatas = {"OpenBase126", "Datas"};
inline const Path kBans = {"OpenBase126", "Bans"};

struct ImportOptions {
  std::string creator = "gearyard";  // "creator_name" of the listing records
  bool replace = false;              // republish machines whose name is already listed
};

struct ImportReport {
  std::vector<std::string> published;
  std::vector<std::string> skipped;  // "<file>: <reason>"
};

// Publishes every <name>.rgm of the folder with its <name>.jpg as the game does: the listing
// record under Names, the picture's Base64 under Icos, the machine file's Base64 under Datas, all
// three in one transaction per machine. Machines already listed are left alone unless replace.
ImportReport import_folder(Store& store, const std::filesystem::path& folder,
                           const ImportOptions& options);

// The whole tree as JSON text, written atomically.
void export_tree(const Store& store, const std::filesystem::path& file);
// Replaces the whole tree with the content of an exported file, in one transaction.
void restore_tree(Store& store, const std::filesystem::path& file);

void ban_add(Store& store, const std::string& device_id);
bool ban_remove(Store& store, const std::string& device_id);  // false when it was not banned
std::vector<std::string> ban_list(const Store& store);

// Standard alphabet, padded, no line breaks.
std::string base64(std::string_view bytes);

}  // namespace gearyard::db
