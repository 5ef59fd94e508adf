// The folders of src/ form layers: a file includes only from its own folder
// and from folders below it. The order is the README's layout table, read
// from the top (entry) down (platform); this test holds the code to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kRoot = VL_SOURCE_DIR;

// The src/ folders of the README's layout table, top row first.
std::vector<std::string> LayerOrder() {
  std::ifstream in(kRoot / "README.md");
  std::vector<std::string> order;
  const std::regex row(R"(^\| `src/([^`]+)` \|)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, row)) order.push_back(m[1].str());
  return order;
}

struct Edge {
  std::string From, To;  // folders relative to src/
  std::vector<std::string> Sites;  // "file -> included file"
};

// Include edges between folders, keyed by (from, to).
std::map<std::pair<std::string, std::string>, Edge> IncludeEdges() {
  const fs::path src = kRoot / "src";
  std::map<std::pair<std::string, std::string>, Edge> edges;
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const fs::path file = entry.path();
    const std::string ext = file.extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string from = fs::relative(file.parent_path(), src).generic_string();
    std::ifstream in(file);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, include)) continue;
      fs::path target = src / m[1].str();
      if (!fs::exists(target)) target = file.parent_path() / m[1].str();
      if (!fs::exists(target)) continue;  // generated at build time
      const std::string to =
          fs::relative(fs::canonical(target).parent_path(), fs::canonical(src)).generic_string();
      if (to == from) continue;
      Edge& e = edges[{from, to}];
      e.From = from;
      e.To = to;
      e.Sites.push_back(fs::relative(file, src).generic_string() + " -> " + m[1].str());
    }
  }
  return edges;
}

}  // namespace

TEST(LayersTest, IncludesBetweenFoldersPointDown) {
  const std::vector<std::string> order = LayerOrder();
  ASSERT_GE(order.size(), 5u) << "README.md has no layout table of src/ folders";
  auto rank = [&](const std::string& Folder) {
    auto it = std::find(order.begin(), order.end(), Folder);
    return it == order.end() ? -1 : static_cast<int>(it - order.begin());
  };
  const auto edges = IncludeEdges();
  std::ostringstream listing;
  for (const auto& [key, e] : edges) {
    listing << e.From << " -> " << e.To << " (" << e.Sites.size() << ")\n";
    const int from = rank(e.From), to = rank(e.To);
    EXPECT_GE(from, 0) << "src/" << e.From << " is not in README.md's layout table";
    EXPECT_GE(to, 0) << "src/" << e.To << " is not in README.md's layout table";
    if (from < 0 || to < 0) continue;
    std::string sites;
    for (const std::string& s : e.Sites) sites += "\n  " + s;
    EXPECT_GT(to, from) << "src/" << e.From << " includes src/" << e.To
                        << ", which stands above it in README.md's layout table:" << sites;
  }
  std::cout << "Include edges between src/ folders:\n" << listing.str();
}

TEST(LayersTest, NoCycleBetweenFolders) {
  // Independent of the table: the folder graph has no cycle.
  std::map<std::string, std::set<std::string>> graph;
  for (const auto& [key, e] : IncludeEdges()) graph[e.From].insert(e.To);
  std::map<std::string, int> mark;  // 1 on the path, 2 done
  std::vector<std::string> path;
  std::string cycle;
  std::function<void(const std::string&)> visit = [&](const std::string& F) {
    mark[F] = 1;
    path.push_back(F);
    for (const std::string& t : graph[F]) {
      if (!cycle.empty()) break;
      if (mark[t] == 1) {
        auto start = std::find(path.begin(), path.end(), t);
        for (auto it = start; it != path.end(); ++it) cycle += *it + " -> ";
        cycle += t;
      } else if (mark[t] == 0) {
        visit(t);
      }
    }
    path.pop_back();
    mark[F] = 2;
  };
  for (const auto& [folder, targets] : graph)
    if (mark[folder] == 0 && cycle.empty()) visit(folder);
  EXPECT_EQ(cycle, "") << "folders include each other in a cycle";
}
