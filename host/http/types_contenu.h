#pragma once
// Content type of a file from its name's extension: what the asset generator records
// for each page file and what the servers send for a file found on disk.
#include <string>
#include <string_view>

namespace vestra::http {

// Extension compared without regard to case; "application/octet-stream" when unknown.
std::string typeContenu(std::string_view chemin);

}  // namespace vestra::http
