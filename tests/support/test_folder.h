#pragma once

#include <string>

// A fresh folder under the system's temporary folder, removed with
// everything in it when the object goes away.
class TestFolder {
  public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::string& path() const { return path_; }  // Linux path, no trailing '/'
    // Creates a file (and its folders) below the folder; `relative` uses '/'.
    std::string WriteFile(const std::string& relative, const std::string& contents) const;
    std::string MakeFolder(const std::string& relative) const;
    std::string ReadFile(const std::string& relative) const;
    bool Exists(const std::string& relative) const;

  private:
    std::string path_;
};
