// Writes a generated universe shaped like a real game's map, in any of the
// map formats Quoralt reads. The bundled sample universe is its default
// output, a 1000-sector database file:
//
//   make_universe [--sectors=N] [--format=F] [--unexplored=U] [seed] > file
//   make_universe > examples/sample.dat
//
// N is 1000 by default and at most 30000; F is database (the default, only
// for 1000 sectors), cim (a capture of the warp and port reports with game
// text and colour escapes around them), warpspec, twx or twx-xml. The same
// arguments always give the same bytes (the generator uses its own random
// number generator, not the standard library's distributions), and every
// format of one seed and size describes the same universe. The default
// seed, 2002, made examples/sample.dat.
//
// --unexplored=U (2 or more) leaves the map partial, as a player's is: one
// sector in U (the sector count divided by U, rounded down), drawn by a
// generator of its own and never sector 1 or the Space Dock, keeps no warps
// of its own in the output. It has no warp line in the cim and warpspec
// outputs, a warp count of -1 in the twx export and no Warps element in the
// twx-xml one; it is still seen as the target of others' warps and keeps
// its port. The universe is the one the same seed and size give without the
// option, which is the full map to set the partial one against. The
// database format cannot mark a sector unexplored, so it refuses the option.
//
// Shape: FedSpace 1-10 joined closely; a connected main space with most
// sectors at 2-3 warps, tunnels (chains of two-warp sectors) and dead ends;
// bubbles of 5 to 60 sectors that hang behind one, two or three door
// sectors (the list of sizes repeated for every 1000 sectors); about 2% of
// warps one-way; ports in about 30% of the sectors, a Space Dock and a few
// notes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kDatabaseSectors = 1000;
constexpr int kMaxSectors = 30000;
constexpr int kMaxWarps = 6;

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {  // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  template <typename T>
  void Shuffle(std::vector<T>& items) {
    for (int i = static_cast<int>(items.size()) - 1; i > 0; --i)
      std::swap(items[i], items[Below(i + 1)]);
  }

 private:
  std::uint64_t state_;
};

struct Universe {
  explicit Universe(int n)
      : sectors(n), warps(n + 1), portClass(n + 1, -1), unexplored(n + 1, false) {}
  int sectors;
  std::vector<std::vector<int>> warps;
  std::vector<int> portClass;  // -1: none; 0 the Space Dock
  int spaceDock = 0;
  // The sectors whose warps the map leaves out (--unexplored); their
  // entries in `warps` are emptied, so every writer leaves them out.
  std::vector<bool> unexplored;

  bool Has(int a, int b) const {
    return std::find(warps[a].begin(), warps[a].end(), b) != warps[a].end();
  }
  bool Room(int a) const { return static_cast<int>(warps[a].size()) < kMaxWarps; }
  bool OneWay(int a, int b) {
    if (a == b || Has(a, b) || !Room(a)) return false;
    warps[a].push_back(b);
    return true;
  }
  bool TwoWay(int a, int b) {
    if (a == b || Has(a, b) || Has(b, a) || !Room(a) || !Room(b)) return false;
    warps[a].push_back(b);
    warps[b].push_back(a);
    return true;
  }
};

// Joins `members` into one connected piece: each attaches to an earlier one,
// often the one just before (so chains, tunnels, form), then adds a few
// extra warps for cycles. Returns the sectors used as attachment points.
void Weave(Universe& u, Random& random, const std::vector<int>& members, int extraPercent) {
  for (std::size_t i = 1; i < members.size(); ++i) {
    for (int tries = 0; tries < 20; ++tries) {
      int j = random.Below(4) == 0 ? static_cast<int>(i) - 1 : random.Below(static_cast<int>(i));
      if (u.TwoWay(members[i], members[j])) break;
    }
  }
  int extra = static_cast<int>(members.size()) * extraPercent / 100;
  for (int e = 0; e < extra; ++e) {
    int a = members[random.Below(static_cast<int>(members.size()))];
    int b = members[random.Below(static_cast<int>(members.size()))];
    if (u.warps[a].size() >= 3 || u.warps[b].size() >= 4) continue;  // most stay at 2-3
    u.TwoWay(a, b);
  }
}

// Makes the universe; writes into `databaseTables` the database file's
// Space Dock, note and port sections, which draw on the same random numbers.
Universe Generate(int sectors, std::uint64_t seed, std::string& databaseTables) {
  Random random(seed);
  Universe u(sectors);

  // FedSpace: sector 1 warps to 2..7, and 2..10 form a ring.
  for (int s = 2; s <= 7; ++s) u.TwoWay(1, s);
  for (int s = 2; s <= 10; ++s) u.TwoWay(s, s == 10 ? 2 : s + 1);

  std::vector<int> rest;
  for (int s = 11; s <= sectors; ++s) rest.push_back(s);
  random.Shuffle(rest);

  // Bubbles: a size of 5 to 60, and 1 to 3 doors in main space.
  struct Bubble {
    std::vector<int> inside;
    int doors;
  };
  std::vector<Bubble> bubbles;
  std::size_t next = 0;
  const int bubbleSizes[] = {5, 7, 9, 12, 15, 18, 22, 27, 35, 44, 60, 6, 8, 11};
  for (int round = 0; round < std::max(1, sectors / 1000); ++round) {
    for (int size : bubbleSizes) {
      if (next + static_cast<std::size_t>(size) > rest.size() / 2)
        break;  // main space keeps at least half
      Bubble bubble{{rest.begin() + next, rest.begin() + next + size}, 1 + random.Below(3)};
      next += size;
      bubbles.push_back(bubble);
    }
  }
  std::vector<int> main(rest.begin() + next, rest.end());
  // FedSpace leads into main space.
  std::vector<int> mainWithFed(main);
  mainWithFed.insert(mainWithFed.begin(), 10);
  Weave(u, random, mainWithFed, 70);
  for (int s = 2; s <= 9; ++s) u.TwoWay(s, main[random.Below(static_cast<int>(main.size()))]);

  for (Bubble& bubble : bubbles) {
    Weave(u, random, bubble.inside, 40);
    for (int d = 0; d < bubble.doors; ++d) {
      for (int tries = 0; tries < 50; ++tries) {
        int door = main[random.Below(static_cast<int>(main.size()))];
        int inside = bubble.inside[random.Below(static_cast<int>(bubble.inside.size()))];
        if (u.TwoWay(door, inside)) break;
      }
    }
  }

  // About 2% of the warps become one-way: drop the way back of a few
  // two-way pairs in main space whose ends keep another way in and out.
  int total = 0;
  for (int s = 1; s <= sectors; ++s) total += static_cast<int>(u.warps[s].size());
  for (int dropped = 0, tries = 0; dropped < total / 50 && tries < 100000; ++tries) {
    int a = main[random.Below(static_cast<int>(main.size()))];
    if (u.warps[a].size() < 3) continue;
    int b = u.warps[a][random.Below(static_cast<int>(u.warps[a].size()))];
    if (b <= 10 || u.warps[b].size() < 3 || !u.Has(b, a)) continue;
    auto& back = u.warps[b];
    back.erase(std::find(back.begin(), back.end(), a));
    ++dropped;
  }

  // Ports in about 30% of the sectors; the Space Dock in a main-space port.
  std::vector<int>& portClass = u.portClass;
  std::vector<int> ports;
  for (int s = 1; s <= sectors; ++s) {
    if (random.Below(100) < 30) {
      portClass[s] = 1 + random.Below(8);
      ports.push_back(s);
    }
  }
  int spaceDock = main[random.Below(static_cast<int>(main.size()))];
  if (portClass[spaceDock] == -1) ports.push_back(spaceDock);
  portClass[spaceDock] = 0;
  std::sort(ports.begin(), ports.end());
  u.spaceDock = spaceDock;

  std::string& out = databaseTables;
  char line[160];
  std::snprintf(line, sizeof line, "Space Dock: %d\r\n", spaceDock);
  out += line;
  const std::size_t deep = std::min<std::size_t>(10, bubbles.size() - 1);
  const std::size_t small = std::min<std::size_t>(3, bubbles.size() - 1);
  const int noted[] = {1, spaceDock, bubbles[deep].inside[0], bubbles[small].inside[0]};
  const char* notes[] = {"Sol, FedSpace", "Stardock", "deep bubble, one door?", "dead end"};
  out += "4\r\n";
  for (int i = 0; i < 4; ++i) {
    std::snprintf(line, sizeof line, "%5d %s\r\n", noted[i], notes[i]);
    out += line;
  }
  std::snprintf(line, sizeof line, "%zu\r\n", ports.size());
  out += line;
  for (int s : ports) {
    int a = random.Between(200, 3000);
    int b = random.Between(200, 3000);
    int c = random.Between(200, 3000);
    std::snprintf(line, sizeof line, "%d %d %d %d %d %d %d\r\n", s, random.Below(2) ? a : -a,
                  random.Below(2) ? b : -b, random.Below(2) ? c : -c, random.Between(40, 100),
                  random.Between(40, 100), random.Between(40, 100));
    out += line;
  }
  return u;
}

// Makes sectors / every of them unexplored, drawn by a generator of their own
// so that the universe and the other random figures stay as they are.
void LeaveUnexplored(Universe& u, int every, std::uint64_t seed) {
  std::vector<int> candidates;
  for (int s = 2; s <= u.sectors; ++s) {
    if (s != u.spaceDock) candidates.push_back(s);
  }
  Random random(seed ^ 0x4ed1ddeULL);
  random.Shuffle(candidates);
  for (int i = 0; i < u.sectors / every; ++i) {
    u.unexplored[candidates[i]] = true;
    u.warps[candidates[i]].clear();
  }
}

std::string DatabaseFile(const Universe& u, const std::string& tables) {
  std::string out = "::Tradewars Data file::\r\n" + tables;
  char line[160];
  out += "Sector data starts here...\r\n";
  for (int s = 1; s <= u.sectors; ++s) {
    std::snprintf(line, sizeof line, "%d %zu", s, u.warps[s].size());
    out += line;
    for (int w : u.warps[s]) {
      std::snprintf(line, sizeof line, " %d", w);
      out += line;
    }
    std::snprintf(line, sizeof line, " %d %d\r\n", u.portClass[s], s <= 10 ? 1 : 0);
    out += line;
  }
  return out;
}

int Digits(int n) {
  int digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// `value` right-aligned (or left-aligned) in `width` columns.
std::string Field(int value, int width, bool left = false) {
  std::string digits = std::to_string(value);
  std::string pad(digits.size() < static_cast<std::size_t>(width) ? width - digits.size() : 0, ' ');
  return left ? digits + pad : pad + digits;
}

// The letters of a port class, fuel ore first: B the port buys, S it sells.
const char* Pattern(int portClass) {
  static const char* const kPatterns[] = {"",    "BBS", "BSB", "SBB", "SSB",
                                          "SBS", "BSS", "SSS", "BBB"};
  return kPatterns[portClass];
}

// A log of a CIM session: game text, the warp report, the port report (the
// Space Dock, a special port, is left out as the game may leave it out),
// colour escapes around some numbers, CR LF line ends.
std::string CimCapture(const Universe& u, Random& random) {
  const int width = Digits(u.sectors);
  std::string out =
      "\x1b[1;33mCommand [TL=00:00:00]:[1] (?=Help)? : \x1b[0m^\r\n"
      "\r\n"
      "\x1b[1;36m<Computer activated>\x1b[0m\r\n"
      ": \r\n";
  char field[32];
  for (int s = 1; s <= u.sectors; ++s) {
    if (u.unexplored[s]) continue;
    if (s % 97 == 0) out += "\x1b[32m";
    out += Field(s, width + 1);
    if (s % 97 == 0) out += "\x1b[0m";
    for (int w : u.warps[s]) out += Field(w, width + 1);
    out += "\r\n";
  }
  out += "\r\n: \r\n";
  for (int s = 1; s <= u.sectors; ++s) {
    if (u.portClass[s] < 1) continue;
    out += Field(s, width);
    const char* pattern = Pattern(u.portClass[s]);
    for (int product = 0; product < 3; ++product) {
      std::snprintf(field, sizeof field, " %c %4d %3d%%", pattern[product] == 'B' ? '-' : ' ',
                    random.Between(100, 3000), random.Between(10, 100));
      out += field;
    }
    out += "\r\n";
  }
  out += "\r\n: ENDINTERROG\r\n\r\nCommand [TL=00:00:00]:[1] (?=Help)? : \r\n";
  return out;
}

// ":" lines around one line per explored sector that has warps, every number
// left-aligned in a field one wider than the largest number's digits.
std::string Warpspec(const Universe& u) {
  const int width = Digits(u.sectors) + 1;
  std::string out = ":\r\n";
  for (int s = 1; s <= u.sectors; ++s) {
    if (u.unexplored[s] || u.warps[s].empty()) continue;
    std::string line = Field(s, width, true);
    for (int w : u.warps[s]) line += Field(w, width, true);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\r\n";
  }
  out += ":\r\n";
  return out;
}

void PutLong(std::string& out, std::size_t at, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

// The binary export: big-endian header and 96-byte records, the checksum
// making the XOR of all 32-bit words 0.
std::string TwxExport(const Universe& u) {
  std::string out(256 + 96 * static_cast<std::size_t>(u.sectors), '\0');
  std::memcpy(out.data(), "TWEX", 4);
  PutLong(out, 4, 1041379200);  // time created
  PutLong(out, 8, 1);
  PutLong(out, 12, u.sectors);
  PutLong(out, 16, u.spaceDock);
  PutLong(out, 20, 1);  // Sol
  PutLong(out, 24, -1);
  PutLong(out, 28, -1);
  for (int s = 1; s <= u.sectors; ++s) {
    const std::size_t at = 256 + 96 * static_cast<std::size_t>(s - 1);
    out[at] = static_cast<char>(u.portClass[s] == -1 ? 10 : u.portClass[s]);
    PutLong(out, at + 8, -1);  // fighters unknown
    // A warp count of -1: the sector's warps are unknown.
    out[at + 39] = static_cast<char>(u.unexplored[s] ? -1 : static_cast<int>(u.warps[s].size()));
    for (std::size_t i = 0; i < u.warps[s].size(); ++i)
      PutLong(out, at + 40 + 4 * i, u.warps[s][i]);
  }
  std::uint32_t sum = 0;
  for (std::size_t at = 0; at < out.size(); at += 4) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = (word << 8) | static_cast<unsigned char>(out[at + i]);
    sum ^= word;
  }
  PutLong(out, 32, static_cast<std::int32_t>(sum));
  return out;
}

std::string TwxXml(const Universe& u) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<TWX version=\"2\">\r\n"
      "  <Header><Created><Date>2003-01-01</Date><By>make_universe</By></Created></Header>\r\n"
      "  <Game><Name>Generated</Name><Sectors>" +
      std::to_string(u.sectors) + "</Sectors><StarDock>" + std::to_string(u.spaceDock) +
      "</StarDock></Game>\r\n  <SectorData>\r\n";
  for (int s = 1; s <= u.sectors; ++s) {
    out += "    <Sector nr=\"" + std::to_string(s) + "\" updated=\"1041379200\">";
    // No Warps element, not an empty one: the sector's warps are unknown.
    if (!u.unexplored[s]) {
      out += "<Warps>";
      for (int w : u.warps[s]) out += "<Warp>" + std::to_string(w) + "</Warp>";
      out += "</Warps>";
    }
    if (u.portClass[s] != -1) {
      out += "<Port><Class>" + std::to_string(u.portClass[s]) +
             "</Class><Destroyed>0</Destroyed></Port>";
    }
    out += "<Density>0</Density></Sector>\r\n";
  }
  out += "  </SectorData>\r\n</TWX>\r\n";
  return out;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_universe: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int sectors = kDatabaseSectors;
  std::string format = "database";
  std::uint64_t seed = 2002;
  int unexploredEvery = 0;  // 0: every sector explored
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.rfind("--sectors=", 0) == 0) {
      sectors = std::atoi(argv[i] + 10);
      if (sectors < 20 || sectors > kMaxSectors)
        return Fail("--sectors needs 20 to " + std::to_string(kMaxSectors));
    } else if (arg.rfind("--unexplored=", 0) == 0) {
      unexploredEvery = std::atoi(argv[i] + 13);
      if (unexploredEvery < 2) return Fail("--unexplored needs 2 or more (one sector in U)");
    } else if (arg.rfind("--format=", 0) == 0) {
      format = std::string(arg.substr(9));
    } else if (!arg.empty() && arg[0] != '-') {
      seed = std::strtoull(argv[i], nullptr, 10);
    } else {
      return Fail("unknown argument " + std::string(arg));
    }
  }
  std::string tables;
  Universe u = Generate(sectors, seed, tables);
  if (unexploredEvery != 0) {
    if (format == "database") {
      return Fail(
          "--unexplored: a database file cannot mark a sector unexplored; use cim, "
          "warpspec, twx or twx-xml");
    }
    LeaveUnexplored(u, unexploredEvery, seed);
  }
  Random random(seed ^ 0x5eed);
  std::string out;
  if (format == "database") {
    if (sectors != kDatabaseSectors) return Fail("a database file holds 1000 sectors");
    out = DatabaseFile(u, tables);
  } else if (format == "cim") {
    out = CimCapture(u, random);
  } else if (format == "warpspec") {
    out = Warpspec(u);
  } else if (format == "twx") {
    out = TwxExport(u);
  } else if (format == "twx-xml") {
    out = TwxXml(u);
  } else {
    return Fail("unknown format " + format);
  }
  return std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0
             ? 0
             : 1;
}
