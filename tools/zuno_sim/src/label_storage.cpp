/*
 * Carries out listing and delete commands of four label languages on one device's stored image
 * names. The device's label language picks the branch, and the text of the data picks the command
 * within it. Listings are built from the same list that the deletes shorten, so a later listing
 * shows their effect.
 */
#include "label_storage.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zuno_sim::label_storage {
namespace {

void append(Bytes& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// The quoted texts of the data (KILL "a", GK"b").
std::vector<std::string> quoted(const std::string& text) {
  // Quotes are taken in pairs, so KILL "a","b" gives a and b. An opening quote without a closing
  // one ends the search and its text is dropped.
  std::vector<std::string> out;
  std::size_t at = text.find('"');
  while (at != std::string::npos) {
    const std::size_t end = text.find('"', at + 1);
    if (end == std::string::npos) break;
    out.push_back(text.substr(at + 1, end - at - 1));
    at = text.find('"', end + 1);
  }
  return out;
}

// The words after each occurrence of `marker`, up to a blank or a line end.
std::vector<std::string> wordsAfter(const std::string& text, const std::string& marker) {
  std::vector<std::string> out;
  // A caret ends a word as well, so "^IDE:A.GRF^IDE:B.GRF" gives A.GRF and B.GRF.
  for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + marker.size())) {
    const std::size_t start = at + marker.size();
    const std::size_t end = text.find_first_of(" \r\n^", start);
    out.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
  }
  return out;
}

// Names must match exactly, and one that is not stored changes nothing. std::remove moves the kept
// names forward, and erase then cuts off the tail.
void remove(std::vector<std::string>& images, const std::vector<std::string>& names) {
  for (const std::string& name : names) images.erase(std::remove(images.begin(), images.end(), name), images.end());
}

// Cuts at the last dot, so "a.b.pcx" gives "a.b"; a name without a dot comes back whole.
std::string withoutExtension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

std::optional<Bytes> execute(DeviceSpec& spec, const Bytes& data) {
  const std::string text(data.begin(), data.end());
  std::vector<std::string>& images = spec.storedImages;
  Bytes answer;
  if (spec.labelLanguage == "ZPL") {
    // The command may stand anywhere in the data, since ZPL wraps it in a format. When both are
    // present, the listing wins over a delete.
    if (text.find("^HW") != std::string::npos) {
      append(answer, "- DIR E:*.*\r\n");
      // The size is a fixed 1024, as the device keeps just the names.
      for (const std::string& name : images) append(answer, "*E:" + name + " 1024\r\n");
      append(answer, "-  " + std::to_string(spec.freeSpace) + " bytes free\r\n");
      return answer;
    }
    if (text.find("^ID") != std::string::npos) {
      // Names are taken only behind drive E:, so a delete for another drive removes nothing but
      // still counts as handled.
      remove(images, wordsAfter(text, "^IDE:"));
      return answer;
    }
  } else if (spec.labelLanguage == "TSPL") {
    if (text.rfind("~!F", 0) == 0) {
      for (const std::string& name : images) append(answer, name + "\r");
      // Closes the listing, also when no image is stored.
      append(answer, "\r\x1a");
      return answer;
    }
    if (text.rfind("KILL", 0) == 0) {
      remove(images, quoted(text));
      return answer;
    }
  } else if (spec.labelLanguage == "EPL") {
    if (text == "UG\r\n") {
      for (const std::string& name : images) append(answer, name + "\r\n");
      return answer;
    }
    if (text.rfind("GK", 0) == 0) {
      // Names are compared without their extension, so GK"LOGO" removes both LOGO.PCX and
      // LOGO.BMP, while "*" empties the store.
      for (const std::string& name : quoted(text)) {
        if (name == "*")
          images.clear();
        else
          images.erase(std::remove_if(images.begin(), images.end(),
                                      [&](const std::string& image) { return withoutExtension(image) == name; }),
                       images.end());
      }
      return answer;
    }
  } else if (spec.labelLanguage == "CPCL") {
    if (text.rfind("! U1 DIR", 0) == 0) {
      for (const std::string& name : images) append(answer, name + " 1024\r\n");
      return answer;
    }
    if (text.rfind("! U1 DEL ", 0) == 0) {
      remove(images, wordsAfter(text, "! U1 DEL "));
      return answer;
    }
  }
  return std::nullopt;
}

}  // namespace zuno_sim::label_storage
