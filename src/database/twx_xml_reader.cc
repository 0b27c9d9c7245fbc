#include "database/twx_xml_reader.h"

#include <algorithm>
#include <pugixml.hpp>
#include <vector>

#include "database/map_builder.h"
#include "database/map_text.h"
#include "textio/run_error.h"
#include "textio/text_input.h"

namespace quoralt {
namespace {

// Line numbers of byte offsets, counted as the text readers count them: a
// line ends at CR LF, LF or CR.
class LineIndex {
 public:
  explicit LineIndex(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')))
        ends_.push_back(i);
    }
  }
  int LineOf(std::ptrdiff_t offset) const {
    if (offset < 0) return 1;
    auto it = std::lower_bound(ends_.begin(), ends_.end(), static_cast<std::size_t>(offset));
    return static_cast<int>(it - ends_.begin()) + 1;
  }

 private:
  std::vector<std::size_t> ends_;  // offsets of the bytes that end a line
};

bool IsTrue(std::string_view text) { return text == "1" || text == "true" || text == "True"; }

class XmlMap {
 public:
  XmlMap(std::string_view bytes, const std::string& name, int statedSectors)
      : lines_(bytes), builder_(name, "line", statedSectors) {}

  int Line(const pugi::xml_node& node) const { return lines_.LineOf(node.offset_debug()); }

  // The element's text as a whole decimal number.
  long long Number(const pugi::xml_node& node, std::string_view what) const {
    std::vector<std::string_view> tokens = SplitTokens(node.child_value());
    long long value = 0;
    if (tokens.size() != 1 || !ParseDecimal(tokens[0], value)) {
      throw RunError(builder_.Where(Line(node)) + ": " + std::string(what) + " \"" +
                     node.child_value() + "\" is not a number");
    }
    return value;
  }

  std::unique_ptr<SectorDatabase> Read(const pugi::xml_document& doc) {
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "TWX") {
      throw RunError(builder_.Where(Line(root)) + ": the root element is <" + root.name() +
                     ">, not <TWX>");
    }
    pugi::xml_node game = root.child("Game");
    if (pugi::xml_node sectors = game.child("Sectors")) {
      builder_.DeclareSectors(Number(sectors, "Sectors"), builder_.Where(Line(sectors)));
    }
    if (pugi::xml_node dock = game.child("StarDock")) {
      long long value = Number(dock, "StarDock");
      builder_.SetSpaceDock(value < 0 ? 0 : value, builder_.Where(Line(dock)));
    }
    std::vector<long long> warps;
    for (pugi::xml_node sector : root.child("SectorData").children("Sector")) {
      const int line = Line(sector);
      pugi::xml_attribute nr = sector.attribute("nr");
      long long s = 0;
      if (!nr || !ParseDecimal(nr.value(), s)) {
        throw RunError(builder_.Where(line) + ": Sector has no number in nr");
      }
      builder_.CheckSector(s, "sector", line);
      warps.clear();
      // A Warps element, even an empty one, gives the sector's own warps:
      // it is explored, known to have these or none. A Sector without one is
      // known only by its other data: unexplored.
      if (pugi::xml_node list = sector.child("Warps")) {
        for (pugi::xml_node warp : list.children("Warp")) warps.push_back(Number(warp, "Warp"));
        builder_.AddWarps(s, warps, line);
      }
      if (pugi::xml_node port = sector.child("Port")) {
        if (pugi::xml_node cls = port.child("Class")) {
          long long value = Number(cls, "port Class");
          // 9, which some proxies give the Space Dock, is a special port.
          if (value == 9) value = 0;
          if (value < 0 || value > 8)
            ThrowOutside(builder_.Where(Line(cls)), "port class", value, 0, 9);
          // A port destroyed or still being built trades nothing.
          if (!IsTrue(port.child_value("Destroyed")) &&
              !IsTrue(port.child_value("UnderConstruction"))) {
            builder_.SetPort(s, static_cast<int>(value), line);
          }
        }
      }
    }
    if (!builder_.anyWarps()) {
      throw RunError(builder_.Where(Line(root)) + ": the export lists no sector with warps");
    }
    return builder_.Finish();
  }

  std::string Where(std::ptrdiff_t offset) const { return builder_.Where(lines_.LineOf(offset)); }

 private:
  LineIndex lines_;
  MapBuilder builder_;
};

}  // namespace

std::unique_ptr<SectorDatabase> ReadTwxXml(std::string_view bytes, const std::string& name,
                                           int statedSectors) {
  XmlMap map(bytes, name, statedSectors);
  pugi::xml_document doc;
  pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size());
  if (!result) {
    throw RunError(map.Where(result.offset) + ": the XML is not well formed (" +
                   result.description() + ")");
  }
  return map.Read(doc);
}

bool LooksLikeTwxXml(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::size_t i = 0;
  while (i < bytes.size() &&
         (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n')) {
    ++i;
  }
  bytes.remove_prefix(i);
  return bytes.substr(0, 5) == "<?xml" || bytes.substr(0, 4) == "<TWX";
}

}  // namespace quoralt
