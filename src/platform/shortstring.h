// Length-prefixed strings of at most N characters, the text type of the whole system.
// Storing a longer text keeps its first N characters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

template <std::size_t N>
struct ShortString {
  static_assert(N <= 255, "a short string holds at most 255 characters");
  std::uint8_t len = 0;
  char data[N];

  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }
  // Copies only the characters in use: values are copied on every parser shift. A short
  // text is copied as one fixed block of kBlock bytes, which needs no call.
  ShortString(const ShortString& o) : len(o.len) { CopyFrom(o); }
  ShortString& operator=(const ShortString& o) {
    len = o.len;
    if (this != &o) CopyFrom(o);
    return *this;
  }

  static constexpr std::size_t capacity() { return N; }
  std::size_t size() const { return len; }
  bool empty() const { return len == 0; }
  std::string_view view() const { return {data, len}; }
  operator std::string_view() const { return view(); }

  void clear() { len = 0; }
  void assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    if (n != 0) std::memmove(data, s.data(), n);
    len = static_cast<std::uint8_t>(n);
  }
  // Appends as much of s as fits.
  void append(std::string_view s) {
    std::size_t room = N - len;
    std::size_t n = s.size() < room ? s.size() : room;
    if (n != 0) std::memmove(data + len, s.data(), n);
    len = static_cast<std::uint8_t>(len + n);
  }
  bool push_back(char c) {
    if (len >= N) return false;
    data[len++] = c;
    return true;
  }
  char operator[](std::size_t i) const { return data[i]; }
  char& operator[](std::size_t i) { return data[i]; }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  static constexpr std::size_t kBlock = 32;
  void CopyFrom(const ShortString& o) {
    if constexpr (N >= kBlock) {
      if (len <= kBlock) {
        std::memcpy(data, o.data, kBlock);
        return;
      }
    }
    std::memcpy(data, o.data, len);
  }
};

using String255 = ShortString<255>;
using Name32 = ShortString<32>;
