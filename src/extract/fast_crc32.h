#pragma once

#include <cstddef>
#include <cstdint>

// The same CRC-32 as Crc32Update, with carry-less multiplication (PCLMULQDQ)
// where the processor has it: the extraction checks every byte it writes, and
// the table method would cost it a third of its speed on large files.
uint32_t FastCrc32Update(uint32_t crc, const void* data, size_t size);
