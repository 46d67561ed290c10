#pragma once
// Splitting a text at any of a set of delimiter characters. Empty pieces stay
// where they are ("a  b" on " " gives "a", "", "b"; a trailing delimiter
// gives a trailing ""), and the result always has at least one piece (an
// empty text gives one empty piece): console lines keep doubled blanks as
// empty words.
#include <string>
#include <string_view>
#include <vector>

namespace Thornwick {

std::vector<std::string> split(std::string_view text, std::string_view delimiters);

}  // namespace Thornwick
