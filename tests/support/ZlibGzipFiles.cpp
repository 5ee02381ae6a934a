/*
 * Makes and reads gzip data with zlib's file functions by passing the bytes through a file in a
 * temporary directory. GzipFile opens the file and lets its caller feed pieces through a write
 * callback, then closes the file and returns its bytes.
 */
#include "support/ZlibGzipFiles.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

#include "support/TestPaths.h"

namespace kelvo::test {

namespace {

// Writes pieces through gzwrite into a file and returns the file's bytes.
template <class WritePieces>
std::string GzipFile(WritePieces&& writePieces) {
  const TempDir dir;
  const std::string path = (dir / "data.gz").string();
  // Mode "wb9" writes in binary with compression level 9.
  gzFile file = gzopen(path.c_str(), "wb9");
  if (file == nullptr) throw std::runtime_error("gzopen failed for " + path);
  writePieces([&](std::string_view piece) {
    // Empty pieces are skipped because gzwrite returns 0 for them, which would look like a
    // failure.
    if (!piece.empty() && gzwrite(file, piece.data(), static_cast<unsigned>(piece.size())) == 0) {
      throw std::runtime_error("gzwrite failed");
    }
  });
  // The file is closed before it is read so that zlib flushes the rest of the stream and the
  // trailer.
  if (gzclose(file) != Z_OK) throw std::runtime_error("gzclose failed");
  return ReadFile(path);
}

}  // namespace

std::string ZlibGzip(std::string_view bytes) {
  return GzipFile([&](const auto& write) { write(bytes); });
}

std::string ZlibGzipOfZeros(std::size_t count) {
  return GzipFile([&](const auto& write) {
    // One 1 MiB buffer is reused: count 2.5 MiB is written as 1 MiB, 1 MiB and 0.5 MiB, and count
    // 0 writes nothing.
    const std::string zeros(1 << 20, '\0');
    for (std::size_t left = count; left > 0;) {
      const std::size_t piece = std::min(left, zeros.size());
      write(std::string_view(zeros).substr(0, piece));
      left -= piece;
    }
  });
}

std::string ZlibGunzip(std::string_view gzip) {
  const TempDir dir;
  const std::string path = (dir / "data.gz").string();
  WriteFile(path, std::string(gzip));
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) throw std::runtime_error("gzopen failed for " + path);
  std::string bytes;
  std::vector<char> buffer(65536);
  int read = 0;
  while ((read = gzread(file, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) bytes.append(buffer.data(), read);
  int error = Z_OK;
  // gzerror is asked before gzclose, which frees the file handle; Z_STREAM_END at the end of the
  // data is no failure.
  gzerror(file, &error);
  gzclose(file);
  if (read < 0 || (error != Z_OK && error != Z_STREAM_END)) throw std::runtime_error("gzread failed");
  return bytes;
}

}  // namespace kelvo::test
