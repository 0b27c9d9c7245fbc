#include "analysis/output/report_format.h"

#include <cstdint>
#include <cstring>
#include <string_view>

#include "analysis/graph/sector_bits.h"
#include "textio/text_output.h"

namespace quoralt {

TextReportFormat::TextReportFormat(int sectorCount, int fieldWidth) : stride_(fieldWidth + 1) {
  std::string fields;
  fields.reserve(static_cast<std::size_t>(sectorCount + 1) * stride_);
  fields.append(stride_, ' ');
  for (int s = 1; s <= sectorCount; ++s) AppendSectorField(fields, s, fieldWidth);
  fields_.assign(fields.begin(), fields.end());
  if (stride_ <= 8) {
    words_.assign(static_cast<std::size_t>(sectorCount) + 1, 0);
    for (int s = 0; s <= sectorCount; ++s) {
      std::memcpy(&words_[s], &fields_[static_cast<std::size_t>(s) * stride_], stride_);
    }
  }
}

template <typename ForEachSector>
void TextReportFormat::AppendFieldsOf(std::string& out, std::size_t count,
                                      ForEachSector forEachSector) const {
  if (words_.empty()) {
    forEachSector([&](std::size_t s) { out.append(&fields_[s * stride_], stride_); });
    return;
  }
  // Whole words are stored, each overwriting the spare end of the one
  // before, and the string is cut back to the fields.
  const std::size_t at = out.size();
  const std::size_t length = count * stride_;
  out.resize(at + length + sizeof(std::uint64_t));
  char* field = out.data() + at;
  // Read once: the stores through `field` might otherwise change them.
  const std::uint64_t* words = words_.data();
  const std::size_t stride = stride_;
  forEachSector([&](std::size_t s) {
    std::memcpy(field, &words[s], sizeof(std::uint64_t));
    field += stride;
  });
  out.resize(at + length);
}

void TextReportFormat::AppendFields(std::string& out, std::span<const int> sectors) const {
  AppendFieldsOf(out, sectors.size(), [&](auto field) {
    for (int s : sectors) field(static_cast<std::size_t>(s));
  });
}

std::size_t TextReportFormat::AppendFieldsOfBits(std::string& out,
                                                 std::span<const std::uint64_t> words) const {
  std::size_t count = 0;
  for (std::uint64_t word : words) count += BitCount(word);
  AppendFieldsOf(out, count,
                 [&](auto field) { ForEachSector(words.data(), 0, words.size(), field); });
  return count;
}

namespace {

constexpr std::string_view kHead = "Blocking set [ ";
constexpr std::string_view kMiddle = "] protects ";

}  // namespace

template <typename ForEachSector>
void TextReportFormat::AppendLine(std::string& out, std::span<const int> members,
                                  std::size_t count, ForEachSector forEachSector) const {
  if (words_.empty()) {
    out += kHead;
    AppendFields(out, members);
    out += kMiddle;
    AppendFieldsOf(out, count, forEachSector);
    out += kLineEnd;
    return;
  }
  // The whole line is sized once and written through one pointer: each
  // field is one word stored over the spare end of the one before, so the
  // string is made a word longer than the line and cut back at the end.
  const std::size_t stride = stride_;
  const std::size_t length = kHead.size() + members.size() * stride + kMiddle.size() +
                             count * stride + kLineEnd.size();
  const std::size_t at = out.size();
  out.resize(at + length + sizeof(std::uint64_t));
  char* field = out.data() + at;
  const std::uint64_t* words = words_.data();  // read once, as in AppendFieldsOf
  std::memcpy(field, kHead.data(), kHead.size());
  field += kHead.size();
  for (const int s : members) {
    std::memcpy(field, &words[s], sizeof(std::uint64_t));
    field += stride;
  }
  std::memcpy(field, kMiddle.data(), kMiddle.size());
  field += kMiddle.size();
  forEachSector([&](std::size_t s) {
    std::memcpy(field, &words[s], sizeof(std::uint64_t));
    field += stride;
  });
  std::memcpy(field, kLineEnd.data(), kLineEnd.size());
  out.resize(at + length);
}

void TextReportFormat::AppendRecord(std::string& out, std::span<const int> members,
                                    std::span<const int> protectedSectors) const {
  AppendLine(out, members, protectedSectors.size(), [&](auto field) {
    for (int s : protectedSectors) field(static_cast<std::size_t>(s));
  });
}

std::size_t TextReportFormat::AppendRecordOfBits(
    std::string& out, std::span<const int> members,
    std::span<const std::uint64_t> protectedWords) const {
  std::size_t count = 0;
  for (std::uint64_t word : protectedWords) count += BitCount(word);
  AppendLine(out, members, count, [&](auto field) {
    ForEachSector(protectedWords.data(), 0, protectedWords.size(), field);
  });
  return count;
}

std::size_t ReportFormat::AppendRecordOfBits(std::string& out, std::span<const int> members,
                                             std::span<const std::uint64_t> protectedWords) const {
  thread_local std::vector<int> list;  // kept for its storage
  ListSectors(protectedWords.data(), 0, protectedWords.size(), list);
  AppendRecord(out, members, list);
  return list.size();
}

int SectorFieldWidth(int sectorCount) {
  int width = 1;
  for (int n = sectorCount; n >= 10; n /= 10) ++width;
  return width < 4 ? 4 : width;
}

void AppendSectorField(std::string& line, int sector, int width) {
  char digits[12];
  int length = 0;
  do {
    digits[length++] = static_cast<char>('0' + sector % 10);
    sector /= 10;
  } while (sector > 0);
  if (width > length) line.append(width - length, ' ');
  while (length > 0) line += digits[--length];
  line += ' ';
}

}  // namespace quoralt
