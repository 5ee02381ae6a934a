#pragma once
// Which encoding the host's strings of the current call use. The plain
// functions take and give strings in the host's code page (the ANSI code page
// on Windows, UTF-8 elsewhere); their ...Utf8 variants take and give UTF-8
// wherever they run, so that a host whose text does not fit its code page
// loses nothing. An exported function states its encoding for the length of
// its call with a HostEncodingScope; the marshalling functions follow it.
namespace kelvo::entry {

enum class HostEncoding { CodePage, Utf8 };

// The encoding of the calling thread's current call (CodePage outside any
// scope).
HostEncoding CurrentHostEncoding() noexcept;

class HostEncodingScope {
 public:
  explicit HostEncodingScope(HostEncoding encoding) noexcept;
  ~HostEncodingScope();
  HostEncodingScope(const HostEncodingScope&) = delete;
  HostEncodingScope& operator=(const HostEncodingScope&) = delete;

 private:
  HostEncoding previous_;
};

}  // namespace kelvo::entry
