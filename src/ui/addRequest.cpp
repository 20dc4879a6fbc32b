#include "ui/addRequest.h"

#include <climits>

namespace {

// Leading decimal digits as a number, 0 when there are none; a number too
// large for an int saturates.
int leadingNumber(const std::string& text, size_t at) {
  long long n = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; at++) {
    n = n * 10 + (text[at] - '0');
    if (n > INT_MAX) n = INT_MAX;
  }
  return static_cast<int>(n);
}

}  // namespace

addRequest parseAddRequest(const std::string& text) {
  addRequest req;
  const size_t colon = text.find(':');
  std::string name = text.substr(0, colon);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (size_t at = colon; at != std::string::npos; at = text.find(':', at + 1)) {
    const char next = at + 1 < text.size() ? text[at + 1] : 0;
    if (next == 'b' || next == 'B') {
      req.bypass = true;
    } else {
      const int n = leadingNumber(text, at + 1);
      if (n > 0) req.position = n - 1;
    }
  }
  // A "+" alone names nothing to create.
  if (name.size() > 1 && name[0] == '+') {
    req.create = true;
    name.erase(0, 1);
  }
  req.name = name;
  return req;
}
