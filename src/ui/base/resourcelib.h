#pragma once
// The picture library "TAVOResource": pictures looked up by resource name and
// type, as the screens ask for them. The library exports one function; the
// bytes it hands out stay valid while the library is loaded.
#include <cstddef>

namespace sds {

// Resource types: a device-independent bitmap (a BMP file here) and raw data
// (PNG pictures, the animated GIF "busy").
inline constexpr int kResBitmap = 2;
inline constexpr int kResRawData = 10;

// True when a resource of that name (letter case ignored) and type exists;
// `data` and `size` then describe its bytes.
using FindResourceDataFn = bool (*)(const char* name, int type, const unsigned char** data, std::size_t* size);
inline constexpr const char* kFindResourceData = "FindResourceData";
inline constexpr const char* kResourceLibrary = "TAVOResource";

} // namespace sds
