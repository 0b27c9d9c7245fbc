#include "report/region_tally.h"

#include <fcntl.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <queue>
#include <tuple>

#include "report/html_report.h"
#include "textio/run_error.h"

namespace quoralt {
namespace {

std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

// Moves `size` bytes by `io` (read or write), a piece at a time; false on
// an error or an early end of the file.
template <typename Io, typename Byte>
bool Whole(Io io, int fd, Byte* bytes, std::size_t size) {
  while (size > 0) {
    const unsigned piece = static_cast<unsigned>(std::min<std::size_t>(size, 1 << 30));
    const auto n = io(fd, bytes, piece);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
  return Whole([](int f, const char* b, unsigned n) { return write(f, b, n); }, fd, bytes, size);
}

bool ReadAt(int fd, long long offset, char* bytes, std::size_t size) {
#ifdef _WIN32
  if (_lseeki64(fd, offset, SEEK_SET) < 0) return false;
#else
  if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return false;
#endif
  return Whole([](int f, char* b, unsigned n) { return read(f, b, n); }, fd, bytes, size);
}

}  // namespace

RegionTally::RegionTally(std::string beside, std::size_t budget)
    : beside_(std::move(beside)), budget_(std::max<std::size_t>(budget, 2)) {}

RegionTally::~RegionTally() {
  if (fd_ >= 0) close(fd_);
}

void RegionTally::Add(std::span<const int> region, long long set) {
  std::uint64_t hi = 0x243f6a8885a308d3ULL ^ region.size();
  std::uint64_t lo = 0x13198a2e03707344ULL + region.size();
  for (const int s : region) {
    hi = Mix(hi ^ static_cast<std::uint64_t>(s));
    lo = Mix(lo + 0x9e3779b97f4a7c15ULL * static_cast<std::uint64_t>(s + 1));
  }
  held_.push_back(Entry{hi, lo, set});
  if (held_.size() < budget_) return;
  Compact();
  if (held_.size() > budget_ / 2) Spill();
}

// Sorts the entries held and keeps each region's first.
void RegionTally::Compact() {
  std::sort(held_.begin(), held_.end(), [](const Entry& a, const Entry& b) {
    return std::tie(a.hi, a.lo, a.set) < std::tie(b.hi, b.lo, b.set);
  });
  held_.erase(
      std::unique(held_.begin(), held_.end(),
                  [](const Entry& a, const Entry& b) { return a.hi == b.hi && a.lo == b.lo; }),
      held_.end());
}

// Writes the entries held, compacted, as one more run of the scratch file.
void RegionTally::Spill() {
  if (failure_ == 0 && fd_ < 0) {
    fd_ = OpenScratchFile(beside_);
    if (fd_ < 0) failure_ = errno != 0 ? errno : EIO;
  }
  if (failure_ == 0 &&
      !WriteAll(fd_, reinterpret_cast<const char*>(held_.data()), held_.size() * sizeof(Entry))) {
    failure_ = errno != 0 ? errno : ENOSPC;
  }
  if (failure_ == 0) runs_.push_back(held_.size());
  held_.clear();
}

RegionTally::Counts RegionTally::Finish(const std::vector<long long>& firstSets) {
  Compact();
  if (!runs_.empty() && !held_.empty()) Spill();
  if (failure_ != 0) {
    throw RunError("cannot write HTML report " + beside_ + ": " + std::strerror(failure_));
  }
  Counts counts;
  // comesFirst[j]: the regions whose first set comes before firstSets[j] but not firstSets[j-1].
  std::vector<long long> comesFirst(firstSets.size() + 1, 0);
  auto count = [&](const Entry& e) {
    ++counts.distinct;
    const auto at = std::upper_bound(firstSets.begin(), firstSets.end(), e.set);
    ++comesFirst[static_cast<std::size_t>(at - firstSets.begin())];
  };
  if (runs_.empty()) {
    for (const Entry& e : held_) count(e);
  } else {
    // Each run read a piece at a time, merged in hash order; a region in
    // several runs is counted at its first, which has the smallest set.
    struct Cursor {
      long long offset = 0;  // in the file, of the run's next piece
      std::size_t left = 0;  // entries of the run not yet read
      std::vector<Entry> piece;
      std::size_t at = 0;
    };
    const std::size_t pieceEntries = std::max<std::size_t>(256, budget_ / runs_.size());
    std::vector<Cursor> cursors(runs_.size());
    long long offset = 0;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      cursors[r].offset = offset;
      cursors[r].left = runs_[r];
      offset += static_cast<long long>(runs_[r] * sizeof(Entry));
    }
    auto refill = [&](Cursor& c) {
      c.piece.resize(std::min(c.left, pieceEntries));
      c.at = 0;
      if (c.piece.empty()) return;
      if (!ReadAt(fd_, c.offset, reinterpret_cast<char*>(c.piece.data()),
                  c.piece.size() * sizeof(Entry))) {
        throw RunError("cannot read HTML report's scratch file beside " + beside_ + ": " +
                       std::strerror(errno != 0 ? errno : EIO));
      }
      c.offset += static_cast<long long>(c.piece.size() * sizeof(Entry));
      c.left -= c.piece.size();
    };
    auto later = [&](std::size_t a, std::size_t b) {
      const Entry& x = cursors[a].piece[cursors[a].at];
      const Entry& y = cursors[b].piece[cursors[b].at];
      return std::tie(x.hi, x.lo, x.set) > std::tie(y.hi, y.lo, y.set);
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> next(later);
    for (std::size_t r = 0; r < cursors.size(); ++r) {
      refill(cursors[r]);
      if (!cursors[r].piece.empty()) next.push(r);
    }
    bool any = false;
    Entry last{};
    while (!next.empty()) {
      const std::size_t r = next.top();
      next.pop();
      Cursor& c = cursors[r];
      const Entry e = c.piece[c.at++];
      if (!any || e.hi != last.hi || e.lo != last.lo) count(e);
      any = true;
      last = e;
      if (c.at == c.piece.size()) refill(c);
      if (c.at < c.piece.size()) next.push(r);
    }
  }
  long long before = 0;
  for (std::size_t j = 0; j < firstSets.size(); ++j) {
    before += comesFirst[j];
    counts.before.push_back(before);
  }
  return counts;
}

}  // namespace quoralt
