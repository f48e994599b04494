#pragma once
// "did you mean ...?" for names a script got wrong: commands, expectations,
// component types and object paths.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cm {
class Engine;
}

namespace cm::script {

namespace suggest_detail {
// Edit distance in half steps: a change of letter case costs 1, any other
// change 2.
inline size_t Distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1), next(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = 2 * j;
  for (size_t i = 1; i <= a.size(); ++i) {
    next[0] = 2 * i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const char x = a[i - 1];
      const char y = b[j - 1];
      size_t change = x == y ? 0
                      : std::tolower(static_cast<unsigned char>(x)) ==
                              std::tolower(static_cast<unsigned char>(y))
                          ? 1
                          : 2;
      next[j] = std::min({row[j] + 2, next[j - 1] + 2, row[j - 1] + change});
    }
    std::swap(row, next);
  }
  return row[b.size()];
}

}  // namespace suggest_detail

// " (did you mean 'X'?)" naming the candidate closest to `word` by edit
// distance (letter case counts as half a difference), or empty when none is
// close enough to be a likely slip.
inline std::string DidYouMean(std::string_view word, const std::vector<std::string>& candidates) {
  const std::string* best = nullptr;
  size_t bestDistance = SIZE_MAX;
  for (const std::string& c : candidates) {
    size_t d = suggest_detail::Distance(word, c);
    if (d < bestDistance && c != word) {
      bestDistance = d;
      best = &c;
    }
  }
  // A slip: at most a third of the word's letters (and at least one) differ.
  const size_t allowed = 2 * std::max<size_t>(1, word.size() / 3);
  if (!best || bestDistance > allowed) return {};
  return " (did you mean '" + *best + "'?)";
}

// The same for an object path, among the paths of every object of the
// loaded scenes and of those kept across loads.
std::string DidYouMeanObject(Engine& engine, std::string_view path);

// The same for a component type name among the registered component types.
std::string DidYouMeanComponent(std::string_view name);

}  // namespace cm::script
