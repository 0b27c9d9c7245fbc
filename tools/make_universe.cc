// Writes the bundled sample universe: a 1000-sector database file shaped
// like a real game's map.
//
//   make_universe [seed] > examples/sample.dat
//
// The same seed always gives the same bytes (the generator uses its own
// random number generator, not the standard library's distributions). The
// default seed, 2002, made examples/sample.dat.
//
// Shape: FedSpace 1-10 joined closely; a connected main space with most
// sectors at 2-3 warps, tunnels (chains of two-warp sectors) and dead ends;
// bubbles of 5 to 60 sectors that hang behind one, two or three door
// sectors; about 2% of warps one-way; ports in about 30% of the sectors, a
// Space Dock and a few notes.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSectors = 1000;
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
  std::vector<std::vector<int>> warps = std::vector<std::vector<int>>(kSectors + 1);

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

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t seed = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2002;
  Random random(seed);
  Universe u;

  // FedSpace: sector 1 warps to 2..7, and 2..10 form a ring.
  for (int s = 2; s <= 7; ++s) u.TwoWay(1, s);
  for (int s = 2; s <= 10; ++s) u.TwoWay(s, s == 10 ? 2 : s + 1);

  std::vector<int> rest;
  for (int s = 11; s <= kSectors; ++s) rest.push_back(s);
  random.Shuffle(rest);

  // Bubbles: a size of 5 to 60, and 1 to 3 doors in main space.
  struct Bubble {
    std::vector<int> inside;
    int doors;
  };
  std::vector<Bubble> bubbles;
  std::size_t next = 0;
  const int bubbleSizes[] = {5, 7, 9, 12, 15, 18, 22, 27, 35, 44, 60, 6, 8, 11};
  for (int size : bubbleSizes) {
    Bubble bubble{{rest.begin() + next, rest.begin() + next + size}, 1 + random.Below(3)};
    next += size;
    bubbles.push_back(bubble);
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
  for (int s = 1; s <= kSectors; ++s) total += static_cast<int>(u.warps[s].size());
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
  std::vector<int> portClass(kSectors + 1, -1);
  std::vector<int> ports;
  for (int s = 1; s <= kSectors; ++s) {
    if (random.Below(100) < 30) {
      portClass[s] = 1 + random.Below(8);
      ports.push_back(s);
    }
  }
  int spaceDock = main[random.Below(static_cast<int>(main.size()))];
  if (portClass[spaceDock] == -1) ports.push_back(spaceDock);
  portClass[spaceDock] = 0;
  std::sort(ports.begin(), ports.end());

  std::string out = "::Tradewars Data file::\r\n";
  char line[160];
  std::snprintf(line, sizeof line, "Space Dock: %d\r\n", spaceDock);
  out += line;
  const int noted[] = {1, spaceDock, bubbles[10].inside[0], bubbles[3].inside[0]};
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
  out += "Sector data starts here...\r\n";
  for (int s = 1; s <= kSectors; ++s) {
    std::snprintf(line, sizeof line, "%d %zu", s, u.warps[s].size());
    out += line;
    for (int w : u.warps[s]) {
      std::snprintf(line, sizeof line, " %d", w);
      out += line;
    }
    std::snprintf(line, sizeof line, " %d %d\r\n", portClass[s], s <= 10 ? 1 : 0);
    out += line;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
