#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Small file systems for tests of locked and full cards. Call these in a
// forked child only: the child enters its own mount namespace (inside a user
// namespace when not root), so the mount vanishes with it.

// How making the file system went; anything but kReady means skip the test.
enum Setup : uint32_t { kReady = 0, kNoNamespace = 1, kNoMount = 2, kNoFiles = 3, kNoRemount = 4 };
const char* SetupText(uint32_t setup);

// Writes a whole small file; false when it could not.
bool WriteText(const std::string& path, const std::string& text);

// Mounts a tmpfs of `size` ("64k", "2m") on `mountPoint`, lets `fill` put
// files on it (false from it gives kNoFiles), and remounts it read-only when
// `locked`.
uint32_t MountPrivateTmpfs(const std::string& mountPoint, const char* size, bool locked,
                           const std::function<bool()>& fill);
