// Inside the file layer: host errno values as DOS error numbers.
#pragma once

#include <cstdint>

namespace files {
// reading: the failure came from reading data (EIO is then a data error, else a hardware one).
uint16_t ErrorFromErrno(int hostErrno, bool reading);
} // namespace files
