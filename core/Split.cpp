/*
 * Splits the text at each single delimiter character and keeps empty pieces: "a,,b" split on ","
 * gives "a", "", "b", and an empty text gives one empty piece.
 */
#include "core/Split.h"

namespace Thornwick {

std::vector<std::string> split(std::string_view text, std::string_view delimiters) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t at = text.find_first_of(delimiters); at != std::string_view::npos;
       at = text.find_first_of(delimiters, start)) {
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

}  // namespace Thornwick
