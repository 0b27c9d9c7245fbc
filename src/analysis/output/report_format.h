// How a reported set is written. Every engine hands each set it reports to
// one ReportFormat, so all engines write the same bytes by construction, and
// a new kind of report is one new class.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace quoralt {

class ReportFormat {
 public:
  virtual ~ReportFormat() = default;
  // Appends the record of one reported set: `members` and `protectedSectors`
  // in ascending order. Called from several worker threads at once, so it
  // changes no shared state.
  virtual void AppendRecord(std::string& out, std::span<const int> members,
                            std::span<const int> protectedSectors) const = 0;
  // The same with the protected sectors given as the set bits of
  // `protectedWords` (word w holds sectors 64w to 64w + 63; only those of
  // sectors 1 to the map's count may be set); returns how many there are.
  // This one lists them and calls AppendRecord.
  virtual std::size_t AppendRecordOfBits(std::string& out, std::span<const int> members,
                                         std::span<const std::uint64_t> protectedWords) const;
};

// The console's report line:
//   "Blocking set [ " members "] protects " protected sectors, line end
// each sector right-aligned in `fieldWidth` columns and followed by a blank.
// The fields of sectors 1..sectorCount are made once, so a line costs one
// copy per sector.
class TextReportFormat : public ReportFormat {
 public:
  explicit TextReportFormat(int sectorCount, int fieldWidth = 4);
  void AppendRecord(std::string& out, std::span<const int> members,
                    std::span<const int> protectedSectors) const override;
  // Writes the fields straight from the bits.
  std::size_t AppendRecordOfBits(std::string& out, std::span<const int> members,
                                 std::span<const std::uint64_t> protectedWords) const override;
  // Appends the field of each sector in `sectors`.
  void AppendFields(std::string& out, std::span<const int> sectors) const;
  // Appends the field of each sector whose bit is set; returns how many.
  std::size_t AppendFieldsOfBits(std::string& out, std::span<const std::uint64_t> words) const;

 private:
  // Appends the fields of the `count` sectors that
  // forEachSector(field) passes to field(s), in order.
  template <typename ForEachSector>
  void AppendFieldsOf(std::string& out, std::size_t count, ForEachSector forEachSector) const;
  // Appends the line of `members` and the `count` protected sectors that
  // forEachSector(field) passes to field(s), in order.
  template <typename ForEachSector>
  void AppendLine(std::string& out, std::span<const int> members, std::size_t count,
                  ForEachSector forEachSector) const;

  int stride_;                // one field and its blank
  std::vector<char> fields_;  // sector s's field at s * stride_; slot 0 unused
  // When a field and its blank fit in a word: sector s's at words_[s],
  // padded, so that a field is one fixed-size copy.
  std::vector<std::uint64_t> words_;
};

// The field width a universe of `sectorCount` sectors needs: its largest
// number's digits, and never less than 4.
int SectorFieldWidth(int sectorCount);

// Appends `sector` right-aligned in `width` columns and one blank; a wider
// number is written in full.
void AppendSectorField(std::string& line, int sector, int width = 4);

}  // namespace quoralt
